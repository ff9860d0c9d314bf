/*
 * Turns an XML layout, from a plain file or from index.xml in a zip archive, into a ZBDocument.
 * The Load methods bound the input's size and hand the text to Import, which parses it, sizes the
 * document, puts a pager under the root and converts each page and its controls. A Context carries
 * the document, the pager, the layout version and a control count through these steps. A refused
 * layout ends as a null document with the reason in the log. Size and markup checks precede the
 * parse, and routes are rebuilt after the tree is complete.
 */
#include "files/ZBDocumentLoaderLegacy.h"

#include "document/ZBDocumentEnvironment.h"
#include "document/ZBDocumentLimits.h"
#include "files/ZBDocumentLoader.h"
#include "model/ValueType.h"
#include "model/ZBLocalMessageDesc.h"
#include "model/ZBMIDIMessageDesc.h"
#include "model/ZBMessagePartSource.h"
#include "model/ZBOSCMessageDesc.h"
#include "model/ZBOSCMessagePart.h"
#include "model/ZBTriggerCondition.h"
#include "v_base/v_File.h"
#include "v_base/v_Text.h"
#include "v_base/v_XML.h"
#include "v_midi/v_MIDIMessage.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_Log.h"

#include <Poco/AutoPtr.h>
#include <Poco/Checksum.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/Node.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Path.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

using Poco::XML::Element;
using Poco::XML::Node;

namespace {

// A layout that is refused for its size or shape (not for a parse error).
class RefusedLayout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// While a layout is imported, the new controls follow no live router and run no script: the
// document being built is not the active one. The root of the document being built answers this
// in place of the document's environment, which answers the rest, until the import ends.
class ImportEnvironment : public ZBDocumentEnvironment {
public:
    // The document's own environment is taken in the initializer list, before the body points the
    // root at this object. The destructor can then put it back on each way out of Import, early
    // returns and exceptions included.
    explicit ImportEnvironment(ZBDocument& document)
        : mRoot(document.GetRoot()), mDocument(document.GetEnvironment()) {
        mRoot->SetEnvironment(this);
    }
    ~ImportEnvironment() override { mRoot->SetEnvironment(&mDocument); }
    // A copy's destructor would put the old environment back while the first object was still in
    // use, so copying is off.
    ImportEnvironment(const ImportEnvironment&) = delete;
    ImportEnvironment& operator=(const ImportEnvironment&) = delete;
    bool IsEditorShown() const override { return true; }
    bool IsLoading() const override { return true; }
    bool IsEditorNetworkClient() const override { return mDocument.IsEditorNetworkClient(); }
    ZBDocument* GetActiveDocument() const override { return mDocument.GetActiveDocument(); }
    ZBRouteIndex* GetLiveRouteIndex() const override { return mDocument.GetLiveRouteIndex(); }
    std::optional<std::string> ResolveRequire(const std::string& name,
                                              const std::string& requester) const override {
        return mDocument.ResolveRequire(name, requester);
    }
    v::Config* GetConfig() const override { return mDocument.GetConfig(); }
    v::NotificationQueue* GetNotificationQueue() const override { return mDocument.GetNotificationQueue(); }
    v::Version GetAppVersion() const override { return mDocument.GetAppVersion(); }
    ZBConnections* GetConnections() const override { return mDocument.GetConnections(); }
    ZBDocumentAlerts* GetDocumentAlerts() const override { return mDocument.GetDocumentAlerts(); }

private:
    ZBControl::Ptr mRoot;
    const ZBDocumentEnvironment& mDocument;
};

// Coordinates and sizes beyond this are taken as the bound: no layout needs them, and they keep
// the frame arithmetic finite.
constexpr float kMaxCoordinate = 1.0e6f;

// The largest MIDI channel index and data value (a 14-bit pitch bend) a message can carry.
constexpr uint32_t kMaxChannel = 15;
constexpr uint32_t kMaxData = 16383;

// The values count quarter turns, so two directions that differ by 2 are opposite: NORTH 0 and
// SOUTH 2, EAST 1 and WEST 3. The conversions below express an inverted fader by picking the
// opposite value.
enum Orientation : int32_t { NORTH = 0, EAST = 1, SOUTH = 2, WEST = 3 };

// The values are positions in the names and types tables of the constructor, so a change of order
// here must be made there as well. 0 is also what GetKind gives for an unknown name, and
// IsMultiControl needs 15 to 18 to stay together.
enum Kind : int {
    LABELH = 0,
    LABELV = 1,
    TIMEH = 2,
    TIMEV = 3,
    BATTERYH = 4,
    BATTERYV = 5,
    PUSH = 6,
    TOGGLE = 7,
    LED = 8,
    ENCODER = 9,
    ROTARYH = 10,
    ROTARYV = 11,
    FADERH = 12,
    FADERV = 13,
    XY = 14,
    MULTIFADERH = 15,
    MULTIFADERV = 16,
    MULTITOGGLE = 17,
    MULTIPUSH = 18,
    MULTIXY = 19,
};

// A missing attribute reads as empty text, because the string starts empty. Callers use empty() to
// mean "not given".
std::string Attribute(const Element* element, const std::string& name) {
    std::string text;
    v::XMLGetAttribute(element, name, text);
    return text;
}

// A text attribute, Base64-decoded when the layout stores it so.
std::string Text(const Element* element, const std::string& name, bool base64) {
    std::string text = Attribute(element, name);
    if (base64 && !text.empty())
        return v::Base64Decode(text);
    return text;
}

// The fallback goes into the variable before the call, so it stands whenever the helper writes
// nothing. Int and UInt work the same way.
bool Bool(const Element* element, const std::string& name, bool fallback) {
    bool value = fallback;
    v::XMLGetAttributeBool(element, name, value);
    return value;
}

int32_t Int(const Element* element, const std::string& name, int32_t fallback) {
    int32_t value = fallback;
    v::XMLGetAttributeInt(element, name, value);
    return value;
}

uint32_t UInt(const Element* element, const std::string& name, uint32_t fallback) {
    uint32_t value = fallback;
    v::XMLGetAttributeUInt(element, name, value);
    return value;
}

// A float attribute; a number that is not finite counts as one that does not parse.
float Float(const Element* element, const std::string& name, float fallback) {
    float value = fallback;
    if (!v::XMLGetAttributeFloat(element, name, value) || !std::isfinite(value))
        return fallback;
    return value;
}

// A missing attribute gives 0, and a value such as 5000000 becomes 1000000 with its sign kept.
float Coordinate(const Element* element, const std::string& name) {
    return std::clamp(Float(element, name, 0.0f), -kMaxCoordinate, kMaxCoordinate);
}

// The elements named so anywhere below the node, in document order (nesting is bounded before
// the parse, so the walk is iterative only to keep the stack flat).
std::vector<Element*> ElementsNamed(Node* top, const std::string& name) {
    // The pointers collected here belong to the DOM, so they may be used only while the caller
    // still holds the document.
    std::vector<Element*> found;
    Node* node = top != nullptr ? top->firstChild() : nullptr;
    while (node != nullptr) {
        if (node->nodeType() == Node::ELEMENT_NODE && node->nodeName() == name)
            found.push_back(static_cast<Element*>(node));
        // Going down before going sideways is what gives document order: a node is tested first,
        // then its children, then its next sibling.
        if (node->firstChild() != nullptr) {
            node = node->firstChild();
            continue;
        }
        // At a leaf with no next sibling the walk climbs until some ancestor has one. Reaching the
        // top again means that the whole subtree has been visited; the top's own siblings are not
        // entered.
        while (node != nullptr && node != top && node->nextSibling() == nullptr)
            node = node->parentNode();
        if (node == nullptr || node == top)
            break;
        node = node->nextSibling();
    }
    return found;
}

// Refuses document type declarations (entity expansion), deep nesting and floods of elements
// before the DOM is built.
void CheckMarkup(const std::string& text) {
    std::string error;
    if (!v::XMLCheckMarkup(text, ZBDocumentLoaderLegacy::kMaxElementDepth,
                           ZBDocumentLoaderLegacy::kMaxElements, error))
        throw RefusedLayout(error);
}

// The control itself counts too: a grid with eight cells and nothing below them gives 9.
size_t CountControls(const ZBControl& control) {
    size_t count = 1;
    for (const ZBControl::Ptr& child : control.GetChildren())
        count += CountControls(*child);
    return count;
}

ZBOSCMessagePart Constant(const std::string& text, ValueType::Type conversion = ValueType::FLOAT,
                          float scaleMin = 0.0f, float scaleMax = 1.0f) {
    return ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, text, conversion, scaleMin, scaleMax);
}

ZBOSCMessagePart Value(const std::string& key, ValueType::Type conversion = ValueType::FLOAT,
                       float scaleMin = 0.0f, float scaleMax = 1.0f) {
    return ZBOSCMessagePart(ZBMessagePartSource::VALUE, key, conversion, scaleMin, scaleMax);
}

ZBOSCMessagePart Property(const std::string& name, ValueType::Type conversion = ValueType::FLOAT) {
    return ZBOSCMessagePart(ZBMessagePartSource::PROPERTY, name, conversion, 0.0f, 1.0f);
}

// The message is attached to the control before it is returned, and the returned pointer refers to
// that same message. ConvertButton relies on this when it replaces the triggers afterwards.
// Without the last argument the message has no trigger, which suits those that are only received.
v::RefPtr<ZBOSCMessageDesc> AddOSC(ZBControl& control, const std::vector<ZBOSCMessagePart>& path,
                                   const std::vector<ZBOSCMessagePart>& arguments, bool send, bool receive,
                                   const ZBTriggerMap& triggers = {}) {
    v::RefPtr<ZBOSCMessageDesc> message(new ZBOSCMessageDesc());
    message->SetPath(path);
    message->SetArguments(arguments);
    message->SetSend(send);
    message->SetReceive(receive);
    message->SetTriggers(triggers);
    control.GetOSCMessages().push_back(message);
    return message;
}

// The list is taken by value, so the caller's address stays as it was and can be extended several
// times, as ConvertControl does for "/z", "/visible" and others.
std::vector<ZBOSCMessagePart> Append(std::vector<ZBOSCMessagePart> parts, const ZBOSCMessagePart& part) {
    parts.push_back(part);
    return parts;
}

// The address of a multi-control's cells: page and control name, or the custom address.
std::vector<ZBOSCMessagePart> CellAddress(const std::string& customAddress) {
    // The parts are looked up from the cell, whose parent is the multi-control and whose
    // grandparent is the page. With page "1" and control "mix" this gives "/1/mix"; the callers
    // then append "/" and the cell's name or number.
    if (customAddress.empty())
        return {Constant("/"), Property("parent.parent.name", ValueType::STRING), Constant("/"),
                Property("parent.name", ValueType::STRING)};
    return {Constant(customAddress)};
}

