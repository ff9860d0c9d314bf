// The tools that align, distribute and re-frame controls and set their properties and values,
// through the message handler: each change one step of the history, nothing changed no step.
#include "ZBMCP_testutil.h"

#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A call, what it answers, and whether it leaves a new step on top of the history.
struct LayoutCase {
    std::string tool;
    std::string args;
    // Written as in a ToolCase: the JSON answer, or an exclamation mark and the message of a
    // refusal.
    std::string expected;
    // False stands both for a refusal and for a call that succeeds but finds nothing to change.
    bool step;
};

// The tools are called through the server, and the steps they leave are taken back through an
// editor view on the same document. What the tests set up directly on controls is not recorded, so
// once a test has undone its calls the history is empty again.
class ZBMCPLayoutToolsTest : public ZBMCPDocumentFixture {
protected:
    // The expected numbers in the tests rest on this layout. Centring the fader in the 320 wide
    // root, for example, gives x = (320 - 50) / 2 = 135. The body runs after the member
    // initialisers, so the editor view already exists when the size and frames change.
    ZBMCPLayoutToolsTest() {
        host.document->SetSize(320, 200);
        fader->SetFrame({10, 10, 50, 100});
        group->SetFrame({100, 20, 40, 40});
        b2 = AddControl(root, ZBControlType::BOX, "b2", "box2");
        b2->SetFrame({0, 150, 20, 20});
    }

    // The newest step's address serves as a mark to compare before and after a call; it is never
    // followed.
    v::UndoableAction* Top() { return host.document->GetUndoManager().GetUndoAction().get(); }

    // The cases of one list share the document, so each starts from what the one before it left.
    // Moving or removing a case changes what the later ones must answer.
    void Run(const std::vector<LayoutCase>& cases) {
        for (const LayoutCase& c : cases) {
            const v::UndoableAction* top = Top();
            const ToolCase call{c.tool.c_str(), c.args.c_str(), c.expected.c_str()};
            // One case is run at a time, so that the top of the history can be read on both sides
            // of exactly one call.
            RunToolCases(server, std::span<const ToolCase>(&call, 1));
            // This catches a call that gives the right answer but records a step although nothing
            // changed, which would cost the user an Undo with no effect.
            EXPECT_EQ(Top() != top, c.step) << c.tool << " " << c.args;
        }
    }

    // Gives the frame in the text the tools answer with, so expected frames can be written as
    // plain JSON. The order x, y, w, h and the way numbers are printed therefore count in the
    // comparison.
    static std::string Frame(const ZBControl::Ptr& control) {
        return ZBMCPServer::ToJSONText(ZBMCPForms::RectangleToJSON(control->GetFrame()));
    }

    ZBControl::Ptr b2;
    // Must stay declared before the editor: members are initialised in the order of declaration,
    // and the editor's initialiser takes the context.
    editortest::TestContext context{host.document.get()};
    ZBEditorDocumentView::Ptr editor{new ZBEditorDocumentView(host.document, context)};
};

