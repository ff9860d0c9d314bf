// The editor builds no document past the limits the reader holds documents to: each way it adds
// controls, levels, messages or text is refused at the limit with the error dialog, and records
// nothing.
#include "ZBEditorContext_testutil.h"

#include "document/ZBDocumentLimits.h"
#include "document/ZBTextRoom.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorDocumentView.h"
#include "files/ZBSavedText_testutil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace {

using Limits = ZBDocumentLimits;
using editortest::TestContext;

ZBControl::Ptr Bare(ZBControlType::Type type) {
    return ZBControl::Ptr(new ZBControl(type, v::Rectangle<float>(0, 0, 40, 40), v::ColorRGBA(0, 0, 0, 1)));
}

// A document one step short of a limit or at it, and the view's step that would pass it.
struct World {
    TestContext context;
    ZBDocument::Ptr document = context.MakeDocument();
    ZBEditorDocumentView::Ptr view{new ZBEditorDocumentView(document, context)};

    ZBControl::Ptr Root() const { return document->GetRoot(); }
    // Bare boxes in the root until the document holds that many controls.
    void FillTo(size_t controls) {
        for (size_t held = Limits::Count(*Root()).controls; held < controls; ++held)
            Root()->AddChild(Bare(ZBControlType::BOX));
    }
    // Groups nested below the root down to the level, the deepest one made the current container.
    ZBControl::Ptr NestTo(size_t level) {
        ZBControl::Ptr parent = Root();
        for (size_t at = 2; at <= level; ++at) {
            ZBControl::Ptr group = Bare(ZBControlType::GROUP);
            parent->AddChild(group);
            parent = group;
        }
        document->SetCurrentContainer(parent);
        return parent;
    }
    // MIDI messages on a box of the root until the document holds that many.
    ZBControl::Ptr MessagesTo(size_t messages) {
        ZBControl::Ptr box = Bare(ZBControlType::BOX);
        Root()->AddChild(box);
        for (size_t held = Limits::Count(*Root()).messages; held < messages; ++held)
            box->GetMIDIMessages().push_back(new ZBMIDIMessageDesc(v::MIDIMessage::NOTE_ON));
        document->GetSelection().Clear();
        document->GetSelection().Add(box);
        return box;
    }
    void Select(const ZBControl::ControlList& controls) {
        document->GetSelection().Clear();
        document->GetSelection().AddAll(controls);
    }
};

struct LimitCase {
    const char* name;
    // Brings the world to `short` steps before the limit and does the step that reaches it.
    std::function<void(World&, size_t shortOf)> run;
    const char* refusal;
};

const std::string kControls =
    "A document can hold at most " + std::to_string(Limits::kMaxControls) + " controls.";
const std::string kLevels =
    "Controls can nest at most " + std::to_string(Limits::kMaxControlDepth) + " levels deep.";
const std::string kMessages =
    "A document can hold at most " + std::to_string(Limits::kMaxMessages) + " messages.";