// A key that the control's type does not have is passed over without an entry being made, so
// callers need not check the type first.
void SetDefault(ZBControl& control, const std::string& key, float value) {
    auto it = control.GetValueMap().find(key);
    if (it != control.GetValueMap().end())
        it->second.Set(value, ValueField::DEFAULT);
}

void SetDefault(ZBControl& control, const std::string& key, const std::string& value) {
    auto it = control.GetValueMap().find(key);
    if (it != control.GetValueMap().end())
        it->second.Set(value, ValueField::DEFAULT);
}

// The trigger that a push's press and release flags ask for; false for none.
bool PressTrigger(bool press, bool release, ZBTriggerCondition::Type& condition) {
    // When neither flag is set the condition is left untouched, so the caller must look at the
    // result before using it.
    if (press && release)
        condition = ZBTriggerCondition::ANY;
    else if (press)
        condition = ZBTriggerCondition::RISE;
    else if (release)
        condition = ZBTriggerCondition::FALL;
    else
        return false;
    return true;
}

// Bytes 144, 60, 127 with "-" give "144-60-127". The page script builds the same text with Lua's
// table.concat, so the separator there and the one passed here must agree.
std::string Join(const std::vector<uint8_t>& bytes, const char* separator) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += separator;
        text += std::to_string(bytes[i]);
    }
    return text;
}

// Reads an archive entry completely, refusing more than the cap.
std::string ReadCapped(std::istream& in, size_t cap) {
    std::string text;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof(buffer));
        // The last read usually comes up short and sets the stream's fail state, yet its bytes
        // still count. That is why gcount decides here, and the stream's state is tested only at
        // the top of the loop.
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        // The test comes before the append, so the text never grows past the cap. With a cap of
        // 100000, the first block of 65536 is kept and a second full one would make 131072, which
        // throws.
        if (text.size() + static_cast<size_t>(got) > cap)
            throw RefusedLayout(Poco::format("the layout inflates to more than %?u bytes", cap));
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

// The length 4 is passed to find explicitly, so a signature must have exactly four bytes. After a
// hit the search moves past it, so matches do not overlap.
size_t CountSignatures(const std::string& bytes, const char* signature) {
    size_t count = 0;
    size_t at = 0;
    while ((at = bytes.find(signature, at, 4)) != std::string::npos) {
        ++count;
        at += 4;
    }
    return count;
}

// A ZIP64 end record states its own length in eight bytes, and the archive reader allocates that
// length before reading the record. A record that claims more than the bytes after it is refused
// here, wherever it stands: the reader may reach one anywhere by scanning for signatures.
void CheckZip64EndRecords(const std::string& bytes) {
    const size_t kSizeField = 8;
    size_t at = 0;
    while ((at = bytes.find("PK\x06\x06", at, 4)) != std::string::npos) {
        // find matched four whole bytes, so field is at most the size and the subtraction in the
        // next test cannot wrap around.
        const size_t field = at + 4;
        if (bytes.size() - field < kSizeField)
            throw RefusedLayout("the archive ends inside a ZIP64 end record");
        uint64_t length = 0;
        // The length is stored lowest byte first: bytes 44, 0, 0 and so on give 44. The cast to
        // unsigned char keeps a byte above 127 from being sign-extended into the upper bits.
        for (size_t i = 0; i < kSizeField; ++i)
            length |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[field + i])) << (8 * i);
        // The length is compared with what is left instead of being added to an offset, because a
        // huge length could overflow the sum. In an archive of 100 bytes with the signature at 20,
        // field is 24 and the largest length accepted is 68.
        if (length > bytes.size() - field - kSizeField)
            throw RefusedLayout("a ZIP64 end record is longer than the archive");
        at += 4;
    }
}

// The order matters: MIDIColorScript picks from this list by number, so a received 0 gives the
// first color and 8 the ninth. The numbers also stand in mColors and in OSCColorScript, and the
// three have to be changed together.
const char* const kColorList = "  local colors = {\n"
                               "    Color(1.,.16,.11),\n"
                               "    Color(.46,.8,.15),\n"
                               "    Color(.0,.77,.66),\n"
                               "    Color(1.,.93,.0),\n"
                               "    Color(.67,.5,.67),\n"
                               "    Color(1.,1.,1.),\n"
                               "    Color(.98,.63,.11),\n"
                               "    Color(.51,.4,.28),\n"
                               "    Color(1.,.02,.95)\n"
                               "  }\n";

} // namespace

// ---------------------------------------------------------------------------------------------------------

struct ZBDocumentLoaderLegacy::Context {
    Settings settings;
    ZBDocument::Ptr document;
    ZBControl::Ptr pager;
    int32_t version = 0;
    // Decides whether the document's sides are swapped and whether frames are turned. The
    // conversions read it through KindInput to choose orientations and to match MIDI entries to
    // axes.
    bool horizontal = false;
    // Width and height are the final document size, after any swap. They size the pager and each
    // page, and the height is also used when ConvertControl turns a frame.
    float width = 0.0f;
    float height = 0.0f;
    size_t controls = 0;

    // Adds the control with its whole subtree, so a control must be counted after its cells exist
    // and one time only. Passing the limit throws, and Import turns that into a null document.
    void Count(const ZBControl& control) {
        controls += CountControls(control);
        if (controls > kMaxControls)
            throw RefusedLayout(Poco::format("more than %?u controls", kMaxControls));
    }
};

// Without a configuration the defaults of Settings stand. Otherwise a key that is missing reads as
// false.
ZBDocumentLoaderLegacy::Settings ZBDocumentLoaderLegacy::Settings::Read(const v::Config* config) {
    Settings settings;
    if (config == nullptr)
        return settings;
    auto read = [config](const char* key) {
        // A stored value that cannot be read as a boolean makes GetBool throw. Taking it as false
        // keeps one bad setting from stopping the import.
        try {
            return config->GetBool(key, false);
        } catch (const std::exception&) {
            return false;
        }
    };
    settings.styleClassic = read("import.style.classic");
    settings.oscPing = read("import.osc.ping");
    settings.oscAccelerometer = read("import.osc.accelerometer");
    settings.oscVibrate = read("import.osc.vibrate");
    settings.oscTouch = read("import.osc.touch");
    settings.oscVisibility = read("import.osc.visibility");
    settings.oscPosition = read("import.osc.position");
    settings.oscSize = read("import.osc.size");
    settings.oscColor = read("import.osc.color");
    settings.keyOSC = read("import.key.osc");
    return settings;
}

ZBDocumentLoaderLegacy::ZBDocumentLoaderLegacy(const ZBDocumentEnvironment& environment)
    : mEnvironment(environment), mLogger(v::GetLogger("zb.DocumentLoaderLegacy")) {
    mColors = {
        {"red", v::ColorRGBA(1.0f, 0.16f, 0.11f, 1.0f)},
        {"green", v::ColorRGBA(0.46f, 0.8f, 0.15f, 1.0f)},
        {"blue", v::ColorRGBA(0.0f, 0.77f, 0.66f, 1.0f)},
        {"yellow", v::ColorRGBA(1.0f, 0.93f, 0.0f, 1.0f)},
        {"purple", v::ColorRGBA(0.67f, 0.5f, 0.67f, 1.0f)},
        {"gray", v::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f)},
        {"orange", v::ColorRGBA(0.98f, 0.63f, 0.11f, 1.0f)},
        {"brown", v::ColorRGBA(0.51f, 0.4f, 0.28f, 1.0f)},
        {"pink", v::ColorRGBA(1.0f, 0.02f, 0.95f, 1.0f)},
    };
    // The names and the types below are parallel tables in the order of enum Kind. Position 10,
    // for instance, is "rotaryh", ROTARYH and RADIAL. The loop reads 20 entries from both, so a
    // new kind needs an entry in each and a new loop bound.
    const char* const names[] = {"labelh",      "labelv",      "timeh",       "timev",     "batteryh",
                                 "batteryv",    "push",        "toggle",      "led",       "encoder",
                                 "rotaryh",     "rotaryv",     "faderh",      "faderv",    "xy",
                                 "multifaderh", "multifaderv", "multitoggle", "multipush", "multixy"};
    const ZBControlType::Type types[] = {
        ZBControlType::LABEL,  ZBControlType::LABEL,   ZBControlType::LABEL,  ZBControlType::LABEL,
        ZBControlType::LABEL,  ZBControlType::LABEL,   ZBControlType::BUTTON, ZBControlType::BUTTON,
        ZBControlType::BUTTON, ZBControlType::ENCODER, ZBControlType::RADIAL, ZBControlType::RADIAL,
        ZBControlType::FADER,  ZBControlType::FADER,   ZBControlType::XY,     ZBControlType::GRID,
        ZBControlType::GRID,   ZBControlType::GRID,    ZBControlType::GRID,   ZBControlType::XY};
    for (int kind = 0; kind < 20; ++kind) {
        mKinds[names[kind]] = kind;
        mKindTypes[kind] = types[kind];
    }
    // The keys are the type numbers found in layouts. Numbers with no entry, such as 3, 4 and 5,
    // make GetStatus return 0, which the message imports take as "no message".
    mMIDITypes = {{0, v::MIDIMessage::CONTROLCHANGE},   {1, v::MIDIMessage::NOTE_ON},
                  {2, v::MIDIMessage::PROGRAMCHANGE},   {6, v::MIDIMessage::POLYPRESSURE},
                  {7, v::MIDIMessage::CHANNELPRESSURE}, {8, v::MIDIMessage::PITCHBEND},
                  {9, v::MIDIMessage::SYSTEMEXCLUSIVE}};
}

// --- Tables

v::ColorRGBA ZBDocumentLoaderLegacy::GetColor(const std::string& name) const {
    // An unknown or empty color name gives opaque white, the same color as "gray".
    auto it = mColors.find(name);
    return it != mColors.end() ? it->second : v::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
}

// An unknown type name gives 0, which is LABELH, so ConvertKind sends it to ConvertText and the
// control becomes a label instead of being dropped.
int ZBDocumentLoaderLegacy::GetKind(const std::string& typeName) const {
    auto it = mKinds.find(typeName);
    return it != mKinds.end() ? it->second : 0;
}

int ZBDocumentLoaderLegacy::GetStatus(uint32_t legacyType) const {
    // The range is tested before the cast to int, so a very large number cannot turn into a
    // negative key.
    if (legacyType > 255)
        return 0;
    auto it = mMIDITypes.find(static_cast<int>(legacyType));
    return it != mMIDITypes.end() ? it->second : 0;
}

ZBControlType::Type ZBDocumentLoaderLegacy::GetControlType(int kind) const {
    auto it = mKindTypes.find(kind);
    return it != mKindTypes.end() ? it->second : ZBControlType::BOX;
}

// --- Loading

