#include "shell/ZBEditorAppHost.h"

#include "TestSupport.h"

#include "document/ZBDocument.h"
#include "editor/ZBEditorToolbarView.h"
#include "editor/ZBEditorView.h"
#include "shell/ZBApplicationFonts.h"
#include "shell/Zub.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v_graphics2d/v_Graphics2DResources.h"
#include "v_gui/v_GUIButton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Counter {
    bool On(void*, v::VoidEventArg&) {
        ++count;
        return false;
    }
    int count = 0;
};

// The editor reaches the application object's documents, events and network state through the
// host; an editor shell handed it follows them.
TEST(ZBEditorAppHost, AnswersWithTheApplicationsDocumentsEventsAndNetworkState) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    testsupport::TempUserFolder home;
    auto app = std::make_unique<Zub>();
    ZBEditorAppHost host(*app);

    EXPECT_EQ(host.GetEnvironmentDocument(), nullptr);
    app->NewDocument();
    app->NewDocument();
    // The host is the application's environment too.
    EXPECT_EQ(host.GetEnvironmentDocument(), app->GetActiveDocument().get());
    EXPECT_EQ(host.GetEnvironmentConfig(), &app->GetConfig());
    EXPECT_EQ(host.GetEnvironmentQueue(), app->GetNotificationQueue());
    host.SetActiveDocument(0);
    EXPECT_EQ(app->GetActiveIndex(), 0u);
    EXPECT_EQ(&host.GetActiveDocumentChanged(), &app->ActiveDocumentChanged);
    EXPECT_EQ(&host.GetClipboardChanged(), &app->ClipboardChanged);
    // No window yet: no GUI, no display, the framework's face.
    EXPECT_EQ(host.GetMainDisplay(), nullptr);
    EXPECT_EQ(host.GetMainGUI(), nullptr);
    EXPECT_EQ(host.GetIconFont(), 0);

    // The shell's clipboard commands fire the application's event.
    ZBEditorView::Ptr shell(new ZBEditorView(host));
    host.SetEditorView(shell.get());
    shell->OpenDocument(app->GetActiveDocument());
    shell->SelectDocumentTab(0);
    Counter clipboard;
    app->ClipboardChanged.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&clipboard, &Counter::On));
    shell->Copy();
    EXPECT_EQ(clipboard.count, 1);
    app->ClipboardChanged.RemoveHandler(v::EventHandler<Counter, v::VoidEventArg>(&clipboard, &Counter::On));
    host.RefreshPanel();

    // Closing goes through the application's prompt: an unchanged document closes at once.
    ASSERT_EQ(app->GetDocuments().size(), 2u);
    host.CloseDocument(1);
    EXPECT_EQ(app->GetDocuments().size(), 1u);

    // The network state's changes reach the editor as one event each.
    ZBEditorNetworkState state;
    Counter network;
    host.GetEditorNetworkChanged().AddHandler(
        v::EventHandler<Counter, v::VoidEventArg>(&network, &Counter::On));
    EXPECT_FALSE(host.IsEditorNetworkServer());
    host.SetEditorNetworkState(&state);
    state.SetState(ZBEditorNetworkState::SERVER);
    EXPECT_TRUE(host.IsEditorNetworkServer());
    EXPECT_EQ(network.count, 1);
    EXPECT_EQ(shell->GetToolbar()->GetButton(ZBEditorToolbarView::NETWORK)->GetBackgroundOff(),
              ZBEditorToolbarView::kServerColor);
    state.SetState(ZBEditorNetworkState::OFF);
    EXPECT_FALSE(host.IsEditorNetworkServer());
    EXPECT_EQ(network.count, 2);
    host.SetEditorNetworkState(nullptr);
    state.SetState(ZBEditorNetworkState::SERVER);
    EXPECT_EQ(network.count, 2);
    host.GetEditorNetworkChanged().RemoveHandler(
        v::EventHandler<Counter, v::VoidEventArg>(&network, &Counter::On));

    shell = nullptr;
}

// The toolbar's play button writes U+25B6 in the icon face, which lacks it: one of the faces the
// application appends to the fallback list draws it.
TEST(ZBEditorAppHost, ThePlayTriangleComesFromAFallbackFace) {
    g2dtest::FakeDefaultDevice device(4096);
    v::Graphics2DResources store;
    auto open = [&store](const char* name) {
        const ZB::ApplicationFont* font = ZB::FindApplicationFont(name);
        return font != nullptr && font->data != nullptr
                   ? store.GetFont(store.OpenFontMemory(font->name, font->data, font->size))
                   : nullptr;
    };
    v::Graphics2DFont* icons = open("IcoMoonFree");
    ASSERT_NE(icons, nullptr);
    EXPECT_FALSE(store.HasGlyph(icons, 0x25B6));
    bool drawn = false;
    for (const char* name : {"NotoSansCJKjp", "NotoEmoji", "DejaVuSansMono"}) {
        if (v::Graphics2DFont* face = open(name))
            drawn = drawn || store.HasGlyph(face, 0x25B6);
    }
    EXPECT_TRUE(drawn);
}

} // namespace
