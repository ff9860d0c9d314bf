#pragma once

// The editor of one OSC message of a control in the side panel's messages section: the header
// rows it shares with the MIDI editor, the address and the arguments as rows of bubbles with "+"
// buttons that open the shared add-part menu, and the rows of the selected part (its constant,
// scale range and conversion). Like the MIDI editor it never writes the description's content:
// each change is a copy handed to the active document view's ChangeOSCMessage as one step, and the
// side panel's rebuild calls SetMessage. The part selection is the one exception: it lives in the
// description, a bubble click writes it there directly, records nothing and shows the part's rows
// at once; the copies of later edits carry it, so undo and redo bring it back. Without an active
// document view a change is dropped. Main thread only.

#include "model/ZBOSCMessagePart.h"
#include "panels/ZBMappingMessageView.h"
#include "panels/ZBMessageHeaderRows.h"
#include "v_gui/v_GUIStepper.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace v {
class GUIBubbleView;
class GUIButton;
class GUIPopup;
class GUITextField;
} // namespace v

class ZBMappingOSCView : public ZBMappingMessageView<ZBOSCMessageKind> {
public:
    using Ptr = v::RefPtr<ZBMappingOSCView>;

    /// Builds the rows and shows the references (empty ones allowed).
    ZBMappingOSCView(int32_t iconFont, ZBMessageMenus& menus, ZBDocumentViewSource source,
                     ZBControl::Ptr control, v::RefPtr<ZBOSCMessageDesc> description);
    ~ZBMappingOSCView() override;

    /// Sets the widgets from the description, refilling the path or argument bubbles when asked;
    /// nothing while either reference is empty.
    void Refresh(bool rebuildPath, bool rebuildArguments);

    /// The part a choice in the add-part menu adds: by item name ("constant", "index"), or a value
    /// or property name of the control.
    static ZBOSCMessagePart MakePart(const std::string& item);
    static ZBOSCMessagePart MakePart(const ZBControl& control, ZBMessagePartSource::Type source,
                                     const std::string& name);
    /// Whether a part's scale applies: an INTEGER or FLOAT conversion, or a numeric value or property.
    static bool IsNumeric(const ZBControl& control, const ZBOSCMessagePart& part);

    const ZBMessageHeaderRows& GetHeader() const { return *mHeader; }
    v::GUIBubbleView* GetPathBubbles() const { return mPathBubbles; }
    v::GUIBubbleView* GetArgumentBubbles() const { return mArgumentBubbles; }
    v::GUIButton* GetPathAddButton() const { return mPathAdd; }
    v::GUIButton* GetArgumentAddButton() const { return mArgumentAdd; }
    v::GUITextField* GetConstantField() const { return mConstant; }
    v::GUIPopup* GetConversionPopup() const { return mConversion; }
    v::GUIStepper<float>* GetScaleMinimum() const { return mScaleMin; }
    v::GUIStepper<float>* GetScaleMaximum() const { return mScaleMax; }
    v::GUIView* GetConstantRow() const { return mConstantRow; }
    v::GUIView* GetScaleRow() const { return mScaleRow; }
    v::GUIView* GetConversionRow() const { return mConversionRow; }

private:
    void ShowMessage() override;
    void OnChange(void* sender);
    void OnButton(void* sender);
    bool OnWidgetChange(void* sender, v::VoidEventArg& arg);
    bool OnAddButton(void* sender, bool& down);
    bool OnDeletePart(void* sender, int& index);
    bool OnMovePart(void* sender, std::pair<int, int>& move);
    bool OnAddMenu(void* sender, v::VoidEventArg& arg);
    bool OnMenuItem(void* sender, std::string& name);
    /// Opens the add-part menu below the path's add button, its choices going to the list.
    void OpenAddMenu(bool arguments);
    /// Appends the part to the list the add-part menu was opened for and selects it, as one step.
    void AddPart(const ZBOSCMessagePart& part);
    /// The selected part of the description, or null when the selection lies outside its list.
    const ZBOSCMessagePart* SelectedPart(const ZBOSCMessageDesc& description) const;
    void FillBubbles(v::GUIBubbleView& bubbles, const std::vector<ZBOSCMessagePart>& parts, bool selected);
    v::GUIView* AddPartsRow(const std::string& caption, v::GUIPart<v::GUIBubbleView>& bubbles,
                            v::GUIPart<v::GUIButton>& add);

    /// The part the fields show (an argument, its index): typing in the fields stays while the same
    /// message and part are shown.
    std::pair<bool, int32_t> mShownPart{false, -1};
    std::unique_ptr<ZBMessageHeaderRows> mHeader;
    v::GUIPart<v::GUIBubbleView> mPathBubbles;
    v::GUIPart<v::GUIBubbleView> mArgumentBubbles;
    v::GUIPart<v::GUIButton> mPathAdd;
    v::GUIPart<v::GUIButton> mArgumentAdd;
    v::GUIPart<v::GUITextField> mConstant;
    v::GUIPart<v::GUIStepper<float>> mScaleMin;
    v::GUIPart<v::GUIStepper<float>> mScaleMax;
    v::GUIPart<v::GUIPopup> mConversion;
    v::GUIPart<v::GUIView> mConstantRow;
    v::GUIPart<v::GUIView> mScaleRow;
    v::GUIPart<v::GUIView> mConversionRow;
    /// Which list the add-part menu was last opened for by this editor.
    bool mAddToArguments = false;
    /// The widgets' events.
    v::Subscriptions mSubscriptions;
};
