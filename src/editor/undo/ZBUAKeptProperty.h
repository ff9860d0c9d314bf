#pragma once

#include "model/ZBControl.h"
#include "model/ZBTypedVar.h"
#include "v_display/v_Redraw.h"

#include <optional>
#include <string>
#include <utility>

/// One property of a control as a step found it: its cell with type and value, or nothing when the
/// control had no property of that name. Putting it back restores the cell byte for byte, for the
/// writes a step cannot take back through a setter (a container that rewrites a property of the
/// child it takes in, a text that a setter would write in another form). Main thread only.
class ZBUAKeptProperty {
public:
    explicit ZBUAKeptProperty(std::string name) : mName(std::move(name)) {}

    /// Remembers the control's cell of that name as it is now.
    void Take(const ZBControl& control) {
        const auto& properties = control.GetProperties();
        const auto it = properties.find(mName);
        mCell = it != properties.end() ? std::optional<ZBTypedVar>(it->second) : std::nullopt;
    }

    /// Gives the control the remembered cell again, or takes the property away when it had none.
    void PutBack(ZBControl& control) const {
        if (mCell)
            control.GetProperties()[mName] = *mCell;
        else
            control.GetProperties().erase(mName);
        v::RequestRedraw();
    }

private:
    std::string mName;
    std::optional<ZBTypedVar> mCell;
};
