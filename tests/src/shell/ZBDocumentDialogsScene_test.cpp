// The routing, comments, mapping-overview, about and font-viewer dialogs drawn on a real GL3
// context under Xvfb with the application's faces, each written as PNG for people to look at. Each
// picture must show the dialog's grey body and its light text, not an empty frame.

#include "document/ZBControl_testutil.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorHost.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUITabPanel.h"
#include "views/ZBAboutView.h"
#include "views/dialogs/ZBDialogComments.h"
#include "views/dialogs/ZBDialogFontViewer.h"
#include "views/dialogs/ZBDialogMappingOverview.h"
#include "views/dialogs/ZBDialogRouting.h"

#include "shell/ZBShellScene_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/text/v_GUITextField.h>
#include <v_gui/v_GUIDefaults.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class DocumentDialogsScene : public zbtest::ShellScene<800, 600> {
protected:
    void SetUp() override {
        zbtest::ShellScene<800, 600>::SetUp();
        if (IsSkipped())
            return;
        host.SetIconFont(OpenApplicationFont("IcoMoonFree"));
        interfaceFont = OpenApplicationFont("UbuntuRegular");
        monoFont = OpenApplicationFont("DejaVuSansMono");
        // As the application does: the arrows of the font viewer come from the fallback faces.
        v::Graphics2D::AddFallbackFont(monoFont);
        mPreviousFont = v::GUIDefaultFont;
        if (interfaceFont > 0)
            v::GUIDefaultFont = interfaceFont;
    }
    void TearDown() override {
        v::GUIDefaultFont = mPreviousFont;
        zbtest::ShellScene<800, 600>::TearDown();
    }
    // Draws the dialog centred at its size, saves the picture and checks it: light text inside the
    // dialog, the black backdrop outside, and by the bottom left corner the dialogs' grey body (0.3).
    g2dtest::Scene RenderDialog(const std::string& name, v::GUIView& dialog, float w, float h,
                                bool greyBody = true) {
        const g2dtest::Scene scene =
            Render(name, dialog,
                   v::Rectangle<float>(std::round((kWidth - w) / 2), std::round((kHeight - h) / 2), w, h));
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
        const g2dtest::Pixel outside = scene.At(2, 2);
        EXPECT_EQ(outside.r + outside.g + outside.b, 0) << name;
        if (greyBody)
            G2DTEST_EXPECT_PIXEL(
                scene.At(static_cast<int>(drawn.x) + 5, static_cast<int>(drawn.y + drawn.h) - 8), 77, 77, 77,
                255);
        return scene;
    }

    zbtest::SceneIconHost host;
    int32_t interfaceFont = -1;
    int32_t monoFont = -1;
    int mPreviousFont = 0;
};

TEST_F(DocumentDialogsScene, TheFiveDialogs) {
    // A document with a few messages, in the editor.
    editortest::TestContext context;
    ZBDocument::Ptr document = context.MakeDocument();
    context.Config().SetBool("general.comments.show", true);
    // The dialogs that read the active document and the settings when shown ask their window.
    guitest::WindowlessDisplay<kWidth, kHeight> window;
    v::GUI* gui = window.GetGUI();
    ASSERT_NE(gui, nullptr);
    gui->SetContext(&context);
    ZBEditorDocumentView::Ptr view(new ZBEditorDocumentView(document, context));
    for (const char* name : {"fader1", "fader2", "xy1"}) {
        ZBControl::Ptr control = ZBControlFactory::CreateControl(ZBControlType::FADER, document.get());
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
        ZBDialogRouting::Ptr routing(new ZBDialogRouting(0, [&view] { return view.get(); }));
        routing->OnAdded();
        RenderDialog("dialog-routing", *routing, 400, 330);
        routing->OnRemoved();
    }
    {
        ZBDialogComments::Ptr comments(new ZBDialogComments(0));
        gui->ShowModal(comments.get(), false, true);
        RenderDialog("dialog-comments", *comments, 400, 305);
        gui->CloseModal(comments.get());
    }
    {
        ZBDialogMappingOverview::Ptr overview(new ZBDialogMappingOverview([&view] { return view.get(); }));
        gui->ShowModal(overview.get(), false, true);
        RenderDialog("dialog-mapping-overview", *overview, 550, 500);
        gui->CloseModal(overview.get());
    }
    {
        ZBAboutView::Ptr about(new ZBAboutView(
            {"Sondrell", "0.1.0.1", [] { return std::string("Sondrell 0.1.0.1\nLinux\nGL3"); }}));
        const g2dtest::Scene scene = RenderDialog("dialog-about", *about, 644, 387, false);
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
        // Every tab title shows whole: "Acknowledgements" was clipped by its tab, and then by the
        // scroll arrows of a row wider than the bar. The tabs fit the bar, which shows no arrows.
        const v::GUITabBar* bar = about->GetTabPanel()->GetTabBar();
        EXPECT_FALSE(bar->GetBackButton()->IsVisible());
        EXPECT_FALSE(bar->GetForwardButton()->IsVisible());
        const float barRight = bar->ConvertToGUI({bar->GetFrame().x + bar->GetFrame().w, 0.0f}).x;
        for (size_t i = 0; i < about->GetTabPanel()->GetTabCount(); ++i) {
            const auto* tab = dynamic_cast<const v::GUIButton*>(bar->GetButtons()[i]);
            ASSERT_NE(tab, nullptr);
            EXPECT_GT(tab->GetLabel()->GetTextWidth(), 0.0f) << bar->GetTabTitle(i);
            EXPECT_LE(tab->GetLabel()->GetTextWidth() + 8.0f, tab->GetFrame().w) << bar->GetTabTitle(i);
            const v::Rectangle<float>& f = tab->GetFrame();
            EXPECT_LE(tab->ConvertToGUI({f.x + f.w, f.y}).x, barRight) << bar->GetTabTitle(i);
        }
        // The build line stands clear of the banner's fader tracks: no teal under it.
        const v::GUILabel* build = about->GetBuildLabel();
        const v::Rectangle<float>& f = build->GetFrame();
        const glm::vec2 origin = build->ConvertToGUI({f.x, f.y});
        ASSERT_GT(f.w, 0.0f);
        int teal = 0;
        for (int y = static_cast<int>(origin.y); y < static_cast<int>(origin.y + f.h); ++y) {
            for (int x = static_cast<int>(origin.x); x < static_cast<int>(origin.x + f.w); ++x) {
                const g2dtest::Pixel p = scene.At(x, y);
                if (p.g > 120 && p.b > 110 && p.r < 100)
                    ++teal;
            }
        }
        EXPECT_EQ(teal, 0);
    }
    {
        ZBDialogFontViewer::Ptr fonts(new ZBDialogFontViewer(&context, interfaceFont, monoFont));
        fonts->OnAdded();
        RenderDialog("dialog-font-viewer", *fonts, 550, 500);
    }
    document->Clear();
}

} // namespace
