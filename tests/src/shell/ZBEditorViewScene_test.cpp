// The editor shell with two document tabs and its toolbar drawn on a real GL3 context under Xvfb,
// with the application's faces, written as PNG for people to look at.

#include "document/ZBControl_testutil.h"
#include "editor/ZBEditorHost.h"
#include "editor/ZBEditorView.h"
#include "shell/ZBApplicationFonts.h"

#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"

#include <v/v_File.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_graphics2d/v_Graphics2DResources.h>
#include <v_gui/v_GUISplitView.h>
#include <v_gui/v_GUITabPanel.h>

#include <Poco/File.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

constexpr int kWidth = 960;
constexpr int kHeight = 540;

// The shell's application: two documents, the second active, and the program's icon face.
class SceneHost : public ZBEditorHost {
public:
    SceneHost() { Install(this); }
    ~SceneHost() override { Install(nullptr); }
    int32_t GetIconFont() override { return icons; }
    // Adds a document and makes it the environment's active one.
    void Add(ZBDocument::Ptr document) {
        documents.push_back(document);
        environment.SetActiveDocument(document.get());
    }

    std::vector<ZBDocument::Ptr> documents;
    ScopedEnvironment environment{nullptr, true};
    int32_t icons = 0;
};

class EditorViewScene : public testing::Test {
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
    }
    void TearDown() override {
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
    // Draws the view at the target's size and saves the picture.
    g2dtest::Scene Render(const std::string& name, v::GUIView& view) {
        v::ClearState clear{};
        clear.flags = v::CLEAR_COLOR;
        for (bool& m : clear.colorMask)
            m = true;
        mContext->Clear(clear);
        view.SetFrame(v::Rectangle<float>(0, 0, kWidth, kHeight));
        view.LayoutIfNeeded();
        view.LayoutIfNeeded();
        mGraphics->Begin();
        view.Draw(*mGraphics);
        mGraphics->Flush();
        g2dtest::Scene scene{kWidth, kHeight,
                             gltest::ReadTextureRGBA<B>(mDevice, mContext.get(), mTexture->GetResource())};
        const std::string dir = std::string(G2D_SCENE_DIR) + "/" + B::key;
        Poco::File(dir).createDirectories();
        const std::unique_ptr<v::ByteBuffer> png = v::EncodePNG(scene.rgba.data(), kWidth, kHeight, 4);
        EXPECT_NE(png, nullptr);
        if (png != nullptr)
            v::WriteFileData(png->begin(), png->size(), dir + "/" + name + ".png");
        return scene;
    }

    static constexpr const char* kTarget = "zbtest.editor.scene";
    B::Device* mDevice = nullptr;
    std::unique_ptr<B::Context> mContext;
    std::unique_ptr<v::Texture2D> mTexture;
    v::RenderTarget mTarget;
    std::unique_ptr<v::Graphics2D> mGraphics;
};

TEST_F(EditorViewScene, TwoTabsUnderTheToolbar) {
    v::Graphics2DResources& fonts = v::Graphics2DResources::GetInstance();
    auto open = [&fonts](const char* name) {
        const ZB::ApplicationFont* font = ZB::FindApplicationFont(name);
        return font != nullptr && font->data != nullptr
                   ? fonts.OpenFontMemory(font->name, font->data, font->size)
                   : -1;
    };
    SceneHost host;
    host.icons = open("IcoMoonFree");
    ASSERT_GT(host.icons, 0);
    // As the application does: the play triangle comes from the fallback faces.
    v::Graphics2D::AddFallbackFont(open("DejaVuSansMono"));

    v::RefPtr<ZBEditorView> shell(new ZBEditorView());
    shell->GetSplitView()->SetSplit(0.65f);
    for (const char* path : {"/songs/Live Set.sndr", "/songs/Drums.sndr"}) {
        ZBDocument::Ptr document(new ZBDocument());
        document->SetFilePath(path);
        host.Add(document);
        shell->OpenDocument(document);
    }
    shell->SelectDocumentTab(1);
    const g2dtest::Scene scene = Render("editor-two-tabs", *shell);

    // The toolbar's grey right of its buttons, and on the canvas the new document's black area
    // between two grid dots.
    G2DTEST_EXPECT_PIXEL(scene.At(kWidth - 4, 15), 71, 71, 71, 255);
    G2DTEST_EXPECT_PIXEL(scene.At(400, 300), 0, 0, 0, 255);
    shell = nullptr;
    for (auto& document : host.documents)
        document->Clear();
}

} // namespace
