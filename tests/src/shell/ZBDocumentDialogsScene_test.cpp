// The routing, comments, mapping-overview, about and font-viewer dialogs drawn on a real GL3
// context under Xvfb with the application's faces, each written as PNG for people to look at. Each
// picture must show the dialog's grey body and its light text, not an empty frame.

#include "document/ZBControl_testutil.h"
#include "document/ZBSettings_testutil.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorHost.h"
#include "shell/ZBApplicationFonts.h"
#include "views/ZBAboutView.h"
#include "views/ZBDialogComments.h"
#include "views/ZBDialogFontViewer.h"
#include "views/ZBDialogMappingOverview.h"
#include "views/ZBDialogRouting.h"

#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"

#include <v/v_File.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_graphics2d/v_Graphics2DResources.h>
#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/text/v_GUITextField.h>
#include <v_gui/v_GUIDefaults.h>

#include <Poco/File.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

class IconHost : public ZBEditorHost {
public:
    IconHost() { Install(this); }
    ~IconHost() override { Install(nullptr); }
    int32_t GetIconFont() override { return icons; }
    int32_t icons = 0;
};

class DocumentDialogsScene : public testing::Test {
protected:
    using B = gltest::gl3Backend;

    void SetUp() override {
        GLTEST_REQUIRE_WINDOW_SYSTEM();
        if (!B::Register(false)) {
            GLTEST_SKIP_UNLESS_REQUIRED(B::key, B::key << " contexts do not come up on this display");
        }
        g2dtest::LoadFrameworkShaders();
        v::RenderDevice::ReleaseDefaultRenderDevice();
        mDevice = static_cast<B::Device*>(v::RenderDevice::GetRenderDevice(B::key));
        ASSERT_NE(mDevice, nullptr);
        mContext.reset(static_cast<B::Context*>(mDevice->CreateRenderContext(v::VarMap())));
        ASSERT_TRUE(mContext->BeginFrame());
        v::Resources& resources = v::Resources::GetInstance();
        resources.AddTextureResource(kTarget, 0, v::TextureFormat::RGBA8, kWidth, kHeight, 4, 1, false, 0);
        mTexture.reset(resources.GetTexture2D(kTarget));
        mTarget.SetColorTexture(0, mTexture.get(), true);
        mContext->PushRenderTarget(&mTarget);
        mGraphics = std::make_unique<v::Graphics2D>(kWidth, kHeight, 65536, 262144);

        // The application's faces, as the application opens them.
        v::Graphics2DResources& fonts = v::Graphics2DResources::GetInstance();
        auto open = [&fonts](const char* name) {
            const ZB::ApplicationFont* font = ZB::FindApplicationFont(name);
            return font != nullptr && font->data != nullptr
                       ? fonts.OpenFontMemory(font->name, font->data, font->size)
                       : -1;
        };
        host.icons = open("IcoMoonFree");
        interfaceFont = open("UbuntuRegular");
        monoFont = open("DejaVuSansMono");
        // As the application does: the arrows of the font viewer come from the fallback faces.
        v::Graphics2D::AddFallbackFont(monoFont);
        mPreviousFont = v::GUIDefaultFont;
        if (interfaceFont > 0)
            v::GUIDefaultFont = interfaceFont;
    }
    void TearDown() override {
        v::GUIDefaultFont = mPreviousFont;
        mGraphics.reset();
        if (mContext != nullptr) {
            mContext->EndFrame();
            mContext->SetRenderTarget(nullptr);
            mContext->GetRenderTargetStack().clear();
        }
        mTexture.reset();
        mContext.reset();
        v::RenderDevice::ReleaseDefaultRenderDevice();
        v::Resources::GetInstance().RemoveResource(kTarget);
    }
    // Draws the dialog centred at its size over a dark backdrop, saves the picture and checks it: the
    // dialog's body colour and light text are in it.
    g2dtest::Scene Render(const std::string& name, v::GUIView& dialog, float w, float h,
                          bool greyBody = true) {
        v::ClearState clear{};
        clear.flags = v::CLEAR_COLOR;
        clear.color[0] = clear.color[1] = clear.color[2] = 0.1f;
        clear.color[3] = 1.0f;
        for (bool& m : clear.colorMask)
            m = true;
        mContext->Clear(clear);
        const v::Rectangle<float> frame(std::round((kWidth - w) / 2), std::round((kHeight - h) / 2), w, h);
        // Laid out and drawn a few times, as frames follow each other: sizes found in one frame are
        // used in the next.
        for (int i = 0; i < 3; ++i) {
            dialog.SetFrame(frame);
            dialog.LayoutIfNeeded();
            mGraphics->Begin();
            dialog.Draw(*mGraphics);
            mGraphics->Flush();
        }
        g2dtest::Scene scene{kWidth, kHeight,
                             gltest::ReadTextureRGBA<B>(mDevice, mContext.get(), mTexture->GetResource())};
        const std::string dir = std::string(G2D_SCENE_DIR) + "/" + B::key;
        Poco::File(dir).createDirectories();
        const std::unique_ptr<v::ByteBuffer> png = v::EncodePNG(scene.rgba.data(), kWidth, kHeight, 4);
        EXPECT_NE(png, nullptr);
        if (png != nullptr)
            v::WriteFileData(png->begin(), png->size(), dir + "/" + name + ".png");
        // The dialog's own layout may have changed its height.
        const v::Rectangle<float> drawn = dialog.GetFrame();
        int light = 0;
        for (int y = static_cast<int>(drawn.y); y < static_cast<int>(drawn.y + drawn.h); ++y) {
            for (int x = static_cast<int>(drawn.x); x < static_cast<int>(drawn.x + drawn.w); ++x) {
                const g2dtest::Pixel p = scene.At(x, y);
                if (p.r > 200 && p.g > 200 && p.b > 200)
                    ++light;
            }
        }
        EXPECT_GT(light, 200) << name << ": no text drawn";
        // Outside the dialog the backdrop stays; inside, by the bottom left corner, the dialogs' grey
        // body (0.3) shows.
        G2DTEST_EXPECT_PIXEL(scene.At(2, 2), 26, 26, 26, 255);
        if (greyBody)
            G2DTEST_EXPECT_PIXEL(
                scene.At(static_cast<int>(drawn.x) + 5, static_cast<int>(drawn.y + drawn.h) - 8), 77, 77, 77,
                255);
        return scene;
    }

