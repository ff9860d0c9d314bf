#pragma once

// The control renderer's record of each drawn control: what drawing reads of the control's type,
// of its own properties and of its values "x" and "y", kept under the control's address together
// with the control's revision (ZBControl::GetRevision) and read anew when that has moved on. So a
// frame reads a control's look from one record instead of a dozen scattered property reads, and
// holds nothing that points into the control.
//
// A walk over the controls (a frame, a damage search) asks for the looks in the order it meets
// the controls, and most walks meet them in the order of the last one: the cache keeps that order
// as a list of records, so the next walk finds each record at its place without a lookup by
// address. A record is known to fit its control without reading the control while no revision
// at all has been handed out since it was checked (ZBControl::GetLatestRevision): a changed
// control, and a new control made at an old one's address, each take a new number. Once the
// sequence has moved, each record is checked against its control's revision again.
//
// Main thread only, like the renderer that owns it. A record stays valid (its address fixed)
// until the next sweep, which only StartFrame does: a container's routine may hold its own look
// while its children are drawn.

#include "model/ZBControl.h"

#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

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
    /// The control's type (ZBControlType), which never changes.
    uint32_t type;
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
    /// A look a record held before it was read anew.
    struct Previous {
        bool known = false;
        ZBControlLook look{};
    };

    /// Starts a walk over controls: the looks asked for next are looked for in the order of the
    /// walks before.
    void StartWalk() { mPlace = 0; }

    /// The look of the control: the kept one while the control's revision is the one it was read
    /// at, else fill()'s, kept from now on.
    /// With previous, it also takes the look the record held before: its known is false when
    /// none was kept for the control.
    template <typename Fill>
    const ZBControlLook& Get(const ZBControl& control, Fill&& fill, Previous* previous = nullptr) {
        const std::uint64_t latest = ZBControl::GetLatestRevision();
        // A control's routines ask again for the look its list just found.
        if (&control == mLastControl) {
            Keep(*mLast, previous);
            if (latest != mLast->checked) {
                Check(*mLast, control, latest, fill);
            }
            return mLast->look;
        }
        Entry& entry = Find(control);
        Keep(entry, previous);
        if (latest != entry.checked) {
            Check(entry, control, latest, fill);
        }
        entry.frame = mFrame;
        mLastControl = &control;
        mLast = &entry;
        return entry.look;
    }

    /// Counts a frame and starts its walk. Every kSweepFrames frames the records not used during
    /// the last ones are dropped (those of controls gone or no longer drawn); nothing may hold a
    /// record across it.
    void StartFrame() {
        StartWalk();
        ++mFrame;
        if (mFrame % kSweepFrames != 0) {
            return;
        }
        mLastControl = nullptr;
        mLast = nullptr;
        mOrder.clear();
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
        /// The latest revision of all controls when the record was last found to fit its
        /// control; 0 until then.
        std::uint64_t checked = 0;
        std::uint64_t frame = 0;
        ZBControlLook look{};
    };
    /// A place of the walk's order: the control met there and its record.
    struct Place {
        const ZBControl* control;
        Entry* entry;
    };

    /// The control's record: the one at the walk's next place when that holds the control, else
    /// the one under its address, which then takes the place.
    Entry& Find(const ZBControl& control) {
        const std::size_t place = mPlace++;
        if (place < mOrder.size() && mOrder[place].control == &control) {
            return *mOrder[place].entry;
        }
        Entry& entry = mEntries[&control];
        if (place < mOrder.size()) {
            mOrder[place] = {&control, &entry};
        } else {
            mOrder.push_back({&control, &entry});
        }
        return entry;
    }

    /// What the record holds before a check, for a caller that asks for it.
    static void Keep(const Entry& entry, Previous* previous) {
        if (previous != nullptr) {
            previous->known = entry.revision != 0;
            previous->look = entry.look;
        }
    }

    /// Fills the record anew unless its revision is still the control's; it fits from now on.
    template <typename Fill>
    void Check(Entry& entry, const ZBControl& control, std::uint64_t latest, Fill& fill) {
        const std::uint64_t revision = control.GetRevision();
        if (entry.revision != revision) {
            entry.look = fill();
            entry.revision = revision;
            ++mFills;
        }
        entry.checked = latest;
    }

    std::unordered_map<const ZBControl*, Entry> mEntries;
    /// The records in the order the walks met their controls.
    std::vector<Place> mOrder;
    std::size_t mPlace = 0;
    std::uint64_t mFrame = 0;
    std::uint64_t mFills = 0;
    const ZBControl* mLastControl = nullptr;
    Entry* mLast = nullptr;
};
