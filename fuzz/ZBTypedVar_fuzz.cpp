// Typed cells read documents' and scripts' texts: any text written to a cell of any type, whole
// or by component, converts without failing hard, and the text forms read back.
#include "FuzzSupport.h"
#include "model/ZBTypedVar.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void ReadAll(const ZBTypedVar& cell) {
    for (int component = -1; component <= 4; ++component) {
        bool b = false;
        int32_t i = 0;
        float f = 0.0f;
        std::string s;
        cell.GetBool(b, component);
        cell.GetInt(i, component);
        cell.GetFloat(f, component);
        cell.GetString(s, component);
        cell.GetType(component);
        cell.IsNumeric(component);
    }
    v::ColorRGBA c;
    v::Rectangle<float> q;
    cell.GetColor(c);
    cell.GetRectangle(q);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    for (int32_t type = ValueType::BOOLEAN; type <= ValueType::RECTANGLE; ++type) {
        ZBTypedVar cell(static_cast<ValueType::Type>(type));
        cell.SetIntRange(-100, 100);
        for (int component = -1; component <= 3; ++component) {
            ZBTypedVar copy = cell;
            copy.Set(text, component);
            FuzzCheck(copy.GetType() == cell.GetType());
            ReadAll(copy);
            const ZBTypedVar other(text);
            (void)(copy == other);
            (void)(copy < other);
            (void)(copy >= other);
        }
    }

    // A number that parses prints a text that parses back to the same number.
    float number = 0.0f;
    if (ZBTypedVar::ParseNumber(text, number) && !std::isnan(number)) {
        float again = 0.0f;
        FuzzCheck(ZBTypedVar::ParseNumber(ZBTypedVar::FloatToString(number), again));
        FuzzCheck(again == number);
    }

    // A rectangle that parses prints a text that parses back to the same rectangle.
    v::Rectangle<float> rect;
    if (ZBTypedVar::ParseRectangle(text, rect)) {
        v::Rectangle<float> again;
        FuzzCheck(ZBTypedVar::ParseRectangle(ZBTypedVar::RectangleToString(rect), again));
        FuzzCheck(again == rect);
    }

    bool flag = false;
    ZBTypedVar::ParseBool(text, flag);
    ZBTypedVar::ParseComponent(text);
    return 0;
}
