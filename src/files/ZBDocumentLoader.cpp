/*
 * Writes documents as XML text, optionally deflated, and reads them back under limits on text
 * size, element count, controls, messages and nesting. Saving, writing and measuring share one set
 * of writers: WriteWhole frames the text, WriteTree recurses through the controls, and measuring
 * only swaps in a buffer that counts. Reading checks the raw text, builds a DOM, lets Read create
 * the controls and record their IDs, and then lets Resolve turn stored IDs into pointers, which
 * needs the whole tree. Only after the routes are built is the result counted and measured. The
 * version, counters and ID map are loader members shared by these steps.
 */
#include "files/ZBDocumentLoader.h"

#include "document/ZBScriptInclude.h"
#include "model/ValueType.h"
#include "model/ZBControlType.h"
#include "model/ZBMessagePartSource.h"
#include "model/ZBTriggerCondition.h"
#include "v_base/v_File.h"
#include "v_base/v_Text.h"
#include "v_base/v_XML.h"
#include "v_gamepad/v_GamePadInput.h"
#include "v_midi/v_MIDIMessageType.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Path.h>
#include <Poco/String.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace {

using Poco::XML::Element;
using Poco::XML::Node;

// A document that must not be read any further (too many controls, too deep).
class RefusedDocument : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------------------
// Writing helpers

// Text that any XML parser takes back: invalid UTF-8 sequences and the non-characters U+FFFE and
// U+FFFF (which XML does not allow) become U+FFFD. Control characters are dropped by the element
// writers. ASCII text is answered as it is; any other is made safe in `made`, which is answered.
const std::string& SafeText(const std::string& text, std::string& made) {
    // ASCII holds neither an invalid sequence nor one of the two non-characters, so such text is
    // passed on by reference without a copy. The answer refers either to the caller's text or to
    // `made`, and both must outlive its use.
    if (v::IsASCII(text))
        return text;
    made = v::IsValidUTF8(text) ? text : v::ReplaceInvalidUTF8(text);
    // U+FFFE and U+FFFF are the bytes EF BF BE and EF BF BF, so changing the third byte to BD
    // gives U+FFFD without changing the length, and `at` stays valid. Both are well-formed UTF-8,
    // so this step does not rely on the validity check to find them. Other characters that start
    // with EF BF pass unchanged.
    for (size_t at = made.find("\xEF\xBF"); at != std::string::npos; at = made.find("\xEF\xBF", at + 1)) {
        if (at + 2 < made.size() && (made[at + 2] == '\xBE' || made[at + 2] == '\xBF'))
            made[at + 2] = '\xBD';
    }
    return made;
}

void WriteText(const std::string& name, const std::string& text, std::ostream& out, const std::string& sep) {
    // SafeText may answer a reference to this string, so it has to live until the element writer
    // returns.
    std::string made;
    v::XMLWriteTextElement(name, SafeText(text, made), out, sep);
}

// Carries free text: keys, variable names, values and script sources. WriteText carries names of
// enum values, bit strings and hex digits. Both pass through SafeText first, so the choice changes
// only how the text is wrapped, not which characters survive.
void WriteCDATA(const std::string& name, const std::string& text, std::ostream& out, const std::string& sep) {
    std::string made;
    v::XMLWriteCDATAElement(name, SafeText(text, made), out, sep);
}

void WriteTriggers(const ZBTriggerMap& triggers, std::ostream& out, const std::string& sep) {
    // An empty map writes no element at all. ReadTriggers then finds no child and adds nothing to
    // the message's map.
    if (triggers.empty())
        return;
    out << "<triggers>" << sep;
    for (const auto& [var, condition] : triggers) {
        out << "<trigger>" << sep;
        WriteCDATA("var", var, out, sep);
        WriteText("condition", ZBTriggerCondition::ToString(condition), out, sep);
        out << "</trigger>" << sep;
    }
    out << "</triggers>" << sep;
}

// Shared by MIDI and OSC messages, and read back by ReadSendFlags, which looks each element up by
// name, so a name changed here must change there too. Local and gamepad messages write their
// smaller set of settings themselves.
template <typename Description>
void WriteFlags(const Description& message, std::ostream& out, const std::string& sep) {
    ZBDocumentLoader::WriteElement("enabled", message.IsEnabled(), out, sep);
    ZBDocumentLoader::WriteElement("send", message.IsSend(), out, sep);
    ZBDocumentLoader::WriteElement("receive", message.IsReceive(), out, sep);
    ZBDocumentLoader::WriteElement("feedback", message.IsFeedback(), out, sep);
    ZBDocumentLoader::WriteElement("noDuplicates", message.IsNoDuplicates(), out, sep);
    WriteText("connections", message.GetConnections().ToString(true), out, sep);
    WriteTriggers(message.GetTriggers(), out, sep);
}

// Path parts and argument parts use the same element; only the enclosing element tells them apart.
// ReadOSC appends parts in document order, so the order of these elements is the order of the
// parts.
void WritePart(const ZBOSCMessagePart& part, std::ostream& out, const std::string& sep) {
    out << "<partial>" << sep;
    WriteText("type", ZBMessagePartSource::ToString(part.type), out, sep);
    WriteText("conversion", ValueType::ToString(part.conversion), out, sep);
    WriteCDATA("value", part.value, out, sep);
    ZBDocumentLoader::WriteElement("scaleMin", part.scaleMin, out, sep);
    ZBDocumentLoader::WriteElement("scaleMax", part.scaleMax, out, sep);
    out << "</partial>" << sep;
}

void WriteMIDI(const ZBMIDIMessageDesc& message, std::ostream& out, const std::string& sep) {
    out << "<midi>" << sep;
    WriteFlags(message, out, sep);
    out << "<message>" << sep;
    const int32_t status = message.GetMessage().GetType();
    WriteText("type", v::MIDIMessageType::ToString(status), out, sep);
    // A system exclusive message is stored as the hex digits of its bytes, any other as channel
    // and two data numbers. ReadMIDI branches on the same type, so the two forms must stay
    // matched.
    if (status == v::MIDIMessage::SYSTEMEXCLUSIVE) {
        WriteText("sysex", v::BytesToHexString(message.GetMessage().GetSysex()), out, sep);
    } else {
        // The casts choose the unsigned specialization of WriteElement. Its type parameter is
        // deduced from the argument, and this file specializes it only for bool, int, unsigned,
        // float and the float rectangle.
        ZBDocumentLoader::WriteElement("channel", static_cast<unsigned>(message.GetMessage().GetChannel()),
                                       out, sep);
        ZBDocumentLoader::WriteElement("data1", static_cast<unsigned>(message.GetMessage().GetData1()), out,
                                       sep);
        ZBDocumentLoader::WriteElement("data2", static_cast<unsigned>(message.GetMessage().GetData2()), out,
                                       sep);
    }
    out << "</message>" << sep;
    out << "<values>" << sep;
    // A slot carries no index. ReadMIDI assigns the elements to slots by position, so leaving one
    // out here would shift all the slots after it.
    for (const ZBMIDIMessageValue& slot : message.GetValues()) {
        out << "<value>" << sep;
        WriteText("type", ZBMessagePartSource::ToString(slot.type), out, sep);
        WriteCDATA("key", slot.key, out, sep);
        ZBDocumentLoader::WriteElement("scaleMin", static_cast<unsigned>(slot.scaleMin), out, sep);
        ZBDocumentLoader::WriteElement("scaleMax", static_cast<unsigned>(slot.scaleMax), out, sep);
        out << "</value>" << sep;
    }
    out << "</values>" << sep;
    out << "</midi>" << sep;
}

void WriteOSC(const ZBOSCMessageDesc& message, std::ostream& out, const std::string& sep) {
    out << "<osc>" << sep;
    WriteFlags(message, out, sep);
    out << "<path>" << sep;
    for (const ZBOSCMessagePart& part : message.GetPath())
        WritePart(part, out, sep);
    out << "</path>" << sep;
    out << "<arguments>" << sep;
    for (const ZBOSCMessagePart& part : message.GetArguments())
        WritePart(part, out, sep);
    out << "</arguments>" << sep;
    out << "</osc>" << sep;
}

