/*
 * Checks how labels size, clip and scale their text, and how hyperlinks react to pointer input.
 * The label tests draw on a recording context and look at vertex counts and scissor rectangles.
 * The hyperlink tests call the pointer and hover methods directly and see where the address ends
 * up: with the opener of the GUI that shows the link, or with the platform, whose refusal is read
 * from the log. Views added to a GUI are taken out again before their holders go out of scope.
 */
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"

#include "TestSupport.h"

#include <v_base/v_Factory.h>
#include <v_display/v_Display.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUILabel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rect = v::Rectangle<float>;

class LabelTest : public g2dtest::RecordingTest {
protected:
    // Draws the view and answers how many vertices reached the context.
    std::size_t Draw(v::GUIView& view) {
        // Draws from an earlier call would otherwise be counted again. The Flush below comes
        // before the count, so that geometry still held by g reaches the context.
        mContext->draws.clear();
        g.Begin();
        view.Draw(g);
        g.Flush();
        std::size_t vertices = 0;
        for (const auto& d : mContext->draws)
            vertices += d.DrawnVertices().size();
        return vertices;
    }
    // Shared by measuring and drawing, so a width taken from GetTextWidth can be compared with the
    // one the label gives itself.
    v::Graphics2D g{400, 400, 16384, 65536};
};

TEST_F(LabelTest, EmptyLabelDrawsNothingUntilItHasText) {
    v::RefPtr<v::GUILabel> label(new v::GUILabel());
    label->SetFrame({10, 10, 100, 20});
    // Only the background.
    const std::size_t empty = Draw(*label);
    EXPECT_EQ(label->GetFrame(), Rect(10, 10, 100, 20));
    label->SetText("Hello");
    EXPECT_GT(Draw(*label), empty);
    // A font size of zero is drawn like an empty text: the background alone remains.
    label->SetFontSize(0);
    EXPECT_EQ(Draw(*label), empty);
}

TEST_F(LabelTest, AutoWidthIsAppliedAtTheFirstDraw) {
    v::RefPtr<v::GUILabel> label(new v::GUILabel("Some words"));
    label->SetAutoWidth(true);
    const float textWidth = g.GetTextWidth(label->GetFontSize(), "Some words", label->GetFont());
    ASSERT_GT(textWidth, 0.0f);
    // Turning auto width on does not touch the frame yet, so it keeps its default width of 100
    // until the draw below.
    EXPECT_EQ(label->GetFrame().w, 100.0f);
    Draw(*label);
    // The 4 extra units are the padding of 2 on the left and 2 on the right.
    EXPECT_FLOAT_EQ(label->GetFrame().w, textWidth + 4.0f);
}

