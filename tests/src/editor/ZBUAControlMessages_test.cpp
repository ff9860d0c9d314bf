/*
 * Runs the undoable steps of the editor against live controls and documents, and checks the state
 * after Redo and again after Undo. A step is built from its target and the new value. Most steps
 * here are called directly, in the order the test needs, instead of going through a document's
 * history. Message and value steps work on a bare control, while document steps use a fixture that
 * counts change events. The last tests add a control whose script requires a shared script, so
 * that a step's effect shows in what the running script answers.
 */
#include "document/ZBControl_testutil.h"
#include "editor/undo/ZBUAControlMessages.h"
#include "editor/undo/ZBUAControlValues.h"
#include "editor/undo/ZBUADocument.h"
#include "scriptapi/ZBScriptAPI_testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

using Rect = v::Rectangle<float>;

ZBControl::Ptr Make(uint32_t type) {
    return ZBControl::Ptr(
        new ZBControl(static_cast<ZBControlType::Type>(type), Rect(0, 0, 50, 50), v::ColorRGBA(1, 0, 0, 1)));
}

// A new description of a kind (a MIDI one needs a status).
template <typename D>
v::RefPtr<D> New() {
    // The branch not taken is discarded when the template is instantiated, so `new D()` need not
    // compile for the MIDI description.
    if constexpr (std::is_same_v<D, ZBMIDIMessageDesc>)
        return v::RefPtr<D>(new D(0xB0));
    else
        return v::RefPtr<D>(new D());
}

// Three separate allocations, so the lists can be checked for holding the same objects in the same
// order, not just three entries.
template <typename D>
std::vector<v::RefPtr<D>> Three() {
    return {New<D>(), New<D>(), New<D>()};
}

// Runs the four actions of one message kind on a control holding three descriptions A, B, C.
template <typename Kind, typename List>
void CheckKind(List& (ZBControl::*list)(), const char* kind) {
    // The four kinds fail on the same lines, so the trace tells which one it was.
    SCOPED_TRACE(kind);
    using D = typename Kind::Description;
    ZBControl::Ptr control = Make(ZBControlType::FADER);
    // A reference to the control's own list: the steps below change the list behind it, and a copy
    // would show none of that.
    auto& messages = ((*control).*list)();
    const auto abc = Three<D>();
    messages = abc;

    // Add at the length appends the same object; undo drops it again.
    v::RefPtr<D> extra = New<D>();
    ZBUAControlMessageAdd<Kind> add(control, extra, 3);
    EXPECT_TRUE(add.Redo());
    // Stops this kind before messages[3] could read past the end. It returns from this function
    // only, so the kinds after it still run.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[3], extra);
    EXPECT_TRUE(add.Undo());
    EXPECT_EQ(messages, abc);
    // The step has to keep its object after Undo has taken it out of the list, or this second Redo
    // could not put the same one back. The Undo that follows restores A, B, C for the next step.
    add.Redo();
    EXPECT_EQ(messages[3], extra);
    add.Undo();

    // Remove of entry 0 puts the same object back in front of the other two.
    ZBUAControlMessageRemove<Kind> remove(control, 0);
    remove.Redo();
    EXPECT_EQ(messages, (List{abc[1], abc[2]}));
    remove.Undo();
    EXPECT_EQ(messages, abc);
    // With three entries, 3 is one past the last: adding there is valid, removing is not. The
    // constructor itself throws, so no Redo is needed to find out.
    EXPECT_THROW((ZBUAControlMessageRemove<Kind>(control, 3)), std::out_of_range);

    // A move of 0 to 2: A, B, C becomes B, C, A.
    ZBUAControlMessageSwap<Kind> swap(control, 0, 2);
    swap.Redo();
    // The entry is taken out and put in at the target, with the others closing up. An exchange of
    // the two ends would give C, B, A instead, which a move between neighbours could not tell
    // apart.
    EXPECT_EQ(messages, (List{abc[1], abc[2], abc[0]}));
    swap.Undo();
    EXPECT_EQ(messages, abc);

    // An edit changes the live object in place.
    D edited(*abc[1]);
    edited.SetEnabled(false);
    ZBUAControlMessageEdit<Kind> edit(control, abc[1], edited);
    edit.Redo();
    // The list still holds the same three objects, so this says nothing about the edit itself; the
    // enabled flag is checked for that.
    EXPECT_EQ(messages, abc);
    EXPECT_FALSE(messages[1]->IsEnabled());
    edit.Undo();
    EXPECT_TRUE(messages[1]->IsEnabled());
    EXPECT_EQ(messages, abc);
}