ZBDocument::Ptr ZBDocumentLoaderLegacy::LoadFromZipFile(const std::string& path) {
    poco_notice(mLogger, Poco::format("LoadFromZipFile: '%s'", path));
    if (!v::IsReadableFile(path)) {
        poco_error(mLogger, "Cannot open file!");
        return ZBDocument::Ptr();
    }
    try {
        // The size on disk is tested first so that an oversized archive is turned away without
        // being read. ReadCapped applies the same limit again to the bytes that really arrive,
        // since the file can change between the two steps.
        const Poco::File::FileSize size = Poco::File(path).getSize();
        if (size > kMaxArchiveSize)
            throw RefusedLayout(Poco::format("the archive is larger than %?u bytes", kMaxArchiveSize));
        std::string bytes;
        {
            std::ifstream file(path, std::ios::binary);
            if (!file)
                throw RefusedLayout("the archive cannot be read");
            bytes = ReadCapped(file, kMaxArchiveSize);
        }
        // Each header the archive reader keeps starts with one of these signatures; counting them
        // bounds the entries before the directory is read.
        if (CountSignatures(bytes, "PK\x03\x04") + CountSignatures(bytes, "PK\x01\x02") >
            2 * kMaxArchiveEntries)
            throw RefusedLayout(Poco::format("the archive holds more than %?u entries", kMaxArchiveEntries));
        // This has to run before the ZipArchive is constructed, because its constructor does the
        // reading that the check is about.
        CheckZip64EndRecords(bytes);

        std::istringstream in(bytes);
        Poco::Zip::ZipArchive archive(in);
        auto entry = archive.findHeader("index.xml");
        if (entry == archive.headerEnd()) {
            // The second name starts with the archive's own file name, extension included: for
            // "show.zip" it is "show.zip/index.xml". If that is missing too, the result is a null
            // document.
            const std::string name = Poco::Path(path).getFileName() + "/index.xml";
            poco_error(mLogger, "Couldn't find 'index.xml', trying: '" + name + "'");
            entry = archive.findHeader(name);
            if (entry == archive.headerEnd())
                return ZBDocument::Ptr();
        }
        // Reading the directory may leave the stream at its end with the fail state set, and a
        // seek on such a stream does nothing. The flags must be cleared before the zip stream
        // moves back to the entry.
        in.clear();
        Poco::Zip::ZipInputStream stream(in, entry->second, true);
        const std::string text = ReadCapped(stream, kMaxTextSize);
        // A damaged deflate stream may end early without an error: the checksum tells.
        Poco::Checksum checksum(Poco::Checksum::TYPE_CRC32);
        // The checksum covers the inflated text, not the packed bytes, so it has to wait until
        // ReadCapped has the complete entry.
        checksum.update(text.data(), static_cast<unsigned>(text.size()));
        // A recorded checksum of 0 is taken as "not given" and skips the comparison.
        const Poco::UInt32 expected = entry->second.getCRC();
        if (expected != 0 && checksum.checksum() != expected)
            throw RefusedLayout("the entry 'index.xml' is damaged (checksum mismatch)");
        return Import(text);
    } catch (const std::exception& e) {
        // what() of a Poco exception gives just the name of its class; displayText adds the
        // message, such as the path concerned. Other exceptions have only what().
        const Poco::Exception* poco = dynamic_cast<const Poco::Exception*>(&e);
        poco_error(mLogger, Poco::format("Error loading: '%s'",
                                         poco != nullptr ? poco->displayText() : std::string(e.what())));
        return ZBDocument::Ptr();
    }
}

ZBDocument::Ptr ZBDocumentLoaderLegacy::LoadFromXMLFile(const std::string& path) {
    poco_notice(mLogger, Poco::format("LoadFromXMLFile: '%s'", path));
    if (!v::IsReadableFile(path)) {
        poco_error(mLogger, "Cannot open file!");
        return ZBDocument::Ptr();
    }
    // A damaged layout is a refused document here as well: the caller gets a null document and
    // the reason is in the log.
    try {
        // The size is tested before ReadFileText, which takes no limit here and would load the
        // whole file.
        if (Poco::File(path).getSize() > kMaxTextSize)
            throw RefusedLayout(Poco::format("the file is larger than %?u bytes", kMaxTextSize));
        return Import(v::ReadFileText(path));
    } catch (const std::exception& e) {
        const Poco::Exception* poco = dynamic_cast<const Poco::Exception*>(&e);
        poco_error(mLogger, Poco::format("Error loading: '%s'",
                                         poco != nullptr ? poco->displayText() : std::string(e.what())));
        return ZBDocument::Ptr();
    }
}

// The settings are read anew for each import, so a changed configuration takes effect with the
// next layout.
ZBDocument::Ptr ZBDocumentLoaderLegacy::Import(const std::string& text) {
    return Import(text, Settings::Read(mEnvironment.GetConfig()));
}

