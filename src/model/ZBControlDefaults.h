#pragma once

#include "model/ZBControlValue.h"
#include "model/ZBTypedVar.h"

#include <cstdint>
#include <string>
#include <vector>

/// What a new control of one type starts with: its properties with their defaults and bounds,
/// its named values, and whether its frame stays square. A new control copies its entry; the
/// property panels and tools read the same table, so a property is described in one place.
///
/// The table is built once on first use and never changes afterwards, so any thread may read it.
struct ZBControlDefaults {
    /// One property: its name and a cell holding the default (bounded numbers carry their
    /// bounds in the cell).
    struct Property {
        std::string name;
        ZBTypedVar cell;
    };
    /// One named value as a new control holds it.
    struct Value {
        std::string name;
        ZBControlValue value;
    };

    std::vector<Property> properties;
    std::vector<Value> values;
    bool square = false;

    /// The defaults of a type code. A code that names no type gets the common properties (named
    /// like a box, but interactive) and the value "touch". "frame" and "color" hold placeholders
    /// (an empty rectangle, opaque black) that a new control replaces with its own.
    static const ZBControlDefaults& ForType(uint32_t type);

    /// The property of that name, or nullptr.
    const Property* FindProperty(const std::string& name) const;
};
