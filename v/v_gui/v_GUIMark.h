#pragma once

// A small view that draws one symbol scaled to its frame, in its foreground colour: the check
// mark, the dot and the four triangles that menus and tab bars show. The type numbers are those
// of the standard icon set, so owners store and compare the same values; any other type draws
// nothing. Takes no pointer. Main thread only.

#include "v_gui/v_GUIView.h"

#include <cstdint>

namespace v {

class GUIMark : public GUIView {
public:
    using Ptr = RefPtr<GUIMark>;

    enum Type : int32_t {
        NONE = 0,
        CIRCLE_FILLED = 4,
        CHECK = 8,
        TRIANGLE_UP = 9,
        TRIANGLE_DOWN = 10,
        TRIANGLE_LEFT = 11,
        TRIANGLE_RIGHT = 12,
    };

    /// Transparent background, foreground "icon.color".
    explicit GUIMark(int32_t type = NONE);
    ~GUIMark() override = default;

    void DrawContent(Graphics2D& g) override;

    void SetType(int32_t type) { mType = type; }
    int32_t GetType() const { return mType; }

private:
    int32_t mType;
};

} // namespace v
