#pragma once

#include "ZBControl.h"
#include "v/v_Event.h"

#include <vector>

/// The editor selection of a document: the selected controls in selection order. The selection is
/// itself an argument-less event, fired when it changes.
class ZBSelection : public v::Event<v::VoidEventArg> {
public:
    ZBSelection() = default;
    ~ZBSelection() override;

    /// Appends a control (held) unless it is selected already, then fires.
    void Add(const ZBControl::Ptr& control);
    /// Releases every selected control, empties the list and fires, also when it was empty.
    void Clear();

    const std::vector<ZBControl::Ptr>& GetControls() const { return mControls; }
    bool IsEmpty() const { return mControls.empty(); }

private:
    std::vector<ZBControl::Ptr> mControls;
};
