#include "v_base/v_XML.h"

#include "v_base/v_Align.h"
#include "v_base/v_Text.h"

#include <Poco/DOM/Element.h>
#include <Poco/DOM/Node.h>
#include <Poco/NumberParser.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace v {

namespace {

// The first direct child element named exactly `name`, or null.
const Poco::XML::Element* FirstChildElement(const Poco::XML::Node* node, const std::string& name) {
    for (Poco::XML::Node* child = node->firstChild(); child; child = child->nextSibling()) {
        if (child->nodeType() == Poco::XML::Node::ELEMENT_NODE && child->nodeName() == name) {
            return static_cast<const Poco::XML::Element*>(child);
        }
    }
    return nullptr;
}

// The text of the node's first child; false when the node is null, has no child or the text is empty.
bool FirstChildText(const Poco::XML::Node* node, std::string& text) {
    if (!node) {
        return false;
    }
    const Poco::XML::Node* child = node->firstChild();
    if (!child) {
        return false;
    }
    text = child->innerText();
    return !text.empty();
}

bool AttributeText(const Poco::XML::Element* element, const std::string& name, std::string& text) {
    if (!element) {
        return false;
    }
    text = element->getAttribute(name);
    return !text.empty();
}

bool Parse(const std::string& text, int32_t& out) {
    int value = 0;
    if (!Poco::NumberParser::tryParse(text, value, ',')) {
        return false;
    }
    out = value;
    return true;
}

bool Parse(const std::string& text, uint32_t& out) {
    // The unsigned parser would take a leading '+'; unsigned values carry no sign at all.
    for (char c : text) {
        if (c == '+' || c == '-') {
            return false;
        }
    }
    unsigned value = 0;
    if (!Poco::NumberParser::tryParseUnsigned(text, value, ',')) {
        return false;
    }
    out = value;
    return true;
}

bool Parse(const std::string& text, double& out) {
    double value = 0.0;
    if (!Poco::NumberParser::tryParseFloat(text, value, '.', ',')) {
        return false;
    }
    out = value;
    return true;
}

bool Parse(const std::string& text, float& out) {
    double value = 0.0;
    if (!Parse(text, value)) {
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

bool Parse(const std::string& text, bool& out) {
    bool value = false;
    if (!Poco::NumberParser::tryParseBool(text, value)) {
        return false;
    }
    out = value;
    return true;
}

bool IsDroppedControl(unsigned char c) {
    return c < 32 && c != 9 && c != 10 && c != 13;
}

// The text scans below read eight bytes at a time: every text of a document passes through them
// on each save.
constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

uint64_t LoadWord(const char* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}

// Whether a byte of the word is below 32 (exact for any word).
bool HasControlByte(uint64_t word) {
    return ((word - kEveryByte * 32) & ~word & kHighBits) != 0;
}

// The first dropped control character at or after `from`, or npos.
size_t FindDropped(const std::string& text, size_t from) {
    const char* data = text.data();
    const size_t size = text.size();
    size_t at = from;
    while (at < size) {
        if (at + 8 <= size && !HasControlByte(LoadWord(data + at))) {
            at += 8;
            continue;
        }
        for (const size_t end = std::min(size, at + 8); at < end; ++at) {
            if (IsDroppedControl(static_cast<unsigned char>(data[at])))
                return at;
        }
    }
    return std::string::npos;
}

// The first of the byte at or after `from`, or the size.
size_t FindByte(const std::string& text, size_t from, char byte) {
    if (from >= text.size())
        return text.size();
    const void* found = std::memchr(text.data() + from, byte, text.size() - from);
    return found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - text.data())
                            : text.size();
}

// The text with the markup characters and carriage returns as entities and the dropped control
// characters left out; an attribute's value also has its quotes, tabs and line feeds as entities,
// which a parser would otherwise read as the value's end or normalise to blanks.
std::string Escaped(const std::string& text, bool attribute) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        const char* entity = nullptr;
        switch (c) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '\r':
            entity = "&#13;";
            break;
        case '"':
            entity = attribute ? "&quot;" : nullptr;
            break;
        case '\'':
            entity = attribute ? "&apos;" : nullptr;
            break;
        case '\t':
            entity = attribute ? "&#9;" : nullptr;
            break;
        case '\n':
            entity = attribute ? "&#10;" : nullptr;
            break;
        default:
            break;
        }
        if (entity != nullptr) {
            result += entity;
        } else if (!IsDroppedControl(static_cast<unsigned char>(c))) {
            result.push_back(c);
        }
    }
    return result;
}

// The value in the text of the node's first child; false when there is none or it does not parse.
template <class T>
bool ChildValue(const Poco::XML::Node* node, T& out) {
    std::string text;
    return FirstChildText(node, text) && Parse(text, out);
}

