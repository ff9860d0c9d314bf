// The JSON forms of documents, controls, values and scripts, and the colour and rectangle readers,
// seen through the tools that use them.
#include "ZBMCP_testutil.h"

#include <gtest/gtest.h>

namespace {

using ZBMCPFormsTest = ZBMCPDocumentFixture;

TEST_F(ZBMCPFormsTest, ReadsColoursInEveryFormAndClampsTheirComponents) {
    // Each red case follows a case that left another colour, so a spelling the tool ignored could
    // not pass on the colour already there.
    const char* red = R"({"r":1,"g":0,"b":0,"a":1})";
    // An expected text that opens with an exclamation mark is a refusal with its message,
    // otherwise it is the JSON answer. Arrays need three or four components and objects need r, g
    // and b; an alpha left out becomes 1. A bad array component is reported under the argument's
    // name 'color', a bad object component under its own name, such as 'r'.
    const ToolCase cases[] = {
        {"set_document_color", R"({"color":"#ff0000"})", red},
        {"set_document_color", R"({"color":"#00ff00"})", R"({"r":0,"g":1,"b":0,"a":1})"},
        {"set_document_color", R"({"color":" ff0000ff "})", red},
        {"set_document_color", R"({"color":[0,0,1]})", R"({"r":0,"g":0,"b":1,"a":1})"},
        {"set_document_color", R"({"color":[1,0,0]})", red},
        {"set_document_color", R"({"color":[0,0,1,1]})", R"({"r":0,"g":0,"b":1,"a":1})"},
        {"set_document_color", R"({"color":[1,0,0,1]})", red},
        {"set_document_color", R"({"color":{"r":0,"g":0,"b":1}})", R"({"r":0,"g":0,"b":1,"a":1})"},
        {"set_document_color", R"({"color":{"r":1,"g":0,"b":0}})", red},
        // Components outside 0..1 are clamped, so no back end wraps them when packing bytes.
        {"set_document_color", R"({"color":{"r":2,"g":-1,"b":0.5,"a":3}})", R"({"r":1,"g":0,"b":0.5,"a":1})"},
        {"set_document_color", R"({"color":[-2,0.25,7]})", R"({"r":0,"g":0.25,"b":1,"a":1})"},
        // Six or eight characters that are not hexadecimal pairs decode to transparent black.
        {"set_document_color", R"({"color":"#zz00gg"})", R"({"r":0,"g":0,"b":0,"a":0})"},
        {"set_document_color", R"({"color":"#f00"})", R"(!Invalid color for 'color': "#f00")"},
        {"set_document_color", R"({"color":"#ff00"})", R"(!Invalid color for 'color': "#ff00")"},
        {"set_document_color", R"({"color":"ff"})", R"(!Invalid color for 'color': "ff")"},
        {"set_document_color", R"({"color":5})", "!Invalid color for 'color': 5"},
        {"set_document_color", R"({"color":[1,0]})", "!Invalid color for 'color': [1,0]"},
        {"set_document_color", R"({"color":true})", "!Invalid color for 'color': true"},
        {"set_document_color", R"({"color":{"g":0}})", "!Missing argument 'b'"},
        {"set_document_color", R"({"color":{"r":"x","g":0,"b":0}})", R"(!Invalid value for 'r': "x")"},
        {"set_document_color", R"({"color":[1,"x",0]})", R"(!Invalid value for 'color': "x")"},
        {"set_document_color", R"({"color":{"r":"inf","g":0,"b":0}})", R"(!Invalid value for 'r': "inf")"},
        {"set_document_color", R"({"color":[1,0,"nan"]})", R"(!Invalid value for 'color': "nan")"},
    };
    // The cases run in order on one document, so state carries over. The last colour accepted is
    // "#zz00gg", and the eleven cases after it are refused, which is why transparent black is the
    // colour expected afterwards.
    RunToolCases(server, cases);
    // The refusals after the last colour taken left it in place.
    EXPECT_EQ(host.document->GetColor(), v::ColorRGBA(0, 0, 0, 0));

    // Hex pairs are divided by 255: 80 is 128, so alpha becomes 128/255, about 0.502. That has no
    // short decimal form, so it is compared as a float here and not as JSON text in the table
    // above.
    const ToolAnswer half = Call("set_document_color", R"({"color":"#ff000080"})");
    ASSERT_FALSE(half.failed) << half.text;
    EXPECT_FLOAT_EQ(half.Object()->getValue<float>("a"), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(host.document->GetColor().a, 128.0f / 255.0f);
}

// A rectangle given as an object is merged into the frame the control has, while an array replaces
// it whole and must have four numbers.
TEST_F(ZBMCPFormsTest, ReadsRectanglesWholeOrByComponent) {
    // This start frame shows through in the first answers: setting only w gives 10, 20, 100, 60,
    // and the next case builds on that, where a null x counts as not given and h 70 makes it 10,
    // 20, 100, 70.
    fader->SetFrame(v::Rectangle<float>(10, 20, 50, 60));
    const ToolCase cases[] = {
        {"test_set_properties", R"({"id":"f1","properties":{"frame":{"w":100}}})",
         R"({"id":"f1","name":"fader1","type":"FADER","frame":{"x":10,"y":20,"w":100,"h":60}})"},
        {"test_set_properties", R"({"id":"f1","properties":{"frame":{"x":null,"h":70}}})",
         R"({"id":"f1","name":"fader1","type":"FADER","frame":{"x":10,"y":20,"w":100,"h":70}})"},
        {"test_set_properties", R"({"id":"f1","properties":{"frame":[1,2,30,40]}})",
         R"({"id":"f1","name":"fader1","type":"FADER","frame":{"x":1,"y":2,"w":30,"h":40}})"},
        {"test_set_properties", R"({"id":"f1","properties":{"frame":[0,0,100]}})",
         "!Invalid rectangle for 'frame': [0,0,100]"},
        {"test_set_properties", R"({"id":"f1","properties":{"frame":"0 0 1 1"}})",
         R"(!Invalid rectangle for 'frame': "0 0 1 1")"},
        {"test_set_properties", R"({"id":"f1","properties":{"frame":{"w":"wide"}}})",
         R"(!Invalid value for 'w': "wide")"},
        {"test_set_properties", R"({"id":"f1","properties":{"frame":{"w":"inf"}}})",
         R"(!Invalid value for 'w': "inf")"},
        {"test_set_properties", R"({"id":"f1","properties":{"frame":[0,0,"x",1]}})",
         R"(!Invalid value for 'frame': "x")"},
    };
    RunToolCases(server, cases);
    // The five refused cases come after the array form, so its frame must still be there. The last
    // of them has two good numbers before the bad one, which must not reach the control either.
    EXPECT_EQ(fader->GetFrame(), v::Rectangle<float>(1, 2, 30, 40));
}

// Where the depth ends, a container gives childCount in place of its children. Within the depth it
// gives a children array, even an empty one, so a reader can tell "not shown" from "has none".
TEST_F(ZBMCPFormsTest, WritesCompactFormsByDepth) {
    const ToolAnswer plain = Call("find_controls", R"({"name":"fader1"})");
    ASSERT_FALSE(plain.failed) << plain.text;
    // A fader holds no children, so its compact form has neither childCount nor children.
    EXPECT_EQ(MemberNames(plain.Array()->getObject(0)),
              (std::vector<std::string>{"id", "name", "type", "frame"}));

    const ToolAnswer shallow = Call("get_document", R"({"depth":1})");
    ASSERT_FALSE(shallow.failed) << shallow.text;
    const Poco::JSON::Array::Ptr children = shallow.Object()->getObject("root")->getArray("children");
    // The checks below index into this array, so a wrong size has to end the test here.
    ASSERT_EQ(children->size(), 5u);
    // The expected frame is built from the group's real one, so this holds wherever the fixture
    // puts the group. The childCount of 0 is written out, not left off.
    EXPECT_TRUE(JSONEqual(children->get(1),
                          ParseJSON(R"({"id":"g","name":"group1","type":"GROUP","frame":)" +
                                    ZBMCPServer::ToJSONText(ZBMCPForms::RectangleToJSON(group->GetFrame())) +
                                    R"(,"childCount":0})")));
    // The fourth child also has a page member, which comes between its frame and its count.
    EXPECT_EQ(MemberNames(children->getObject(3)),
              (std::vector<std::string>{"id", "name", "type", "frame", "page", "childCount"}));
    EXPECT_EQ(children->getObject(3)->getValue<int>("childCount"), 3);

    const ToolAnswer deeper = Call("get_document", R"({"depth":2})");
    // This is the same empty group as above, now one level inside the limit, so its childCount of
    // 0 turns into an empty children array.
    const Poco::JSON::Object::Ptr emptyGroup =
        deeper.Object()->getObject("root")->getArray("children")->getObject(1);
    EXPECT_EQ(MemberNames(emptyGroup), (std::vector<std::string>{"id", "name", "type", "frame", "children"}));
    EXPECT_EQ(emptyGroup->getArray("children")->size(), 0u);
    // The first child of the root's third child lies exactly at depth 2. It is listed, but its own
    // two children are only counted.
    const Poco::JSON::Object::Ptr innerForm = deeper.Object()
                                                  ->getObject("root")
                                                  ->getArray("children")
                                                  ->getObject(2)
                                                  ->getArray("children")
                                                  ->getObject(0);
    EXPECT_EQ(innerForm->getValue<int>("childCount"), 2);
}

// The full form is the compact one with path, properties, script status, values and messages
// added. The root has no parent, so parentID and index are missing from its form and its path is a
// bare slash.
TEST_F(ZBMCPFormsTest, WritesTheFullFormOfTheRootAndOfAControl) {
    const ToolAnswer rootForm = Call("get_control", R"({"id":"root"})");
    ASSERT_FALSE(rootForm.failed) << rootForm.text;
    EXPECT_EQ(MemberNames(rootForm.Object()),
              (std::vector<std::string>{"id", "name", "type", "frame", "children", "path", "properties",
                                        "scriptStatus", "values", "messages"}));
    EXPECT_EQ(rootForm.Object()->getValue<std::string>("path"), "/");
    // get_control goes one level down: the root's children are listed, and what they contain is
    // only counted.
    EXPECT_EQ(rootForm.Object()->getArray("children")->getObject(2)->getValue<int>("childCount"), 1);

    const ToolAnswer faderForm = Call("get_control", R"({"id":"f1"})");
    ASSERT_FALSE(faderForm.failed) << faderForm.text;
    const Poco::JSON::Object::Ptr form = faderForm.Object();
    EXPECT_EQ(MemberNames(form),
              (std::vector<std::string>{"id", "name", "type", "frame", "parentID", "index", "path",
                                        "properties", "scriptStatus", "values", "messages"}));
    EXPECT_EQ(form->getValue<std::string>("parentID"), "root");
    EXPECT_EQ(form->getValue<int>("index"), 0);
    EXPECT_EQ(form->getValue<std::string>("path"), "/fader1");
    // A path joins names, not IDs, and the root adds nothing to it. Names may repeat along the
    // way, as "shared" does here, so a name alone does not identify a control.
    EXPECT_EQ(Call("get_control", R"({"id":"f2"})").Object()->getValue<std::string>("path"),
              "/shared/inner/shared");

    // Every property with its type, in name order; values with their slots by type.
    const Poco::JSON::Object::Ptr properties = form->getObject("properties");
    // The expected names come from the control itself, so a new property needs no change here, but
    // the form must list them in the order of the control's own container.
    std::vector<std::string> names;
    for (const auto& [name, property] : fader->GetProperties())
        names.push_back(name);
    EXPECT_EQ(MemberNames(properties), names);
    EXPECT_TRUE(
        JSONEqual(properties->get("frame"),
                  ParseJSON(R"({"type":"RECTANGLE","value":)" +
                            ZBMCPServer::ToJSONText(ZBMCPForms::RectangleToJSON(fader->GetFrame())) + "}")));
    EXPECT_TRUE(JSONEqual(properties->get("name"), ParseJSON(R"({"type":"STRING","value":"fader1"})")));
    EXPECT_TRUE(JSONEqual(properties->get("visible"), ParseJSON(R"({"type":"BOOLEAN","value":true})")));
    // For these three only the type is checked, so their default values can change without
    // breaking the test.
    EXPECT_EQ(properties->getObject("cornerRadius")->getValue<std::string>("type"), "FLOAT");
    EXPECT_EQ(properties->getObject("orientation")->getValue<std::string>("type"), "INTEGER");
    EXPECT_EQ(properties->getObject("color")->getValue<std::string>("type"), "COLOR");
    // The value is set directly on the control, and the form is fetched again because the one read
    // earlier is a finished answer. Only current moves to 0.25; the default stays 0.
    fader->SetValue("x", 0.25f, ZBValueSource::NONE);
    const Poco::JSON::Object::Ptr values =
        Call("get_control", R"({"id":"f1"})").Object()->getObject("values");
    EXPECT_EQ(MemberNames(values), (std::vector<std::string>{"x", "touch"}));
    EXPECT_TRUE(
        JSONEqual(values->get("x"), ParseJSON(R"({"type":"FLOAT","current":0.25,"default":0,"locked":false,)"
                                              R"("lockedDefaultCurrent":false,"pullDefault":0})")));
    EXPECT_TRUE(JSONEqual(values->get("touch"),
                          ParseJSON(R"({"type":"BOOLEAN","current":false,"default":false,"locked":false,)"
                                    R"("lockedDefaultCurrent":false,"pullDefault":0})")));
    EXPECT_EQ(MemberNames(form->getObject("messages")),
              (std::vector<std::string>{"midi", "osc", "local", "gamepad"}));
    // A script without an error gives ok alone; error and line are added only when compiling
    // fails.
    EXPECT_TRUE(JSONEqual(form->get("scriptStatus"), ParseJSON(R"({"ok":true})")));
}

// A grid's form lists its cells as children, but under values it shows those of the first cell,
// not its own.
TEST_F(ZBMCPFormsTest, ShowsAGridsCellsAndItsFirstCellsValues) {
    const ToolAnswer answer = Call("get_control", R"({"id":"grid"})");
    ASSERT_FALSE(answer.failed) << answer.text;
    const Poco::JSON::Object::Ptr form = answer.Object();
    const Poco::JSON::Array::Ptr cells = form->getArray("children");
    ASSERT_EQ(cells->size(), grid->GetChildren().size());
    // With more than one cell, taking the first is a real choice and not the only one possible.
    ASSERT_GT(cells->size(), 1u);
    EXPECT_EQ(cells->getObject(0)->getValue<std::string>("id"), grid->GetChildren().front()->GetID());
    std::vector<std::string> firstCellValues;
    for (const auto& [name, value] : grid->GetChildren().front()->GetValueMap())
        firstCellValues.push_back(name);
    EXPECT_EQ(MemberNames(form->getObject("values")), firstCellValues);
    // The grid's own value map has no "x", so an "x" in the form can only come from a cell.
    EXPECT_FALSE(grid->GetValueMap().count("x"));
}

// The same source is compiled as a control's script and as a shared include, with the error in its
// third line. The control's form counts lines from one and says 3, the include's counts from zero
// and says 2, so the two numbers must not be compared as they stand.
TEST_F(ZBMCPFormsTest, CountsScriptErrorLinesAsEachFormSays) {
    fader->GetScriptRuntime().SetSource("local a = 1\nlocal b = 2\nlocal c = = 3\n");
    // The source is set on the runtime directly and not through a tool, so the test compiles it
    // itself before asking for the status.
    fader->GetScriptRuntime().Compile(false);
    const Poco::JSON::Object::Ptr status =
        Call("get_control", R"({"id":"f1"})").Object()->getObject("scriptStatus");
    EXPECT_EQ(MemberNames(status), (std::vector<std::string>{"ok", "error", "line"}));
    EXPECT_FALSE(status->getValue<bool>("ok"));
    EXPECT_FALSE(status->getValue<std::string>("error").empty());
    EXPECT_EQ(status->getValue<int>("line"), 3);

    // The include is put into the document's list by hand, past the history, and compiled in a
    // separate call. Its form has error and errorLine at the top level, where a control nests them
    // in scriptStatus.
    ZBScriptInclude::Ptr include(new ZBScriptInclude("lib", "local a = 1\nlocal b = 2\nlocal c = = 3\n"));
    host.document->GetIncludes().push_back(include);
    host.document->CompileScriptInclude(include, false);
    const Poco::JSON::Object::Ptr shared = Call("get_script_include", R"({"name":"lib"})").Object();
    EXPECT_EQ(MemberNames(shared),
              (std::vector<std::string>{"name", "index", "source", "error", "errorLine"}));
    EXPECT_EQ(shared->getValue<int>("errorLine"), 2);
}

TEST_F(ZBMCPFormsTest, GivesTheUndoStateThroughOneEditAndOneUndo) {
    // This asks the server anew at every use, because an answer is a snapshot of the moment it was
    // made. Depth 0 keeps the answer small, as only the history member is read.
    auto history = [&] { return Call("get_document", R"({"depth":0})").Object()->get("history"); };
    EXPECT_TRUE(JSONEqual(history(), ParseJSON(R"({"canUndo":false,"canRedo":false})")));
    ASSERT_FALSE(Call("set_document_color", R"({"color":"#123456"})").failed);
    EXPECT_TRUE(JSONEqual(history(), ParseJSON(R"({"canUndo":true,"canRedo":false})")));
    // The undo is made on the document's manager and not through a tool, so the answer must follow
    // the manager's state and not a count of the tool calls.
    host.document->GetUndoManager().Undo();
    EXPECT_TRUE(JSONEqual(history(), ParseJSON(R"({"canUndo":false,"canRedo":true})")));
}

} // namespace
