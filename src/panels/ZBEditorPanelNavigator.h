#pragma once

// The side panel's navigator: a thumbnail of the container being edited in the active document,
// drawn through the control renderer's preview mode, with the part the canvas shows outlined in
// white and the rest shaded. Pressing or dragging on it centres the canvas on that point (clamped
// to the thumbnail); the pointer handler reads the geometry of the last drawing, and without a
// drawing, or without an active document view, a press does nothing.
//
// The thumbnail is kept between frames in a picture (ZBEditorCanvasPicture, as the canvas keeps
// its own), which stands in for it in every frame in which no control changed: a change of the
// selection, of the canvas's scroll or zoom, of another view draws none of the document's controls
// here. A frame in which a control changed draws the thumbnail straight, and the next frame draws
// the picture whole. A change of anything else it shows (the navigator's size and place, the
// thumbnail's scale, the fills, the faces, the container or document shown) draws the picture
// whole at once. The viewport's outline and shades are drawn over it every frame. Where the picture
// cannot hold, the thumbnail is drawn straight.
// Main thread only; nothing is reported.

#include "document/ZBDocument.h"
#include "editor/ZBEditorCanvasPicture.h"
#include "panels/ZBEditorPanelBase.h"
#include "surface/ZBControlRenderer.h"
#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"

#include <cstdint>
#include <utility>
#include <vector>

class ZBEditorPanelNavigator : public ZBEditorPanelBase {
public:
    using Ptr = v::RefPtr<ZBEditorPanelNavigator>;
    using Rect = v::Rectangle<float>;

    /// Narrower navigators draw only their background.
    static constexpr float kMinimumWidth = 60.0f;
    /// The space kept free around the thumbnail, both sides together.
    static constexpr float kMargin = 20.0f;

    /// What one drawing shows, in the navigator's own coordinates.
    struct Picture {
        /// False: only the background.
        bool drawn = false;
        Rect thumbnail;
        /// Thumbnail pixels per document unit.
        float scale = 0.0f;
        /// The fills of the thumbnail, in order: the root's colour, then the tints of the pager
        /// and of the container.
        std::vector<v::ColorRGBA> fills;
        /// The visible part, relative to the thumbnail's corner; empty when nothing shows.
        Rect viewport;
        /// The shading outside the viewport, relative to the thumbnail's corner.
        std::vector<Rect> shades;
    };

    explicit ZBEditorPanelNavigator(ZBDocumentViewSource source);

    /// The navigator reads the document when it draws: its kept thumbnail follows the controls'
    /// revisions.
    void Update() override {}

    /// The picture of the document's current container in a navigator of the size, with the
    /// canvas showing the visible rectangle (container units); a null document draws nothing.
    static Picture Plan(float width, float height, const ZBDocument* document, const Rect& visible);

    void DrawContent(v::Graphics2D& g) override;
    /// Every sample list: its first sample centres the canvas on the thumbnail point under it.
    void OnPointers(const std::vector<v::Pointer>& pointers) override;

    const Picture& GetPicture() const { return mPicture; }
    /// The kept thumbnail, whose counts tests read.
    const ZBEditorCanvasPicture& GetThumbnail() const { return mThumbnail; }
    /// Off: the thumbnail is drawn straight every frame, as tests compare the kept one with.
    void SetThumbnailKeptForTesting(bool kept) { mThumbnailKept = kept; }

private:
    /// Brings the kept thumbnail up to date and draws it; false, with nothing drawn, where it
    /// cannot stand in for the thumbnail drawn straight.
    bool DrawKeptThumbnail(v::Graphics2D& g, const ZBDocument& document);
    /// The thumbnail's fills, outline and the controls within part (the navigator's own
    /// coordinates, the translation in force being its parent's), taking each control whose frame
    /// grown by reach (container units) overlaps it.
    void DrawThumbnail(v::Graphics2D& g, const ZBControl& container, const Rect& part, float reach);

    Picture mPicture;
    ZBEditorCanvasPicture mThumbnail;
    bool mThumbnailKept = true;
    /// The latest revision of any control when the last frame was drawn.
    std::uint64_t mSeenRevision = 0;
    /// Draws the thumbnail, in the faces the window's context answers (ZBControlFontSource).
    ZBControlRenderer mRenderer;
};
