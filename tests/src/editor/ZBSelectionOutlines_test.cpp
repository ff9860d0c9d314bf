// The outlines the canvas keeps of a selection answer as the selection read straight: the block is
// ZBSelection::GetFrame, and the frames are those of the listed controls, each distinct one once, in
// the order of its first entry; what was kept is read again after a change of the selection or of
// any control, and only then.

#include "editor/ZBSelectionOutlines.h"

#include "document/ZBSelection.h"
#include "model/ZBControlType.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Rect = v::Rectangle<float>;

ZBControl::Ptr Box(const Rect& frame) {
    return ZBControl::Ptr(new ZBControl(ZBControlType::BOX, frame, v::ColorRGBA(1, 0, 0, 1)));
}

// The selection's frames read straight: each control's, an equal one dropped when one came before.
std::vector<Rect> DistinctFrames(const ZBSelection& selection) {
    std::vector<Rect> frames;
    for (const ZBControl::Ptr& control : selection.GetControls()) {
        const Rect frame = control->GetFrame();
        bool seen = false;
        for (const Rect& kept : frames)
            seen = seen || (kept.x == frame.x && kept.y == frame.y && kept.w == frame.w && kept.h == frame.h);
        if (!seen)
            frames.push_back(frame);
    }
    return frames;
}

void ExpectAsReadStraight(const ZBSelectionOutlines& outlines, const ZBSelection& selection) {
    EXPECT_EQ(outlines.GetBlock(), selection.GetFrame());
    EXPECT_EQ(outlines.GetFrames(), DistinctFrames(selection));
}

TEST(ZBSelectionOutlines, AnswerAsTheSelectionReadStraightAndReadAgainOnlyAfterAChange) {
    ZBControl::Ptr group = Box({0, 0, 500, 500});
    ZBControl::Ptr a = Box({10, 20, 30, 40}), b = Box({10, 20, 30, 40}), c = Box({10, 20, 31, 40}),
                   d = Box({-50, 300, 0, 0}), e = Box({200, -10, 5, 600});
    for (const ZBControl::Ptr& child : {a, b, c, d, e})
        group->AddChild(child);
    ZBSelection selection;
    ZBSelectionOutlines outlines;
    struct Step {
        const char* what;
        std::function<void()> change;
        // Whether the selection changed: the canvas tells its outlines to forget.
        bool selectionChanged;
        // Whether the next Read reads the controls.
        bool reads;
    };
    const Step steps[] = {
        {"nothing selected", [] {}, false, true},
        {"nothing selected again", [] {}, false, false},
        {"one control", [&] { selection.Add(a); }, true, true},
        {"two controls of one frame, one a unit wider, one of no size, one across the others",
         [&] {
             selection.AddAll({b, c, d, e});
         },
         true, true},
        {"the same again", [] {}, false, false},
        {"a control listed twice", [&] { selection.Add(c); }, true, true},
        {"a frame moved onto another's",
         [&] {
             c->SetFrame({10, 20, 30, 40});
         },
         false, true},
        {"a frame written through the map",
         [&] { e->GetProperties().at("frame") = ZBTypedVar(Rect(-20, -30, 4, 4)); }, false, true},
        {"a property of another control", [&] { group->SetProperty("cornerRadius", 2.0f); }, false, true},
        {"a control taken out", [&] { selection.Remove(a); }, true, true},
        {"the first control's frame to the far end",
         [&] {
             b->SetFrame({900, 900, 10, 10});
         },
         false, true},
        {"all taken out", [&] { selection.Clear(); }, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        if (step.selectionChanged)
            outlines.Forget();
        const std::uint64_t reads = outlines.GetReads();
        outlines.Read(selection);
        EXPECT_EQ(outlines.GetReads() - reads, step.reads ? 1u : 0u);
        ExpectAsReadStraight(outlines, selection);
        // Every frame drawn after it, with nothing changed, answers from what was kept.
        outlines.Read(selection);
        EXPECT_EQ(outlines.GetReads() - reads, step.reads ? 1u : 0u);
    }
    // Another selection of other controls is read whatever was kept.
    ZBSelection other;
    other.Add(e);
    outlines.Read(other);
    ExpectAsReadStraight(outlines, other);
}

} // namespace