// A single control is aligned within its parent by default, several within the bounds they span
// together. With toParent false, a single control has only its own frame as bounds and cannot
// move.
TEST_F(ZBMCPLayoutToolsTest, AlignsOneControlInItsParentAndSeveralToTheirBounds) {
    // In the 320 by 200 root, the centre puts x at (320 - 50) / 2 = 135 and the bottom puts y at
    // 200 - 100 = 100. The words are taken in either case. The second call finds the control
    // already in place, and the fourth aligns it to itself, so neither makes a step.
    Run({
        {"align_controls", R"({"ids":["f1"],"horizontal":"center"})",
         R"([{"id":"f1","name":"fader1","type":"FADER","frame":{"x":135,"y":10,"w":50,"h":100}}])", true},
        {"align_controls", R"({"ids":["f1"],"horizontal":"CENTER"})",
         R"([{"id":"f1","name":"fader1","type":"FADER","frame":{"x":135,"y":10,"w":50,"h":100}}])", false},
        {"align_controls", R"({"ids":["f1"],"vertical":"Bottom","toParent":true})",
         R"([{"id":"f1","name":"fader1","type":"FADER","frame":{"x":135,"y":100,"w":50,"h":100}}])", true},
        {"align_controls", R"({"ids":["f1"],"horizontal":"right","vertical":"top","toParent":false})",
         R"([{"id":"f1","name":"fader1","type":"FADER","frame":{"x":135,"y":100,"w":50,"h":100}}])", false},
    });
    // Bounds of f1 (135,100,50,100), g (100,20,40,40), b2 (0,150,20,20): (0, 20, 185, 180).
    Run({
        {"align_controls", R"({"ids":["g","f1","b2"],"horizontal":"right","vertical":"middle"})",
         R"([{"id":"g","name":"group1","type":"GROUP","frame":{"x":145,"y":90,"w":40,"h":40},"childCount":0},
             {"id":"f1","name":"fader1","type":"FADER","frame":{"x":135,"y":60,"w":50,"h":100}},
             {"id":"b2","name":"box2","type":"BOX","frame":{"x":165,"y":100,"w":20,"h":20}}])",
         true},
    });
    // The three were moved by one step, so one Undo must bring back all their frames. Right edges
    // had gone to 185, as in 185 - 40 = 145 for the group, and centres to y = 20 + 180 / 2 = 110,
    // as in 110 - 50 = 60 for the fader.
    editor->Undo();
    EXPECT_EQ(Frame(group), R"({"x":100,"y":20,"w":40,"h":40})");
    EXPECT_EQ(Frame(fader), R"({"x":135,"y":100,"w":50,"h":100})");
    EXPECT_EQ(Frame(b2), R"({"x":0,"y":150,"w":20,"h":20})");
    // Two more are enough to reach the start, since of the four single calls only the first and
    // the third left a step.
    editor->Undo();
    editor->Undo();
    EXPECT_EQ(Frame(fader), R"({"x":10,"y":10,"w":50,"h":100})");
    EXPECT_FALSE(host.document->GetUndoManager().CanUndo());
}

// Centring gives x = (320 - 21) / 2 = 149.5 and y = (200 - 21) / 2 = 89.5, stored as 150 and 90.
// The second call works out the same halves, so it has to compare after rounding: 149.5 against
// the stored 150 would make a new step on every call.
TEST_F(ZBMCPLayoutToolsTest, AHalfWayCentreIsMadeWholeAwayFromZeroAndThenMakesNoStep) {
    b2->SetFrame({0, 0, 21, 21});
    Run({
        {"align_controls", R"({"ids":["b2"],"horizontal":"center","vertical":"middle"})",
         R"([{"id":"b2","name":"box2","type":"BOX","frame":{"x":150,"y":90,"w":21,"h":21}}])", true},
        {"align_controls", R"({"ids":["b2"],"horizontal":"center","vertical":"middle"})",
         R"([{"id":"b2","name":"box2","type":"BOX","frame":{"x":150,"y":90,"w":21,"h":21}}])", false},
    });
}

// An empty or null word counts as not given. Words are put in capitals before they are checked,
// which is why the messages show 'CENTRE' for "Centre", but blanks are kept, so " left" is
// refused. When both words are wrong, the horizontal one is reported.
TEST_F(ZBMCPLayoutToolsTest, AlignAndDistributeRefuseBeforeChangingAnything) {
    Run({
        {"align_controls", R"({"ids":["f1","g"]})", "!Either 'horizontal' or 'vertical' is required", false},
        {"align_controls", R"({"ids":["f1"],"horizontal":"","vertical":null})",
         "!Either 'horizontal' or 'vertical' is required", false},
        {"align_controls", R"({"ids":["f1","g"],"horizontal":"Centre"})",
         "!Invalid value for 'horizontal': 'CENTRE'", false},
        {"align_controls", R"({"ids":["f1"],"horizontal":" left"})",
         "!Invalid value for 'horizontal': ' LEFT'", false},
        {"align_controls", R"({"ids":["f1"],"horizontal":"Centre","vertical":"up"})",
         "!Invalid value for 'horizontal': 'CENTRE'", false},
        {"align_controls", R"({"ids":["f1"],"horizontal":"left","vertical":"up"})",
         "!Invalid value for 'vertical': 'UP'", false},
        {"align_controls", R"({"ids":[],"horizontal":"left"})", "!At least 1 control(s) required", false},
        {"align_controls", R"({"horizontal":"left"})", "!Missing argument 'ids'", false},
        {"distribute_controls", R"({"ids":["f1","g"],"direction":"horizontal"})",
         "!At least 3 control(s) required", false},
        {"distribute_controls", R"({"ids":["f1","g","b2"]})", "!Missing argument 'direction'", false},
        {"distribute_controls", R"({"ids":["f1","g","b2"],"direction":"Diagonal"})",
         "!Invalid value for 'direction': 'DIAGONAL'", false},
        {"distribute_controls", R"({"ids":["f1","g","f2"],"direction":"vertical"})",
         "!All controls need to have the same parent", false},
    });
    // One refused call had a valid "left" beside the bad "up". Had it been applied before the
    // other word was checked, x would now be 0.
    EXPECT_EQ(Frame(fader), R"({"x":10,"y":10,"w":50,"h":100})");
}

