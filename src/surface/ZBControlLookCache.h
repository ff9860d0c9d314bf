#pragma once

// The control renderer's record of each drawn control: what drawing reads of the control's own
// properties and of its values "x" and "y", kept under the control's address together with the
// control's revision (ZBControl::GetRevision) and read anew when that has moved on. So a frame
// reads a control's look from one record instead of a dozen scattered property reads, and holds
// nothing that points into the control.
//
// Main thread only, like the renderer that owns it. A record stays valid (its address fixed)
// until the next sweep, which only StartFrame does: a container's routine may hold its own look
// while its children are drawn.

#include "model/ZBControl.h"

#include "v/v_Color.h"
#include "v/v_Rectangle.h"

#include <cstdint>
#include <unordered_map>

/// What drawing reads of a control. The fallbacks are those each routine reads with. x and y
/// are the current cells of the control's own values of those names when hasX and hasY are set;
/// without one, drawing reads the value by name.
struct ZBControlLook {
    v::Rectangle<float> frame;
    v::ColorRGBA colour;
    v::ColorRGBA gridColour;
    float x;
    float y;
    int32_t xWhole;
    float cornerRadius;
    int32_t shape;
    int32_t orientation;
    int32_t outlineStyle;
    int32_t gridSteps;
    int32_t gridStepsX;
    int32_t gridStepsY;
    int32_t steps;
    int32_t radioType;
    int32_t cursorDisplay;
    int32_t barDisplay;
    int32_t linesDisplay;
    bool hasX;
    bool hasY;
    bool visible;
    bool background;
    bool outline;
    bool cursor;
    bool bar;
    bool lines;
    bool grid;
    bool gridX;
    bool gridY;
    bool centered;
    bool inverted;
};

class ZBControlLookCache {
public:
    /// The look of the control: the kept one while the control's revision is the one it was read
    /// at, else fill()'s, kept from now on.
    template <typename Fill>
    const ZBControlLook& Get(const ZBControl& control, Fill&& fill) {
        const std::uint64_t revision = control.GetRevision();
        // A control's routines ask again for the look its list just found.
        if (&control == mLastControl && revision == mLastRevision) {
            return *mLast;
        }
        Entry& entry = mEntries[&control];
        if (entry.revision != revision) {
            entry.look = fill();
            entry.revision = revision;
            ++mFills;
        }
        entry.frame = mFrame;
        mLastControl = &control;
        mLastRevision = revision;
        mLast = &entry.look;
        return entry.look;
    }

    /// Counts a frame. Every kSweepFrames frames the records not used during the last ones are
    /// dropped (those of controls gone or no longer drawn); nothing may hold a record across it.
    void StartFrame() {
        ++mFrame;
        if (mFrame % kSweepFrames != 0) {
            return;
        }
        mLastControl = nullptr;
        mLast = nullptr;
        std::erase_if(mEntries,
                      [this](const auto& kept) { return mFrame - kept.second.frame >= kSweepFrames; });
    }

    /// The number of controls with a kept look.
    std::size_t GetSize() const { return mEntries.size(); }
    /// How often a look was read from a control's properties (a first draw or a change).
    std::uint64_t GetFills() const { return mFills; }

    static constexpr std::uint64_t kSweepFrames = 256;

private:
    struct Entry {
        /// 0, which no control's revision is, until the first fill.
        std::uint64_t revision = 0;
        std::uint64_t frame = 0;
        ZBControlLook look{};
    };
    std::unordered_map<const ZBControl*, Entry> mEntries;
    std::uint64_t mFrame = 0;
    std::uint64_t mFills = 0;
    const ZBControl* mLastControl = nullptr;
    std::uint64_t mLastRevision = 0;
    const ZBControlLook* mLast = nullptr;
};