ZBDocument::Ptr ZBDocumentLoaderLegacy::Import(const std::string& text, const Settings& settings) {
    // The DOM has to outlive the rest of the method, since the layout, page and control elements
    // used below are plain pointers into it.
    Poco::AutoPtr<Poco::XML::Document> dom;
    try {
        // The order runs from cheap to costly: the length, then a scan of the markup, then the
        // DOM, which is built only for text that passed both.
        if (text.size() > kMaxTextSize)
            throw RefusedLayout(Poco::format("the text is larger than %?u bytes", kMaxTextSize));
        CheckMarkup(text);
        Poco::XML::DOMParser parser;
        dom = parser.parseString(text);
    } catch (const Poco::Exception& e) {
        // This handler must stand before the one for std::exception, which is a base of
        // Poco::Exception and would otherwise take these as well. RefusedLayout from the two
        // checks above lands in the second handler.
        poco_error(mLogger, Poco::format("Error parsing XML: %s", e.displayText()));
        return ZBDocument::Ptr();
    } catch (const std::exception& e) {
        poco_error(mLogger, Poco::format("Error parsing XML: %s", std::string(e.what())));
        return ZBDocument::Ptr();
    }
    const Element* layout = dom.isNull() ? nullptr : dom->documentElement();
    if (layout == nullptr) {
        poco_error(mLogger, "Error parsing XML: no document element");
        return ZBDocument::Ptr();
    }

    Context context;
    context.settings = settings;
    context.document = new ZBDocument(mEnvironment);
    // Declared after the context, it is destroyed first, so the root gets its environment back
    // while the document still exists. It must also stand before the first AppendScript below,
    // because that call already sets a script on the root.
    const ImportEnvironment importing(*context.document);
    ZBControl& root = *context.document->GetRoot();

    if (settings.oscVibrate)
        AppendScript(root, VibrateScript());
    // This piece must come last on the root: its text ends in "end" without a line break, so
    // anything appended after it would run into that word.
    if (settings.oscPing || settings.oscAccelerometer)
        AppendScript(root, RootUpdateScript(settings.oscPing, settings.oscAccelerometer));

    // A layout without a version counts as version 0. The number decides which texts are Base64:
    // control texts from 5, names from 9, custom OSC addresses from 13. Page colors and labels are
    // read from 16 on.
    context.version = Int(layout, "version", 0);
    context.horizontal = Attribute(layout, "orientation") == "horizontal";
    // A missing mode counts as 1. An unknown number leaves the size that the new document came
    // with.
    switch (Int(layout, "mode", 1)) {
    case 0:
        context.document->SetSize(480.0f, 320.0f);
        break;
    case 1:
        context.document->SetSize(1024.0f, 768.0f);
        break;
    case 2:
        context.document->SetSize(568.0f, 320.0f);
        break;
    case 3:
        // The layout's "h" goes in as the width and "w" as the height, in line with the fixed
        // sizes above, which are also given before the swap. With w 700 and h 400 the size is 400
        // by 700, and a horizontal layout swaps it to 700 by 400.
        context.document->SetSize(std::clamp(Float(layout, "h", 0.0f), 0.0f, kMaxCoordinate),
                                  std::clamp(Float(layout, "w", 0.0f), 0.0f, kMaxCoordinate));
        break;
    default:
        break;
    }
    if (context.horizontal) {
        const ZBControl::Point size = context.document->GetSize();
        context.document->SetSize(size.y, size.x);
    }
    // The size is read back from the document so that the pager, the pages and the turned frames
    // agree with the value it holds after the mode and the swap.
    const ZBControl::Point size = context.document->GetSize();
    context.width = size.x;
    context.height = size.y;

    context.pager =
        new ZBControl(ZBControlType::PAGER, v::Rectangle<float>(0.0f, 0.0f, context.width, context.height),
                      v::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    ZBControl& pager = *context.pager;
    pager.SetProperty("name", std::string("pager1"));
    pager.SetProperty("grabFocus", false);
    pager.SetProperty("tabbar", true);
    pager.SetProperty("tabLabels", false);
    if (settings.styleClassic)
        pager.SetProperty("cornerRadius", 3.0f);
    root.AddChild(context.pager);
    // The root and the pager are counted here by hand. Pages and controls are added through Count.
    context.controls = 2;

    try {
        const std::vector<Element*> tabPages = ElementsNamed(dom.get(), "tabpage");
        // With fewer than two pages there is nothing to switch, so the pager gets no messages and
        // no scripts.
        if (tabPages.size() >= 2)
            AddPageSwitching(context, tabPages);
        for (const Element* tabPage : tabPages)
            AddPage(context, tabPage);
    } catch (const RefusedLayout& e) {
        // Only a refusal is handled here. Other exceptions leave Import, and the two Load methods
        // turn them into a null document; a caller that uses Import directly has to expect them.
        poco_error(mLogger, Poco::format("Error loading: '%s'", std::string(e.what())));
        return ZBDocument::Ptr();
    }

    // The routes are rebuilt a single time over the finished tree, once the last page and its
    // messages are in place.
    context.document->RebuildRoutes();
    // What the import made must be a document the reader opens again once it is saved.
    std::string refusal = ZBDocumentLimits::CheckDocument(ZBDocumentLimits::Count(root));
    if (refusal.empty()) {
        // The written form is measured, not the text that came in, because one element can turn
        // into many controls, messages and script lines. A short layout may thus still give a
        // document over the limit.
        const ZBDocumentLoader::WrittenSize written =
            ZBDocumentLoader::MeasureXML({context.document}, ZBDocumentLoader::kMaxTextSize);
        if (written.bytes > ZBDocumentLoader::kMaxTextSize ||
            written.elements > ZBDocumentLoader::kMaxElements)
            refusal = "its saved text would be larger than a document may be";
    }
    if (!refusal.empty()) {
        poco_error(mLogger, Poco::format("Error loading: '%s'", refusal));
        return ZBDocument::Ptr();
    }
    poco_notice(mLogger, "Done Loading");
    return context.document;
}

// --- Pages

void ZBDocumentLoaderLegacy::AddPageSwitching(Context& context, const std::vector<Element*>& tabPages) const {
    // One pass over the pages collects lines for four Lua tables, two for receiving and two for
    // sending, and adds the receiving messages to the pager. The scripts are built from these
    // lines after the loop, so each function is defined once with the data of all pages in it.
    ZBControl& pager = *context.pager;
    std::string oscReceive;
    std::string oscSend;
    std::string midiReceive;
    std::string midiSend;
    bool customAddress = false;
    bool anyMIDI = false;
    // Stays true while the pages are named "1", "2", "3" and so on, in order, and none has a
    // custom address. One differing page is enough to clear it for good.
    bool defaultNames = true;

    for (size_t index = 0; index < tabPages.size(); ++index) {
        const Element* tabPage = tabPages[index];
        // The page index is widened because Format accepts integers only as int64_t. It counts
        // from 0, as the pager's page value does in the scripts.
        const int64_t i = static_cast<int64_t>(index);
        const std::string name = Text(tabPage, "name", context.version >= 9);
        const std::string address = Text(tabPage, "osc_cs", context.version >= 13);
        const float scale = Float(tabPage, "scalet", 1.0f);

        // An empty argument list fits the script's first branch, where "/name" without arguments
        // selects the page of that name.
        AddOSC(pager, {Constant("/" + name)}, {}, false, true);

        if (!address.empty()) {
            // The address lands between single quotes in the Lua source, hence LuaQuote. The table
            // is keyed by address, so when two pages share one, the later line wins and the
            // address opens the later page.
            oscReceive += Format("osc_lut['%s'] = {%hf,%?d}\n", {LuaQuote(address), scale, i});
            oscSend += Format("osc_lut[%?d] = {'%s',%hf}\n", {i, LuaQuote(address), scale});
            AddOSC(pager, {Constant(address)}, {Constant("1")}, false, true);
            customAddress = true;
            defaultNames = false;
        } else if (defaultNames && name != std::to_string(index + 1)) {
            defaultNames = false;
        }

        uint32_t type = 0;
        // A page without midi_type gets no MIDI line at all. Type 9 is system exclusive, which has
        // no channel and data values to build a message from.
        if (v::XMLGetAttributeUInt(tabPage, "midi_type", type) && type != 9) {
            const int status = GetStatus(type);
            // Moving on to the next page is fine here, because the OSC part of this page is
            // already done.
            if (status == 0)
                continue;
            uint32_t channel = UInt(tabPage, "midi_channel", 0);
            // Layouts count channels from 1, messages from 0: 3 becomes 2. Both 0 and 1 become 0,
            // since the test keeps the unsigned value from wrapping around.
            if (channel != 0)
                --channel;
            const v::MIDIMessage message(
                static_cast<int32_t>(std::min(channel, kMaxChannel)), status,
                static_cast<int32_t>(std::min(UInt(tabPage, "midi_data1", 0), kMaxData)),
                static_cast<int32_t>(std::min(UInt(tabPage, "midi_data2t", 0), kMaxData)));
            const std::vector<uint8_t> bytes = message.GetBytes();
            // The two lines mirror each other. For bytes 144, 60, 127 on page 2 they are
            // "midi_lut['144-60-127'] = 2" for receiving and "midi_lut[2] = {144,60,127}" for
            // sending.
            midiReceive += Format("midi_lut['%s'] = %?d\n", {Join(bytes, "-"), i});
            midiSend += Format("midi_lut[%?d] = %s\n", {i, "{" + Join(bytes, ",") + "}"});
            // The NOTE_ON given here is just a start value; SetMessage replaces it with the page's
            // real message.
            v::RefPtr<ZBMIDIMessageDesc> description(new ZBMIDIMessageDesc(v::MIDIMessage::NOTE_ON));
            description->SetMessage(message);
            description->SetSend(false);
            pager.GetMIDIMessages().push_back(description);
            anyMIDI = true;
        }
    }

    AppendScript(pager, OSCPageScript(oscReceive));
    if (anyMIDI)
        AppendScript(pager, MIDIPageScript(midiReceive));
    // With default names a single message covers page changes: the scale from 1 to 2 turns page
    // index 0 into 1 and index 1 into 2, which are the names of those pages.
    if (!customAddress && defaultNames)
        AddOSC(pager, {Constant("/"), Value("page", ValueType::FLOAT, 1.0f, 2.0f)}, {}, true, false,
               {{"page", ZBTriggerCondition::ANY}});
    if (anyMIDI || customAddress || !defaultNames)
        AppendScript(pager, PageValueChangedScript(midiSend, oscSend));
}

void ZBDocumentLoaderLegacy::AddPage(Context& context, const Element* tabPage) const {
    ZBControl::Ptr page(new ZBControl(ZBControlType::GROUP,
                                      v::Rectangle<float>(0.0f, 0.0f, context.width, context.height),
                                      v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f)));
    page->SetProperty("interactive", false);
    page->SetProperty("tabColorOff", v::ColorRGBA(0.25f, 0.25f, 0.25f, 1.0f));
    page->SetProperty("tabColorOn", v::ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    page->SetProperty("textColorOff", v::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    page->SetProperty("textColorOn", v::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    page->SetProperty("name", Text(tabPage, "name", context.version >= 9));
    // The count comes before the page joins the pager, so a layout with too many pages is refused
    // before the tree grows further.
    context.Count(*page);
    context.pager->AddChild(page);

    if (context.version >= 16) {
        const std::string offColor = Attribute(tabPage, "li_c");
        if (!offColor.empty()) {
            // One color serves twice: the label takes it in full, and the tab's background takes a
            // darkened form if the flag is set. Red (1, 0.16, 0.11) at 0.15 becomes (0.15, 0.024,
            // 0.0165); the lit tab below uses 0.25. Alpha is kept.
            const v::ColorRGBA color = GetColor(offColor);
            page->SetProperty("textColorOff", color);
            if (Bool(tabPage, "li_b", false))
                page->SetProperty("tabColorOff",
                                  v::ColorRGBA(color.r * 0.15f, color.g * 0.15f, color.b * 0.15f, color.a));
        }
        const std::string onColor = Attribute(tabPage, "la_c");
        if (!onColor.empty()) {
            const v::ColorRGBA color = GetColor(onColor);
            page->SetProperty("textColorOn", color);
            if (Bool(tabPage, "la_b", false))
                page->SetProperty("tabColorOn",
                                  v::ColorRGBA(color.r * 0.25f, color.g * 0.25f, color.b * 0.25f, color.a));
        }
        const std::string onLabel = Attribute(tabPage, "la_t");
        const std::string offLabel = Attribute(tabPage, "li_t");
        if (!onLabel.empty() || !offLabel.empty()) {
            // The label for the lit state has precedence, and the other serves when that one is
            // empty. One page with a label is enough to turn labels on for the whole pager, since
            // the property belongs to the pager.
            page->SetProperty("tabLabel", v::Base64Decode(!onLabel.empty() ? onLabel : offLabel));
            context.pager->SetProperty("tabLabels", true);
        }
        // The text sizes belong to the pager too, but are read from each page, so the values of
        // the last page stand. A page without them puts 14 back.
        context.pager->SetProperty("textSizeOff", Int(tabPage, "li_s", 14));
        context.pager->SetProperty("textSizeOn", Int(tabPage, "la_s", 14));
    }

    for (const Element* control : v::XMLGetChildElements(tabPage, "control"))
        ConvertControl(context, *page, control);
}

namespace {

using EntryTable = ZBDocumentLoaderLegacy::EntryTable;

// What the conversion of every legacy kind reads.
struct KindInput {
    const ZBDocumentLoaderLegacy& loader;
    const Element* element;
    int kind;
    bool horizontal;
    int32_t version;
    v::Rectangle<float> frame;
    v::ColorRGBA color;
    // The control's OSC address and the custom address it was made from (empty for none).
    const std::vector<ZBOSCMessagePart>& address;
    // The address parts, this text and the entries are held by reference. They live in
    // ConvertControl, so a KindInput must not outlast that call.
    const std::string& customAddress;
    const EntryTable& entries;
    float scaleMin;
    float scaleMax;

    // An argument that sends the value under the control's scale.
    ZBOSCMessagePart Scaled(const std::string& key) const {
        return Value(key, ValueType::FLOAT, scaleMin, scaleMax);
    }
    // The value message: the control's address, trigger x, one scaled argument.
    v::RefPtr<ZBOSCMessageDesc> AddValueMessage(ZBControl& control, const std::string& argument, bool send,
                                                bool receive) const {
        // The trigger is x whatever the argument is. The encoder passes y and therefore sends its
        // y whenever x changes.
        return AddOSC(control, address, {Scaled(argument)}, send, receive, {{"x", ZBTriggerCondition::ANY}});
    }
    bool ImportMIDI(ZBControl& control, const std::string& valueKey, const std::string& entryKey, bool send,
                    bool receive) const {
        // The result is true only when a message was added, and callers must check it before they
        // use LastMIDI.
        return loader.ImportMIDIMessage(control, entries, valueKey, entryKey, send, receive);
    }
    void ImportTouch(ZBControl& control, const std::string& entryKey) const {
        ImportMIDI(control, "touch", entryKey, true, false);
    }
};

// The list must not be empty, because back() on an empty list is undefined. Each use follows an
// import that returned true.
v::RefPtr<ZBMIDIMessageDesc> LastMIDI(ZBControl& control) {
    return control.GetMIDIMessages().back();
}

void ConvertButton(const KindInput& in, ZBControl& control) {
    // A toggle leaves both flags true and so reacts to every change of x; only the other buttons
    // read them from the layout.
    bool press = true;
    bool release = true;
    if (in.kind == TOGGLE) {
        control.SetProperty("buttonType", int32_t{1});
        control.SetProperty("outline", true);
    } else {
        control.SetProperty("buttonType", int32_t{0});
        control.SetProperty("outline", false);
        control.SetProperty("valuePosition", Bool(in.element, "velocity", false));
        if (Bool(in.element, "velocity_invert", false))
            control.SetProperty("orientation", int32_t{SOUTH});
        press = Bool(in.element, "sp", true);
        release = Bool(in.element, "sr", true);
    }
    ZBTriggerCondition::Type condition = ZBTriggerCondition::ANY;
    const bool triggered = PressTrigger(press, release, condition);
    auto message = in.AddValueMessage(control, "x", true, true);
    // The trigger that AddValueMessage set is replaced by what the flags ask for: press alone
    // gives RISE, release alone gives FALL. With neither, the message stays without a trigger, so
    // that it still receives but no change of x sends it.
    message->GetTriggers().clear();
    if (triggered)
        message->GetTriggers()["x"] = condition;
    // The MIDI message gets the same triggers as the OSC message, so that both protocols report
    // the same presses.
    if (in.ImportMIDI(control, "x", "x", true, true)) {
        auto midi = LastMIDI(control);
        midi->GetTriggers().clear();
        if (triggered)
            midi->GetTriggers()["x"] = condition;
    }
    in.ImportTouch(control, "z");
}

void ConvertLED(const KindInput& in, ZBControl& control) {
    control.SetProperty("outline", false);
    control.SetProperty("shape", int32_t{2});
    control.SetProperty("interactive", false);
    // A light shows incoming values and is not touched, so its messages receive and do not send.
    in.AddValueMessage(control, "x", false, true);
    in.ImportMIDI(control, "x", "x", false, true);
}

void ConvertEncoder(const KindInput& in, ZBControl& control) {
    control.SetProperty("outline", true);
    control.SetProperty("cursor", true);
    control.SetProperty("cursorDisplay", int32_t{1});
    in.AddValueMessage(control, "y", true, true);
    // ImportMIDIMessage has already set a trigger on y, the value that is sent. The one added on x
    // makes the message go out on the same change as the OSC message above.
    if (in.ImportMIDI(control, "y", "x", true, false))
        LastMIDI(control)->GetTriggers()["x"] = ZBTriggerCondition::ANY;
    in.ImportTouch(control, "z");
}

void ConvertRotaryOrFader(const KindInput& in, ZBControl& control) {
    const int kind = in.kind;
    const bool fader = kind == FADERH || kind == FADERV;
    const bool inverted = Bool(in.element, "inverted", false);
    const bool centered = Bool(in.element, "centered", false);
    control.SetProperty("outline", true);
    // The two families express inversion differently: a rotary gets a property, while a fader gets
    // the opposite orientation further down. Setting the property on a fader as well would leave
    // two notions of inversion in one control.
    if (!fader)
        control.SetProperty("inverted", inverted);
    control.SetProperty("centered", centered);
    if (fader) {
        control.SetProperty("grid", true);
        control.SetProperty("gridSteps", int32_t{10});
    }
    control.SetProperty("response", int32_t{Attribute(in.element, "response") == "relative" ? 1 : 0});
    // A centered control rests in the middle of its range, so its default value moves there too.
    if (centered)
        SetDefault(control, "x", 0.5f);
    int32_t orientation = NORTH;
    if (!fader) {
        if (in.horizontal)
            orientation = kind == ROTARYH ? EAST : NORTH;
        else
            orientation = kind == ROTARYV ? WEST : NORTH;
    } else if (in.horizontal) {
        // Inverted and plain always lie two quarter turns apart. In a horizontal layout a plain
        // faderh is EAST (1) and an inverted one WEST (3); in the other layout the frame has been
        // turned, and a plain faderh is NORTH (0) with SOUTH (2) as its inverse.
        orientation = kind == FADERH ? (inverted ? WEST : EAST) : (inverted ? NORTH : SOUTH);
    } else {
        orientation = kind == FADERV ? (inverted ? WEST : EAST) : (inverted ? SOUTH : NORTH);
    }
    control.SetProperty("orientation", orientation);
    in.AddValueMessage(control, "x", true, true);
    in.ImportMIDI(control, "x", "x", true, true);
    in.ImportTouch(control, "z");
}

// What an XY pad and each pad of a multi-XY share: orientation, OSC arguments and the MIDI
// entries of the two axes, all following the layout's orientation and the element's flags.
struct XYLayout {
    int32_t orientation = NORTH;
    std::vector<ZBOSCMessagePart> arguments;
    std::string xEntry;
    std::string yEntry;
};

XYLayout ReadXYLayout(const KindInput& in) {
    XYLayout layout;
    // A layout that is not horizontal is turned by a quarter, which swaps the axes. The flag is
    // therefore flipped: without rev_xy, a horizontal layout sends x then y, any other y then x.
    bool reversed = Bool(in.element, "rev_xy", false);
    if (!in.horizontal)
        reversed = !reversed;
    const bool invertX = Bool(in.element, "inverted_x", false);
    const bool invertY = Bool(in.element, "inverted_y", false);
    // Each combination is a number of quarter turns on top of the layout's own: none 0, x only 1,
    // both 2, y only 3. A horizontal layout starts at EAST (1), so both flags give 1 + 2 = WEST
    // (3); the other starts at NORTH (0) and gives SOUTH (2).
    if (!invertX && !invertY)
        layout.orientation = in.horizontal ? EAST : NORTH;
    else if (invertX && !invertY)
        layout.orientation = in.horizontal ? SOUTH : EAST;
    else if (invertX && invertY)
        layout.orientation = in.horizontal ? WEST : SOUTH;
    else
        layout.orientation = in.horizontal ? NORTH : WEST;
    layout.arguments = reversed ? std::vector<ZBOSCMessagePart>{in.Scaled("y"), in.Scaled("x")}
                                : std::vector<ZBOSCMessagePart>{in.Scaled("x"), in.Scaled("y")};
    // The same quarter turn applies to MIDI: if the layout is not horizontal, the pad's x takes
    // the entry called "y" and the pad's y the one called "x".
    layout.xEntry = in.horizontal ? "x" : "y";
    layout.yEntry = in.horizontal ? "y" : "x";
    return layout;
}

const ZBTriggerMap kBothAxes = {{"x", ZBTriggerCondition::ANY}, {"y", ZBTriggerCondition::ANY}};

// The MIDI messages of both axes (each also sent when the other axis changes) and of the touch.
void ImportXYMIDI(const KindInput& in, ZBControl& pad, const XYLayout& layout, const std::string& suffix,
                  bool receive) {
    // An axis without an entry or with an unknown type adds no message. The extra trigger is
    // therefore set only after a successful import, or it would land on some earlier message.
    if (in.ImportMIDI(pad, "x", layout.xEntry + suffix, true, receive))
        LastMIDI(pad)->GetTriggers()["y"] = ZBTriggerCondition::ANY;
    if (in.ImportMIDI(pad, "y", layout.yEntry + suffix, true, receive))
        LastMIDI(pad)->GetTriggers()["x"] = ZBTriggerCondition::ANY;
    in.ImportTouch(pad, "z" + suffix);
}

void ConvertXY(const KindInput& in, ZBControl& control) {
    const XYLayout layout = ReadXYLayout(in);
    control.SetProperty("outline", Bool(in.element, "outline", true));
    control.SetProperty("background", Bool(in.element, "background", true));
    control.SetProperty("orientation", layout.orientation);
    AddOSC(control, in.address, layout.arguments, true, true, kBothAxes);
    ImportXYMIDI(in, control, layout, "", true);
}

// A group of five stacked pads; a pad turns non-interactive while touched, so that the next touch
// reaches the pad below it.
void ConvertMultiXY(const KindInput& in, ZBControl& control) {
    const XYLayout layout = ReadXYLayout(in);
    control.SetProperty("outline", Bool(in.element, "outline", true));
    control.SetProperty("background", Bool(in.element, "background", true));
    // The custom address or the page and control names come first, then "/" and the pad's own
    // name, so pad 3 of control "pads" on page "1" answers to "/1/pads/3".
    const std::vector<ZBOSCMessagePart> padAddress =
        Append(Append(CellAddress(in.customAddress), Constant("/")), Property("name", ValueType::STRING));
    // The pads are added from 5 down to 1, which makes pad 1 the last child of the group.
    for (int n = 5; n >= 1; --n) {
        const std::string number = std::to_string(n);
        // The frame starts at 0, 0 because it is relative to the group, and each pad covers the
        // group completely.
        ZBControl::Ptr pad(new ZBControl(ZBControlType::XY,
                                         v::Rectangle<float>(0.0f, 0.0f, in.frame.w, in.frame.h), in.color));
        control.AddChild(pad);
        pad->SetProperty("outline", false);
        pad->SetProperty("background", false);
        pad->SetProperty("orientation", layout.orientation);
        pad->SetProperty("cursorDisplay", int32_t{1});
        pad->SetProperty("linesDisplay", int32_t{1});
        pad->SetProperty("name", number);
        AddOSC(*pad, padAddress, layout.arguments, true, true, kBothAxes);
        // The number picks this pad's own entries: pad 2 reads "x2", "y2" and "z2".
        ImportXYMIDI(in, *pad, layout, number, false);

        v::RefPtr<ZBLocalMessageDesc> local(new ZBLocalMessageDesc());
        local->SetEnabled(true);
        local->GetTriggers()["touch"] = ZBTriggerCondition::ANY;
        local->SetType(ZBMessagePartSource::VALUE);
        local->SetValue("touch");
        local->SetConversion(ValueType::INTEGER);
        local->SetScaleMin(1.0f);
        local->SetScaleMax(-1.0f);
        local->SetDstType(ZBMessagePartSource::PROPERTY);
        local->SetDstVar("interactive");
        // The destination is the pad itself, so a touch changes this pad alone and leaves its four
        // siblings as they are.
        local->SetDstID(pad->GetID());
        pad->GetLocalMessages().push_back(local);
    }
}

void ConvertMultiFader(const KindInput& in, ZBControl& control) {
    const bool inverted = Bool(in.element, "inverted", false);
    const bool centered = Bool(in.element, "centered", false);
    const int32_t count = Int(in.element, "number", 1);
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t orientation;
    // The faders are stacked in rows when they lie across the screen and set in columns when they
    // stand. A horizontal multifaderv with number 8 gets gridX 8, gridY 1 and SOUTH; in a layout
    // that is not horizontal the same element gets gridX 1, gridY 8 and EAST.
    if (in.horizontal && in.kind == MULTIFADERH) {
        rows = count;
        orientation = inverted ? WEST : EAST;
    } else if (in.horizontal) {
        columns = count;
        orientation = inverted ? NORTH : SOUTH;
    } else if (in.kind == MULTIFADERV) {
        rows = count;
        orientation = inverted ? WEST : EAST;
    } else {
        columns = count;
        orientation = inverted ? SOUTH : NORTH;
    }
    control.SetProperty("orientation", orientation);
    control.SetProperty("gridX", columns);
    control.SetProperty("gridY", rows);
    // The grid is updated once its sizes are set and before the loop, which needs the cells that
    // belong to those sizes.
    control.UpdateGrid();
    for (ZBControl::Ptr cell : control.GetChildren()) {
        cell->SetProperty("centered", centered);
        if (centered)
            SetDefault(*cell, "x", 0.5f);
    }
    // The scale from 1 to 2 turns the cell index, which starts at 0, into a number that starts at
    // 1: cell 0 is "/1", cell 4 is "/5".
    AddOSC(control,
           Append(Append(CellAddress(in.customAddress), Constant("/")),
                  ZBOSCMessagePart(ZBMessagePartSource::INDEX, "", ValueType::INTEGER, 1.0f, 2.0f)),
           {in.Scaled("x")}, true, true, {{"x", ZBTriggerCondition::ANY}});
}

void ConvertMultiButton(const KindInput& in, ZBControl& control) {
    int32_t columns = Int(in.element, "number_x", 1);
    int32_t rows = Int(in.element, "number_y", 1);
    if (in.horizontal) {
        control.SetProperty("gridNaming", int32_t{1});
    } else {
        // Turning the layout by a quarter makes rows out of columns: number_x 4 and number_y 2
        // become gridX 2 and gridY 4. The grid's start, order and naming are changed along with
        // it.
        std::swap(columns, rows);
        control.SetProperty("gridStart", int32_t{2});
        control.SetProperty("gridOrder", int32_t{1});
        control.SetProperty("gridNaming", int32_t{2});
    }
    control.SetProperty("gridType", static_cast<int32_t>(ZBControlType::BUTTON));
    control.SetProperty("gridX", columns);
    control.SetProperty("gridY", rows);
    if (in.kind == MULTITOGGLE)
        control.SetProperty("exclusive", Bool(in.element, "ex_mode", false));
    // The cell type and both sizes have to be set by now, because the loop below changes the cells
    // that the grid then has.
    control.UpdateGrid();
    for (ZBControl::Ptr cell : control.GetChildren())
        cell->SetProperty("buttonType", int32_t{in.kind == MULTITOGGLE ? 2 : 0});
    // Cells are addressed by name here, not by index as the multi-faders are, so the naming chosen
    // above decides which number a cell answers to.
    AddOSC(control,
           Append(Append(CellAddress(in.customAddress), Constant("/")), Property("name", ValueType::STRING)),
           {in.Scaled("x")}, true, true, {{"x", ZBTriggerCondition::ANY}});
}

// Labels, clocks, batteries and every type name the table does not know.
void ConvertText(const KindInput& in, ZBControl& control) {
    const int kind = in.kind;
    const bool vertical = kind == LABELV || kind == TIMEV || kind == BATTERYV;
    control.SetProperty("orientation",
                        int32_t{in.horizontal ? (vertical ? EAST : NORTH) : (vertical ? NORTH : WEST)});
    control.SetProperty("background", Bool(in.element, "background", true));
    control.SetProperty("outline", Bool(in.element, "outline", true));
    // This default is set for every text kind; clocks and batteries replace it below with a
    // placeholder, which their script overwrites when it runs.
    SetDefault(control, "text", Text(in.element, "text", in.version >= 5));
    control.SetProperty("textSize", Int(in.element, "size", 13));
    control.SetProperty("textColor", in.color);
    control.SetProperty("textAlignH", int32_t{2});
    control.SetProperty("textAlignV", int32_t{2});
    if (kind == TIMEH || kind == TIMEV) {
        const bool seconds = Bool(in.element, "seconds", false);
        SetDefault(control, "text", std::string(seconds ? "00:00:00" : "00:00"));
        ZBDocumentLoaderLegacy::AppendScript(control, ZBDocumentLoaderLegacy::TimeScript(seconds));
    } else if (kind == BATTERYH || kind == BATTERYV) {
        SetDefault(control, "text", std::string("100%"));
        ZBDocumentLoaderLegacy::AppendScript(control, ZBDocumentLoaderLegacy::BatteryScript());
    } else {
        AddOSC(control, in.address, {Value("text", ValueType::STRING)}, false, true);
        if (in.entries.count("x") != 0) {
            // The table is shared with the rest of the conversion and read again for the color, so
            // the changed upper bound goes into a copy.
            EntryTable adjusted = in.entries;
            adjusted["x"].data2t = 1;
            in.loader.ImportMIDIMessage(control, adjusted, "text", "x", false, true);
        }
    }
}

// Relies on the four kinds being neighbors in the enum. MULTIXY lies outside the range, because
// its pads have taken their own MIDI entries already.
bool IsMultiControl(int kind) {
    return kind >= MULTIFADERH && kind <= MULTIPUSH;
}

// The control of one legacy kind, before a multi-control's shared MIDI message.
ZBControl::Ptr ConvertKind(const KindInput& in) {
    // The type table lists MULTIXY as XY, but the control itself is a GROUP that holds the pads,
    // so the table is bypassed for it.
    const ZBControlType::Type type =
        in.kind == MULTIXY ? ZBControlType::GROUP : in.loader.GetControlType(in.kind);
    ZBControl::Ptr control(new ZBControl(type, in.frame, in.color));
    switch (in.kind) {
    case PUSH:
    case TOGGLE:
        ConvertButton(in, *control);
        break;
    case LED:
        ConvertLED(in, *control);
        break;
    case ENCODER:
        ConvertEncoder(in, *control);
        break;
    case ROTARYH:
    case ROTARYV:
    case FADERH:
    case FADERV:
        ConvertRotaryOrFader(in, *control);
        break;
    case XY:
        ConvertXY(in, *control);
        break;
    case MULTIXY:
        ConvertMultiXY(in, *control);
        break;
    case MULTIFADERH:
    case MULTIFADERV:
        ConvertMultiFader(in, *control);
        break;
    case MULTITOGGLE:
    case MULTIPUSH:
        ConvertMultiButton(in, *control);
        break;
    // Takes kinds 0 to 5 and with them every unknown type name, since GetKind turns those into 0.
    default:
        ConvertText(in, *control);
        break;
    }
    return control;
}

} // namespace

// --- Controls

void ZBDocumentLoaderLegacy::ConvertControl(Context& context, ZBControl& page, const Element* element) const {
    const Settings& settings = context.settings;
    const std::string name = Text(element, "name", context.version >= 9);
    v::Rectangle<float> frame(Coordinate(element, "x"), Coordinate(element, "y"), Coordinate(element, "w"),
                              Coordinate(element, "h"));
    const std::string colorName = Attribute(element, "color");
    const std::string typeName = Attribute(element, "type");

    // The frame is turned by a quarter: the old y becomes x, and width and height change places.
    // With a height of 768, a frame at x 100, y 50 of 200 by 80 becomes x 50, y 768 - 100 - 200 -
    // 40 = 428, now 80 wide and 200 high.
    if (!context.horizontal)
        frame = v::Rectangle<float>(frame.y, context.height - frame.x - frame.w - 40.0f, frame.h, frame.w);

    const float scaleMin = Float(element, "scalef", 0.0f);
    const float scaleMax = Float(element, "scalet", 1.0f);

    const std::string customAddress = Text(element, "osc_cs", context.version >= 13);
    std::vector<ZBOSCMessagePart> address;
    if (customAddress.empty())
        address = {Constant("/"), Property("parent.name", ValueType::STRING), Constant("/"),
                   Property("name", ValueType::STRING)};
    else
        address = {Constant(customAddress)};

    EntryTable entries;
    for (const Element* midi : v::XMLGetChildElements(element, "midi")) {
        LegacyMIDIEntry entry;
        entry.var = Attribute(midi, "var");
        // An entry without a name could not be looked up by any conversion. Skipping it also means
        // that MustBreakApart can read the first character of every key.
        if (entry.var.empty())
            continue;
        entry.sysex = Attribute(midi, "sysex");
        entry.type = UInt(midi, "type", 0);
        entry.channel = UInt(midi, "channel", 0);
        // As for pages, channels count from 1 in the layout and from 0 here, and 0 stays 0. The
        // subtraction comes before the clamp, so 16 becomes 15 and 20 becomes 19, then 15.
        if (entry.channel != 0)
            --entry.channel;
        // MIDI numbers beyond what a message can carry are taken as the largest that fits.
        entry.channel = std::min(entry.channel, kMaxChannel);
        entry.data1 = std::min(UInt(midi, "data1", 0), kMaxData);
        entry.data2f = std::min(UInt(midi, "data2f", 0), kMaxData);
        entry.data2t = std::min(UInt(midi, "data2t", 0), kMaxData);
        // When two entries carry the same name, the later one replaces the earlier.
        entries[entry.var] = entry;
    }

    const std::string key = Text(element, "key", true);
    const int kind = GetKind(typeName);

    const KindInput input{.loader = *this,
                          .element = element,
                          .kind = kind,
                          .horizontal = context.horizontal,
                          .version = context.version,
                          .frame = frame,
                          .color = GetColor(colorName),
                          .address = address,
                          .customAddress = customAddress,
                          .entries = entries,
                          .scaleMin = scaleMin,
                          .scaleMax = scaleMax};
    ZBControl::Ptr control = ConvertKind(input);
    // A multi-control may come back as a different object of type GROUP. What is set from here on
    // must go to the returned control, which is why the common steps follow this call.
    if (IsMultiControl(kind))
        control = FinishMultiControl(control, entries, kind);

    control->SetProperty("name", name);

    if (settings.styleClassic) {
        control->SetProperty("cornerRadius", 3.0f);
        control->SetProperty("outlineStyle", int32_t{0});
        if (control->HasProperty("grid"))
            control->SetProperty("grid", false);
        for (const char* axis : {"gridX", "gridY"}) {
            // On a grid these two properties hold the number of cells, on other types a switch for
            // the lines. Only the boolean form is turned off, or a grid would lose its cell
            // counts.
            auto it = control->GetProperties().find(axis);
            if (it != control->GetProperties().end() && it->second.GetType() == ValueType::BOOLEAN)
                control->SetProperty(axis, false);
        }
    }

    ImportMIDIColor(*control, entries, "c");

    // Lights and broken-apart groups are not interactive, so they get no touch message.
    if (settings.oscTouch && control->GetPropertyBool("interactive", false))
        AddOSC(*control, Append(address, Constant("/z")), {Value("touch")}, true, false,
               {{"touch", ZBTriggerCondition::ANY}});
    if (settings.oscVisibility)
        AddOSC(*control, Append(address, Constant("/visible")), {Property("visible", ValueType::BOOLEAN)},
               false, true);
    if (settings.oscPosition) {
        // These messages carry no trigger and do not send. Here and for size and visibility, the
        // argument names the property that an incoming value belongs to.
        AddOSC(*control, Append(address, Constant("/position/x")), {Property("frame.x", ValueType::INTEGER)},
               false, true);
        AddOSC(*control, Append(address, Constant("/position/y")), {Property("frame.y", ValueType::INTEGER)},
               false, true);
    }
    if (settings.oscSize) {
        AddOSC(*control, Append(address, Constant("/size/w")), {Property("frame.w", ValueType::INTEGER)},
               false, true);
        AddOSC(*control, Append(address, Constant("/size/h")), {Property("frame.h", ValueType::INTEGER)},
               false, true);
    }
    if (settings.oscColor) {
        // The message lets "/color" arrive at the control; the script below does the actual work
        // by looking up the received name.
        AddOSC(*control, Append(address, Constant("/color")), {Constant("color", ValueType::STRING)}, false,
               true);
        AppendScript(*control, OSCColorScript());
    }

    if (settings.keyOSC && !key.empty()) {
        const std::vector<ZBOSCMessagePart> keyAddress = {Constant("/key", ValueType::STRING)};
        // Touch rising sends the key with 0 and touch falling sends it with 1, through two
        // messages with the same address.
        AddOSC(*control, keyAddress, {Constant(key, ValueType::STRING), Constant("0", ValueType::INTEGER)},
               true, false, {{"touch", ZBTriggerCondition::RISE}});
        AddOSC(*control, keyAddress, {Constant(key, ValueType::STRING), Constant("1", ValueType::INTEGER)},
               true, false, {{"touch", ZBTriggerCondition::FALL}});
    }

    // Counted after scripts, cells and pads are in place, so the number covers the whole subtree,
    // and before the control joins the page.
    context.Count(*control);
    page.AddChild(control);

    if (kind == PUSH && Bool(element, "local_off", false)) {
        // The copy is taken while the messages still have both directions. After that the touched
        // control keeps the sending half and the copy, which cannot be touched, the receiving
        // half, so incoming values show on the copy and do not move the control under the finger.
        ZBControl::Ptr copy(new ZBControl(*control));
        copy->SetProperty("name", name);
        copy->SetProperty("interactive", false);
        context.Count(*copy);
        page.AddChild(copy);
        for (auto message : control->GetOSCMessages())
            message->SetReceive(false);
        for (auto message : control->GetMIDIMessages())
            message->SetReceive(false);
        for (auto message : copy->GetOSCMessages())
            message->SetSend(false);
        for (auto message : copy->GetMIDIMessages())
            message->SetSend(false);
    }
}

ZBControl::Ptr ZBDocumentLoaderLegacy::FinishMultiControl(ZBControl::Ptr grid, const EntryTable& entries,
                                                          int kind) const {
    // One shared message can express just a run of consecutive numbers, so entries that do not
    // form one are spread over the cells instead.
    if (MustBreakApart(entries))
        return BreakApart(*grid, entries, kind == MULTITOGGLE || kind == MULTIPUSH);
    if (ImportMIDIMessage(*grid, entries, "x", "x1", true, true)) {
        auto midi = grid->GetMIDIMessages().back();
        const uint32_t data1 = static_cast<uint32_t>(midi->GetMessage().GetData1());
        ZBMIDIMessageValue& slot = midi->GetValues()[ZBMIDIMessageDesc::DATA1];
        // The first data byte now follows the cell index instead of a fixed number. If entry "x1"
        // has data1 20, index 0 gives 20 and index 3 gives 23, which is the run that
        // MustBreakApart has checked.
        slot.type = ZBMessagePartSource::INDEX;
        slot.key.clear();
        slot.scaleMin = data1;
        slot.scaleMax = data1 + 1;
    }
    ImportMIDIMessage(*grid, entries, "touch", "z", true, false);
    return grid;
}

ZBControl::Ptr ZBDocumentLoaderLegacy::BreakApart(ZBControl& grid, const EntryTable& entries,
                                                  bool buttons) const {
    grid.UpdateGrid();
    const bool exclusive = buttons && grid.GetPropertyBool("exclusive", false);
    // This is a copy of the child list, because the loop further down removes the cells from the
    // grid while it goes through them.
    ZBControl::ChildList cells = grid.GetChildren();
    for (size_t k = 0; k < cells.size(); ++k) {
        // Cells count from 0 and entries from 1, so cell 0 reads "x1" and "c1". A cell without an
        // entry gets no message.
        const std::string number = std::to_string(k + 1);
        ImportMIDIMessage(*cells[k], entries, "x", "x" + number, true, true);
        ImportMIDIColor(*cells[k], entries, "c" + number);
        if (exclusive)
            AppendScript(*cells[k], MultiPushCellScript());
    }

    // The control becomes a GROUP under the same id, keeping its properties and cells.
    ZBControl::Ptr group(new ZBControl(ZBControlType::GROUP, grid.GetFrame(), grid.GetColor(), grid.GetID()));
    // Assigning the whole map does not go through SetProperty, so the script runtime is given its
    // source separately on the next line.
    group->GetProperties() = grid.GetProperties();
    group->GetScriptRuntime().SetSource(group->GetScript());
    for (const ZBControl::Ptr& cell : cells) {
        // A cell leaves the grid before it joins the group, so that it has one parent at a time.
        // The cell pointer in the copied list holds on to it in between.
        grid.RemoveChild(cell.get());
        group->AddChild(cell);
    }
    // The copied properties would let the group take touches and draw its background. Both are
    // turned off, since the cells do this themselves.
    group->SetProperty("interactive", false);
    group->SetProperty("background", false);
    // A group has no exclusive mode of its own, so scripts take over: the cell that turns on
    // notifies this group, which sets the other cells to 0.
    if (exclusive)
        AppendScript(*group, MultiPushGroupScript());
    if (entries.count("z") != 0) {
        poco_warning(mLogger, "Cannot map MIDI 'Touch' message to broken apart Multi*Control!'");
    }
    return group;
}

// --- MIDI

bool ZBDocumentLoaderLegacy::ImportMIDIMessage(ZBControl& control, const EntryTable& entries,
                                               const std::string& valueKey, const std::string& entryKey,
                                               bool send, bool receive) const {
    auto it = entries.find(entryKey);
    if (it == entries.end())
        return false;
    const LegacyMIDIEntry& entry = it->second;
    const int status = GetStatus(entry.type);
    // An unknown type adds nothing and returns false, so callers do not touch the triggers of an
    // earlier message.
    if (status == 0)
        return false;
    v::RefPtr<ZBMIDIMessageDesc> message(new ZBMIDIMessageDesc(status));
    message->GetTriggers()[valueKey] = ZBTriggerCondition::ANY;
    message->SetSend(send);
    message->SetReceive(receive);
    message->GetMessage().SetChannel(static_cast<int32_t>(entry.channel));
    message->GetMessage().SetData1(static_cast<int32_t>(entry.data1));
    message->GetMessage().SetData2(static_cast<int32_t>(entry.data2f));
    ZBMIDIMessageValue slot;
    slot.type = ZBMessagePartSource::VALUE;
    slot.key = valueKey;
    // The value runs from data2f to data2t: with 0 and 127, a value of 1 is sent as 127. With
    // data2f above data2t the direction is reversed.
    slot.scaleMin = entry.data2f;
    slot.scaleMax = entry.data2t;
    switch (status) {
    // These messages name a note or controller in the first data byte, which stays at data1, so
    // the value goes into the second.
    case v::MIDIMessage::NOTE_OFF:
    case v::MIDIMessage::NOTE_ON:
    case v::MIDIMessage::POLYPRESSURE:
    case v::MIDIMessage::CONTROLCHANGE:
        message->GetValues()[ZBMIDIMessageDesc::DATA2] = slot;
        break;
    // These carry their value where the others have a number, so the slot takes the place of
    // data1.
    case v::MIDIMessage::PROGRAMCHANGE:
    case v::MIDIMessage::CHANNELPRESSURE:
    case v::MIDIMessage::PITCHBEND:
        message->GetValues()[ZBMIDIMessageDesc::DATA1] = slot;
        break;
    case v::MIDIMessage::SYSTEMEXCLUSIVE:
        // The bytes come whole from the entry's hex text, and SetMessage replaces the channel and
        // data set above.
        message->SetMessage(v::MIDIMessage::FromHexString(entry.sysex));
        break;
    default:
        break;
    }
    control.GetMIDIMessages().push_back(message);
    return true;
}

void ZBDocumentLoaderLegacy::ImportMIDIColor(ZBControl& control, const EntryTable& entries,
                                             const std::string& entryKey) const {
    auto it = entries.find(entryKey);
    if (it == entries.end())
        return;
    const LegacyMIDIEntry& entry = it->second;
    const int status = GetStatus(entry.type);
    v::RefPtr<ZBMIDIMessageDesc> message(new ZBMIDIMessageDesc(status));
    message->SetSend(false);
    message->GetMessage().SetChannel(static_cast<int32_t>(entry.channel));
    ZBMIDIMessageValue slot;
    slot.type = ZBMessagePartSource::VALUE;
    slot.key = "touch";
    slot.scaleMin = 0;
    slot.scaleMax = 1;
    // The first byte of a channel message is the status plus the channel: note on (144) on channel
    // index 2 gives 146. The script compares it with msg[1].
    const int64_t first = static_cast<int64_t>(status) + static_cast<int64_t>(entry.channel);
    switch (status) {
    case v::MIDIMessage::NOTE_ON:
    case v::MIDIMessage::POLYPRESSURE:
    case v::MIDIMessage::CONTROLCHANGE:
    case v::MIDIMessage::PITCHBEND: {
        message->GetMessage().SetData1(static_cast<int32_t>(entry.data1));
        message->GetValues()[ZBMIDIMessageDesc::DATA2] = slot;
        std::string condition = Format("(msg[1] == %?d and msg[2] == %?d)", {first, int64_t{entry.data1}});
        // A note off for the same note has its own first byte, 128 plus the channel, and is
        // accepted as well, so for channel index 2 the script reacts to 146 and 130.
        if (status == v::MIDIMessage::NOTE_ON)
            condition += Format(" or (msg[1] == %?d and msg[2] == %?d)",
                                {int64_t{entry.channel} + 128, int64_t{entry.data1}});
        // Lua counts from 1, so 3 is the second data byte. The two-byte messages below pass 2, the
        // only data byte they have.
        AppendScript(control, MIDIColorScript(condition, 3));
        break;
    }
    case v::MIDIMessage::PROGRAMCHANGE:
    case v::MIDIMessage::CHANNELPRESSURE:
        message->GetValues()[ZBMIDIMessageDesc::DATA1] = slot;
        AppendScript(control, MIDIColorScript(Format("msg[1] == %?d", {first}), 2));
        break;
    default:
        break;
    }
    control.GetMIDIMessages().push_back(message);
}

bool ZBDocumentLoaderLegacy::MustBreakApart(const EntryTable& entries) {
    const LegacyMIDIEntry* previous = nullptr;
    for (const auto& [key, entry] : entries) {
        // Names of one letter belong to the control as a whole and say nothing about single cells.
        if (key.size() == 1)
            continue;
        // A color for a single cell needs that cell's own script, which a shared message cannot
        // give.
        if (key[0] == 'c')
            return true;
        if (previous != nullptr) {
            // Neighbors must agree in all but data1, which has to rise by exactly 1. Values 20,
            // 21, 22 can share a message; 20, 21, 30 cannot. The sum is made in 64 bits so that
            // the + 1 cannot wrap around.
            if (entry.type != previous->type || entry.channel != previous->channel ||
                entry.data2f != previous->data2f || entry.data2t != previous->data2t ||
                static_cast<uint64_t>(entry.data1) != static_cast<uint64_t>(previous->data1) + 1)
                return true;
        }
        previous = &entry;
    }
    return false;
}

void ZBDocumentLoaderLegacy::AppendScript(ZBControl& control, const std::string& text) {
    // The text is added as it is, with no separator, so each piece brings its own line breaks. In
    // Lua a later function of the same name replaces an earlier one, so two pieces for one control
    // must not define the same function.
    control.SetProperty("script", control.GetPropertyString("script", "") + text);
}

// --- Scripts

std::string ZBDocumentLoaderLegacy::Format(const std::string& pattern,
                                           const std::vector<FormatArgument>& arguments) {
    std::string text;
    text.reserve(pattern.size() + 64);
    size_t next = 0;
    auto argument = [&]() -> const FormatArgument* {
        // Placeholders take the arguments in order. When they run out the placeholder yields
        // nothing, and an argument of the wrong type is used up and yields nothing either.
        return next < arguments.size() ? &arguments[next++] : nullptr;
    };
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '%') {
            text.push_back(c);
            continue;
        }
        if (pattern.compare(i, 2, "%%") == 0) {
            text.push_back('%');
            i += 1;
        } else if (pattern.compare(i, 2, "%s") == 0) {
            if (const FormatArgument* a = argument()) {
                // Inserted text is not scanned again, so a "%" in an OSC address reaches the
                // script unchanged.
                if (const std::string* s = std::get_if<std::string>(a))
                    text += *s;
            }
            i += 1;
        } else if (pattern.compare(i, 3, "%?d") == 0) {
            if (const FormatArgument* a = argument()) {
                if (const int64_t* n = std::get_if<int64_t>(a))
                    text += std::to_string(*n);
            }
            i += 2;
        } else if (pattern.compare(i, 3, "%hf") == 0) {
            if (const FormatArgument* a = argument()) {
                if (const float* f = std::get_if<float>(a)) {
                    // Lua has no literal for these: write expressions that give them.
                    if (std::isnan(*f)) {
                        text += "(0/0)";
                    } else if (std::isinf(*f)) {
                        text += *f > 0 ? "(1/0)" : "(-1/0)";
                    } else {
                        // The largest float has 39 digits before the point; with sign, point, six
                        // decimals and the end mark that is 48 characters, so the buffer is large
                        // enough.
                        char buffer[64];
                        std::snprintf(buffer, sizeof(buffer), "%.6f", static_cast<double>(*f));
                        text += buffer;
                    }
                }
            }
            i += 2;
        } else {
            // A "%" that starts none of the four known forms stays in the text, and the characters
            // after it are handled as plain text.
            text.push_back('%');
        }
    }
    return text;
}

// Makes text fit between quotes in Lua source. A single quote becomes \' and a line break becomes
// \010, so neither can end the literal early. Bytes from 0x80 up pass unchanged, which keeps UTF-8
// intact.
std::string ZBDocumentLoaderLegacy::LuaQuote(const std::string& text) {
    std::string quoted;
    quoted.reserve(text.size());
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'' || c == '"') {
            quoted.push_back('\\');
            quoted.push_back(c);
        } else if (byte < 0x20 || byte == 0x7F) {
            // Three digits, so that a following digit cannot extend the escape.
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\%03u", static_cast<unsigned>(byte));
            quoted += buffer;
        } else {
            quoted.push_back(c);
        }
    }
    return quoted;
}

