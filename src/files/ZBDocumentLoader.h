#pragma once

// The files layer has no slot of its own: whoever reads documents makes a loader (or calls the
// static entries, which make one per call) and hands it the documents' environment, which also
// answers where the messages for the user go (ZBDocumentEnvironment::GetDocumentAlerts). Saving
// shows its error in the alerts of the saved documents' environment. The legacy import reads its
// settings through the model's ZBControlEnvironment.

#include "document/ZBDocument.h"
#include "document/ZBDocumentLimits.h"
#include "model/ZBControl.h"
#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"

#include <Poco/Logger.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace Poco::XML {
class Element;
}

/// Reads and writes documents in the application's document format: XML with the root element
/// `zubml` (version 6) holding one `node` element per document, stored either compressed as one
/// zlib stream (the ".sndr" file) or as plain XML with a line feed after every element (the XML
/// export).
///
/// Reading tolerates missing elements (every field keeps a defined default) and ignores what it
/// does not know; it takes older versions of the format too. Input that cannot be read at all
/// (unreadable or oversized files, damaged zlib streams, malformed XML, document type
/// declarations, absurd nesting or counts, documents past the limits below or whose written text
/// would pass them) gives an empty list and an error record; the caller's documents are never
/// touched.
///
/// A loader object holds the state of its parse (the version being read, statistics, the id map
/// used to link local messages) and reads one text at a time: a parse started on a loader that is
/// parsing already is refused. The static entries make a loader of their own per call, so a parse
/// that starts while another one runs (from an alert, a script) is read apart from it. Main thread
/// only.
class ZBDocumentLoader {
public:
    using DocumentList = std::vector<ZBDocument::Ptr>;

    /// The format version this writer emits.
    static constexpr int32_t kVersion = 6;
    // --- Limits: one set with the editor, the MCP tools and the editor link (ZBDocumentLimits).
    // What the reader accepts, the writer writes as a text the reader accepts: the limits on the
    // text are derived from those on controls and messages, and a document whose written text
    // would pass them is refused when read.

    /// Deepest nesting of controls (the root is level 1), grid cells included.
    static constexpr size_t kMaxControlDepth = ZBDocumentLimits::kMaxControlDepth;
    /// Most controls (grid cells included) and message descriptions of one text's documents.
    static constexpr size_t kMaxControls = ZBDocumentLimits::kMaxControls;
    static constexpr size_t kMaxMessages = ZBDocumentLimits::kMaxMessages;
    /// Most documents (top-level nodes) one text may hold.
    static constexpr size_t kMaxDocuments = ZBDocumentLimits::kMaxDocuments;
    /// Files, inflated texts and written plain texts above this size are refused.
    static constexpr size_t kMaxTextSize = ZBDocumentLimits::kMaxTextSize;
    /// Deepest element nesting accepted (a control of level L has its node at level 2 L).
    static constexpr size_t kMaxElementDepth = ZBDocumentLimits::kMaxElementDepth;
    /// Most elements a text may hold, read or written.
    static constexpr size_t kMaxElements = ZBDocumentLimits::kMaxElements;

    /// A loader whose documents are made in the environment (kept by the caller), which also
    /// answers where the messages for the user go; without one the documents work as without an
    /// application and the messages are only logged.
    explicit ZBDocumentLoader(
        const ZBDocumentEnvironment& environment = ZBDocumentEnvironment::NoApplication());
    ZBDocumentLoader(const ZBDocumentLoader&) = delete;
    ZBDocumentLoader& operator=(const ZBDocumentLoader&) = delete;

    /// The logger "zb.DocumentLoader".
    static Poco::Logger& GetLogger();

    // --- Writing

    /// Writes the documents to the path, compressed or as plain XML. The previous file is only
    /// replaced once the new content is completely written (a temporary file in the same folder
    /// is renamed over it). On failure logs "Cannot write to file!", shows the error in the alerts
    /// of the documents' environment (that of the first document) and returns false; the file at
    /// the path is left as it was.
    static bool SaveToXML(const DocumentList& documents, const std::string& path, bool compressed);
    static bool SaveDocumentToXML(const ZBDocument::Ptr& document, const std::string& path, bool compressed);

    /// The whole uncompressed text of the documents with the separator after every element.
    static std::string WriteXML(const DocumentList& documents, const std::string& separator);
    /// The size of the plain text WriteXML would make of the documents and its element count, found
    /// without keeping the text. Measuring stops once the size passes the cap: the size then says
    /// only that it is larger.
    struct WrittenSize {
        size_t bytes = 0;
        size_t elements = 0;
    };
    static WrittenSize MeasureXML(const DocumentList& documents, size_t cap = SIZE_MAX);
    /// Why a step that changed the document, counted as before it, takes it past one of its
    /// limits, in words for the user; empty when it keeps them. Counts pass a limit only where
    /// they grew (ZBDocumentLimits::CheckGrowth); the saved text is measured only when the
    /// document's bound may pass the text limits, and then refused past them.
    static std::string CheckStep(const ZBDocument& document, const ZBDocumentLimits::Tally& before);
    /// CheckStep for a step that changed only texts (no control, level or message added): the
    /// saved text alone is checked, with one count of the document.
    static std::string CheckTexts(const ZBDocument& document);
    /// CheckTexts for a step whose texts add at most this much, made or taken back, applied when
    /// the controls' latest revision was `since`. The document keeps the room its last count found
    /// (ZBTextRoom): while nothing else changed (no control, no move of the history but an undo or
    /// redo of such steps) and the steps since fit in it, nothing is counted again.
    static std::string CheckTexts(const ZBDocument& document, const ZBDocumentLimits::Growth& grown,
                                  std::uint64_t since);
    /// Sets a text property of the document's root outside its history (the creator, the
    /// comments), held to the saved text's limit: past it the root is left as it was and the
    /// refusal is answered; empty when the text is set.
    static std::string SetRootText(ZBDocument& document, const std::string& property,
                                   const std::string& text);
    /// Why a document of this root (detached, as a snapshot is read) and these shared scripts
    /// would pass one of the limits, its saved text included; empty within them.
    static std::string CheckTree(const ZBControl& root, const ZBDocument::IncludeList& includes);
    /// The root `node` element of the document with the separator of the form.
    static std::string WriteDocument(const ZBDocument& document, bool compressed);
    /// Appends the `node` element of the control and its subtree; the root gets the document's
    /// script includes.
    static void WriteNode(const ZBDocument& document, const ZBControl& control, std::ostream& out,
                          const std::string& separator);
    /// WriteNode with the shared scripts given: the root (a control without a parent) gets them.
    static void WriteTree(const ZBDocument::IncludeList& includes, const ZBControl& control,
                          std::ostream& out, const std::string& separator);

