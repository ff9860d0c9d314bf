#pragma once

// Writing single XML elements as text and reading typed values from DOM nodes and attributes.
// Writers produce text directly; readers answer whether they found and parsed a value and leave the
// output untouched otherwise. Stateless.

#include "v_base/v_Color.h"
#include "v_base/v_GUISizing.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Poco::XML {
class Node;
class Element;
} // namespace Poco::XML

namespace v {

// ---------------------------------------------------------------------------------------------------------
// Writers. Each writes the element and then the separator (a line break for readable XML, empty for the
// compact form); elements with children also write it after their opening tag.

/// "<name>" text "</name>": the text without control characters, with '&', '<' and '>' escaped.
void XMLWriteTextElement(const std::string& name, const std::string& text, std::ostream& out,
                         const std::string& separator);

/// "<name><![CDATA[" text "]]></name>": the text without control characters; a "]]>" inside it is split
/// over two sections and a carriage return is written as a character reference, so any text reads back.
void XMLWriteCDATAElement(const std::string& name, const std::string& text, std::ostream& out,
                          const std::string& separator);

/// The element with the children r, g, b and a, each holding a float in the stream's number format.
void XMLWriteFloat4Element(const std::string& name, float r, float g, float b, float a, std::ostream& out,
                           const std::string& separator);
inline void XMLWriteFloat4Element(const std::string& name, const ColorRGBA& colour, std::ostream& out,
                                  const std::string& separator) {
    XMLWriteFloat4Element(name, colour.r, colour.g, colour.b, colour.a, out, separator);
}

/// The element with the children h (LEFT, CENTER, RIGHT or NONE) and v (TOP, MIDDLE, BOTTOM or NONE).
void XMLWriteAlignmentElement(const std::string& name, int alignH, int alignV, std::ostream& out,
                              const std::string& separator);

/// Escaping for text written by hand: element content ('&', '<', '>') and attribute values (also quotes,
/// tab, line feed and carriage return, which a parser would otherwise turn into spaces). Control
/// characters are dropped as StripControlCharacters does.
std::string XMLEscapeText(const std::string& text);
std::string XMLEscapeAttribute(const std::string& text);

// ---------------------------------------------------------------------------------------------------------
// Readers. A null node or element gives false.

/// The node's direct children that are elements named exactly `tag`, in document order.
std::vector<Poco::XML::Element*> XMLGetChildElements(const Poco::XML::Node* node, const std::string& tag);

/// The node's inner text (all text below it); true for any node, also when the text is empty.
bool XMLGetText(const Poco::XML::Node* node, std::string& out);

/// The text of the node's first child parsed as the type. Integers in decimal with ',' as thousands
/// separator (no sign for UInt); floats with '.' as decimal point; booleans as a number or
/// true/false, yes/no, on/off in any letter case.
bool XMLGetInt(const Poco::XML::Node* node, int32_t& out);
bool XMLGetUInt(const Poco::XML::Node* node, uint32_t& out);
bool XMLGetFloat(const Poco::XML::Node* node, float& out);
bool XMLGetDouble(const Poco::XML::Node* node, double& out);
bool XMLGetBool(const Poco::XML::Node* node, bool& out);

/// Components from the child elements r, g, b, a; each one found and parsed is set, the others keep their
/// values. True when at least one was set.
bool XMLGetColor(const Poco::XML::Node* node, ColorRGBA& out);

/// Horizontal (first) and vertical (second) alignment codes from the children h and v; true when either
/// exists.
bool XMLGetAlignment(const Poco::XML::Node* node, std::pair<int, int>& out);

/// Sizing modes from the children h and v and weights from hw and vw; true when any field was set.
bool XMLGetSizing(const Poco::XML::Node* node, GUISizing& out);

/// The attribute's text when present and not empty.
bool XMLGetAttribute(const Poco::XML::Element* element, const std::string& name, std::string& out);
bool XMLGetAttributeInt(const Poco::XML::Element* element, const std::string& name, int32_t& out);
bool XMLGetAttributeUInt(const Poco::XML::Element* element, const std::string& name, uint32_t& out);
bool XMLGetAttributeFloat(const Poco::XML::Element* element, const std::string& name, float& out);
bool XMLGetAttributeDouble(const Poco::XML::Element* element, const std::string& name, double& out);
bool XMLGetAttributeBool(const Poco::XML::Element* element, const std::string& name, bool& out);

// ---------------------------------------------------------------------------------------------------------
// Text filters

/// Copy without the bytes below 32 other than tab, line feed and carriage return.
std::string StripControlCharacters(const std::string& text);
/// Whether every byte is below 0x80.
bool IsASCII(const std::string& text);

/// "FIXED" 1, "FILL" 2, "WRAP" 3 (ASCII letter case ignored), anything else 0.
int32_t SizingModeFromString(const std::string& text);

/// Checks markup before a DOM is built from it: no document type declaration (and so no entity
/// of any kind), no nesting deeper and no more elements than the limits. False with the reason in
/// error when refused. A text this scan cannot follow passes, for the XML parser to report.
bool XMLCheckMarkup(const std::string& text, size_t maxDepth, size_t maxElements, std::string& error);

} // namespace v