std::string ZBDocumentLoaderLegacy::VibrateScript() {
    return "function onReceiveOSC(msg)\n  local address = msg[1]\n  if(address == '/vibrate') then\n    "
           "vibrate()\n  "
           "end\nend\n\n";
}

// Defines a helper for each feature asked for and one update function that calls them. They share
// one update because a second definition would replace the first. The ping goes out when more than
// 1000 ms have passed since the last one.
std::string ZBDocumentLoaderLegacy::RootUpdateScript(bool ping, bool accelerometer) {
    std::string text;
    if (ping)
        text +=
            "local pingDelay = 1000\nlocal pingLast  = 0\nfunction sendPing()\n  local now = getMillis()\n  "
            "if(now - pingLast > pingDelay) then\n    pingLast = now\n    sendOSC('/ping')\n  end\nend\n\n";
    if (accelerometer)
        text += "function sendAccelerometer()\n  if(hasAccelerometer()) then\n    local values = "
                "getAccelerometer()\n "
                "   sendOSC('/accxyz', table.unpack(values))\n  end\nend\n\n";
    text += "function update()\n";
    if (ping)
        text += "  sendPing()\n";
    if (accelerometer)
        text += "  sendAccelerometer()\n";
    text += "end";
    return text;
}

std::string ZBDocumentLoaderLegacy::OSCPageScript(const std::string& receiveTable) {
    // A message without arguments is matched by page name, and i - 1 turns Lua's child number into
    // the page index. One with a single argument must match both the address and the value stored
    // for it: {1.000000,2} opens page 2 only if 1 arrives.
    return Format("\nfunction onReceiveOSC(msg)\n"
                  "\n"
                  "  local osc_lut = {}\n"
                  "  %s\n"
                  "  local path = msg[1]\n"
                  "  local arguments = msg[2]\n"
                  "  local argumentCount = #arguments\n"
                  "\n"
                  "  if(argumentCount == 0) then\n"
                  "    local name = path:sub(2)\n"
                  "    for i=1,#self.children do\n"
                  "      if(self.children[i].name == name) then\n"
                  "        self.values.page = i - 1\n"
                  "        return\n"
                  "      end\n"
                  "    end\n"
                  "  elseif(argumentCount == 1) then\n"
                  "    local osc_msg = osc_lut[path]\n"
                  "    if(osc_msg ~= nil and osc_msg[1] == arguments[1].value) then\n"
                  "      self.values.page = osc_msg[2]\n"
                  "    end\n"
                  "  end\n"
                  "\n"
                  "end\n\n",
                  {receiveTable});
}

