#pragma once

// Modal dialogs: a 400-wide box with a title bar (an optional icon and a title), a content area
// the owner fills and a row of three buttons at the right end, Cancel, Other, OK. A click on a
// button fires the button event with its type and then closes the dialog when it is still the
// GUI's current modal view; Escape (handled by the GUI root) fires cancel and closes it. A press
// outside a shown dialog leaves it open. Two ready-made dialogs derive from it: a preferences
// dialog paging through a tab panel with its bar on the left, and an alert with a warning icon
// and a read-only message. The event is immediate: handlers run inside the call that fires it.
// Main thread only; nothing fails.

#include "v_events/v_Event.h"
#include "v_gui/v_GUIView.h"

#include <cstdint>
#include <string>

namespace v {

class GUIButton;
class GUILabel;
class GUIStandardIcon;
class GUITabPanel;
class GUITextArea;

/// The button that ended a dialog.
struct GUIDialogButton {
    enum Type : int32_t { OK = 0, CANCEL = 1, OTHER = 2 };
};

class GUIDialog : public GUIView {
public:
    using Ptr = RefPtr<GUIDialog>;

    /// Builds the title bar, the empty content and the three buttons; not shown.
    GUIDialog();
    ~GUIDialog() override;

    /// The button that ended the dialog, with the dialog as sender.
    Event<GUIDialogButton::Type> ButtonPressed;

    /// The shadow around the frame; background, outline and children draw as for every view.
    void DrawContent(Graphics2D& g) override;

    /// Makes the view the content's only child (centred unless its own sizing says otherwise).
    virtual void SetContent(GUIView* view);
    virtual void SetTitle(const std::string& title);
    /// Shows the icon of a standard icon type; NONE (0) hides it.
    virtual void SetIcon(int32_t type);
    /// The handler of the three buttons: a release inside a button fires the event with its type
    /// and closes the dialog when it is still the current modal view. Returns true.
    virtual bool OnButton(void* sender, bool& pressed);

    /// Shows the dialog as the current display's modal view (Escape closes, outside clicks do not).
    void Show();
    /// Closes the dialog when it is the current modal view; nothing otherwise.
    void Close();

    GUIView* GetTitleBar() const { return mTitleBar; }
    GUIStandardIcon* GetIcon() const { return mIcon; }
    GUILabel* GetTitleLabel() const { return mTitle; }
    GUIView* GetContent() const { return mContent; }
    GUIView* GetButtonBar() const { return mButtons; }
    GUIButton* GetOKButton() const { return mOK; }
    GUIButton* GetCancelButton() const { return mCancel; }
    GUIButton* GetOtherButton() const { return mOther; }
    void SetShadow(bool on) { mShadow = on; }
    bool GetShadow() const { return mShadow; }

private:
    GUIPart<GUIView> mTitleBar;
    GUIPart<GUIStandardIcon> mIcon;
    GUIPart<GUILabel> mTitle;
    GUIPart<GUIView> mContent;
    GUIPart<GUIView> mButtons;
    GUIPart<GUIButton> mOK;
    GUIPart<GUIButton> mCancel;
    GUIPart<GUIButton> mOther;
    bool mShadow = true;
    Subscriptions mButtonSubscriptions;
};

/// A 550 x 500 dialog with only a "Done" button, whose content is a tab panel of scrollable
/// pages with the tab bar on the left. No page is selected until the owner selects one.
class GUIDialogPreferences : public GUIDialog {
public:
    using Ptr = RefPtr<GUIDialogPreferences>;

    GUIDialogPreferences();
    ~GUIDialogPreferences() override;

    void OnLayout() override {}

    /// Appends a page inside its own scroll panel as a new, unselected tab.
    void AddPage(const std::string& title, GUIView* page);
    /// The page given to AddPage (not its scroll panel); null out of range.
    GUIView* GetPage(int index) const;
    /// Selects the first page whose view name is exactly the text; the empty text and an unknown
    /// name change nothing.
    void SelectPage(const std::string& name);
    GUITabPanel* GetTabPanel() const { return mTabPanel; }

private:
    GUIPart<GUITabPanel> mTabPanel;
};

/// A "Warning" dialog: a warning icon beside a read-only message; all three buttons shown.
class GUIDialogAlert : public GUIDialog {
public:
    using Ptr = RefPtr<GUIDialogAlert>;

    GUIDialogAlert();
    ~GUIDialogAlert() override;

    GUIStandardIcon* GetWarningIcon() const { return mWarningIcon; }
    /// Callers set the message through its SetText.
    GUITextArea* GetMessageView() const { return mMessage; }

private:
    GUIPart<GUIStandardIcon> mWarningIcon;
    GUIPart<GUITextArea> mMessage;
};

} // namespace v
