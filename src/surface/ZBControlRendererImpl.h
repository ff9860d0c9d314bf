/*
 * Draws a tree of controls and works out which parts of the last picture a change has damaged.
 * DrawControls, DrawControlRun and RedrawControls start a frame in mLooks and hand their list to
 * DrawList, which skips what is hidden or culled and picks a drawing routine by type; a
 * container's routine calls DrawList again for its children. Frames are in document units relative
 * to the parent, and the routines multiply them by mScale, which DrawList sets. FindDamage walks
 * the same tree without drawing, and RedrawControls then repaints the pixel rectangles it is
 * given.
 */
#pragma once

// The drawing routines of ZBBasicControlRenderer, over any drawing context type that offers the
// v::Graphics2D operations used here. Included by ZBControlRenderer.cpp, which instantiates them
// for v::Graphics2D, and by tests, which instantiate them for a recording context. A context
// type other than v::Graphics2D also provides ZBDrawTextView(context, view), found by
// argument-dependent lookup, in place of drawing the shared text views.

#include "surface/ZBControlRenderer.h"

#include "model/ZBControlGeometry.h"
#include "model/ZBControlShape.h"
#include "model/ZBControlType.h"

#include "v_base/v_Align.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUITextView.h"

#include <algorithm>
#include <cmath>

/// Draws a shared text view into the program's drawing context.
inline void ZBDrawTextView(v::Graphics2D& g, v::GUIView& view) {
    view.Draw(g);
}

namespace ZBRender {

// The property keys and value names, made once: every drawn control reads several each frame.
inline const ZBPropertyKey kVisible{"visible"};
// The model's own: the editor reads the selection's frames through it.
inline const ZBPropertyKey& kFrame = ZBControl::FrameKey();
inline const ZBPropertyKey kShape{"shape"};
inline const ZBPropertyKey kOrientation{"orientation"};
inline const ZBPropertyKey kCornerRadius{"cornerRadius"};
inline const ZBPropertyKey kBackground{"background"};
inline const ZBPropertyKey kOutline{"outline"};
inline const ZBPropertyKey kOutlineStyle{"outlineStyle"};
inline const ZBPropertyKey kColor{"color"};
inline const ZBPropertyKey kCentered{"centered"};
inline const ZBPropertyKey kInverted{"inverted"};
inline const ZBPropertyKey kCursor{"cursor"};
inline const ZBPropertyKey kCursorDisplay{"cursorDisplay"};
inline const ZBPropertyKey kBar{"bar"};
inline const ZBPropertyKey kBarDisplay{"barDisplay"};
inline const ZBPropertyKey kLines{"lines"};
inline const ZBPropertyKey kLinesDisplay{"linesDisplay"};
inline const ZBPropertyKey kGrid{"grid"};
inline const ZBPropertyKey kGridSteps{"gridSteps"};
inline const ZBPropertyKey kGridX{"gridX"};
inline const ZBPropertyKey kGridY{"gridY"};
inline const ZBPropertyKey kGridStepsX{"gridStepsX"};
inline const ZBPropertyKey kGridStepsY{"gridStepsY"};
inline const ZBPropertyKey kGridColor{"gridColor"};
inline const ZBPropertyKey kSteps{"steps"};
inline const ZBPropertyKey kRadioType{"radioType"};
inline const ZBPropertyKey kTextSize{"textSize"};
inline const ZBPropertyKey kTextLength{"textLength"};
inline const ZBPropertyKey kTextColor{"textColor"};
inline const ZBPropertyKey kTextAlignH{"textAlignH"};
inline const ZBPropertyKey kTextAlignV{"textAlignV"};
inline const ZBPropertyKey kTextClip{"textClip"};
inline const ZBPropertyKey kTextWrap{"textWrap"};
inline const ZBPropertyKey kFont{"font"};
inline const ZBPropertyKey kTabbar{"tabbar"};
inline const ZBPropertyKey kTabbarSize{"tabbarSize"};
inline const ZBPropertyKey kTabLabels{"tabLabels"};
inline const ZBPropertyKey kTextSizeOn{"textSizeOn"};
inline const ZBPropertyKey kTextSizeOff{"textSizeOff"};
inline const ZBPropertyKey kTabColorOn{"tabColorOn"};
inline const ZBPropertyKey kTabColorOff{"tabColorOff"};
inline const ZBPropertyKey kTextColorOn{"textColorOn"};
inline const ZBPropertyKey kTextColorOff{"textColorOff"};
inline const ZBPropertyKey kTabLabel{"tabLabel"};
// These name entries of the value map, which is searched by string, so they are strings and not
// property keys.
inline const std::string kX = "x";
inline const std::string kY = "y";
inline const std::string kText = "text";

// DrawShape leaves out a fill or a stroke whose alpha is 0, so passing this colour means "no fill"
// or "no outline".
inline constexpr v::ColorRGBA kTransparent{0.0f, 0.0f, 0.0f, 0.0f};

/// Red, green and blue multiplied by factor, alpha kept.
inline v::ColorRGBA AtFactor(const v::ColorRGBA& c, float factor) {
    return {c.r * factor, c.g * factor, c.b * factor, c.a};
}

// Takes document units to drawing units about the parent's corner; the parent's own position comes
// from the translation DrawList pushes.
inline v::Rectangle<float> Scaled(const v::Rectangle<float>& r, float s) {
    return {r.x * s, r.y * s, r.w * s, r.h * s};
}

/// The overlap of two rectangles; the empty rectangle when they do not overlap.
inline v::Rectangle<float> Intersect(const v::Rectangle<float>& a, const v::Rectangle<float>& b) {
    const float x0 = std::max(a.x, b.x);
    const float y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w);
    const float y1 = std::min(a.y + a.h, b.y + b.h);
    // Rectangles that merely touch pass this test and give a result of zero size at the shared
    // edge: 0..10 and 10..20 across give x 10, width 0.
    if (x1 < x0 || y1 < y0) {
        return {};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

using Look = ZBControlLook;

/// The control's look as its properties and values hold it now.
inline Look ReadLook(const ZBControl& control) {
    Look k{};
    k.type = control.GetType();
    k.frame = control.GetPropertyRectangle(kFrame, {});
    k.colour = control.GetPropertyColor(kColor, kTransparent);
    k.gridColour = control.GetPropertyColor(kGridColor, kTransparent);
    const ZBControl::ValueMap& values = control.GetValueMap();
    // The value is taken both as a float and as a whole number because DrawRadio compares whole
    // steps while the other routines place things by the fraction.
    if (const auto x = values.find(kX); x != values.end()) {
        k.hasX = true;
        k.x = x->second.GetFloat();
        k.xWhole = x->second.GetInt();
    }
    if (const auto y = values.find(kY); y != values.end()) {
        k.hasY = true;
        k.y = y->second.GetFloat();
    }
    k.cornerRadius = control.GetPropertyFloat(kCornerRadius, 0.0f);
    k.shape = control.GetPropertyInt(kShape, 0);
    k.orientation = control.GetPropertyInt(kOrientation, 0);
    k.outlineStyle = control.GetPropertyInt(kOutlineStyle, 0);
    k.gridSteps = control.GetPropertyInt(kGridSteps, 0);
    k.gridStepsX = control.GetPropertyInt(kGridStepsX, 0);
    k.gridStepsY = control.GetPropertyInt(kGridStepsY, 0);
    k.steps = control.GetPropertyInt(kSteps, 0);
    k.radioType = control.GetPropertyInt(kRadioType, 0);
    k.cursorDisplay = control.GetPropertyInt(kCursorDisplay, 0);
    k.barDisplay = control.GetPropertyInt(kBarDisplay, 0);
    k.linesDisplay = control.GetPropertyInt(kLinesDisplay, 0);
    // The fallback is false, so a control without this property is not drawn.
    k.visible = control.GetPropertyBool(kVisible, false);
    k.background = control.GetPropertyBool(kBackground, false);
    k.outline = control.GetPropertyBool(kOutline, false);
    k.cursor = control.GetPropertyBool(kCursor, false);
    k.bar = control.GetPropertyBool(kBar, false);
    k.lines = control.GetPropertyBool(kLines, false);
    k.grid = control.GetPropertyBool(kGrid, false);
    k.gridX = control.GetPropertyBool(kGridX, false);
    k.gridY = control.GetPropertyBool(kGridY, false);
    k.centered = control.GetPropertyBool(kCentered, false);
    k.inverted = control.GetPropertyBool(kInverted, false);
    return k;
}

/// The current cell of the value "x" as a number and as a whole number, and of "y": from the
/// look when the control has the value, else by name.
inline float ValueX(const ZBControl& control, const Look& look) {
    return look.hasX ? look.x : control.GetValueFloat(kX);
}

inline int32_t ValueXWhole(const ZBControl& control, const Look& look) {
    return look.hasX ? look.xWhole : control.GetValueInt(kX);
}

inline float ValueY(const ZBControl& control, const Look& look) {
    return look.hasY ? look.y : control.GetValueFloat(kY);
}

/// The display rule of a display property's value.
inline bool Shown(const ZBControl& control, int32_t display) {
    // Callers combine this with the part's own on/off property. 0 shows the part at all times, 1
    // while the control is touched, 2 while it is not, and a number outside these hides it.
    switch (display) {
    case 0:
        return true;
    case 1:
        return control.GetTouchCount() != 0;
    case 2:
        return control.GetTouchCount() == 0;
    default:
        return false;
    }
}

/// The unit direction of angle degrees (clockwise on screen).
inline glm::vec2 Heading(float degrees) {
    // 0 degrees gives (1, 0), to the right, and 90 gives (0, 1), which is down because y grows
    // downwards on screen.
    const float a = ZBControlGeometry::Radians(degrees);
    return {std::cos(a), std::sin(a)};
}

/// The point at radius along the unit direction from centre.
inline glm::vec2 Polar(const glm::vec2& centre, float radius, const glm::vec2& direction) {
    return {centre.x + radius * direction.x, centre.y + radius * direction.y};
}

/// The point at radius along angle degrees (clockwise on screen) from centre.
inline glm::vec2 Polar(const glm::vec2& centre, float radius, float degrees) {
    return Polar(centre, radius, Heading(degrees));
}

/// The first count code points of UTF-8 text into out (continuation bytes do not count).
inline void FirstCodePoints(const std::string& text, int32_t count, std::string& out) {
    // The count is tested at the first byte of a code point, so the last one kept keeps its
    // continuation bytes. For "aéb" and a count of 2, the bytes are 61 C3 A9 62 and the loop stops
    // at the fourth, leaving "aé". A count of 0 gives an empty string, and a negative count takes
    // the whole text.
    std::size_t end = 0;
    int32_t seen = 0;
    while (end < text.size()) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0u) != 0x80u) {
            if (seen == count) {
                break;
            }
            ++seen;
        }
        ++end;
    }
    out.assign(text, 0, end);
}