std::string ZBDocumentLoaderLegacy::MIDIPageScript(const std::string& receiveTable) {
    // The message's bytes are joined with "-" and used as a key, so a page opens only when all
    // bytes are equal, the value byte included.
    return Format(
        "\nfunction onReceiveMIDI(msg)\n\n  local midi_lut = {}\n  %s\n  local message = "
        "table.concat(msg,'-')\n  local i = midi_lut[message]\n  if(i ~= nil) then\n    self.values.page = "
        "i\n  end\n\nend\n\n",
        {receiveTable});
}

std::string ZBDocumentLoaderLegacy::PageValueChangedScript(const std::string& midiSendTable,
                                                           const std::string& oscSendTable) {
    // A page with its own OSC line sends that address and value; any other sends "/" and its name.
    // The two tables are filled by midiSendTable and oscSendTable in this order, which has to
    // match the placeholders.
    return Format("\nfunction onValueChanged(key)\n"
                  "\n"
                  "  local midi_lut = {}\n"
                  "  %s\n"
                  "  local osc_lut = {}\n"
                  "  %s\n"
                  "  if(key == 'page') then\n"
                  "    local i = self.values.page\n"
                  "    local midi_msg = midi_lut[i]\n"
                  "    if(midi_msg ~= nil) then\n"
                  "      sendMIDI(midi_msg)\n"
                  "    end\n"
                  "    local osc_msg = osc_lut[i]\n"
                  "    if(osc_msg ~= nil) then\n"
                  "      sendOSC(osc_msg[1], osc_msg[2])\n"
                  "    else\n"
                  "      sendOSC('/' .. self.children[i + 1].name)\n"
                  "    end\n"
                  "  end\n"
                  "\n"
                  "end\n\n",
                  {midiSendTable, oscSendTable});
}