// The outermost centres stay where they are and those between are spread evenly. The answer lists
// the controls in the order of their centres, not in that of the ids.
TEST_F(ZBMCPLayoutToolsTest, DistributesTheMiddleCentresEvenlyInCentreOrder) {
    // Centres 0, 10 and 100 along x, given out of order.
    fader->SetFrame({-25, 0, 50, 100});
    group->SetFrame({80, 0, 40, 40});
    b2->SetFrame({0, 0, 20, 20});
    // The centres 0, 10 and 100 span 100 in two gaps of 50, so only box2 moves: its centre goes to
    // 50 and its x to 50 - 10 = 40. The second call finds it there and makes no step.
    Run({
        {"distribute_controls", R"({"ids":["g","b2","f1"],"direction":"Horizontal"})",
         R"([{"id":"f1","name":"fader1","type":"FADER","frame":{"x":-25,"y":0,"w":50,"h":100}},
             {"id":"b2","name":"box2","type":"BOX","frame":{"x":40,"y":0,"w":20,"h":20}},
             {"id":"g","name":"group1","type":"GROUP","frame":{"x":80,"y":0,"w":40,"h":40},"childCount":0}])",
         true},
        {"distribute_controls", R"({"ids":["g","b2","f1"],"direction":"HORIZONTAL"})",
         R"([{"id":"f1","name":"fader1","type":"FADER","frame":{"x":-25,"y":0,"w":50,"h":100}},
             {"id":"b2","name":"box2","type":"BOX","frame":{"x":40,"y":0,"w":20,"h":20}},
             {"id":"g","name":"group1","type":"GROUP","frame":{"x":80,"y":0,"w":40,"h":40},"childCount":0}])",
         false},
    });
    // One Undo reaches the start only because the second call left nothing; a step from it would
    // be undone first and leave x at 40.
    editor->Undo();
    EXPECT_EQ(Frame(b2), R"({"x":0,"y":0,"w":20,"h":20})");
}

TEST_F(ZBMCPLayoutToolsTest, EqualCentresKeepTheOrderTheyWereGivenIn) {
    // Vertical centres: f1 and g at 50, b2 at 50, a new box at 150; the first listed of the three
    // equal ones stays first.
    fader->SetFrame({0, 0, 50, 100});
    group->SetFrame({0, 30, 40, 40});
    b2->SetFrame({0, 40, 20, 20});
    // Its centre at 150 gives the row its length. With the other three at 50, the span is 100 over
    // three gaps.
    ZBControl::Ptr low = AddControl(root, ZBControlType::BOX, "b3", "box3");
    low->SetFrame({0, 140, 20, 20});
    const ToolAnswer answer =
        Call("distribute_controls", R"({"ids":["g","b2","f1","b3"],"direction":"vertical"})");
    ASSERT_FALSE(answer.failed) << answer.text;
    std::vector<std::string> order;
    for (unsigned i = 0; i < answer.Array()->size(); ++i)
        order.push_back(answer.Array()->getObject(i)->getValue<std::string>("id"));
    // The order among equal centres decides which control keeps its place as the first end, so the
    // sort must be stable. Otherwise the same call could move different controls.
    EXPECT_EQ(order, (std::vector<std::string>{"g", "b2", "f1", "b3"}));
    // Step 100 / 3: b2's centre to 83.33 (y 73), f1's to 116.67 (y 67).
    EXPECT_EQ(Frame(group), R"({"x":0,"y":30,"w":40,"h":40})");
    // Positions are rounded to whole numbers: 83.33 - 10 = 73.33 becomes 73, and 116.67 - 50 =
    // 66.67 becomes 67. The centres end at 50, 83, 117 and 150, so the gaps differ by one.
    EXPECT_EQ(Frame(b2), R"({"x":0,"y":73,"w":20,"h":20})");
    EXPECT_EQ(Frame(fader), R"({"x":0,"y":67,"w":50,"h":100})");
}

