/*
 * Runs short Lua snippets in the scripts of a small document's controls and checks what they
 * return, which errors and log lines they cause, and how the C++ side changed. The fixture builds
 * the control tree and loads a script into the fader. Run executes a chunk there, Eval wraps an
 * expression around it, and ExpectAll and ExpectErrors feed tables of cases through these two.
 * Globals set by one snippet stay in that control's Lua state for later ones. The last tests leave
 * the snippets and convert messages or copy values straight on Lua stacks.
 */
#include "connections/ZBConnections.h"
#include "connections/ZBConnections_testutil.h"
#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "lua/ZBLua.h"
#include "model/ZBControl.h"
#include "model/ZBScript.h"
#include "model/ZBScriptLog_testutil.h"
#include "routing/ZBRouter.h"
#include "scriptapi/ZBCopyLuaValue.h"
#include "scriptapi/ZBPointerSource.h"
#include "scriptapi/ZBScriptAPI_testutil.h"
#include "v_net/v_OSC.h"

#include <Poco/Net/SocketAddress.h>
#include <gtest/gtest.h>
#include <osc/OscOutboundPacketStream.h>

#include <string>
#include <vector>

namespace {

// Several expected values are worked out from these two. A pointer at (15, 30) reads as (5, 10)
// relative to this frame, and the colour prints as (0.5, 0.5, 0.5, 1) because two numbers mean a
// grey level and an alpha.
const v::Rectangle<float> kFrame(10, 20, 100, 50);
const v::ColorRGBA kColor(0.5f, 1.0f);

// Appends to the parent, so the order of the calls decides the index under which scripts find the
// control. The returned reference keeps the control alive beside the parent's own, so a test that
// wants it gone has to release both.
ZBControl::Ptr Add(ZBControl::Ptr parent, ZBControlType::Type type, const std::string& name) {
    ZBControl::Ptr control(new ZBControl(type, kFrame, kColor));
    control->SetName(name);
    parent->AddChild(control);
    return control;
}

// Strips the chunk position ([string "..."]:1: ) from a message and cuts the traceback.
std::string Message(const std::string& error) {
    // Without a newline, find gives npos and substr keeps the whole text.
    std::string text = error.substr(0, error.find('\n'));
    const size_t at = text.find("]:");
    // An error raised without a chunk position comes back unchanged apart from the cut traceback.
    if (at == std::string::npos)
        return text;
    // Searching from behind "]:" skips colons inside the quoted chunk. From [string "return x"]:1:
    // No such value, the search starts at the line number, finds the ": " after it, and "No such
    // value" is left.
    const size_t colon = text.find(": ", at + 2);
    return colon == std::string::npos ? text : text.substr(colon + 2);
}

// The documents' environment, answering the pointer source a test gives it (none by default), as
// the application's answers its play view's.
class PointerEnvironment : public TestEnvironment, public ZBPointerSourceOwner {
public:
    // Hands out a borrowed pointer. The test that sets it owns the source and has to keep it alive
    // for as long as scripts may read pointers.
    const ZBPointerSource* GetPointerSource() const override { return pointers; }
    const ZBPointerSource* pointers = nullptr;
};

// A document running in control-surface mode:
//   root
//   ├─ fader "fader"
//   ├─ group "group"
//   │   ├─ label "x"
//   │   └─ group "inner"
//   │       └─ button "x"
//   └─ box "x"
// Snippets run in the fader's script; the script log is open.
class ZBLuaAPITest : public ::testing::Test {
protected:
    // Builds the tree from the top down. Fader, group and box become children 1, 2 and 3 of the
    // root, and many expectations below name them by these numbers.
    void SetUp() override {
        // Set before the fader's script is loaded, so the log is in place by the time a snippet
        // can cause a warning.
        environment.scriptLog = &log;
        root = document->GetRoot();
        root->SetName("root");
        fader = Add(root, ZBControlType::FADER, "fader");
        group = Add(root, ZBControlType::GROUP, "group");
        label = Add(group, ZBControlType::LABEL, "x");
        inner = Add(group, ZBControlType::GROUP, "inner");
        button = Add(inner, ZBControlType::BUTTON, "x");
        box = Add(root, ZBControlType::BOX, "x");
        // The source is only a Lua comment. It is loaded so that the fader has a compiled script
        // without errors, in whose state Run can execute snippets.
        Load(*fader, "-- the fader's script");
    }
    void TearDown() override {
        // The action is a static shared by all tests, so a test that switched it to ERROR or
        // IGNORE would otherwise change the outcome of the next one.
        ZBScript::InvalidAccessAction = ZBScript::InvalidAccess::WARN;
        // A script still current here would mean that some ZBScriptScope was not left properly,
        // for instance after a Lua error or a nested callback.
        EXPECT_EQ(ZBScript::GetCurrent(), nullptr);
    }

    // Replaces the control's script and demands that it compiled and ran without error. It returns
    // void because the ASSERT macros need that; a failed one leaves this helper but not the
    // calling test.
    static void Load(ZBControl& control, const std::string& source) {
        control.GetScriptRuntime().SetSource(source);
        control.GetScriptRuntime().Compile(true);
        ASSERT_TRUE(control.GetScriptRuntime().IsLoaded());
        // A status of -1 means that no error is recorded; Lua's own codes are zero or positive.
        ASSERT_EQ(control.GetScriptRuntime().GetErrorStatus(), -1)
            << control.GetScriptRuntime().GetErrorText();
    }

    // Runs a chunk in the control's script, as the script's own code; "" or the error message.
    static std::string Run(ZBControl& control, const std::string& code, std::string* result = nullptr) {
        ZBScript& script = control.GetScriptRuntime();
        std::string message;
        // Makes the script the current one while the chunk runs, so that warnings name its
        // control. The scope ends on each way out of Run, which TearDown relies on.
        ZBScriptScope scope(&script);
        // Two layers of protection: PCall catches the errors of the snippet itself, and this outer
        // call catches those raised around it, for example while the result is turned into text.
        // The outer kind is marked "protect: " so that it can't pass for a script error.
        const int outer = ZBLua::Protect(
            script.GetLuaState(),
            [&](lua_State* S) {
                // Loading can fail too, with a syntax error, and then the call is skipped. Either
                // way one value is left on the stack: the result, or the error message.
                int status = ZBLua::Load(S, code);
                if (status == 0)
                    status = ZBLua::PCall(S, 0, 1);
                if (status != 0)
                    message = ZBLua::ToText(S, -1);
                else if (result != nullptr)
                    *result = ZBLua::ToText(S, -1);
                // Removes that one value, so repeated snippets leave the stack at the height they
                // found it.
                lua_pop(S, 1);
            },
            &message);
        if (outer != 0)
            return "protect: " + message;
        // A success leaves the message empty, and Message returns an empty text unchanged, so ""
        // stands for no error.
        return Message(message);
    }
    // Needs the fader to be alive. Tests that release it go on with the overload that takes a
    // control.
    std::string Run(const std::string& code) { return Run(*fader, code); }

    // tostring of an expression evaluated in the fader's script, or "error: " and the message.
    std::string Eval(const std::string& expression) {
        std::string result;
        const std::string error = Run(*fader, "return tostring(" + expression + ")", &result);
        return error.empty() ? result : "error: " + error;
    }

    // Returns a copy, so a comparison isn't disturbed by lines logged later.
    std::vector<std::string> Lines() const { return {log.GetLines().begin(), log.GetLines().end()}; }

    struct Case {
        std::string expression;
        std::string expected;
    };
    void ExpectAll(const std::vector<Case>& cases) {
        // Cases run in order in the same Lua state, and a failed one doesn't stop the rest. The
        // expression is printed with a failure because the line number would point here for all of
        // them.
        for (const Case& c : cases)
            EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    }
    // Here the code is a chunk of statements and not an expression, so assignments can be tested.
    // The message is compared after Message has removed the chunk position.
    struct ErrorCase {
        const char* code;
        std::string message;
    };
    void ExpectErrors(const std::vector<ErrorCase>& cases) {
        for (const ErrorCase& c : cases)
            EXPECT_EQ(Run(c.code), c.message) << c.code;
    }