std::string ZBDocumentLoaderLegacy::TimeScript(bool seconds) {
    // The doubled percent signs are for Format, which turns "%%02d" into the "%02d" that Lua's
    // string.format needs.
    return Format("local seconds = %s\nfunction update()\n  local t = getTime()\n  if seconds then\n    "
                  "self.values.text = string.format('%%02d:%%02d:%%02d', t[1], t[2], t[3])\n  else\n    "
                  "self.values.text = string.format('%%02d:%%02d', t[1], t[2])\n  end\nend\n\n",
                  {std::string(seconds ? "true" : "false")});
}

std::string ZBDocumentLoaderLegacy::BatteryScript() {
    // This text does not pass through Format, so its percent sign stands alone. A level of 0.423
    // shows as 43%, because the result is rounded up.
    return "function update()\n  local t = math.ceil(getBatteryLevel() * 100.)\n  self.values.text = "
           "tostring(t) .. "
           "'%'\nend\n\n";
}

std::string ZBDocumentLoaderLegacy::MIDIColorScript(const std::string& condition, int index) {
    // The color list becomes part of the pattern, so a "%" added to it would be read by Format.
    // Numbers outside 0 to 8 leave the color as it is, and index + 1 fits Lua's counting from 1.
    return Format(std::string("function onReceiveMIDI(msg)\n") + kColorList +
                      "  if(%s) then\n"
                      "    local index = msg[%?d]\n"
                      "    if(index >= 0 and index <= 8) then\n"
                      "      self.color = colors[index + 1]\n"
                      "    end\n"
                      "  end\n"
                      "end\n\n",
                  {condition, int64_t{index}});
}