// Components that are missing or null keep their present value, and the answer is the frame as
// stored, which may differ from the one asked for.
TEST_F(ZBMCPLayoutToolsTest, SetsTheFrameFromTheTopLevelComponents) {
    // A width of 3 is raised to 10, and -2.5 is rounded away from zero to -3. A y of 10.4 is
    // stored as 10 again and still counts as a step, whereas a call without any component makes
    // none.
    Run({
        {"set_control_frame", R"({"id":"f1","w":80})", R"({"x":10,"y":10,"w":80,"h":100})", true},
        {"set_control_frame", R"({"id":"f1","w":3})", R"({"x":10,"y":10,"w":10,"h":100})", true},
        {"set_control_frame", R"({"id":"f1"})", R"({"x":10,"y":10,"w":10,"h":100})", false},
        {"set_control_frame", R"({"id":"f1","x":10,"y":10.4})", R"({"x":10,"y":10,"w":10,"h":100})", true},
        {"set_control_frame", R"({"id":"f1","x":-2.5,"h":null})", R"({"x":-3,"y":10,"w":10,"h":100})", true},
        {"set_control_frame", R"({"id":"f1","x":"left"})", R"(!Invalid value for 'x': "left")", false},
        {"set_control_frame", R"({"id":"nope","x":1})", "!Control not found: 'nope'", false},
        {"set_control_frame", R"({"x":1})", "!Missing argument 'id'", false},
        // A frame in the shape other tools take is refused, not dropped; a null one is absent.
        {"set_control_frame", R"({"id":"f1","frame":{"h":60,"w":60,"x":40,"y":40}})",
         R"(!Invalid value for 'frame': {"h":60,"w":60,"x":40,"y":40})", false},
        {"set_control_frame", R"({"id":"f1","x":40,"frame":[40,40,60,60]})",
         "!Invalid value for 'frame': [40,40,60,60]", false},
        {"set_control_frame", R"({"id":"f1","frame":null})", R"({"x":-3,"y":10,"w":10,"h":100})", false},
    });
    // Takes back the move to x = -3, the last accepted change; the refusals and the null frame
    // after it left no step in between.
    editor->Undo();
    EXPECT_EQ(Frame(fader), R"({"x":10,"y":10,"w":10,"h":100})");
    editor->Undo();
    editor->Undo();
    editor->Undo();
    // Four calls made a step, so the fourth Undo brings back the first width of 50 and empties the
    // history.
    EXPECT_EQ(Frame(fader), R"({"x":10,"y":10,"w":50,"h":100})");
    EXPECT_FALSE(host.document->GetUndoManager().CanUndo());
}

// The properties are applied and answered sorted by name, so "frame" comes before "name" although
// the call gives them the other way round. Together they are one step.
TEST_F(ZBMCPLayoutToolsTest, SetsPropertiesInByteOrderAndAnswersThemInThatOrder) {
    const ToolAnswer answer =
        Call("set_control_properties", R"({"id":"f1","properties":{"name":"main","frame":[1,2,30,40]}})");
    ASSERT_FALSE(answer.failed) << answer.text;
    EXPECT_EQ(MemberNames(answer.Object()), (std::vector<std::string>{"frame", "name"}));
    EXPECT_TRUE(
        JSONEqual(answer.Value(), ParseJSON(R"({"frame":{"x":1,"y":2,"w":30,"h":40},"name":"main"})")));
    EXPECT_EQ(fader->GetName(), "main");
    editor->Undo();
    EXPECT_EQ(fader->GetName(), "fader1");
    EXPECT_EQ(Frame(fader), R"({"x":10,"y":10,"w":50,"h":100})");
    // A single Undo brought back both name and frame, so nothing may be left to undo.
    EXPECT_FALSE(host.document->GetUndoManager().CanUndo());

    // Setting a name the control already has succeeds without a step. An unknown property refuses
    // the whole call, and properties such as metaCreator are sent to the tool that owns them.
    Run({
        {"set_control_properties", R"({"id":"f1","properties":{"name":"fader1"}})", R"({"name":"fader1"})",
         false},
        {"set_control_properties", R"({"id":"f1","properties":{"name":"x","nope":1}})",
         "!Unknown property 'nope' for control 'f1' (FADER)", false},
        {"set_control_properties", R"({"id":"f1","properties":{"metaCreator":"me"}})",
         "!Use set_document_meta to change 'metaCreator'", false},
        {"set_control_properties", R"({"id":"f1"})", "!Missing argument 'properties'", false},
        {"set_control_properties", R"({"id":"f1","properties":5})",
         "!Invalid value for 'properties', expected an object", false},
        {"set_control_properties", R"({"id":"nope","properties":{}})", "!Control not found: 'nope'", false},
    });
    // In the call with "nope", "name" sorts first and is valid by itself, so this shows that it
    // did not stay applied.
    EXPECT_EQ(fader->GetName(), "fader1");
}