void WriteLocal(const ZBLocalMessageDesc& message, std::ostream& out, const std::string& sep) {
    out << "<local>" << sep;
    ZBDocumentLoader::WriteElement("enabled", message.IsEnabled(), out, sep);
    WriteTriggers(message.GetTriggers(), out, sep);
    WriteText("type", ZBMessagePartSource::ToString(message.GetType()), out, sep);
    WriteText("conversion", ValueType::ToString(message.GetConversion()), out, sep);
    WriteCDATA("value", message.GetValue(), out, sep);
    ZBDocumentLoader::WriteElement("scaleMin", message.GetScaleMin(), out, sep);
    ZBDocumentLoader::WriteElement("scaleMax", message.GetScaleMax(), out, sep);
    WriteText("dstType", ZBMessagePartSource::ToString(message.GetDstType()), out, sep);
    WriteCDATA("dstVar", message.GetDstVar(), out, sep);
    // The link is stored as the ID of the control the message points at, and as an empty text when
    // there is none. Resolve turns the ID back into a pointer once the whole tree has been read.
    const ZBControl* target = message.GetTarget();
    WriteCDATA("dstID", target ? target->GetID() : std::string(), out, sep);
    out << "</local>" << sep;
}

void WriteGamePad(const ZBGamePadMessageDesc& message, std::ostream& out, const std::string& sep) {
    out << "<gamepad>" << sep;
    ZBDocumentLoader::WriteElement("enabled", message.IsEnabled(), out, sep);
    // Connection 0 is the last character, as in a binary number: with connections 0 and 2 on,
    // positions 3 and 1 are set and the text is "0101".
    std::string bits(4, '0');
    for (size_t i = 0; i < 4; ++i) {
        if (message.GetConnections().Get(i))
            bits[3 - i] = '1';
    }
    WriteText("connections", bits, out, sep);
    WriteText("type", v::GamePadInput::ToString(message.GetType()), out, sep);
    WriteText("conversion", ValueType::ToString(message.GetConversion()), out, sep);
    ZBDocumentLoader::WriteElement("scaleMin", message.GetScaleMin(), out, sep);
    ZBDocumentLoader::WriteElement("scaleMax", message.GetScaleMax(), out, sep);
    WriteText("targetType", ZBMessagePartSource::ToString(message.GetTargetType()), out, sep);
    WriteCDATA("targetVar", message.GetTargetVar(), out, sep);
    out << "</gamepad>" << sep;
}

void WriteProperty(const std::string& key, const ZBTypedVar& property, std::ostream& out,
                   const std::string& sep) {
    const ValueType::Type type = property.GetType();
    // A text is written from the cell.
    const std::string* text = property.FindText();
    // An empty text is not stored, so after a reload the property is whatever the new control
    // starts with. This return also guarantees that `text` is not null where the STRING case below
    // dereferences it.
    if (type == ValueType::STRING && (text == nullptr || text->empty()))
        return;
    // Read chooses the type of the value by this letter alone and skips a property whose letter it
    // does not know. A new value type therefore needs a case in the switch below and a branch in
    // Read.
    out << "<property type='" << ValueType::ToLetter(type) << "'>" << sep;
    WriteCDATA("key", key, out, sep);
    switch (type) {
    case ValueType::BOOLEAN:
        ZBDocumentLoader::WriteElement("value", property.ToBool(), out, sep);
        break;
    case ValueType::INTEGER:
        ZBDocumentLoader::WriteElement("value", static_cast<int>(property.ToInt()), out, sep);
        break;
    case ValueType::FLOAT:
        ZBDocumentLoader::WriteElement("value", property.ToFloat(), out, sep);
        break;
    case ValueType::STRING:
        WriteCDATA("value", *text, out, sep);
        break;
    case ValueType::COLOR: {
        v::ColorRGBA color(0.0f, 0.0f, 0.0f, 0.0f);
        property.GetColor(color);
        v::XMLWriteFloat4Element("value", color, out, sep);
        break;
    }
    case ValueType::RECTANGLE: {
        v::Rectangle<float> rectangle;
        property.GetRectangle(rectangle);
        ZBDocumentLoader::WriteElement("value", rectangle, out, sep);
        break;
    }
    }
    out << "</property>" << sep;
}

// Stores the flags, the DEFAULT slot and the pull of one value. The CURRENT slot has no element of
// its own, so a current value that differs from the default is not part of the text.
void WriteValue(const std::string& key, const ZBControlValue& value, std::ostream& out,
                const std::string& sep) {
    out << "<value>" << sep;
    WriteCDATA("key", key, out, sep);
    ZBDocumentLoader::WriteElement("locked", value.IsLocked(), out, sep);
    ZBDocumentLoader::WriteElement("lockedDefaultCurrent", value.IsLockedDefaultCurrent(), out, sep);
    WriteCDATA("default", value.ToString(ValueField::DEFAULT), out, sep);
    ZBDocumentLoader::WriteElement("defaultPull", static_cast<int>(value.GetDefaultPull()), out, sep);
    out << "</value>" << sep;
}

// A stream that writes numbers the same way whatever the global locale is.
class XMLStream : public std::ostringstream {
public:
    // A global locale could otherwise write 0.5 as "0,5" or group the digits of 1000, and the same
    // document would give different texts on different machines.
    XMLStream() { imbue(std::locale::classic()); }
};

// The separator that measuring writes after each element: the writers drop control characters
// from every text, so each one in the output ends an element or a start or end tag of a container.
constexpr char kMeasureSeparator = '\x01';

// Counts what is written instead of keeping it: the bytes, and the elements as the pieces between
// two separators that open with a start tag (a container's end tag opens with "</", the
// declaration with "<?"). Past the cap it raises Passed, which ends the writing.
class MeasuringBuffer : public std::streambuf {
public:
    // Not derived from std::exception, so a handler for ordinary errors does not swallow it.
    // Measure is where it is caught.
    struct Passed {};

    // The cap applies to bytes, not elements. A total equal to the cap is still accepted; the
    // first byte beyond it raises Passed.
    explicit MeasuringBuffer(size_t cap) : mCap(cap) {}
    size_t GetBytes() const { return mBytes; }
    size_t GetElements() const { return mElements; }

protected:
    // The buffer never sets up a put area, so single characters arrive here and blocks arrive in
    // xsputn; both end in Take. An eof argument is no character: it is answered as success and not
    // counted.
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            const char one = traits_type::to_char_type(c);
            Take(&one, 1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        Take(text, static_cast<size_t>(count));
        return count;
    }

private:
    // Where the scan stands within a piece: before its first character, right after an opening
    // '<', or in the rest, where only the next separator matters.
    enum class State { PIECE_START, AFTER_OPEN, INSIDE };

    // Counts a piece when its first character is '<' and its second is neither '/' nor '?'. With |
    // for the separator, `<midi>|<enabled>1</enabled>|</midi>|` has three pieces: the first two
    // count and the third opens with "</", which gives 2 elements. The state is a member because a
    // stream hands over one tag in several fragments, such as "<", the name and ">", so a piece
    // can span many calls.
    void Take(const char* text, size_t count) {
        // The total is raised before the check, so that after Passed GetBytes answers more than
        // the cap, which is what the callers test. The characters of that last block are not
        // scanned, so the element count is then only partial.
        mBytes += count;
        if (mBytes > mCap)
            throw Passed();
        for (size_t i = 0; i < count;) {
            // Jumps to the next separator at once, so a long script source costs one memchr
            // instead of a state change per character. The end tag on the same piece, as in
            // `<enabled>1</enabled>`, is passed over here and cannot be counted.
            if (mState == State::INSIDE) {
                const void* end = std::memchr(text + i, kMeasureSeparator, count - i);
                if (end == nullptr)
                    return;
                i = static_cast<size_t>(static_cast<const char*>(end) - text) + 1;
                mState = State::PIECE_START;
                continue;
            }
            const char c = text[i++];
            if (c == kMeasureSeparator) {
                mState = State::PIECE_START;
            } else if (mState == State::PIECE_START) {
                mState = c == '<' ? State::AFTER_OPEN : State::INSIDE;
            } else {
                // The loop has no increment of its own; both paths move `i` on, this one through
                // the `i++` above.
                if (c != '/' && c != '?')
                    ++mElements;
                mState = State::INSIDE;
            }
        }
    }

    const size_t mCap;
    size_t mBytes = 0;
    size_t mElements = 0;
    State mState = State::PIECE_START;
};

