#pragma once

// The editor of one local message of a control in the side panel's messages section: TEST, the
// enabled box, one trigger row per value (up to three), the source (a constant, the control's
// index, or a value or property picked from the application's menus), the target control with its
// value or property, a pick button that lets the canvas choose the target, the scale range and
// the conversion. Like the other message editors it never writes the message: each change is a
// copy handed to the active document view's ChangeLocalMessage as one step, and the side panel's
// rebuild calls SetMessage. TEST runs the message at once through the document's router and
// records nothing. The pending pick lives in the document. Without an active document view a
// change is dropped. Main thread only.

#include "panels/ZBMappingMessageView.h"
#include "panels/ZBMessageHeaderRows.h"
#include "v_gui/v_GUIStepper.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace v {
class GUIButton;
class GUIMenu;
class GUIPopup;
class GUITextField;
} // namespace v

class ZBMappingLocalView : public ZBMappingMessageView<ZBLocalMessageKind> {
public:
    using Ptr = v::RefPtr<ZBMappingLocalView>;

    ZBMappingLocalView(int32_t iconFont, ZBMessageMenus& menus, ZBDocumentViewSource source,
                       ZBControl::Ptr control, v::RefPtr<ZBLocalMessageDesc> message);
    ~ZBMappingLocalView() override;

    /// Shows the message's fields; nothing while either reference is empty.
    void Refresh();

    const ZBMessageHeaderRows& GetHeader() const { return *mHeader; }
    v::GUIPopup* GetSourcePopup() const { return mSourceKind; }
    v::GUIButton* GetSourceKeyButton() const { return mSourceKey; }
    v::GUITextField* GetSourceField() const { return mSourceField; }
    v::GUIButton* GetTargetKeyButton() const { return mTargetKey; }
    v::GUIButton* GetTargetControlButton() const { return mTargetControl; }
    v::GUIButton* GetPickButton() const { return mPick; }
    v::GUIMenu* GetTargetMenu() const { return const_cast<v::GUIMenu*>(mTargetMenu.get()); }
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
    /// Prepares a shared menu for this editor, marked with the side it picks for.
    void TakeMenu(v::GUIMenu& menu, v::Event<std::string>& picked, const char* side);

    std::unique_ptr<ZBMessageHeaderRows> mHeader;
    v::GUIPart<v::GUIButton> mSourceKey;
    v::GUIPart<v::GUITextField> mSourceField;
    v::GUIPart<v::GUIPopup> mSourceKind;
    v::GUIPart<v::GUIButton> mTargetKey;
    v::GUIPart<v::GUIButton> mTargetControl;
    v::GUIPart<v::GUIButton> mPick;
    v::RefPtr<v::GUIMenu> mTargetMenu;
    v::GUIPart<v::GUIStepper<float>> mScaleMin;
    v::GUIPart<v::GUIStepper<float>> mScaleMax;
    v::GUIPart<v::GUIPopup> mConversion;
    /// The widgets' events.
    v::Subscriptions mSubscriptions;
};
