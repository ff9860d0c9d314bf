// Images and shader-filled areas of the drawing context.

#include "v_graphics2d/v_Graphics2D.h"
#include "v_graphics2d/v_Graphics2DResources.h"
#include "v_render/v_Shader.h"
#include "v_render/v_Texture.h"
#include "v_render/v_TextureResource.h"

#include <cmath>
#include <numbers>

namespace v {

namespace {

/// The share of free space an alignment code takes: half for centre, all for end.
float AlignShare(int align, float space) {
    // With 10 pixels free, code 2 gives 5 and code 3 gives 10, while other codes keep the start
    // edge. Space may be negative, which moves an oversized image back over that edge.
    return align == 2 ? space / 2.0f : align == 3 ? space : 0.0f;
}

/// Texture corners of the whole texture, flipped as asked.
std::array<glm::vec2, 4> FlippedCorners(const glm::vec2& uv0, const glm::vec2& uv1, bool flipX, bool flipY) {
    // Flipping swaps the texture coordinates and leaves the positions alone, so a flipped image
    // covers the same area.
    const float left = flipX ? uv1.x : uv0.x;
    const float right = flipX ? uv0.x : uv1.x;
    const float top = flipY ? uv1.y : uv0.y;
    const float bottom = flipY ? uv0.y : uv1.y;
    return {{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
}

// The order is top left, top right, bottom left, bottom right. FlippedCorners uses the same order,
// because WriteQuad pairs position and texture coordinate by index.
std::array<glm::vec2, 4> RectCorners(float x, float y, float w, float h) {
    return {{{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}};
}

} // namespace

// Depth formats are tested before the channel count, so a depth texture with a single channel
// still gets the depth shader. A null texture, or one without a resource, falls through to the
// plain image shader. The pointer stays owned by mShaders.
Shader* Graphics2D::ImageShaderFor(const Texture2D* texture) const {
    const TextureResource* resource = texture != nullptr ? texture->GetResource() : nullptr;
    if (resource != nullptr) {
        const TextureFormat::Type format = resource->GetFormat();
        if (format == TextureFormat::DEPTH16 || format == TextureFormat::DEPTH24 ||
            format == TextureFormat::DEPTH32) {
            return mShaders[kImageDepthShader].get();
        }
        if (resource->GetChannels() == 1) {
            return mShaders[kImageAlphaShader].get();
        }
    }
    return mShaders[kImageShader].get();
}

void Graphics2D::WriteQuad(const std::array<glm::vec2, 4>& corners, const std::array<glm::vec2, 4>& uv,
                           Color8 c, Texture2D* texture, Shader* shader) {
    // The counts reserved here must match those given to AddBatch below, since the loops fill
    // exactly four vertices and six indices.
    const Span s = Reserve(4, 6);
    for (int k = 0; k < 4; ++k) {
        Vertex vx = MakeVertex(corners[k].x, corners[k].y, c);
        vx.u = uv[k].x;
        vx.v = uv[k].y;
        s.vertices[k] = vx;
    }
    // Two triangles share the diagonal between corners 1 and 2. With a base of 8 the indices
    // written are 8, 9, 10, 10, 9, 11.
    constexpr std::uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    for (int k = 0; k < 6; ++k) {
        s.indices[k] = static_cast<std::uint16_t>(s.base + kIndices[k]);
    }
    AddBatch(4, 6, texture, shader);
}

void Graphics2D::DrawImage(const Rectangle<float>& rect, const ColorRGBA& tint, Texture2D* texture,
                           bool flipX, bool flipY, int scaling, const glm::vec2& uv0, const glm::vec2& uv1,
                           int alignH, int alignV) {
    if (texture == nullptr) {
        return;
    }
    // Only the part between uv0 and uv1 counts as the image's size: a texture 256 wide shown from
    // 0.25 to 0.75 is 128 wide. The absolute value keeps the size positive when the coordinates
    // run backwards.
    const float shownW = static_cast<float>(texture->GetWidth()) * std::fabs(uv1.x - uv0.x);
    const float shownH = static_cast<float>(texture->GetHeight()) * std::fabs(uv1.y - uv0.y);
    float x = rect.x;
    float y = rect.y;
    float w = rect.w;
    float h = rect.h;
    // FILL takes the larger factor and covers the rectangle, FIT the smaller and stays inside it.
    // For a 200x100 image in a 100x100 area, FILL scales by 1 and, centred, moves x by -50, so the
    // image overhangs both sides; FIT scales by 0.5 and moves y by 25. Any scaling value not
    // handled here or below stretches the image to the rectangle.
    if (scaling == FILL || scaling == FIT) {
        const float byHeight = h / shownH;
        const float byWidth = w / shownW;
        const float s = scaling == FILL ? std::max(byHeight, byWidth) : std::min(byHeight, byWidth);
        const float dw = shownW * s;
        const float dh = shownH * s;
        x += AlignShare(alignH, w - dw);
        y += AlignShare(alignV, h - dh);
        w = dw;
        h = dh;
    } else if (scaling == NATURAL) {
        // Rounding down keeps the offset whole, so centring adds no half-pixel shift: 51 free
        // pixels give 25, and an image 51 pixels too wide gives -26.
        x += std::floor((w - shownW) / 2.0f);
        y += std::floor((h - shownH) / 2.0f);
        w = shownW;
        h = shownH;
    }
    WriteQuad(RectCorners(x, y, w, h), FlippedCorners(uv0, uv1, flipX, flipY), ToBytes(tint), texture,
              ImageShaderFor(texture));
}

void Graphics2D::DrawImageAt(const glm::vec2& point, const ColorRGBA& tint, Texture2D* texture, float scale,
                             const glm::vec2& anchor, bool flipX, bool flipY) {
    if (texture == nullptr) {
        return;
    }
    const glm::vec2 size{static_cast<float>(texture->GetWidth()) * scale,
                         static_cast<float>(texture->GetHeight()) * scale};
    // The anchor is a fraction of the scaled size. A 64x32 texture at scale 2 with anchor 0.5, 0.5
    // and point 200, 100 starts at 136, 68.
    DrawImage({point.x - size.x * anchor.x, point.y - size.y * anchor.y, size.x, size.y}, tint, texture,
              flipX, flipY, 1, {0.0f, 0.0f}, {1.0f, 1.0f}, 2, 2);
}

// The turned corners no longer form an upright rectangle, so this goes straight to WriteQuad
// instead of through DrawImage.
void Graphics2D::DrawImageRotated(const glm::vec2& point, const ColorRGBA& tint, Texture2D* texture,
                                  float scale, float rotation, const glm::vec2& anchor, bool flipX,
                                  bool flipY) {
    if (texture == nullptr) {
        return;
    }
    const glm::vec2 size{static_cast<float>(texture->GetWidth()) * scale,
                         static_cast<float>(texture->GetHeight()) * scale};
    std::array<glm::vec2, 4> corners =
        RectCorners(point.x - size.x * anchor.x, point.y - size.y * anchor.y, size.x, size.y);
    // Rotation is counted in full turns, so 0.25 is a quarter turn.
    const double a = static_cast<double>(rotation) * 2.0 * std::numbers::pi;
    const auto cs = static_cast<float>(std::cos(a));
    const auto sn = static_cast<float>(std::sin(a));
    for (glm::vec2& c : corners) {
        // The offset is copied before the corner is overwritten, because both new coordinates need
        // the old ones. Turning about the point keeps the anchor in place; a quarter turn takes
        // the offset 1, 0 to 0, 1.
        const glm::vec2 d = c - point;
        c = {point.x + cs * d.x - sn * d.y, point.y + sn * d.x + cs * d.y};
    }
    WriteQuad(corners, FlippedCorners({0.0f, 0.0f}, {1.0f, 1.0f}, flipX, flipY), ToBytes(tint), texture,
              ImageShaderFor(texture));
}

// Each corner has its own texture coordinate, so the texture can be mirrored, turned or skewed
// within an upright rectangle. A null shader means the one ImageShaderFor picks for the texture.
void Graphics2D::DrawTexture(const Rectangle<float>& rect, const ColorRGBA& colour, Texture2D* texture,
                             const glm::vec2& uvTopLeft, const glm::vec2& uvTopRight,
                             const glm::vec2& uvBottomLeft, const glm::vec2& uvBottomRight, Shader* shader) {
    if (texture == nullptr) {
        return;
    }
    WriteQuad(RectCorners(rect.x, rect.y, rect.w, rect.h),
              {uvTopLeft, uvTopRight, uvBottomLeft, uvBottomRight}, ToBytes(colour), texture,
              shader != nullptr ? shader : ImageShaderFor(texture));
}

// Areas outside the clip are dropped before the image lookup, and an unknown id draws nothing.
// Neither texture nor shader is named in the batch.
void Graphics2D::DrawAtlasImage(const Rectangle<float>& rect, const ColorRGBA& colour, std::int32_t imageId) {
    if (ClippedOut(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h)) {
        return;
    }
    const Graphics2DImage* image = mResources->FindImage(imageId);
    if (image == nullptr) {
        return;
    }
    WriteQuad(RectCorners(rect.x, rect.y, rect.w, rect.h),
              {{{image->uMin, image->vMin},
                {image->uMax, image->vMin},
                {image->uMin, image->vMax},
                {image->uMax, image->vMax}}},
              ToBytes(colour), nullptr, nullptr);
}

// --- Shader-filled areas

void Graphics2D::WriteAreaQuad(const Rectangle<float>& rect, Shader* shader) {
    // The shaders compute every pixel from the coordinates; the vertex colours are unused.
    WriteQuad(RectCorners(rect.x, rect.y, rect.w, rect.h),
              {{{0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}}}, Color8{0, 0, 0, 0}, nullptr,
              shader);
}

void Graphics2D::DrawCheckerBoard(const Rectangle<float>& rect, float cellSize) {
    if (ClippedOut(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h)) {
        return;
    }
    Shader* shader = mShaders[kCheckerBoardShader].get();
    if (shader != nullptr) {
        const float resSize[3] = {rect.w, rect.h, cellSize};
        shader->SetParameterFloat3("fs_pcs.res_size", resSize);
    }
    WriteAreaQuad(rect, shader);
    // The parameters sit on a shader object shared by all checkerboards, so the quad is flushed
    // before another call can set a different size.
    Flush();
}

// WriteAreaQuad gives the top edge v = 1 and the bottom edge v = 0, so the shader sees v growing
// upwards.
void Graphics2D::DrawColorSpace(const Rectangle<float>& rect) {
    if (ClippedOut(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h)) {
        return;
    }
    WriteAreaQuad(rect, mShaders[kColorSpaceShader].get());
}

void Graphics2D::DrawGrid(const Rectangle<float>& rect, const glm::vec2& minorSpacing,
                          const glm::vec2& minorSize, const ColorRGBA& minorColour,
                          const glm::vec2& majorSpacing, const glm::vec2& majorSize,
                          const ColorRGBA& majorColour, const glm::vec2& offset) {
    if (ClippedOut(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h)) {
        return;
    }
    // Without a shader object the parameters are skipped, but the quad is still written.
    Shader* shader = mShaders[kGridShader].get();
    if (shader != nullptr) {
        const float resOffset[4] = {rect.w, rect.h, offset.x, offset.y};
        const float minor[4] = {minorColour.r, minorColour.g, minorColour.b, minorColour.a};
        // Size goes in the first two components and spacing in the last two, the reverse of the
        // argument order. Size 1, 1 with spacing 10, 12 is sent as 1, 1, 10, 12.
        const float minorSizeSpace[4] = {minorSize.x, minorSize.y, minorSpacing.x, minorSpacing.y};
        const float major[4] = {majorColour.r, majorColour.g, majorColour.b, majorColour.a};
        const float majorSizeSpace[4] = {majorSize.x, majorSize.y, majorSpacing.x, majorSpacing.y};
        shader->SetParameterFloat4("fs_pcs.res_offset", resOffset);
        shader->SetParameterFloat4("fs_pcs.minor_color", minor);
        shader->SetParameterFloat4("fs_pcs.minor_size_space", minorSizeSpace);
        shader->SetParameterFloat4("fs_pcs.major_color", major);
        shader->SetParameterFloat4("fs_pcs.major_size_space", majorSizeSpace);
    }
    WriteAreaQuad(rect, shader);
}

} // namespace v
