#pragma once

// The actions on the pages of a PAGER (the target). They keep the pager's value "page" in step:
// its int range follows the number of pages and its CURRENT slot is written through the value
// itself, so the value's lock applies and no value event, script callback or message follows.
// Every Undo and Redo returns true. Main thread only.

#include "editor/undo/ZBUARoot.h"

#include <cstddef>
#include <cstdint>

class ZBDocument;

/// Appends a new page; undo removes it. The page is built with the action and kept by it.
class ZBUAControlPageAdd : public ZBUARoot {
public:
    /// A new GROUP page named after the next page number, transparent, without outline, with the
    /// standard tab colours; the pager's shown page is remembered.
    explicit ZBUAControlPageAdd(const ZBControl::Ptr& pager) : ZBUAControlPageAdd(pager, nullptr) {}
    /// The page is made for the document (see ZBControlFactory::CreateControl); null: for none.
    ZBUAControlPageAdd(const ZBControl::Ptr& pager, ZBDocument* document);

    bool Redo() override;
    bool Undo() override;
    StepKind GetKind() const override { return StepKind::STRUCTURE; }
    Placement GetPlacement() const override { return {mPage, mTarget, true}; }

    const ZBControl::Ptr& GetPage() const { return mPage; }

private:
    ZBControl::Ptr mPage;
    int32_t mPageBefore;
};

/// Takes the page at an index out of the pager's children; undo puts it back. The page's parent
/// link is left naming the pager while it is out. Deleting the shown page shows the one before it
/// (page 0 stays 0). The index must be below the number of pages when the action is built.
class ZBUAControlPageDelete : public ZBUARoot {
public:
    ZBUAControlPageDelete(const ZBControl::Ptr& pager, size_t index);

    bool Redo() override;
    bool Undo() override;
    StepKind GetKind() const override { return StepKind::STRUCTURE; }
    Placement GetPlacement() const override { return {mPage, mTarget, false}; }

    const ZBControl::Ptr& GetPage() const { return mPage; }

private:
    ZBControl::Ptr mPage;
    size_t mIndex;
    int32_t mPageBefore;
    int32_t mPageAfter;
};

/// Moves the page at one index to another (the pages between shift); the shown page follows the
/// page that was shown. Both indexes must be below the number of pages.
class ZBUAControlPageSwap : public ZBUARoot {
public:
    ZBUAControlPageSwap(const ZBControl::Ptr& pager, size_t from, size_t to);

    bool Redo() override;
    bool Undo() override;
    StepKind GetKind() const override { return StepKind::STRUCTURE; }
    Placement GetPlacement() const override { return {nullptr, mTarget, false}; }

private:
    size_t mFrom;
    size_t mTo;
    int32_t mPageBefore;
    int32_t mPageAfter;
};