// ---------------------------------------------------------------------------------------------------------
// Reading helpers

// The first direct child element of that name, or null.
const Element* Child(const Node* node, const std::string& name) {
    // Accepting null lets lookups be nested: a missing container gives null here, and the lookup
    // inside it gives null in turn. Looking only at direct children keeps a control from taking
    // the "properties" or "values" element of one of its descendants for its own.
    if (!node)
        return nullptr;
    for (Node* child = node->firstChild(); child; child = child->nextSibling()) {
        if (child->nodeType() == Node::ELEMENT_NODE && child->nodeName() == name)
            return static_cast<const Element*>(child);
    }
    return nullptr;
}

// The inner text of the named child; empty when there is none.
std::string ChildText(const Node* node, const std::string& name) {
    // An absent child gives the same empty text as an empty one. Readers that have to keep a
    // default use ReadChildText or ChildTextOr instead.
    std::string text;
    v::XMLGetText(Child(node, name), text);
    return text;
}

// Replaces the text by the inner text of the named child when there is one.
void ReadChildText(const Node* node, const std::string& name, std::string& out) {
    v::XMLGetText(Child(node, name), out);
}

void ReadBool(const Node* node, const std::string& name, bool& out) {
    v::XMLGetBool(Child(node, name), out);
}

// The inner text of the named child, or the fallback when there is none.
std::string ChildTextOr(const Node* node, const std::string& name, std::string fallback) {
    // The fallback is a copy that the reader overwrites in place, so it is answered unchanged when
    // nothing was read. BoolOr and FloatOr work the same way.
    ReadChildText(node, name, fallback);
    return fallback;
}

// The named child as a boolean, or the fallback when there is none or it is not one.
bool BoolOr(const Node* node, const std::string& name, bool fallback) {
    ReadBool(node, name, fallback);
    return fallback;
}

