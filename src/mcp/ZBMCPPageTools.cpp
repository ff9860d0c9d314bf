/*
 * Edits the child list of a pager, where a page's index is its place among the children. The three
 * tools start with GetPager, check their indices against the current count, commit one action in
 * an edit scope and then describe the result from the changed tree.
 */
#include "mcp/ZBMCPPageTools.h"

#include "editor/undo/ZBUAControlPages.h"
#include "mcp/ZBMCPEditScope.h"
#include "mcp/ZBMCPError.h"
#include "mcp/ZBMCPForms.h"
#include "mcp/ZBMCPServer.h"

namespace {

using S = ZBMCPServer;
using Var = Poco::Dynamic::Var;

int32_t PageCount(const ZBControl& pager) {
    return static_cast<int32_t>(pager.GetChildren().size());
}

} // namespace

ZBControl::Ptr ZBMCPPageTools::GetPager(const ZBDocument::Ptr& document, const Args& args) {
    const std::string id = S::ToString(S::GetArgument(args, "pagerID"), "pagerID");
    ZBControl::Ptr pager = S::FindControl(document, id);
    if (pager->GetType() != ZBControlType::PAGER)
        throw ZBMCPError("Control '" + pager->GetID() + "' is not a PAGER");
    return pager;
}

Var ZBMCPPageTools::AddPage(ZBMCPServer&, const ZBDocument::Ptr& document, const Args& args) {
    const ZBControl::Ptr pager = GetPager(document, args);
    ZBDocument::Ptr target(document);
    // Held in a typed pointer of its own because the new page is read from the action after the
    // commit; the scope gets a second pointer to the same object.
    v::RefPtr<ZBUAControlPageAdd> action(new ZBUAControlPageAdd(pager, target.get()));
    ZBMCPEditScope scope(document, false);
    scope.Add(v::UndoableAction::Ptr(action.get(), true));
    scope.Commit();
    return ZBMCPForms::ControlTreeToJSON(*action->GetPage(), 0);
}

Var ZBMCPPageTools::DeletePage(ZBMCPServer&, const ZBDocument::Ptr& active, const Args& args) {
    ZBDocument::Ptr document(active);
    const ZBControl::Ptr pager = GetPager(document, args);
    const int32_t index = S::GetIndex(args, "index", PageCount(*pager));
    // Comes after the index check, so a lone page with index 5 gives the range error and with
    // index 0 this one. With 2 pages the deletion passes and leaves 1.
    if (PageCount(*pager) < 2)
        throw ZBMCPError("The last page of a pager can't be deleted");
    const ZBControl::Ptr page = pager->GetChildren().at(static_cast<size_t>(index));
    // Has to come before the scope and the selection change, so that a refusal leaves both the
    // selection and the tree untouched.
    ZBMCPEditScope::RequireNotOpenInEditor(document, *page);
    ZBMCPEditScope scope(document, true);
    // The page leaves the selection while it is still a child of the pager, so the selection
    // doesn't keep a page that the action then takes out.
    document->GetSelection().Remove(page);
    scope.Add(new ZBUAControlPageDelete(pager, static_cast<size_t>(index)));
    scope.Commit();
    return ZBMCPForms::ControlTreeToJSON(*pager, 1);
}

Var ZBMCPPageTools::MovePage(ZBMCPServer&, const ZBDocument::Ptr& document, const Args& args) {
    const ZBControl::Ptr pager = GetPager(document, args);
    const int32_t count = PageCount(*pager);
    // Both are range-checked before the comparison, so an equal pair outside the range is still
    // refused.
    const int32_t from = S::GetIndex(args, "from", count);
    const int32_t to = S::GetIndex(args, "to", count);
    if (from != to) {
        ZBMCPEditScope scope(document, false);
        scope.Add(new ZBUAControlPageSwap(pager, static_cast<size_t>(from), static_cast<size_t>(to)));
        scope.Commit();
    }
    return ZBMCPForms::ControlTreeToJSON(*pager, 1);
}