/// The text form of a value's current cell into out (empty when the control has no such
/// value), reusing out's storage.
inline void ReadValueText(const ZBControl& control, const std::string& key, std::string& out) {
    // Callers pass a buffer shared by many controls, so it is emptied first; otherwise a control
    // without the value would show the text read before it.
    out.clear();
    const ZBControl::ValueMap& values = control.GetValueMap();
    const auto it = values.find(key);
    if (it != values.end()) {
        it->second.GetCurrent().GetString(out);
    }
}

/// The text form of a property into out (empty when absent), reusing out's storage.
inline void ReadPropertyText(const ZBControl& control, const std::string& name, std::string& out) {
    out.clear();
    const ZBControl::PropertyMap& properties = control.GetProperties();
    const auto it = properties.find(name);
    if (it != properties.end()) {
        it->second.GetString(out);
    } else {
        // A name missing from the map is asked for through the property getter, with an empty
        // string to fall back on.
        out = control.GetPropertyString(name, std::string());
    }
}

/// The outline width of shapes: 1 below scale 4/3, 2 from there (the whole part of 1.5 x scale
/// held to 1..2).
inline float ShapeLineWidth(float scale) {
    using M = ZBControlMetrics;
    return scale * M::kLineWidthPerScale >= M::kThickLine ? M::kThickLine : M::kThinLine;
}

/// The outline width of the circular controls, not rounded.
inline float RoundLineWidth(float scale) {
    using M = ZBControlMetrics;
    // Unlike ShapeLineWidth this keeps fractions between the two limits: at scale 1.2 it gives
    // 1.8, where a shape's outline is 1 wide.
    return std::min(M::kThickLine, std::max(M::kThinLine, M::kLineWidthPerScale * scale));
}

/// The inset of button shapes, fader bars and radio cells.
inline float Inset(float scale) {
    // The result is a whole number and at least 1, so a gap remains at small scales: 2.5 becomes
    // 3, 2.4 becomes 2 and 0.3 becomes 1.
    const float x = ZBControlMetrics::kInset * scale;
    // Halves away from zero as std::round rounds them, without its library call for the sizes
    // drawing meets (the fraction of such a number is exact).
    if (x >= 0.0f && x < 1.0e6f) {
        // The range test above keeps this conversion within int32_t; negative, huge and
        // not-a-number sizes go to std::round instead.
        const auto whole = static_cast<float>(static_cast<int32_t>(x));
        return std::max(1.0f, x - whole >= 0.5f ? whole + 1.0f : whole);
    }
    return std::max(1.0f, std::round(x));
}

/// How far a control of the type draws past its frame, in document units: the circular controls
/// fill a circle as wide as the frame around its middle, and the radar's cursor, a disc of 1/40
/// of the width across the circle's edge, stands out of it by its radius.
inline float Reach(uint32_t type, const Look& look) {
    // A frame 100 wide and 60 high holds a circle of radius 50 about a middle 30 from the top, so
    // the circle stands 20 out above and below. A radar of that width adds 2.5 for its cursor. A
    // frame at least as high as it is wide has no overhang.
    const float overhang = std::max(0.0f, (look.frame.w - look.frame.h) * 0.5f);
    switch (type) {
    case ZBControlType::RADIAL:
    case ZBControlType::ENCODER:
        return overhang;
    case ZBControlType::RADAR:
        return overhang + ZBControlMetrics::kRadarCursor * look.frame.w;
    default:
        return 0.0f;
    }
}

/// Whether a value lies in 0..1, where the routines that place things by it expect it.
inline bool InUnitRange(float value) {
    // Both comparisons fail for a value that is not a number, so it counts as out of range.
    return value >= 0.0f && value <= 1.0f;
}

/// Whether the control draws outside its frame and reach: an XY pad's lines and cursor and a
/// radar's cursor follow their values out of 0..1, and unclipped text runs anywhere.
inline bool Spills(const ZBControl& control, const Look& look) {
    // The circular overhang is not a spill, since Reach bounds it; this is for drawing that no
    // fixed margin around the frame would hold.
    switch (control.GetType()) {
    case ZBControlType::XY:
        return !InUnitRange(ValueX(control, look)) || !InUnitRange(ValueY(control, look));
    case ZBControlType::RADAR:
        // The radar's y is an angle, which keeps the cursor at the same distance whatever its
        // value, so x alone decides.
        return !InUnitRange(ValueX(control, look));
    case ZBControlType::LABEL:
    case ZBControlType::TEXT:
        return !control.GetPropertyBool(kTextClip, false);
    default:
        return false;
    }
}

} // namespace ZBRender

// --- Entry points

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawControls(const ControlList& controls, Graphics& g, float scale,
                                                    const glm::vec2& offset,
                                                    const v::Rectangle<float>& clip) {
    DrawControlRun(std::span<const ZBControl::Ptr>(controls.data(), controls.size()), g, scale, offset, clip);
}

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawControlRun(std::span<const ZBControl::Ptr> controls, Graphics& g,
                                                      float scale, const glm::vec2& offset,
                                                      const v::Rectangle<float>& clip) {
    // DrawList calls itself through containers, so the frame is started here, once for the whole
    // tree, and not in DrawList.
    mLooks.StartFrame();
    DrawList(controls, g, scale, offset, clip);
}

// Draws one level of the tree, in list order, so later controls lie over earlier ones. The offset
// is in drawing units and moves the origin to the parent's corner, while clip is in document units
// relative to that corner. Culling tests the frame alone, so a caller that must catch controls
// drawing past their frames passes a larger clip, as RedrawControls does.
template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawList(std::span<const ZBControl::Ptr> controls, Graphics& g,
                                                float scale, const glm::vec2& offset,
                                                const v::Rectangle<float>& clip) {
    // The drawing routines take no scale argument and read it here, so it has to be set before any
    // of them runs.
    mScale = scale;
    // Both settings belong to the context and are put back at the end. A nested list saves and
    // restores the values its parent list set, so the caller's own return when the outermost list
    // is done.
    const float tolerance = g.GetTolerance();
    const bool shaded = g.GetShadedCurves();
    g.SetTolerance(kCurveTolerance);
    g.SetShadedCurves(true);
    g.PushTranslation();
    g.Translate(offset);
    // A clip without width or height, such as the empty rectangle, turns culling off rather than
    // hiding everything.
    const bool cull = clip.w != 0.0f && clip.h != 0.0f;
    const std::size_t count = controls.size();
    for (std::size_t i = 0; i < count; ++i) {
        const ZBControl::Ptr& entry = controls[i];
        // The document model never hands in a null entry; a caller's slip skips it.
        if (!entry) {
            continue;
        }
        // The list is const, its controls are not (drawing lays out changed containers); the
        // pointer type only hands out const references from a const pointer.
        ZBControl& control = const_cast<ZBControl&>(*entry);
        const ZBRender::Look& look = LookOf(control);
        if (!look.visible) {
            continue;
        }
        const v::Rectangle<float>& frame = look.frame;
        // A negative size is skipped here so that the routines need not deal with one; a size of 0
        // passes.
        if (frame.w < 0.0f || frame.h < 0.0f) {
            continue;
        }
        // Edges that only touch count as outside: with a clip of 0..100, a frame starting at 100
        // is skipped and one starting at 99.5 is drawn.
        if (cull && (frame.x >= clip.x + clip.w || clip.x >= frame.x + frame.w ||
                     frame.y >= clip.y + clip.h || clip.y >= frame.y + frame.h)) {
            continue;
        }
        // Containers have the same routine in both columns, so a preview goes down through them
        // and each control inside makes this choice for itself.
        const Dispatch& routines = DispatchFor(look.type);
        (this->*(mPreview ? routines.preview : routines.normal))(control, g);
    }
    g.PopTranslation();
    g.SetTolerance(tolerance);
    g.SetShadedCurves(shaded);
}

