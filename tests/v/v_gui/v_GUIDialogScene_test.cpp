/*
 * Renders complete modal dialogs over a small view tree with a real graphics context and checks
 * pixels of the result, once for each backend. SetUp puts an offscreen texture in place as render
 * target and then builds a display whose GUI draws into it. RenderGUI draws, reads the texture
 * back, saves a PNG and returns the scene. The tests find their sample points from the dialog's
 * frame after rendering, because the GUI places a modal view only then.
 */
#include "BuildPaths.h"
#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"

#include <v_display/v_Display.h>
#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIButton.h>
#include <v_gui/v_GUIDialog.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUITabPanel.h>
#include <v_gui/v_GUIView.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Registered during static initialisation, so the window system is set up before any test runs.
// GoogleTest owns the object, and the constant exists only to make the call happen.
testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using v::GUIView;
using SceneBackends = testing::Types<gltest::gl3Backend, gltest::es2Backend>;

class SceneDisplay : public v::Display {
public:
    SceneDisplay(int w, int h) : v::Display(w, h, nullptr) {}
    // Left empty because the scene fixture supplies the context that everything here draws with.
    void CreateRenderContext() override {}
};

// A whole GUI of 640 x 400 rendered by its own root into an offscreen target of that size, with
// a tree of a few coloured panels and labels behind the modal view.
template <typename B>
class GUIDialogScene : public g2dtest::SceneTest<B> {
protected:
    static constexpr int kW = 640;
    static constexpr int kH = 400;

    void SetUp() override {
        g2dtest::SceneTest<B>::SetUp();
        // A skip or fatal failure in the base only leaves the base's SetUp, so it has to be
        // checked here before the context is used. The members then stay null, which TearDown
        // allows for.
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        mId = std::string("gui.dialogscene.") + B::key;
        v::Resources& resources = v::Resources::GetInstance();
        resources.AddTextureResource(mId, 0, v::TextureFormat::RGBA8, kW, kH, 4, 1, false, 0);
        mTexture.reset(resources.GetTexture2D(mId));
        mBigTarget.SetColorTexture(0, mTexture.get(), true);
        // The target is pushed before the GUI exists and popped only after the display is gone, so
        // every frame lands in the texture.
        this->mContext->PushRenderTarget(&mBigTarget);
        mDisplay = std::make_unique<SceneDisplay>(kW, kH);
        v::Display::SetCurrent(mDisplay.get());
        gui = mDisplay->GetGUI();
        gui->SetHoverDisabled(true);
        BuildTree();
    }
    void TearDown() override {
        if (gui != nullptr) {
            // Closing one modal view can bring up the next in the queue, hence the loop. It has to
            // run before the display, which owns the GUI, is destroyed.
            while (gui->GetModalView() != nullptr)
                gui->CloseModal(nullptr);
        }
        mDisplay.reset();
        // The target was pushed only if the texture was created, and it is popped before the
        // texture it refers to is freed.
        if (this->mContext != nullptr && mTexture != nullptr)
            this->mContext->PopRenderTarget();
        mTexture.reset();
        v::Resources::GetInstance().RemoveResource(mId);
        g2dtest::SceneTest<B>::TearDown();
    }
    void BuildTree() {
        auto* left = new GUIView({0, 0, 200, kH}, v::ColorRGBA(0.2f, 0.45f, 0.7f, 1));
        gui->AddView(left);
        left->Release();
        auto* right = new GUIView({200, 0, kW - 200, kH}, v::ColorRGBA(0.85f, 0.85f, 0.8f, 1));
        gui->AddView(right);
        right->Release();
        auto* label = new v::GUILabel("Document tree");
        label->SetFrame({10, 10, 180, 24});
        left->AddView(label);
        label->Release();
    }
    g2dtest::Scene RenderGUI(const std::string& name) {
        v::ClearState clear{};
        clear.flags = v::CLEAR_COLOR;
        // The value-initialised state has every channel masked off, so without this the clear
        // would leave the old colours standing.
        for (bool& m : clear.colorMask)
            m = true;
        // Placement and layout happen while rendering, so the first frame may not show the final
        // positions. Each pass clears first, and only the last one is read.
        for (int i = 0; i < 3; ++i) {
            this->mContext->Clear(clear);
            gui->Render();
        }
        g2dtest::Scene scene{
            kW, kH, gltest::ReadTextureRGBA<B>(this->mDevice, this->mContext.get(), mTexture->GetResource())};
        const std::string dir = std::string(buildpaths::SceneDir()) + "/" + B::key;
        Poco::File(dir).createDirectories();
        const std::unique_ptr<v::ByteBuffer> png = v::EncodePNG(scene.rgba.data(), kW, kH, 4);
        EXPECT_NE(png, nullptr);
        if (png != nullptr)
            v::WriteFileData(png->begin(), png->size(), dir + "/" + name + ".png");
        return scene;
    }

    v::GUI* gui = nullptr;
    std::string mId;
    std::unique_ptr<v::Texture2D> mTexture;
    v::RenderTarget mBigTarget;
    std::unique_ptr<SceneDisplay> mDisplay;
};
TYPED_TEST_SUITE(GUIDialogScene, SceneBackends, gltest::BackendNames);

