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
    return {std::bit_cast<std::uint32_t>(frame.x), std::bit_cast<std::uint32_t>(frame.y),
            std::bit_cast<std::uint32_t>(frame.w), std::bit_cast<std::uint32_t>(frame.h)};
}

struct FrameKeyHash {
    std::size_t operator()(const FrameKey& key) const {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (std::uint32_t part : key)
            h = (h ^ part) * 0x100000001b3ull;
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
    if (controls.empty()) {
        mBlock = v::Rectangle<float>(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    std::unordered_set<FrameKey, FrameKeyHash> seen;
    seen.reserve(controls.size());
    // The block as ZBSelection::GetFrame makes it, from the same frames in the same order.
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const v::Rectangle<float> frame = controls[i]->GetFrame();
        if (i == 0) {
            left = frame.x;
            top = frame.y;
            right = frame.x + frame.w;
            bottom = frame.y + frame.h;
        } else {
            left = std::min(left, frame.x);
            top = std::min(top, frame.y);
            right = std::max(right, frame.x + frame.w);
            bottom = std::max(bottom, frame.y + frame.h);
        }
        if (seen.insert(KeyOf(frame)).second)
            mFrames.push_back(frame);
    }
    mBlock = v::Rectangle<float>(left, top, right - left, bottom - top);
}