// --- Redrawing what changed

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::FindDamage(const ControlList& controls, std::uint64_t since,
                                                  Damage& damage, bool leavesByFrame, const Held& held) {
    // The result describes this call alone; nothing left in damage from an earlier call is kept.
    damage = Damage{};
    mLooks.StartWalk();
    const std::span<const ZBControl::Ptr> all(controls.data(), controls.size());
    // In this mode held is not used, and any shown, hidden, moved or restyled control marks the
    // whole picture, because its old frame is not asked for.
    if (!leavesByFrame) {
        FindDamageIn(all, since, {0.0f, 0.0f}, false, Report::CHANGES, damage);
        return;
    }
    // One walk in the list's order: what the picture held and holds, what leaves it (changed since
    // anything, so that each damages where the picture shows it) or joins it (drawn over the picture
    // by its owner: it damages nothing, and its reach counts), and what it holds at no time.
    const std::size_t low = std::min({held.before, held.now, all.size()});
    // Splits the list into three runs. With 5 held before, 3 now and 8 controls, low is 3 and high
    // is 5: the first 3 are checked for changes, the next 2 have left, and the last 3 are not
    // held. With 3 before and 5 now, the middle 2 have joined instead. Both bounds are kept to the
    // list's size so the spans stay inside it.
    const std::size_t high = std::min(std::max(held.before, held.now), all.size());
    FindDamageIn(all.first(low), since, {0.0f, 0.0f}, true, Report::CHANGES, damage);
    FindDamageIn(all.subspan(low, high - low), 0, {0.0f, 0.0f}, true,
                 held.now < held.before ? Report::LEFT : Report::NONE, damage);
    // The walk still fetches these controls' looks through mLooks, but its findings go into a
    // separate Damage that is dropped, so they add no frames, reach or spills to the result.
    Damage unheld;
    FindDamageIn(all.subspan(high), since, {0.0f, 0.0f}, true, Report::NONE, unheld);
}

// Walks one level and goes down into containers, adding to damage as it goes. origin is the
// document position of the parent's corner and is added to each frame, so reported frames share
// one coordinate system. Once whole is set the walk goes on, because reach and spills are still to
// be gathered.
template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::FindDamageIn(std::span<const ZBControl::Ptr> controls,
                                                    std::uint64_t since, const glm::vec2& origin,
                                                    bool leavesByFrame, Report reported, Damage& damage) {
    using namespace ZBRender;
    // With Report::NONE no frame is added and whole is not set, but reach and spills still grow,
    // since these controls are part of what gets drawn.
    const bool report = reported != Report::NONE;
    // What left the picture damages only where it was.
    const bool reportNow = reported == Report::CHANGES;
    const auto shown = [](const Look& look) {
        return look.visible && look.frame.w >= 0.0f && look.frame.h >= 0.0f;
    };
    for (const ZBControl::Ptr& entry : controls) {
        if (!entry) {
            continue;
        }
        const ZBControl& control = *entry;
        const uint32_t type = control.GetType();
        // A GROUP draws its children clipped to its frame, so by frame it damages like a leaf.
        const bool framed = !control.IsContainer() || type == ZBControlType::GROUP;
        // Shown, hidden, moved or restyled: its old pixels may lie anywhere, unless they lie in the
        // frame the renderer last met it in.
        const bool laidOut = control.GetLayoutRevision() > since;
        // Filled by the lookup below with the look the cache held earlier, and asked for only when
        // the control was laid out since and can leave by its frame. A leaf moved from x 0 to x 20
        // then damages two frames: the old one from here and the new one further down.
        ZBControlLookCache::Previous before;
        const bool byFrame = laidOut && leavesByFrame && framed;
        const Look& look = mLooks.Get(
            control, [&control] { return ReadLook(control); }, byFrame ? &before : nullptr);
        // Without a known earlier frame there is no telling where the old pixels are, so the whole
        // picture has to go.
        if (report && laidOut && !(byFrame && before.known)) {
            damage.whole = true;
        } else if (report && laidOut && shown(before.look)) {
            // The current origin also fits the old frame: a GROUP that has changed passes
            // Report::NONE to its children, and any other container that was laid out sets whole.
            // The reach is worked out from the type and look it was last drawn with.
            const v::Rectangle<float>& old = before.look.frame;
            damage.reach = std::max(damage.reach, Reach(before.look.type, before.look));
            damage.frames.push_back({origin.x + old.x, origin.y + old.y, old.w, old.h});
        }
        const v::Rectangle<float>& frame = look.frame;
        // Nothing is drawn for it now, and what it showed before has been reported above, so
        // neither it nor its children need another look.
        if (!look.visible || frame.w < 0.0f || frame.h < 0.0f) {
            continue;
        }
        // Unchanged controls count too: one whose frame lies beside a damaged rectangle may still
        // draw into it, and a redraw finds it only by widening its search by the reach.
        damage.reach = std::max(damage.reach, Reach(type, look));
        damage.spills = damage.spills || Spills(control, look);
        const bool changed = control.GetRevision() > since;
        if (leavesByFrame && framed) {
            if (reportNow && changed) {
                damage.frames.push_back({origin.x + frame.x, origin.y + frame.y, frame.w, frame.h});
            }
            if (control.IsContainer()) {
                // Laying a GROUP out moves nothing; its frame, damaged, holds all its children
                // draw.
                FindDamageIn(std::span<const ZBControl::Ptr>(control.GetChildren()), since,
                             {origin.x + frame.x, origin.y + frame.y}, true,
                             report && !changed ? reported : Report::NONE, damage);
            }
            continue;
        }
        // A changed layout has already set whole above when reporting, so for a leaf this adds the
        // case where just its values changed, which stay within its frame, reach and spills.
        if (!control.IsContainer()) {
            if (reportNow && changed) {
                damage.frames.push_back({origin.x + frame.x, origin.y + frame.y, frame.w, frame.h});
            }
            continue;
        }
        // A container's values choose what it shows (a PAGER's page), and one still to be laid
        // out moves its children when it is drawn.
        if (report && (changed || control.IsChanged())) {
            damage.whole = true;
        }
        const ControlList& children = control.GetChildren();
        // Children's frames start at the container's corner: a child at 5, 5 in a container at 10,
        // 10 whose parent starts at 0, 0 is reported at 15, 15.
        const glm::vec2 inner(origin.x + frame.x, origin.y + frame.y);
        if (type == ZBControlType::PAGER) {
            // The tab bar shows every page's tab.
            for (const ZBControl::Ptr& tab : children) {
                // Pages that are not on show are checked as well, because DrawPagerTabs takes each
                // tab's colour and label from its page.
                if (report && tab && tab->GetLayoutRevision() > since) {
                    damage.whole = true;
                }
            }
            // DrawContainer draws this one page, under the same range test, so the others add no
            // damage or reach of their own. The two tests have to stay alike.
            const int page = control.GetCurrentPage();
            if (page >= 0 && static_cast<std::size_t>(page) < children.size()) {
                FindDamageIn(std::span<const ZBControl::Ptr>(&children[static_cast<std::size_t>(page)], 1),
                             since, inner, leavesByFrame, reported, damage);
            }
        } else {
            FindDamageIn(std::span<const ZBControl::Ptr>(children.data(), children.size()), since, inner,
                         leavesByFrame, reported, damage);
        }
    }
}