TEST(ZBUAControlMessages, EveryKindKeepsItsDescriptionObjects) {
    CheckKind<ZBMIDIMessageKind>(&ZBControl::GetMIDIMessages, "MIDI");
    CheckKind<ZBOSCMessageKind>(&ZBControl::GetOSCMessages, "OSC");
    CheckKind<ZBLocalMessageKind>(&ZBControl::GetLocalMessages, "local");
    CheckKind<ZBGamePadMessageKind>(&ZBControl::GetGamePadMessages, "gamepad");
}

TEST(ZBUAControlMessages, EachKindWorksOnItsOwnList) {
    ZBControl::Ptr control = Make(ZBControlType::FADER);
    // Empties all four lists first, so the counts below do not depend on what a new fader comes
    // with.
    control->ClearMessages();
    ZBUAControlOSCMessageAdd(control, v::RefPtr<ZBOSCMessageDesc>(new ZBOSCMessageDesc()), 0).Redo();
    EXPECT_EQ(control->GetOSCMessages().size(), 1u);
    EXPECT_TRUE(control->GetMIDIMessages().empty());
    EXPECT_TRUE(control->GetLocalMessages().empty());
    EXPECT_TRUE(control->GetGamePadMessages().empty());
    // An index the list no longer has is ignored.
    ZBUAControlMIDIMessageAdd stale(control, New<ZBMIDIMessageDesc>(), 5);
    // Both calls report success although nothing was added, so true does not mean that the list
    // changed.
    EXPECT_TRUE(stale.Redo());
    EXPECT_TRUE(stale.Undo());
    EXPECT_TRUE(control->GetMIDIMessages().empty());
}

TEST(ZBUAControlValues, SlotsFlagsAndPull) {
    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    // Refers to the entry inside the fader's map, so it sees what each step writes, and stays
    // usable only while that entry exists.
    ZBControlValue& x = fader->GetValueMap().at("x");
    x.Set<float>(0.25f, ValueField::CURRENT, -1);

    // The new value is given as text and read back as a float. 0.25, 0.5 and 0.75 have exact
    // binary forms, so comparing them with == is sound.
    ZBUAControlValueCurrentEdit current(fader, "x", "0.75");
    current.Redo();
    EXPECT_EQ(fader->GetValueFloat("x"), 0.75f);
    current.Undo();
    EXPECT_EQ(fader->GetValueFloat("x"), 0.25f);

    ZBUAControlValueDefaultEdit byDefault(fader, "x", "0.5");
    byDefault.Redo();
    EXPECT_EQ(x.GetFloat(ValueField::DEFAULT), 0.5f);
    byDefault.Undo();
    EXPECT_EQ(x.GetFloat(ValueField::DEFAULT), 0.0f);

    // A locked value keeps its current slot; the steps still succeed.
    x.SetLocked(true);
    ZBUAControlValueCurrentEdit locked(fader, "x", "1");
    EXPECT_TRUE(locked.Redo());
    EXPECT_EQ(fader->GetValueFloat("x"), 0.25f);
    EXPECT_TRUE(locked.Undo());
    EXPECT_EQ(fader->GetValueFloat("x"), 0.25f);

    ZBUAControlValueLockedEdit unlock(fader, "x", false);
    unlock.Redo();
    EXPECT_FALSE(x.IsLocked());
    unlock.Undo();
    EXPECT_TRUE(x.IsLocked());
    // The value is locked again at this point, yet this flag and the pull below still change: the
    // lock holds back the current slot, not these settings.
    ZBUAControlValueLockedDefaultCurrentEdit tie(fader, "x", true);
    tie.Redo();
    EXPECT_TRUE(x.IsLockedDefaultCurrent());
    tie.Undo();
    EXPECT_FALSE(x.IsLockedDefaultCurrent());

    // The pull is held to 0 to 100: 150 becomes 100, -5 becomes 0 and 40 stays. Undo goes back to
    // the 0 the value started with.
    struct Pull {
        int32_t asked, set;
    } pulls[] = {{150, 100}, {-5, 0}, {40, 40}};
    for (const Pull& p : pulls) {
        ZBUAControlValuePullDefaultEdit pull(fader, "x", p.asked);
        pull.Redo();
        EXPECT_EQ(x.GetDefaultPull(), p.set) << p.asked;
        pull.Undo();
        EXPECT_EQ(x.GetDefaultPull(), 0);
    }

    // An unknown key is refused when the step is built. That differs from a key that disappears
    // between building and running, which is the case after this one.
    EXPECT_THROW(ZBUAControlValueCurrentEdit(fader, "missing", "1"), std::out_of_range);
    EXPECT_THROW(ZBUAControlValuePullDefaultEdit(fader, "missing", 1), std::out_of_range);

    // A value that is gone by the time a step runs comes back as a FLOAT value.
    ZBControl::Ptr other = Make(ZBControlType::BUTTON);
    ZBUAControlValueCurrentEdit later(other, "x", "0.5");
    other->GetValueMap().erase("x");
    later.Redo();
    ASSERT_TRUE(other->HasValue("x"));
    EXPECT_EQ(other->GetValueMap().at("x").GetCurrent().GetType(), ValueType::FLOAT);
    EXPECT_EQ(other->GetValueFloat("x"), 0.5f);
}