    /// Leaf elements: bool as 1 or 0, integers in decimal, floats with six significant digits,
    /// a rectangle as the children x, y, w, h.
    template <typename T>
    static void WriteElement(const std::string& name, const T& value, std::ostream& out,
                             const std::string& separator);

    // --- Reading

    /// Reads a file in either form (a first byte 'x' marks a zlib stream). When nothing could be
    /// read, tries once more with the control characters removed from the text. Each parse has a
    /// loader of its own in the environment (see the constructor).
    static DocumentList LoadFromXMLFile(const std::string& path, const ZBDocumentEnvironment& environment);
    static DocumentList LoadFromXMLFile(const std::string& path) {
        return LoadFromXMLFile(path, ZBDocumentEnvironment::NoApplication());
    }
    /// The same for the bytes of a file already read.
    static DocumentList LoadFromXMLData(const std::string& bytes, const ZBDocumentEnvironment& environment);
    static DocumentList LoadFromXMLData(const std::string& bytes) {
        return LoadFromXMLData(bytes, ZBDocumentEnvironment::NoApplication());
    }
    /// One document per top-level `node` element; empty for malformed or refused text.
    static DocumentList ParseXML(const std::string& text, const ZBDocumentEnvironment& environment);
    static DocumentList ParseXML(const std::string& text) {
        return ParseXML(text, ZBDocumentEnvironment::NoApplication());
    }

    /// One document per top-level `node` element, read by this loader, whose statistics then
    /// describe the text; empty for malformed or refused text, and while this loader is parsing.
    DocumentList Parse(const std::string& text);

    /// A new control with its subtree, from a `node` element; its controls go into the id map.
    ZBControl::Ptr ReadNode(const Poco::XML::Element* node);
    /// Points the local messages of the subtree at the controls their target ids name in the id
    /// map: the controls read since it was last emptied (after each top-level node of a parse, and
    /// when a parse ends).
    void ResolveLocalMessages(ZBControl& control);
    /// Reads one property value from its `value` element and sets it; false (property untouched)
    /// when the element does not hold a value of the type.
    template <typename T>
    static bool ReadProperty(const Poco::XML::Element* value, const std::string& name, ZBControl& control);

    /// The version read by the last parse (0 when the root had none).
    int32_t GetVersion() const { return mVersion; }
    size_t GetControlCount() const { return mControlCount; }
    size_t GetMessageCount() const { return mMessageCount; }
    size_t GetScriptCount() const { return mScriptCount; }

private:
    ZBControl::Ptr Read(const Poco::XML::Element* node, size_t depth);
    void ReadValues(const Poco::XML::Element* values, ZBControl& control);
    void ReadMessages(const Poco::XML::Element* messages, ZBControl& control);
    /// Counts the cells a grid will make and their messages; refuses the text past the limits.
    void CountCells(const ZBControl& grid);
    v::RefPtr<ZBMIDIMessageDesc> ReadMIDI(const Poco::XML::Element* element) const;
    v::RefPtr<ZBOSCMessageDesc> ReadOSC(const Poco::XML::Element* element) const;
    v::RefPtr<ZBLocalMessageDesc> ReadLocal(const Poco::XML::Element* element) const;
    v::RefPtr<ZBGamePadMessageDesc> ReadGamePad(const Poco::XML::Element* element) const;
    void Resolve(ZBControl& control);

    /// The warning shown when a document comes from a newer version of the program.
    void ShowNewerVersionWarning() const;

    const ZBDocumentEnvironment& mEnvironment;
    Poco::Logger& mLogger;
    int32_t mVersion = 0;
    size_t mControlCount = 0;
    size_t mMessageCount = 0;
    size_t mScriptCount = 0;
    // What the grids read will add as their routes are built.
    size_t mCellControls = 0;
    size_t mCellMessages = 0;
    bool mParsing = false;
    std::unordered_map<std::string, ZBControl::Ptr> mIDs;
};

template <>
void ZBDocumentLoader::WriteElement<bool>(const std::string& name, const bool& value, std::ostream& out,
                                          const std::string& separator);
template <>
void ZBDocumentLoader::WriteElement<int>(const std::string& name, const int& value, std::ostream& out,
                                         const std::string& separator);
template <>
void ZBDocumentLoader::WriteElement<unsigned>(const std::string& name, const unsigned& value,
                                              std::ostream& out, const std::string& separator);
template <>
void ZBDocumentLoader::WriteElement<float>(const std::string& name, const float& value, std::ostream& out,
                                           const std::string& separator);
template <>
void ZBDocumentLoader::WriteElement<v::Rectangle<float>>(const std::string& name,
                                                         const v::Rectangle<float>& value, std::ostream& out,
                                                         const std::string& separator);
