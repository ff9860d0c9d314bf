#include "editor/ZBEditorCanvasPicture.h"

#include "surface/ZBControlSurfaceView.h"

#include "v_graphics2d/v_Graphics2D.h"
#include "v_render/v_RenderContext.h"
#include "v_render/v_RenderTarget.h"
#include "v_render/v_Resource.h"
#include "v_render/v_Texture.h"
#include "v_render/v_TextureResource.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

// Past this many damaged parts one part around them all costs less than drawing each (and never
// more than drawing the whole picture).
constexpr std::size_t kMostRects = 32;

} // namespace

ZBEditorCanvasPicture::Content ZBEditorCanvasPicture::ContentOf(const ZBControl& container,
                                                                const ZBControl& root) {
    Content content;
    content.controls = &container.GetChildren();
    content.layoutRevision = std::max(container.GetLayoutRevision(), root.GetLayoutRevision());
    if (const ZBControl* parent = container.GetParent(); parent != nullptr)
        content.layoutRevision = std::max(content.layoutRevision, parent->GetLayoutRevision());
    return content;
}

ZBEditorCanvasPicture::ZBEditorCanvasPicture() {
    char id[40];
    std::snprintf(id, sizeof(id), "%016" PRIXPTR ".canvas.tmp", reinterpret_cast<uintptr_t>(this));
    mTextureId = id;
}

ZBEditorCanvasPicture::~ZBEditorCanvasPicture() {
    mTarget.reset();
    if (mTexture) {
        mTexture.reset();
        // The texture's memory goes with the picture.
        v::Resources::GetInstance().RemoveResource(mTextureId);
    }
}

bool ZBEditorCanvasPicture::Reserve(int width, int height) {
    if (mTexture && width == mWidth && height == mHeight)
        return true;
    v::Resources& resources = v::Resources::GetInstance();
    if (!mTarget)
        mTarget = std::make_unique<v::RenderTarget>();
    mTarget->SetColorTexture(0, nullptr, false);
    mTexture.reset();
    resources.RemoveResource(mTextureId);
    mKept = false;
    mWidth = mHeight = 0;
    resources.AddTextureResource(mTextureId, 0, v::TextureFormat::RGBA8, width, height, 4, 1, false, 0);
    mTexture.reset(resources.GetTexture2D(mTextureId));
    if (!mTexture || mTexture->GetResource() == nullptr) {
        mTexture.reset();
        resources.RemoveResource(mTextureId);
        return false;
    }
    mWidth = width;
    mHeight = height;
    v::SamplerState& sampler = mTexture->GetSamplerState();
    sampler.minFilter = v::TextureMinFilter::NEAREST;
    sampler.magFilter = v::TextureMagFilter::NEAREST;
    return true;
}

void ZBEditorCanvasPicture::DamagedRects(const Content& content, const glm::vec2& at,
                                         const v::Rectangle<int>& inside) {
    mRects.clear();
    bool bounded = false;
    const auto cover = [](const v::Rectangle<int>& a, const v::Rectangle<int>& b) {
        const int x0 = std::min(a.x, b.x);
        const int y0 = std::min(a.y, b.y);
        return v::Rectangle<int>(x0, y0, std::max(a.x + a.w, b.x + b.w) - x0,
                                 std::max(a.y + a.h, b.y + b.h) - y0);
    };
    // Grown by the reach and the bleed, and out to whole pixels: a part covers every pixel a
    // damaged control touches, its smoothed edges and outlines included.
    const float z = content.zoom;
    const float grow = mDamage.reach * z + ZBControlRenderer::kBleedPixels;
    const auto edge = [](float value, int low, int high) {
        return static_cast<int>(std::clamp(value, static_cast<float>(low), static_cast<float>(high)));
    };
    const int right = inside.x + inside.w;
    const int bottom = inside.y + inside.h;
    const glm::vec2 o = at + content.origin;
    for (const v::Rectangle<float>& f : mDamage.frames) {
        const int x0 = edge(std::floor(o.x + f.x * z - grow), inside.x, right);
        const int y0 = edge(std::floor(o.y + f.y * z - grow), inside.y, bottom);
        const int x1 = edge(std::ceil(o.x + (f.x + f.w) * z + grow), inside.x, right);
        const int y1 = edge(std::ceil(o.y + (f.y + f.h) * z + grow), inside.y, bottom);
        if (!(x1 > x0 && y1 > y0))
            continue;
        // Controls stacked on one frame damage one part.
        const v::Rectangle<int> rect(x0, y0, x1 - x0, y1 - y0);
        if (bounded) {
            mRects[0] = cover(mRects[0], rect);
            continue;
        }
        if (std::find(mRects.begin(), mRects.end(), rect) != mRects.end())
            continue;
        if (mRects.size() == kMostRects) {
            v::Rectangle<int> all = rect;
            for (const v::Rectangle<int>& part : mRects)
                all = cover(all, part);
            mRects.assign(1, all);
            bounded = true;
            continue;
        }
        mRects.push_back(rect);
    }
}

