#pragma once

#include "document/ZBDocument.h"
#include "document/ZBDocumentLimits.h"
#include "model/ZBControl.h"
#include "model/ZBControlType.h"
#include "v_base/v_Color.h"

#include <Poco/Logger.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace Poco::XML {
class Element;
}

namespace v {
class Config;
}

/// Imports layouts of the older layout format: a zip archive (".sondrell") holding one
/// "index.xml" that lists tab pages with flat lists of controls. The import makes an ordinary
/// document: one PAGER under the root, one GROUP page per tab page, and for every legacy control
/// one or more controls with properties, values, messages and, where the old behaviour has no
/// direct counterpart, generated Lua scripts.
///
/// Archives and their XML are outside input: the archive is read into memory only (nothing is
/// ever written to disk), its size, entry count and inflated size are capped, and the XML is
/// refused when it declares a document type, nests too deeply or holds too many elements or
/// controls. Every refusal is an error record and a null document.
///
/// Its owner makes one (the application keeps one for its documents); it holds only its
/// conversion tables and the environment handed over, so imports do not influence each other.
class ZBDocumentLoaderLegacy {
public:
    /// Archives larger than this are refused before they are read.
    static constexpr size_t kMaxArchiveSize = size_t(64) * 1024 * 1024;
    /// The inflated "index.xml" and any text given to Import may not exceed this.
    static constexpr size_t kMaxTextSize = size_t(64) * 1024 * 1024;
    /// Most entries (local and central headers) an archive may hold.
    static constexpr size_t kMaxArchiveEntries = 4096;
    /// Deepest element nesting and most elements a legacy text may hold.
    static constexpr size_t kMaxElementDepth = 64;
    static constexpr size_t kMaxElements = 1000000;
    /// Most controls (grid cells included) one import may create: what a document may hold, so that
    /// the imported document can be saved and opened again.
    static constexpr size_t kMaxControls = ZBDocumentLimits::kMaxControls;

    /// The ten import settings, read once per import.
    struct Settings {
        bool styleClassic = false;
        bool oscPing = false;
        bool oscAccelerometer = false;
        bool oscVibrate = false;
        bool oscTouch = false;
        bool oscVisibility = false;
        bool oscPosition = false;
        bool oscSize = false;
        bool oscColor = false;
        bool keyOSC = false;

        /// Each key as a bool, false when missing, unreadable or without a store.
        static Settings Read(const v::Config* config);
    };

    /// One `midi` child element of a legacy control.
    struct LegacyMIDIEntry {
        std::string var;
        std::string sysex;
        uint32_t type = 0;
        uint32_t channel = 0;
        uint32_t data1 = 0;
        uint32_t data2f = 0;
        uint32_t data2t = 0;
    };
    /// A control's entries by their key, in text order of the keys.
    using EntryTable = std::map<std::string, LegacyMIDIEntry>;

    /// An argument of the script formatter: text for "%s", integer for "%?d", float for "%hf".
    using FormatArgument = std::variant<std::string, int64_t, float>;

    /// A loader whose documents are made in the environment (kept by the caller), and whose Import
    /// reads that environment's settings store. ZBDocumentEnvironment::NoApplication gives
    /// documents that work as without an application.
    explicit ZBDocumentLoaderLegacy(const ZBDocumentEnvironment& environment);

    /// A new document from a ".sondrell" archive; null when the file cannot be read, has no
    /// "index.xml" (nor "<file name>/index.xml"), is damaged or refused, or does not import.
    ZBDocument::Ptr LoadFromZipFile(const std::string& path);
    /// The same for a file holding the legacy XML itself.
    ZBDocument::Ptr LoadFromXMLFile(const std::string& path);
    /// A document from legacy XML text with the settings of the application's store; null for
    /// text that is not well-formed or is refused. A malformed Base64 text raises an exception.
    ZBDocument::Ptr Import(const std::string& text);
    /// The same with the given settings.
    ZBDocument::Ptr Import(const std::string& text, const Settings& settings);