// Repaints the given rectangles, which are in absolute pixels, from the background up. Each one is
// clipped, cleared and then drawn over with every control that may touch it, so overlapping
// rectangles cost time but end with the same picture. reach is in document units and has to cover
// the furthest that a control draws past its frame.
template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::RedrawControls(const ControlList& controls, Graphics& g, float scale,
                                                      float reach, std::span<const v::Rectangle<int>> rects,
                                                      const v::ColorRGBA& background) {
    // The scale is divided by below; written this way the test also turns away a value that is not
    // a number.
    if (!(scale > 0.0f)) {
        return;
    }
    mLooks.StartFrame();
    const bool blending = g.IsBlending();
    // reach is in document units already, while the bleed is in pixels and is divided by the scale
    // to match: at scale 2 each pixel of bleed adds half a unit.
    const float grow = reach + kBleedPixels / scale;
    const glm::vec2 origin = g.GetOrigin();
    const std::span<const ZBControl::Ptr> all(controls.data(), controls.size());
    for (const v::Rectangle<int>& rect : rects) {
        if (rect.w <= 0 || rect.h <= 0) {
            continue;
        }
        // Fills and control frames are placed relative to the context's origin, and the clip is
        // absolute. With the origin at 100, a rectangle at x 110 is at x 10 here.
        const v::Rectangle<float> local{static_cast<float>(rect.x) - origin.x,
                                        static_cast<float>(rect.y) - origin.y, static_cast<float>(rect.w),
                                        static_cast<float>(rect.h)};
        g.PushClipRectAbsolute(rect);
        // With blending off the background replaces the old pixels even when it is translucent;
        // blended, the old picture would show through. The caller's setting returns before the
        // controls are drawn.
        g.SetBlending(false);
        g.FillRect(local, background);
        g.SetBlending(blending);
        // The rectangle in document units, widened by grow on every side. From x 100 and width 50
        // at scale 2 with grow 4, it starts at 46 and is 33 wide: 50..75 with 4 more at each end.
        const v::Rectangle<float> cull{local.x / scale - grow, local.y / scale - grow,
                                       local.w / scale + 2.0f * grow, local.h / scale + 2.0f * grow};
        // Each rectangle walks the full list again within the one frame started above.
        mLooks.StartWalk();
        DrawList(all, g, scale, {0.0f, 0.0f}, cull);
        g.PopClipRect();
    }
}

template <typename Graphics>
const ZBControlLook& ZBBasicControlRenderer<Graphics>::LookOf(const ZBControl& control) {
    // The properties are read through this callable, which the cache runs when it needs them, so a
    // routine that wants a look goes through here and not to ReadLook.
    return mLooks.Get(control, [&control] { return ZBRender::ReadLook(control); });
}

template <typename Graphics>
const typename ZBBasicControlRenderer<Graphics>::Dispatch&
ZBBasicControlRenderer<Graphics>::DispatchFor(uint32_t type) {
    using R = ZBBasicControlRenderer;
    // Indexed by the type's number, so the rows must stay in the order of the ZBControlType values
    // from 0. The first column is the normal routine, the second the preview.
    static const Dispatch kValueTypes[] = {
        {&R::DrawBoxFull, &R::DrawBoxFull}, // BOX
        {&R::DrawButton, &R::DrawBoxHalf},  // BUTTON
        {&R::DrawLabel, &R::DrawBoxHalf},   // LABEL
        {&R::DrawText, &R::DrawBoxHalf},    // TEXT
        {&R::DrawFader, &R::DrawBoxHalf},   // FADER
        {&R::DrawXY, &R::DrawBoxHalf},      // XY
        {&R::DrawRadial, &R::DrawBoxHalf},  // RADIAL
        {&R::DrawEncoder, &R::DrawBoxHalf}, // ENCODER
        {&R::DrawRadar, &R::DrawBoxHalf},   // RADAR
        {&R::DrawRadio, &R::DrawBoxHalf},   // RADIO
    };
    static const Dispatch kContainer{&R::DrawContainer, &R::DrawContainer};
    static const Dispatch kOther{&R::DrawBoxFull, &R::DrawBoxHalf};
    if (type < std::size(kValueTypes)) {
        return kValueTypes[type];
    }
    // This relies on the container types being numbered without a gap from GROUP to GRID.
    if (type >= ZBControlType::GROUP && type <= ZBControlType::GRID) {
        return kContainer;
    }
    return kOther;
}

// Draws one control without DrawList's tests for visibility, size and culling, at the scale mScale
// has at the time and the translation the context has.
template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawControl(ZBControl& control, Graphics& g) {
    const auto routine = DispatchFor(control.GetType()).normal;
    (this->*routine)(control, g);
}

// Picks the preview routine but leaves mPreview as it is, and DrawShape goes by mPreview when it
// drops outlines and corner radii.
template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawControlPreview(ZBControl& control, Graphics& g) {
    const auto routine = DispatchFor(control.GetType()).preview;
    (this->*routine)(control, g);
}