    // The order of these members matters. Each is destroyed before those declared above it, so the
    // controls go first, then the document, then the environment that made it, and the log last,
    // since scripts may write to it until then.
    zbtest::RecordingScriptLog log;
    // The document's scripts get the script API and write to the log (SetUp).
    zbtest::WithScriptAPI<PointerEnvironment> environment;
    // Its initialiser calls the environment, which therefore has to be declared first.
    v::RefPtr<ZBDocument> document{environment.MakeDocument()};
    ZBControl::Ptr root, fader, group, label, inner, button, box;
};

// The error expected when a call's arguments, by number or by type, fit none of the overloads
// offered to Lua.
const std::string kNoMatch = ZBLua::kNoMatchingFunction;

// Checks construction, arithmetic, field aliases and equality of the vector types. One number
// fills all components, a plain number may stand on either side of an operator, and operators work
// component by component: 8 / Vec2(2, 4) gives (4, 2).
TEST_F(ZBLuaAPITest, Vectors) {
    // Some results follow from floating-point rules. Dividing by a zero component gives inf,
    // normalizing a zero vector gives NaN, which the case detects by n.x ~= n.x, and two vectors
    // with NaN in the same place are unequal. Aliases reach the same storage: r is x, t is y, p is
    // the third component, and q and a are both the fourth, hence 4 + 4 = 8.
    ExpectAll({
        {"Vec2()", "(0.000000,0.000000)"},
        {"Vec3(7)", "(7.000000,7.000000,7.000000)"},
        {"Vec2(Vec2(1, 2))", "(1.000000,2.000000)"},
        {"Vec4(1, 2, 3, 4)", "(1.000000,2.000000,3.000000,4.000000)"},
        {"Vec3.new(1, 2, 3)", "(1.000000,2.000000,3.000000)"},
        {"Vec3(1, 2, 3) * 2", "(2.000000,4.000000,6.000000)"},
        {"2 - Vec2(1, 3)", "(1.000000,-1.000000)"},
        {"8 / Vec2(2, 4)", "(4.000000,2.000000)"},
        {"Vec2(1, 2) + Vec2(3, 4)", "(4.000000,6.000000)"},
        {"Vec2(1, 2) - 1", "(0.000000,1.000000)"},
        {"Vec2(1, 2) * Vec2(3, 4)", "(3.000000,8.000000)"},
        {"Vec2(1, 2) / Vec2(0, 1)", "(inf,2.000000)"},
        {"Vec3(0.5, 0, -1)", "(0.500000,0.000000,-1.000000)"},
        {"Vec2(3, 4):length()", "5"},
        {"Vec2(3, 4):normalize()", "(0.600000,0.800000)"},
        {"(function() local n = Vec2(0, 0):normalize() return n.x ~= n.x end)()", "true"},
        {"Vec4(1, 2, 3, 4) == Vec4(1, 2, 3, 4)", "true"},
        {"Vec4(1, 2, 3, 4) == Vec4(1, 2, 3, 5)", "false"},
        {"Vec2(0/0, 1) == Vec2(0/0, 1)", "false"},
        {"(function() local v = Vec2(1, 2) v.r = 5 return v.x end)()", "5"},
        {"(function() local v = Vec2(1, 2) v.t = 5 return v end)()", "(1.000000,5.000000)"},
        {"Vec3(1, 2, 3).p", "3"},
        {"Vec4(1, 2, 3, 4).q + Vec4(1, 2, 3, 4).a", "8"},
        {"Vec2(1, 2).z", "nil"},
        // Numbers are stored as floats.
        {"Vec2(0.1, 0).x == 0.1", "false"},
    });
    // The number of arguments has to be one, the full size, or none, and sizes don't mix in an
    // operator. The last cases tell three kinds of failed write apart: a name the type lacks, a
    // component given the wrong type, and a method name, which is read-only.
    ExpectErrors({
        {"Vec2(1, 2, 3)", kNoMatch},
        {"Vec3(1, 2)", kNoMatch},
        {"Vec2('a')", kNoMatch},
        {"Vec2(Vec3(1))", kNoMatch},
        {"local v = Vec2(1, 2) + Vec3(1)", kNoMatch},
        {"local v = Vec2(1, 2) + {}", kNoMatch},
        {"local v = Vec2() v.z = 1", ZBLua::kNoNewIndex},
        {"local v = Vec2() v.x = 'a'", "stack index 2, expected number, received string"},
        {"local v = Vec2() v.length = 1", ZBLua::kReadOnly},
    });
}

// Covers the other value types and the global helpers. A colour from one number uses it for alpha
// too, two numbers are grey and alpha, and three leave alpha at 1. Arithmetic includes alpha, so 1
// - Color(0.25, 1) ends with alpha 0.
TEST_F(ZBLuaAPITest, ColoursRectanglesAndFunctions) {
    // Hex digits are read in pairs and divided by 255: 80 is 128 / 255 = 0.501961 and 40 is 64 /
    // 255 = 0.250980. Two digits give an opaque grey, four a grey with alpha, and text that can't
    // be read gives the clear colour, not an error. Back to hex, 0.5 becomes 127.5 and rounds up
    // to 80. Rectangle edges count as inside. With swapped limits clamp returns the upper one, so
    // clamp(0.5, 1, 0) is 0.
    ExpectAll({
        {"Color()", "(0.000000,0.000000,0.000000,0.000000)"},
        {"Color(0.5)", "(0.500000,0.500000,0.500000,0.500000)"},
        {"Color(0.5, 1)", "(0.500000,0.500000,0.500000,1.000000)"},
        {"Color(1, 0, 0)", "(1.000000,0.000000,0.000000,1.000000)"},
        {"Color(Color(1, 2, 3, 4)).a", "4"},
        {"Color(0.5) + Color(0.25)", "(0.750000,0.750000,0.750000,0.750000)"},
        {"Color(1) * 2", "(2.000000,2.000000,2.000000,2.000000)"},
        {"1 - Color(0.25, 1)", "(0.750000,0.750000,0.750000,0.000000)"},
        {"Color(1, 2, 3, 4) / Color(2)", "(0.500000,1.000000,1.500000,2.000000)"},
        {"Color(1, 2, 3, 4) == Color(1, 2, 3, 4)", "true"},
        {"Color.fromHexString('#FF8000')", "(1.000000,0.501961,0.000000,1.000000)"},
        {"Color.fromHexString('80')", "(0.501961,0.501961,0.501961,1.000000)"},
        {"Color.fromHexString('8040')", "(0.501961,0.501961,0.501961,0.250980)"},
        {"Color.fromHexString('F')", "(0.000000,0.000000,0.000000,0.000000)"},
        {"Color.fromHexString('#GG0000')", "(0.000000,0.000000,0.000000,0.000000)"},
        {"Color(1, 0.5, 0, 1):toHexString()", "FF8000FF"},
        {"Colors.orange", "(1.000000,0.500000,0.000000,1.000000)"},
        {"Colors.violet", "(0.500000,0.000000,1.000000,1.000000)"},
        {"Colors.darkGray", "(0.250000,0.250000,0.250000,1.000000)"},
        {"Colors.clear + Colors.white", "(1.000000,1.000000,1.000000,1.000000)"},
        {"Rectangle()", "(0.000000,0.000000,0.000000,0.000000)"},
        {"Rectangle(10, 20)", "(0.000000,0.000000,10.000000,20.000000)"},
        {"Rectangle(Rectangle(1, 2, 3, 4)).h", "4"},
        {"Rectangle(10, 20):contains(10, 20)", "true"},
        {"Rectangle(0, 0, 10, 10):contains(-0.001, 5)", "false"},
        {"Rectangle(0, 0, 10, 10):contains(5, 10.001)", "false"},
        {"math.clamp(5, 0, 1)", "1"},
        {"math.clamp(-1, 0, 1)", "0"},
        {"math.clamp(0.5, 1, 0)", "0"},
        {"math.clamp(0.1, 0, 1) == 0.1", "false"},
        {"type(getMillis())", "number"},
        {"getMillis() <= getMillis()", "true"},
    });
    ExpectErrors({
        {"Color(1, 2, 3, 4, 5)", kNoMatch},
        {"Color('red')", kNoMatch},
        {"Rectangle(5)", kNoMatch},
        {"Rectangle(1, 2, 3)", kNoMatch},
        {"local c = Color(1) + Vec2(1)", kNoMatch},
        {"math.clamp(1, 2)", kNoMatch},
        {"math.clamp('1', 0, 2)", kNoMatch},
        // The shared named colours cannot be changed.
        {"Colors.red.r = 0", ZBLua::kReadOnly},
    });
    // The refused write must not have touched the colour that scripts share.
    EXPECT_EQ(Eval("Colors.red.r"), "1");
}

// Scripts may compare these with plain numbers, so the numeric values are part of the interface
// and are pinned here. A changed C++ enumerator would show up as a failed case.
TEST_F(ZBLuaAPITest, EnumerationsAreReadOnlyNumbers) {
    // A name that isn't offered, such as Shape.NONE or ValueType.COLOR, reads as nil without an
    // error. The MIDI types carry the status byte, for example PITCHBEND as 0xE0 = 224.
    ExpectAll({
        {"ControlType.BOX", "0"},
        {"ControlType.RADIO", "9"},
        {"ControlType.GROUP", "100"},
        {"ControlType.GRID", "102"},
        {"Shape.RECTANGLE", "1"},
        {"Shape.HEXAGON", "6"},
        {"Shape.NONE", "nil"},
        {"OutlineStyle.EDGES", "2"},
        {"ButtonType.TOGGLE_PRESS", "2"},
        {"RadioType.METER", "1"},
        {"Response.RELATIVE", "1"},
        {"PointerState.BEGIN", "0"},
        {"PointerState.END", "3"},
        {"PointerPriority.NEWEST", "1"},
        {"ValueType.STRING", "3"},
        {"ValueType.COLOR", "nil"},
        {"ValueField.DEFAULT", "2"},
        {"ValueProperty.DEFAULT_PULL", "3"},
        {"CursorDisplay.INACTIVE", "2"},
        {"Font.MONOSPACED", "1"},
        {"Orientation.WEST", "3"},
        {"AlignH.LEFT", "1"},
        {"AlignV.TOP", "1"},
        {"AlignV.BOTTOM", "3"},
        {"MIDIMessageType.NOTE_ON == 0x90", "true"},
        {"MIDIMessageType.PITCHBEND", "224"},
        {"MIDIMessageType.SYSTEMRESET", "255"},
        {"MIDIMessageType.UNKNOWN", "0"},
        {"GamepadInput.BUTTON_A", "10"},
        {"GamepadInput.BUTTON_HOME", "20"},
        {"ControlType.NOSUCH", "nil"},
        {"self.type == ControlType.FADER", "true"},
    });
    // Changing an existing name and adding a new one fail with the same message.
    ExpectErrors({
        {"ControlType.BUTTON = 5", ZBLua::kEnumerationReadOnly},
        {"GamepadInput.NEW = 1", ZBLua::kEnumerationReadOnly},
    });
    EXPECT_EQ(Eval("ControlType.BUTTON"), "1");
}

TEST_F(ZBLuaAPITest, ControlMembers) {
    fader->GetPropertiesProxy(); // the members below read the document built in SetUp
    // Fixed members such as type, index and children answer first, and other keys are looked up
    // among the properties. Child indexes start at 1, and the root, having no parent, has index 0.
    // Comparing two controls with == compares the control behind them, so the fader reached
    // through its parent equals self.
    ExpectAll({
        {"self.ID == '" + fader->GetID() + "'", "true"},
        {"self.type", "4"},
        {"self", "Control"},
        {"self == self.parent.children[1]", "true"},
        {"self == root.children[2]", "false"},
        {"root.parent", "nil"},
        {"root.index", "0"},
        {"self.index", "1"},
        {"root.children.group.index", "2"},
        {"self.parent == root", "true"},
        {"self.children", "Children"},
        {"self.properties", "Properties"},
        {"self.values", "Values"},
        {"self.messages", "Messages"},
        {"#self.pointers", "0"},
        // Other keys are properties.
        {"self.name", "fader"},
        {"self.frame", "(10.000000,20.000000,100.000000,50.000000)"},
        {"self.visible", "true"},
        {"self[1] == self.properties[1]", "true"},
    });
    // An assignment through the control ends in the same property that C++ reads.
    EXPECT_EQ(Run("self.name = 'renamed'"), "");
    EXPECT_EQ(fader->GetName(), "renamed");
    EXPECT_EQ(
        Run("self.cornerRadius = 20 self.color = Color(1, 0, 0, 1) self.frame = Rectangle(1, 2, 30, 40)"),
        "");
    EXPECT_FLOAT_EQ(fader->GetPropertyFloat("cornerRadius", 0.0f), 10.0f); // clamped to its range
    EXPECT_EQ(fader->GetColor(), v::ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(fader->GetFrame(), v::Rectangle<float>(1, 2, 30, 40));

    // Kept to prove that the refused writes below left the identity alone.
    const std::string before = fader->GetID();
    // Three different refusals appear here: fixed members are read-only, keys or values of an
    // unfit type match no overload, and a method called with a dot instead of a colon gets no
    // control as its first argument.
    ExpectErrors({
        {"self.ID = 'x'", ZBLua::kReadOnly},
        {"self.type = 1", ZBLua::kReadOnly},
        {"self.children = {}", ZBLua::kReadOnly},
        {"self.notify = 1", ZBLua::kReadOnly},
        {"self[1] = 1", kNoMatch},
        {"self.name = nil", kNoMatch},
        {"self.name = {}", kNoMatch},
        {"local x = self[{}]", kNoMatch},
        {"self.notify()", ZBLua::kNilSelf},
        {"self.getValueField(nil, 'x', 0)", ZBLua::kNilSelf},
    });
    EXPECT_EQ(fader->GetID(), before);
    EXPECT_EQ(fader->GetType(), ZBControlType::FADER);

    // Names the control lacks: reported, nil, nothing created.
    log.Clear();
    EXPECT_EQ(Eval("self.nosuch"), "nil");
    EXPECT_EQ(Run("\nself.nosuch = 1"), "");
    // The write was dropped; an unknown name must not add a property to the control.
    EXPECT_FALSE(fader->HasProperty("nosuch"));
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "CONTROL(renamed) WARNING: 1: No such property or function: 'nosuch'",
                           "CONTROL(renamed) WARNING: 2: No such property or function: 'nosuch'",
                       }));
    EXPECT_EQ(fader->GetScriptRuntime().GetErrorLine(), 1);
}

