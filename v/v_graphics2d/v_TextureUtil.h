#pragma once

// Clears and copies textures on the GPU by rendering into them through one off-screen render
// target, a full-screen quad and the framework's copy shaders.
//
// Main thread, with a current render context. Every operation leaves the context's current render
// target and viewport as it found them; the destination stays attached to the utility's render
// target until the next call. No operation reports failure: without a current render context, a
// texture or one of the copy shaders (logged once at construction) it does nothing.

#include "v_render/v_DrawState.h"

#include <array>
#include <glm/vec2.hpp>
#include <memory>

namespace Poco {
class Logger;
}

namespace v {

struct ColorRGBA;
class RenderTarget;
class Shader;
class Texture2D;
class VertexBuffer;
class VertexFormat;

class TextureUtil {
public:
    /// The process's instance, made on first use; never released.
    static TextureUtil& GetInstance();

    /// Makes the render target, the copy shaders (the vertex shader's "vs_pcs.mvp" the identity),
    /// the quad and the draw state. Tests make their own instances.
    TextureUtil();
    ~TextureUtil();
    TextureUtil(const TextureUtil&) = delete;
    TextureUtil& operator=(const TextureUtil&) = delete;

    /// Fills the texture with the colour (depth 1, stencil 0 as well).
    void Clear(Texture2D* texture, const ColorRGBA& colour);
    /// Copies source over the whole destination with the blend settings of the last call,
    /// upside down when flipped.
    void Copy(Texture2D* source, Texture2D* destination, bool flipped);
    /// Draws source over the whole destination through shader (its "texture0" the source), or
    /// through the copy shader when null, with the blend settings given.
    void CopyWithShader(Texture2D* source, Texture2D* destination, bool flipped, Shader* shader,
                        const BlendState& blend);
    /// As CopyWithShader, with the source at its own pixel size, centred and moved by offset
    /// (2 moves it one pixel).
    void CopyAtNaturalSize(Texture2D* source, Texture2D* destination, bool flipped, Shader* shader,
                           const BlendState& blend, const glm::vec2& offset);
    /// Draws the quad (upside down when flipped) into the render target at width x height pixels.
    void DrawQuad(int width, int height, bool flipped);

    Shader* GetVertexShader() const { return mVertexShader.get(); }
    RenderTarget* GetRenderTarget() const { return mRenderTarget.get(); }

private:
    /// Whether the shaders an operation needs exist.
    bool Ready() const;
    /// Points the fragment stage at shader (or the copy shader) reading source.
    void UseShader(Texture2D* source, Shader* shader);
    void SetMatrix(const std::array<float, 16>& matrix);

    Poco::Logger& mLogger;
    std::unique_ptr<RenderTarget> mRenderTarget;
    std::unique_ptr<Shader> mVertexShader;
    std::unique_ptr<Shader> mCopyShader;
    std::unique_ptr<Shader> mCopyRectShader;
    std::unique_ptr<VertexFormat> mVertexFormat;
    std::unique_ptr<VertexBuffer> mQuad;
    DrawState mDrawState;
};

} // namespace v