// --- Shared primitives

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawBox(ZBControl& control, Graphics& g, float factor) {
    using namespace ZBRender;
    const Look& look = LookOf(control);
    const int32_t shape = look.shape;
    const v::Rectangle<float> rect = Scaled(look.frame, mScale);
    const int32_t orientation = look.orientation;
    const float cornerRadius = look.cornerRadius;
    const v::ColorRGBA colour = look.colour;
    // The background is the control's colour darkened by factor, while the outline below takes the
    // colour in full; each call passes kTransparent for the half it does not want.
    if (look.background) {
        DrawShape(g, mScale, shape, rect, orientation, cornerRadius, AtFactor(colour, factor), kTransparent,
                  0);
    }
    if (look.outline) {
        DrawShape(g, mScale, shape, rect, orientation, cornerRadius, kTransparent, colour, look.outlineStyle);
    }
}

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawShape(Graphics& g, float scale, int32_t shape,
                                                 const v::Rectangle<float>& rect, int32_t orientation,
                                                 float cornerRadius, const v::ColorRGBA& fill,
                                                 const v::ColorRGBA& stroke, int32_t outlineStyle) {
    const bool filled = fill.a > 0.0f;
    // A preview has no outlines, so a call that asks for nothing but a stroke returns just below.
    const bool stroked = !mPreview && stroke.a > 0.0f;
    if (!filled && !stroked) {
        return;
    }
    const float lineWidth = ZBRender::ShapeLineWidth(scale);
    // The radius is held to half the shorter side so that opposite corners cannot overlap: for 40
    // by 20 at scale 1, a corner radius of 15 becomes 10. Previews have square corners.
    const float r = (cornerRadius == 0.0f || mPreview)
                        ? 0.0f
                        : std::min(std::min(rect.w, rect.h) * 0.5f, scale * cornerRadius);
    // In a preview, shapes under this size on either side are drawn as plain rectangles.
    if (mPreview && (rect.w < ZBControlMetrics::kPreviewSmallestShape ||
                     rect.h < ZBControlMetrics::kPreviewSmallestShape)) {
        shape = ZBControlShape::RECTANGLE;
    }
    if (shape == ZBControlShape::RECTANGLE) {
        // Both radii are passed on: r is the one to draw with, and the unlimited cornerRadius sets
        // the gaps of the EDGES style.
        DrawRectangleShape(g, scale, rect, cornerRadius, r, lineWidth, fill, stroke, outlineStyle, stroked);
        return;
    }
    // A circle has no corners or edges to tell apart, so outlineStyle is not looked at and its
    // outline is a full one.
    if (shape == ZBControlShape::CIRCLE) {
        if (filled) {
            g.FillEllipse(rect, fill, 0, v::Graphics2D::StartDirection::UP);
        }
        if (stroked) {
            g.DrawEllipse(rect, lineWidth, stroke, 0, v::Graphics2D::StartDirection::UP);
        }
        return;
    }
    // From TRIANGLE to HEXAGON the shape's number is used directly as the number of sides, so
    // those constants must equal their side counts. Any other number gives four sides.
    const int sides = shape >= ZBControlShape::TRIANGLE && shape <= ZBControlShape::HEXAGON ? shape : 4;
    // The orientation is passed on by its number, so the two enumerations have to agree on their
    // values.
    const auto start = static_cast<v::Graphics2D::StartDirection>(orientation);
    if (filled) {
        g.FillEllipse(rect, fill, sides, start);
    }
    if (!stroked) {
        return;
    }
    // A style outside these three draws no outline, while the fill above has been drawn already.
    switch (outlineStyle) {
    case ZBOutlineStyle::FULL:
        g.DrawEllipse(rect, lineWidth, stroke, sides, start);
        break;
    case ZBOutlineStyle::CORNERS:
        g.DrawPolygonCorners(rect, lineWidth, stroke, sides, start,
                             scale * ZBControlMetrics::kOutlineSegment);
        break;
    case ZBOutlineStyle::EDGES:
        g.DrawPolygonEdges(rect, lineWidth, stroke, sides, start, scale * ZBControlMetrics::kOutlineSegment);
        break;
    default:
        break;
    }
}

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawRectangleShape(Graphics& g, float scale,
                                                          const v::Rectangle<float>& rect, float cornerRadius,
                                                          float r, float lineWidth, const v::ColorRGBA& fill,
                                                          const v::ColorRGBA& stroke, int32_t style,
                                                          bool stroked) {
    const bool rounded = r > 0.0f;
    if (fill.a > 0.0f) {
        if (rounded) {
            g.FillRoundedRect(rect, r, fill);
        } else {
            g.FillRect(rect, fill);
        }
    }
    if (!stroked) {
        return;
    }
    // Used two ways: as the arm length of the brackets in the CORNERS style, and as the gap left
    // at each corner in the EDGES style when the corners are square.
    const float length = scale * ZBControlMetrics::kOutlineSegment;
    switch (style) {
    case ZBOutlineStyle::FULL:
        if (rounded) {
            g.DrawRoundedRect(rect, lineWidth, r, stroke);
        } else {
            g.DrawRect(rect, lineWidth, stroke);
        }
        break;
    case ZBOutlineStyle::CORNERS:
        if (rounded) {
            g.DrawRoundedCornerBrackets(rect, lineWidth, r, stroke, length);
        } else {
            g.DrawCornerBrackets(rect, lineWidth, stroke, length);
        }
        break;
    case ZBOutlineStyle::EDGES: {
        // Rounded corners are left out by their unlimited radius. For 40 by 20 at scale 1 with a
        // corner radius of 15, r is 10 and the gap is 15: the top and bottom lines are 10 long,
        // and the side lines come out at 0 and are not drawn.
        const float gap = rounded ? std::max(cornerRadius * scale, r) : length;
        const float across = std::max(0.0f, rect.w - 2.0f * gap);
        const float down = std::max(0.0f, rect.h - 2.0f * gap);
        if (across != 0.0f) {
            // The lines are drawn inside the rectangle; the bottom and right ones step back by
            // their own width.
            g.FillRect({rect.x + gap, rect.y, across, lineWidth}, stroke);
            g.FillRect({rect.x + gap, rect.y + rect.h - lineWidth, across, lineWidth}, stroke);
        }
        if (down != 0.0f) {
            g.FillRect({rect.x, rect.y + gap, lineWidth, down}, stroke);
            g.FillRect({rect.x + rect.w - lineWidth, rect.y + gap, lineWidth, down}, stroke);
        }
        break;
    }
    default:
        break;
    }
}

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawLabelText(Graphics& g, const v::Rectangle<float>& rect,
                                                     float scale, const std::string& text, float textSize,
                                                     int32_t textLength, const v::ColorRGBA& colour,
                                                     const v::GUIAlign& alignment, int32_t orientation,
                                                     bool clip, int32_t font) {
    // One label for every text, never attached to a view tree and never destroyed (it is reached
    // through the pointer until exit).
    static v::GUILabel* const label = new v::GUILabel();
    // The label still carries the settings of the text drawn before, so each one is set again on
    // every call; a setting that is added for one caller has to be set for all.
    label->SetFrame(rect);
    label->SetBackgroundColor(ZBRender::kTransparent);
    // The fraction is dropped: size 13 at scale 1.25 is 16.25 and is drawn as 16.
    label->SetFontSize(static_cast<int32_t>(textSize * scale));
    label->SetFont(font);
    const float padding = ZBControlMetrics::kLabelPadding * scale;
    label->SetPadding(v::GUIInsets{padding, padding, padding, padding});
    // A length below 1 means no limit. The shortened text goes into mLabelText because callers
    // pass mText as the source.
    if (textLength < 1) {
        label->SetText(text);
    } else {
        ZBRender::FirstCodePoints(text, textLength, mLabelText);
        label->SetText(mLabelText);
    }
    label->SetForegroundColor(colour);
    label->SetTextAlignment(alignment);
    label->SetOrientation(orientation);
    label->SetClip(clip);
    ZBDrawTextView(g, *label);
}

