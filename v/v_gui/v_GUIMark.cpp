/*
 * Draws one symbol from shapes computed out of the current frame at each draw, so a new size or
 * type leaves no stored geometry to update.
 */
#include "v_gui/v_GUIMark.h"

#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUIStyle.h"

#include <algorithm>
#include <vector>

namespace v {

GUIMark::GUIMark(int32_t type) : mType(type) {
    SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    SetForegroundColor(GUIStyle::Get().GetColor("icon.color"));
}

void GUIMark::DrawContent(Graphics2D& g) {
    const Rectangle<float>& f = GetFrame();
    if (f.w <= 0.0f || f.h <= 0.0f)
        return;
    ColorRGBA c = GetForegroundColor();
    // c is a local copy, so the dimming of a disabled mark does not add up over draws.
    if (!IsEnabled())
        c.a *= 0.5f;
    const float l = f.x, t = f.y, r = f.x + f.w, b = f.y + f.h;
    const float cx = f.x + f.w * 0.5f, cy = f.y + f.h * 0.5f;
    switch (mType) {
    case CIRCLE_FILLED:
        g.FillCircle({cx, cy}, 0.5f * std::min(f.w, f.h), c);
        break;
    case CHECK: {
        // A fifth of the shorter side, but at least 1: a 10 by 10 frame gives 2, a 4 by 4 frame 1
        // instead of 0.8.
        const float w = std::max(1.0f, 0.2f * std::min(f.w, f.h));
        g.DrawPolyline({{l, cy}, {l + f.w * 0.4f, b}, {r, t}}, w, c, Graphics2D::LineCap::BUTT,
                       Graphics2D::LineJoin::MITER);
        break;
    }
    case TRIANGLE_UP:
        g.FillTriangle({l, b}, {cx, t}, {r, b}, c);
        break;
    case TRIANGLE_DOWN:
        g.FillTriangle({l, t}, {r, t}, {cx, b}, c);
        break;
    case TRIANGLE_LEFT:
        g.FillTriangle({r, t}, {r, b}, {l, cy}, c);
        break;
    case TRIANGLE_RIGHT:
        g.FillTriangle({l, t}, {r, cy}, {l, b}, c);
        break;
    default:
        break;
    }
}

} // namespace v