bool Near(const g2dtest::Pixel& p, int r, int g, int b) {
    return std::abs(p.r - r) <= 3 && std::abs(p.g - g) <= 3 && std::abs(p.b - b) <= 3;
}

// Pixels of a rectangle that differ from the colour by more than a few steps.
int Marked(const g2dtest::Scene& scene, int x0, int y0, int x1, int y1, const g2dtest::Pixel& c) {
    // The right and lower bounds are exclusive, so neighbouring areas share no pixels.
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += Near(scene.At(x, y), c.r, c.g, c.b) ? 0 : 1;
    return n;
}

TYPED_TEST(GUIDialogScene, AnAlertOverTheDimmedTree) {
    v::RefPtr<v::GUIDialogAlert> alert(new v::GUIDialogAlert());
    alert->GetMessageView()->SetText("The document has unsaved changes. Save them before closing?");
    alert->Show();
    const g2dtest::Scene scene = this->RenderGUI("gui_alert");
    const v::Rectangle<float>& f = alert->GetFrame();
    EXPECT_EQ(f.w, 400.0f);
    // Centred in the 640 wide GUI: (640 - 400) / 2 = 120.
    EXPECT_EQ(f.x, 120.0f);
    const int x0 = static_cast<int>(f.x);
    const int y0 = static_cast<int>(f.y);
    const int x1 = x0 + 400;
    const int y1 = y0 + static_cast<int>(f.h);

    // The tree is dimmed: (0.85, 0.85, 0.8) under 60 % of 0.25 grey.
    const g2dtest::Pixel behind = scene.At(630, 5);
    EXPECT_TRUE(Near(behind, 125, 125, 120)) << int(behind.r) << " " << int(behind.g) << " " << int(behind.b);
    // The dialog's body is 0.3 grey.
    const g2dtest::Pixel body = scene.At(x0 + 10, y1 - 5);
    EXPECT_TRUE(Near(body, 77, 77, 77)) << int(body.r);
    // Three buttons at the right end of the last row, none left of them.
    const int buttonY = y1 - 15 - 12;
    // Buttons are 65 wide, 10 apart and end 20 before the dialog's edge. This point is 5 inside
    // OK's left side and above the middle, and its colour serves as the background when the
    // label's pixels are counted.
    const g2dtest::Pixel okColour = scene.At(x1 - 20 - 60, buttonY - 8);
    EXPECT_FALSE(Near(okColour, body.r, body.g, body.b));
    EXPECT_GT(Marked(scene, x1 - 20 - 65, buttonY - 5, x1 - 20, buttonY + 5, okColour), 5) << "OK's label";
    // Both points lie 25 inside a button. With x1 = 520 they are 385 in the middle button and 310
    // in the leftmost, which starts at 285.
    for (int x : {x1 - 20 - 65 - 10 - 40, x1 - 20 - 3 * 65 - 20 + 25})
        EXPECT_FALSE(Near(scene.At(x, buttonY - 8), body.r, body.g, body.b)) << x;
    EXPECT_EQ(Marked(scene, x0 + 5, buttonY - 8, x1 - 20 - 3 * 65 - 20 - 3, buttonY + 8, body), 0);
    // The warning icon and the message text mark the content row.
    EXPECT_GT(Marked(scene, x0 + 20, y0 + 50, x0 + 57, y0 + 87, body), 50);
    EXPECT_GT(Marked(scene, x0 + 80, y0 + 50, x1 - 20, y0 + 70, body), 50);
}

TYPED_TEST(GUIDialogScene, ThePreferencesDialogWithItsPagesOnTheLeft) {
    v::RefPtr<v::GUIDialogPreferences> prefs(new v::GUIDialogPreferences());
    for (const char* title : {"General", "Editor", "Network"}) {
        auto* page = new GUIView({0, 0, 400, 300}, v::ColorRGBA(0.4f, 0.3f, 0.3f, 1));
        page->SetName(title);
        auto* label = new v::GUILabel(std::string(title) + " options");
        label->SetFrame({10, 10, 200, 24});
        page->AddView(label);
        label->Release();
        prefs->AddPage(title, page);
        page->Release();
    }
    // Pages are selected by view name, not by tab title; here both are the same string.
    prefs->SelectPage("Editor");
    prefs->Show();
    const g2dtest::Scene scene = this->RenderGUI("gui_preferences");
    const v::Rectangle<float>& f = prefs->GetFrame();
    EXPECT_EQ(f.w, 550.0f);
    EXPECT_EQ(f.h, 400.0f) << "shrunk to the GUI";
    const int x0 = static_cast<int>(f.x);
    const int y0 = static_cast<int>(f.y);
    // The tab bar is dark down the left side; the selected page shows right of it.
    const g2dtest::Pixel bar = scene.At(x0 + 55, y0 + 300);
    EXPECT_TRUE(Near(bar, 43, 43, 43)) << int(bar.r);
    // Right of the bar and below the page's label, so the page's own fill shows: 0.4 * 255 = 102
    // and 0.3 * 255 = 77 rounded.
    const g2dtest::Pixel page = scene.At(x0 + 300, y0 + 250);
    EXPECT_TRUE(Near(page, 102, 77, 77)) << int(page.r) << " " << int(page.g);
}

} // namespace
