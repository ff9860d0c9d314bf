#pragma once

// The side panel's navigator: a thumbnail of the container being edited in the active document,
// drawn through the control renderer's preview mode, with the part the canvas shows outlined in
// white and the rest shaded. Pressing or dragging on it centres the canvas on that point (clamped
// to the thumbnail). It keeps nothing but the geometry of its last drawing, which the pointer
// handler reads; without a drawing, or without an active document view, a press does nothing.
// Main thread only; nothing is reported.

#include "document/ZBDocument.h"
#include "panels/ZBEditorPanelBase.h"
#include "surface/ZBControlRenderer.h"
#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"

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

    /// The navigator redraws from the document every frame.
    void Update() override {}

    /// The picture of the document's current container in a navigator of the size, with the
    /// canvas showing the visible rectangle (container units); a null document draws nothing.
    static Picture Plan(float width, float height, const ZBDocument* document, const Rect& visible);

    void DrawContent(v::Graphics2D& g) override;
    /// Every sample list: its first sample centres the canvas on the thumbnail point under it.
    void OnPointers(const std::vector<v::Pointer>& pointers) override;

    const Picture& GetPicture() const { return mPicture; }

private:
    Picture mPicture;
    /// Draws the thumbnail, in the faces the window's context answers (ZBControlFontSource).
    ZBControlRenderer mRenderer;
};
