// The control tools' steps as a scripted editor-network client joined to the editor server sees them:
// a new control is a structural step (the whole document), a frame one control, a current value
// the value alone, also when it is the value already stored.
#include "ZBMCPLink_testutil.h"
#include "ZBMCP_testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ZBMCPControlToolsLinkTest : public ZBMCPDocumentFixture {
protected:
    void SetUp() override { ASSERT_TRUE(link.Join()); }

    /// A tool call that works and reaches the client as one payload of the kind; the payload.
    std::string CallAndReceiveOne(const std::string& tool, const std::string& args, char kind) {
        const ToolAnswer answer = Call(tool, args);
        EXPECT_FALSE(answer.failed) << tool << " " << args << ": " << answer.text;
        const std::vector<std::string> payloads = link.Received(1);
        EXPECT_EQ(payloads.size(), 1u) << tool << " " << args;
        if (payloads.size() != 1)
            return std::string();
        EXPECT_EQ(payloads[0].front(), kind) << tool << " " << args;
        return payloads[0];
    }

    JoinedLinkClient link{host.document};
};

TEST_F(ZBMCPControlToolsLinkTest, ANewControlIsASnapshotAFrameAnUpdateAndACurrentValueAValue) {
    const std::string snapshot =
        CallAndReceiveOne("create_control", R"({"type":"fader","name":"linked"})", 's');
    EXPECT_NE(snapshot.find("linked"), std::string::npos);

    const std::string update = CallAndReceiveOne("set_control_frame", R"({"id":"f1","x":42,"w":60})", 'u');
    EXPECT_NE(update.find("f1"), std::string::npos);
    EXPECT_EQ(update.find("linked"), std::string::npos);

    const std::string key = fader->GetPrimaryValueName();
    const std::string args = R"({"id":"f1","key":")" + key + R"(","current":0.625})";
    for (int i = 0; i < 2; ++i) {
        // The second time the value is already stored, and still reaches the client.
        const std::string value = CallAndReceiveOne("set_control_value", args, 'v');
        EXPECT_NE(value.find("f1"), std::string::npos) << i;
        EXPECT_NE(value.find("0.625"), std::string::npos) << i;
    }

    // Nothing changed, nothing sent; a refusal sends nothing either.
    ASSERT_FALSE(Call("set_control_frame", R"({"id":"f1"})").failed);
    ASSERT_TRUE(Call("set_control_value", R"({"id":"f1","key":"nope","current":1})").failed);
    ASSERT_FALSE(Call("set_control_value", R"({"id":"f1","key":")" + key + R"("})").failed);
    EXPECT_TRUE(link.Received(0).empty());
}

} // namespace
