#pragma once

#include "editor/undo/ZBUARoot.h"

#include <string>
#include <utility>

/// Sets one property of a control to a new value; undo sets the old one, which the command read
/// from the control. Both go through the typed setter with the whole value, and both mark a parent
/// GRID changed so that it rebuilds its cells. Always returns true. Main thread only.
template <typename T>
class ZBUAControlProperty : public ZBUARoot {
public:
    ZBUAControlProperty(const ZBControl::Ptr& control, std::string name, T oldValue, T newValue)
        : ZBUARoot(control), mName(std::move(name)), mOldValue(std::move(oldValue)),
          mNewValue(std::move(newValue)) {}

    bool Redo() override { return Apply(mNewValue); }
    bool Undo() override { return Apply(mOldValue); }

    const std::string& GetName() const { return mName; }

private:
    bool Apply(const T& value) {
        mTarget->template SetProperty<T>(mName, value, -1);
        if (ZBControl* parent = mTarget->GetParent();
            parent != nullptr && parent->GetType() == ZBControlType::GRID)
            parent->SetChanged(true);
        return true;
    }

    std::string mName;
    T mOldValue;
    T mNewValue;
};
