// The argument readers of the MCP tools: what each gives for a value and the exact text of each
// refusal.
#include "ZBMCP_testutil.h"
#include "mcp/ZBMCPError.h"

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Args = Poco::JSON::Object::Ptr;
using S = ZBMCPServer;

// The text has to be a JSON object at its top level: extract does not convert, so an array or a
// plain value would throw.
Args Parse(const char* text) {
    return ParseJSON(text).extract<Poco::JSON::Object::Ptr>();
}

// One row of the table. Every result is turned into text, so readers that give numbers, booleans,
// strings and structures can share one table and one comparison.
struct ReaderCase {
    const char* args;                        // the arguments object
    std::function<std::string(Args)> reader; // what the reader gives, as text
    const char* expected;                    // that text, or "!" followed by the refusal's text
};

// Turns a refusal into text with a leading '!', so that it can be compared like a result.
// Exceptions of other types are not caught here and would fail the test.
std::string Read(const ReaderCase& c) {
    try {
        return c.reader(Parse(c.args));
    } catch (const ZBMCPError& error) {
        return std::string("!") + error.what();
    }
}

// Takes 64 bits so that signed and unsigned 32-bit results both keep their value, such as
// 4000000000. A bool comes out as "0" or "1".
std::string Str(int64_t value) {
    return std::to_string(value);
}

