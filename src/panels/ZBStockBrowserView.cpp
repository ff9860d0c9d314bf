#include "panels/ZBStockBrowserView.h"

#include "editor/ZBEditorHost.h"
#include "editor/ZBEditorView.h"
#include "files/ZBStockLayouts.h"
#include "panels/ZBFileBrowserView.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"

namespace {

using ButtonHandler = v::EventHandler<ZBStockBrowserView, bool>;

} // namespace

ZBStockBrowserView::ZBStockBrowserView(ZBEditorHost& host, ZBEditorView* shell) : mHost(host), mShell(shell) {
    mList = ZBFileBrowserView::SetUpBrowser(*this, "stock_browser");
    for (const auto& [title, fileName] : ZBStockLayouts::List()) {
        v::GUIButton* row = ZBFileBrowserView::MakeRow(mHost.GetIconFont(), fileName, title, true);
        row->Pressed.AddHandler(ButtonHandler(this, &ZBStockBrowserView::OnButton));
        mList->AddView(row);
        row->Release();
    }
    mCancel = ZBFileBrowserView::MakeCancelButton();
    mCancel->Release();
    mCancel->Pressed.AddHandler(ButtonHandler(this, &ZBStockBrowserView::OnButton));
    AddView(mCancel);
}

ZBStockBrowserView::~ZBStockBrowserView() {
    for (v::GUIView* row : mList->GetChildren())
        static_cast<v::GUIButton*>(row)->Pressed.RemoveHandler(
            ButtonHandler(this, &ZBStockBrowserView::OnButton));
    mCancel->Pressed.RemoveHandler(ButtonHandler(this, &ZBStockBrowserView::OnButton));
}

bool ZBStockBrowserView::OnButton(void* sender, bool& pressed) {
    auto* button = static_cast<v::GUIButton*>(sender);
    if (pressed || button == nullptr)
        return false;
    const Ptr keep(this, true);
    if (button != mCancel.Get())
        mHost.LoadStock(button->GetName());
    if (ZBEditorView* shell = mShell.Get())
        shell->ShowStockBrowser(false);
    else
        SetVisible(false);
    return false;
}
