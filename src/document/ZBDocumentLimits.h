#pragma once

// What one document may hold, one set for everything that builds documents: the reader of the
// document format, the editor (new controls, paste, duplicates, groups, pages, grid cells, messages),
// the MCP tools and the editor link. The reader's limits on the text itself (its size, its element
// count and nesting) are derived from the limits on controls and messages below, so that the text
// the writer makes of any document within them is read back; what a document holds beyond the
// counted parts (long scripts and names, extra properties, many address parts) is bounded by the
// room for texts, which the reader checks by measuring what the writer would make of it.
//
// The checks walk the trees they are given; what they keep lies with the controls (the count of
// each one's property texts, by its revision). Main thread only, like the documents they look at.
//
// A step that changes texts is held to the text limits without writing the document: the tally
// keeps a bound on what the writer spends on texts and on the parts it counts per piece (address
// parts, triggers, added properties and values, shared scripts), and only a document whose bound
// passes the text limits needs measuring (the files layer does that, with the writer).

#include "model/ZBControl.h"

#include <cstddef>
#include <string>
#include <vector>

class ZBDocument;
class ZBScriptInclude;

class ZBDocumentLimits {
public:
    // --- The limits of a document

    /// Deepest nesting of controls: the root is level 1, its children level 2.
    static constexpr size_t kMaxControlDepth = 256;
    /// Most controls of one document, the root and every grid cell counted.
    static constexpr size_t kMaxControls = 16000;
    /// Most message descriptions of one document, of the four kinds together: two a control, as the
    /// editor makes them (a MIDI and an OSC message).
    static constexpr size_t kMaxMessages = 2 * kMaxControls;
    /// Most documents one text may hold.
    static constexpr size_t kMaxDocuments = 256;

    // --- What the writer makes of them

    /// The most elements and bytes the writer makes of one control and of one message description
    /// as the program makes them, their texts aside (the tests hold every control type and every
    /// message kind to these).
    static constexpr size_t kElementsPerControl = 128;
    static constexpr size_t kBytesPerControl = 4096;
    static constexpr size_t kElementsPerMessage = 40;
    static constexpr size_t kBytesPerMessage = 1024;
    /// Room for the texts of a document beyond that: scripts, names, shared scripts, added
    /// properties, address parts and triggers.
    static constexpr size_t kTextRoom = size_t(16) * 1024 * 1024;
    static constexpr size_t kTextRoomElements = kTextRoom / 64;
    /// How deep the elements inside one control's node nest below it (messages, midi, values,
    /// value, key).
    static constexpr size_t kNodeContentDepth = 5;
    /// The most bytes the writer makes of one byte of text: a byte that is not UTF-8 becomes
    /// U+FFFD (3), "]]>" in a CDATA section splits it (5 a byte), an apostrophe in an attribute
    /// becomes "&apos;" (6).
    static constexpr size_t kEscapeFactor = 6;
    /// What the writer makes of one piece the counts above do not hold, its texts aside: an
    /// address part, a trigger, a property or named value beyond the type's own, a shared script.
    static constexpr size_t kBytesPerPiece = 256;
    static constexpr size_t kElementsPerPiece = 8;

    // --- The reader's limits on the text, derived

    /// Deepest element nesting: a control of level L has its node at element level 2 L (below the
    /// document element and, from level 2 on, its parent's children element), and the content of
    /// its node nests below that.
    static constexpr size_t kMaxElementDepth = 2 * kMaxControlDepth + kNodeContentDepth;
    /// Most elements a text may hold (their DOM takes about 170 bytes each).
    static constexpr size_t kMaxElements =
        kMaxControls * kElementsPerControl + kMaxMessages * kElementsPerMessage + kTextRoomElements;
    /// Largest text, plain or inflated (the plain form: a line feed after each element).
    static constexpr size_t kMaxTextSize =
        kMaxControls * kBytesPerControl + kMaxMessages * kBytesPerMessage + kTextRoom;

    // --- Checks

    /// The controls, message descriptions and levels of a subtree (a control alone is level 1),
    /// and a bound on the bytes and elements its texts and extra pieces add to the saved text.
    struct Tally {
        size_t controls = 0;
        size_t messages = 0;
        size_t depth = 0;
        size_t textBytes = 0;
        size_t textElements = 0;
    };
    static Tally Count(const ZBControl& control);
    /// The control alone, without its children (level 1).
    static Tally CountOwn(const ZBControl& control);
    /// Count of a root with the shared scripts its document holds, and of a document.
    static Tally Count(const ZBControl& root, const std::vector<v::RefPtr<ZBScriptInclude>>& includes);
    static Tally Count(const ZBDocument& document);

    /// The most bytes and elements the writer can make of a document of this tally.
    static size_t BoundBytes(const Tally& tally);
    static size_t BoundElements(const Tally& tally);
    /// Whether the saved text of a document of this tally may pass the reader's text limits, so
    /// that only measuring it can tell.
    static bool MayPassTextLimits(const Tally& tally);
    /// What a change of texts may add to the saved text at most.
    struct Growth {
        size_t bytes = 0;
        size_t elements = 0;
        Growth& operator+=(const Growth& other) {
            bytes += other.bytes;
            elements += other.elements;
            return *this;
        }
    };
    /// A property's text of this length set where it was shorter or not written at all: the text
    /// at its most escaped, and the property's element.
    static Growth TextGrowth(size_t length) {
        return Growth{kEscapeFactor * length + kBytesPerPiece, kElementsPerPiece};
    }
    /// A property's text set from one length to another: what setting it or setting it back may add,
    /// the bound a step of the history keeps for both ways (ZBTextRoom).
    static Growth TextChange(size_t was, size_t now) { return TextGrowth(was > now ? was : now); }

    /// The refusals of a measured saved text past the text limits, in words for the user.
    static std::string TextSizeRefusal();
    static std::string TextElementsRefusal();
    /// The message descriptions of the control itself, of the four kinds.
    static size_t MessagesOf(const ZBControl& control);

    /// Why a document of this tally passes a limit, in words for the user; empty within them.
    static std::string CheckDocument(const Tally& tally);
    /// The same for a change from one tally to another, which passes a limit only where it grows
    /// past it: a document that holds too much already may still shrink.
    static std::string CheckGrowth(const Tally& before, const Tally& after);
};