    static constexpr const char* kTarget = "zbtest.dialogs.scene";
    IconHost host;
    int32_t interfaceFont = -1;
    int32_t monoFont = -1;
    int mPreviousFont = 0;
    B::Device* mDevice = nullptr;
    std::unique_ptr<B::Context> mContext;
    std::unique_ptr<v::Texture2D> mTexture;
    v::RenderTarget mTarget;
    std::unique_ptr<v::Graphics2D> mGraphics;
};

TEST_F(DocumentDialogsScene, TheFiveDialogs) {
    // A document with a few messages, in the editor.
    ZBDocument::Ptr document(new ZBDocument());
    ScopedEnvironment environment(document.get(), true);
    ScopedSettings settings;
    settings.Config().SetBool("general.comments.show", true);
    ZBEditorDocumentView::Ptr view(new ZBEditorDocumentView(document));
    for (const char* name : {"fader1", "fader2", "xy1"}) {
        ZBControl::Ptr control = ZBControlFactory::CreateControl(ZBControlType::FADER);
        control->SetName(name);
        document->GetRoot()->AddChild(control);
        ZBControlFactory::AddMIDIMessages(control);
        ZBControlFactory::AddOSCMessage(control);
    }
    document->GetRoot()->SetProperty<std::string>("metaCreator", "Ann Example");
    document->GetRoot()->SetProperty<std::string>(
        "metaComments", "A mixer for the rehearsal room.\nFaders 1 and 2 drive the monitors.");
    document->SetRouting({15, 11, 15, 7, 15});

    {
        ZBDialogRouting::Ptr routing(new ZBDialogRouting([&view] { return view.get(); }));
        routing->OnAdded();
        Render("dialog-routing", *routing, 400, 330);
        routing->OnRemoved();
    }
    {
        ZBDialogComments::Ptr comments(new ZBDialogComments());
        comments->OnAdded();
        Render("dialog-comments", *comments, 400, 305);
    }
    {
        ZBDialogMappingOverview::Ptr overview(new ZBDialogMappingOverview([&view] { return view.get(); }));
        overview->OnAdded();
        Render("dialog-mapping-overview", *overview, 550, 500);
        overview->OnRemoved();
    }
    {
        ZBAboutView::Ptr about(new ZBAboutView(
            {"Sondrell", "0.1.0.1", [] { return std::string("Sondrell 0.1.0.1\nLinux\nGL3"); }}));
        const g2dtest::Scene scene = Render("dialog-about", *about, 644, 387, false);
        // The banner's orange accent shows in the header.
        int accent = 0;
        for (int y = 106; y < 106 + 135; ++y) {
            for (int x = 78; x < 78 + 644; ++x) {
                const g2dtest::Pixel p = scene.At(x, y);
                if (p.r > 200 && p.g > 100 && p.g < 190 && p.b < 120)
                    ++accent;
            }
        }
        EXPECT_GT(accent, 50);
    }
    {
        ZBDialogFontViewer::Ptr fonts(new ZBDialogFontViewer(interfaceFont, monoFont));
        fonts->OnAdded();
        Render("dialog-font-viewer", *fonts, 550, 500);
    }
    document->Clear();
}

} // namespace