// A document whose history is emptied at the end: document steps hold their document.
struct DocumentFixture : ::testing::Test {
    // In the editor, with the document active: its shared scripts are the ones `require` finds,
    // and its scripts get the script API.
    zbtest::WithScriptAPI<TestEnvironment> environment{nullptr, true};
    // Must stay declared after the environment: members are built in declaration order, and this
    // one is made by it.
    ZBDocument::Ptr document{environment.MakeDocument()};
    int colorEvents = 0, sizeEvents = 0, routingEvents = 0;
    DocumentFixture() {
        document->ColorChanged.AddHandler(
            v::EventHandler<DocumentFixture, v::VoidEventArg>(this, &DocumentFixture::Color));
        document->SizeChanged.AddHandler(
            v::EventHandler<DocumentFixture, v::VoidEventArg>(this, &DocumentFixture::Size));
        document->RoutingChanged.AddHandler(
            v::EventHandler<DocumentFixture, v::VoidEventArg>(this, &DocumentFixture::Routing));
    }
    // A step in the document's history holds the document that owns the history, a cycle that
    // reference counting alone would not free. Clearing in the destructor body also means the
    // counters and handlers still exist if an event is raised meanwhile.
    ~DocumentFixture() override { document->Clear(); }
    bool Color(void*, v::VoidEventArg&) { return ++colorEvents, false; }
    bool Size(void*, v::VoidEventArg&) { return ++sizeEvents, false; }
    bool Routing(void*, v::VoidEventArg&) { return ++routingEvents, false; }
};

TEST_F(DocumentFixture, ColourSizeAndRouting) {
    const v::ColorRGBA before = document->GetColor(), red(1, 0, 0, 1);
    // Held by pointer, unlike the steps on the stack below, because it is handed to the document's
    // history at the end.
    v::UndoableAction::Ptr color(new ZBUADocumentColor(document, red));
    color->Redo();
    EXPECT_EQ(document->GetColor(), red);
    EXPECT_EQ(colorEvents, 1);
    color->Redo(); // already set: no notification
    EXPECT_EQ(colorEvents, 1);
    // Redo ran twice, and the second run must not have taken red as the colour to go back to.
    color->Undo();
    EXPECT_EQ(document->GetColor(), before);
    EXPECT_EQ(colorEvents, 2);

    const ZBControl::Point size = document->GetSize();
    ZBUADocumentSize resize(document, 300, 200);
    resize.Redo();
    EXPECT_EQ(document->GetSize(), (ZBControl::Point{300, 200}));
    resize.Undo();
    EXPECT_EQ(document->GetSize(), size);
    EXPECT_EQ(sizeEvents, 2);

    const ZBDocument::RoutingWords old = document->GetRouter().GetRouting();
    ZBUADocumentRouting routing(document, {1, 2, 3, 4, 5});
    routing.Redo();
    // Each word is stored as four binary digits, one after the other: 1, 2, 3, 4, 5 give 0001 0010
    // 0011 0100 0101.
    EXPECT_EQ(document->GetRoot()->GetPropertyString("routing", ""), "00010010001101000101");
    routing.Undo();
    EXPECT_EQ(document->GetRouter().GetRouting(), old);
    EXPECT_EQ(routingEvents, 2);
    document->GetUndoManager().Push(color); // the document's clear releases it
}

