/*
 * Tests writing and reading small pieces of XML. Writers send elements into a string stream, a DOM
 * parser turns the text into a tree, and readers take values out of it; several tests follow a
 * value along this whole path, which shows that escaping and parsing agree. Readers answer with a
 * bool, so many tests preset the output variable and check that a failed read left it alone. The
 * last test checks limits on raw markup without building a tree.
 */
#include "v_base/v_XML.h"

#include "v_base/v_Align.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/SAX/SAXException.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Poco::XML::Element;

// Parses a document and keeps it alive for the test.
class XMLDoc {
public:
    // Malformed XML makes parseString throw, so the exception leaves the constructor and fails the
    // test.
    explicit XMLDoc(const std::string& xml) {
        Poco::XML::DOMParser parser;
        // The parser hands over a document with one reference, which the AutoPtr takes over
        // without adding another.
        mDocument = parser.parseString(xml);
    }
    // The document owns the element, so the pointer is valid as long as this XMLDoc lives and must
    // not be released by the caller.
    Element* Root() const { return mDocument->documentElement(); }
    // Looks at direct children of the root and gives null when none has the name. The reader tests
    // use that to pass a null element.
    Element* Child(const std::string& name) const { return Root()->getChildElement(name); }

private:
    Poco::AutoPtr<Poco::XML::Document> mDocument;
};

// Collects the writer's output in a string. The separator goes after the closing tag.
std::string WriteText(const std::string& name, const std::string& text, const std::string& separator = "") {
    std::ostringstream out;
    v::XMLWriteTextElement(name, text, out, separator);
    return out.str();
}

std::string WriteCDATA(const std::string& name, const std::string& text, const std::string& separator = "") {
    std::ostringstream out;
    v::XMLWriteCDATAElement(name, text, out, separator);
    return out.str();
}

TEST(XMLWriters, Forms) {
    // The control character 0x07 is dropped because XML 1.0 cannot hold it. The literal is split
    // because "\x07b" would be read as one longer hex escape.
    EXPECT_EQ(WriteText("key",
                        "a\x07"
                        "b",
                        "\n"),
              "<key>ab</key>\n");
    EXPECT_EQ(WriteText("n", "42"), "<n>42</n>");
    EXPECT_EQ(WriteCDATA("name", "x\ty\nz", "\n"), "<name><![CDATA[x\ty\nz]]></name>\n");

    std::ostringstream colour;
    // These fractions are exact in binary, so their short decimal text is predictable. The
    // separator follows the opening tag as well as each closing tag.
    v::XMLWriteFloat4Element("color", 1.0f, 0.5f, 0.25f, 0.125f, colour, "\n");
    EXPECT_EQ(colour.str(), "<color>\n<r>1</r>\n<g>0.5</g>\n<b>0.25</b>\n<a>0.125</a>\n</color>\n");

    std::ostringstream align;
    // Horizontal 2 is CENTER and vertical 3 is BOTTOM. Codes without a name, such as 9 below, are
    // written as NONE.
    v::XMLWriteAlignmentElement("align", 2, 3, align, "");
    EXPECT_EQ(align.str(), "<align><h>CENTER</h><v>BOTTOM</v></align>");
    std::ostringstream none;
    v::XMLWriteAlignmentElement("align", 9, 0, none, "");
    EXPECT_EQ(none.str(), "<align><h>NONE</h><v>NONE</v></align>");
}

// Free text, including Lua code and names with markup characters, must read back exactly.
TEST(XMLWriters, EscapedTextReadsBack) {
    // The sequence "]]>" would end a CDATA section early, so it appears here alone, doubled, after
    // an extra bracket and inside code. The carriage returns matter because a parser turns raw
    // ones into line feeds, so the writers must keep them from being read that way.
    const std::vector<std::string> texts = {
        "t[a[1]]>0",
        "if a < b and c > d then x = \"&amp;\" end",
        "x]]>y",
        "]]]>",
        "]]>]]>",
        "]]",
        ">",
        "a]]\x01>b", // a control character dropped between "]]" and ">"
        "line1\nline2\ttab",
        "cr\r\nlf\rlone",
        "\xC3\xA9\xF0\x9F\x98\x80",
        "<![CDATA[nested]]>",
        "",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        // Control characters cannot come back, so the stripped text is expected. Stripping turns
        // "a]]\x01>b" into "a]]>b", which means a writer has to look for "]]>" in the text as it
        // is after stripping.
        const std::string expected = v::StripControlCharacters(text);
        for (const std::string& xml : {WriteText("t", text), WriteCDATA("t", text)}) {
            SCOPED_TRACE(xml);
            XMLDoc doc("<root>" + xml + "</root>");
            // The preset shows that the reader really assigns: for the empty text, a string that
            // started empty would prove nothing.
            std::string read = "unset";
            ASSERT_TRUE(v::XMLGetText(doc.Child("t"), read));
            EXPECT_EQ(read, expected);
        }
    }
}

