#pragma once

// The stock-layout browser that the editor shell shows in the side panel's place: one row per
// layout the program carries (ZBStockLayouts::List, in its order), showing the display name and
// named after the embedded file. A click on a row opens that layout through the application and
// hides the browser; Cancel only hides it; a press released outside its button does nothing. The
// rows are made once. Main thread only; nothing fails here.

#include "v_gui/v_GUIView.h"

class ZBEditorHost;
class ZBEditorView;
namespace v {
class GUIButton;
}

class ZBStockBrowserView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBStockBrowserView>;

    /// A browser that opens layouts through the host and hides itself through the shell (null: it
    /// only hides itself). The host outlives the browser.
    ZBStockBrowserView(ZBEditorHost& host, ZBEditorView* shell);
    ~ZBStockBrowserView() override;

    v::GUIView* GetList() const { return mList; }
    v::GUIButton* GetCancelButton() const { return mCancel; }

    bool OnButton(void* sender, bool& pressed);

private:
    ZBEditorHost& mHost;
    v::GUIViewLink<ZBEditorView> mShell;
    v::GUIPart<v::GUIView> mList;
    v::GUIPart<v::GUIButton> mCancel;
    /// The rows' and the Cancel button's presses.
    v::Subscriptions mSubscriptions;
};
