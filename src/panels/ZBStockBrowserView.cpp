/*
 * Fills a side panel view with one button per stock layout plus a Cancel button, and sends all
 * their presses to OnButton. A row's button name carries the file name, which is what LoadStock
 * gets.
 */
#include "panels/ZBStockBrowserView.h"

#include "editor/ZBEditorHost.h"
#include "editor/ZBEditorView.h"
#include "files/ZBStockLayouts.h"
#include "panels/ZBFileBrowserView.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"

ZBStockBrowserView::ZBStockBrowserView(ZBEditorHost& host, ZBEditorView* shell) : mHost(host), mShell(shell) {
    mList = ZBFileBrowserView::SetUpBrowser(*this, "stock_browser");
    for (const auto& [title, fileName] : ZBStockLayouts::List()) {
        v::GUIButton& row = ZBFileBrowserView::AddRow(*mList, mHost.GetIconFont(), fileName, title, true);
        mSubscriptions += row.Pressed.Connect(this, &ZBStockBrowserView::OnButton);
    }
    mCancel = &ZBFileBrowserView::AddCancelButton(*this);
    mSubscriptions += mCancel->Pressed.Connect(this, &ZBStockBrowserView::OnButton);
}

ZBStockBrowserView::~ZBStockBrowserView() = default;

bool ZBStockBrowserView::OnButton(void* sender, bool& pressed) {
    auto* button = static_cast<v::GUIButton*>(sender);
    if (pressed || button == nullptr)
        return false;
    // mShell is read after LoadStock has run, so this reference keeps the view alive until the
    // handler returns.
    const Ptr keep(this, true);
    if (button != mCancel.Get())
        mHost.LoadStock(button->GetName());
    // Reached by Cancel and by the rows alike; without a shell the view hides itself.
    if (ZBEditorView* shell = mShell.Get())
        shell->ShowStockBrowser(false);
    else
        SetVisible(false);
    return false;
}
