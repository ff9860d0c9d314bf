// The editor shell with two document tabs and its toolbar drawn on a real GL3 context under Xvfb,
// with the application's faces, written as PNG for people to look at.

#include "document/ZBControl_testutil.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorHost.h"
#include "editor/ZBEditorView.h"

#include "shell/ZBShellScene_testutil.h"

#include <v_gui/v_GUISplitView.h>
#include <v_gui/v_GUITabPanel.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

testing::Environment* const kEditorViewWindowSystem =
    testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

// The shell's application: two documents, the second active, and the program's icon face.
class SceneHost : public editortest::TestContext {
public:
    int32_t GetIconFont() override { return icons; }
    // Adds a document and makes it the context's active one.
    void Add(ZBDocument::Ptr added) {
        documents.push_back(added);
        document = added.get();
    }

    std::vector<ZBDocument::Ptr> documents;
    int32_t icons = 0;
};

using EditorViewScene = zbtest::ShellScene<960, 540>;

TEST_F(EditorViewScene, TwoTabsUnderTheToolbar) {
    SceneHost host;
    host.icons = OpenApplicationFont("IcoMoonFree");
    ASSERT_GT(host.icons, 0);
    // As the application does: the play triangle comes from the fallback faces.
    v::Graphics2D::AddFallbackFont(OpenApplicationFont("DejaVuSansMono"));

    v::RefPtr<ZBEditorView> shell(new ZBEditorView(host));
    shell->GetSplitView()->SetSplit(0.65f);
    for (const char* path : {"/songs/Live Set.sndr", "/songs/Drums.sndr"}) {
        ZBDocument::Ptr document(new ZBDocument(host));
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
