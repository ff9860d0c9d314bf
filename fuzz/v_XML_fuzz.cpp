// Fuzzes the XML readers on whatever the DOM parser makes of arbitrary bytes, and checks that any text
// written by the element writers reads back unchanged.

#include "FuzzSupport.h"
#include "v_base/v_XML.h"

#include "v_base/v_Text.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NamedNodeMap.h>
#include <Poco/DOM/Node.h>
#include <Poco/Exception.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

Poco::AutoPtr<Poco::XML::Document> Parse(const std::string& xml) {
    Poco::XML::DOMParser parser;
    return parser.parseString(xml);
}

void ReadAll(const Poco::XML::Node* node, int depth) {
    if (!node || depth > 64) {
        return;
    }
    std::string text;
    int32_t i = 0;
    uint32_t u = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    v::ColorRGBA colour;
    std::pair<int, int> alignment;
    v::GUISizing sizing;
    v::XMLGetText(node, text);
    v::XMLGetInt(node, i);
    v::XMLGetUInt(node, u);
    v::XMLGetFloat(node, f);
    v::XMLGetDouble(node, d);
    v::XMLGetBool(node, b);
    v::XMLGetColor(node, colour);
    v::XMLGetAlignment(node, alignment);
    v::XMLGetSizing(node, sizing);
    if (node->nodeType() == Poco::XML::Node::ELEMENT_NODE) {
        const auto* element = static_cast<const Poco::XML::Element*>(node);
        Poco::AutoPtr<Poco::XML::NamedNodeMap> attributes = element->attributes();
        for (unsigned long k = 0; k < attributes->length(); ++k) {
            const std::string name = attributes->item(k)->nodeName();
            v::XMLGetAttribute(element, name, text);
            v::XMLGetAttributeInt(element, name, i);
            v::XMLGetAttributeUInt(element, name, u);
            v::XMLGetAttributeFloat(element, name, f);
            v::XMLGetAttributeDouble(element, name, d);
            v::XMLGetAttributeBool(element, name, b);
        }
        for (const auto* child : v::XMLGetChildElements(node, node->nodeName())) {
            FuzzCheck(child->parentNode() == node);
        }
    }
    for (const Poco::XML::Node* child = node->firstChild(); child; child = child->nextSibling()) {
        ReadAll(child, depth + 1);
    }
}

// True when every code point of valid UTF-8 text may appear in an XML document once control characters
// are stripped (U+FFFE and U+FFFF may not).
bool XMLCharacters(const std::string& text) {
    return v::IsValidUTF8(text) && text.find("\xEF\xBF\xBE") == std::string::npos &&
           text.find("\xEF\xBF\xBF") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // Readers on any document the parser accepts.
    try {
        auto document = Parse(input);
        ReadAll(document->documentElement(), 0);
    } catch (const Poco::Exception&) {
        // Malformed XML is the parser's error, reported as an exception.
    }

    // Writers: the input as free text must read back exactly, less control characters.
    if (XMLCharacters(input)) {
        const std::string expected = v::StripControlCharacters(input);
        std::ostringstream out;
        out << "<root>";
        v::XMLWriteTextElement("t", input, out, "\n");
        v::XMLWriteCDATAElement("c", input, out, "\n");
        out << "<e a=\"" << v::XMLEscapeAttribute(input) << "\"/>";
        out << "</root>";
        auto document = Parse(out.str()); // must not throw
        const Poco::XML::Element* root = document->documentElement();
        std::string text;
        FuzzCheck(v::XMLGetText(root->getChildElement("t"), text) && text == expected);
        FuzzCheck(v::XMLGetText(root->getChildElement("c"), text) && text == expected);
        FuzzCheck(root->getChildElement("e")->getAttribute("a") == expected);
    }
    return 0;
}
