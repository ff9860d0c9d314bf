/*
 * Adds, deletes and moves the pages of a pager while keeping its shown page valid. Each
 * constructor works out the page to show from the state it finds, so Redo and Undo only replay
 * stored numbers and expect the pager as it was then, or as the opposite step left it. Each step
 * changes the children first, because the page range is computed from their count.
 */
#include "editor/undo/ZBUAControlPages.h"

#include "editor/ZBControlFactory.h"

#include <algorithm>
#include <string>

namespace {

// Four pages give the range 0 to 3; no pages give 0 to 0 instead of an upper end of -1. A pager
// without a "page" value is left alone.
void ResetPageRange(ZBControl& pager) {
    auto page = pager.GetValueMap().find("page");
    if (page != pager.GetValueMap().end())
        page->second.SetIntRange(0, std::max(static_cast<int32_t>(pager.GetChildren().size()) - 1, 0));
}

void SetShownPage(ZBControl& pager, int32_t index) {
    auto page = pager.GetValueMap().find("page");
    if (page != pager.GetValueMap().end())
        page->second.Set<int>(index, ValueField::CURRENT, -1);
}

} // namespace

// --- Add

ZBUAControlPageAdd::ZBUAControlPageAdd(const ZBControl::Ptr& pager, ZBDocument* document)
    : ZBUARoot(pager), mPage(ZBControlFactory::CreateControl(ZBControlType::GROUP, document)) {
    mPage->SetProperty("color", v::ColorRGBA(0, 0, 0, 0));
    mPage->SetName(std::to_string(pager->GetChildren().size() + 1));
    mPage->SetProperty("outline", false);
    // Takes its text from the name, so it has to follow SetName.
    mPage->SetProperty("tabLabel", mPage->GetPropertyString("name", ""));
    mPage->SetProperty("tabColorOff", v::ColorRGBA(0.25f, 0.25f, 0.25f, 1));
    mPage->SetProperty("tabColorOn", v::ColorRGBA(0, 0, 0, 0));
    mPage->SetProperty("textColorOff", v::ColorRGBA(1, 1, 1, 1));
    mPage->SetProperty("textColorOn", v::ColorRGBA(1, 1, 1, 1));
    mPageBefore = pager->GetValueInt("page");
}

bool ZBUAControlPageAdd::Redo() {
    mTarget->AddChild(mPage);
    ResetPageRange(*mTarget);
    // The new page is not brought up: the pager stays on the page it showed when the action was
    // built.
    SetShownPage(*mTarget, mPageBefore);
    return true;
}

bool ZBUAControlPageAdd::Undo() {
    mTarget->RemoveChild(mPage.get());
    SetShownPage(*mTarget, mPageBefore);
    ResetPageRange(*mTarget);
    return true;
}

// --- Delete

ZBUAControlPageDelete::ZBUAControlPageDelete(const ZBControl::Ptr& pager, size_t index)
    : ZBUARoot(pager), mPage(pager->GetChildren().at(index)), mIndex(index),
      mPageBefore(pager->GetValueInt("page")) {
    const int64_t shown = mPageBefore, at = static_cast<int64_t>(index);
    // With page 2 shown, deleting page 0 or page 2 gives 1, and deleting page 3 leaves 2. With
    // page 0 shown, deleting it keeps 0, which is then the following page.
    mPageAfter = (at < shown || (at == shown && at != 0)) ? mPageBefore - 1 : mPageBefore;
}

bool ZBUAControlPageDelete::Redo() {
    mTarget->TakeChildAt(mIndex);
    // When pages shrink, the shown page is written before the range narrows; Undo widens the range
    // first. Deleting the last of three pages while shown thus writes 1, then sets 0 to 1.
    SetShownPage(*mTarget, mPageAfter);
    ResetPageRange(*mTarget);
    return true;
}

bool ZBUAControlPageDelete::Undo() {
    mTarget->PutChildAt(mPage, mIndex);
    ResetPageRange(*mTarget);
    SetShownPage(*mTarget, mPageBefore);
    return true;
}

// --- Move

ZBUAControlPageSwap::ZBUAControlPageSwap(const ZBControl::Ptr& pager, size_t from, size_t to)
    : ZBUARoot(pager), mFrom(from), mTo(to), mPageBefore(pager->GetValueInt("page")) {
    const int64_t shown = mPageBefore, f = static_cast<int64_t>(from), t = static_cast<int64_t>(to);
    // With page 2 shown, moving 2 to 0 gives 0, moving 0 to 3 gives 1, moving 4 to 1 gives 3, and
    // moving 3 to 4 leaves 2.
    if (f == shown)
        mPageAfter = static_cast<int32_t>(to);
    else if (f < shown && t >= shown)
        mPageAfter = mPageBefore - 1;
    else if (f > shown && t <= shown)
        mPageAfter = mPageBefore + 1;
    else
        mPageAfter = mPageBefore;
}

bool ZBUAControlPageSwap::Redo() {
    // The number of pages stays the same, so the range needs no reset.
    mTarget->MoveChild(mFrom, mTo);
    SetShownPage(*mTarget, mPageAfter);
    return true;
}

bool ZBUAControlPageSwap::Undo() {
    mTarget->MoveChild(mTo, mFrom);
    SetShownPage(*mTarget, mPageBefore);
    return true;
}
