#pragma once

// The find-and-replace bar of a text area: a search row (search field, next and previous
// buttons, "Match Case", close) and a replace row (replace field, "Replace", "Replace All"). The
// bar keeps no search state: the text sought, the start offset, the matches and the case rule
// live in the area, and the bar only drives the area's search commands. The area's keys open the
// bar (SearchRequested: Ctrl+F, with the replace row Ctrl+H) and close it (SearchClosed: Escape);
// its owner adds the bar beside the area and switches the area's search keys on.
//
// Typing in the search field searches at once from the offset noted when the field took the
// focus; Enter there steps to the next match. Enter in the replace field replaces the current
// match. The buttons act when pressed, not on release. Escape, F3 and Ctrl+F/Ctrl+H typed in a
// field go on to the area. The area is reached through a link: once it has died the bar does
// nothing. Main thread only.

#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIView.h"

namespace v {

class GUIButton;
class GUICheckbox;

/// A field of the bar: the search field fires TextChanged at every edit, both fire it at Enter,
/// and leaving either never does.
class GUITextAreaSearchViewTextField : public GUITextField {
public:
    GUITextAreaSearchViewTextField(GUITextArea* area, bool isSearchField);
    ~GUITextAreaSearchViewTextField() override;

    bool OnKey(const Display::KeyEventData& key) override;
    void OnFocus() override;
    void OnUnfocus() override;
    void InsertText(const std::string& text) override;

private:
    void NotifyChanged();

    GUIViewLink<GUITextArea> mTextArea;
    bool mIsSearchField = false;
};

class GUITextAreaSearchView : public GUIView {
public:
    using Ptr = RefPtr<GUITextAreaSearchView>;

    /// Hidden until the area asks for it.
    explicit GUITextAreaSearchView(GUITextArea* area);
    ~GUITextAreaSearchView() override;

    GUITextAreaSearchViewTextField* GetSearchField() const { return mSearchField; }
    GUITextAreaSearchViewTextField* GetReplaceField() const { return mReplaceField; }
    GUICheckbox* GetMatchCaseCheckbox() const { return mMatchCaseCheckbox; }
    GUIButton* GetNextButton() const { return mNextButton; }
    GUIButton* GetPreviousButton() const { return mPreviousButton; }
    GUIButton* GetCloseButton() const { return mCloseButton; }
    GUIView* GetReplaceRow() const { return mReplaceRow; }
    GUIButton* GetReplaceButton() const { return mReplaceButton; }
    GUIButton* GetReplaceAllButton() const { return mReplaceAllButton; }

private:
    bool OnSearchRequested(void* sender, bool& replace);
    bool OnSearchClosed(void* sender, VoidEventArg& arg);
    bool OnButton(void* sender, bool& pressed);
    bool OnFieldChanged(void* sender, VoidEventArg& arg);
    bool OnMatchCaseChanged(void* sender, VoidEventArg& arg);

    GUIViewLink<GUITextArea> mTextArea;
    GUIPart<GUIView> mSearchRow;
    GUIPart<GUITextAreaSearchViewTextField> mSearchField;
    GUIPart<GUICheckbox> mMatchCaseCheckbox;
    GUIPart<GUIButton> mNextButton;
    GUIPart<GUIButton> mPreviousButton;
    GUIPart<GUIButton> mCloseButton;
    GUIPart<GUIView> mReplaceRow;
    GUIPart<GUITextAreaSearchViewTextField> mReplaceField;
    GUIPart<GUIButton> mReplaceButton;
    GUIPart<GUIButton> mReplaceAllButton;
    /// The parts' and the area's events.
    Subscriptions mSubscriptions;
};

} // namespace v