// Numbers may arrive as text, so "12" gives 12, but they have to fit their type: 3000000000 is
// beyond the signed 32-bit maximum of 2147483647 and is refused by GetInt, while GetUInt accepts
// 4000000000 and refuses -1. Readers that take a default return it for an absent or null argument,
// not for a bad one. Refusals of numbers and booleans quote the value as JSON, so the text "abc"
// keeps its quotes; those for strings, objects and arrays name the expected kind instead.
TEST(ZBMCPServerArgumentsTest, ReadsAndRefusesAsTheTableSays) {
    // The two index readers differ at the end of the range. For a count of 3, GetIndex needs the
    // argument and accepts 0 to 2, while GetInsertIndex accepts 0 to 3 and gives 3 when the
    // argument is absent. For a count of 0, GetIndex refuses even 0, whereas GetInsertIndex
    // accepts it as the place for a first entry. Among the booleans, the text "0" is read as false
    // but the number 1 is refused. Text that happens to contain JSON, such as "{}" or "[1]", is
    // not parsed into a structure.
    const ReaderCase cases[] = {
        // Presence: null is absent.
        {R"({"n":null})", [](Args a) { return Str(S::HasArgument(a, "n")); }, "0"},
        {R"({"n":0})", [](Args a) { return Str(S::HasArgument(a, "n")); }, "1"},
        {R"({"n":null})", [](Args a) { return Str(S::GetInt(a, "n", 7)); }, "7"},
        {R"({})", [](Args a) { return Str(S::GetInt(a, "n", 7)); }, "7"},
        {R"({"n":-3})", [](Args a) { return Str(S::GetInt(a, "n", 7)); }, "-3"},
        {R"({"n":"12"})", [](Args a) { return Str(S::GetInt(a, "n", 7)); }, "12"},
        {R"({"n":"abc"})", [](Args a) { return Str(S::GetInt(a, "n", 7)); },
         R"(!Invalid value for 'n': "abc")"},
        {R"({"n":3000000000})", [](Args a) { return Str(S::GetInt(a, "n", 0)); },
         "!Invalid value for 'n': 3000000000"},
        {R"({"n":[1]})", [](Args a) { return Str(S::GetInt(a, "n", 0)); }, "!Invalid value for 'n': [1]"},
        {R"({"n":-1})", [](Args a) { return Str(S::GetUInt(a, "n", 0)); }, "!Invalid value for 'n': -1"},
        {R"({"n":4000000000})", [](Args a) { return Str(S::GetUInt(a, "n", 0)); }, "4000000000"},
        {R"({})", [](Args a) { return Str(S::GetUInt(a, "n", 9)); }, "9"},
        {R"({"f":"1.5"})", [](Args a) { return std::to_string(S::GetFloat(a, "f", 0)); }, "1.500000"},
        {R"({"f":2})", [](Args a) { return std::to_string(S::GetFloat(a, "f", 0)); }, "2.000000"},
        {R"({"f":{}})", [](Args a) { return std::to_string(S::GetFloat(a, "f", 0)); },
         "!Invalid value for 'f': {}"},
        {R"({"b":true})", [](Args a) { return Str(S::GetBool(a, "b", false)); }, "1"},
        {R"({"b":null})", [](Args a) { return Str(S::GetBool(a, "b", true)); }, "1"},
        {R"({"b":"false"})", [](Args a) { return Str(S::GetBool(a, "b", true)); }, "0"},
        // Booleans: JSON's own, and the texts the document model reads; nothing else.
        {R"({"b":"no"})", [](Args a) { return Str(S::GetBool(a, "b", true)); }, "0"},
        {R"({"b":"OFF"})", [](Args a) { return Str(S::GetBool(a, "b", true)); }, "0"},
        {R"({"b":"0"})", [](Args a) { return Str(S::GetBool(a, "b", true)); }, "0"},
        {R"({"b":"Yes"})", [](Args a) { return Str(S::GetBool(a, "b", false)); }, "1"},
        {R"({"b":"on"})", [](Args a) { return Str(S::GetBool(a, "b", false)); }, "1"},
        {R"({"b":false})", [](Args a) { return Str(S::ToBool(a->get("b"), "b")); }, "0"},
        {R"({"b":"maybe"})", [](Args a) { return Str(S::GetBool(a, "b", false)); },
         R"(!Invalid value for 'b': "maybe")"},
        {R"({"b":""})", [](Args a) { return Str(S::GetBool(a, "b", false)); },
         R"(!Invalid value for 'b': "")"},
        {R"({"b":[1]})", [](Args a) { return Str(S::GetBool(a, "b", false)); },
         "!Invalid value for 'b': [1]"},
        {R"({"b":{"a":1}})", [](Args a) { return Str(S::GetBool(a, "b", false)); },
         R"(!Invalid value for 'b': {"a":1})"},
        {R"({"b":2.5})", [](Args a) { return Str(S::GetBool(a, "b", false)); },
         "!Invalid value for 'b': 2.5"},
        {R"({"b":1})", [](Args a) { return Str(S::GetBool(a, "b", false)); }, "!Invalid value for 'b': 1"},
        // A null handed to a converter directly (an element of an array) is a bad value.
        {R"({"b":null})", [](Args a) { return Str(S::ToBool(a->get("b"), "b")); },
         "!Invalid value for 'b': null"},
        {R"({"n":null})", [](Args a) { return Str(S::ToInt(a->get("n"), "n")); },
         "!Invalid value for 'n': null"},
        // Text: numbers and booleans read as their text, structures are refused.
        {R"({"s":42})", [](Args a) { return S::ToString(S::GetArgument(a, "s"), "s"); }, "42"},
        {R"({"s":true})", [](Args a) { return S::ToString(S::GetArgument(a, "s"), "s"); }, "true"},
        {R"({"s":"t\"x"})", [](Args a) { return S::ToString(S::GetArgument(a, "s"), "s"); }, "t\"x"},
        {R"({"s":[1]})", [](Args a) { return S::ToString(S::GetArgument(a, "s"), "s"); },
         "!Invalid value for 's', expected a string"},
        {R"({"s":{"a":1}})", [](Args a) { return S::GetString(a, "s", "d"); },
         "!Invalid value for 's', expected a string"},
        {R"({"s":null})", [](Args a) { return S::GetString(a, "s", "d"); }, "d"},
        {R"({"s":null})", [](Args a) { return S::ToString(S::GetArgument(a, "s"), "s"); },
         "!Missing argument 's'"},
        {R"({"v":false})", [](Args a) { return S::ToValueText(a->get("v"), "v"); }, "false"},
        {R"({"v":true})", [](Args a) { return S::ToValueText(a->get("v"), "v"); }, "true"},
        {R"({"v":"x"})", [](Args a) { return S::ToValueText(a->get("v"), "v"); }, "x"},
        {R"({"v":[]})", [](Args a) { return S::ToValueText(a->get("v"), "v"); },
         "!Invalid value for 'v', expected a string"},
        // Structures: null is missing, anything else of the wrong kind is refused.
        {R"({"o":null})", [](Args a) { return S::ToJSONText(S::GetObject(a, "o")); },
         "!Missing argument 'o'"},
        {R"({})", [](Args a) { return S::ToJSONText(S::GetObject(a, "o")); }, "!Missing argument 'o'"},
        {R"({"o":"{}"})", [](Args a) { return S::ToJSONText(S::GetObject(a, "o")); },
         "!Invalid value for 'o', expected an object"},
        {R"({"o":[]})", [](Args a) { return S::ToJSONText(S::GetObject(a, "o")); },
         "!Invalid value for 'o', expected an object"},
        {R"({"o":{"k":[1,"x"]}})", [](Args a) { return S::ToJSONText(S::GetObject(a, "o")); },
         R"({"k":[1,"x"]})"},
        {R"({"a":{}})", [](Args a) { return S::ToJSONText(S::GetArray(a, "a")); },
         "!Invalid value for 'a', expected an array"},
        {R"({"a":"[1]"})", [](Args a) { return S::ToJSONText(S::GetArray(a, "a")); },
         "!Invalid value for 'a', expected an array"},
        {R"({"a":[1,2]})", [](Args a) { return S::ToJSONText(S::GetArray(a, "a")); }, "[1,2]"},
        // Indexes of existing entries, and insertion places.
        {R"({"i":0})", [](Args a) { return Str(S::GetIndex(a, "i", 3)); }, "0"},
        {R"({"i":2})", [](Args a) { return Str(S::GetIndex(a, "i", 3)); }, "2"},
        {R"({"i":3})", [](Args a) { return Str(S::GetIndex(a, "i", 3)); }, "!Index 'i' out of range [0, 2]"},
        {R"({"i":-1})", [](Args a) { return Str(S::GetIndex(a, "i", 3)); }, "!Index 'i' out of range [0, 2]"},
        {R"({"i":0})", [](Args a) { return Str(S::GetIndex(a, "i", 0)); }, "!Index 'i' out of range [0, -1]"},
        {R"({})", [](Args a) { return Str(S::GetIndex(a, "i", 3)); }, "!Missing argument 'i'"},
        {R"({"i":"x"})", [](Args a) { return Str(S::GetIndex(a, "i", 3)); },
         R"(!Invalid value for 'i': "x")"},
        {R"({})", [](Args a) { return Str(S::GetInsertIndex(a, "i", 3)); }, "3"},
        {R"({"i":null})", [](Args a) { return Str(S::GetInsertIndex(a, "i", 3)); }, "3"},
        {R"({"i":0})", [](Args a) { return Str(S::GetInsertIndex(a, "i", 3)); }, "0"},
        {R"({"i":3})", [](Args a) { return Str(S::GetInsertIndex(a, "i", 3)); }, "3"},
        {R"({"i":4})", [](Args a) { return Str(S::GetInsertIndex(a, "i", 3)); },
         "!Index 'i' out of range [0, 3]"},
        {R"({"i":-1})", [](Args a) { return Str(S::GetInsertIndex(a, "i", 3)); },
         "!Index 'i' out of range [0, 3]"},
        {R"({"i":0})", [](Args a) { return Str(S::GetInsertIndex(a, "i", 0)); }, "0"},
    };
    // A failed row does not stop the loop, so the rest are still checked. The arguments and the
    // expected text are printed because the rows have no names.
    for (const ReaderCase& c : cases)
        EXPECT_EQ(Read(c), c.expected) << c.args << " expecting " << c.expected;
}