TEST(EditorLimits, EveryWayOfBuildingStopsAtTheDocumentsLimits) {
    const LimitCase cases[] = {
        {"new control",
         [](World& w, size_t shortOf) {
             w.FillTo(Limits::kMaxControls - shortOf);
             w.view->InsertNewControl(ZBControlType::BOX, {0, 0});
         },
         kControls.c_str()},
        {"new control a level down",
         [](World& w, size_t shortOf) {
             w.NestTo(Limits::kMaxControlDepth - shortOf);
             w.view->InsertNewControl(ZBControlType::FADER, {0, 0});
         },
         kLevels.c_str()},
        {"paste",
         [](World& w, size_t shortOf) {
             w.FillTo(Limits::kMaxControls - 1 - shortOf);
             w.Select({w.Root()->GetChildren().front(), w.Root()->GetChildren().back()});
             w.view->Copy();
             w.Select({w.Root()->GetChildren().front()});
             w.view->Paste();
         },
         kControls.c_str()},
        {"group",
         [](World& w, size_t shortOf) {
             w.NestTo(Limits::kMaxControlDepth - shortOf);
             w.document->SetCurrentContainer(w.Root());
             ZBControl::Ptr box = Bare(ZBControlType::BOX);
             w.Root()->AddChild(box);
             w.Select({w.Root()->GetChildren().front(), box});
             w.view->Group();
         },
         kLevels.c_str()},
        {"page",
         [](World& w, size_t shortOf) {
             ZBControl::Ptr pager = ZBControlFactory::CreateControl(ZBControlType::PAGER, w.document.get());
             w.Root()->AddChild(pager);
             w.FillTo(Limits::kMaxControls - shortOf);
             w.view->AddPage(pager);
         },
         kControls.c_str()},
        {"grid cells",
         [](World& w, size_t shortOf) {
             ZBControl::Ptr grid = ZBControlFactory::CreateControl(ZBControlType::GRID, w.document.get());
             grid->SetProperty("gridX", 2);
             grid->SetProperty("gridY", 2);
             grid->UpdateGrid();
             w.Root()->AddChild(grid);
             // Cells that are grids come with cells of their own: a level more.
             ZBControl::Ptr parent = w.NestTo(Limits::kMaxControlDepth - 2 - shortOf);
             w.Root()->RemoveChild(grid.get());
             parent->AddChild(grid);
             w.Select({grid});
             w.view->SetGridChildType(ZBControlType::GRID);
         },
         kLevels.c_str()},
        {"message",
         [](World& w, size_t shortOf) {
             w.MessagesTo(Limits::kMaxMessages - shortOf);
             w.view->AddMIDIMessage(new ZBMIDIMessageDesc(v::MIDIMessage::NOTE_ON));
         },
         kMessages.c_str()},
        {"pasted messages",
         [](World& w, size_t shortOf) {
             w.MessagesTo(Limits::kMaxMessages - 1 - shortOf);
             ZBControl::Ptr box = Bare(ZBControlType::BOX);
             box->GetOSCMessages().push_back(new ZBOSCMessageDesc());
             w.Root()->AddChild(box);
             w.Select({box});
             w.view->CopyMessages(0);
             w.view->PasteMessages(0);
         },
         kMessages.c_str()},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Reaching the limit is allowed.
            World w;
            c.run(w, 1);
            EXPECT_TRUE(w.context.errors.empty()) << w.context.errors.front();
            EXPECT_TRUE(w.document->GetUndoManager().CanUndo());
            w.document->Clear();
        }
        World w;
        c.run(w, 0);
        ASSERT_EQ(w.context.errors.size(), 1u);
        EXPECT_EQ(w.context.errors[0], std::string("Document limit reached!\n\n") + c.refusal);
        EXPECT_FALSE(w.document->GetUndoManager().CanUndo());
        EXPECT_TRUE(Limits::CheckDocument(Limits::Count(*w.Root())).empty());
        w.document->Clear();
    }
}

// A document of a few controls whose texts each way of editing lengthens, beside a filler control
// whose tag takes up the rest of the saved text.
struct TextWorld : World {
    ZBControl::Ptr filler = Bare(ZBControlType::BOX);
    ZBControl::Ptr target = Bare(ZBControlType::FADER);
    v::RefPtr<ZBOSCMessageDesc> osc{new ZBOSCMessageDesc()};
    ZBScriptInclude::Ptr include{new ZBScriptInclude("lib", "z")};

    TextWorld() {
        Root()->AddChild(filler);
        target->SetName("x");
        osc->SetPath({ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, "/p")});
        target->GetOSCMessages().push_back(osc);
        Root()->AddChild(target);
        document->GetIncludes().push_back(include);
        Select({target});
    }
};

TEST(EditorLimits, NoTextStepTakesTheSavedTextPastItsLimit) {
    const std::string more(64, 'b');
    const std::pair<const char*, std::function<void(TextWorld&)>> cases[] = {
        {"script", [&](TextWorld& w) { w.view->SetControlStringProperty(w.target, "script", "-- " + more); }},
        {"name of the selection",
         [&](TextWorld& w) { w.view->SetStringProperty({w.target}, "name", "x" + more); }},
        {"OSC address",
         [&](TextWorld& w) {
             ZBOSCMessageDesc content(*w.osc);
             content.GetPath()[0].value = "/p" + more;
             w.view->ReplaceOSCMessage(w.target, w.osc, content);
         }},
        {"shared script", [&](TextWorld& w) { w.view->SetScriptIncludeSource(w.include, "z" + more); }},
        {"paste",
         [](TextWorld& w) {
             w.view->Copy();
             w.view->Paste();
         }},
    };
    const std::string refusal = "Document limit reached!\n\n" + Limits::TextSizeRefusal();
    for (const auto& [name, step] : cases) {
        SCOPED_TRACE(name);
        size_t grown = 0;
        {
            TextWorld w;
            const size_t before = savedtext::Measure(w.document);
            step(w);
            grown = savedtext::Measure(w.document) - before;
            ASSERT_GT(grown, 0u);
            w.document->Clear();
        }
        for (const size_t room : {grown, grown - 1}) {
            TextWorld w;
            savedtext::LeaveRoom(w.document, *w.filler, room);
            step(w);
            const bool fits = room == grown;
            EXPECT_EQ(w.document->GetUndoManager().CanUndo(), fits);
            if (fits) {
                EXPECT_TRUE(w.context.errors.empty()) << w.context.errors.front();
                EXPECT_EQ(savedtext::Measure(w.document), ZBDocumentLoader::kMaxTextSize);
            } else {
                ASSERT_EQ(w.context.errors.size(), 1u);
                EXPECT_EQ(w.context.errors[0], refusal);
                EXPECT_EQ(savedtext::Measure(w.document), ZBDocumentLoader::kMaxTextSize - room);
            }
            w.document->Clear();
        }
    }
}

