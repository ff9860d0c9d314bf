#pragma once

#include "model/ZBControl.h"
#include "scriptapi/ZBPointerSource.h"

#include <map>
#include <vector>

/// The process-wide pointer behaviour of the control surface. It keeps, per control, the pointer
/// records of the current frame, which the control surface hands in and scripts read through
/// `pointers`. Main thread only.
class ZBControlPointerHandler : public ZBPointerSource {
public:
    using PointerRecord = ZBPointerRecord;

    /// The handler, made and installed as the scripts' pointer source on first use.
    static ZBControlPointerHandler& GetInstance();

    /// The records on the control, in the handler's order; none for a control it does not know.
    PointerList GetPointers(const ZBControl& control) const override;
    /// Replaces the records of a control (an empty list forgets it). The control is kept alive
    /// while it has records.
    void SetPointers(ZBControl* control, PointerList pointers);
    /// Forgets every record.
    void ClearPointers();

private:
    ZBControlPointerHandler();
    ~ZBControlPointerHandler() override;

    struct Entry {
        ZBControl::Ptr control;
        PointerList pointers;
    };
    std::map<const ZBControl*, Entry> mPointers;
};