// The search visits a child, then that child's own children, before the next sibling. With
// recursion the three controls named x therefore come as label, button, box, with the types 2, 1
// and 0.
TEST_F(ZBLuaAPITest, FindFunctions) {
    fader->SetProperty("level", 2.0f); // a FLOAT holding 2
    box->SetProperty("level", 2);      // an INTEGER holding 2
    label->SetProperty("level", 2.5f); // a FLOAT holding 2.5
    // The control that is searched isn't itself a candidate, so self:findByName('fader') finds
    // nothing. Searching for level 2 skips the fader although it comes first, because it holds a
    // FLOAT and the whole number asks for an INTEGER; Lua can't tell 2.0 from 2. A dotted name
    // reaches into another object: parent.name equal to group matches the label and the inner
    // group.
    ExpectAll({
        // Direct children only, unless recursive.
        {"root:findByName('inner') == nil", "true"},
        {"root:findByName('inner', true) == root.children.group.children.inner", "true"},
        {"root:findByName('x') == root.children[3]", "true"},
        {"root:findByName('x', true) == root.children.group.children[1]", "true"},
        {"#root:findAllByName('x')", "1"},
        {"#root:findAllByName('x', true)", "3"},
        {"root:findAllByName('x', true)[2].type", "1"},
        {"root:findAllByName('x', true)[3].type", "0"},
        {"self:findByName('fader') == nil", "true"},
        {"#self:findAllByType(ControlType.BUTTON)", "0"},
        {"root:findByType(ControlType.BUTTON) == nil", "true"},
        {"root:findByType(ControlType.BUTTON, true).name", "x"},
        {"root:findByType(1.5) == root.children[3]", "true"}, // a fraction counts as BOX
        {"#root:findAllByType(ControlType.GROUP, true)", "2"},
        {"root:findByType(-1) == nil", "true"},
        {"root:findByID(self.ID) == self", "true"},
        {"root:findByID(root.children.group.children.inner.ID) == nil", "true"},
        {"root:findByID(root.children.group.children.inner.ID, true).name", "inner"},
        // A whole number selects the integer form, the type must match.
        {"root:findByProperty('level', 2) == root.children[3]", "true"},
        {"root:findByProperty('level', 2.0) == root.children[3]", "true"},
        {"root:findByProperty('level', 2.5) == nil", "true"},
        {"root:findByProperty('level', 2.5, true).type", "2"},
        {"root:findByProperty('name', 'group') == root.children.group", "true"},
        {"root:findByProperty('visible', true) == self", "true"},
        {"#root:findAllByProperty('parent.name', 'group', true)", "2"},
        {"root:findByProperty('color', Color(0.5, 1)) == self", "true"},
        {"root:findByProperty('frame', Rectangle(10, 20, 100, 50)) == self", "true"},
        {"root:findByProperty('frame.w', 100) == self", "true"},
    });
    // Names must be text, the recursive flag a boolean, and property values one of the supported
    // types. A nil value is refused instead of being taken as a search for controls without the
    // property.
    ExpectErrors({
        {"root:findByName()", kNoMatch},
        {"root:findByName(1)", kNoMatch},
        {"root:findByName('x', 1)", kNoMatch},
        {"root:findByType('x')", kNoMatch},
        {"root:findByProperty('level', nil)", kNoMatch},
        {"root:findByProperty('level', {})", kNoMatch},
        {"root:findAllByProperty('level', Vec2(1))", kNoMatch},
    });
}

// A value has several slots: the current one, the last one and the default. The test reads them,
// writes them and does the same for the value's settings.
TEST_F(ZBLuaAPITest, ValueFieldsAndProperties) {
    // Two writes are needed: the second moves 0.25 into the LAST slot and makes 0.5 the current
    // value.
    fader->SetValue("x", 0.25f, ZBValueSource::NONE);
    fader->SetValue("x", 0.5f, ZBValueSource::NONE);
    // A slot number outside the enumeration gives nil, and so does a fraction like 0.5, which
    // isn't cut down to 0. Unknown value names read as nil as well.
    ExpectAll({
        {"self:getValueField('x', ValueField.CURRENT)", "0.5"},
        {"self:getValueField('x', ValueField.LAST)", "0.25"},
        {"self:getValueField('x', ValueField.DEFAULT)", "0"},
        {"self:getValueField('x', 3)", "nil"},
        {"self:getValueField('x', 0.5)", "nil"},
        {"self:getValueField('nosuch', 0)", "nil"},
        {"self:getValueField('touch', 0)", "false"},
        {"self:getValueProperty('x', ValueProperty.TYPE)", "2"},
        {"self:getValueProperty('x', ValueProperty.LOCKED)", "false"},
        {"self:getValueProperty('x', ValueProperty.DEFAULT_PULL)", "0"},
        {"self:getValueProperty('x', 4)", "nil"},
        {"self:getValueProperty('nosuch', 0)", "nil"},
    });
    // LAST can't be written by a script. The call raises no error, but the slot keeps 0.25.
    EXPECT_EQ(Run("self:setValueField('x', ValueField.LAST, 1)"), "");
    EXPECT_FLOAT_EQ(fader->GetValueMap().at("x").GetFloat(ValueField::LAST), 0.25f);
    EXPECT_EQ(Run("self:setValueField('x', ValueField.DEFAULT, 0.75)"), "");
    EXPECT_FLOAT_EQ(fader->GetValueMap().at("x").GetFloat(ValueField::DEFAULT), 0.75f);
    // Changing the default leaves the current value where it was.
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 0.5f);
    EXPECT_EQ(Run("self:setValueField('x', ValueField.CURRENT, 1)"), "");
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 1.0f);
    // A table can't be converted to a number, so the call is dropped without an error and the
    // default stays at 0.75.
    EXPECT_EQ(Run("self:setValueField('x', ValueField.DEFAULT, {})"), "");
    EXPECT_FLOAT_EQ(fader->GetValueMap().at("x").GetFloat(ValueField::DEFAULT), 0.75f);

    // The pull is held between 0 and 100, so 250 becomes 100 and -3 becomes 0. Fractions are cut
    // and not rounded: 42.9 gives 42.
    EXPECT_EQ(Run("self:setValueProperty('x', ValueProperty.DEFAULT_PULL, 250)"), "");
    EXPECT_EQ(fader->GetValueMap().at("x").GetDefaultPull(), 100);
    EXPECT_EQ(Run("self:setValueProperty('x', ValueProperty.DEFAULT_PULL, -3)"), "");
    EXPECT_EQ(fader->GetValueMap().at("x").GetDefaultPull(), 0);
    EXPECT_EQ(Run("self:setValueProperty('x', ValueProperty.DEFAULT_PULL, 42.9)"), "");
    EXPECT_EQ(fader->GetValueMap().at("x").GetDefaultPull(), 42);
    // LOCKED follows Lua's idea of truth, so the number 1 locks the value and nil, further down,
    // unlocks it.
    EXPECT_EQ(Run("self:setValueProperty('x', ValueProperty.LOCKED, 1)"), "");
    EXPECT_TRUE(fader->GetValueMap().at("x").IsLocked());
    EXPECT_EQ(Eval("self:getValueProperty('x', ValueProperty.LOCKED)"), "true");
    // Locked: the current slot refuses script writes.
    EXPECT_EQ(Run("self.values.x = 0"), "");
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 1.0f);
    EXPECT_EQ(Run("self:setValueProperty('x', ValueProperty.LOCKED, nil)"), "");
    EXPECT_FALSE(fader->GetValueMap().at("x").IsLocked());
    // The type can be read but not changed; the write is ignored without an error.
    EXPECT_EQ(Run("self:setValueProperty('x', ValueProperty.TYPE, 3)"), "");
    EXPECT_EQ(fader->GetValueMap().at("x").GetType(), ValueType::FLOAT);

    log.Clear();
    EXPECT_EQ(Run("self:setValueField('nosuch', ValueField.DEFAULT, 1)\n"
                  "self:setValueProperty('nosuch', ValueProperty.LOCKED, true)\n"
                  "self:setValueProperty('nosuch', ValueProperty.TYPE, true)"),
              "");
    // Three statements but two warnings: writing the TYPE of a missing value says nothing, as that
    // write has no effect in the first place.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"CONTROL(fader) WARNING: 1: No such value: 'nosuch'",
                                                 "CONTROL(fader) WARNING: 2: No such value: 'nosuch'"}));
    // The index in the message counts the control as argument 1, so the name is argument 2 and the
    // slot number argument 3.
    ExpectErrors({
        {"self:getValueField(1, 0)", "stack index 2, expected string, received number"},
        {"self:getValueField('x')", "stack index 3, expected number, received no value"},
        {"self:setValueProperty('x', 'LOCKED', true)", "stack index 3, expected number, received string"},
    });
}

