#pragma once

// The editor of one gamepad message of a control in the side panel's messages section: the
// enabled box, the four gamepad connections with their all button, the input, the target value or
// property of the control itself (its name picked from the application's menus), the scale range
// and the conversion. Each change is a copy handed to the active document view's
// ChangeGamePadMessage as one step; the side panel's rebuild calls SetMessage. Without an active
// document view a change is dropped. Main thread only.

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
} // namespace v

class ZBMappingGamePadView : public ZBMappingMessageView<ZBGamePadMessageKind> {
public:
    using Ptr = v::RefPtr<ZBMappingGamePadView>;

    ZBMappingGamePadView(int32_t iconFont, ZBMessageMenus& menus, ZBDocumentViewSource source,
                         ZBControl::Ptr control, v::RefPtr<ZBGamePadMessageDesc> message);
    ~ZBMappingGamePadView() override;

    /// Shows the message's fields; nothing while either reference is empty.
    void Refresh();

    const ZBMessageHeaderRows& GetHeader() const { return *mHeader; }
    v::GUIPopup* GetInputPopup() const { return mInput; }
    v::GUIPopup* GetTargetKindPopup() const { return mTargetKind; }
    v::GUIButton* GetTargetNameButton() const { return mTargetName; }
    v::GUIStepper<float>* GetScaleMinimum() const { return mScaleMin; }
    v::GUIStepper<float>* GetScaleMaximum() const { return mScaleMax; }
    v::GUIPopup* GetConversionPopup() const { return mConversion; }

private:
    void ShowMessage() override;
    void OnHeaderChange(void* sender);
    void OnHeaderClick(void* sender);
    bool OnChange(void* sender, v::VoidEventArg& arg);
    bool OnButton(void* sender, bool& down);
    bool OnMenuItem(void* sender, std::string& name);

    std::unique_ptr<ZBMessageHeaderRows> mHeader;
    v::GUIPart<v::GUIPopup> mInput;
    v::GUIPart<v::GUIButton> mTargetName;
    v::GUIPart<v::GUIPopup> mTargetKind;
    v::GUIPart<v::GUIStepper<float>> mScaleMin;
    v::GUIPart<v::GUIStepper<float>> mScaleMax;
    v::GUIPart<v::GUIPopup> mConversion;
    /// The widgets' events.
    v::Subscriptions mSubscriptions;
};
