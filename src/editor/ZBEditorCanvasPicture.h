#pragma once

// The editor canvas's picture of what lies beneath the selection and the gestures: the canvas's
// background, the container's area, the grid and the controls, kept between frames in a texture
// of the window's size, drawn there as in the window and used where the window's pixels lie
// wholly inside the canvas's frame. A frame draws into it again only where controls changed (the
// renderer's damage, found by a walk of the container's controls: one part around them all where
// they are too many to draw each) and draws it all when anything else it shows changed (its look:
// size, zoom, origin, grid, colours, container, the canvas's place in the window) or a change it
// cannot place; then the texture is drawn over those pixels, one texel to a pixel. So a frame that
// changes one control or the selection does not draw the thousands of controls beneath it again.
//
// While a drag moves controls, the picture holds only the controls beneath the lowest of them
// (Content::held); the canvas draws that one and those above it over the picture every frame.
// So the frames of a drag draw the picture again only where those controls leave it at the start
// (where the picture shows them), and at the end draw them over it as they join it.
//
// The picture equals a drawing of the same things straight into the window pixel for pixel: it
// is drawn with the same operations over the same opaque background, with the window's viewport
// and translation (each point lands on the same place of the same pixel through the same
// arithmetic), and a part drawn again takes everything that reaches into it, in order. A canvas
// off whole pixels (laid out at a UI scale such as 1.25) has a column or row of pixels along its
// edges that its background covers in part; they are drawn straight every frame, with the
// controls that reach into them. Where the picture cannot hold (no render context, a content
// scale other than one pixel to a drawing unit, a viewport not at the window's corner, a
// translucent background) Draw answers false and draws nothing, and the caller draws straight
// into the window.
//
// Main thread only, inside a frame of the window's graphics. Failures have no results: a texture
// that does not come up leaves Draw answering false.

#include "model/ZBControl.h"
#include "surface/ZBControlRenderer.h"

#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"

#include <glm/vec2.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace v {
class Graphics2D;
class RenderTarget;
class Texture2D;
} // namespace v

class ZBEditorCanvasPicture {
public:
    /// Everything but the controls that the picture shows, compared as a whole: the numbers
    /// (sizes, zoom, origin, grid, colours, faces) and the container and document.
    struct Look {
        std::vector<float> numbers;
        const void* container = nullptr;
        const void* document = nullptr;
        bool operator==(const Look&) const = default;
    };
    /// What the canvas shows of the picture: the current container's controls, at zoom from the
    /// origin (view units), and the revision that changes everything (the latest layout revision
    /// of the container, its parent and the root: their colours and the child list). The picture
    /// holds the first `held` controls; the canvas draws the others over it every frame (those
    /// from the lowest one a drag moves on, so that the drag does not draw again what lies
    /// beneath them).
    struct Content {
        const ZBControl::ChildList* controls = nullptr;
        float zoom = 1.0f;
        glm::vec2 origin{0.0f, 0.0f};
        std::uint64_t layoutRevision = 0;
        std::size_t held = SIZE_MAX;
    };
    /// Draws the canvas's area, grid and the controls the picture holds within part (view units,
    /// the coordinates of the translation in force being those of the canvas's frame), taking
    /// every control whose frame grown by reach (container units) overlaps it; the graphics clip
    /// to the part already. With from above 0, only the controls the picture holds from that one
    /// on, over what is there.
    using DrawPart =
        std::function<void(v::Graphics2D& g, const v::Rectangle<float>& part, float reach, std::size_t from)>;

    /// The content of a container's controls in a document of the root: the controls and the
    /// revision that changes everything; at zoom 1 from no origin, all held.
    static Content ContentOf(const ZBControl& container, const ZBControl& root);

    ZBEditorCanvasPicture();
    ~ZBEditorCanvasPicture();
    ZBEditorCanvasPicture(const ZBEditorCanvasPicture&) = delete;
    ZBEditorCanvasPicture& operator=(const ZBEditorCanvasPicture&) = delete;

    /// Brings the picture up to date and draws it over frame (the canvas's frame, in the
    /// coordinates of the translation in force), with the pixels of the clip in force around it
    /// drawn straight. False, with nothing drawn, where the picture cannot equal a drawing
    /// straight into the window.
    bool Draw(v::Graphics2D& g, const v::Rectangle<float>& frame, const v::ColorRGBA& background,
              const Look& look, const Content& content, ZBControlRenderer& renderer, const DrawPart& draw);
    /// The next Draw draws everything (the renderer drew elsewhere since).
    void Forget() { mKept = false; }

    /// How often the picture was drawn whole and in parts, for tests.
    std::uint64_t GetWholeDraws() const { return mWholeDraws; }
    std::uint64_t GetPartDraws() const { return mPartDraws; }
    /// How many parts were drawn, and how often controls joining the picture were drawn over it,
    /// for tests.
    std::uint64_t GetPartsDrawn() const { return mPartsDrawn; }
    std::uint64_t GetJoinDraws() const { return mJoinDraws; }
    /// How often a Draw walked the controls for what changed, for tests.
    std::uint64_t GetDamageWalks() const { return mDamageWalks; }

private:
    /// A texture of width x height pixels (the window's), kept while it is that size; false when
    /// none came up.
    bool Reserve(int width, int height);
    /// The damaged frames as rectangles of window pixels within inside, each once, with the
    /// canvas's corner at at; one around them all when there are too many to draw each.
    void DamagedRects(const Content& content, const glm::vec2& at, const v::Rectangle<int>& inside);
    /// How far, in container units, what a part shows may have been drawn from outside it.
    float Reach(const Content& content) const;
    /// Draws straight the pixels of the clip in force that the picture, inside (window pixels),
    /// leaves out: the edges of a frame off whole pixels; at (window pixels) is the frame's corner.
    void DrawEdges(v::Graphics2D& g, const v::Rectangle<float>& frame, const v::Rectangle<int>& inside,
                   const glm::vec2& at, const Content& content, const DrawPart& draw);

    std::string mTextureId;
    std::unique_ptr<v::RenderTarget> mTarget;
    std::unique_ptr<v::Texture2D> mTexture;
    int mWidth = 0;
    int mHeight = 0;
    /// The canvas's top-left corner in the window when the picture was drawn.
    glm::vec2 mCorner{0.0f, 0.0f};
    bool mKept = false;
    Look mLook;
    std::uint64_t mRevision = 0;
    /// The Content::held of the controls in the picture.
    std::size_t mHeld = SIZE_MAX;
    bool mSpills = false;
    ZBControlRenderer::Damage mDamage;
    std::vector<v::Rectangle<int>> mRects;
    std::uint64_t mWholeDraws = 0;
    std::uint64_t mPartDraws = 0;
    std::uint64_t mPartsDrawn = 0;
    std::uint64_t mJoinDraws = 0;
    std::uint64_t mDamageWalks = 0;
};