// The proxy can be read by name or by position. Positions follow the sorted order of the property
// map, so they shift when a property is added.
TEST_F(ZBLuaAPITest, PropertiesProxy) {
    // The count is taken from the control and not written as a number, so a new built-in property
    // doesn't break the length checks.
    const ZBControl::PropertyMap& properties = fader->GetProperties();
    const std::string count = std::to_string(properties.size());
    // An index gives the property's value and keys gives the name at the same position. The keys
    // table is built again for each read, so two reads are different tables and a script can't
    // reach the control through one.
    ExpectAll({
        {"#self.properties", count},
        {"#self.properties.keys", count},
        {"self.properties[1]", "true"}, // "background" sorts first
        {"self.properties.keys[1]", "background"},
        {"self.properties.keys[2]", "bar"},
        {"self.properties.keys[3]", "barDisplay"},
        {"self.properties.keys[#self.properties]", properties.rbegin()->first},
        {"self.properties.name", "fader"},
        {"self.properties.gridSteps", "13"},
        {"self.properties.cornerRadius", "1"},
        {"self.properties.color", "(0.500000,0.500000,0.500000,1.000000)"},
        {"self.properties['frame']", "(10.000000,20.000000,100.000000,50.000000)"},
        {"self.properties.keys ~= self.properties.keys", "true"},
    });

    log.Clear();
    // Position 0 and the position after the last one are both outside the range. A dotted path
    // isn't followed here, in contrast to findByProperty.
    ExpectAll({
        {"self.properties[0]", "nil"},
        {"self.properties[#self.properties + 1]", "nil"},
        {"self.properties['frame.x']", "nil"},
    });
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "CONTROL(fader) WARNING: 1: No such property or function at index: '0'",
                           "CONTROL(fader) WARNING: 1: No such property or function at index: '" +
                               std::to_string(properties.size() + 1) + "'",
                           "CONTROL(fader) WARNING: 1: No such property or function: 'frame.x'",
                       }));

    // Six setter forms, each converting into the property's own type.
    EXPECT_EQ(Run("self.properties.gridSteps = 5.6 self.properties.visible = false "
                  "self.properties.tag = 12 self.properties.cornerRadius = '2.5'"),
              "");
    // A number written to an INTEGER property is rounded: 5.6 becomes 6. The same line of script
    // turned 12 into text for the tag and the text 2.5 into a number for the corner radius.
    EXPECT_EQ(fader->GetPropertyInt("gridSteps", 0), 6);
    EXPECT_FALSE(fader->GetPropertyBool("visible", true));
    EXPECT_EQ(fader->GetPropertyString("tag", ""), "12");
    EXPECT_FLOAT_EQ(fader->GetPropertyFloat("cornerRadius", 0.0f), 2.5f);
    // Writing by position is refused even with a value that would fit, while reading by position
    // is allowed.
    ExpectErrors({
        {"self.properties[1] = true", kNoMatch},
        {"self.properties.tag = nil", kNoMatch},
        {"self.properties.tag = Vec2(1)", kNoMatch},
        {"self.properties.keys = {}", ZBLua::kReadOnly},
    });
}

// A script that reads a control's properties and values changes nothing of it: its revision and
// its layout revision stay, so nothing drawn from it is drawn again for a read. A write moves them.
TEST_F(ZBLuaAPITest, ReadsThroughTheProxiesLeaveTheControlUnchanged) {
    // Both revisions are noted after SetUp, because building the control has already moved them.
    const std::uint64_t revision = fader->GetRevision();
    const std::uint64_t layout = fader->GetLayoutRevision();
    // Goes through the four ways of reading each proxy: by name, by position, by length and by
    // keys. None of them may count as a change.
    EXPECT_EQ(Run("local a = self.properties.name local b = self.properties[1] "
                  "local c = #self.properties local d = self.properties.keys "
                  "local e = self.values.x local f = self.values[1] local g = #self.values "
                  "local h = self.values.keys"),
              "");
    EXPECT_EQ(fader->GetRevision(), revision);
    EXPECT_EQ(fader->GetLayoutRevision(), layout);
    EXPECT_EQ(Run("self.properties.tag = 'moved'"), "");
    EXPECT_NE(fader->GetRevision(), revision);
}

// Colours and rectangles read from a property are bound to it: the Lua object and the property
// show the same data until the control goes.
TEST_F(ZBLuaAPITest, BoundColourAndRectangleProperties) {
    // Clears the mark left by building the document, so that IsChanged tells below whether a write
    // went through the change handling.
    fader->SetChanged(false);
    // A component write changes the stored property in place, without change handling.
    EXPECT_EQ(Run("self.properties.color.r = 1"), "");
    EXPECT_EQ(fader->GetColor(), v::ColorRGBA(1.0f, 0.5f, 0.5f, 1.0f));
    EXPECT_FALSE(fader->IsChanged());
    // The binding survives being stored in a local variable; writing the width through f moves the
    // control's own frame to 33.
    EXPECT_EQ(Run("local f = self.frame f.w = 33"), "");
    EXPECT_EQ(fader->GetFrame().w, 33.0f);
    // The object follows later changes of the property; a whole assignment goes through the setter.
    EXPECT_EQ(Run("kept = self.color"), "");
    fader->SetProperty("color", v::ColorRGBA(0, 0, 1, 1));
    EXPECT_EQ(Eval("kept"), "(0.000000,0.000000,1.000000,1.000000)");
    EXPECT_EQ(Run("self.properties.color = Color(1, 0, 0, 1)"), "");
    // Shows the difference from the component write above: assigning a whole colour goes through
    // the setter and marks the control as changed.
    EXPECT_TRUE(fader->IsChanged());
    EXPECT_EQ(Eval("kept.r + kept.b"), "1");
    // A copy is independent.
    EXPECT_EQ(Run("copy = Color(self.color) copy.g = 1"), "");
    EXPECT_EQ(fader->GetColor(), v::ColorRGBA(1, 0, 0, 1));
    // Assigning the property its own object.
    EXPECT_EQ(Run("self.color = self.color"), "");
    EXPECT_EQ(fader->GetColor(), v::ColorRGBA(1, 0, 0, 1));

    // Once the control is gone the object keeps the value it showed last.
    Load(*box, "-- the box's script");
    // RemoveChild needs the address after this point, while the reference in the fixture has to be
    // released for the control to be destroyed.
    ZBControl* raw = fader.get();
    EXPECT_EQ(Run(*box, "held = root.children.fader.color"), "");
    root->RemoveChild(raw);
    fader = nullptr;
    // Writing to the detached object works on the value it kept: (1, 0, 0, 1) becomes (1, 1, 0,
    // 1), as the check below shows.
    EXPECT_EQ(Run(*box, "held.g = 1 return tostring(held)"), "");
    std::string text;
    EXPECT_EQ(Run(*box, "return tostring(held)", &text), "");
    EXPECT_EQ(text, "(1.000000,1.000000,0.000000,1.000000)");
}

TEST_F(ZBLuaAPITest, ValuesProxy) {
    // These go straight into the map and not through a setter, which gives the fader five values
    // together with its own x and touch.
    fader->GetValueMap().emplace("zeta", ZBControlValue(ValueType::STRING));
    fader->GetValueMap().emplace("count", ZBControlValue(ValueType::INTEGER));
    fader->GetValueMap().emplace("tint", ZBControlValue(ValueType::COLOR));
    // Keys are sorted, except that touch stands at the end: without this it would come before x.
    // The same order holds for positions, so index 3 is x and index 5 is touch.
    ExpectAll({
        {"#self.values", "5"},
        {"table.concat(self.values.keys, ',')", "count,tint,x,zeta,touch"},
        {"self.values[3]", "0"},
        {"self.values[5]", "false"},
        {"self.values.zeta", ""},
        {"self.values.tint", "nil"}, // no Lua form, no report
    });
    EXPECT_EQ(Lines(), std::vector<std::string>());

    // Conversions into the value's own type, through the value setter (source none).
    std::vector<ZBValueEventData> events;
    // Collects the value events, so the test can count how many of the writes were real changes.
    // Returning false keeps the handler from claiming the event.
    struct Recorder {
        std::vector<ZBValueEventData>* events;
        bool On(void*, ZBValueEventData& data) {
            events->push_back(data);
            return false;
        }
    } recorder{&events};
    fader->GetValueEvent().AddHandler(v::EventHandler<Recorder, ZBValueEventData>(&recorder, &Recorder::On));
    // A whole number is taken by the integer setter, and the result is still held to the range of
    // x, so 2 ends as 1.
    EXPECT_EQ(Run("self.values.x = 2"), "");
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 1.0f); // the int path, clamped
    EXPECT_EQ(Run("self.values.x = '0.5'"), "");
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 0.5f);
    // Raises an event of its own, which the count below includes, though the number that 0.5
    // turned into isn't checked.
    EXPECT_EQ(Run("self.values.count = 0.5"), "");
    // Position 1 is count, the first key in sorted order.
    EXPECT_EQ(Run("self.values[1] = 7"), "");
    EXPECT_EQ(fader->GetValueInt("count"), 7);
    EXPECT_EQ(Run("self.values.zeta = true self.values.touch = true"), "");
    EXPECT_EQ(fader->GetValueString("zeta"), "true");
    // Setting a value to what it holds is no change.
    EXPECT_EQ(Run("self.values.x = 0.5"), "");
    // Two events for x, two for count, one for zeta and one for touch; the repeated 0.5 adds none.
    // This is an ASSERT because the lines below index the list up to 5.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].key, "x");
    EXPECT_EQ(events[0].source, ZBValueSource::NONE);
    EXPECT_EQ(events[3].key, "count");
    EXPECT_EQ(events[5].key, "touch");

    // Other Lua types change nothing and report nothing.
    log.Clear();
    // Tables, nil and controls have no conversion into a value. In contrast to an unknown name,
    // this isn't reported, so both the log and the event count have to stay as they are.
    EXPECT_EQ(Run("self.values.touch = {} self.values.x = nil self.values.x = self"), "");
    EXPECT_EQ(Lines(), std::vector<std::string>());
    EXPECT_EQ(events.size(), 6u);

    // One statement per line, so the line numbers in the log tell the reports apart. The third of
    // them shows that a missing value is reported and not created; with five values, the length
    // plus one is index 6.
    EXPECT_EQ(Run("local v = self.values[0]\nlocal w = self.values[#self.values + 1]\n"
                  "self.values.nosuch = 1\nself.values[9] = 1\nlocal n = self.values.nosuch"),
              "");
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "CONTROL(fader) WARNING: 1: No value at index: '0'",
                           "CONTROL(fader) WARNING: 2: No value at index: '6'",
                           "CONTROL(fader) WARNING: 3: No such value: 'nosuch'",
                           "CONTROL(fader) WARNING: 4: No value at index: '9'",
                           "CONTROL(fader) WARNING: 5: No such value: 'nosuch'",
                       }));
    // A fractional or boolean key is an error, while a whole number out of range was just a
    // warning above.
    ExpectErrors({
        {"self.values[1.5] = 1", kNoMatch},
        {"local v = self.values[true]", kNoMatch},
        {"self.values.keys = 1", ZBLua::kReadOnly},
    });
}

