#pragma once

// The first rows of a message editor of the side panel: the TEST button, the five flag boxes
// (enabled, send, receive, feedback, no duplicates), the connections row (an all-connections
// button beside buttons 1 to 10) and three trigger rows (a key button named after one of the
// control's values and its condition popup). The rows belong to the editor's column; this object
// builds them, shows a description in them and applies a widget's change to a copy of a
// description. It never writes a description it is shown and never pushes a step itself; the
// editor hands the changed copy to the editor core. Works on any description with the flag,
// connection and trigger accessors of the MIDI and OSC descriptions. Main thread only.

#include "model/ZBConnectionBits.h"
#include "model/ZBControl.h"
#include "model/ZBTriggerCondition.h"
#include "v_base/v_Color.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIStepper.h"
#include "v_gui/v_GUIView.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace v {
class GUIButton;
class GUICheckbox;
class GUIPopup;
} // namespace v

class ZBMessageHeaderRows {
public:
    /// The flags in the order of their boxes.
    enum Flag { ENABLED = 0, SEND = 1, RECEIVE = 2, FEEDBACK = 3, NO_DUPLICATES = 4, FLAG_COUNT = 5 };
    static constexpr std::size_t kTriggerRows = 3;
    /// The on look of the state buttons: white, under the style's dark "on" text.
    static const v::ColorRGBA kStateButtonOn;

    /// One trigger row: the whole labelled row, its key button and its condition popup.
    struct TriggerRow {
        v::GUIPart<v::GUIView> row;
        v::GUIPart<v::GUIButton> key;
        v::GUIPart<v::GUIPopup> condition;
    };

    /// Builds only what AddTestRow and the other builders are asked for, into the column.
    /// Rows in the column, their glyphs in the icon face (a font id).
    ZBMessageHeaderRows(v::GUIView* column, int32_t iconFont);

    // --- Building (each appends its rows to the column)

    void AddTestRow();
    void AddFlagRows();
    /// Only the "Enabled" box.
    void AddEnabledRow();
    /// With count 10 the all-connections button and buttons 1..5 and 6..10 on two lines; with a
    /// smaller count one line of buttons 1..count beside the all-connections button.
    void AddConnectionsRow(std::size_t count);
    void AddTriggerRows();

    /// Binds the handlers to every built widget: change handler for boxes and popups, button
    /// handler for buttons; both are disconnected when this object dies.
    void Bind(std::function<void(void* sender)> onChange, std::function<void(void* sender)> onClick);

    // --- Showing

    void ShowFlags(const std::array<bool, FLAG_COUNT>& flags);
    /// Only the "Enabled" box.
    void ShowEnabled(bool enabled);
    /// The all button on exactly when every bit is on; button k on exactly when not all are on and
    /// bit k is set.
    template <std::size_t N>
    void ShowConnections(const ZBConnectionBits<N>& bits);
    /// Rows for the control's first three value names, each key on with its condition shown when
    /// the triggers hold it; the other rows hidden.
    void ShowTriggers(const ZBControl& control, const ZBTriggerMap& triggers);

    // --- Applying a widget's change to a copy; each answers whether the sender is one of its widgets

    /// A flag box: the flag's new state in flags (the feedback box calls onFeedbackOn first when
    /// it becomes checked).
    bool ApplyFlag(void* sender, std::array<bool, FLAG_COUNT>& flags,
                   const std::function<void()>& onFeedbackOn) const;
    /// The "Enabled" box: its new state in enabled.
    bool ApplyEnabled(void* sender, bool& enabled) const;
    /// A connection button: all on first all off, then the button's bit inverted; the all button
    /// sets every bit.
    template <std::size_t N>
    bool ApplyConnection(void* sender, ZBConnectionBits<N>& bits) const;
    /// A trigger key (removes an active entry, adds an inactive one with the row's condition, ANY
    /// when none is shown) or condition popup (changes an active entry only).
    bool ApplyTrigger(void* sender, ZBTriggerMap& triggers) const;
    /// A flag box, or else a trigger row, of a MIDI or OSC description.
    template <class Desc>
    void ApplyFlagOrTrigger(void* sender, Desc& desc, const std::function<void()>& onFeedbackOn) const {
        std::array<bool, FLAG_COUNT> flags = FlagsOf(desc);
        if (ApplyFlag(sender, flags, onFeedbackOn))
            SetFlags(desc, flags);
        else
            ApplyTrigger(sender, desc.GetTriggers());
    }