// The value in an attribute of the element; false when there is none or it does not parse.
template <class T>
bool AttributeValue(const Poco::XML::Element* element, const std::string& name, T& out) {
    std::string text;
    return AttributeText(element, name, text) && Parse(text, out);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Writers

void XMLWriteTextElement(const std::string& name, const std::string& text, std::ostream& out,
                         const std::string& separator) {
    out << '<' << name << '>' << XMLEscapeText(text) << "</" << name << '>' << separator;
}

void XMLWriteCDATAElement(const std::string& name, const std::string& text, std::ostream& out,
                          const std::string& separator) {
    out << '<' << name << "><![CDATA[";
    // "]]>" would end the section early: close the section after "]]" and open a new one for ">".
    // A carriage return would be turned into a line feed by any parser: write it as a reference
    // between two sections.
    // The runs between those places are written whole.
    // Most texts drop nothing and are written from where they are.
    std::string stripped;
    const bool plain = FindDropped(text, 0) == std::string::npos;
    const std::string& clean = plain ? text : (stripped = StripControlCharacters(text));
    const size_t size = clean.size();
    size_t run = 0;
    size_t nextClose = FindByte(clean, 0, '>');
    size_t nextReturn = FindByte(clean, 0, '\r');
    for (size_t i = std::min(nextClose, nextReturn); i < size; i = std::min(nextClose, nextReturn)) {
        if (i == nextClose)
            nextClose = FindByte(clean, i + 1, '>');
        else
            nextReturn = FindByte(clean, i + 1, '\r');
        const char* replacement = nullptr;
        if (clean[i] == '\r')
            replacement = "]]>&#13;<![CDATA[";
        else if (i >= 2 && clean[i - 1] == ']' && clean[i - 2] == ']')
            replacement = "]]><![CDATA[>";
        if (replacement == nullptr)
            continue;
        out.write(clean.data() + run, static_cast<std::streamsize>(i - run));
        out << replacement;
        run = i + 1;
    }
    out.write(clean.data() + run, static_cast<std::streamsize>(size - run));
    out << "]]></" << name << '>' << separator;
}

void XMLWriteFloat4Element(const std::string& name, float r, float g, float b, float a, std::ostream& out,
                           const std::string& separator) {
    out << '<' << name << '>' << separator;
    out << "<r>" << r << "</r>" << separator;
    out << "<g>" << g << "</g>" << separator;
    out << "<b>" << b << "</b>" << separator;
    out << "<a>" << a << "</a>" << separator;
    out << "</" << name << '>' << separator;
}

void XMLWriteAlignmentElement(const std::string& name, int alignH, int alignV, std::ostream& out,
                              const std::string& separator) {
    out << '<' << name << '>' << separator;
    XMLWriteTextElement("h", AlignH::ToString(alignH), out, separator);
    XMLWriteTextElement("v", AlignV::ToString(alignV), out, separator);
    out << "</" << name << '>' << separator;
}

std::string XMLEscapeText(const std::string& text) {
    return Escaped(text, false);
}

std::string XMLEscapeAttribute(const std::string& text) {
    return Escaped(text, true);
}

// ---------------------------------------------------------------------------------------------------------
// Readers

std::vector<Poco::XML::Element*> XMLGetChildElements(const Poco::XML::Node* node, const std::string& tag) {
    std::vector<Poco::XML::Element*> elements;
    if (!node) {
        return elements;
    }
    for (Poco::XML::Node* child = node->firstChild(); child; child = child->nextSibling()) {
        if (child->nodeType() == Poco::XML::Node::ELEMENT_NODE && child->nodeName() == tag) {
            elements.push_back(static_cast<Poco::XML::Element*>(child));
        }
    }
    return elements;
}

bool XMLGetText(const Poco::XML::Node* node, std::string& out) {
    if (!node) {
        return false;
    }
    out = node->innerText();
    return true;
}

bool XMLGetInt(const Poco::XML::Node* node, int32_t& out) {
    return ChildValue(node, out);
}

bool XMLGetUInt(const Poco::XML::Node* node, uint32_t& out) {
    return ChildValue(node, out);
}

bool XMLGetFloat(const Poco::XML::Node* node, float& out) {
    return ChildValue(node, out);
}

bool XMLGetDouble(const Poco::XML::Node* node, double& out) {
    return ChildValue(node, out);
}

bool XMLGetBool(const Poco::XML::Node* node, bool& out) {
    return ChildValue(node, out);
}

bool XMLGetColor(const Poco::XML::Node* node, ColorRGBA& out) {
    if (!node || !node->firstChild()) {
        return false;
    }
    bool found = false;
    found |= XMLGetFloat(FirstChildElement(node, "r"), out.r);
    found |= XMLGetFloat(FirstChildElement(node, "g"), out.g);
    found |= XMLGetFloat(FirstChildElement(node, "b"), out.b);
    found |= XMLGetFloat(FirstChildElement(node, "a"), out.a);
    return found;
}

bool XMLGetAlignment(const Poco::XML::Node* node, std::pair<int, int>& out) {
    if (!node) {
        return false;
    }
    bool found = false;
    if (const Poco::XML::Element* h = FirstChildElement(node, "h")) {
        out.first = AlignH::FromString(h->innerText());
        found = true;
    }
    if (const Poco::XML::Element* v = FirstChildElement(node, "v")) {
        out.second = AlignV::FromString(v->innerText());
        found = true;
    }
    return found;
}

bool XMLGetSizing(const Poco::XML::Node* node, GUISizing& out) {
    if (!node || !node->firstChild()) {
        return false;
    }
    bool found = false;
    if (const Poco::XML::Element* h = FirstChildElement(node, "h")) {
        out.widthMode = SizingModeFromString(h->innerText());
        found = true;
    }
    if (const Poco::XML::Element* v = FirstChildElement(node, "v")) {
        out.heightMode = SizingModeFromString(v->innerText());
        found = true;
    }
    found |= XMLGetFloat(FirstChildElement(node, "hw"), out.widthWeight);
    found |= XMLGetFloat(FirstChildElement(node, "vw"), out.heightWeight);
    return found;
}

bool XMLGetAttribute(const Poco::XML::Element* element, const std::string& name, std::string& out) {
    std::string text;
    if (!AttributeText(element, name, text)) {
        return false;
    }
    out = std::move(text);
    return true;
}

bool XMLGetAttributeInt(const Poco::XML::Element* element, const std::string& name, int32_t& out) {
    return AttributeValue(element, name, out);
}

bool XMLGetAttributeUInt(const Poco::XML::Element* element, const std::string& name, uint32_t& out) {
    return AttributeValue(element, name, out);
}

bool XMLGetAttributeFloat(const Poco::XML::Element* element, const std::string& name, float& out) {
    return AttributeValue(element, name, out);
}

bool XMLGetAttributeDouble(const Poco::XML::Element* element, const std::string& name, double& out) {
    return AttributeValue(element, name, out);
}

bool XMLGetAttributeBool(const Poco::XML::Element* element, const std::string& name, bool& out) {
    return AttributeValue(element, name, out);
}

// ---------------------------------------------------------------------------------------------------------
// Text filters

std::string StripControlCharacters(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    // The runs between dropped characters are copied whole.
    for (size_t run = 0; run < text.size();) {
        const size_t dropped = std::min(FindDropped(text, run), text.size());
        result.append(text, run, dropped - run);
        run = dropped + 1;
    }
    return result;
}

bool IsASCII(const std::string& text) {
    const char* data = text.data();
    const size_t size = text.size();
    size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        if ((LoadWord(data + at) & kHighBits) != 0)
            return false;
    }
    for (; at < size; ++at) {
        if (static_cast<unsigned char>(data[at]) >= 0x80)
            return false;
    }
    return true;
}

