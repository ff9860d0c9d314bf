#pragma once

// The side panel's values section: one collapsible row per named value of the first selected
// control (of a GRID, of its template cell), in value-map order with "touch" last. A row edits the
// value's locked flag, its default and current contents, its default-current lock and, for a
// FLOAT, its default pull; every edit is one step of the active document view's value commands,
// and an edit of a grid cell's value marks the grid changed so that its cells follow. A STRING of
// a TEXT control is edited in two multi-line areas, any other value in two fields.
//
// Text the user did not change is never written: a field commits only a changed text, and an area
// (which expands tabs, ends its text in a line break and reports a change at every focus loss after
// a new text) is compared with what it returned right after the value was put in; a real edit is
// written without the line end the area added. Which rows the user left open belongs to the row's
// position, so it carries over to the next control. Main thread only; nothing is reported: text
// that does not fit the value's type is converted by the value command.

#include "model/ZBControl.h"
#include "panels/ZBEditorPanelBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace v {
class GUIButton;
class GUICheckbox;
class GUILabel;
class GUIPanelList;
class GUITextArea;
class GUITextField;
} // namespace v

/// The editor of one value; idle (its events do nothing) without a control or a name.
class ZBEditorHost;
class ZBEditorPanelValue : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBEditorPanelValue>;

    /// A row whose lock glyph is drawn in the icon face.
    ZBEditorPanelValue(int32_t iconFont, ZBDocumentViewSource source);
    ~ZBEditorPanelValue() override;

    /// Shows value key of the control; null or an empty key makes the row idle.
    void SetValue(const ZBControl::Ptr& control, const std::string& key);
    const ZBControl::Ptr& GetControl() const { return mControl; }
    const std::string& GetKey() const { return mKey; }

    v::GUICheckbox* GetLockedBox() const { return mLocked; }
    v::GUILabel* GetTypeLabel() const { return mType; }
    v::GUITextField* GetDefaultField() const { return mDefaultField; }
    v::GUITextField* GetCurrentField() const { return mCurrentField; }
    v::GUITextArea* GetDefaultArea() const { return mDefaultArea; }
    v::GUITextArea* GetCurrentArea() const { return mCurrentArea; }
    v::GUIButton* GetLockButton() const { return mLockButton; }
    v::GUIStepper<int>* GetPullStepper() const { return mPull; }

    bool OnEdit(void* sender, v::VoidEventArg& arg);
    bool OnLockButton(void* sender, bool& pressed);

private:
    ZBDocumentViewSource mSource;
    ZBControl::Ptr mControl;
    std::string mKey;
    v::GUIPart<v::GUICheckbox> mLocked;
    v::GUIPart<v::GUILabel> mType;
    v::GUIPart<v::GUITextField> mDefaultField;
    v::GUIPart<v::GUITextField> mCurrentField;
    v::GUIPart<v::GUITextArea> mDefaultArea;
    v::GUIPart<v::GUITextArea> mCurrentArea;
    v::GUIPart<v::GUIButton> mLockButton;
    v::GUIPart<v::GUIStepper<int>> mPull;
    /// What each area returned right after SetValue put the value in.
    std::string mShownDefault;
    std::string mShownCurrent;
    /// The value the lock button's press began on.
    ZBControl::Ptr mPressedControl;
    std::string mPressedKey;
    /// The row's widgets' events.
    v::Subscriptions mSubscriptions;
};

class ZBEditorPanelValues : public ZBEditorPanelBase {
public:
    using Ptr = v::RefPtr<ZBEditorPanelValues>;

    /// A section whose rows draw their glyphs in the host's icon face; the host outlives it.
    ZBEditorPanelValues(ZBEditorHost& host, ZBDocumentViewSource source);
    ~ZBEditorPanelValues() override;

    void Update() override;

    v::GUIPanelList* GetList() const { return mList; }
    ZBEditorPanelValue* GetRow(size_t index) const;

    bool OnToggle(void* sender, v::VoidEventArg& arg);

private:
    void HideAll();

    ZBEditorHost& mHost;
    v::GUIPart<v::GUIPanelList> mList;
    std::vector<bool> mOpen;
    v::Subscriptions mSubscriptions;
};
