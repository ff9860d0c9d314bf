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

// Past this many damaged frames one whole drawing costs less than drawing each.
constexpr std::size_t kMostRects = 32;

bool Whole(float value) {
    return std::isfinite(value) && std::trunc(value) == value;
}

} // namespace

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

bool ZBEditorCanvasPicture::DamagedRects(const Content& content, float scale, int width, int height) {
    mRects.clear();
    if (mDamage.frames.size() > kMostRects)
        return false;
    // Grown by the reach and the bleed, in pixels: the bleed is in target pixels at least a unit.
    const float z = content.zoom * scale;
    const float grow = mDamage.reach * z + ZBControlRenderer::kBleedPixels * std::max(1.0f, scale);
    const auto edge = [](float value, int limit) {
        return static_cast<int>(std::clamp(value, 0.0f, static_cast<float>(limit)));
    };
    const glm::vec2 o = content.origin * scale;
    for (const v::Rectangle<float>& f : mDamage.frames) {
        const int x0 = edge(std::floor(o.x + f.x * z - grow), width);
        const int y0 = edge(std::floor(o.y + f.y * z - grow), height);
        const int x1 = edge(std::ceil(o.x + (f.x + f.w) * z + grow), width);
        const int y1 = edge(std::ceil(o.y + (f.y + f.h) * z + grow), height);
        if (x1 > x0 && y1 > y0)
            mRects.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    return true;
}

bool ZBEditorCanvasPicture::Draw(v::Graphics2D& g, const v::Rectangle<float>& frame,
                                 const v::ColorRGBA& background, const Look& look, const Content& content,
                                 ZBControlRenderer& renderer, const DrawPart& draw) {
    v::RenderContext* context = v::RenderContext::GetCurrent();
    const float scale = g.GetScale();
    const glm::vec2 at = g.GetOrigin() + glm::vec2(frame.x, frame.y);
    const float pixelWidth = frame.w * scale;
    const float pixelHeight = frame.h * scale;
    // One texel to a pixel and to a unit (the clip rectangles that draw the parts are in both), and an
    // opaque background that the picture replaces.
    if (context == nullptr || content.controls == nullptr || background.a < 1.0f || scale != 1.0f ||
        !Whole(at.x * scale) || !Whole(at.y * scale) || !Whole(pixelWidth) || !Whole(pixelHeight) ||
        pixelWidth < 1.0f || pixelHeight < 1.0f ||
        !Reserve(static_cast<int>(pixelWidth), static_cast<int>(pixelHeight))) {
        mKept = false;
        return false;
    }

    const bool whole = !mKept || !(look == mLook) || content.layoutRevision > mRevision;
    bool drawWhole = whole;
    if (!whole) {
        renderer.FindDamage(*content.controls, mRevision, mDamage, true);
        drawWhole = mDamage.whole || (!mDamage.frames.empty() && (mDamage.spills || mSpills)) ||
                    !DamagedRects(content, scale, mWidth, mHeight);
    }

    if (drawWhole || !mRects.empty()) {
        g.Flush();
        v::Graphics2D::FrameState saved = g.SaveFrameState();
        mTarget->SetColorTexture(0, mTexture.get(), true);
        context->PushRenderTarget(mTarget.get());
        const std::int32_t* viewport = context->GetViewport();
        const std::int32_t savedViewport[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
        context->SetViewport(0, 0, mWidth, mHeight);
        g.Begin();
        g.SetViewport({0, 0, mWidth, mHeight});
        // The canvas's top-left corner at the texture's.
        g.Translate({-frame.x, -frame.y});
        const auto drawPart = [&](const v::Rectangle<float>& part, float reach) {
            g.SetBlending(false);
            g.FillRect({frame.x + part.x, frame.y + part.y, part.w, part.h}, background);
            g.SetBlending(true);
            draw(g, part, reach);
        };
        if (drawWhole) {
            drawPart({0.0f, 0.0f, frame.w, frame.h}, 0.0f);
            ++mWholeDraws;
        } else {
            // What reaches into a part from outside it: the controls' reach and the bleed.
            const float reach = mDamage.reach + ZBControlRenderer::kBleedPixels * std::max(1.0f, scale) /
                                                    (scale * content.zoom);
            for (const v::Rectangle<int>& rect : mRects) {
                g.PushClipRectAbsolute(rect);
                drawPart({static_cast<float>(rect.x) / scale, static_cast<float>(rect.y) / scale,
                          static_cast<float>(rect.w) / scale, static_cast<float>(rect.h) / scale},
                         reach);
                g.PopClipRect();
            }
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
        renderer.FindDamage(*content.controls, 0, mDamage, true);
        mSpills = mDamage.spills;
    }
    mLook = look;
    mKept = true;
    mRevision = ZBControl::GetLatestRevision();

    // Render textures of the OpenGL family are stored bottom-up.
    const bool flipped = ZBControlSurfaceView::RenderTexturesBottomUp();
    const float top = flipped ? 1.0f : 0.0f;
    const float bottom = flipped ? 0.0f : 1.0f;
    const bool blending = g.IsBlending();
    g.SetBlending(false);
    g.DrawTexture(frame, v::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), mTexture.get(), {0.0f, top}, {1.0f, top},
                  {0.0f, bottom}, {1.0f, bottom});
    g.SetBlending(blending);
    return true;
}