TEST(XMLWriters, EscapedAttributesReadBack) {
    // A parser replaces raw tabs, line feeds and carriage returns in an attribute with spaces, so
    // they survive only when written as character references.
    const std::vector<std::string> texts = {
        "plain", "a\"b'c", "<tag>&amp;", "tab\tlf\ncr\r", "t[a[1]]>0", "",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        XMLDoc doc("<root a=\"" + v::XMLEscapeAttribute(text) + "\"/>");
        EXPECT_EQ(doc.Root()->getAttribute("a"), text);
    }
    EXPECT_EQ(v::XMLEscapeText("a<b>&c\x02"), "a&lt;b&gt;&amp;c");
}

TEST(XMLFilters, StripControlCharactersAndSizingModes) {
    // The explicit length of 11 keeps the embedded NUL, at which a plain literal would end. Tab,
    // line feed, carriage return, 0x7F and the bytes of the two-byte character stay.
    EXPECT_EQ(v::StripControlCharacters(std::string("a\0b\x01\t\n\r\x1F\x7F\xC3\xA9", 11)),
              "ab\t\n\r\x7F\xC3\xA9");
    // Case is ignored but the whole word must match, so "WRAPS" gives 0 like any unknown text.
    const std::vector<std::pair<std::string, int>> modes = {
        {"FIXED", 1}, {"fill", 2}, {"wrap", 3}, {"Wrap", 3}, {"WRAPS", 0}, {"", 0}, {"fit", 0},
    };
    for (const auto& [text, mode] : modes) {
        EXPECT_EQ(v::SizingModeFromString(text), mode) << text;
    }
}

TEST(XMLReaders, ChildElements) {
    // Two elements match: the x inside the second x is not a direct child, and X differs in case.
    XMLDoc doc("<n>text<x id=\"1\"/><y/><!--c--><x id=\"2\"><x/></x><X/></n>");
    const auto xs = v::XMLGetChildElements(doc.Root(), "x");
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_EQ(xs[0]->getAttribute("id"), "1");
    EXPECT_EQ(xs[1]->getAttribute("id"), "2");
    EXPECT_TRUE(v::XMLGetChildElements(doc.Root(), "z").empty());
    EXPECT_TRUE(v::XMLGetChildElements(nullptr, "x").empty());
}