TEST_F(DocumentFixture, SharedScriptListAndNames) {
    auto& includes = document->GetIncludes();
    ZBScriptInclude::Ptr a(new ZBScriptInclude("a", "")), b(new ZBScriptInclude("b", "")),
        c(new ZBScriptInclude("c", ""));
    ZBUADocumentScriptIncludeInsert insertA(document, a, 0);
    insertA.Redo();
    // These two steps are temporaries: what they inserted stays in the list after they are gone.
    // Only the first insertion is kept by name, to be undone at the end.
    ZBUADocumentScriptIncludeInsert(document, b, 1).Redo();
    ZBUADocumentScriptIncludeInsert(document, c, 2).Redo();
    EXPECT_EQ(includes, (ZBDocument::IncludeList{a, b, c}));

    ZBUADocumentScriptIncludeSwap swap(document, 0, 2);
    swap.Redo();
    // A move as in the message lists: an exchange of the ends would give c, b, a.
    EXPECT_EQ(includes, (ZBDocument::IncludeList{b, c, a}));
    swap.Undo();
    EXPECT_EQ(includes, (ZBDocument::IncludeList{a, b, c}));

    ZBUADocumentScriptIncludeDelete remove(document, b, 1);
    remove.Redo();
    EXPECT_EQ(includes, (ZBDocument::IncludeList{a, c}));
    remove.Undo();
    EXPECT_EQ(includes, (ZBDocument::IncludeList{a, b, c}));

    ZBUADocumentScriptIncludeName rename(document, b, "renamed");
    rename.Redo();
    // Renaming changes the script object in place, so its position and identity stay the same and
    // only its name differs.
    EXPECT_EQ(includes[1], b);
    EXPECT_EQ(b->GetName(), "renamed");
    rename.Undo();
    EXPECT_EQ(includes[1], b);
    EXPECT_EQ(b->GetName(), "b");
    rename.Redo();
    EXPECT_EQ(ZBDocument::FindScriptInclude(includes, "renamed"), b);

    ZBUADocumentScriptIncludeSource source(document, c, "x = 1");
    source.Redo();
    EXPECT_EQ(c->GetSource(), "x = 1");
    source.Undo();
    EXPECT_EQ(c->GetSource(), "");

    // Undone out of turn, after other steps have run. It works here because a is still at index 0,
    // where it was inserted.
    insertA.Undo();
    EXPECT_EQ(includes, (ZBDocument::IncludeList{b, c}));
}

// A control whose script requires the shared script "lib" and copies its answer into the
// control's name when notified.
struct Requirer : DocumentFixture {
    ZBScriptInclude::Ptr lib{new ZBScriptInclude("lib", "return { answer = function() return 'old' end }")};
    ZBControl::Ptr box = Make(ZBControlType::BOX);

    Requirer() {
        // The script calls require as soon as it loads, so the shared script has to be listed
        // before the reload below.
        document->GetIncludes().push_back(lib);
        document->GetRoot()->AddChild(box);
        box->SetProperty("script", std::string("local lib = require('lib')\n"
                                               "function onReceiveNotify(key)\n"
                                               "  self.name = lib.answer()\n"
                                               "end\n"));
        box->ReloadScript(true);
    }
    // The answer, or "missing" when the script stopped at a require that found nothing.
    std::string Answer() {
        // Recognised by the wording of the runtime's error text, so a changed message would break
        // this check. It comes first because a script stopped at its first line never defined its
        // notify handler.
        if (box->GetScriptRuntime().GetErrorText().find("not found") != std::string::npos)
            return "missing";
        // Cleared so that an answer from an earlier call cannot pass for a new one: if the handler
        // does not run, the result is empty.
        box->SetName("");
        box->Notify(nullptr, "ask", 0);
        return box->GetName();
    }
};

TEST_F(Requirer, UndoingASourceChangeRunsTheOldSourceAgain) {
    ASSERT_EQ(Answer(), "old");
    v::UndoableAction::Ptr change(new ZBUADocumentScriptIncludeSource(
        document, lib, "return { answer = function() return 'new' end }"));
    // Nothing here reloads the box. Its script took hold of the shared table when it loaded, so a
    // new answer appears only if the step itself makes the script run again, and the same goes for
    // Undo.
    change->Redo();
    EXPECT_EQ(Answer(), "new");
    change->Undo();
    EXPECT_EQ(Answer(), "old");
    change->Redo();
    EXPECT_EQ(Answer(), "new");
}

TEST_F(Requirer, UndoingARenameResolvesTheRequireAgain) {
    ASSERT_EQ(Answer(), "old");
    v::UndoableAction::Ptr rename(new ZBUADocumentScriptIncludeName(document, lib, "other"));
    rename->Redo();
    EXPECT_EQ(Answer(), "missing");
    rename->Undo();
    EXPECT_EQ(Answer(), "old");
    // The record under the name the control uses stays.
    EXPECT_EQ(document->GetRequireTable().count("lib"), 1u);

    // Index 0 is valid because the rename was undone and the script is still the only one listed.
    // Undo has to put it back and also get the stopped script running again.
    v::UndoableAction::Ptr remove(new ZBUADocumentScriptIncludeDelete(document, lib, 0));
    remove->Redo();
    EXPECT_EQ(Answer(), "missing");
    remove->Undo();
    EXPECT_EQ(Answer(), "old");
}

} // namespace
