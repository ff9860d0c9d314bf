// The MCP tools build no document past the limits the reader holds documents to: a call that would
// pass one (of controls, levels, messages or the saved text) is refused with the limit's text and
// records no step.
#include "ZBMCP_testutil.h"

#include "document/ZBDocumentLimits.h"
#include "files/ZBSavedText_testutil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Limits = ZBDocumentLimits;

const std::string kControls =
    "!A document can hold at most " + std::to_string(Limits::kMaxControls) + " controls.";
const std::string kLevels =
    "!Controls can nest at most " + std::to_string(Limits::kMaxControlDepth) + " levels deep.";
const std::string kMessages =
    "!A document can hold at most " + std::to_string(Limits::kMaxMessages) + " messages.";

// A call and its refusal ("!" and the text), or "" when it is to succeed, which records a step.
struct LimitCase {
    const char* tool;
    std::string args;
    std::string refusal;
};

struct ZBMCPLimitsTest : ZBMCPDocumentFixture {
    void Run(std::initializer_list<LimitCase> cases) {
        for (const LimitCase& c : cases) {
            const v::UndoableAction::Ptr top = host.document->GetUndoManager().GetUndoAction();
            const ToolAnswer answer = Call(c.tool, c.args);
            const bool refused = !c.refusal.empty();
            EXPECT_EQ(answer.failed, refused) << c.tool << " " << c.args << " answered " << answer.text;
            if (refused)
                EXPECT_EQ("!" + answer.text, c.refusal) << c.tool << " " << c.args;
            EXPECT_EQ(host.document->GetUndoManager().GetUndoAction() != top, !refused)
                << c.tool << " " << c.args;
        }
    }
    size_t Controls() const { return Limits::Count(*root).controls; }
};

TEST_F(ZBMCPLimitsTest, NoCallAddsControlsPastTheLimit) {
    for (size_t held = Controls(); held < Limits::kMaxControls - 1; ++held)
        root->AddChild(ZBControlFactory::CreateControl(ZBControlType::BOX));
    Run({
        {"create_control", R"({"type":"BOX","name":"last"})", ""},
        {"create_control", R"({"type":"BOX"})", kControls},
        {"add_page", R"({"pagerID":"p"})", kControls},
        {"group_controls", R"({"ids":["f1","g"]})", kControls},
        // Taking one away makes room again.
        {"delete_controls", R"({"ids":["b"]})", ""},
        {"group_controls", R"({"ids":["f1","g"]})", ""},
    });
    EXPECT_EQ(Controls(), Limits::kMaxControls);
}

TEST_F(ZBMCPLimitsTest, NoCallNestsControlsPastTheLimit) {
    // Groups below "g" (level 2) down to the deepest level, the last named "deep".
    ZBControl::Ptr parent = group;
    for (size_t level = 3; level <= Limits::kMaxControlDepth; ++level)
        parent = AddControl(parent, ZBControlType::GROUP,
                            level == Limits::kMaxControlDepth       ? "deep"
                            : level == Limits::kMaxControlDepth - 1 ? "above"
                                                                    : "level" + std::to_string(level),
                            "");
    Run({
        {"create_control", R"({"type":"BOX","parentID":"deep"})", kLevels},
        {"move_control", R"({"id":"f1","parentID":"deep"})", kLevels},
        {"group_controls", R"({"ids":["g","f1"]})", kLevels},
        // A control without children still fits beside the deepest group.
        {"move_control", R"({"id":"f1","parentID":"above"})", ""},
    });
}

TEST_F(ZBMCPLimitsTest, NoCallAddsMessagesPastTheLimit) {
    for (size_t held = Limits::Count(*root).messages; held < Limits::kMaxMessages - 1; ++held)
        nested->GetMIDIMessages().push_back(new ZBMIDIMessageDesc(v::MIDIMessage::NOTE_ON));
    Run({
        {"add_message", R"({"id":"f1","kind":"osc"})", ""},
        {"add_message", R"({"id":"f1","kind":"midi"})", kMessages},
        {"add_message", R"({"id":"f2","kind":"gamepad"})", kMessages},
    });
}

TEST_F(ZBMCPLimitsTest, NoCallTakesTheSavedTextPastItsLimit) {
    fader->GetOSCMessages().push_back(new ZBOSCMessageDesc());
    // The address part as the tool writes it, so that one more letter is one more byte.
    ASSERT_FALSE(
        Call("update_message",
             R"({"id":"f1","kind":"osc","index":0,"message":{"path":[{"type":"CONSTANT","value":"/p"}]}})")
            .failed);
    host.document->GetIncludes().push_back(new ZBScriptInclude("lib", "z"));
    ZBControl::Ptr filler = AddControl(root, ZBControlType::BOX, "filler", "filler");
    savedtext::LeaveRoom(host.document, *filler, 0);
    const std::string text = "!" + Limits::TextSizeRefusal();
    Run({
        {"set_control_properties", R"({"id":"f1","properties":{"name":"fader1x"}})", text},
        {"set_control_properties", R"({"id":"f1","properties":{"script":"--"}})", text},
        {"update_message",
         R"({"id":"f1","kind":"osc","index":0,"message":{"path":[{"type":"CONSTANT","value":"/pq"}]}})",
         text},
        {"set_script_include_source", R"({"name":"lib","source":"zz"})", text},
        {"add_script_include", "{}", text},
        {"create_control", R"({"type":"BOX"})", text},
        {"add_message", R"({"id":"f1","kind":"midi"})", text},
        // A shorter text makes room again, up to the limit.
        {"set_control_properties", R"({"id":"f1","properties":{"name":"fader"}})", ""},
        {"set_control_properties", R"({"id":"f1","properties":{"name":"fader2"}})", ""},
        {"set_control_properties", R"({"id":"f1","properties":{"name":"fader23"}})", text},
    });
    EXPECT_EQ(savedtext::Measure(host.document), Limits::kMaxTextSize);
    // The document's comments are no step of the history, and are refused the same way.
    const ToolAnswer meta = Call("set_document_meta", R"({"comments":"more"})");
    EXPECT_TRUE(meta.failed);
    EXPECT_EQ("!" + meta.text, text);
    EXPECT_EQ(root->GetPropertyString("metaComments", ""), "");
    EXPECT_EQ(savedtext::Measure(host.document), Limits::kMaxTextSize);
}

} // namespace
