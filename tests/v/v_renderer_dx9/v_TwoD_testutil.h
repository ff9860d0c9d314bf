#pragma once

// The 2D layer's pieces that the DX9 tests and benchmark draw with: the built-in shader documents,
// the 2D vertex layout (positions, colours as bytes 0..255, texture coordinates) and a small scene
// of blended quads through a glyph atlas, drawn the same way on any back end.

#include <v_render/v_Buffer.h>
#include <v_render/v_DrawState.h>
#include <v_render/v_RenderContext.h>
#include <v_render/v_RenderDevice.h>
#include <v_render/v_RenderTarget.h>
#include <v_render/v_Resource.h>
#include <v_render/v_Shader.h>
#include <v_render/v_ShaderBuiltins.h>
#include <v_render/v_Texture.h>
#include <v_render/v_TextureResource.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace twod {

/// One vertex of the 2D layout: 20 bytes.
struct Vertex {
    float x, y;
    std::uint8_t r, g, b, a;
    float u, v;
};

/// Loads the framework's and the application's built-in shaders once per process.
inline void LoadBuiltinShaders() {
    v::Resources& resources = v::Resources::GetInstance();
    if (resources.GetShaderResource("v.Internal.G2D.Shader.Vertex") == nullptr) {
        for (const v::EmbeddedDocument& document :
             {v::GetFrameworkShaderDocument(), v::GetApplicationShaderDocument()}) {
            resources.LoadFromMemory(document.data, document.size);
        }
    }
}

/// Adds the 2D layout's three attributes to a format.
inline void AddAttributes(v::VertexFormat& format) {
    format.AddAttribute("a_position", v::VertexAttributeType::FLOAT2, v::VertexAttributeSemantic::POSITION, 0,
                        false);
    format.AddAttribute("a_color", v::VertexAttributeType::UBYTE4, v::VertexAttributeSemantic::COLOR, 0,
                        false);
    format.AddAttribute("a_texcoord", v::VertexAttributeType::FLOAT2, v::VertexAttributeSemantic::TEXCOORD, 0,
                        false);
}

/// A window context of a device drawing into a size x size RGBA8 render target through the
/// built-in 2D shaders (identity transform) with an 8 x 8 A8 atlas, one quad at a time from a
/// buffer of the given usage and copy count, blended, as a triangle strip. Its resources are named
/// after the prefix and removed with it; the device itself is the caller's.
class Scene {
public:
    Scene(v::RenderDevice* device, const std::string& prefix, int size, v::BufferUsage::Type usage,
          int copies)
        : mDevice(device), mTargetId(prefix + ".target"), mAtlasId(prefix + ".atlas"), mSize(size),
          mBuffer(4, static_cast<int>(sizeof(Vertex)), usage, copies) {
        v::Resources& resources = v::Resources::GetInstance();
        LoadBuiltinShaders();
        mContext.reset(device->CreateRenderContext(v::VarMap()));
        resources.AddTextureResource(mTargetId, 0, v::TextureFormat::RGBA8, size, size, 4, 1, false, 0);
        resources.AddTextureResource(mAtlasId, 0, v::TextureFormat::A8, 8, 8, 1, 0, true, 0);
        mTargetHandle.reset(resources.GetTexture2D(mTargetId));
        mAtlasHandle.reset(resources.GetTexture2D(mAtlasId));
        mTarget.SetColorTexture(0, mTargetHandle.get(), true);
        mVertex.reset(resources.CreateShader("v.Internal.G2D.Shader.Vertex"));
        mFragment.reset(resources.CreateShader("v.Internal.G2D.Shader.Fragment"));
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        mVertex->SetParameterMat44("vs_pcs.mvp", identity);
        mFragment->SetParameterTexture("texture0", mAtlasHandle.get());
        AddAttributes(mFormat);
        mDraw.vertexFormat = &mFormat;
        mDraw.vertexBuffers[0] = &mBuffer;
        mDraw.shaders[0] = mVertex.get();
        mDraw.shaders[4] = mFragment.get();
        mDraw.renderState.blend.enabled = true;
    }

    ~Scene() {
        if (mInFrame) {
            mContext->SetRenderTarget(nullptr);
            mContext->EndFrame();
        }
        mDevice->ReleaseVertexBuffer(&mBuffer);
        mDevice->ReleaseVertexFormat(&mFormat);
        mVertex.reset();
        mFragment.reset();
        mTargetHandle.reset();
        mAtlasHandle.reset();
        mContext.reset();
        v::Resources::GetInstance().RemoveResource(mTargetId);
        v::Resources::GetInstance().RemoveResource(mAtlasId);
    }

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// The atlas: its pixels may be written before the first draw; its handle holds the sampler state.
    v::TextureResource* GetAtlas() const { return v::Resources::GetInstance().GetTextureResource(mAtlasId); }
    v::Texture2D& GetAtlasHandle() const { return *mAtlasHandle; }

    /// Begins the context's frame with the target pushed and the viewport on all of it.
    void BeginFrame() {
        mContext->BeginFrame();
        mContext->PushRenderTarget(&mTarget);
        mContext->SetViewport(0, 0, mSize, mSize);
        mInFrame = true;
    }

    void Clear(float r, float g, float b, float a) {
        v::ClearState clear{};
        clear.flags = v::CLEAR_COLOR;
        clear.color[0] = r;
        clear.color[1] = g;
        clear.color[2] = b;
        clear.color[3] = a;
        for (bool& m : clear.colorMask) {
            m = true;
        }
        mContext->Clear(clear);
    }

    /// Writes the quad drawn next: its top left corner, its side (clip space) and one colour.
    void SetQuad(float x0, float y0, float side, const std::uint8_t (&c)[4]) {
        const Vertex quad[4] = {{x0, y0, c[0], c[1], c[2], c[3], 0, 0},
                                {x0 + side, y0, c[0], c[1], c[2], c[3], 1, 0},
                                {x0, y0 - side, c[0], c[1], c[2], c[3], 0, 1},
                                {x0 + side, y0 - side, c[0], c[1], c[2], c[3], 1, 1}};
        std::memcpy(mBuffer.Lock(1), quad, sizeof(quad));
        mBuffer.Unlock();
    }

    void Draw() { mContext->Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, mDraw, 1); }

    /// The target's pixels, rows top first; empty when the read-back fails.
    std::vector<std::uint8_t> Read() {
        std::unique_ptr<Poco::Buffer<unsigned char>> read(
            mContext->ReadTexture(v::Resources::GetInstance().GetTextureResource(mTargetId)));
        return read != nullptr ? std::vector<std::uint8_t>(read->begin(), read->end())
                               : std::vector<std::uint8_t>();
    }

private:
    v::RenderDevice* mDevice;
    std::string mTargetId;
    std::string mAtlasId;
    int mSize;
    bool mInFrame = false;
    std::unique_ptr<v::RenderContext> mContext;
    std::unique_ptr<v::Texture2D> mTargetHandle;
    std::unique_ptr<v::Texture2D> mAtlasHandle;
    v::RenderTarget mTarget;
    std::unique_ptr<v::Shader> mVertex;
    std::unique_ptr<v::Shader> mFragment;
    v::VertexFormat mFormat;
    v::VertexBuffer mBuffer;
    v::DrawState mDraw;
};

} // namespace twod