    v::GUIButton* GetTestButton() const { return mTest; }
    v::GUICheckbox* GetFlagBox(Flag flag) const { return mFlags[flag]; }
    v::GUIButton* GetAllConnectionsButton() const { return mAll; }
    const std::vector<v::GUIPart<v::GUIButton>>& GetConnectionButtons() const { return mConnections; }
    const std::array<TriggerRow, kTriggerRows>& GetTriggerRows() const { return mTriggers; }

    /// Appends to the line a toggle-mode button that reads as a popup: the popup's arrow at its
    /// right end.
    static v::GUIButton& AddPopupButton(v::GUIView& line);
    /// Appends to the line a float stepper over every finite float, step 1.
    static v::GUIStepper<float>& AddFloatStepper(v::GUIView& line);
    /// A line whose children fill it with equal weight, spacing 1, for a row to take.
    static v::GUIView* MakeLine();
    /// Such a line at the end of the parent.
    static v::GUIView& AddLine(v::GUIView& parent);
    /// Appends the "Scale" row of a minimum and a maximum float stepper to the column; answers the
    /// row.
    static v::GUIView* AddScaleRow(v::GUIView* column, v::GUIPart<v::GUIStepper<float>>& minimum,
                                   v::GUIPart<v::GUIStepper<float>>& maximum);
    /// Shows a menu as a popup below the button, when the button is in a GUI.
    static void ShowMenuBelow(v::GUIView* menu, v::GUIView* button);

    /// Whether the control (for a GRID its first cell, the template of its cells) has the value
    /// (VALUE) or the property path (PROPERTY) a menu offered: a name from a menu made for another
    /// control is refused.
    static bool OffersKey(const ZBControl& control, int source, const std::string& name);

    /// The flags of a MIDI or OSC description, in the boxes' order, and back.
    template <class Desc>
    static std::array<bool, FLAG_COUNT> FlagsOf(const Desc& desc) {
        return {desc.IsEnabled(), desc.IsSend(), desc.IsReceive(), desc.IsFeedback(), desc.IsNoDuplicates()};
    }
    template <class Desc>
    static void SetFlags(Desc& desc, const std::array<bool, FLAG_COUNT>& flags) {
        desc.SetEnabled(flags[ENABLED]);
        desc.SetSend(flags[SEND]);
        desc.SetReceive(flags[RECEIVE]);
        desc.SetFeedback(flags[FEEDBACK]);
        desc.SetNoDuplicates(flags[NO_DUPLICATES]);
    }

    ~ZBMessageHeaderRows();
    ZBMessageHeaderRows(const ZBMessageHeaderRows&) = delete;
    ZBMessageHeaderRows& operator=(const ZBMessageHeaderRows&) = delete;

private:
    int32_t mIconFont;
    /// Appends to the line a state button: toggle mode, on look kStateButtonOn.
    static v::GUIButton& AddStateButton(v::GUIView& line, const std::string& text);
    /// The index of the connection button, or -1.
    int ConnectionIndex(const void* sender) const;
    void ShowConnectionBits(const std::vector<bool>& bits);

    // The rows' widgets are the editor's own parts, held counted so that a row taken out of the
    // column never leaves a dangling pointer here.
    v::GUIView* mColumn;
    v::GUIPart<v::GUIButton> mTest;
    std::array<v::GUIPart<v::GUICheckbox>, FLAG_COUNT> mFlags;
    v::GUIPart<v::GUIButton> mAll;
    std::vector<v::GUIPart<v::GUIButton>> mConnections;
    std::array<TriggerRow, kTriggerRows> mTriggers;
    /// The widgets' events bound to the editor's handlers.
    v::Subscriptions mBindings;
};

template <std::size_t N>
void ZBMessageHeaderRows::ShowConnections(const ZBConnectionBits<N>& bits) {
    std::vector<bool> on(N);
    for (std::size_t i = 0; i < N; ++i)
        on[i] = bits.Get(i);
    ShowConnectionBits(on);
}

template <std::size_t N>
bool ZBMessageHeaderRows::ApplyConnection(void* sender, ZBConnectionBits<N>& bits) const {
    if (sender != nullptr && sender == static_cast<void*>(mAll.Get())) {
        bits = ZBConnectionBits<N>::All();
        return true;
    }
    const int index = ConnectionIndex(sender);
    if (index < 0 || static_cast<std::size_t>(index) >= N)
        return false;
    if (bits == ZBConnectionBits<N>::All())
        bits = ZBConnectionBits<N>::None();
    bits.Set(static_cast<std::size_t>(index), !bits.Get(static_cast<std::size_t>(index)));
    return true;
}