bool ZBEditorCanvasPicture::Draw(v::Graphics2D& g, const v::Rectangle<float>& frame,
                                 const v::ColorRGBA& background, const Look& look, const Content& content,
                                 ZBControlRenderer& renderer, const DrawPart& draw) {
    v::RenderContext* context = v::RenderContext::GetCurrent();
    // The picture is a render target, which the render context fills at one pixel to a drawing
    // unit, while it draws the window at the display's content scale: only at a content scale of
    // one do the picture's texels fall on the window's pixels. (The UI scale lays the views out
    // larger and leaves the content scale alone; the display answers one on every monitor here.)
    // The picture has the window's size and is drawn with the window's viewport and translation:
    // every point lands on the same place of the same pixel as in the window, through the same
    // arithmetic, so every smoothed edge takes the same shade.
    const v::Rectangle<int> window = g.GetViewport();
    if (context == nullptr || content.controls == nullptr || background.a < 1.0f || g.GetScale() != 1.0f ||
        window.x != 0 || window.y != 0) {
        mKept = false;
        return false;
    }
    // The canvas's top-left corner in window pixels, and the pixels wholly inside its frame and
    // the window: those the canvas's background covers whole, where the picture stands in for the
    // drawing. A frame off whole pixels (a layout at a UI scale such as 1.25) leaves a column or
    // row of pixels along its edges that the background covers in part or not at all: they are
    // drawn straight.
    const glm::vec2 at = g.GetOrigin() + glm::vec2(frame.x, frame.y);
    const glm::vec2 end = at + glm::vec2(frame.w, frame.h);
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(end.x) || !std::isfinite(end.y)) {
        mKept = false;
        return false;
    }
    const auto pixel = [](float value, int limit) {
        return static_cast<int>(std::clamp(value, 0.0f, static_cast<float>(limit)));
    };
    const int left = pixel(std::ceil(at.x), window.w);
    const int top = pixel(std::ceil(at.y), window.h);
    const v::Rectangle<int> inside(left, top, pixel(std::floor(end.x), window.w) - left,
                                   pixel(std::floor(end.y), window.h) - top);
    if (inside.w < 1 || inside.h < 1 || !Reserve(window.w, window.h)) {
        mKept = false;
        return false;
    }

    const std::size_t held = std::min(content.held, content.controls->size());
    const bool whole = !mKept || !(look == mLook) || at != mCorner || content.layoutRevision > mRevision;
    mCorner = at;
    bool drawWhole = whole;
    if (!whole) {
        // No control changed since the picture was kept (a change takes the next revision of one
        // sequence) and the controls held over it are the same: nothing is damaged, and the walk
        // of every control is spared.
        if (ZBControl::GetLatestRevision() > mRevision || held != mHeld) {
            renderer.FindDamage(*content.controls, mRevision, mDamage, true, {mHeld, held});
            ++mDamageWalks;
        } else {
            mDamage = ZBControlRenderer::Damage{};
        }
        drawWhole = mDamage.whole || (!mDamage.frames.empty() && (mDamage.spills || mSpills));
        if (!drawWhole)
            DamagedRects(content, at, inside);
    }

    // Controls that join the picture lie above all it holds: drawn over it, they are where the
    // canvas drew them over it.
    const bool joins = !drawWhole && held > mHeld;
    if (drawWhole || !mRects.empty() || joins) {
        g.Flush();
        v::Graphics2D::FrameState saved = g.SaveFrameState();
        mTarget->SetColorTexture(0, mTexture.get(), true);
        context->PushRenderTarget(mTarget.get());
        const std::int32_t* viewport = context->GetViewport();
        const std::int32_t savedViewport[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
        context->SetViewport(0, 0, mWidth, mHeight);
        g.Begin();
        g.Translate(saved.origin);
        const auto drawPart = [&](const v::Rectangle<int>& rect, float reach) {
            g.PushClipRectAbsolute(rect);
            g.SetBlending(false);
            g.FillRect(frame, background);
            g.SetBlending(true);
            draw(g,
                 drawWhole ? v::Rectangle<float>(0.0f, 0.0f, frame.w, frame.h)
                           : v::Rectangle<float>(static_cast<float>(rect.x) - at.x,
                                                 static_cast<float>(rect.y) - at.y,
                                                 static_cast<float>(rect.w), static_cast<float>(rect.h)),
                 reach, 0);
            g.PopClipRect();
        };
        if (drawWhole) {
            drawPart(inside, 0.0f);
            ++mWholeDraws;
        } else {
            // The joining controls first: a part drawn after them draws them again with all
            // beneath them.
            if (joins) {
                g.PushClipRectAbsolute(inside);
                g.SetBlending(true);
                draw(g, v::Rectangle<float>(0.0f, 0.0f, frame.w, frame.h), 0.0f, mHeld);
                g.PopClipRect();
                ++mJoinDraws;
            }
            for (const v::Rectangle<int>& rect : mRects)
                drawPart(rect, Reach(content));
            mPartsDrawn += mRects.size();
            if (!mRects.empty())
                ++mPartDraws;
        }
        g.Flush();
        context->SetViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
        context->PopRenderTarget();
        g.RestoreFrameState(std::move(saved));
    }
    if (drawWhole) {
        // Drawing lays out changed containers, and what spills is read from what was drawn; the
        // walk also meets every control, so that the next one knows the frames drawn.
        renderer.FindDamage(*content.controls, 0, mDamage, true, {held, held});
        mSpills = mDamage.spills;
    }
    mHeld = held;
    mLook = look;
    mKept = true;
    mRevision = ZBControl::GetLatestRevision();

    // The inside of the picture over the same pixels, one texel to a pixel; render textures of the
    // OpenGL family are stored bottom-up.
    const float u0 = static_cast<float>(inside.x) / static_cast<float>(mWidth);
    const float u1 = static_cast<float>(inside.x + inside.w) / static_cast<float>(mWidth);
    float v0 = static_cast<float>(inside.y) / static_cast<float>(mHeight);
    float v1 = static_cast<float>(inside.y + inside.h) / static_cast<float>(mHeight);
    if (ZBControlSurfaceView::RenderTexturesBottomUp()) {
        v0 = 1.0f - v0;
        v1 = 1.0f - v1;
    }
    const bool blending = g.IsBlending();
    g.SetBlending(false);
    g.PushTranslation();
    g.Translate(-g.GetOrigin());
    g.DrawTexture({static_cast<float>(inside.x), static_cast<float>(inside.y), static_cast<float>(inside.w),
                   static_cast<float>(inside.h)},
                  v::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), mTexture.get(), {u0, v0}, {u1, v0}, {u0, v1},
                  {u1, v1});
    g.PopTranslation();
    g.SetBlending(blending);
    DrawEdges(g, frame, inside, at, content, draw);
    return true;
}