// A callback that writes to its own control must not call itself again, or this script would nest
// with each write.
TEST_F(ZBLuaAPITest, OnValueChangedIsNotReenteredBySelfWrites) {
    // The script writes a value different from the one that started it, so the nested write is a
    // real change and not dropped as a repeat.
    Load(*fader, "calls = 0\n"
                 "function onValueChanged(key, source)\n"
                 "  calls = calls + 1\n"
                 "  self.values.x = 0.75\n"
                 "end");
    std::vector<std::string> keys;
    struct Recorder {
        std::vector<std::string>* keys;
        bool On(void*, ZBValueEventData& data) {
            keys->push_back(data.key);
            return false;
        }
    } recorder{&keys};
    fader->GetValueEvent().AddHandler(v::EventHandler<Recorder, ZBValueEventData>(&recorder, &Recorder::On));
    // Sets 0.25, which starts the callback, which sets 0.75. The callback counter stays at 1, the
    // nested value wins, and the recorder sees x twice.
    EXPECT_EQ(Run("self.values.x = 0.25"), "");
    EXPECT_EQ(Eval("calls"), "1");
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 0.75f);
    // The nested change still raised its event (inside the outer callback).
    EXPECT_EQ(keys, (std::vector<std::string>{"x", "x"}));
}

// Children can be reached by position or by name. Names are looked up one level deep, so x under
// the root is the box of type 0 and x under the group is the label of type 2.
TEST_F(ZBLuaAPITest, ChildrenProxy) {
    ExpectAll({
        {"#root.children", "3"},
        {"#self.children", "0"},
        {"root.children[1] == self", "true"},
        {"root.children.group.children[2].name", "inner"},
        {"root.children.x.type", "0"},
        {"root.children.group.children.x.type", "2"},
    });
    log.Clear();
    // Three reads that find nothing: a name that exists one level deeper, the position before the
    // first and the one after the last of three children.
    ExpectAll({
        {"root.children.inner", "nil"}, // direct children only
        {"root.children[0]", "nil"},
        {"root.children[4]", "nil"},
    });
    EXPECT_EQ(Lines(), (std::vector<std::string>{"CONTROL(fader) WARNING: 1: No such child: 'inner'",
                                                 "CONTROL(fader) WARNING: 1: No child at index: '0'",
                                                 "CONTROL(fader) WARNING: 1: No child at index: '4'"}));
    // The list can't be used to add or replace children. Assigning fails even for a position and a
    // name that exist.
    ExpectErrors({
        {"local c = root.children[1.5]", kNoMatch},
        {"root.children[1] = self", ZBLua::kNoNewIndex},
        {"root.children.x = self", ZBLua::kNoNewIndex},
    });
}

// The same invalid reads and writes are tried under the two settings other than the default, which
// is to warn.
TEST_F(ZBLuaAPITest, InvalidAccessActions) {
    // In this mode the report becomes a Lua error that ends the snippet. Its text is the warning
    // without the control's name and the line.
    ZBScript::InvalidAccessAction = ZBScript::InvalidAccess::ERROR;
    EXPECT_EQ(Run("local v = self.values.nosuch"), "No such value: 'nosuch'");
    EXPECT_EQ(Run("self.nosuch = 1"), "No such property or function: 'nosuch'");
    EXPECT_EQ(Run("local m = self.messages.midi"), "No messages at key: 'midi'");
    // Now the read gives nil and the log stays empty.
    ZBScript::InvalidAccessAction = ZBScript::InvalidAccess::IGNORE;
    log.Clear();
    EXPECT_EQ(Eval("self.values.nosuch"), "nil");
    EXPECT_EQ(Lines(), std::vector<std::string>());
}

// Every use of an object whose control is gone reads nil with a warning (an error when invalid
// access is set to raise), never touching freed memory.
TEST_F(ZBLuaAPITest, ObjectsOfGoneControlsWarnAndReadNil) {
    // Takes the control and its proxies while the label still exists and keeps them in globals,
    // including the list of MIDI messages, which hangs two steps below the control.
    EXPECT_EQ(Run("c = root.children.group.children.x v = c.values p = c.properties k = c.children "
                  "m = c.messages mm = c.messages.MIDI"),
              "");
    // The raw address is taken first, as the parent needs it for the removal. Once the fixture's
    // reference is released, removing the child drops the last one and destroys the label.
    ZBControl* raw = label.get();
    label = nullptr;
    group->RemoveChild(raw);
    // One use for each kind of object, with reads by name, by position and by length as well as
    // method calls. The length operator gives nil here too and not 0.
    const char* const uses[] = {"c.name", "c.ID",          "v.text",           "#p", "k[1]", "m.OSC",
                                "#mm",    "c:notify('k')", "c:findByName('x')"};
    const std::string warning = std::string("CONTROL(fader) WARNING: 1: ") + ZBLua::kDeadObject;
    for (const char* use : uses) {
        // Cleared for each use, so that exactly one warning per use is demanded and not just one
        // in the whole run.
        log.Clear();
        EXPECT_EQ(Eval(use), "nil") << use;
        EXPECT_EQ(Lines(), std::vector<std::string>{warning}) << use;
    }
    log.Clear();
    // Two writes in one chunk give two warnings, so the first one doesn't stop the second.
    EXPECT_EQ(Run("v.text = 'a' c.name = 'b'"), "");
    EXPECT_EQ(Lines(), (std::vector<std::string>{warning, warning}));
    // Comparing is allowed with a gone control: it is unequal to a living one and raises no error.
    EXPECT_EQ(Eval("c == self"), "false");

    // The same uses again, now with the report raised as an error. Eval puts "error: " in front of
    // it.
    ZBScript::InvalidAccessAction = ZBScript::InvalidAccess::ERROR;
    for (const char* use : uses)
        EXPECT_EQ(Eval(use), std::string("error: ") + ZBLua::kDeadObject) << use;
    ZBScript::InvalidAccessAction = ZBScript::InvalidAccess::IGNORE;
    log.Clear();
    EXPECT_EQ(Eval("c.name"), "nil");
    EXPECT_TRUE(Lines().empty());
}

// A grid replaces its cells by itself, so scripts can lose a control without anyone removing it by
// hand.
TEST_F(ZBLuaAPITest, CellsOfARegeneratedGridAreGone) {
    ZBControl::Ptr grid = Add(root, ZBControlType::GRID, "grid");
    // The three properties describe the grid, and UpdateGrid builds the cells from them. Two
    // columns by one row give two cells.
    grid->SetProperty("gridType", static_cast<int32_t>(ZBControlType::BUTTON));
    grid->SetProperty("gridX", 2);
    grid->SetProperty("gridY", 1);
    grid->UpdateGrid();
    ASSERT_EQ(grid->GetChildren().size(), 2u);
    // Holds both the cell and its values, as each of them has to notice that the cell is gone.
    EXPECT_EQ(Run("cell = root.children.grid.children[1] values = cell.values"), "");
    EXPECT_EQ(Eval("cell.name"), "1");
    // Another cell type: every cell is made anew.
    grid->SetProperty("gridType", static_cast<int32_t>(ZBControlType::FADER));
    grid->SetProperty("gridX", 3);
    grid->UpdateGrid();
    // Three columns by one row. The size is asserted because the script below reads the third
    // cell.
    ASSERT_EQ(grid->GetChildren().size(), 3u);
    log.Clear();
    EXPECT_EQ(Eval("values.x"), "nil");
    EXPECT_EQ(Eval("cell.name"), "nil");
    // One warning for the values and one for the cell.
    EXPECT_EQ(Lines().size(), 2u);
    // The new cells are reached afresh.
    EXPECT_EQ(Eval("root.children.grid.children[3].name"), "3");
}

// A script of a document that stays open holds a control of a document that closes.
TEST_F(ZBLuaAPITest, ControlsOfAClosedDocumentAreGone) {
    // Created directly and not by the fixture's environment, so it can close while the fixture's
    // document stays open.
    v::RefPtr<ZBDocument> other(new ZBDocument());
    ZBControl::Ptr far = Add(other->GetRoot(), ZBControlType::FADER, "far");
    lua_State* S = fader->GetScriptRuntime().GetLuaState();
    // Leaves the control on top of the fader's Lua stack, where lua_setglobal takes it off again
    // as the global far. No path from the fader's root leads to it, so C++ has to hand it over.
    ZBScript::PushControl(S, far.get());
    lua_setglobal(S, "far");
    EXPECT_EQ(Eval("far.name"), "far");
    // Both references have to go: the local one would keep the control alive after its document
    // had closed.
    far = nullptr;
    other = nullptr;
    log.Clear();
    EXPECT_EQ(Eval("far.name"), "nil");
    EXPECT_EQ(Eval("far.values"), "nil");
    EXPECT_EQ(Lines().size(), 2u);
}