// --- Buttons, faders, XY pads and radios

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawButton(ZBControl& control, Graphics& g) {
    using namespace ZBRender;
    using M = ZBControlMetrics;
    const Look& look = LookOf(control);
    DrawBox(control, g, M::kBackgroundShade);
    // The box stays on its own at 0; any other value lays a second shape over it.
    const float value = ValueX(control, look);
    if (value == 0.0f) {
        return;
    }
    const float s = mScale;
    const v::Rectangle<float> r = Scaled(look.frame, s);
    const float i = Inset(s);
    // The inset leaves the box visible around the lit part. In a frame narrower than twice the
    // inset the size stops at 0 instead of turning negative.
    const v::Rectangle<float> inner{r.x + i, r.y + i, std::max(0.0f, r.w - 2.0f * i),
                                    std::max(0.0f, r.h - 2.0f * i)};
    v::ColorRGBA fill = look.colour;
    // The value acts as opacity: 0.5 on a colour with alpha 0.8 gives 0.4. A negative value takes
    // the alpha to 0 or below, and DrawShape then draws nothing.
    fill.a *= value;
    DrawShape(g, s, look.shape, inner, look.orientation, look.cornerRadius, fill, kTransparent, 0);
}

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawFader(ZBControl& control, Graphics& g) {
    using namespace ZBRender;
    using M = ZBControlMetrics;
    const Look& look = LookOf(control);
    const float s = mScale;
    const v::Rectangle<float> r = Scaled(look.frame, s);
    // o settles the travel axis and its direction. The unreduced orientation is only handed on to
    // DrawShape, which does not use it for rectangles.
    const int32_t o = ZBControlGeometry::AxisOrientation(look.orientation);
    const int32_t orientation = look.orientation;
    const float cornerRadius = look.cornerRadius;
    const v::ColorRGBA c = look.colour;
    const bool cursorShown = look.cursor && Shown(control, look.cursorDisplay);
    const bool barShown = look.bar && Shown(control, look.barDisplay);
    // With the cursor hidden its length is 0, so the bar can travel the full frame.
    const float t = cursorShown ? M::kCursorSize * s : 0.0f;
    const bool vertical = o == v::Orientation::NORTH || o == v::Orientation::SOUTH;

    float value = ValueX(control, look);
    // Positions are measured from the top or left, while in these two directions 1 stands at the
    // top or left end, so the value is turned round.
    if (o == v::Orientation::NORTH || o == v::Orientation::WEST) {
        value = 1.0f - value;
    }
    // The leading edge of the cursor, which stays in the frame for values 0 to 1. For a NORTH
    // fader 200 high with a cursor 20 long, the value 0.25 becomes 0.75 and travel is 135: the
    // cursor covers 135..155 and the bar 135..200.
    const float travel = ((vertical ? r.h : r.w) - t) * value;
    const v::Rectangle<float> cursorRect =
        vertical ? v::Rectangle<float>{0.0f, travel, r.w, t} : v::Rectangle<float>{travel, 0.0f, t, r.h};
    // The bar's span along the travel axis runs from the cursor to the end standing for 0.
    float barStart = 0.0f;
    float barEnd = 0.0f;
    switch (o) {
    case v::Orientation::NORTH:
        barStart = travel;
        barEnd = r.h;
        break;
    case v::Orientation::SOUTH:
        barEnd = travel + t;
        break;
    case v::Orientation::EAST:
        barEnd = travel + t;
        break;
    default: // WEST
        barStart = travel;
        barEnd = r.w;
        break;
    }
    // The bar now runs between the cursor and the middle. At length 200 with a cursor of 20,
    // travel 50 gives a bar of 50..100 and travel 120 gives 100..140. At the value 0.5 travel is
    // 90 and the bar is 90..110, just the span of the cursor.
    if (look.centered) {
        const float middle = (vertical ? r.h : r.w) * 0.5f;
        if (travel < middle - t) {
            barStart = travel;
            barEnd = middle;
        } else {
            barStart = std::min(middle, travel);
            barEnd = travel + t;
        }
    }
    const v::Rectangle<float> barRect = vertical
                                            ? v::Rectangle<float>{0.0f, barStart, r.w, barEnd - barStart}
                                            : v::Rectangle<float>{barStart, 0.0f, barEnd - barStart, r.h};

    if (look.background) {
        DrawShape(g, s, ZBControlShape::RECTANGLE, r, orientation, cornerRadius,
                  AtFactor(c, M::kBackgroundShade), kTransparent, 0);
    }
    // From here to the matching pop, coordinates start at the fader's corner; the background and
    // the outline are placed by r, in the parent's coordinates.
    g.PushTranslation();
    g.Translate(glm::vec2(r.x, r.y));
    const v::Rectangle<float> area{0.0f, 0.0f, r.w, r.h};
    if (barShown) {
        const float i = Inset(s);
        const v::Rectangle<float> inset{barRect.x + i, barRect.y + i, std::max(0.0f, barRect.w - 2.0f * i),
                                        std::max(0.0f, barRect.h - 2.0f * i)};
        // A value outside 0..1 moves the bar past the frame, so it is cut to the fader's area, as
        // the cursor is below. Under a cursor the bar is darkened, so that the cursor stands out
        // in the full colour.
        DrawShape(g, s, ZBControlShape::RECTANGLE, Intersect(inset, area), orientation, cornerRadius,
                  cursorShown ? AtFactor(c, M::kBarUnderCursorShade) : c, kTransparent, 0);
    }
    if (cursorShown) {
        DrawShape(g, s, ZBControlShape::RECTANGLE, Intersect(cursorRect, area), orientation, cornerRadius, c,
                  kTransparent, 0);
    }
    const int32_t steps = look.gridSteps;
    if (look.grid && steps > 1) {
        // Lines 1 to steps - 1 of steps across the travel, 2 in from its ends.
        const float n = static_cast<float>(steps);
        if (vertical) {
            // With 4 steps in a height of 104 the lines are 25 apart, at 27, 52 and 77. The end
            // inset is in drawing units and does not grow with the scale.
            const float apart = (r.h - 2.0f * M::kGridEndInset) / n;
            g.FillRectRun(
                {M::kGridSideInset, apart + M::kGridEndInset, r.w - 2.0f * M::kGridSideInset, M::kHairline},
                apart, steps - 1, false, look.gridColour);
        } else {
            const float apart = (r.w - 2.0f * M::kGridEndInset) / n;
            g.FillRectRun(
                {apart + M::kGridEndInset, M::kGridSideInset, M::kHairline, r.h - 2.0f * M::kGridSideInset},
                apart, steps - 1, true, look.gridColour);
        }
    }
    g.PopTranslation();
    // Drawn last so that the bar, cursor and grid do not cover it.
    if (look.outline) {
        DrawShape(g, s, ZBControlShape::RECTANGLE, r, orientation, cornerRadius, kTransparent, c,
                  look.outlineStyle);
    }
}

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawXY(ZBControl& control, Graphics& g) {
    using namespace ZBRender;
    using M = ZBControlMetrics;
    const Look& look = LookOf(control);
    // This includes the outline, so the grid, lines and cursor drawn below lie over it.
    DrawBox(control, g, M::kBackgroundShade);
    const float s = mScale;
    const v::Rectangle<float> r = Scaled(look.frame, s);
    const v::ColorRGBA c = look.colour;
    g.PushTranslation();
    g.Translate(glm::vec2(r.x, r.y));

    // Lines 1 to steps - 1 of steps each way, 2 in from the edges: the rows, then the columns.
    const int32_t stepsY = look.gridStepsY;
    if (look.gridY && stepsY > 1) {
        const float apart = (r.h - 2.0f * M::kGridEndInset) / static_cast<float>(stepsY);
        g.FillRectRun(
            {M::kGridSideInset, apart + M::kGridEndInset, r.w - 2.0f * M::kGridSideInset, M::kHairline},
            apart, stepsY - 1, false, look.gridColour);
    }
    const int32_t stepsX = look.gridStepsX;
    if (look.gridX && stepsX > 1) {
        const float apart = (r.w - 2.0f * M::kGridEndInset) / static_cast<float>(stepsX);
        g.FillRectRun(
            {apart + M::kGridEndInset, M::kGridSideInset, M::kHairline, r.h - 2.0f * M::kGridSideInset},
            apart, stepsX - 1, true, look.gridColour);
    }

    const float x = ValueX(control, look);
    const float y = ValueY(control, look);
    float fx = x;
    float fy = 1.0f - y;
    // The orientation mirrors the pad and does not swap its axes. For x 0.25 and y 1 the fractions
    // across and down are 0.25 and 0 by default, 0.25 and 1 for EAST, 0.75 and 1 for SOUTH, and
    // 0.75 and 0 for WEST.
    switch (ZBControlGeometry::AxisOrientation(look.orientation)) {
    case v::Orientation::EAST:
        fy = y;
        break;
    case v::Orientation::SOUTH:
        fx = 1.0f - x;
        fy = y;
        break;
    case v::Orientation::WEST:
        fx = 1.0f - x;
        break;
    default:
        break;
    }
    // The cursor is a square no larger than the pad's shorter side, so the travel below cannot
    // turn negative.
    const float d = std::min({r.w, r.h, std::max(0.0f, M::kCursorSize * s)});
    const float e = d * 0.5f;
    // The centre travels from half a cursor inside one edge to half a cursor inside the other. In
    // a pad 200 wide with a cursor of 20, the fraction 1 gives 190 and the cursor ends at the
    // edge. Rounding puts the centre on a whole number, so the lines do not fall between pixels of
    // the pad.
    const float cx = std::round((r.w - d) * fx + e);
    const float cy = std::round((r.h - d) * fy + e);
    if (look.lines && Shown(control, look.linesDisplay)) {
        g.FillRect({cx, 0.0f, M::kHairline, r.h}, c);
        g.FillRect({0.0f, cy, r.w, M::kHairline}, c);
    }
    if (look.cursor && Shown(control, look.cursorDisplay)) {
        DrawShape(g, s, ZBControlShape::RECTANGLE, {cx - e, cy - e, d, d}, look.orientation,
                  look.cornerRadius, c, kTransparent, 0);
    }
    g.PopTranslation();
}

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawRadio(ZBControl& control, Graphics& g) {
    using namespace ZBRender;
    using M = ZBControlMetrics;
    const Look& look = LookOf(control);
    const float s = mScale;
    const v::Rectangle<float> r = Scaled(look.frame, s);
    const v::ColorRGBA c = look.colour;
    const float cornerRadius = look.cornerRadius;
    const int32_t n = look.steps;
    // Without steps just the outline is drawn; the test also keeps the division by n below valid.
    if (n > 0) {
        const int32_t o = ZBControlGeometry::AxisOrientation(look.orientation);
        const float d = Inset(s);
        const float innerW = std::max(0.0f, r.w - 2.0f * d);
        const float innerH = std::max(0.0f, r.h - 2.0f * d);
        const float gaps = static_cast<float>(n - 1) * d;
        const bool vertical = o == v::Orientation::NORTH || o == v::Orientation::SOUTH;
        const bool reversed = o == v::Orientation::NORTH || o == v::Orientation::WEST;
        // One inset lies at each end and one between neighbours. For 112 across, an inset of 2 and
        // 5 steps, the inner length is 108, the gaps take 8 and each cell is 20; the last starts
        // at 90 and ends at 110.
        const float cell = std::max(0.0f, ((vertical ? innerH : innerW) - gaps) / static_cast<float>(n));
        const int32_t value = ValueXWhole(control, look);
        const bool meter = look.radioType == RadioType::METER;
        const bool background = look.background;
        const v::ColorRGBA dim = AtFactor(c, M::kBackgroundShade);
        for (int32_t k = 0; k < n; ++k) {
            // k counts cells from the top or left and step is the value a cell stands for. With 4
            // steps facing NORTH, the top cell is step 3 and the bottom one step 0.
            const int32_t step = reversed ? n - 1 - k : k;
            // At value 2 a METER lights steps 0, 1 and 2, while the other kinds light step 2
            // alone. A negative value lights none.
            const bool lit = meter ? step <= value : step == value;
            if (!lit && !background) {
                continue;
            }
            const float along = d + static_cast<float>(k) * (cell + d);
            const v::Rectangle<float> rect = vertical
                                                 ? v::Rectangle<float>{r.x + d, r.y + along, innerW, cell}
                                                 : v::Rectangle<float>{r.x + along, r.y + d, cell, innerH};
            DrawShape(g, s, ZBControlShape::RECTANGLE, rect, 0, cornerRadius, lit ? c : dim, kTransparent, 0);
        }
    }
    if (look.outline) {
        DrawShape(g, s, ZBControlShape::RECTANGLE, r, 0, cornerRadius, kTransparent, c, look.outlineStyle);
    }
}