float ZBEditorCanvasPicture::Reach(const Content& content) const {
    // What reaches into a part from outside it: the controls' reach and the bleed.
    return mDamage.reach + ZBControlRenderer::kBleedPixels / content.zoom;
}

void ZBEditorCanvasPicture::DrawEdges(v::Graphics2D& g, const v::Rectangle<float>& frame,
                                      const v::Rectangle<int>& inside, const glm::vec2& at,
                                      const Content& content, const DrawPart& draw) {
    // The pixels the canvas may draw into (its clip) outside the picture: the rows above and below
    // it, then the columns beside it.
    const v::Rectangle<int> clip = g.IsClipEnabled() ? g.GetClipRect() : g.GetViewport();
    const std::int64_t left = clip.x;
    const std::int64_t top = clip.y;
    const std::int64_t right = left + clip.w;
    const std::int64_t bottom = top + clip.h;
    const std::int64_t insideRight = static_cast<std::int64_t>(inside.x) + inside.w;
    const std::int64_t insideBottom = static_cast<std::int64_t>(inside.y) + inside.h;
    const std::int64_t middleTop = std::max<std::int64_t>(top, inside.y);
    const std::int64_t middleBottom = std::min(bottom, insideBottom);
    const std::int64_t edges[4][4] = {
        {left, top, right, std::min<std::int64_t>(bottom, inside.y)},
        {left, std::max(top, insideBottom), right, bottom},
        {left, middleTop, std::min<std::int64_t>(right, inside.x), middleBottom},
        {std::max(left, insideRight), middleTop, right, middleBottom},
    };
    // A control that spills may draw anywhere: the edges then take every control, as the canvas
    // drawn straight does.
    const bool spills = mSpills || mDamage.spills;
    for (const auto& e : edges) {
        if (e[2] <= e[0] || e[3] <= e[1])
            continue;
        const v::Rectangle<int> rect(static_cast<int>(e[0]), static_cast<int>(e[1]),
                                     static_cast<int>(e[2] - e[0]), static_cast<int>(e[3] - e[1]));
        g.PushClipRectAbsolute(rect);
        if (spills) {
            draw(g, {0.0f, 0.0f, frame.w, frame.h}, 0.0f, 0);
        } else {
            draw(g,
                 {static_cast<float>(rect.x) - at.x, static_cast<float>(rect.y) - at.y,
                  static_cast<float>(rect.w), static_cast<float>(rect.h)},
                 Reach(content), 0);
        }
        g.PopClipRect();
    }
}
