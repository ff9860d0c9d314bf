#include "document/ZBDocumentEnvironment.h"

#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "document/ZBTestEnvironment_testutil.h"
#include "v_base/v_Role.h"

#include <gtest/gtest.h>

namespace {

// An environment of the model alone: it knows nothing of documents.
class ModelOnly : public ZBNoApplicationEnvironment {};

TEST(ZBDocumentEnvironment, TheActiveDocumentIsTheEnvironments) {
    ZBDocument::Ptr document(new ZBDocument());
    TestEnvironment environment(document.get());
    EXPECT_EQ(environment.GetActiveDocument(), document.get());
    EXPECT_EQ(environment.GetLiveRouteIndex(), &document->GetRouter());
    // Another environment has a document of its own active, or none.
    TestEnvironment other;
    EXPECT_EQ(other.GetLiveRouteIndex(), nullptr);
    ZBDocument::Ptr second = other.MakeDocument();
    EXPECT_EQ(other.GetLiveRouteIndex(), &second->GetRouter());
    EXPECT_EQ(environment.GetLiveRouteIndex(), &document->GetRouter());
    // An environment that knows no documents is no document environment.
    const ModelOnly model;
    EXPECT_EQ(v::FindRole<const ZBDocumentEnvironment>(&model), nullptr);
    EXPECT_EQ(v::FindRole<const ZBDocumentEnvironment>(&environment), &environment);
    environment.SetActiveDocument(nullptr);
    EXPECT_EQ(environment.GetLiveRouteIndex(), nullptr);
    EXPECT_EQ(environment.ResolveRequire("lib", "id"), std::nullopt);
}

ZBControl::Ptr Make(ZBControlType::Type type) {
    return ZBControl::Ptr(new ZBControl(type, v::Rectangle<float>(0, 0, 50, 50), v::ColorRGBA(1, 1, 1, 1)));
}

TEST(ZBDocumentEnvironment, EachDocumentAnswersTheEnvironmentItWasMadeIn) {
    // Two applications side by side: one plays with its settings, the other is in the editor.
    ZBTestEnvironment settingsA;
    settingsA.Config().SetInt("editor.document.new.width", 300);
    settingsA.Config().SetBool("log.control.path", true);
    TestEnvironment playing(nullptr, false, &settingsA);
    TestEnvironment editing(nullptr, true);
    ZBDocument::Ptr a = playing.MakeDocument();
    ZBDocument::Ptr b = editing.MakeDocument();

    EXPECT_EQ(&a->GetEnvironment(), &playing);
    EXPECT_EQ(&b->GetEnvironment(), &editing);
    // The settings of each: the new page's size, the router's setting.
    EXPECT_FLOAT_EQ(a->GetSize().x, 300.0f);
    EXPECT_FLOAT_EQ(b->GetSize().x, 640.0f);
    EXPECT_TRUE(a->GetRouter().IsLogControlPath());
    EXPECT_FALSE(b->GetRouter().IsLogControlPath());

    // Their controls and scripts ask their own document's environment.
    ZBControl::Ptr faderA = Make(ZBControlType::FADER);
    ZBControl::Ptr faderB = Make(ZBControlType::FADER);
    a->GetRoot()->AddChild(faderA);
    b->GetRoot()->AddChild(faderB);
    EXPECT_EQ(&faderA->GetEnvironment(), &playing);
    EXPECT_EQ(&faderB->GetEnvironment(), &editing);
    EXPECT_EQ(&a->GetScriptHost().GetEnvironment(), &playing);
    // A script set while playing is loaded at once; while editing it is only kept.
    const std::string script = "function init() end";
    faderA->SetProperty("script", script);
    faderB->SetProperty("script", script);
    EXPECT_TRUE(faderA->GetScriptRuntime().IsLoaded());
    EXPECT_FALSE(faderB->GetScriptRuntime().IsLoaded());

    // A new root takes the document's environment; the old one, and a root that outlives its
    // document, answer as without an application.
    ZBControl::Ptr oldRoot = a->GetRoot();
    ZBControl::Ptr newRoot = Make(ZBControlType::GROUP);
    a->SetRoot(newRoot);
    EXPECT_EQ(&newRoot->GetEnvironment(), &playing);
    EXPECT_EQ(&faderA->GetEnvironment(), &ZBNoApplicationEnvironment::Shared());
    ZBControl::Ptr rootB = b->GetRoot();
    b = nullptr;
    EXPECT_EQ(&faderB->GetEnvironment(), &ZBNoApplicationEnvironment::Shared());
}

// A document made without an environment works as without an application, whatever other
// environments exist and whichever document they hold active: it never answers another's.
TEST(ZBDocumentEnvironment, ADocumentMadeWithoutOneWorksAsWithoutAnApplication) {
    ZBDocument::Ptr document(new ZBDocument());
    ZBTestEnvironment settings;
    settings.Config().SetBool("log.control.path", true);
    TestEnvironment playing(document.get(), false, &settings);
    const ZBDocumentEnvironment& environment = document->GetEnvironment();
    EXPECT_EQ(&environment, &ZBDocumentEnvironment::NoApplication());
    EXPECT_EQ(&document->GetRoot()->GetEnvironment(), &environment);
    EXPECT_TRUE(environment.IsEditorShown());
    EXPECT_FALSE(environment.IsLoading());
    EXPECT_EQ(environment.GetActiveDocument(), nullptr);
    EXPECT_EQ(environment.GetLiveRouteIndex(), nullptr);
    EXPECT_EQ(environment.GetConfig(), nullptr);
    EXPECT_EQ(environment.GetNotificationQueue(), nullptr);
    EXPECT_EQ(environment.GetConnections(), nullptr);
    EXPECT_FALSE(document->GetRouter().IsLogControlPath());
}

} // namespace