    /// The colour of a legacy colour name (exact match); white for any other name.
    v::ColorRGBA GetColor(const std::string& name) const;
    /// The kind 0..19 of a legacy type name; 0 (labelh) for any other name.
    int GetKind(const std::string& typeName) const;
    /// The MIDI status byte of a legacy MIDI type; 0 for types without one.
    int GetStatus(uint32_t legacyType) const;
    /// The control type of a kind; BOX for numbers outside the table.
    ZBControlType::Type GetControlType(int kind) const;

    /// Adds to the control a MIDI message built from the entry filed under the entry key, whose
    /// value slot reads the value key; false (nothing added) without entry or status.
    bool ImportMIDIMessage(ZBControl& control, const EntryTable& entries, const std::string& valueKey,
                           const std::string& entryKey, bool send, bool receive) const;
    /// Adds the receive-only colour message of an entry and, for the kinds that carry a data
    /// byte, the MIDI colour script; nothing without entry.
    void ImportMIDIColor(ZBControl& control, const EntryTable& entries, const std::string& entryKey) const;
    /// Whether the cell entries of a multi-control do not form one regular run (same kind,
    /// channel and range, data1 rising by one) or include colour entries.
    static bool MustBreakApart(const EntryTable& entries);
    /// Appends the text to the control's "script" property.
    static void AppendScript(ZBControl& control, const std::string& text);

    /// Fills a script template: "%s" takes a text, "%?d" an integer, "%hf" a float in fixed
    /// notation with six decimals, "%%" is one "%". Arguments are used in order; a placeholder
    /// without argument writes nothing.
    static std::string Format(const std::string& pattern, const std::vector<FormatArgument>& arguments);
    /// The text as the inside of a single-quoted Lua string literal, so that no text read from a
    /// layout can end the literal.
    static std::string LuaQuote(const std::string& text);

    // --- The generated scripts

    static std::string VibrateScript();
    static std::string RootUpdateScript(bool ping, bool accelerometer);
    static std::string OSCPageScript(const std::string& receiveTable);
    static std::string MIDIPageScript(const std::string& receiveTable);
    static std::string PageValueChangedScript(const std::string& midiSendTable,
                                              const std::string& oscSendTable);
    static std::string TimeScript(bool seconds);
    static std::string BatteryScript();
    static std::string MIDIColorScript(const std::string& condition, int index);
    static std::string OSCColorScript();
    static std::string MultiPushCellScript();
    static std::string MultiPushGroupScript();

private:
    ZBDocumentLoaderLegacy(const ZBDocumentLoaderLegacy&) = delete;
    ZBDocumentLoaderLegacy& operator=(const ZBDocumentLoaderLegacy&) = delete;

    struct Context;

    void AddPageSwitching(Context& context, const std::vector<Poco::XML::Element*>& tabPages) const;
    void AddPage(Context& context, const Poco::XML::Element* tabPage) const;
    void ConvertControl(Context& context, ZBControl& page, const Poco::XML::Element* element) const;
    /// Gives a multi-control of the kind its one MIDI message over all cells, or breaks it apart
    /// into a group of cells with their own messages where its entries form no regular run.
    ZBControl::Ptr FinishMultiControl(ZBControl::Ptr grid, const EntryTable& entries, int kind) const;
    ZBControl::Ptr BreakApart(ZBControl& grid, const EntryTable& entries, bool buttons) const;

    std::unordered_map<std::string, v::ColorRGBA> mColors;
    std::unordered_map<std::string, int> mKinds;
    std::unordered_map<int, ZBControlType::Type> mKindTypes;
    std::unordered_map<int, int> mMIDITypes;
    /// The environment of the documents it makes, whose settings store Import reads.
    const ZBDocumentEnvironment& mEnvironment;
    Poco::Logger& mLogger;
};