// --- Radials, encoders and radars

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawRadial(ZBControl& control, Graphics& g) {
    using namespace ZBRender;
    using M = ZBControlMetrics;
    const Look& look = LookOf(control);
    const float s = mScale;
    const v::Rectangle<float> rect = Scaled(look.frame, s);
    // The radius comes from the width alone, so in a frame wider than high the control draws above
    // and below it; Reach reports that overhang and must follow any change here.
    const float r = rect.w * 0.5f;
    const glm::vec2 centre(rect.x + r, rect.y + rect.h * 0.5f);
    const v::ColorRGBA c = look.colour;
    const float m = ZBControlGeometry::RadialStart(look.orientation);
    constexpr float kSweep = ZBControlGeometry::kRadialSweep;
    constexpr float kHalfSweep = ZBControlGeometry::kRadialSweep * 0.5f;
    const bool inverted = look.inverted;
    const bool centered = look.centered;
    const float lw0 = RoundLineWidth(s);

    if (look.background) {
        // The stroke is as wide as the radius, so the arc fills the sector right to the centre;
        // the outline arcs below use the thin width instead.
        g.DrawArc(centre, r, r, m, kSweep, AtFactor(c, M::kBackgroundShade), true);
    }
    float v = ValueX(control, look);
    float start = m;
    float sweep = 0.0f;
    // The filled part grows from the start of the sweep, or, when inverted, backwards from its
    // end, so that its far edge stays at m + kSweep.
    if (!centered) {
        sweep = kSweep * v;
        start = inverted ? m + kSweep - sweep : m;
    } else {
        if (inverted) {
            v = 1.0f - v;
        }
        // The fill lies between the middle of the sweep and the value. At 0.75 it starts at the
        // middle and covers a quarter of the sweep; at 0.25 it starts a quarter in and ends at the
        // middle.
        if (v >= 0.5f) {
            start = m + kHalfSweep;
            sweep = (v - 0.5f) * kSweep;
        } else {
            start = m + kSweep * v;
            sweep = kHalfSweep - kSweep * v;
        }
    }
    g.DrawArc(centre, r, r, start, sweep, c, true);

    const float zero = centered ? m + kHalfSweep : (inverted ? m + kSweep : m);
    const glm::vec2 toZero = Heading(zero);
    // The mark shows where the fill begins, even when the value leaves nothing filled. It stops
    // half an outline width short of the rim.
    g.DrawLine(Polar(centre, r * M::kRadialInner, toZero), Polar(centre, r - lw0 * 0.5f, toZero),
               M::kZeroMarkWidth * lw0, c, v::Graphics2D::LineCap::BUTT);

    if (look.outline) {
        // Turns a length along the rim into an angle, so that the pieces stay equally long at
        // every radius: 10 along a radius of 100 is 0.1 radians, about 5.7 degrees.
        const float g1 = ZBControlGeometry::Degrees(M::kOutlineSegment * s / r);
        switch (look.outlineStyle) {
        case ZBOutlineStyle::FULL:
            g.DrawArc(centre, r, lw0, m, kSweep, c, true);
            break;
        case ZBOutlineStyle::CORNERS:
            if (!centered) {
                // The inner arc has a smaller radius, so the same length needs a wider angle
                // there. Both arcs sit at the end the fill starts from; a centred radial has no
                // such end and gets none.
                const float g2 = ZBControlGeometry::Degrees(M::kOutlineSegment * s / (r * M::kRadialInner));
                g.DrawArc(centre, r, lw0, inverted ? m + kSweep - g1 : m, g1, c, true);
                g.DrawArc(centre, r * M::kRadialInner, lw0, inverted ? m + kSweep - g2 : m, g2, c, true);
            }
            break;
        case ZBOutlineStyle::EDGES:
            // Leaves one segment open at each end of the sweep.
            g.DrawArc(centre, r, lw0, m + g1, kSweep - 2.0f * g1, c, true);
            break;
        default:
            break;
        }
    }
    const int32_t steps = look.gridSteps;
    if (look.grid && steps > 0) {
        const v::ColorRGBA gridColour = look.gridColour;
        // Ticks 1 to steps - 1 of steps over the sweep from m.
        const float apart = kSweep / static_cast<float>(steps);
        // The two ends of the sweep get no tick, so with a single step the count is 0.
        g.DrawSpokes(centre, M::kTickStart * r, M::kTickEnd * r, M::kGridStrokeWidth, m + apart, apart,
                     steps - 1, gridColour);
    }
}

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawEncoder(ZBControl& control, Graphics& g) {
    using namespace ZBRender;
    using M = ZBControlMetrics;
    const Look& look = LookOf(control);
    const float s = mScale;
    const v::Rectangle<float> rect = Scaled(look.frame, s);
    const float r = rect.w * 0.5f;
    const glm::vec2 centre(rect.x + r, rect.y + rect.h * 0.5f);
    const v::ColorRGBA c = look.colour;

    if (look.background) {
        // The stroke reaches from the rim to the centre and so makes a full disc.
        g.DrawCircle(centre, r, r, AtFactor(c, M::kBackgroundShade), 0, v::Graphics2D::StartDirection::UP);
    }
    if (look.cursor && Shown(control, look.cursorDisplay)) {
        // The value counts turns, and the orientation adds its own share of a turn. Half the
        // cursor's sweep is taken off so that the cursor is centred on the resulting angle.
        const float v = ValueX(control, look) + ZBControlGeometry::DirectionTurns(look.orientation);
        g.DrawArc(centre, r, r, v * ZBControlGeometry::kTurn - M::kEncoderCursorSweep * 0.5f,
                  M::kEncoderCursorSweep, c, true);
    }
    const int32_t steps = look.gridSteps;
    if (look.grid && steps > 0) {
        const v::ColorRGBA gridColour = look.gridColour;
        // On a full circle the last step falls on the first, so there are as many spokes as steps:
        // 4 steps give one every quarter turn. A radial, whose ends do not meet, draws one fewer.
        g.DrawSpokes(centre, M::kTickStart * r, M::kTickEnd * r, M::kGridStrokeWidth, 0.0f,
                     ZBControlGeometry::kTurn / static_cast<float>(steps), steps, gridColour);
    }
    if (look.outline) {
        g.DrawCircle(centre, r, RoundLineWidth(s), c, 0, v::Graphics2D::StartDirection::UP);
    }
}

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawRadar(ZBControl& control, Graphics& g) {
    using namespace ZBRender;
    using M = ZBControlMetrics;
    const Look& look = LookOf(control);
    DrawBox(control, g, M::kBackgroundShade);
    const float s = mScale;
    const v::Rectangle<float> rect = Scaled(look.frame, s);
    const float r = rect.w * 0.5f;
    const glm::vec2 centre(rect.x + r, rect.y + rect.h * 0.5f);
    const v::ColorRGBA c = look.colour;
    const v::ColorRGBA gridColour = look.gridColour;

    const int32_t stepsX = look.gridStepsX;
    // With 4 steps and a radius of 80 the rings are at 0, 20, 40 and 60; the rim itself gets none.
    if (look.gridX && stepsX > 0) {
        // Rings at k / stepsX of the radius; the first, at the centre, is a point.
        g.DrawRings(centre, r / static_cast<float>(stepsX), stepsX, M::kGridStrokeWidth, gridColour);
    }
    const int32_t stepsY = look.gridStepsY;
    if (look.gridY && stepsY > 0) {
        g.DrawSpokes(centre, M::kRadarSpokeStart * r, M::kRadarSpokeEnd * r, M::kGridStrokeWidth, 0.0f,
                     ZBControlGeometry::kTurn / static_cast<float>(stepsY), stepsY, gridColour);
    }
    // The dot's size is not multiplied by the scale, so it stays the same however large the radar
    // is drawn.
    g.FillCircle(centre, M::kRadarCentreDot, c, 0, v::Graphics2D::StartDirection::UP);

    const bool cursor = look.cursor;
    const bool lines = look.lines;
    if (!cursor && !lines) {
        return;
    }
    // x is the distance from the centre as a part of the radius, and y the angle in turns: with a
    // radius of 80, x 0.5 and y 0.25 lie 40 out, a quarter turn clockwise from the orientation's
    // direction.
    const float distance = ValueX(control, look) * r;
    const float angle = (ValueY(control, look) + ZBControlGeometry::DirectionTurns(look.orientation)) *
                        ZBControlGeometry::kTurn;
    const glm::vec2 p = Polar(centre, distance, angle);
    if (lines && Shown(control, look.linesDisplay)) {
        g.DrawLine(centre, p, M::kHairline, c, v::Graphics2D::LineCap::BUTT);
        g.DrawCircle(centre, distance, M::kHairline, c, 0, v::Graphics2D::StartDirection::UP);
    }
    if (cursor && Shown(control, look.cursorDisplay)) {
        // Reach counts this radius as the amount by which the cursor stands past the circle at x
        // 1, so the two have to change together.
        g.FillCircle(p, M::kRadarCursor * rect.w, c, 0, v::Graphics2D::StartDirection::UP);
    }
}