// Sending a notification hands a value from one control's Lua state to another's. The test looks
// at which arguments arrive, what a copied table contains and which notifications are dropped.
TEST_F(ZBLuaAPITest, NotifyCallsOnReceiveNotifyWithCopies) {
    // Notes the number of arguments as well as their values, because an argument that is nil and
    // one that is missing look the same once assigned to a local.
    Load(*box, "received = {}\n"
               "function onReceiveNotify(...)\n"
               "  local key, value = ...\n"
               "  received[#received + 1] = {key = key, value = value, n = select('#', ...)}\n"
               "end");
    // Evaluates in the box's state, where the notifications arrive. Eval would look in the fader's
    // state, which has no such table.
    auto received = [this](const std::string& expression) {
        std::string text;
        const std::string error = Run(*box, "return tostring(" + expression + ")", &text);
        return error.empty() ? text : "error: " + error;
    };
    // The source table gathers the hard cases: text with a zero byte, one table used twice, a
    // function as value and as key, a table that contains itself, value types, a control and a
    // colour bound to a property.
    EXPECT_EQ(Run("target = root.children[3]\n"
                  "target:notify()\n"
                  "target:notify('k')\n"
                  "target:notify('k', nil)\n"
                  "shared = {1, 2}\n"
                  "source = {a = 1, nested = {b = 'x\\0y', shared, shared}, f = print, [print] = 1,\n"
                  "          c = Color(1, 0, 0, 1), r = Rectangle(1, 2, 3, 4), v = Vec3(1, 2, 3),\n"
                  "          self = self, color = self.color}\n"
                  "source.loop = source\n"
                  "target:notify('t', source)\n"
                  "target:notify('n', 2.5)"),
              "");
    EXPECT_EQ(received("#received"), "5");
    // Without a key the callback gets an empty text as its one argument.
    EXPECT_EQ(received("received[1].key .. '|' .. received[1].n"), "|1");
    EXPECT_EQ(received("received[2].key .. '|' .. received[2].n"), "k|1");
    // An explicit nil isn't passed on, so this call looks the same as the one without a value.
    EXPECT_EQ(received("received[3].n"), "1");
    EXPECT_EQ(received("received[5].value"), "2.5");
    // The checks run as bodies of a function whose parameter t is the fourth notification's value.
    // Shared and circular references keep their shape, the function is left out, and the control
    // arrives as the control itself and not as a copy.
    const char* const checks[] = {
        "t.a == 1",
        "t.nested.b == 'x\\0y'",
        "t.nested[1] == t.nested[2]", // one source table, one copy
        "t.nested[1][2] == 2",
        "t.f == nil",
        "t.loop == t",
        "t.c == Color(1, 0, 0, 1)",
        "t.r == Rectangle(1, 2, 3, 4)",
        "t.v == Vec3(1, 2, 3)",
        "t.self == root.children.fader",
        "t.self.name == 'fader'",
        "t.color == Color(0.5, 1)",
    };
    for (const char* check : checks)
        EXPECT_EQ(received("(function(t) return " + std::string(check) + " end)(received[4].value)"), "true")
            << check;
    // The copies are separate: a change in the target leaves the source alone.
    EXPECT_EQ(Run(*box, "received[4].value.c.r = 0 received[4].value.a = 2"), "");
    // Red and a are still 1 in the source, which gives 2. Had the box's writes come through, the
    // sum would differ.
    EXPECT_EQ(Eval("source.c.r + source.a"), "2");
    // The colour read from a property arrived as a copy, not bound to the property.
    EXPECT_EQ(Run(*box, "received[4].value.color.r = 0"), "");
    EXPECT_EQ(fader->GetColor(), kColor);

    // A script cannot notify itself; nothing happens for a control without the callback.
    EXPECT_EQ(Run(*box, "self:notify('self', 1) root:notify('root')"), "");
    EXPECT_EQ(received("#received"), "5");

    // Nested tables beyond the depth limit arrive as nil.
    EXPECT_EQ(Run("local t = {} local deep = t for i = 1, 150 do t.next = {} t = t.next end "
                  "root.children[3]:notify('deep', deep)"),
              "");
    // Walks the chain and counts the tables that arrived, the outermost included. The script built
    // 151 of them, and the copy ends at kZBCopyLuaValueMaxDepth; the notification itself still
    // arrives, as record 6.
    EXPECT_EQ(received("(function() local n, t = 0, received[6].value while t do n = n + 1 t = t.next end "
                       "return n end)()"),
              std::to_string(kZBCopyLuaValueMaxDepth));
}

// Follows one notification through three scripts. The label notifies the box, the box notifies the
// fader, and the fader tries the box again and then fails.
TEST_F(ZBLuaAPITest, NotifyIsNotReenteredAndErrorsStayWithTheTarget) {
    // The counter shows whether the box's callback was entered a second time while it was still
    // running.
    Load(*box, "count = 0\n"
               "function onReceiveNotify(key)\n"
               "  count = count + 1\n"
               "  root.children.fader:notify('back')\n"
               "end");
    Load(*fader, "function onReceiveNotify(key)\n"
                 "  root.children[3]:notify('again')\n" // the box is running its callback: ignored
                 "  if key == 'back' then error('fails') end\n"
                 "end");
    Load(*label, "-- the label's script");
    // The error happens two calls further on, yet the label's snippet reports nothing: a failing
    // target doesn't make its sender fail.
    EXPECT_EQ(Run(*label, "root.children[3]:notify('go')"), "");
    std::string count;
    EXPECT_EQ(Run(*box, "return count", &count), "");
    EXPECT_EQ(count, "1");
    // The error is recorded with the script that raised it, and the box, through which the call
    // passed, stays free of one.
    EXPECT_EQ(fader->GetScriptRuntime().GetErrorStatus(), LUA_ERRRUN);
    EXPECT_EQ(box->GetScriptRuntime().GetErrorStatus(), -1);
}

