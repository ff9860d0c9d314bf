#pragma once

// The editor of one MIDI message of a control in the side panel's messages section: the header
// rows (TEST, flags, connections, triggers), the type, the channel, data1 and data2 with where
// each takes its number from and its scale range, and the system-exclusive bytes. The editor
// never writes the description it shows: each widget change copies it, changes the copy and hands
// both to the active document view's ChangeMIDIMessage, which records one step when they differ;
// the side panel's rebuild after that step calls SetMessage, the only way the widgets are set
// again. Without an active document view a change is dropped. TEST sends at once through the
// active document's router and records nothing. Empty references make the editor inert. Main
// thread only.

#include "panels/ZBMappingMessageView.h"
#include "panels/ZBMessageHeaderRows.h"
#include "v_gui/v_GUIStepper.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace v {
class GUIButton;
class GUIPopup;
class GUITextArea;
} // namespace v

/// Hands a changed copy of the edited description on.
using ZBMIDIMessageCommit = std::function<void(const ZBMIDIMessageDesc& copy)>;

/// Where one slot takes its number: a constant in a stepper, the control's index, or a value or
/// property named on the key button.
class ZBMIDIValueView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBMIDIValueView>;

    /// Picks keys from the menus (it keeps a reference).
    ZBMIDIValueView(ZBMessageMenus& menus, ZBControl::Ptr control, v::RefPtr<ZBMIDIMessageDesc> description,
                    int slot, ZBMIDIMessageCommit commit);
    ~ZBMIDIValueView() override;

    void SetMessage(ZBControl::Ptr control, v::RefPtr<ZBMIDIMessageDesc> description);
    void Refresh();
    /// The range of the slot's numbers as shown: 1..16 for the channel; 0..16383 for the data of a
    /// PITCHBEND, else 0..127.
    static void ShownRange(const ZBMIDIMessageDesc& description, int slot, int& minimum, int& maximum);
    /// A name chosen in the value or property menu becomes the slot's key.
    bool OnMenuItem(void* sender, std::string& name);

    v::GUIPopup* GetSourcePopup() const { return mSource; }
    v::GUIStepper<int>* GetStepper() const { return mStepper; }
    v::GUIButton* GetKeyButton() const { return mKey; }

private:
    bool OnChange(void* sender, v::VoidEventArg& arg);
    /// A click on the key button opens the value menu (VALUE) or the property menu below it.
    bool OnButton(void* sender, bool& down);
    void Change(const std::function<void(ZBMIDIMessageDesc&)>& edit);

    ZBMessageMenus::Ptr mMenus;
    ZBControl::Ptr mControl;
    v::RefPtr<ZBMIDIMessageDesc> mDescription;
    /// The last SetMessage gave the message already shown: typing in the stepper stays.
    bool mSameMessage = false;
    int mSlot;
    ZBMIDIMessageCommit mCommit;
    v::GUIPart<v::GUIPopup> mSource;
    v::GUIPart<v::GUIStepper<int>> mStepper;
    v::GUIPart<v::GUIButton> mKey;
    /// The widgets' events.
    v::Subscriptions mSubscriptions;
    /// The answers to the shared menus the key button opened.
    ZBMenuAnswers mMenuAnswers;
};

/// The scale range of one slot: a minimum and a maximum stepper, each shown 1..16 for the channel.
class ZBMIDIValueRangeView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBMIDIValueRangeView>;

    ZBMIDIValueRangeView(v::RefPtr<ZBMIDIMessageDesc> description, int slot, ZBMIDIMessageCommit commit);
    ~ZBMIDIValueRangeView() override;

    void SetMessage(v::RefPtr<ZBMIDIMessageDesc> description);
    void Refresh();

    v::GUIStepper<int>* GetMinimumStepper() const { return mMinimum; }
    v::GUIStepper<int>* GetMaximumStepper() const { return mMaximum; }

private:
    bool OnChange(void* sender, v::VoidEventArg& arg);

    v::RefPtr<ZBMIDIMessageDesc> mDescription;
    /// The last SetMessage gave the message already shown: typing in the steppers stays.
    bool mSameMessage = false;
    int mSlot;
    ZBMIDIMessageCommit mCommit;
    v::GUIPart<v::GUIStepper<int>> mMinimum;
    v::GUIPart<v::GUIStepper<int>> mMaximum;
    /// The steppers' events.
    v::Subscriptions mSubscriptions;
};

class ZBMappingMIDIView : public ZBMappingMessageView<ZBMIDIMessageKind> {
public:
    using Ptr = v::RefPtr<ZBMappingMIDIView>;

    /// The kinds of the Type popup in its order, by status byte.
    static constexpr int32_t kStatuses[] = {128, 144, 160, 176, 192, 208, 224, 240};

    /// Builds the rows; keeps the references (empty ones allowed) without showing them.
    ZBMappingMIDIView(int32_t iconFont, ZBMessageMenus& menus, ZBDocumentViewSource source,
                      ZBControl::Ptr control, v::RefPtr<ZBMIDIMessageDesc> description);
    ~ZBMappingMIDIView() override;

    /// Sets every widget from the description; nothing while either reference is empty.
    void Refresh();

    const ZBMessageHeaderRows& GetHeader() const { return *mHeader; }
    v::GUIPopup* GetTypePopup() const { return mType; }
    v::GUITextArea* GetMessageArea() const { return mMessageText; }
    /// Slot 0 channel, 1 data1, 2 data2.
    ZBMIDIValueView* GetValueView(int slot) const { return mValues[slot]; }
    ZBMIDIValueRangeView* GetRangeView(int slot) const { return mRanges[slot]; }
    /// The labelled rows of a slot's value and of its range.
    v::GUIView* GetValueRow(int slot) const { return mValueRows[slot]; }
    v::GUIView* GetRangeRow(int slot) const { return mRangeRows[slot]; }
    v::GUIView* GetMessageRow() const { return mMessageRow; }

private:
    void ShowMessage() override;
    void OnChange(void* sender);
    void OnButton(void* sender);
    bool OnMessageChange(void* sender, v::VoidEventArg& arg);

    /// The message text as last shown: typing in the text stays while the same message is shown.
    std::string mShownText;
    std::unique_ptr<ZBMessageHeaderRows> mHeader;
    v::GUIPart<v::GUIPopup> mType;
    v::GUIPart<ZBMIDIValueView> mValues[3];
    v::GUIPart<ZBMIDIValueRangeView> mRanges[3];
    v::GUIPart<v::GUIView> mValueRows[3];
    v::GUIPart<v::GUIView> mRangeRows[3];
    v::GUIPart<v::GUITextArea> mMessageText;
    v::GUIPart<v::GUIView> mMessageRow;
    /// The type's and the message text's events.
    v::Subscriptions mSubscriptions;
};
