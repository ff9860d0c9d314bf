#pragma once

// What the message editors' tests share: a widget edit as the user leaves it (the widget's state
// set, then its event), and the check that each edit of a table is exactly one step that undo and
// redo show again in every widget after the side panel's rebuild.

#include "editor/ZBEditorCommands_testutil.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIPopup.h"
#include "v_gui/v_GUIStepper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace paneltest {

inline void Fire(v::Event<v::VoidEventArg>& event, void* sender) {
    v::VoidEventArg arg;
    event.Notify(sender, arg);
}

inline void Press(v::GUIButton* button) {
    button->Pressed.Notify(button, true);
}

inline void Click(v::GUIButton* button) {
    button->Pressed.Notify(button, true);
    button->Pressed.Notify(button, false);
}

inline void Pick(v::GUIPopup* popup, const std::string& text) {
    popup->SelectItemByText(text);
    ASSERT_EQ(popup->GetSelectedText(), text);
    Fire(popup->SelectionChanged, popup);
}

template <typename T>
void Step(v::GUIStepper<T>* stepper, T value) {
    stepper->SetValue(value);
    Fire(stepper->ValueChanged, stepper);
}

/// One edit of a table: what the user does and, when given, what the description then holds.
template <class Description>
struct StepCase {
    const char* name;
    std::function<void()> edit;
    std::function<bool(const Description&)> stored;
};

/// Each edit in turn is one step; after the rebuild the widgets differ from before, undo shows
/// them as before and redo as after.
template <class Description>
void CheckEachIsOneStep(editortest::World& world, const Description& shown,
                        const std::vector<StepCase<Description>>& cases,
                        const std::function<std::string()>& widgets, const std::function<void()>& rebuild) {
    for (const StepCase<Description>& c : cases) {
        const int steps = world.Steps();
        const std::string before = widgets();
        c.edit();
        ASSERT_EQ(world.Steps(), steps + 1) << c.name;
        if (c.stored)
            EXPECT_TRUE(c.stored(shown)) << c.name;
        rebuild();
        const std::string after = widgets();
        EXPECT_NE(after, before) << c.name;
        world.document->GetUndoManager().Undo();
        rebuild();
        EXPECT_EQ(widgets(), before) << c.name;
        world.document->GetUndoManager().Redo();
        rebuild();
        EXPECT_EQ(widgets(), after) << c.name;
        if (c.stored)
            EXPECT_TRUE(c.stored(shown)) << c.name;
    }
}

} // namespace paneltest