TEST_F(ZBLuaAPITest, MessageObjects) {
    // A control change for controller 7 whose second data byte is taken from the value x, scaled
    // to 0..127.
    v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
    midi->GetMessage().SetData1(7);
    midi->GetValues()[ZBMIDIMessageDesc::DATA2] = ZBMIDIMessageValue{ZBMessagePartSource::VALUE, "x", 0, 127};
    fader->GetMIDIMessages().push_back(midi);
    v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
    osc->SetPath({ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, "/a")});
    // One argument follows the value x and the other is the constant text "x". Both carry the same
    // word, so a mix-up of the two sources would show in the data.
    osc->SetArguments({ZBOSCMessagePart(ZBMessagePartSource::VALUE, "x", ValueType::FLOAT),
                       ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, "x", ValueType::STRING)});
    // Being disabled must not keep data() from building the message, which is checked further
    // down.
    osc->SetEnabled(false);
    fader->GetOSCMessages().push_back(osc);
    v::RefPtr<ZBLocalMessageDesc> local(new ZBLocalMessageDesc());
    fader->GetLocalMessages().push_back(local);
    v::RefPtr<ZBGamePadMessageDesc> gamepad(new ZBGamePadMessageDesc());
    fader->GetGamePadMessages().push_back(gamepad);
    fader->SetValue("x", 0.5f, ZBValueSource::NONE);

    // There are four lists in a fixed order, even for the root, which has no messages. With x at
    // 0.5 the MIDI bytes are 176 for a control change on the first channel, 7, and 0.5 * 127 =
    // 63.5 rounded to 64. Local messages lack send, and gamepad messages lack trigger and data;
    // these read as nil.
    ExpectAll({
        {"#self.messages", "4"},
        {"#root.messages", "4"},
        {"self.messages.MIDI", "MIDIMessages"},
        {"self.messages[2]", "OSCMessages"},
        {"self.messages.LOCAL", "LocalMessages"},
        {"self.messages[4]", "GamePadMessages"},
        {"#self.messages.MIDI", "1"},
        {"#root.messages.OSC", "0"},
        {"self.messages.MIDI[1]", "MIDIMessage"},
        {"self.messages.OSC[1]", "OSCMessage"},
        {"self.messages.LOCAL[1]", "LocalMessage"},
        {"self.messages.GAMEPAD[1]", "GamePadMessage"},
        {"self.messages.MIDI[1] == self.messages[1][1]", "true"},
        {"self.messages.MIDI[1].enabled", "true"},
        {"self.messages.OSC[1].enabled", "false"},
        {"self.messages.MIDI[1].send", "true"},
        {"self.messages.MIDI[1].feedback", "false"},
        {"self.messages.OSC[1].noDuplicates", "false"},
        {"self.messages.LOCAL[1].send", "nil"},
        {"self.messages.GAMEPAD[1].trigger", "nil"},
        {"self.messages.GAMEPAD[1].data", "nil"},
        {"#self.messages.MIDI[1].connections", "10"},
        {"#self.messages.GAMEPAD[1].connections", "4"},
        {"self.messages.MIDI[1].connections[10]", "true"},
        {"self.messages.MIDI[1].connections[11]", "nil"},
        // The concrete messages as they would be sent now.
        {"table.concat(self.messages.MIDI[1]:data(), ',')", "176,7,64"},
        {"self.messages.OSC[1]:data()[1]", "/a"},
        {"#self.messages.OSC[1]:data()[2]", "2"},
        {"self.messages.OSC[1]:data()[2][1].tag .. self.messages.OSC[1]:data()[2][1].value", "f0.5"},
        {"self.messages.OSC[1]:data()[2][2].tag .. self.messages.OSC[1]:data()[2][2].value", "sx"},
    });
    EXPECT_EQ(midi->GetOwner(), fader.get());
    EXPECT_EQ(osc->GetOwner(), fader.get());

    // Writes reach the description itself. The last assignment takes over the connections as a
    // whole, so the OSC message ends with the same ten switches as the MIDI message.
    EXPECT_EQ(Run("local m = self.messages.MIDI[1] m.enabled = false m.noDuplicates = true "
                  "m.connections[1] = false m.connections[10] = false "
                  "self.messages.GAMEPAD[1].connections[4] = false "
                  "self.messages.OSC[1].connections = m.connections"),
              "");
    EXPECT_FALSE(midi->IsEnabled());
    EXPECT_TRUE(midi->IsNoDuplicates());
    // Switches 1 and 10 are off, one at each end of the text. The gamepad's text below shows the
    // direction: with switch 4 off the zero stands first, so the highest number is on the left.
    EXPECT_EQ(midi->GetConnections().ToString(true), "0111111110");
    EXPECT_EQ(gamepad->GetConnections().ToString(true), "0111");
    EXPECT_EQ(osc->GetConnections(), midi->GetConnections());

    log.Clear();
    // Five reads but four log lines: an unknown list or position is reported, while an unknown
    // field of a message just reads as nil. List names are case-sensitive.
    ExpectAll({
        {"self.messages.midi", "nil"},
        {"self.messages[0]", "nil"},
        {"self.messages[5]", "nil"},
        {"self.messages.MIDI[2]", "nil"},
        {"self.messages.MIDI[1].nosuch", "nil"},
    });
    EXPECT_EQ(Lines(), (std::vector<std::string>{"CONTROL(fader) WARNING: 1: No messages at key: 'midi'",
                                                 "CONTROL(fader) WARNING: 1: No messages at index: '0'",
                                                 "CONTROL(fader) WARNING: 1: No messages at index: '5'",
                                                 "CONTROL(fader) WARNING: 1: No message at index: '2'"}));
    // Lists and messages accept no new fields, and the flags take real booleans and not numbers.
    // Connections are stricter for writing than for reading: index 11 reads as nil above, but
    // writing to it is an error, as is index 0.
    ExpectErrors({
        {"local m = self.messages.MIDI.x", kNoMatch},
        {"local m = self.messages[true]", kNoMatch},
        {"self.messages.MIDI[1] = 1", ZBLua::kNoNewIndex},
        {"self.messages.MIDI = 1", ZBLua::kNoNewIndex},
        {"self.messages.MIDI[1].nosuch = 1", ZBLua::kNoNewIndex},
        {"self.messages.MIDI[1].enabled = 1", "stack index 2, expected boolean, received number"},
        {"self.messages.MIDI[1].connections[11] = true",
         "sol: out of bounds (too large) for set on 'connections'"},
        {"self.messages.MIDI[1].connections[0] = true",
         "sol: out of bounds (too small) for set on 'connections'"},
        {"self.messages.MIDI[1].connections[1] = 1", "stack index 3, expected boolean, received number"},
        {"self.messages.MIDI[1].data()", ZBLua::kNilSelf},
    });

    // A description taken out of its control lives on with the script; without its control it has
    // no owner, so data gives nil and trigger does nothing.
    EXPECT_EQ(
        Run("kept = self.messages.MIDI[1] keptOSC = self.messages.OSC[1] keptLocal = self.messages.LOCAL[1]"),
        "");
    // Some holder of the message has to outlive the fader, whose own Lua state goes with it.
    Load(*box, "-- the box's script");
    EXPECT_EQ(Run(*box, "elsewhere = root.children.fader.messages.MIDI[1]"), "");
    ZBControl* raw = fader.get();
    fader = nullptr;
    root->RemoveChild(raw);
    EXPECT_EQ(Run(*box, "return tostring(elsewhere:data())"), "");
    std::string text;
    // Neither call may raise an error; the message was made for a value of the fader, which no
    // longer exists.
    EXPECT_EQ(Run(*box, "elsewhere:trigger() return tostring(elsewhere:data())", &text), "");
    EXPECT_EQ(text, "nil");
    // The local reference still holds the description, so its owner can be checked: it was reset
    // when the control went and doesn't point to freed memory.
    EXPECT_EQ(midi->GetOwner(), nullptr);
}

// Follows trigger from a script through the router and back. A message goes out when its own
// switches allow it and there is an active document.
TEST_F(ZBLuaAPITest, TriggerSendsThroughTheActiveDocumentsRouter) {
    // A connection set that is not started: sends go nowhere, but the router's duplicate state
    // and its log lines show what was sent.
    zbtest::HostState state;
    // The log counts as open, so the router's lines about skipped messages are recorded and can be
    // compared.
    state.logOpen = true;
    ZBConnections connections(std::make_unique<zbtest::TestHost>(state));
    // The router gets the address of a local object. It has to be taken away again before this
    // test ends, since the document belongs to the fixture and lives longer.
    document->GetRouter().SetConnections(&connections);

    v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::NOTE_ON));
    midi->SetNoDuplicates(true);
    // The three messages are blocked in two ways: the MIDI one by its send switch, the OSC and the
    // local one by being disabled.
    midi->SetSend(false);
    fader->GetMIDIMessages().push_back(midi);
    v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
    osc->SetPath({ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, "/t")});
    osc->SetNoDuplicates(true);
    osc->SetEnabled(false);
    fader->GetOSCMessages().push_back(osc);
    v::RefPtr<ZBLocalMessageDesc> local(new ZBLocalMessageDesc());
    // Carries the fader's x to the button's x. It is delivered inside the document, so the
    // button's value shows whether it was sent.
    local->SetValue("x");
    local->SetTarget(button.get());
    local->SetDstVar("x");
    local->SetEnabled(false);
    fader->GetLocalMessages().push_back(local);
    fader->SetValue("x", 0.5f, ZBValueSource::NONE);

    // Not sent: send off, disabled.
    EXPECT_EQ(Run("self.messages.MIDI[1]:trigger() self.messages.OSC[1]:trigger() "
                  "self.messages.LOCAL[1]:trigger()"),
              "");
    // The last sent message is still empty, which tells a message that was held back from one that
    // was sent into the unstarted connections.
    EXPECT_TRUE(midi->GetLastSent().IsEmpty());
    EXPECT_TRUE(osc->GetLastSent().empty());
    EXPECT_FLOAT_EQ(button->GetValueFloat("x"), 0.0f);

    // The switches are flipped from the script, which also shows that the router sees what a
    // script wrote.
    EXPECT_EQ(Run("self.messages.MIDI[1].send = true self.messages.OSC[1].enabled = true "
                  "self.messages.LOCAL[1].enabled = true"),
              "");
    EXPECT_EQ(Run("self.messages.MIDI[1]:trigger() self.messages.OSC[1]:trigger() "
                  "self.messages.LOCAL[1]:trigger()"),
              "");
    EXPECT_EQ(midi->GetLastSent().GetType(), v::MIDIMessage::NOTE_ON);
    EXPECT_FALSE(osc->GetLastSent().empty());
    EXPECT_FLOAT_EQ(button->GetValueFloat("x"), 0.5f);
    // A first send has nothing to be compared with, so no line about a duplicate may appear.
    EXPECT_EQ(state.log.Take(), std::vector<std::string>());
    // Without a change a repeat is a duplicate.
    EXPECT_EQ(Run("self.messages.MIDI[1]:trigger() self.messages.OSC[1]:trigger()"), "");
    EXPECT_EQ(state.log.Take(),
              (std::vector<std::string>{std::string("midi| ") + ZBRouter::kSkippedDuplicate,
                                        std::string("osc| ") + ZBRouter::kSkippedDuplicate}));
    // Without an active document nothing is sent (not even tested as a duplicate).
    environment.SetActiveDocument(nullptr);
    // The same repeat as before, but now not even the duplicate line appears: the call ends before
    // it reaches that comparison.
    EXPECT_EQ(Run("self.messages.MIDI[1]:trigger()"), "");
    EXPECT_EQ(state.log.Take(), std::vector<std::string>());
    // Takes back the address before the connections go out of scope.
    document->GetRouter().SetConnections(nullptr);
}

// A pointer source with records for one control.
class FixedPointers : public ZBPointerSource {
public:
    // The control is used as an address to compare with and is not owned, while the records are
    // moved in and kept.
    FixedPointers(const ZBControl* control, PointerList pointers)
        : mControl(control), mPointers(std::move(pointers)) {}
    // Another control gets an empty list and not an error, which is how the root comes to read
    // zero pointers.
    PointerList GetPointers(const ZBControl& control) const override {
        return &control == mControl ? mPointers : PointerList();
    }

private:
    const ZBControl* mControl;
    PointerList mPointers;
};

TEST_F(ZBLuaAPITest, PointersFromTheSource) {
    // The fixture starts without a source, so the list is empty and not nil.
    EXPECT_EQ(Eval("#self.pointers"), "0"); // no source: no pointers
    using Record = ZBPointerRecord;
    // In the source's order; scripts get the list reversed, positions relative to the frame.
    FixedPointers source(fader.get(),
                         {Record{7, 15.0f, 30.0f, 1, 100.0, 110.0}, Record{3, 60.0f, 25.0f, 0, 50.0, 120.0},
                          Record{9, 11.0f, 21.0f, 3, 10.0, 130.0}});
    // From here on each read asks the source; nothing is copied in advance.
    environment.pointers = &source;
    // Reversed, the record with ID 9 comes first and the one with ID 7 last, at (15 - 10, 30 - 20)
    // = (5, 10). States are translated and not passed through: the source's 1 reads as BEGIN and
    // its 0 as ACTIVE. The list is built anew for each read, so two reads are different tables.
    ExpectAll({
        {"#self.pointers", "3"},
        {"#root.pointers", "0"},
        {"self.pointers[1].ID", "9"},
        {"self.pointers[1].state == PointerState.END", "true"},
        {"self.pointers[2].state == PointerState.ACTIVE", "true"},
        {"self.pointers[3].state == PointerState.BEGIN", "true"},
        {"self.pointers[3].x .. ',' .. self.pointers[3].y", "5,10"},
        {"self.pointers[2].created .. ',' .. self.pointers[2].modified", "50,120"},
        {"self.pointers ~= self.pointers", "true"},
    });
    EXPECT_EQ(Run("self.pointers = {}"), ZBLua::kReadOnly);
    // Checks the translation directly for two numbers that the records above don't use; 4 gives
    // the same 3 as END.
    EXPECT_EQ(ZBPointerStateForScript(2), 2);
    EXPECT_EQ(ZBPointerStateForScript(4), 3);
}

