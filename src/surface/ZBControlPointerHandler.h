#pragma once

// The pointer behaviour of the control surface: once per frame the play-mode view hands in, for
// every control that pointers are on, the samples of that frame; the handler keeps each GRID's
// `touch` value up to date and gives every other control one sample, first to the script's
// `onPointer` and then, unless that returned true, to the behaviour of the control's type.
//
// The handler keeps no pointers of its own. The pointer records scripts read as `pointers` are
// the play-mode view's lists: each play-mode view owns a handler that answers from that view, with
// nothing in EDITOR mode or without a view; the application makes the handler of its window's
// view the scripts' pointer source.
//
// Main thread only. Values are written through ZBControl::SetValue with source TOUCH, which
// clamps and leaves locked values alone; no behaviour writes a NaN or an infinity.

#include "model/ZBControl.h"
#include "scriptapi/ZBPointerSource.h"
#include "v_display/v_Pointer.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

/// The samples of one control in one frame, each list ordered by the pointers' creation times,
/// newest first. Positions are in the space of the control's parent.
struct ZBControlPointerLists {
    /// Phase DOWN.
    std::vector<v::Pointer> began;
    /// Phases STATIONARY and MOVE.
    std::vector<v::Pointer> continuing;
    /// Phases UP and CANCEL.
    std::vector<v::Pointer> ended;
};

/// Every control with pointers in one frame, in the order the controls got their first sample.
using ZBControlPointerTable = std::vector<std::pair<ZBControl::Ptr, ZBControlPointerLists>>;
/// Pointer id -> the v::GetMillis time at which the pointer was bound to its control.
using ZBPointerCreationTimes = std::map<int, double>;

class ZBControlPointerHandler : public ZBPointerSource {
public:
    /// A handler answering from the view (kept by the caller; null: none yet).
    explicit ZBControlPointerHandler(const ZBPointerSource* playView = nullptr) : mPlayView(playView) {}

    /// The records of the control from the registered view, began, continuing then ended, each
    /// newest first; none in EDITOR mode or without a view.
    PointerList GetPointers(const ZBControl& control) const override;
    /// The view whose lists are the records (the play-mode view that owns the handler); null
    /// forgets it.
    void SetPlayView(const ZBPointerSource* view) { mPlayView = view; }
    const ZBPointerSource* GetPlayView() const { return mPlayView; }

    /// One frame: GRID `touch` counts, then one sample for every control that is not a GRID
    /// (NEWEST: the newest began, held, ended; OLDEST: the oldest held, began, ended), then the
    /// GRID counts again.
    void ProcessPointers(const ZBControlPointerTable& table, const ZBPointerCreationTimes& created);
    /// One control, one sample in the control's parent space: `onPointer` with a one-entry list,
    /// unless that returns true `touch` and the type's behaviour. `created` is the pointer's
    /// creation time handed to the script.
    void Dispatch(ZBControl& control, const v::Pointer& sample, double created);

    // --- Behaviour of each type (the sample in the control's parent space)

    static void PointerButton(ZBControl& control, const v::Pointer& sample);
    static void PointerFader(ZBControl& control, const v::Pointer& sample);
    static void PointerRadial(ZBControl& control, const v::Pointer& sample);
    static void PointerEncoder(ZBControl& control, const v::Pointer& sample);
    static void PointerXY(ZBControl& control, const v::Pointer& sample);
    static void PointerRadar(ZBControl& control, const v::Pointer& sample);
    static void PointerRadio(ZBControl& control, const v::Pointer& sample);
    /// Switches the page when the pointer is on the tab bar; also called by the editor canvas,
    /// where a single click always switches.
    static void PointerPager(ZBControl& control, const v::Pointer& sample);

private:
    const ZBPointerSource* mPlayView;
};