TEST(XMLReaders, Text) {
    // Text is gathered in document order from nested elements and CDATA sections too: "a", then
    // "b" from the inner element, then "<c>".
    XMLDoc doc("<n><e/><m>a<b>b</b><![CDATA[<c>]]></m></n>");
    std::string text = "unset";
    // An empty element is a successful read of empty text, whereas the null element below is a
    // failure.
    EXPECT_TRUE(v::XMLGetText(doc.Child("e"), text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(v::XMLGetText(doc.Child("m"), text));
    EXPECT_EQ(text, "ab<c>");
    text = "unset";
    EXPECT_FALSE(v::XMLGetText(nullptr, text));
    EXPECT_EQ(text, "unset");
}

TEST(XMLReaders, Numbers) {
    XMLDoc doc("<n><thousand>1,000</thousand><neg>-5</neg><plus>+7</plus><empty/><word>abc</word>"
               "<max>4294967295</max><float>1,000.5</float><small>2.5e-3</small><elem><x>3</x></elem>"
               "<cdata><![CDATA[12]]></cdata></n>");

    struct IntCase {
        const char* element;
        bool ok;
        int32_t value;
    };
    // 99 is the preset value, so rows that fail expect it back unchanged. "missing" names no child
    // and passes null to the reader.
    for (const IntCase& c : std::vector<IntCase>{{"thousand", true, 1000},
                                                 {"neg", true, -5},
                                                 {"empty", false, 99},
                                                 {"word", false, 99},
                                                 {"cdata", true, 12},
                                                 {"missing", false, 99}}) {
        SCOPED_TRACE(c.element);
        int32_t value = 99;
        EXPECT_EQ(v::XMLGetInt(doc.Child(c.element), value), c.ok);
        EXPECT_EQ(value, c.value);
    }

    uint32_t u = 99;
    EXPECT_TRUE(v::XMLGetUInt(doc.Child("max"), u));
    EXPECT_EQ(u, 4294967295u);
    u = 99;
    // The unsigned reader refuses a sign of either kind, so "+7" fails just like "-5".
    EXPECT_FALSE(v::XMLGetUInt(doc.Child("neg"), u));
    EXPECT_FALSE(v::XMLGetUInt(doc.Child("plus"), u));
    EXPECT_EQ(u, 99u);

    float f = -1.0f;
    EXPECT_TRUE(v::XMLGetFloat(doc.Child("float"), f));
    EXPECT_FLOAT_EQ(f, 1000.5f);
    double d = -1.0;
    EXPECT_TRUE(v::XMLGetDouble(doc.Child("small"), d));
    EXPECT_DOUBLE_EQ(d, 0.0025);
    d = -1.0;
    EXPECT_FALSE(v::XMLGetDouble(doc.Child("word"), d));
    EXPECT_FALSE(v::XMLGetDouble(doc.Child("empty"), d));
    EXPECT_EQ(d, -1.0);
}

TEST(XMLReaders, Bools) {
    // 1 and 0 are the expected values, and -1 marks text that is no bool and must make both
    // readers fail. A number other than 0, such as "2", counts as true.
    const std::vector<std::pair<std::string, int>> cases = {
        {"true", 1}, {"YES", 1}, {"On", 1}, {"1", 1},      {"2", 1}, {"false", 0},
        {"no", 0},   {"OFF", 0}, {"0", 0},  {"maybe", -1}, {"", -1},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        XMLDoc doc("<n b=\"" + text + "\">" + text + "</n>");
        // Both start as true, so the rows that expect false show that the readers wrote a result.
        bool fromNode = true, fromAttribute = true;
        const bool nodeOk = v::XMLGetBool(doc.Root(), fromNode);
        const bool attributeOk = v::XMLGetAttributeBool(doc.Root(), "b", fromAttribute);
        EXPECT_EQ(nodeOk, expected >= 0);
        EXPECT_EQ(attributeOk, expected >= 0);
        if (expected >= 0) {
            EXPECT_EQ(fromNode, expected == 1);
            EXPECT_EQ(fromAttribute, expected == 1);
        }
    }
}

TEST(XMLReaders, Attributes) {
    XMLDoc doc("<n s=\"text\" e=\"\" i=\"1,234\" neg=\"-3\" f=\"0.25\" bad=\"x1\"/>");
    const Element* e = doc.Root();
    std::string s = "unset";
    EXPECT_TRUE(v::XMLGetAttribute(e, "s", s));
    EXPECT_EQ(s, "text");
    s = "unset";
    // An empty attribute counts as absent, unlike an empty element, which XMLGetText reads
    // successfully.
    EXPECT_FALSE(v::XMLGetAttribute(e, "e", s));
    EXPECT_FALSE(v::XMLGetAttribute(e, "missing", s));
    EXPECT_FALSE(v::XMLGetAttribute(nullptr, "s", s));
    EXPECT_EQ(s, "unset");

    int32_t i = 0;
    EXPECT_TRUE(v::XMLGetAttributeInt(e, "i", i));
    EXPECT_EQ(i, 1234);
    EXPECT_TRUE(v::XMLGetAttributeInt(e, "neg", i));
    EXPECT_EQ(i, -3);
    EXPECT_FALSE(v::XMLGetAttributeInt(e, "bad", i));
    EXPECT_FALSE(v::XMLGetAttributeInt(e, "e", i));
    // The value from "neg" is still there after the two failed reads.
    EXPECT_EQ(i, -3);

    uint32_t u = 5;
    EXPECT_FALSE(v::XMLGetAttributeUInt(e, "neg", u));
    EXPECT_TRUE(v::XMLGetAttributeUInt(e, "i", u));
    EXPECT_EQ(u, 1234u);

    float f = 0.0f;
    EXPECT_TRUE(v::XMLGetAttributeFloat(e, "f", f));
    EXPECT_FLOAT_EQ(f, 0.25f);
    double d = 0.0;
    EXPECT_TRUE(v::XMLGetAttributeDouble(e, "f", d));
    EXPECT_DOUBLE_EQ(d, 0.25);
    EXPECT_FALSE(v::XMLGetAttributeDouble(nullptr, "f", d));
}

TEST(XMLReaders, Color) {
    XMLDoc doc("<n><only><r>0.5</r></only><all><r>1</r><g>0.5</g><b>0.25</b><a>0</a></all>"
               "<none><r>x</r><q>1</q></none><empty/></n>");
    // Four different start values show which channels a read touches: "only" holds just r, so the
    // other three keep their values.
    v::ColorRGBA colour(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_TRUE(v::XMLGetColor(doc.Child("only"), colour));
    EXPECT_EQ(colour, v::ColorRGBA(0.5f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(v::XMLGetColor(doc.Child("all"), colour));
    EXPECT_EQ(colour, v::ColorRGBA(1.0f, 0.5f, 0.25f, 0.0f));
    // A read succeeds when at least one channel is readable. Here r is not a number and q is no
    // channel, so nothing is read and the colour from "all" stays.
    EXPECT_FALSE(v::XMLGetColor(doc.Child("none"), colour));
    EXPECT_FALSE(v::XMLGetColor(doc.Child("empty"), colour));
    EXPECT_FALSE(v::XMLGetColor(nullptr, colour));
    EXPECT_EQ(colour, v::ColorRGBA(1.0f, 0.5f, 0.25f, 0.0f));

    // What the writer writes, the reader reads.
    std::ostringstream out;
    // None of these values is exact in binary, so they test the written digits harder than 0.5 or
    // 0.25 would.
    v::XMLWriteFloat4Element("c", v::ColorRGBA(0.2f, 0.4f, 0.6f, 0.8f), out, "\n");
    XMLDoc written(out.str());
    v::ColorRGBA read;
    EXPECT_TRUE(v::XMLGetColor(written.Root(), read));
    EXPECT_EQ(read, v::ColorRGBA(0.2f, 0.4f, 0.6f, 0.8f));
}

TEST(XMLReaders, AlignmentAndSizing) {
    std::ostringstream out;
    v::XMLWriteAlignmentElement("align", v::AlignH::RIGHT, v::AlignV::MIDDLE, out, "\n");
    XMLDoc written(out.str());
    std::pair<int, int> alignment{0, 0};
    EXPECT_TRUE(v::XMLGetAlignment(written.Root(), alignment));
    EXPECT_EQ(alignment, std::make_pair(3, 2));

    XMLDoc doc("<n><honly><h>left</h></honly><neither><x/></neither>"
               "<sizing><h>FILL</h><v>wrap</v><hw>2.5</hw><vw>bad</vw></sizing><nosize/><weights><vw>3</vw></"
               "weights></n>");
    // The 7s show what is left alone: "left" sets the first number to 1, and the absent vertical
    // part keeps its 7.
    alignment = {7, 7};
    EXPECT_TRUE(v::XMLGetAlignment(doc.Child("honly"), alignment));
    EXPECT_EQ(alignment, std::make_pair(1, 7));
    EXPECT_FALSE(v::XMLGetAlignment(doc.Child("neither"), alignment));
    EXPECT_FALSE(v::XMLGetAlignment(nullptr, alignment));

    v::GUISizing sizing;
    // FILL is 2 and wrap is 3, in either case of letters. The unreadable vw does not fail the
    // read; its weight keeps the default 1.0.
    EXPECT_TRUE(v::XMLGetSizing(doc.Child("sizing"), sizing));
    EXPECT_EQ(sizing, (v::GUISizing{2, 3, 2.5f, 1.0f}));
    EXPECT_FALSE(v::XMLGetSizing(doc.Child("nosize"), sizing));
    v::GUISizing weights;
    // One readable child is enough for success, and the modes and the other weight keep their
    // defaults of 0 and 1.0.
    EXPECT_TRUE(v::XMLGetSizing(doc.Child("weights"), weights));
    EXPECT_EQ(weights, (v::GUISizing{0, 0, 1.0f, 3.0f}));
}

TEST(XMLCheckMarkup, LimitsAndDeclarations) {
    struct Case {
        const char* text;
        // The largest nesting depth and number of elements to accept; reaching a limit is allowed,
        // passing it is an error.
        size_t depth, elements;
        const char* error; // "" when accepted
    } cases[] = {
        {"<a><b/><c>t</c></a>", 2, 3, ""},
        {"<a><b/><c>t</c></a>", 2, 2, "too many elements"},
        {"<a><b><c/></b></a>", 2, 10, ""}, // an empty element adds no depth
        {"<a><b><c></c></b></a>", 2, 10, "elements nested too deeply"},
        {"<a><b></b><b></b><b></b></a>", 2, 10, ""},  // closing tags give depth back
        {"<a x='>' y=\"<b><c>\"><d/></a>", 2, 2, ""}, // quoted '>' and '<' are no tags
        {"<a><![CDATA[<b><c><d>]]><!-- <e><f> --><?p <g> ?></a>", 1, 1, ""},
        {"<?xml version='1.0'?><!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", 9, 9,
         "document type declarations are not accepted"},
        {"<a><b", 1, 1, ""}, // cut short: left to the parser
    };
    for (const Case& c : cases) {
        // Declared anew for each case, so a message from an earlier row cannot show up in an
        // accepted one.
        std::string error;
        EXPECT_EQ(v::XMLCheckMarkup(c.text, c.depth, c.elements, error), *c.error == 0) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

} // namespace
