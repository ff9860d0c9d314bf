#pragma once

// Draws controls of a document into a 2D drawing context at a given scale: boxes and shapes,
// the value controls, labels and texts, and the containers with their children. The play-mode
// view, the editor canvas and the navigator thumbnail each draw through a renderer of their own,
// which keeps a record of what it reads of each control it drew (ZBControlLookCache) and reads it
// anew once the control has changed. They draw texts in the faces of the application, which they
// find through the context their owner hands them or their window carries (ZBControlFontSource).
//
// Main thread only; the renderer's fields and its two shared text views are unsynchronised.
// Drawing has no error results: a property a routine needs and the control lacks takes the
// routine's default (so a control without "visible" is never drawn). Drawing a container whose
// changed flag is set lays it out first (a GRID regenerates its cells, a PAGER frames its pages).
//
// The routines are written once over the drawing context's type: the program uses
// ZBControlRenderer (over v::Graphics2D, instantiated in ZBControlRenderer.cpp); tests
// instantiate the same code over a context that records each call (ZBControlRendererImpl.h).

#include "model/ZBControl.h"
#include "surface/ZBControlLookCache.h"
#include "surface/ZBControlMetrics.h"

#include "v_base/v_Color.h"
#include "v_base/v_GUISizing.h"
#include "v_base/v_Rectangle.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace v {
class Graphics2D;
}

/// The faces controls draw their texts in: the default face (the `font` property 0, and tab
/// labels) and the monospaced face (any other `font` value). -1 names no font and draws nothing.
struct ZBControlFonts {
    int32_t defaultFont = -1;
    int32_t monospacedFont = -1;
};

/// Where the views that draw controls find the application's faces: the context the application
/// hands them, or hangs on their window, implements this as well. Main thread only.
class ZBControlFontSource {
public:
    virtual ~ZBControlFontSource() = default;
    virtual ZBControlFonts GetControlFonts() const = 0;

    /// The faces the source answers (found as a context's part, v::FindRole); none (-1) without
    /// one.
    static ZBControlFonts FontsOf(const ZBControlFontSource* source) {
        return source != nullptr ? source->GetControlFonts() : ZBControlFonts();
    }
};

template <typename Graphics>
class ZBBasicControlRenderer {
public:
    using ControlList = ZBControl::ChildList;

    /// Whether an element governed by a display property (`cursorDisplay`, `barDisplay`,
    /// `linesDisplay`) is shown: ALWAYS always, ACTIVE while pointers are on the control,
    /// INACTIVE while none are; any other value never.
    struct CursorDisplay {
        enum Type : int32_t { ALWAYS = 0, ACTIVE = 1, INACTIVE = 2 };
    };
    /// The property "radioType".
    struct RadioType {
        enum Type : int32_t { SELECT = 0, METER = 1 };
    };

    /// Sets preview mode while it lives and clears it afterwards, also when drawing throws.
    class PreviewScope {
    public:
        explicit PreviewScope(ZBBasicControlRenderer& renderer) : mRenderer(renderer) {
            mRenderer.SetPreview(true);
        }
        ~PreviewScope() { mRenderer.SetPreview(false); }
        PreviewScope(const PreviewScope&) = delete;
        PreviewScope& operator=(const PreviewScope&) = delete;

    private:
        ZBBasicControlRenderer& mRenderer;
    };

    /// How far, in target pixels, the curved edges of controls may lie from the true curves:
    /// circles, arcs and rounded corners take the fewest segments that keep their chord error
    /// within it, and hairlines (grid rings, ticks and spokes) draw their body as one line.
    static constexpr float kCurveTolerance = ZBControlMetrics::kCurveTolerance;

    // --- Settings

    /// The current drawing scale: graphics units per document unit, stored by DrawControls.
    float GetScale() const { return mScale; }
    bool IsPreview() const { return mPreview; }
    /// Preview mode (thumbnails): non-box types become their box at half brightness, nothing is
    /// stroked, corners are square, shapes under 10 units become rectangles, tabs lose labels.
    void SetPreview(bool preview) { mPreview = preview; }
    /// The application's font ids: the default face (the `font` property 0, and tab labels) and
    /// the monospaced face (any other `font` value). Until they are set text draws with id -1,
    /// which names no font and draws nothing.
    void SetFonts(int32_t defaultFont, int32_t monospacedFont) {
        mDefaultFont = defaultFont;
        mMonospacedFont = monospacedFont;
    }
    void SetFonts(const ZBControlFonts& fonts) { SetFonts(fonts.defaultFont, fonts.monospacedFont); }
    /// What the renderer keeps of the controls it drew.
    const ZBControlLookCache& GetLooks() const { return mLooks; }
    /// The font id the `font` property value selects.
    int32_t GetFontId(int32_t fontProperty) const {
        return fontProperty != 0 ? mMonospacedFont : mDefaultFont;
    }