// --- Labels, texts and containers

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawLabel(ZBControl& control, Graphics& g) {
    using namespace ZBRender;
    using M = ZBControlMetrics;
    const Look& look = LookOf(control);
    DrawBox(control, g, M::kBackgroundShade);
    // mText is a buffer shared with the text controls and pager tabs, so it has to be filled
    // immediately before it is used.
    ReadValueText(control, kText, mText);
    // The text properties are not part of the look and are read from the control at each draw.
    DrawLabelText(g, Scaled(look.frame, mScale), mScale, mText, control.GetPropertyFloat(kTextSize, 0.0f),
                  control.GetPropertyInt(kTextLength, 0), control.GetPropertyColor(kTextColor, kTransparent),
                  v::GUIAlign{control.GetPropertyInt(kTextAlignH, 0), control.GetPropertyInt(kTextAlignV, 0)},
                  look.orientation, control.GetPropertyBool(kTextClip, false),
                  GetFontId(control.GetPropertyInt(kFont, 0)));
}

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawText(ZBControl& control, Graphics& g) {
    using namespace ZBRender;
    using M = ZBControlMetrics;
    const Look& look = LookOf(control);
    DrawBox(control, g, M::kBackgroundShade);
    // One text view for every TEXT control, configured completely before each use, never
    // attached to a view tree and never destroyed; its line storage is reused.
    static v::GUITextView* const view = new v::GUITextView();
    const float s = mScale;
    view->SetFrame(Scaled(look.frame, s));
    view->SetBackgroundColor(kTransparent);
    view->SetFont(GetFontId(control.GetPropertyInt(kFont, 0)));
    // As for labels, the fraction of the scaled size is dropped.
    view->SetFontSize(static_cast<int32_t>(control.GetPropertyFloat(kTextSize, 0.0f) * s));
    ReadValueText(control, kText, mText);
    view->SetText(mText);
    view->SetTextColor(control.GetPropertyColor(kTextColor, kTransparent));
    const float padding = ZBControlMetrics::kTextPadding * s;
    view->SetPadding(v::GUIInsets{padding, padding, padding, padding});
    view->SetTextAlignment(
        v::GUIAlign{control.GetPropertyInt(kTextAlignH, 0), control.GetPropertyInt(kTextAlignV, 0)});
    view->SetClip(control.GetPropertyBool(kTextClip, false));
    view->SetTextWrap(control.GetPropertyBool(kTextWrap, false));
    view->SetOrientation(look.orientation);
    ZBDrawTextView(g, *view);
}

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawContainer(ZBControl& control, Graphics& g) {
    using namespace ZBRender;
    using M = ZBControlMetrics;
    // This must come before the children are drawn, since it moves them and DrawList reads their
    // frames. FindDamageIn counts a container still waiting for this as damaging the whole
    // picture.
    if (control.IsChanged()) {
        control.UpdateGrid();
    }
    const Look& look = LookOf(control);
    const float s = mScale;
    const v::Rectangle<float> frame = look.frame;
    const v::Rectangle<float> k = Scaled(frame, s);
    const float cornerRadius = look.cornerRadius;
    const v::ColorRGBA c = look.colour;
    const uint32_t type = control.GetType();
    if (look.background && type != ZBControlType::GRID) {
        DrawShape(g, s, ZBControlShape::RECTANGLE, k, 0, cornerRadius, AtFactor(c, M::kBackgroundShade),
                  kTransparent, 0);
    }
    const ControlList& children = control.GetChildren();
    const glm::vec2 offset(k.x, k.y);
    // The container's area in its children's coordinates, unscaled, as DrawList expects of a clip.
    // Children lying wholly outside it are skipped.
    const v::Rectangle<float> own{0.0f, 0.0f, frame.w, frame.h};
    if (!children.empty()) {
        if (type == ZBControlType::PAGER) {
            const int page = control.GetCurrentPage();
            if (page >= 0 && static_cast<std::size_t>(page) < children.size()) {
                DrawList(std::span<const ZBControl::Ptr>(&children[static_cast<std::size_t>(page)], 1), g, s,
                         offset, own);
            }
        } else if (type == ZBControlType::GROUP) {
            // The clip is given in absolute whole pixels, so the origin is added and fractions are
            // dropped: a width of 50.7 clips at 50.
            const glm::vec2 origin = g.GetOrigin();
            g.PushClipRectAbsolute(v::Rectangle<int>(static_cast<int>(k.x + origin.x),
                                                     static_cast<int>(k.y + origin.y), static_cast<int>(k.w),
                                                     static_cast<int>(k.h)));
            DrawList(children, g, s, offset, own);
            g.PopClipRect();
        } else {
            // Here children are culled but not clipped, so one that lies partly outside the frame
            // is drawn in full.
            DrawList(children, g, s, offset, own);
        }
    }
    // The tabs come after the page so that they lie over it, and before the outline, which goes
    // around both.
    if (type == ZBControlType::PAGER && control.GetPropertyBool(kTabbar, false)) {
        DrawPagerTabs(control, g, k);
    }
    // The look is still read after the children have been drawn, so a reference from LookOf has to
    // outlast the lookups that nested lists make.
    if (look.outline) {
        DrawShape(g, s, ZBControlShape::RECTANGLE, k, 0, cornerRadius, kTransparent, c, look.outlineStyle);
    }
}

template <typename Graphics>
void ZBBasicControlRenderer<Graphics>::DrawPagerTabs(ZBControl& control, Graphics& g,
                                                     const v::Rectangle<float>& k) {
    using namespace ZBRender;
    const Look& look = LookOf(control);
    const ControlList& pages = control.GetChildren();
    // The tab size below is divided by the number of pages.
    if (pages.empty()) {
        return;
    }
    const float s = mScale;
    const float t = control.GetPropertyFloat(kTabbarSize, 0.0f) * s;
    const int32_t orientation = look.orientation;
    // The bar lies along the side the orientation names, measured in the parent's coordinates like
    // k. An orientation other than these four has no tab bar.
    v::Rectangle<float> bar;
    switch (orientation) {
    case v::Orientation::NORTH:
        bar = {k.x, k.y, k.w, t};
        break;
    case v::Orientation::SOUTH:
        bar = {k.x, k.y + k.h - t, k.w, t};
        break;
    case v::Orientation::EAST:
        bar = {k.x + k.w - t, k.y, t, k.h};
        break;
    case v::Orientation::WEST:
        bar = {k.x, k.y, t, k.h};
        break;
    default:
        return;
    }
    // A bar thicker than the pager is cut to it: a thickness of 50 in a height of 30 leaves 30.
    bar = Intersect(bar, k);
    const std::size_t n = pages.size();
    const float count = static_cast<float>(n);
    const float gap = std::max(1.0f, std::round(ZBControlMetrics::kTabGap * s));
    const bool across = orientation == v::Orientation::NORTH || orientation == v::Orientation::SOUTH;
    // The gaps lie between tabs and not at the ends. With 4 pages, a bar 206 long and gaps of 2,
    // each tab is 50 long and they start at 0, 52, 104 and 156.
    const float size = ((across ? bar.w : bar.h) - (count - 1.0f) * gap) / count;
    const int current = control.GetCurrentPage();
    const float cornerRadius = look.cornerRadius;
    const bool labels = control.GetPropertyBool(kTabLabels, false) && !mPreview;
    const float sizeOn = control.GetPropertyFloat(kTextSizeOn, 0.0f);
    const float sizeOff = control.GetPropertyFloat(kTextSizeOff, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        const float along = static_cast<float>(i) * (size + gap);
        const v::Rectangle<float> tab = across ? v::Rectangle<float>{bar.x + along, bar.y, size, bar.h}
                                               : v::Rectangle<float>{bar.x, bar.y + along, bar.w, size};
        // On the WEST side the pages run upwards: of 3 pages, the top tab belongs to page 2 and
        // the bottom one to page 0.
        const std::size_t index = orientation == v::Orientation::WEST ? n - 1 - i : i;
        const ZBControl& page = *pages[index];
        const bool active = static_cast<int>(index) == current;
        // Colours and label text come from the page, while the text sizes and the switch for
        // labels come from the pager.
        DrawShape(g, s, ZBControlShape::RECTANGLE, tab, orientation, cornerRadius,
                  page.GetPropertyColor(active ? kTabColorOn : kTabColorOff, kTransparent), kTransparent, 0);
        if (labels) {
            ReadPropertyText(page, kTabLabel, mText);
            // The length of 0 leaves the label uncut by count, and the clip flag is set for it.
            // Labels along the top or bottom use orientation 0; those at the sides turn with the
            // bar.
            DrawLabelText(g, tab, s, mText, active ? sizeOn : sizeOff, 0,
                          page.GetPropertyColor(active ? kTextColorOn : kTextColorOff, kTransparent),
                          v::GUIAlign{v::AlignH::CENTER, v::AlignV::MIDDLE}, across ? 0 : orientation, true,
                          mDefaultFont);
        }
    }
}