int32_t SizingModeFromString(const std::string& text) {
    const std::string upper = ToUpperASCII(text);
    if (upper == "FIXED") {
        return GUISizing::FIXED;
    }
    if (upper == "FILL") {
        return GUISizing::FILL;
    }
    if (upper == "WRAP") {
        return GUISizing::WRAP;
    }
    return GUISizing::DEFAULT;
}

// Checks the markup before the DOM is built: no document type declaration (and so no entity of
// any kind), no nesting deeper and no more elements than the limits. A text this scan cannot
// follow is left to the XML parser, which then reports its own error.
bool XMLCheckMarkup(const std::string& text, size_t maxDepth, size_t maxElements, std::string& error) {
    size_t depth = 0;
    size_t elements = 0;
    size_t at = 0;
    const size_t size = text.size();
    while ((at = text.find('<', at)) != std::string::npos) {
        if (text.compare(at, 9, "<![CDATA[") == 0) {
            at = text.find("]]>", at + 9);
            if (at == std::string::npos)
                return true;
            at += 3;
        } else if (text.compare(at, 4, "<!--") == 0) {
            at = text.find("-->", at + 4);
            if (at == std::string::npos)
                return true;
            at += 3;
        } else if (text.compare(at, 2, "<?") == 0) {
            at = text.find("?>", at + 2);
            if (at == std::string::npos)
                return true;
            at += 2;
        } else if (text.compare(at, 2, "<!") == 0) {
            error = "document type declarations are not accepted";
            return false;
        } else if (text.compare(at, 2, "</") == 0) {
            if (depth > 0)
                --depth;
            at = text.find('>', at + 2);
            if (at == std::string::npos)
                return true;
            ++at;
        } else {
            // A start tag: find its end outside quoted attribute values.
            size_t i = at + 1;
            char quote = 0;
            for (; i < size; ++i) {
                const char c = text[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (i >= size)
                return true;
            if (++elements > maxElements) {
                error = "too many elements";
                return false;
            }
            if (text[i - 1] != '/' && ++depth > maxDepth) {
                error = "elements nested too deeply";
                return false;
            }
            at = i + 1;
        }
    }
    return true;
}

} // namespace v