// A script that does not compile is still stored and the call does not fail; the error is told in
// scriptStatus beside the property. The caller gets that status even when the text is the same as
// before.
TEST_F(ZBMCPLayoutToolsTest, AScriptAnswersItsCompileStateAlsoWhenUnchanged) {
    ToolAnswer broken;
    // The flag is the step expected of each round: the first call changes the script, the second
    // sends the same text and must leave the history alone.
    for (const bool step : {true, false}) {
        const v::UndoableAction* top = Top();
        broken = Call("set_control_properties", R"({"id":"f1","properties":{"script":"x = ("}})");
        ASSERT_FALSE(broken.failed) << broken.text;
        EXPECT_EQ(Top() != top, step);
        EXPECT_EQ(MemberNames(broken.Object()), (std::vector<std::string>{"script", "scriptStatus"}));
        const Poco::JSON::Object::Ptr status = broken.Object()->getObject("scriptStatus");
        EXPECT_FALSE(status->getValue<bool>("ok"));
        EXPECT_EQ(status->getValue<int>("line"), 1);
    }
    const ToolAnswer fixed = Call("set_control_properties", R"({"id":"f1","properties":{"script":"x = 1"}})");
    EXPECT_TRUE(JSONEqual(fixed.Value(), ParseJSON(R"({"script":"x = 1","scriptStatus":{"ok":true}})")))
        << fixed.text;
}

// Each type's value takes the texts that convert to it and refuses the others.
TEST_F(ZBMCPLayoutToolsTest, AValueTextIsCheckedAgainstTheValuesType) {
    struct Case {
        ValueType::Type type;
        // Raw JSON that is pasted into the message, so a text carries its own quotes while false
        // and 0.5 stand bare.
        const char* current;
        // A value that is taken must both answer without an error and leave a step; a refused one
        // must do neither.
        bool taken;
    };
    // The same text can be good for one type and bad for another: "nan" is an ordinary STRING but
    // no INTEGER. "1e400" is a well-formed number too large for a float, and a rectangle needs
    // four parts.
    const Case cases[] = {
        {ValueType::BOOLEAN, R"("yes")", true},
        {ValueType::BOOLEAN, "false", true},
        {ValueType::BOOLEAN, R"("maybe")", false},
        {ValueType::INTEGER, R"("12")", true},
        {ValueType::INTEGER, R"("twelve")", false},
        {ValueType::INTEGER, R"("nan")", false},
        {ValueType::FLOAT, "0.5", true},
        {ValueType::FLOAT, R"("1e400")", false},
        {ValueType::STRING, R"("")", true},
        {ValueType::STRING, R"("nan")", true},
        {ValueType::RECTANGLE, R"("1;2;3;4")", true},
        {ValueType::RECTANGLE, R"("1;2")", false},
    };
    for (const Case& c : cases) {
        // The old entry has to go first, because emplace leaves an existing key alone and the
        // value would keep the type of the previous case.
        fader->GetValueMap().erase("extra");
        fader->GetValueMap().emplace("extra", ZBControlValue(c.type));
        const v::UndoableAction* top = Top();
        // The message is put together as text to keep each case's JSON exactly as written. The
        // three closing braces end the arguments, the params and the message.
        const std::string answer = server.HandleMessage(
            std::string(
                R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"set_control_value",)") +
            R"("arguments":{"id":"f1","key":"extra","current":)" + c.current + "}}}");
        const std::string label = ValueType::ToString(c.type) + " " + c.current;
        EXPECT_EQ(answer.find(R"("isError":true)") == std::string::npos, c.taken) << label << " " << answer;
        EXPECT_EQ(Top() != top, c.taken) << label;
    }
}

// Any field given makes a step, even when it equals the value held, unlike a frame or a property.
// The fields of one call succeed or fail together and form one step.
TEST_F(ZBMCPLayoutToolsTest, AValueEditRecordsEveryFieldGivenUnderTheValuesLockRules) {
    const std::string key = fader->GetPrimaryValueName();
    // The fields are appended right after the key, so a non-empty text has to begin with its own
    // comma.
    auto args = [&](const std::string& fields) {
        return R"({"id":"f1","key":")" + key + "\"" + fields + "}";
    };
    // Builds the whole answer, so a field that changes without being asked for fails the
    // comparison too.
    auto value = [&](const char* current, const char* defaultValue, bool locked, bool tied, int pull) {
        return std::string(R"({"type":"FLOAT","current":)") + current + R"(,"default":)" + defaultValue +
               R"(,"locked":)" + (locked ? "true" : "false") + R"(,"lockedDefaultCurrent":)" +
               (tied ? "true" : "false") + R"(,"pullDefault":)" + std::to_string(pull) + "}";
    };
    // Set directly and not by a tool, so this start value is not a step in the history.
    fader->GetValueMap().at(key).Set<float>(0.25f);
    // The locks are applied before the values: locking together with current 0.75 leaves 0.5,
    // while unlocking together with it lets 0.75 in. With lockedDefaultCurrent on, setting current
    // to 0.125 moves the default there as well. The pull is held within 0 to 100, so 150 becomes
    // 100 and -3 becomes 0.
    Run({
        {"set_control_value", args(""), value("0.25", "0", false, false, 0), false},
        {"set_control_value", args(R"(,"current":0.25)"), value("0.25", "0", false, false, 0), true},
        {"set_control_value", args(R"(,"current":"0.5","default":1)"), value("0.5", "1", false, false, 0),
         true},
        {"set_control_value", args(R"(,"pullDefault":150)"), value("0.5", "1", false, false, 100), true},
        {"set_control_value", args(R"(,"pullDefault":-3)"), value("0.5", "1", false, false, 0), true},
        {"set_control_value", args(R"(,"locked":true,"current":0.75)"), value("0.5", "1", true, false, 0),
         true},
        {"set_control_value", args(R"(,"locked":false,"current":0.75)"), value("0.75", "1", false, false, 0),
         true},
        {"set_control_value", args(R"(,"lockedDefaultCurrent":true,"current":0.125)"),
         value("0.125", "0.125", false, true, 0), true},
        {"set_control_value", args(R"(,"lockedDefaultCurrent":false,"current":{})"),
         "!Invalid value for 'current', expected a string", false},
        {"set_control_value", args(R"(,"locked":true,"pullDefault":"many")"),
         R"(!Invalid value for 'pullDefault': "many")", false},
        // A text that does not convert to the value's type, or reads as a NaN or an infinity, fails
        // and takes back the fields before it.
        {"set_control_value", args(R"(,"current":"abc")"), R"(!Invalid value for 'current': "abc")", false},
        {"set_control_value", args(R"(,"current":"nan")"), R"(!Invalid value for 'current': "nan")", false},
        {"set_control_value", args(R"(,"current":"-inf")"), R"(!Invalid value for 'current': "-inf")", false},
        {"set_control_value", args(R"(,"current":"")"), R"(!Invalid value for 'current': "")", false},
        {"set_control_value", args(R"(,"current":true)"), "!Invalid value for 'current': true", false},
        {"set_control_value", args(R"(,"pullDefault":5,"default":"inf")"),
         R"(!Invalid value for 'default': "inf")", false},
        {"set_control_value", R"({"id":"f1","key":"nope","current":1})",
         "!Unknown value 'nope' for control 'f1' (FADER)", false},
        {"set_control_value", R"({"id":"f1"})", "!Missing argument 'key'", false},
        {"set_control_value", R"({"key":"x"})", "!Missing argument 'id'", false},
    });
    // The refused calls took back their first fields too.
    EXPECT_EQ(fader->GetValueMap().at(key).GetDefaultPull(), 0);
    // A refused call had set this to false next to an invalid current, so it is true only if that
    // call was taken back whole.
    EXPECT_TRUE(fader->GetValueMap().at(key).IsLockedDefaultCurrent());
    // The last accepted call changed the tie, the current and the default in one step. One Undo
    // therefore unties them and puts current back from 0.125 to 0.75.
    editor->Undo();
    EXPECT_FALSE(fader->GetValueMap().at(key).IsLockedDefaultCurrent());
    EXPECT_EQ(fader->GetValueMap().at(key).ToString(), "0.75");
}

} // namespace