std::string ZBDocumentLoaderLegacy::OSCColorScript() {
    // The test looks at the last six characters, the length of "/color", so it works for custom
    // addresses too. A name that is not in the table, or a message without an argument, changes
    // nothing.
    return "function onReceiveOSC(msg)\n"
           "  local colors = {\n"
           "    red = Color(1.,.16,.11),\n"
           "    green = Color(.46,.8,.15),\n"
           "    blue = Color(.0,.77,.66),\n"
           "    yellow = Color(1.,.93,.0),\n"
           "    purple = Color(.67,.5,.67),\n"
           "    gray = Color(1.,1.,1.),\n"
           "    orange = Color(.98,.63,.11),\n"
           "    brown = Color(.51,.4,.28),\n"
           "    pink = Color(1.,.02,.95)\n"
           "  }\n"
           "  local address = msg[1]\n"
           "  if(address:sub(-6) == '/color') then\n"
           "    local argument = msg[2][1]\n"
           "    if(argument ~= nil) then\n"
           "      local color = colors[argument.value]\n"
           "      if(color ~= nil) then\n"
           "        self.color = color\n"
           "      end\n"
           "    end\n"
           "  end\n"
           "end\n\n";
}

std::string ZBDocumentLoaderLegacy::MultiPushCellScript() {
    // Only a change to a value above 0 is reported. The zeros that the group then writes into the
    // other cells are not, so the notification cannot go round in circles.
    return "\n-- Multi-Push 'Exclusive mode'\n-- we notify the parent if we're being set to on\nfunction "
           "onValueChanged(key)\n  if(key == 'x' and self.values.x > 0) then\n    self.parent:notify('i', "
           "self.index)  end\nend\n\n";
}

std::string ZBDocumentLoaderLegacy::MultiPushGroupScript() {
    // The value received is the index of the cell that was turned on, compared with the loop's
    // child number. That cell is left alone and the others are cleared.
    return "\n-- Multi-Push 'Exclusive mode'\n-- called from the child that is being set to on\n-- we set "
           "all other "
           "children to 0\nfunction onReceiveNotify(key, value)\n  for i=1,#self.children do\n    if(i ~= "
           "value) "
           "then\n      self.children[i].values.x = 0\n    end\n  end\nend\n\n";
}