// An undo at the limit that gives back a long text leaves no room for a tag, however short: a
// long shared script shortened (a step checked by counting the document) and a long name
// shortened (a step that keeps its bound, after a first one that counts) and given back by undo.
TEST(EditorLimits, AnUndoThatGivesBackALongTextLeavesNoRoom) {
    const std::string source(20000, 's');
    const std::string name(20000, 'm');
    const struct {
        const char* name;
        std::function<void(TextWorld&)> make;
        std::function<void(TextWorld&)> shorten;
        std::function<bool(TextWorld&)> givenBack;
    } cases[] = {
        {"shared script", [&](TextWorld& w) { w.include->SetSource(source); },
         [](TextWorld& w) { w.view->SetScriptIncludeSource(w.include, "z"); },
         [&](TextWorld& w) { return w.include->GetSource() == source; }},
        {"name", [](TextWorld& w) { w.target->SetName(std::string(20000, 'n')); },
         [&](TextWorld& w) {
             w.view->SetControlStringProperty(w.target, "name", name);
             w.view->SetControlStringProperty(w.target, "name", "z");
         },
         [&](TextWorld& w) { return w.target->GetName() == name; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextWorld w;
        c.make(w);
        savedtext::LeaveRoom(w.document, *w.filler, 0);
        c.shorten(w);
        ASSERT_TRUE(w.context.errors.empty());
        w.view->Undo();
        ASSERT_TRUE(c.givenBack(w));
        w.view->SetControlStringProperty(w.target, "tag", "b");
        EXPECT_EQ(w.target->GetPropertyString("tag", ""), "");
        ASSERT_EQ(w.context.errors.size(), 1u);
        EXPECT_EQ(w.context.errors[0], "Document limit reached!\n\n" + Limits::TextSizeRefusal());
        EXPECT_EQ(savedtext::Measure(w.document), ZBDocumentLoader::kMaxTextSize);
        w.document->Clear();
    }
}

// A text step's room is carried across its undo and redo: each spends the bound the step kept, so
// the room stays known without counting the document.
TEST(EditorLimits, TheRoomFollowsATextStepTakenBackAndAppliedAgain) {
    TextWorld w;
    const ZBTextRoom& room = w.document->GetTextRoom();
    // The first step counts the document; the second keeps its bound.
    w.view->SetControlStringProperty(w.target, "name", "first");
    w.view->SetControlStringProperty(w.target, "name", "renamed");
    ASSERT_TRUE(room.HoldsSince(ZBControl::GetLatestRevision()));
    w.view->Undo();
    ASSERT_EQ(w.target->GetName(), "first");
    EXPECT_TRUE(room.HoldsSince(ZBControl::GetLatestRevision()));
    w.view->Redo();
    ASSERT_EQ(w.target->GetName(), "renamed");
    EXPECT_TRUE(room.HoldsSince(ZBControl::GetLatestRevision()));
    w.document->Clear();
}

// A snapshot from the editor link past a limit leaves the document as it was.
TEST(EditorLimits, ASnapshotPastTheLimitsIsRefused) {
    TestContext context;
    for (size_t past : {size_t{0}, size_t{1}}) {
        SCOPED_TRACE(past);
        ZBDocument::Ptr sent = context.MakeDocument();
        for (size_t held = 1; held < Limits::kMaxControls + past; ++held)
            sent->GetRoot()->AddChild(Bare(ZBControlType::BOX));
        msgpack::sbuffer snapshot;
        sent->WriteSnapshot(snapshot, true, false);
        ZBDocument::Ptr received = context.MakeDocument();
        received->GetRoot()->AddChild(Bare(ZBControlType::FADER));
        EXPECT_EQ(received->ReadSnapshot(snapshot.data(), snapshot.size()), past == 0);
        EXPECT_EQ(received->GetRoot()->GetChildren().size(), past == 0 ? Limits::kMaxControls - 1 : 1u);
        sent->Clear();
        received->Clear();
    }
}

} // namespace