TEST(ZBMCPServerArgumentsTest, LetsTheLibraryRefuseAnEmptyValueAsText) {
    // The exception comes from Poco and is not a ZBMCPError, so Read would not turn it into text
    // and the case stands outside the table. GetArgument refuses a null beforehand with its
    // "Missing argument" text, so this arises when an empty value is handed to the converter
    // directly.
    EXPECT_THROW(S::ToString(Poco::Dynamic::Var(), "s"), Poco::InvalidAccessException);
}

TEST(ZBMCPServerArgumentsTest, FindsControlsByTheirExactID) {
    TestMCPHost host;
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
    // The capital letter and the space inside the ID give the near misses below something to
    // differ in.
    fader->SetID("Fader 1");
    host.document->GetRoot()->AddChild(fader);
    // The root is found by its ID like other controls, and the result must be the document's own
    // root object.
    EXPECT_EQ(S::FindControl(host.document, "root"), host.document->GetRoot());
    EXPECT_EQ(S::FindControl(host.document, "Fader 1"), fader);
    // One differs in case, one has a space in front and one does not exist at all. The lookup
    // neither folds case nor trims, unlike the reading of type names in find_controls.
    for (const char* id : {"fader 1", " Fader 1", "nope"}) {
        try {
            S::FindControl(host.document, id);
            // Reached only if the lookup returned instead of throwing; without it, an ID that was
            // wrongly found would pass unnoticed.
            ADD_FAILURE() << id;
        } catch (const ZBMCPError& error) {
            // The refusal repeats the ID as it was asked for, including the leading space. One
            // side is a std::string, so the texts are compared and not the pointers.
            EXPECT_EQ(error.what(), "Control not found: '" + std::string(id) + "'");
        }
    }
}

} // namespace