    // --- Entry points

    /// Draws the list in order (later over earlier) at scale, shifted by offset (graphics units),
    /// skipping invisible controls, negative sizes and, when clip has a non-zero width and height,
    /// frames that do not overlap it (clip is in the controls' own unscaled coordinates; touching
    /// edges are outside). Shapes are drawn with the tolerance kCurveTolerance and with shaded
    /// curves (circles, arcs and rounded rectangles as distance-shaded quads); the translation, the
    /// context's tolerance and its shaded-curve setting are the same afterwards.
    void DrawControls(const ControlList& controls, Graphics& g, float scale, const glm::vec2& offset,
                      const v::Rectangle<float>& clip);
    /// DrawControls over a run of a list's controls (the part of the list a picture does not
    /// hold).
    void DrawControlRun(std::span<const ZBControl::Ptr> controls, Graphics& g, float scale,
                        const glm::vec2& offset, const v::Rectangle<float>& clip);
    // --- Redrawing what changed
    //
    // A picture drawn with DrawControls at one scale stays right where the controls did not
    // change. A control draws within its frame grown by kBleedPixels (half an outline and the
    // smoothing of edges) and by its reach (FindDamage), as long as its values lie where its
    // drawing expects them and its text is clipped; a control that breaks that "spills".

    /// Target pixels a control may draw past its frame at any scale.
    static constexpr float kBleedPixels = ZBControlMetrics::kBleedPixels;

    /// What changed in the picture of a list of controls since a revision was drawn.
    struct Damage {
        /// Set when only a whole redraw is right: a property or a child list of a drawn control
        /// changed (anything may have moved, appeared or gone), a container changed (a PAGER's
        /// page) or has yet to be laid out.
        bool whole = false;
        /// Whether a drawn control spills now; a picture drawn while one did is only made
        /// right again by a whole redraw.
        bool spills = false;
        /// The largest reach of the drawn controls past their frames, in document units: the
        /// circular controls fill a circle as wide as their frame, the radar's cursor stands out
        /// of its disc.
        float reach = 0.0f;
        /// The frames, in the list's coordinates, of the drawn controls whose look changed.
        std::vector<v::Rectangle<float>> frames;
    };
    /// What a picture holds of a list: its first `now` controls, and its first `before` when it
    /// was last drawn; its owner draws the rest over it every frame. By default all of them.
    struct Held {
        std::size_t before = SIZE_MAX;
        std::size_t now = SIZE_MAX;
    };
    /// Fills damage for the controls drawn at the last DrawControls of the list, when everything
    /// up to the revision since is in the picture. Only what DrawControls would draw counts
    /// (visible controls, the current page of a PAGER). With leavesByFrame, a control other than
    /// a container whose properties changed (moved, shown, hidden, restyled) damages the frame
    /// it had when the renderer last met it and the frame it has, in place of the whole picture;
    /// so does a GROUP whose properties, values or child list changed, whose children it clips
    /// to its frame (then what changed within it damages nothing more). Only a walk every frame,
    /// which meets every control the picture shows, keeps those frames the picture's.
    /// With leavesByFrame and held, a control of the list that leaves the picture damages the
    /// frame it had when the renderer last met it (where the picture shows it); one that joins
    /// the picture damages nothing (the picture's owner draws it over what the picture holds), and
    /// neither do the controls the picture holds neither before nor now; all are met (their looks
    /// kept).
    void FindDamage(const ControlList& controls, std::uint64_t since, Damage& damage,
                    bool leavesByFrame = false, const Held& held = Held());
    /// Draws the list anew within each rectangle (target pixels, at scale from the origin): the
    /// rectangle is filled with background (replacing what is there), then every control whose
    /// frame grown by reach (document units) and kBleedPixels overlaps it is drawn clipped to it,
    /// in order. With the damage's frames grown the same way, the picture equals a whole redraw
    /// over background.
    void RedrawControls(const ControlList& controls, Graphics& g, float scale, float reach,
                        std::span<const v::Rectangle<int>> rects, const v::ColorRGBA& background);