// A number as a document writes it. The texts of the non-finite numbers ("nan", "inf", "-inf",
// "infinity") give those numbers, so that what takes the number refuses it with its warning
// instead of the number being dropped without a word.
bool GetNumber(const Node* node, float& out) {
    // Ordinary numbers end here. The text is looked at again only when the usual conversion fails.
    if (v::XMLGetFloat(node, out))
        return true;
    std::string text;
    if (!v::XMLGetText(node, text))
        return false;
    // Case, surrounding white space and one sign are ignored for the comparison. " -INF " becomes
    // "-inf", is noted as negative, loses its sign and gives minus infinity; "+inf" gives plus
    // infinity. "--inf" keeps one sign, matches no word and is refused. The sign of a "nan" has no
    // effect.
    std::string word = v::ToLowerASCII(Poco::trim(text));
    const bool negative = !word.empty() && word[0] == '-';
    if (!word.empty() && (word[0] == '-' || word[0] == '+'))
        word.erase(0, 1);
    if (word == "nan") {
        out = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    if (word == "inf" || word == "infinity") {
        out = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
        return true;
    }
    return false;
}

// The result of GetNumber is dropped on purpose: when there is no readable number, `out` keeps the
// value the caller put in, and that is how defaults survive a missing element.
void ReadFloat(const Node* node, const std::string& name, float& out) {
    GetNumber(Child(node, name), out);
}

// The named child as a number (non-finite texts included), or the fallback.
float FloatOr(const Node* node, const std::string& name, float fallback) {
    ReadFloat(node, name, fallback);
    return fallback;
}

void ReadUInt(const Node* node, const std::string& name, uint32_t& out) {
    v::XMLGetUInt(Child(node, name), out);
}

void ReadTriggers(const Node* node, ZBTriggerMap& triggers) {
    for (const Element* trigger : v::XMLGetChildElements(Child(node, "triggers"), "trigger")) {
        const std::string var = ChildText(trigger, "var");
        const std::string condition = ChildText(trigger, "condition");
        // A trigger needs both a variable and a condition, otherwise it is skipped. When a
        // variable occurs twice, the later condition replaces the earlier one, since the map holds
        // one per variable.
        if (!var.empty() && !condition.empty())
            triggers[var] = ZBTriggerCondition::FromString(condition);
    }
}

ZBOSCMessagePart ReadPart(const Element* element) {
    // The scale keeps 0 to 1 when its elements are missing. Type and conversion have no such
    // fallback: a missing element passes an empty text to FromString, and its answer replaces the
    // value set here.
    ZBOSCMessagePart part(ZBMessagePartSource::CONSTANT, std::string(), ValueType::FLOAT, 0.0f, 1.0f);
    part.type = ZBMessagePartSource::FromString(ChildText(element, "type"));
    part.conversion = ValueType::FromString(ChildText(element, "conversion"));
    part.value = ChildText(element, "value");
    ReadFloat(element, "scaleMin", part.scaleMin);
    ReadFloat(element, "scaleMax", part.scaleMax);
    return part;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The loader object

ZBDocumentLoader::ZBDocumentLoader(const ZBDocumentEnvironment& environment)
    : mEnvironment(environment), mLogger(GetLogger()) {}

// Poco creates the named logger on first use and answers the same one afterwards. The static
// functions call this because they have no loader object and so no mLogger.
Poco::Logger& ZBDocumentLoader::GetLogger() {
    return Poco::Logger::get("zb.DocumentLoader");
}

// The warning is always logged and is shown only when the environment offers alerts. It does not
// stop the load: Parse goes on with the newer document.
void ZBDocumentLoader::ShowNewerVersionWarning() const {
    const std::string text = "This document was created with a newer version of Sondrell and might not load "
                             "properly.\n\nPlease update to the latest version to avoid problems.";
    poco_warning(mLogger, text);
    // Loading and every frame go on while the alert is shown: it never waits for the user.
    if (ZBDocumentAlerts* alerts = mEnvironment.GetDocumentAlerts())
        alerts->ShowWarning(text);
}

// ---------------------------------------------------------------------------------------------------------
// Writing

template <>
void ZBDocumentLoader::WriteElement<bool>(const std::string& name, const bool& value, std::ostream& out,
                                          const std::string& separator) {
    // Writes a digit whatever boolean format the stream is set to.
    out << '<' << name << '>' << (value ? '1' : '0') << "</" << name << '>' << separator;
}

template <>
void ZBDocumentLoader::WriteElement<int>(const std::string& name, const int& value, std::ostream& out,
                                         const std::string& separator) {
    out << '<' << name << '>' << value << "</" << name << '>' << separator;
}

template <>
void ZBDocumentLoader::WriteElement<unsigned>(const std::string& name, const unsigned& value,
                                              std::ostream& out, const std::string& separator) {
    out << '<' << name << '>' << value << "</" << name << '>' << separator;
}

template <>
void ZBDocumentLoader::WriteElement<float>(const std::string& name, const float& value, std::ostream& out,
                                           const std::string& separator) {
    // The stream's own precision applies. With the standard default of six significant digits,
    // 0.1234567 is written as 0.123457. An infinite number goes out as "inf" or "-inf", words that
    // GetNumber takes back.
    out << '<' << name << '>' << value << "</" << name << '>' << separator;
}

template <>
void ZBDocumentLoader::WriteElement<v::Rectangle<float>>(const std::string& name,
                                                         const v::Rectangle<float>& value, std::ostream& out,
                                                         const std::string& separator) {
    // The rectangle is a container with a separator after its start tag and after each part, so
    // measuring counts it as five elements: itself, x, y, w and h.
    out << '<' << name << '>' << separator;
    WriteElement("x", value.x, out, separator);
    WriteElement("y", value.y, out, separator);
    WriteElement("w", value.w, out, separator);
    WriteElement("h", value.h, out, separator);
    out << "</" << name << '>' << separator;
}

// Takes the scripts from the document but writes any control given. They appear in the text only
// when that control has no parent.
void ZBDocumentLoader::WriteNode(const ZBDocument& document, const ZBControl& control, std::ostream& out,
                                 const std::string& sep) {
    WriteTree(document.GetIncludes(), control, out, sep);
}

// Writes one control and, through recursion, everything below it. Empty sections are left out, and
// the reader treats a missing section as an empty one. The exception is the includes element,
// which a root writes even without scripts. The scripts are passed separately so that a tree which
// belongs to no document can be written and measured too.
void ZBDocumentLoader::WriteTree(const ZBDocument::IncludeList& includes, const ZBControl& control,
                                 std::ostream& out, const std::string& sep) {
    // Holds the repaired ID, if one was needed, until the statement that writes it has ended.
    std::string made;
    out << "<node ID='" << v::XMLEscapeAttribute(SafeText(control.GetID(), made)) << "' type='"
        << ZBControlType::ToString(control.GetType()) << "'>" << sep;

    // Scripts belong to the document, so they are written once, in its root node. The recursion
    // below hands the list on, but a child has a parent and skips this part.
    if (control.GetParent() == nullptr) {
        out << "<includes>" << sep;
        for (const ZBScriptInclude::Ptr& include : includes) {
            out << "<include>" << sep;
            WriteCDATA("name", include->GetName(), out, sep);
            WriteCDATA("source", include->GetSource(), out, sep);
            out << "</include>" << sep;
        }
        out << "</includes>" << sep;
    }

    const ZBControl::PropertyMap& properties = control.GetProperties();
    if (!properties.empty()) {
        out << "<properties>" << sep;
        for (const auto& [key, property] : properties)
            WriteProperty(key, property, out, sep);
        out << "</properties>" << sep;
    }

    const ZBControl::ValueMap& values = control.GetValueMap();
    if (!values.empty()) {
        out << "<values>" << sep;
        for (const auto& [key, value] : values)
            WriteValue(key, value, out, sep);
        out << "</values>" << sep;
    }

    // The four kinds share one element and ReadMessages collects them kind by kind. The order
    // within a kind is kept; an order between kinds is not expressed.
    if (!control.GetMIDIMessages().empty() || !control.GetOSCMessages().empty() ||
        !control.GetLocalMessages().empty() || !control.GetGamePadMessages().empty()) {
        out << "<messages>" << sep;
        for (const auto& message : control.GetMIDIMessages())
            WriteMIDI(*message, out, sep);
        for (const auto& message : control.GetOSCMessages())
            WriteOSC(*message, out, sep);
        for (const auto& message : control.GetLocalMessages())
            WriteLocal(*message, out, sep);
        for (const auto& message : control.GetGamePadMessages())
            WriteGamePad(*message, out, sep);
        out << "</messages>" << sep;
    }

    if (!control.GetChildren().empty()) {
        out << "<children>" << sep;
        // The order of the elements is the order of the children, because Read adds them as it
        // meets them. The recursion goes as deep as the tree of controls.
        for (const ZBControl::Ptr& child : control.GetChildren())
            WriteTree(includes, *child, out, sep);
        out << "</children>" << sep;
    }

    out << "</node>" << sep;
}

// Gives a bare node element, without the XML declaration and the enclosing element that WriteWhole
// adds. Parse looks for nodes inside that enclosing element, so a text meant for loading comes
// from WriteXML.
std::string ZBDocumentLoader::WriteDocument(const ZBDocument& document, bool compressed) {
    XMLStream out;
    WriteNode(document, *document.GetRoot(), out, compressed ? std::string() : std::string("\n"));
    return out.str();
}

namespace {

// A document's tree as the writer sees it: its root and its shared scripts.
struct Tree {
    const ZBControl* root;
    const ZBDocument::IncludeList* includes;
};

// The version written is the current one, whatever version a document was loaded from. That holds
// because the writers know only the current layout, and the reader has already converted older
// forms.
void WriteWhole(const std::vector<Tree>& documents, std::ostream& out, const std::string& separator) {
    out << "<?xml version='1.0' encoding='UTF-8'?>" << separator;
    out << "<zubml version='" << ZBDocumentLoader::kVersion << "'>" << separator;
    for (const Tree& tree : documents)
        ZBDocumentLoader::WriteTree(*tree.includes, *tree.root, out, separator);
    out << "</zubml>" << separator;
}

// Skips null documents. The entries hold plain pointers into the documents, so they are valid only
// while the caller's documents live and keep their root.
std::vector<Tree> Present(const ZBDocumentLoader::DocumentList& documents) {
    std::vector<Tree> present;
    for (const ZBDocument::Ptr& document : documents) {
        if (!document.isNull())
            present.push_back(Tree{document->GetRoot().get(), &document->GetIncludes()});
    }
    return present;
}

// Runs the real writers into a counting buffer, so the result cannot drift from what is saved and
// no copy of the text is made. When the cap is passed, the byte count is only known to be larger
// than the cap, and the element count is incomplete.
ZBDocumentLoader::WrittenSize Measure(const std::vector<Tree>& documents, size_t cap) {
    MeasuringBuffer buffer(cap);
    std::ostream out(&buffer);
    // The same locale as XMLStream uses; other digits or separators would make the count differ
    // from the written text.
    out.imbue(std::locale::classic());
    // The buffer's exception ends the writing at once.
    out.exceptions(std::ios::badbit);
    // Output operators catch what a buffer throws and set badbit. As badbit is in the exception
    // mask, they throw the same exception on, and it unwinds all the nested writers to here. The
    // totals are kept in the buffer, so they can be read after a full run and after a stopped one.
    try {
        WriteWhole(documents, out, std::string(1, kMeasureSeparator));
    } catch (const MeasuringBuffer::Passed&) {
    }
    return ZBDocumentLoader::WrittenSize{buffer.GetBytes(), buffer.GetElements()};
}

} // namespace

std::string ZBDocumentLoader::WriteXML(const DocumentList& documents, const std::string& separator) {
    XMLStream out;
    WriteWhole(Present(documents), out, separator);
    return out.str();
}

// Each separator counts as one byte, so the size is that of WriteXML with "\n". With an empty
// separator the text is shorter by one byte for each separator. Past the cap, writing stops and
// the answer is some size above the cap, not the full one.
ZBDocumentLoader::WrittenSize ZBDocumentLoader::MeasureXML(const DocumentList& documents, size_t cap) {
    return Measure(Present(documents), cap);
}

namespace {

// The refusal of a tree whose saved text passes the text limits; measured only when its bound
// may pass them.
std::string CheckText(const Tree& tree, const ZBDocumentLimits::Tally& tally,
                      ZBDocumentLoader::WrittenSize& found) {
    // `found` starts as the computed bound and is replaced only when the tree is really measured.
    // Most of the work is saved by the test below, since measuring writes the entire tree.
    found = ZBDocumentLoader::WrittenSize{ZBDocumentLimits::BoundBytes(tally),
                                          ZBDocumentLimits::BoundElements(tally)};
    if (!ZBDocumentLimits::MayPassTextLimits(tally))
        return std::string();
    // The cap is the limit itself, so a text that is too large shows as more bytes than the limit.
    // Bytes are tested before elements because the element count is complete only when the cap was
    // not passed.
    found = Measure({tree}, ZBDocumentLoader::kMaxTextSize);
    if (found.bytes > ZBDocumentLoader::kMaxTextSize)
        return ZBDocumentLimits::TextSizeRefusal();
    if (found.elements > ZBDocumentLoader::kMaxElements)
        return ZBDocumentLimits::TextElementsRefusal();
    return std::string();
}

// CheckText for a document, which keeps the room left when it passes.
std::string CheckDocumentText(const ZBDocument& document, const ZBDocumentLimits::Tally& tally) {
    ZBTextRoom& room = document.GetTextRoom();
    // Dropped before the check, so that a refusal cannot leave behind a room worked out for an
    // earlier state of the document.
    room.Forget();
    ZBDocumentLoader::WrittenSize found;
    const std::string refusal =
        CheckText(Tree{document.GetRoot().get(), &document.GetIncludes()}, tally, found);
    // Without a refusal, what was found (the bound or the measure) lies within the limits.
    if (refusal.empty())
        room.Set(ZBDocumentLoader::kMaxTextSize - found.bytes,
                 ZBDocumentLoader::kMaxElements - found.elements);
    return refusal;
}

} // namespace

// Called after a step has changed the document, with the tally the caller took before it. The
// counts are compared first and the text is examined only if they pass. An empty answer means
// accepted. A refusal is only reported: nothing is undone here, so reverting the step is left to
// the caller.
std::string ZBDocumentLoader::CheckStep(const ZBDocument& document, const ZBDocumentLimits::Tally& before) {
    document.GetTextRoom().Unbounded();
    const ZBDocumentLimits::Tally after = ZBDocumentLimits::Count(document);
    const std::string refusal = ZBDocumentLimits::CheckGrowth(before, after);
    if (!refusal.empty()) {
        // This path returns before CheckDocumentText, which would otherwise drop the room itself.
        document.GetTextRoom().Forget();
        return refusal;
    }
    return CheckDocumentText(document, after);
}

std::string ZBDocumentLoader::CheckTexts(const ZBDocument& document) {
    document.GetTextRoom().Unbounded();
    return CheckDocumentText(document, ZBDocumentLimits::Count(document));
}

// The cheap form for a single change. When Spend accepts the growth out of the room left by an
// earlier check, the document is neither counted nor measured. Otherwise the full check runs, and
// if it passes it sets a new room for later calls.
std::string ZBDocumentLoader::CheckTexts(const ZBDocument& document, const ZBDocumentLimits::Growth& grown,
                                         std::uint64_t since) {
    if (document.GetTextRoom().Spend(grown, since))
        return std::string();
    return CheckDocumentText(document, ZBDocumentLimits::Count(document));
}

// Sets the text first, checks the document as it then stands, and puts the old state back on a
// refusal. An empty answer means the new text stays.
std::string ZBDocumentLoader::SetRootText(ZBDocument& document, const std::string& property,
                                          const std::string& text) {
    ZBControl& root = *document.GetRoot();
    const bool had = root.HasProperty(property);
    const std::string was = root.GetPropertyString(property, "");
    // Has to be read before the property is set, so that it marks the state before this change;
    // CheckTexts hands it to Spend together with the growth.
    const std::uint64_t since = ZBControl::GetLatestRevision();
    root.SetProperty<std::string>(property, text, -1);
    const std::string refusal =
        CheckTexts(document, ZBDocumentLimits::TextChange(was.size(), text.size()), since);
    if (refusal.empty())
        return refusal;
    // GetPropertyString answers an empty text both for an empty property and for a missing one, so
    // `had` decides: a property that existed gets its old text back, one that did not is erased
    // again.
    if (had)
        root.SetProperty<std::string>(property, was, -1);
    else
        root.GetProperties().erase(property);
    return refusal;
}

// Checks a tree outside a document, for which there is no earlier tally and no text room. It is
// held to the absolute limits, first by its counts and then by its text.
std::string ZBDocumentLoader::CheckTree(const ZBControl& root, const ZBDocument::IncludeList& includes) {
    const ZBDocumentLimits::Tally tally = ZBDocumentLimits::Count(root, includes);
    const std::string refusal = ZBDocumentLimits::CheckDocument(tally);
    if (!refusal.empty())
        return refusal;
    WrittenSize found;
    return CheckText(Tree{&root, &includes}, tally, found);
}

// Answers whether the file was written. Failures do not leave as exceptions of the standard or
// Poco kind: they are logged, and shown when a document's environment has alerts.
bool ZBDocumentLoader::SaveToXML(const DocumentList& documents, const std::string& path, bool compressed) {
    Poco::Logger& logger = GetLogger();
    poco_information_f(logger, "SaveToXML: '%s'", path);
    std::string reason;
    bool ok = false;
    try {
        // The whole text is built, and deflated if asked, before the path is touched, so an
        // exception while writing the XML leaves an existing file as it was. Compressed output
        // drops the line breaks, which serve only human readers.
        std::string bytes = WriteXML(documents, compressed ? std::string() : std::string("\n"));
        if (compressed)
            bytes = v::Deflate(bytes);
        ok = v::ReplaceFile(path, bytes, reason);
    } catch (const Poco::Exception& e) {
        // Poco's exceptions derive from std::exception, but their what() gives only the name of
        // the exception class. They are therefore caught first, and displayText adds the message.
        reason = e.displayText();
    } catch (const std::exception& e) {
        reason = e.what();
    }
    // A failed replacement and a caught exception both arrive here with `ok` false. The reason
    // goes to the log only; the text for the user names just the path.
    if (!ok) {
        poco_error(logger, "Cannot write to file!");
        poco_error_f(logger, "SaveToXML: '%s': %s", path, reason);
        const std::string text = Poco::format(
            "The document could not be saved to '%s'.\nPlease make sure the path is writeable and try again.",
            path);
        // The documents' environment shows it; without alerts it is only logged.
        const auto first = std::find_if(documents.begin(), documents.end(),
                                        [](const ZBDocument::Ptr& document) { return !document.isNull(); });
        ZBDocumentAlerts* alerts =
            first != documents.end() ? (*first)->GetEnvironment().GetDocumentAlerts() : nullptr;
        if (alerts != nullptr)
            alerts->ShowError(text);
        else
            poco_error(logger, text);
        return false;
    }
    poco_information(logger, "SaveToXML: DONE!");
    return true;
}

bool ZBDocumentLoader::SaveDocumentToXML(const ZBDocument::Ptr& document, const std::string& path,
                                         bool compressed) {
    return SaveToXML(DocumentList{document}, path, compressed);
}

// ---------------------------------------------------------------------------------------------------------
// Reading

ZBDocumentLoader::DocumentList ZBDocumentLoader::LoadFromXMLFile(const std::string& path,
                                                                 const ZBDocumentEnvironment& environment) {
    Poco::Logger& logger = GetLogger();
    poco_notice_f(logger, "LoadFromXMLFile: '%s'", path);
    // Each failure in this function gives an empty list and a log entry, so a caller cannot tell
    // an unreadable file from one without documents by the result.
    if (!v::IsReadableFile(path)) {
        poco_error(logger, "Cannot open file!");
        return {};
    }
    std::string bytes;
    try {
        // The size is tested before the file is read, so an oversized file is not brought into
        // memory. For a compressed file this bounds only the size on disk; Parse applies the same
        // limit to the inflated text.
        const Poco::File::FileSize size = Poco::File(path).getSize();
        if (size > kMaxTextSize) {
            poco_error_f(logger, "Cannot open file! The file is too large (%?u bytes).", size);
            return {};
        }
        bytes = v::ReadFile(path);
    } catch (const Poco::Exception& e) {
        poco_error(logger, "Cannot open file!");
        poco_error(logger, e.displayText());
        return {};
    } catch (const std::exception& e) {
        poco_error(logger, "Cannot open file!");
        poco_error(logger, e.what());
        return {};
    }
    DocumentList documents = LoadFromXMLData(bytes, environment);
    poco_notice(logger, "LoadFromXMLFile: DONE!");
    return documents;
}

ZBDocumentLoader::DocumentList ZBDocumentLoader::LoadFromXMLData(const std::string& bytes,
                                                                 const ZBDocumentEnvironment& environment) {
    Poco::Logger& logger = GetLogger();
    std::string text;
    // A zlib stream with the usual 32 KB window starts with the byte 0x78, which is 'x'. An XML
    // text starts with '<', white space or a byte order mark, so the first byte is enough to tell
    // the two apart.
    if (!bytes.empty() && bytes[0] == 'x') {
        try {
            text = v::Inflate(bytes);
        } catch (const Poco::Exception& e) {
            poco_error_f(logger, "Cannot read compressed document: %s", e.displayText());
            return {};
        } catch (const std::exception& e) {
            poco_error_f(logger, "Cannot read compressed document: %s", std::string(e.what()));
            return {};
        }
    } else {
        text = bytes;
    }
    DocumentList documents = ParseXML(text, environment);
    if (documents.empty()) {
        // The second attempt is for texts holding control characters that the parser rejects. An
        // empty result can have other causes, such as a refused limit or no node at all. Those are
        // parsed again only if stripping removed something.
        poco_debug(logger, "Initial load empty. Trying to recover...");
        const std::string stripped = v::StripControlCharacters(text);
        // The same text would fail the same way.
        if (stripped.size() != text.size())
            documents = ParseXML(stripped, environment);
    }
    return documents;
}

ZBDocumentLoader::DocumentList ZBDocumentLoader::ParseXML(const std::string& text,
                                                          const ZBDocumentEnvironment& environment) {
    // A new loader for each attempt, so a failed first parse hands no IDs, counts or version to
    // the second.
    ZBDocumentLoader loader(environment);
    return loader.Parse(text);
}

ZBDocumentLoader::DocumentList ZBDocumentLoader::Parse(const std::string& text) {
    // One loader has one ID map and one set of counters, so a nested call would mix two texts. The
    // test comes before the scope object is made, otherwise the refused call would clear the map
    // the outer parse is still using.
    if (mParsing) {
        poco_error(mLogger, "Error parsing XML: a document is being read already");
        return {};
    }
    // Ends the parse on each way out, early returns and exceptions included. Clearing the map also
    // releases the references it holds on the controls, which would otherwise live as long as the
    // loader.
    struct ParseScope {
        ZBDocumentLoader& loader;
        explicit ParseScope(ZBDocumentLoader& l) : loader(l) { loader.mParsing = true; }
        ~ParseScope() {
            loader.mIDs.clear();
            loader.mParsing = false;
        }
    } scope(*this);

    // The counters start at zero for a text, not for a document, so the limits cover all the
    // documents in the text together.
    mControlCount = 0;
    mMessageCount = 0;
    mScriptCount = 0;
    mCellControls = 0;
    mCellMessages = 0;

    poco_debug(mLogger, "Parsing XML...");
    std::string error;
    if (text.size() > kMaxTextSize) {
        poco_error_f(mLogger, "Error parsing XML: the text is too large (%?u bytes)", text.size());
        return {};
    }
    // Depth and element count are checked on the raw text, before the parser builds a DOM object
    // for each element.
    if (!v::XMLCheckMarkup(text, kMaxElementDepth, kMaxElements, error)) {
        poco_error_f(mLogger, "Error parsing XML: %s", error);
        return {};
    }
    // Takes ownership of the parsed tree. The element pointers used below point into it, so it
    // must stay alive until the last node has been read.
    Poco::AutoPtr<Poco::XML::Document> dom;
    try {
        Poco::XML::DOMParser parser;
        dom = parser.parseString(text);
    } catch (const Poco::Exception& e) {
        poco_error_f(mLogger, "Error parsing XML: %s", e.displayText());
        return {};
    } catch (const std::exception& e) {
        poco_error_f(mLogger, "Error parsing XML: %s", std::string(e.what()));
        return {};
    }
    poco_debug(mLogger, "Parsing XML... DONE!");

    const Element* root = dom.isNull() ? nullptr : dom->documentElement();
    if (!root)
        return {};
    // Needed before any node is read, because ReadSendFlags and ReadLocal choose the layout by it.
    // A missing attribute leaves 0, which counts as older than each version they test for.
    mVersion = 0;
    v::XMLGetAttributeInt(root, "version", mVersion);
    poco_notice_f(mLogger, "Loading version %?d document...", mVersion);
    if (mVersion > kVersion)
        ShowNewerVersionWarning();

    poco_debug(mLogger, "Loading nodes...");
    DocumentList documents;
    ZBDocumentLimits::Tally built;
    try {
        const std::vector<Element*> nodes = v::XMLGetChildElements(root, "node");
        if (nodes.size() > kMaxDocuments)
            throw RefusedDocument(Poco::format("more than %?u documents", kMaxDocuments));
        for (const Element* element : nodes) {
            // Read has to finish the whole tree before Resolve runs, because a message may point
            // to a control that comes later in the text. The map is cleared after each document,
            // so an ID in one document cannot link to a control in another.
            ZBControl::Ptr control = Read(element, 1);
            poco_debug(mLogger, "Resolving local messages...");
            Resolve(*control);
            mIDs.clear();
            poco_debug(mLogger, "Resolving local messages... DONE!");

            ZBDocument::Ptr document(new ZBDocument(mEnvironment));
            document->SetRoot(control);
            document->RebuildRoutes();
            // Scripts hang on the node element but belong to the document, so Read leaves them
            // alone and they are added here. They must be in place before the measuring below,
            // which includes their sources.
            for (const Element* include : v::XMLGetChildElements(Child(element, "includes"), "include")) {
                ZBScriptInclude::Ptr script(
                    new ZBScriptInclude(ChildText(include, "name"), ChildText(include, "source")));
                document->GetIncludes().push_back(script);
            }
            documents.push_back(document);
            // Grid cells are made as the routes are built: what is counted is what is written.
            const ZBDocumentLimits::Tally tally = ZBDocumentLimits::Count(*control);
            // Controls and messages add up over the documents, while depth is that of the deepest
            // one. Documents with 300 and 200 controls and depths of 4 and 7 are checked as 500
            // controls with a depth of 7.
            built.controls += tally.controls;
            built.messages += tally.messages;
            built.depth = std::max(built.depth, tally.depth);
            const std::string refusal = ZBDocumentLimits::CheckDocument(built);
            if (!refusal.empty())
                throw RefusedDocument(refusal);
        }
        // Saved again, the documents must make a text that is read back.
        const WrittenSize written = MeasureXML(documents, kMaxTextSize);
        // The cap given to the measuring equals the limit, so a text that is too large stops early
        // and shows as more bytes than the limit. Only when this test passes is the element count
        // below complete.
        if (written.bytes > kMaxTextSize)
            throw RefusedDocument(
                Poco::format("its saved text would be larger than %?u bytes", kMaxTextSize));
        if (written.elements > kMaxElements)
            throw RefusedDocument(Poco::format("its saved text would hold more than %?u elements (%?u)",
                                               kMaxElements, written.elements));
    } catch (const RefusedDocument& e) {
        // A refusal drops the whole load, including the documents already finished, so the caller
        // gets either all of them or none. This handler comes first because RefusedDocument is
        // also a std::exception.
        poco_error_f(mLogger, "Error loading document: %s", std::string(e.what()));
        return {};
    } catch (const Poco::Exception& e) {
        poco_error_f(mLogger, "Error loading document: %s", e.displayText());
        return {};
    } catch (const std::exception& e) {
        poco_error_f(mLogger, "Error loading document: %s", std::string(e.what()));
        return {};
    }
    poco_debug(mLogger, "Loading nodes... DONE!");
    poco_information_f(mLogger, "STATS: Controls(%?d) Messages(%?d) Scripts(%?d)", mControlCount,
                       mMessageCount, mScriptCount);
    return documents;
}

// Reads one node outside a full parse. It resets nothing: the counters go on from where they
// stand, the version is the one the loader already has, and the IDs stay in the map so that
// ResolveLocalMessages can be called afterwards.
ZBControl::Ptr ZBDocumentLoader::ReadNode(const Poco::XML::Element* node) {
    return Read(node, 1);
}

void ZBDocumentLoader::ResolveLocalMessages(ZBControl& control) {
    Resolve(control);
}

// Builds a control and everything below it; the root has depth 1. Limits are enforced by throwing
// RefusedDocument, which Parse catches, so no partly read tree is handed out.
ZBControl::Ptr ZBDocumentLoader::Read(const Poco::XML::Element* node, size_t depth) {
    if (depth > kMaxControlDepth)
        throw RefusedDocument("controls nested too deeply");
    // Tested before the control is made, hence >=: with the limit already reached, this one would
    // be one too many.
    if (mControlCount >= kMaxControls)
        throw RefusedDocument(Poco::format("more than %?u controls", kMaxControls));

    std::string id;
    std::string typeName;
    v::XMLGetAttribute(node, "ID", id);
    v::XMLGetAttribute(node, "type", typeName);
    const ZBControlType::Type type = ZBControlType::FromString(typeName);
    ZBControl::Ptr control(new ZBControl(type, v::Rectangle<float>(0.0f, 0.0f, 10.0f, 10.0f),
                                         v::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f), id));
    ++mControlCount;
    // Recorded under the ID as it stands in the text. When an ID occurs twice, the control read
    // later takes the entry, and local messages naming that ID go to it. A parent is recorded
    // before its children.
    mIDs[id] = control;

    // The children are read before the control's own properties and messages, so that they are
    // complete when CountCells looks at them.
    for (const Element* child : v::XMLGetChildElements(Child(node, "children"), "node")) {
        ZBControl::Ptr childControl = Read(child, depth + 1);
        control->AddChild(childControl);
    }

    for (const Element* property : v::XMLGetChildElements(Child(node, "properties"), "property")) {
        const Element* key = Child(property, "key");
        const Element* value = Child(property, "value");
        std::string letter;
        // A property without a type, key or value is skipped, and the control keeps what its
        // constructor gave it. The same happens when the value cannot be read as its type.
        if (!v::XMLGetAttribute(property, "type", letter) || !key || !value)
            continue;
        std::string name;
        v::XMLGetText(key, name);
        bool read = false;
        if (letter == "b")
            read = ReadProperty<bool>(value, name, *control);
        else if (letter == "i")
            read = ReadProperty<int>(value, name, *control);
        else if (letter == "f")
            read = ReadProperty<float>(value, name, *control);
        else if (letter == "s")
            read = ReadProperty<std::string>(value, name, *control);
        else if (letter == "c")
            read = ReadProperty<v::ColorRGBA>(value, name, *control);
        else if (letter == "r")
            read = ReadProperty<v::Rectangle<float>>(value, name, *control);
        // Only for the statistics in the log; a script whose value could not be read is not
        // counted.
        if (read && name == "script")
            ++mScriptCount;
    }

    ReadValues(Child(node, "values"), *control);
    ReadMessages(Child(node, "messages"), *control);
    // Must come last: the count depends on the grid's own size properties, its messages and the
    // children already read.
    if (type == ZBControlType::GRID)
        CountCells(*control);
    return control;
}

void ZBDocumentLoader::CountCells(const ZBControl& grid) {
    // As the routes are built, a grid makes its missing cells, each with copies of the grid's MIDI,
    // OSC and gamepad messages: counted before they are made, so that a few bytes of grid cannot
    // make more than the limits allow.
    const auto side = [&grid](const char* name) {
        // A side is held between 1 and 20, so a grid has at most 400 cells. A missing property
        // reads as 0 and becomes 1.
        return static_cast<size_t>(std::clamp(grid.GetPropertyInt(name, 0), 1, 20));
    };
    const auto copiedOf = [](const ZBControl& control) {
        return control.GetMIDIMessages().size() + control.GetOSCMessages().size() +
               control.GetGamePadMessages().size();
    };
    // Example: a 4 by 5 grid has 20 cells. With 6 children read and 2 messages to copy, 14
    // controls are added and 20 * 2 = 40 messages. If each of the 6 children holds 2 such
    // messages, those 12 were counted when read and are taken off, which leaves 28 to add.
    const size_t cells = side("gridX") * side("gridY");
    // The cells read keep their place; their own copies are replaced by new ones.
    size_t replaced = 0;
    // Only the children that fall on a cell are considered; children beyond the number of cells
    // replace nothing.
    for (size_t i = 0; i < cells && i < grid.GetChildren().size(); ++i)
        replaced += copiedOf(*grid.GetChildren()[i]);
    mCellControls += cells - std::min(cells, grid.GetChildren().size());
    mCellMessages += cells * copiedOf(grid);
    // The counter is unsigned, so the amount taken off is limited to what is there. Without the
    // minimum, cells holding more messages than the grid copies could wrap it round to a huge
    // number.
    mCellMessages -= std::min(mCellMessages, replaced);
    // Added to the controls read so far, and therefore an early stop. The complete result is
    // counted again in Parse after the routes are built.
    if (mControlCount + mCellControls > kMaxControls)
        throw RefusedDocument(
            Poco::format("more than %?u controls with the cells of its grids", kMaxControls));
    if (mMessageCount + mCellMessages > kMaxMessages)
        throw RefusedDocument(
            Poco::format("more than %?u messages with those of its grid cells", kMaxMessages));
}

void ZBDocumentLoader::ReadValues(const Poco::XML::Element* values, ZBControl& control) {
    for (const Element* element : v::XMLGetChildElements(values, "value")) {
        const std::string name = ChildText(element, "key");
        // The type of the control decides which values exist. A name the control does not have is
        // skipped, so the text can adjust values but not add any, and the at() below is reached
        // only for a known name.
        if (name.empty() || !control.HasValue(name))
            continue;
        ZBControlValue& value = control.GetValueMap().at(name);
        bool flag = false;
        if (v::XMLGetBool(Child(element, "locked"), flag))
            value.SetLocked(flag);
        if (v::XMLGetBool(Child(element, "lockedDefaultCurrent"), flag))
            value.SetLockedDefaultCurrent(flag);
        if (const Element* initial = Child(element, "default")) {
            std::string text;
            v::XMLGetText(initial, text);
            // The lock was just read from the same element. It is lifted while the stored default
            // is set and put back afterwards, so that a locked value still receives the default
            // saved with it.
            const bool locked = value.IsLocked();
            value.SetLocked(false);
            if (value.GetDefault().IsNonFinite(text))
                control.RefuseNonFinite(name, text);
            value.Set<std::string>(text, ValueField::DEFAULT);
            value.SetLocked(locked);
        }
        int32_t pull = 0;
        // A pull outside 0 to 100 is brought to the nearer end instead of being dropped; a missing
        // or unreadable one leaves the value's own setting.
        if (v::XMLGetInt(Child(element, "defaultPull"), pull))
            value.SetDefaultPull(std::clamp(pull, 0, 100));
    }
}

void ZBDocumentLoader::ReadMessages(const Poco::XML::Element* messages, ZBControl& control) {
    if (!messages)
        return;
    // All four kinds are counted first, so a control that would pass the limit is refused before
    // any of its messages is made. The total runs over all the controls of the text.
    const size_t count =
        v::XMLGetChildElements(messages, "midi").size() + v::XMLGetChildElements(messages, "osc").size() +
        v::XMLGetChildElements(messages, "local").size() + v::XMLGetChildElements(messages, "gamepad").size();
    if (mMessageCount + count > kMaxMessages)
        throw RefusedDocument(Poco::format("more than %?u messages", kMaxMessages));
    for (const Element* element : v::XMLGetChildElements(messages, "midi")) {
        control.GetMIDIMessages().push_back(ReadMIDI(element));
        ++mMessageCount;
    }
    for (const Element* element : v::XMLGetChildElements(messages, "osc")) {
        control.GetOSCMessages().push_back(ReadOSC(element));
        ++mMessageCount;
    }
    for (const Element* element : v::XMLGetChildElements(messages, "local")) {
        control.GetLocalMessages().push_back(ReadLocal(element));
        ++mMessageCount;
    }
    for (const Element* element : v::XMLGetChildElements(messages, "gamepad")) {
        control.GetGamePadMessages().push_back(ReadGamePad(element));
        ++mMessageCount;
    }
    // Run once all four lists are filled, because FloatOr and ReadFloat let non-finite scales
    // through from the text.
    control.KeepFiniteScales();
}

namespace {

// The flags, connections and triggers shared by MIDI and OSC messages.
template <typename Description>
void ReadSendFlags(const Element* element, int32_t version, Description& message) {
    // Each flag falls back to what the new message already has, so a missing element keeps the
    // default of the description.
    message.SetEnabled(BoolOr(element, "enabled", message.IsEnabled()));
    message.SetSend(BoolOr(element, "send", message.IsSend()));
    message.SetReceive(BoolOr(element, "receive", message.IsReceive()));
    message.SetFeedback(BoolOr(element, "feedback", message.IsFeedback()));
    message.SetNoDuplicates(BoolOr(element, "noDuplicates", message.IsNoDuplicates()));
    std::string connections = ChildText(element, "connections");
    // Before version 5 there were five connections, and all five on meant all of them.
    if (version < 5 && connections == "11111")
        connections = "1111111111";
    // Only the exact text "11111" of an older version is widened to ten connections. Any other
    // text, such as "10110", is handed over as it was written.
    message.SetConnections(ZBConnectionBits<10>::FromString(connections));
    ReadTriggers(element, message.GetTriggers());
}

} // namespace

v::RefPtr<ZBMIDIMessageDesc> ZBDocumentLoader::ReadMIDI(const Poco::XML::Element* element) const {
    v::RefPtr<ZBMIDIMessageDesc> message(new ZBMIDIMessageDesc(v::MIDIMessage::NOTE_ON));
    ReadSendFlags(element, mVersion, *message);
    if (const Element* template_ = Child(element, "message")) {
        const int32_t status = v::MIDIMessageType::FromString(ChildText(template_, "type"));
        if (status == v::MIDIMessage::SYSTEMEXCLUSIVE) {
            // An empty hex text is not given to the hex reader; the message is made with the
            // system exclusive type and zeros instead.
            const std::string sysex = ChildText(template_, "sysex");
            message->SetMessage(sysex.empty() ? v::MIDIMessage(0, status, 0, 0)
                                              : v::MIDIMessage::FromHexString(sysex));
        } else {
            // Elements that are missing or not readable as unsigned numbers leave these at 0.
            uint32_t channel = 0;
            uint32_t data1 = 0;
            uint32_t data2 = 0;
            ReadUInt(template_, "channel", channel);
            ReadUInt(template_, "data1", data1);
            ReadUInt(template_, "data2", data2);
            message->SetMessage(v::MIDIMessage(static_cast<int32_t>(channel), status,
                                               static_cast<int32_t>(data1), static_cast<int32_t>(data2)));
        }
    }
    const std::vector<Element*> slots = v::XMLGetChildElements(Child(element, "values"), "value");
    // Elements are matched to the slots the message already has, by position. Extra elements are
    // ignored, and slots without an element keep their defaults.
    for (size_t i = 0; i < slots.size() && i < message->GetValues().size(); ++i) {
        ZBMIDIMessageValue& slot = message->GetValues()[i];
        slot.type = ZBMessagePartSource::FromString(ChildText(slots[i], "type"));
        ReadChildText(slots[i], "key", slot.key);
        ReadUInt(slots[i], "scaleMin", slot.scaleMin);
        ReadUInt(slots[i], "scaleMax", slot.scaleMax);
    }
    return message;
}

v::RefPtr<ZBOSCMessageDesc> ZBDocumentLoader::ReadOSC(const Poco::XML::Element* element) const {
    v::RefPtr<ZBOSCMessageDesc> message(new ZBOSCMessageDesc());
    ReadSendFlags(element, mVersion, *message);
    // Parts are appended in the order of the text, which is the order WriteOSC wrote them in.
    for (const Element* part : v::XMLGetChildElements(Child(element, "path"), "partial"))
        message->GetPath().push_back(ReadPart(part));
    for (const Element* part : v::XMLGetChildElements(Child(element, "arguments"), "partial"))
        message->GetArguments().push_back(ReadPart(part));
    return message;
}

v::RefPtr<ZBLocalMessageDesc> ZBDocumentLoader::ReadLocal(const Poco::XML::Element* element) const {
    v::RefPtr<ZBLocalMessageDesc> message(new ZBLocalMessageDesc());
    // From version 2 on, the triggers and the source are separate elements. An older text has only
    // a variable and a condition: for a variable "x" the message gets a trigger on x and also
    // sends the value x. If either is missing, the message keeps its initial trigger and source
    // settings.
    if (mVersion >= 2) {
        ReadTriggers(element, message->GetTriggers());
        message->SetValue(ChildTextOr(element, "value", message->GetValue()));
        message->SetType(ZBMessagePartSource::FromString(ChildText(element, "type")));
    } else {
        // Version 1 held one trigger directly, which was also the source value.
        const std::string var = ChildText(element, "var");
        const std::string condition = ChildText(element, "condition");
        if (!var.empty() && !condition.empty()) {
            message->GetTriggers()[var] = ZBTriggerCondition::FromString(condition);
            message->SetValue(var);
            message->SetType(ZBMessagePartSource::VALUE);
        }
    }
    message->SetEnabled(BoolOr(element, "enabled", message->IsEnabled()));
    message->SetScaleMin(FloatOr(element, "scaleMin", message->GetScaleMin()));
    message->SetScaleMax(FloatOr(element, "scaleMax", message->GetScaleMax()));
    message->SetConversion(ValueType::FromString(ChildText(element, "conversion")));
    message->SetDstType(ZBMessagePartSource::FromString(ChildText(element, "dstType")));
    message->SetDstVar(ChildTextOr(element, "dstVar", message->GetDstVar()));
    // The ID stays a text here, since the control it names may not have been read yet. Resolve
    // replaces it by a pointer.
    message->SetDstID(ChildTextOr(element, "dstID", message->GetDstID()));
    return message;
}

v::RefPtr<ZBGamePadMessageDesc> ZBDocumentLoader::ReadGamePad(const Poco::XML::Element* element) const {
    v::RefPtr<ZBGamePadMessageDesc> message(new ZBGamePadMessageDesc());
    // Gives the message a full set of settings first. The reads below that pass the current
    // setting as their fallback keep it when their element is missing.
    message->SetEnabled(true);
    message->SetConnections(ZBConnectionBits<4>::All());
    message->SetType(v::GamePadInput::BUTTON_A);
    message->SetConversion(ValueType::FLOAT);
    message->SetScaleMin(0.0f);
    message->SetScaleMax(1.0f);
    message->SetTargetType(ZBMessagePartSource::VALUE);
    message->SetEnabled(BoolOr(element, "enabled", message->IsEnabled()));
    message->SetConnections(ZBConnectionBits<4>::FromString(ChildText(element, "connections")));
    message->SetType(v::GamePadInput::FromString(ChildText(element, "type")));
    message->SetConversion(ValueType::FromString(ChildText(element, "conversion")));
    message->SetScaleMin(FloatOr(element, "scaleMin", message->GetScaleMin()));
    message->SetScaleMax(FloatOr(element, "scaleMax", message->GetScaleMax()));
    message->SetTargetType(ZBMessagePartSource::FromString(ChildText(element, "targetType")));
    message->SetTargetVar(ChildTextOr(element, "targetVar", message->GetTargetVar()));
    return message;
}

// Walks the tree and links local messages to the controls recorded by Read, so it has to run after
// Read and before the map is cleared.
void ZBDocumentLoader::Resolve(ZBControl& control) {
    for (auto& message : control.GetLocalMessages()) {
        // A message that already has its target, or names none, is left alone, so running this
        // again on the same tree does no harm.
        if (message->GetTarget() != nullptr || message->GetDstID().empty())
            continue;
        const auto it = mIDs.find(message->GetDstID());
        // An ID that no control has leaves the message without a target and keeps the text in
        // place; this is not treated as an error.
        if (it == mIDs.end())
            continue;
        message->SetTarget(it->second.get());
        // Once the pointer is set, the text is cleared, so a message is not described by two
        // references that could come to differ.
        message->SetDstID(std::string());
    }
    for (ZBControl::Ptr child : control.GetChildren())
        Resolve(*child);
}

namespace {

// The typed readers of a property's value element; false (output untouched) when the element
// holds no value of the type.
bool ReadValue(const Poco::XML::Element* value, bool& out) {
    // The overloads are chosen by the type of the output, which lets one ReadProperty template
    // serve all the property types.
    return v::XMLGetBool(value, out);
}
bool ReadValue(const Poco::XML::Element* value, int32_t& out) {
    return v::XMLGetInt(value, out);
}
bool ReadValue(const Poco::XML::Element* value, float& out) {
    // Goes through GetNumber rather than the plain conversion, so a stored "nan" or "inf" reaches
    // SetProperty instead of looking like a missing value.
    return GetNumber(value, out);
}
bool ReadValue(const Poco::XML::Element* value, std::string& out) {
    return v::XMLGetText(value, out);
}
// Components missing from the element read as 0; at least one must be there.
bool ReadValue(const Poco::XML::Element* value, v::ColorRGBA& out) {
    out = v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    // The |= matters: with || the reading would stop at the first component found. An element with
    // only r = 1 gives red 1 and zero for the rest, alpha included.
    bool found = false;
    found |= GetNumber(Child(value, "r"), out.r);
    found |= GetNumber(Child(value, "g"), out.g);
    found |= GetNumber(Child(value, "b"), out.b);
    found |= GetNumber(Child(value, "a"), out.a);
    return found;
}
bool ReadValue(const Poco::XML::Element* value, v::Rectangle<float>& out) {
    // Unlike a colour, a rectangle needs all four parts. The chain stops at the first missing one,
    // by which time `out` may be partly filled.
    return GetNumber(Child(value, "x"), out.x) && GetNumber(Child(value, "y"), out.y) &&
           GetNumber(Child(value, "w"), out.w) && GetNumber(Child(value, "h"), out.h);
}

} // namespace

template <typename T>
bool ZBDocumentLoader::ReadProperty(const Poco::XML::Element* value, const std::string& name,
                                    ZBControl& control) {
    // Read into a fresh value, so a partly filled one is thrown away on failure and the control's
    // property is set only from a complete read.
    T read{};
    if (!ReadValue(value, read))
        return false;
    control.SetProperty(name, read, -1);
    return true;
}