// Two windows' documents, each in its own environment with its own source: a script reads the
// pointers of its own; a control whose environment answers no source reads none.
TEST_F(ZBLuaAPITest, EachEnvironmentAnswersItsOwnPointers) {
    // A second environment, document and fader stand beside those of the fixture. They are
    // declared in the order in which they depend on each other, so they go away in the reverse
    // order.
    zbtest::WithScriptAPI<PointerEnvironment> otherEnvironment;
    v::RefPtr<ZBDocument> otherDocument = otherEnvironment.MakeDocument();
    ZBControl::Ptr otherFader = Add(otherDocument->GetRoot(), ZBControlType::FADER, "fader");
    Load(*otherFader, "-- the other window's fader");
    zbtest::ScriptAPIEnvironment noSource;
    ZBControl::Ptr loose(new ZBControl(ZBControlType::FADER, kFrame, kColor));
    // This fader belongs to no document, so it gets its environment by hand, and before Load,
    // because the script takes its API from there.
    loose->SetEnvironment(&noSource);
    Load(*loose, "-- a fader in an environment without pointers");
    using Record = ZBPointerRecord;
    // Each source answers for one fader, with IDs that don't overlap, so a pointer read from the
    // wrong source would show up in the result.
    FixedPointers mine(fader.get(), {Record{1, 15.0f, 30.0f, 0, 1.0, 1.0}});
    FixedPointers theirs(otherFader.get(),
                         {Record{2, 15.0f, 30.0f, 0, 1.0, 1.0}, Record{3, 15.0f, 30.0f, 0, 1.0, 1.0}});
    // Given in either order, each environment keeps its own.
    environment.pointers = &mine;
    otherEnvironment.pointers = &theirs;
    // Joins the IDs into one text. For records 2 and 3 it gives 32, as scripts see the list
    // reversed, and an empty list gives an empty text.
    const std::string ids = "return (function() local t = '' for _, p in ipairs(self.pointers) do "
                            "t = t .. p.ID end return t end)()";
    const struct Case {
        const char* what;
        ZBControl* control;
        const char* ids;
    } cases[] = {
        {"this document's fader", fader.get(), "1"},
        {"the other document's fader", otherFader.get(), "32"},
        {"a fader in an environment without pointers", loose.get(), ""},
    };
    for (const Case& c : cases) {
        std::string result;
        EXPECT_EQ(Run(*c.control, ids, &result), "") << c.what;
        EXPECT_EQ(result, c.ids) << c.what;
    }
    // The other window's play view going: its documents read no pointers, this one's still do.
    otherEnvironment.pointers = nullptr;
    std::string result;
    EXPECT_EQ(Run(*otherFader, ids, &result), "");
    EXPECT_EQ(result, "");
    EXPECT_EQ(Run(*fader, ids, &result), "");
    EXPECT_EQ(result, "1");
}

// Reads a message table pushed by a conversion back as text.
std::string Describe(lua_State* L, int index) {
    // Turns a Lua value into text and calls itself for tables. A table has to be given by its
    // absolute index, because the pushes in here would shift a negative one; for the same reason
    // the nested calls pass lua_gettop and not -1.
    std::string text;
    if (lua_type(L, index) == LUA_TTABLE) {
        text += "{";
        // Writes the numbered entries first. The length counts those alone, so a table with just
        // named fields goes straight on to the loop below.
        const int count = static_cast<int>(lua_objlen(L, index));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, index, i);
            text += Describe(L, lua_gettop(L)) + ",";
            lua_pop(L, 1);
        }
        // These two names are the ones an OSC argument uses. A field that is nil is left out, so
        // an argument without a value shows its tag alone, as in {tag=N,}.
        for (const char* field : {"tag", "value"}) {
            lua_getfield(L, index, field);
            if (!lua_isnil(L, -1))
                text += std::string(field) + "=" + Describe(L, lua_gettop(L)) + ",";
            lua_pop(L, 1);
        }
        return text + "}";
    }
    // Booleans and nil are written out here and the rest goes through ToText, so true and the text
    // "true" look the same in the result.
    if (lua_type(L, index) == LUA_TBOOLEAN)
        return lua_toboolean(L, index) ? "true" : "false";
    return lua_isnil(L, index) ? "nil" : ZBLua::ToText(L, index);
}

TEST_F(ZBLuaAPITest, MessagesAsTables) {
    // The conversions push onto a Lua stack and need no script code, so the fader's state is used
    // directly.
    lua_State* L = fader->GetScriptRuntime().GetLuaState();
    std::string text;
    // Runs a conversion under protection and describes what it left on top of the stack. The text
    // serves two purposes: on success it holds the description, on failure the error message.
    auto convert = [&](const auto& push) {
        text.clear();
        const int status = ZBLua::Protect(
            L,
            [&](lua_State* S) {
                push(S);
                text = Describe(S, lua_gettop(S));
            },
            &text);
        return status;
    };
    EXPECT_EQ(convert([](lua_State* S) { ZBControl::MIDIMessageToLua(v::MIDIMessage(0, 0x90, 60, 100), S); }),
              0);
    // 0x90 on channel 0 is 144, followed by both data bytes.
    EXPECT_EQ(text, "{144,60,100,}");
    EXPECT_EQ(convert([](lua_State* S) { ZBControl::MIDIMessageToLua(v::MIDIMessage(2, 0xC0, 5, 0), S); }),
              0);
    // 0xC0 plus channel 2 is 194. A program change has a single data byte, so the table ends after
    // 5 and the unused 0 doesn't appear.
    EXPECT_EQ(text, "{194,5,}");
    const uint8_t sysex[] = {0xF0, 0x7E, 0x01, 0xF7};
    EXPECT_EQ(
        convert([&](lua_State* S) { ZBControl::MIDIMessageToLua(v::MIDIMessage(sysex, sizeof(sysex)), S); }),
        0);
    // System exclusive data keeps all its bytes, the opening 0xF0 and the closing 0xF7 included.
    EXPECT_EQ(text, "{240,126,1,247,}");

    v::OSCOutboundPacket packet(1024);
    osc::OutboundPacketStream& stream = packet.GetStream();
    const char blob[] = {1, 2};
    // Puts one argument of each kind into the message, so the expected text below lists the type
    // tags in this same order.
    stream << osc::BeginMessage("/a") << 0.5f << "x" << true << false << osc::int32(-3) << osc::Blob(blob, 2)
           << 'c' << 2.25 << osc::int64(1) << osc::MidiMessage(0x90403C00u) << osc::RgbaColor(0xFF0000FFu)
           << osc::Symbol("sym") << osc::Nil << osc::Infinitum << osc::EndMessage;
    v::OSCReceivedMessage message(stream.Data(), stream.Size(), Poco::Net::SocketAddress("127.0.0.1", 1));
    EXPECT_EQ(convert([&](lua_State* S) { ZBControl::OSCMessageToLua(message, S); }), 0);
    // The table holds the path and then a list of arguments. A blob becomes a list of bytes. The
    // MIDI and colour arguments become one unsigned number each: 0x90403C00 is 2420128768 and
    // 0xFF0000FF is 4278190335, both too large for a signed 32-bit integer.
    EXPECT_EQ(text, "{/a,{{tag=f,value=0.5,},{tag=s,value=x,},{tag=T,value=true,},{tag=F,value=false,},"
                    "{tag=i,value=-3,},{tag=b,value={1,2,},},{tag=c,value=c,},{tag=d,value=2.25,},"
                    "{tag=h,value=1,},{tag=m,value=2420128768,},{tag=r,value=4278190335,},"
                    "{tag=S,value=sym,},{tag=N,},{tag=I,},},}");

    // The first message has been converted by now, so the stream can be filled again.
    stream.Clear();
    stream << osc::BeginMessage("/big") << osc::int64(int64_t(1) << 60) << osc::EndMessage;
    v::OSCReceivedMessage big(stream.Data(), stream.Size(), Poco::Net::SocketAddress("127.0.0.1", 1));
    // Lua numbers are doubles, which hold each whole number up to 2^53. The value 2^60 is beyond
    // that and is refused with an error, while the 1 above passed as an ordinary number.
    EXPECT_NE(convert([&](lua_State* S) { ZBControl::OSCMessageToLua(big, S); }), 0);
    EXPECT_NE(text.find(ZBLua::kMisrepresentedInteger), std::string::npos);
}

// Calls the copy function without a notification around it, between the states of two controls.
TEST_F(ZBLuaAPITest, CopyBetweenStatesDirectly) {
    lua_State* from = fader->GetScriptRuntime().GetLuaState();
    Load(*box, "-- target");
    lua_State* to = box->GetScriptRuntime().GetLuaState();
    // A coroutine can't move to another state. It stands first in the list, so the test also shows
    // that the entries after it keep their positions.
    EXPECT_EQ(Run("value = {coroutine.create(function() end), 1, n = 'x'}"), "");
    std::string text;
    auto copy = [&](lua_State* T) {
        // Reads the value on top of the source stack and leaves its copy on top of the target
        // stack.
        ZBCopyLuaValue(from, -1, T);
        // Each push moves the copied table one place further down, which is why it is addressed as
        // -1, then -2, then -3.
        lua_rawgeti(T, -1, 1);
        lua_rawgeti(T, -2, 2);
        lua_getfield(T, -3, "n");
        text = Describe(T, -3) + "," + Describe(T, -2) + "," + Describe(T, -1);
    };
    // Two protected calls, one inside the other: an error has to be caught in the state that
    // raises it, and copying works on both states at once.
    const int status = ZBLua::Protect(from, [&](lua_State* S) {
        lua_getfield(S, LUA_GLOBALSINDEX, "value");
        EXPECT_EQ(ZBLua::Protect(to, copy), 0);
        // Takes the source value off again; the copy function left it in place.
        lua_pop(S, 1);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text, "nil,1,x"); // the coroutine has no copy
}

} // namespace