    /// One control at the current scale by the normal dispatch table.
    void DrawControl(ZBControl& control, Graphics& g);
    /// One control at the current scale by the preview dispatch table.
    void DrawControlPreview(ZBControl& control, Graphics& g);

    // --- Shared primitives

    /// The background (in the colour at factor) and outline (full colour) of a control's shape.
    void DrawBox(ZBControl& control, Graphics& g, float factor);
    /// Fills and strokes one shape in rect (graphics units); a transparent fill or stroke is
    /// skipped. Shapes 1 RECTANGLE, 2 CIRCLE, 3..6 regular polygons, anything else 4 sides;
    /// outline styles 0 FULL, 1 CORNERS, 2 EDGES, any other none.
    void DrawShape(Graphics& g, float scale, int32_t shape, const v::Rectangle<float>& rect,
                   int32_t orientation, float cornerRadius, const v::ColorRGBA& fill,
                   const v::ColorRGBA& stroke, int32_t outlineStyle);
    /// One text through the shared label: padding 2 x scale, size textSize x scale truncated, the
    /// first textLength code points (all when textLength < 1).
    void DrawLabelText(Graphics& g, const v::Rectangle<float>& rect, float scale, const std::string& text,
                       float textSize, int32_t textLength, const v::ColorRGBA& colour,
                       const v::GUIAlign& alignment, int32_t orientation, bool clip, int32_t font);

    // --- Per type

    void DrawButton(ZBControl& control, Graphics& g);
    void DrawFader(ZBControl& control, Graphics& g);
    void DrawXY(ZBControl& control, Graphics& g);
    void DrawRadio(ZBControl& control, Graphics& g);
    void DrawRadial(ZBControl& control, Graphics& g);
    void DrawEncoder(ZBControl& control, Graphics& g);
    void DrawRadar(ZBControl& control, Graphics& g);
    void DrawLabel(ZBControl& control, Graphics& g);
    void DrawText(ZBControl& control, Graphics& g);
    /// GROUP (children clipped to it), PAGER (the current page and the tab bar) and GRID.
    void DrawContainer(ZBControl& control, Graphics& g);

private:
    /// The routines of one control type in normal and in preview mode.
    struct Dispatch {
        void (ZBBasicControlRenderer::*normal)(ZBControl&, Graphics&);
        void (ZBBasicControlRenderer::*preview)(ZBControl&, Graphics&);
    };
    /// The control's look from the renderer's records.
    const ZBControlLook& LookOf(const ZBControl& control);
    /// The dispatch table's entry of a type code; codes outside the table draw as boxes.
    static const Dispatch& DispatchFor(uint32_t type);

    /// DrawControls over any run of controls (a PAGER passes its one current page).
    void DrawList(std::span<const ZBControl::Ptr> controls, Graphics& g, float scale, const glm::vec2& offset,
                  const v::Rectangle<float>& clip);
    /// What a walk reports of a run's controls: nothing (only the reach and the spills are taken:
    /// something around the run damages all it draws, or it is drawn over the picture), what
    /// changed (where it was and where it is), or where controls that left a picture were in it.
    enum class Report { NONE, CHANGES, LEFT };
    /// FindDamage over a run of controls whose list lies at origin.
    void FindDamageIn(std::span<const ZBControl::Ptr> controls, std::uint64_t since, const glm::vec2& origin,
                      bool leavesByFrame, Report reported, Damage& damage);
    void DrawBoxFull(ZBControl& control, Graphics& g) { DrawBox(control, g, 1.0f); }
    void DrawBoxHalf(ZBControl& control, Graphics& g) {
        DrawBox(control, g, ZBControlMetrics::kPreviewShade);
    }
    /// The rectangle, polygon and ellipse paths of DrawShape.
    void DrawRectangleShape(Graphics& g, float scale, const v::Rectangle<float>& rect, float cornerRadius,
                            float r, float lineWidth, const v::ColorRGBA& fill, const v::ColorRGBA& stroke,
                            int32_t style, bool stroked);
    void DrawPagerTabs(ZBControl& control, Graphics& g, const v::Rectangle<float>& k);

    float mScale = 0.0f;
    bool mPreview = false;
    int32_t mDefaultFont = -1;
    int32_t mMonospacedFont = -1;
    /// Scratch for the text being drawn and its shortened form, so drawing texts allocates nothing
    /// once these are big enough.
    std::string mText;
    std::string mLabelText;
    ZBControlLookCache mLooks;
};

using ZBControlRenderer = ZBBasicControlRenderer<v::Graphics2D>;
extern template class ZBBasicControlRenderer<v::Graphics2D>;
