/*
 * Compares the table of control defaults with controls built by the constructor, for each listed
 * type code and for one that names no type. Both sides must hold the same properties and values,
 * with equal types, defaults and bounds. A second test looks single properties up by name and
 * checks known numbers. A change to a default in the table may therefore need the expected numbers
 * here changed too.
 */
#include "model/ZBControlDefaults.h"

#include "model/ZBControl.h"
#include "model/ZBControlType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The codes of every type and one code that names none.
const std::vector<uint32_t> kCodes = {
    ZBControlType::BOX,    ZBControlType::BUTTON,
    ZBControlType::LABEL,  ZBControlType::TEXT,
    ZBControlType::FADER,  ZBControlType::XY,
    ZBControlType::RADIAL, ZBControlType::ENCODER,
    ZBControlType::RADAR,  ZBControlType::RADIO,
    ZBControlType::GROUP,  ZBControlType::PAGER,
    ZBControlType::GRID,   55,
};

// Readers of the table (panels, tools) see exactly what a new control holds: the same names,
// defaults and bounds, apart from the frame and colour a control is given.
TEST(ZBControlDefaults, TableDescribesEveryNewControl) {
    const v::Rectangle<float> frame(10, 20, 100, 50);
    const v::ColorRGBA color(0.2f, 0.4f, 0.6f, 1.0f);
    for (uint32_t code : kCodes) {
        SCOPED_TRACE(code);
        const ZBControlDefaults& defaults = ZBControlDefaults::ForType(code);
        // 55 matches no enumerator, so the cast also checks that the constructor and ForType fall
        // back to the same set for an unknown code.
        ZBControl::Ptr control(new ZBControl(static_cast<ZBControlType::Type>(code), frame, color));

        // Equal sizes, together with finding every table name in the control below, also rule out
        // extra properties on the control.
        ASSERT_EQ(control->GetProperties().size(), defaults.properties.size());
        for (const ZBControlDefaults::Property& property : defaults.properties) {
            SCOPED_TRACE(property.name);
            auto it = control->GetProperties().find(property.name);
            ASSERT_NE(it, control->GetProperties().end());
            const ZBTypedVar& cell = it->second;
            EXPECT_EQ(cell.GetType(), property.cell.GetType());
            if (property.name == "frame")
                EXPECT_EQ(cell, ZBTypedVar(frame));
            else if (property.name == "color")
                EXPECT_EQ(cell, ZBTypedVar(color));
            else
                EXPECT_EQ(cell, property.cell);
            // Bounds are compared for frame and colour as well: the constructor arguments replace
            // the content of those cells, not their limits.
            EXPECT_EQ(cell.GetIntMin(), property.cell.GetIntMin());
            EXPECT_EQ(cell.GetIntMax(), property.cell.GetIntMax());
            EXPECT_EQ(cell.GetFloatMin(), property.cell.GetFloatMin());
            EXPECT_EQ(cell.GetFloatMax(), property.cell.GetFloatMax());
        }

        ASSERT_EQ(control->GetValueMap().size(), defaults.values.size());
        for (const ZBControlDefaults::Value& entry : defaults.values) {
            SCOPED_TRACE(entry.name);
            auto it = control->GetValueMap().find(entry.name);
            ASSERT_NE(it, control->GetValueMap().end());
            EXPECT_EQ(it->second.GetType(), entry.value.GetType());
            // Compares the default field as text, so the current value is not covered by this
            // line.
            EXPECT_EQ(it->second.ToString(ValueField::DEFAULT), entry.value.ToString(ValueField::DEFAULT));
            EXPECT_EQ(it->second.IsLockedDefaultCurrent(), entry.value.IsLockedDefaultCurrent());
        }
        EXPECT_EQ(control->IsSquare(), defaults.square);
    }
}

TEST(ZBControlDefaults, FindsPropertiesByName) {
    const ZBControlDefaults& fader = ZBControlDefaults::ForType(ZBControlType::FADER);
    const ZBControlDefaults::Property* steps = fader.FindProperty("gridSteps");
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->cell.ToInt(), 13);
    EXPECT_EQ(steps->cell.GetIntMin(), 2);
    EXPECT_EQ(steps->cell.GetIntMax(), 100);
    // Lookup needs the exact name. "gridStepsX" merely begins with a fader property, and it gives
    // null just as the empty name does.
    EXPECT_EQ(fader.FindProperty("gridStepsX"), nullptr);
    EXPECT_EQ(fader.FindProperty(""), nullptr);
    // A restated common property keeps the common bounds.
    const ZBControlDefaults::Property* shape =
        ZBControlDefaults::ForType(ZBControlType::RADIAL).FindProperty("shape");
    ASSERT_NE(shape, nullptr);
    // The radial has its own default, 2, while the range stays 1 to 6.
    EXPECT_EQ(shape->cell.ToInt(), 2);
    EXPECT_EQ(shape->cell.GetIntMin(), 1);
    EXPECT_EQ(shape->cell.GetIntMax(), 6);
}

} // namespace