TEST_F(LabelTest, ClipsOnlyWhenTheTextDoesNotFit) {
    struct Row {
        const char* name;
        float width;
        int orientation;
        bool clip;
        bool expectScissor;
    };
    // The last row has plenty of width, but vertical text runs along the height, which is only 20.
    const Row rows[] = {
        {"fits", 300, 0, true, false},
        {"too wide, clipped", 40, 0, true, true},
        {"too wide, clip cleared", 40, 0, false, false},
        {"vertical, text longer than the height", 300, 1, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        v::RefPtr<v::GUILabel> label(new v::GUILabel("A rather long caption"));
        label->SetFrame({10, 20, row.width, 20});
        label->SetOrientation(row.orientation);
        label->SetClip(row.clip);
        ASSERT_GT(Draw(*label), 0u);
        // The text rectangle {x + 2, y, width - 4, height}, truncated, is the clip exactly when clipped.
        const auto& s = mContext->draws.back().scissor;
        // An enabled scissor alone proves nothing, so its position and width must match the text
        // rectangle too. For the width of 40 that is x = 10 + 2 = 12 and a width of 40 - 4 = 36.
        const bool clippedToText = s.enabled && s.x == 12 && s.width == static_cast<int>(row.width) - 4;
        EXPECT_EQ(clippedToText, row.expectScissor);
        if (row.expectScissor) {
            EXPECT_EQ(s.height, 20);
        }
    }
}

TEST_F(LabelTest, ScalingTruncatesTheFontSizeAndScalesThePadding) {
    v::RefPtr<v::GUILabel> label(new v::GUILabel("x", 13, v::GUIAlign{1, 2}));
    label->SetScale(1.5f);
    // 13 * 1.5 = 19.5 is cut to 19, while the padding of 2 becomes exactly 3.
    EXPECT_EQ(label->GetFontSize(), 19);
    EXPECT_FLOAT_EQ(label->GetPadding().left, 3.0f);
}

using LinkDisplay = guitest::WindowlessDisplay<400, 400>;

// A hyperlink released at the centre of its frame.
void ClickCentre(v::GUIHyperlink& link) {
    const Rect& f = link.GetFrame();
    // OnPointerUp takes GUI coordinates, so the centre is converted first and the click lands
    // wherever the holder is placed.
    const glm::vec2 at = link.ConvertToGUI({f.x + f.w * 0.5f, f.y + f.h * 0.5f});
    link.OnPointerUp(0, 0, at.x, at.y);
}

// A hyperlink with that link in a new view at {0, 0, 100, 20}.
v::RefPtr<v::GUIView> LinkIn(const std::string& address, v::GUIHyperlink*& link) {
    v::RefPtr<v::GUIView> holder(new v::GUIView({0, 0, 300, 100}, v::ColorRGBA()));
    link = new v::GUIHyperlink("Site", 12, v::GUIAlign{1, 2});
    holder->AddView(link);
    // Gives up the creator's reference. From here the holder keeps the link alive, so the caller
    // must hold on to the returned view while it uses the raw pointer.
    link->Release();
    // Hyperlinks have auto width on, but that is applied when drawing. These tests draw nothing,
    // so the width stays 100.
    link->SetFrame({0, 0, 100, 20});
    link->SetLink(address);
    return holder;
}

// Hyperlinks shown by a GUI whose opener records the links instead of opening them.
class HyperlinkTest : public LabelTest {
protected:
    void SetUp() override {
        LabelTest::SetUp();
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        gui->SetLinkOpener([this](const std::string& link) { opened.push_back(link); });
    }

public:
    // Public because the test bodies are subclasses that name it as &HyperlinkTest::OnClicked,
    // which C++ does not allow for a protected member of the base.
    bool OnClicked(void*, v::VoidEventArg&) {
        ++clicks;
        return false;
    }
    int clicks = 0;

protected:
    LinkDisplay display;
    v::GUI* gui = nullptr;
    std::vector<std::string> opened;
};

TEST_F(HyperlinkTest, OpensWhenReleasedOnItsFrameEdgesIncluded) {
    struct Row {
        const char* name;
        std::string link;
        float x;
        float y;
        std::size_t opened;
        int clicks;
    };
    // In GUI space the link covers x from 10 to 110, so 110 still hits and 111 misses. An empty
    // link still raises Clicked but never reaches the opener.
    const Row rows[] = {
        {"inside", "https://example.org/", 20, 15, 1, 1},
        {"on the right edge", "https://example.org/", 110, 15, 1, 1},
        {"1 px outside", "https://example.org/", 111, 15, 0, 0},
        {"empty link", "", 20, 15, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        opened.clear();
        clicks = 0;
        v::RefPtr<v::GUIView> parent(new v::GUIView({5, 5, 300, 300}, v::ColorRGBA()));
        gui->AddView(parent.get());
        auto* link = new v::GUIHyperlink("Site", 12, v::GUIAlign{1, 2});
        parent->AddView(link);
        link->Release();
        link->SetFrame({5, 5, 100, 20}); // GUI space {10, 10, 100, 20}
        link->SetLink(row.link);
        link->Clicked.AddHandler(
            v::EventHandler<HyperlinkTest, v::VoidEventArg>(this, &HyperlinkTest::OnClicked));
        // No press comes before it: the release alone counts as the click.
        link->OnPointerUp(0, 0, row.x, row.y);
        EXPECT_EQ(opened.size(), row.opened);
        EXPECT_EQ(clicks, row.clicks);
        link->Clicked.RemoveHandler(
            v::EventHandler<HyperlinkTest, v::VoidEventArg>(this, &HyperlinkTest::OnClicked));
        // Leaves the GUI empty for the next row, whose parent has the same frame and would
        // otherwise lie over this one.
        gui->RemoveView(parent.get());
    }
}

TEST_F(HyperlinkTest, EachGUIOpensItsLinksWithItsOwnOpener) {
    LinkDisplay otherDisplay;
    v::GUI* other = otherDisplay.GetGUI();
    ASSERT_NE(other, nullptr);
    std::vector<std::string> openedByOther;
    other->SetLinkOpener([&openedByOther](const std::string& link) { openedByOther.push_back(link); });

    // Addresses the platform refuses: a link that reached it would start no browser.
    v::GUIHyperlink* mine = nullptr;
    v::RefPtr<v::GUIView> mineHolder = LinkIn("javascript:mine", mine);
    gui->AddView(mineHolder.get());
    v::GUIHyperlink* theirs = nullptr;
    v::RefPtr<v::GUIView> theirsHolder = LinkIn("javascript:theirs", theirs);
    other->AddView(theirsHolder.get());
    // Outside the trees: in the other GUI's modal view and in this GUI's popup.
    v::GUIHyperlink* inModal = nullptr;
    v::RefPtr<v::GUIView> modal = LinkIn("javascript:modal", inModal);
    other->ShowModal(modal.get(), false, false);
    v::GUIHyperlink* inPopup = nullptr;
    v::RefPtr<v::GUIView> popup = LinkIn("javascript:popup", inPopup);
    gui->ShowPopup(popup.get(), mineHolder.get(), mineHolder->GetFrame(), 1, false);

    // All four are clicked in one pass, so the vectors below check both which opener got a link
    // and the order of the calls.
    for (v::GUIHyperlink* link : {mine, theirs, inModal, inPopup})
        ClickCentre(*link);
    EXPECT_EQ(opened, (std::vector<std::string>{"javascript:mine", "javascript:popup"}));
    EXPECT_EQ(openedByOther, (std::vector<std::string>{"javascript:theirs", "javascript:modal"}));

    // The popup and the modal view are closed first, while the views they were shown over are
    // still in their GUIs.
    gui->ClosePopups();
    other->CloseModal(nullptr);
    gui->RemoveView(mineHolder.get());
    other->RemoveView(theirsHolder.get());
}

TEST_F(HyperlinkTest, WithoutAnOpenerOfItsGUIALinkGoesToThePlatform) {
    // The platform refuses this address and says so, so no browser starts.
    const std::string address = "javascript:alert(1)";
    LinkDisplay plainDisplay;
    v::GUI* plain = plainDisplay.GetGUI();
    ASSERT_NE(plain, nullptr);
    struct Row {
        const char* name;
        v::GUI* shownBy;
        bool modal;
        bool platform;
    };
    const Row rows[] = {
        {"in no GUI", nullptr, false, true},
        {"in a GUI without an opener", plain, false, true},
        {"in a modal view of a GUI without an opener", plain, true, true},
        {"in a GUI with an opener", gui, false, false},
        {"in a modal view of a GUI with an opener", gui, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        opened.clear();
        // A new capture for each row, so a refusal logged by an earlier row cannot satisfy this
        // one.
        testsupport::LogCapture log("v");
        v::GUIHyperlink* link = nullptr;
        v::RefPtr<v::GUIView> holder = LinkIn(address, link);
        if (row.shownBy != nullptr && row.modal)
            row.shownBy->ShowModal(holder.get(), false, false);
        else if (row.shownBy != nullptr)
            row.shownBy->AddView(holder.get());
        ClickCentre(*link);
        // Exactly one of the two outcomes is expected per row: the platform logs its refusal and
        // the opener gets nothing, or the opener gets the address and no refusal is logged.
        EXPECT_EQ(log.Contains("OpenURL: refused '" + address + "'"), row.platform);
        EXPECT_EQ(opened, row.platform ? std::vector<std::string>{} : std::vector<std::string>{address});
        if (row.shownBy != nullptr && row.modal)
            row.shownBy->CloseModal(nullptr);
        else if (row.shownBy != nullptr)
            row.shownBy->RemoveView(holder.get());
    }
}

TEST_F(HyperlinkTest, DefaultsAndFactories) {
    v::RefPtr<v::GUIHyperlink> link(new v::GUIHyperlink("https://example.org/", 12, v::GUIAlign{1, 2}));
    // Only the text was passed to the constructor, and it serves as the link as well until SetLink
    // gives another.
    EXPECT_EQ(link->GetLink(), "https://example.org/");
    EXPECT_TRUE(link->GetFlag(v::GUIViewFlag::TAKES_POINTERS));
    EXPECT_TRUE(link->GetFlag(v::GUIViewFlag::HOVER_TRACKING));
    EXPECT_FALSE(link->GetFlag(v::GUIViewFlag::HOVER_COLOR));
    EXPECT_TRUE(link->GetAutoWidth());
    v::RefPtr<v::GUIView> made(v::FactoryRegistry<v::GUIView>::Create("hyperlink"));
    EXPECT_NE(dynamic_cast<v::GUIHyperlink*>(made.get()), nullptr);
    v::RefPtr<v::GUIView> label(v::FactoryRegistry<v::GUIView>::Create("label"));
    EXPECT_NE(dynamic_cast<v::GUILabel*>(label.get()), nullptr);
}

} // namespace

namespace {

using CursorDisplay = guitest::WindowlessDisplay<100, 100>;

TEST_F(HyperlinkTest, HoverShowsTheHandCursorAndLeavingRestoresIt) {
    CursorDisplay cursorDisplay;
    // The link is in no GUI here, so the display has to be made current for the hover calls to
    // reach its cursor.
    v::Display::SetCurrent(&cursorDisplay);
    // Puts a known cursor in place first, so that leaving must bring back 3 and not merely some
    // default.
    cursorDisplay.PushCursor(3);
    v::RefPtr<v::GUIHyperlink> link(new v::GUIHyperlink());
    link->OnHoverBegin();
    EXPECT_EQ(cursorDisplay.GetCursorKind(), 6);
    link->OnHoverEnd();
    EXPECT_EQ(cursorDisplay.GetCursorKind(), 3);
    // cursorDisplay is a local variable, so the current display must be cleared before it is
    // destroyed, or later code would find a dangling pointer.
    v::Display::SetCurrent(nullptr);
}

} // namespace
