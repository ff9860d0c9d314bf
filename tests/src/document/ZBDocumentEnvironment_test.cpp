#include "document/ZBDocumentEnvironment.h"

#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "document/ZBSettings_testutil.h"

#include <gtest/gtest.h>

namespace {

// An environment of the model alone: it knows nothing of documents.
class ModelOnly : public ZBNoApplicationEnvironment {
public:
    ModelOnly() : mPrevious(&Get()) { Install(this); }
    ~ModelOnly() override { Install(mPrevious); }

private:
    const ZBControlEnvironment* mPrevious;
};

TEST(ZBDocumentEnvironment, TheActiveDocumentIsTheInstalledEnvironments) {
    // Without an application no document is active.
    EXPECT_EQ(ZBDocumentEnvironment::GetActive(), nullptr);
    ZBDocument::Ptr document(new ZBDocument());
    {
        ScopedEnvironment environment(document.get());
        EXPECT_EQ(ZBDocumentEnvironment::GetActive(), document.get());
        EXPECT_EQ(environment.GetLiveRouteIndex(), &document->GetRouter());
        {
            // Settings installed over it keep the document active.
            ScopedSettings settings;
            EXPECT_EQ(ZBDocumentEnvironment::GetActive(), document.get());
            EXPECT_EQ(ZBControlEnvironment::Get().GetLiveRouteIndex(), &document->GetRouter());
        }
        {
            // An environment that knows no documents has none active.
            ModelOnly model;
            EXPECT_EQ(ZBDocumentEnvironment::GetActive(), nullptr);
        }
        environment.SetActiveDocument(nullptr);
        EXPECT_EQ(ZBDocumentEnvironment::GetActive(), nullptr);
        EXPECT_EQ(environment.GetLiveRouteIndex(), nullptr);
    }
    EXPECT_EQ(ZBDocumentEnvironment::GetActive(), nullptr);
}

} // namespace
