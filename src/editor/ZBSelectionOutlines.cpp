/*
 * Cuts a selection down to the frames worth drawing. One pass over the controls keeps each frame
 * whose key was not met before, in list order, and the block is then computed from that shorter
 * list.
 */
#include "editor/ZBSelectionOutlines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <unordered_set>

namespace {

// A frame by the bits of its four numbers: equal keys draw the same outline.
using FrameKey = std::array<std::uint32_t, 4>;

FrameKey KeyOf(const v::Rectangle<float>& frame) {
    // Bits rather than float comparison: a NaN matches itself, and 0.0 and -0.0 count as different
    // frames, which costs at most one outline drawn twice.
    return {std::bit_cast<std::uint32_t>(frame.x), std::bit_cast<std::uint32_t>(frame.y),
            std::bit_cast<std::uint32_t>(frame.w), std::bit_cast<std::uint32_t>(frame.h)};
}

struct FrameKeyHash {
    std::size_t operator()(const FrameKey& key) const {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (std::uint32_t part : key)
            h = (h ^ part) * 0x100000001b3ull;
        // Multiplying carries differences only upward, and round floats differ mainly in their
        // high bits (1.0f is 0x3f800000), so the high half is folded into the low one.
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};

} // namespace

void ZBSelectionOutlines::Read(const ZBSelection& selection) {
    const std::uint64_t revision = ZBControl::GetLatestRevision();
    if (mKept && revision == mRevision && &selection == mSelection)
        return;
    mKept = true;
    mRevision = revision;
    mSelection = &selection;
    ++mReads;
    mFrames.clear();
    const ZBSelection::ControlList& controls = selection.GetControls();
    std::unordered_set<FrameKey, FrameKeyHash> seen;
    seen.reserve(controls.size());
    for (const ZBControl::Ptr& control : controls) {
        const v::Rectangle<float> frame = control->GetFrame();
        if (seen.insert(KeyOf(frame)).second)
            mFrames.push_back(frame);
    }
    // The block as ZBSelection::GetFrame makes it: a frame listed again bounds nothing more.
    mBlock = ZBSelection::Bounds(mFrames, [](const v::Rectangle<float>& frame) { return frame; });
}
