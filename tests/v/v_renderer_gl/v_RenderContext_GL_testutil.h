/*
 * Lets a typed test draw on a small offscreen surface with one back end and compare the resulting
 * bytes. A test pushes a target, clears it, draws with a state made from a vertex buffer and
 * shaders, then reads the texture back and checks single pixels. The fixture owns the buffers,
 * shaders, targets and context of a test and gives them up in TearDown before the device goes.
 * Shader resources stay registered in the process-wide v::Resources, while texture resources are
 * removed by id after each test. The drawing helpers need the context, shaders and vertex layout
 * that SetUp makes.
 */
#pragma once

// Drawing fixture of the OpenGL-family back ends: the back end's device as the default render
// device, a window context in a frame, test shaders for every back end, a vertex layout of a
// coloured, textured quad, offscreen render targets and pixel read-back.

#include "v/v_renderer_gl/v_GLCallLog_testutil.h"
#include "v/v_renderer_gl/v_RenderDevice_GL_testutil.h"

#include <v_render/v_Buffer.h>
#include <v_render/v_DrawState.h>
#include <v_render/v_RenderContext.h>
#include <v_render/v_RenderDevice.h>
#include <v_render/v_RenderTarget.h>
#include <v_render/v_Resource.h>
#include <v_render/v_Shader.h>
#include <v_render/v_ShaderResource.h>
#include <v_render/v_Texture.h>
#include <v_render/v_TextureResource.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace gltest {

// Test shaders, one text per profile ("GL2" also serves ES2, which prepends its own header).
// Vertex input: a_position (vec2), a_color (normalised bytes), a_uv (vec2); u_offset moves
// every vertex. Fragments: "color" (vertex colour times u_tint), "texture" (u_texture times
// vertex colour), "two" (the mean of u_a and u_b).
struct ShaderTexts {
    // Has no #version line, because GLSL accepts that directive only ahead of all other code and a
    // header may be put in front of this text. The GL_ES guard in the fragment texts hides the
    // precision statement from desktop GLSL 1.10, which does not know it.
    const char* gl2;
    const char* gl3;
    // GLSL ES 3.00 requires its #version line to be the very first one, so nothing may be put
    // before this text.
    const char* es3;
};

// The outputs v_color and v_uv must keep the names and types that the fragment texts declare,
// since the stages are linked by name. Positions are already in clip space with w = 1, so a
// u_offset of 1.0 in x moves a quad by half the width of the target, 8 of 16 pixels.
inline const ShaderTexts kVertexTexts = {
    "attribute vec2 a_position;\nattribute vec4 a_color;\nattribute vec2 a_uv;\nuniform vec2 u_offset;\n"
    "varying vec4 v_color;\nvarying vec2 v_uv;\n"
    "void main() { v_color = a_color; v_uv = a_uv; gl_Position = vec4(a_position + u_offset, 0.0, 1.0); }\n",
    "#version 150\nin vec2 a_position;\nin vec4 a_color;\nin vec2 a_uv;\nuniform vec2 u_offset;\n"
    "out vec4 v_color;\nout vec2 v_uv;\n"
    "void main() { v_color = a_color; v_uv = a_uv; gl_Position = vec4(a_position + u_offset, 0.0, 1.0); }\n",
    "#version 300 es\nin vec2 a_position;\nin vec4 a_color;\nin vec2 a_uv;\nuniform vec2 u_offset;\n"
    "out vec4 v_color;\nout vec2 v_uv;\n"
    "void main() { v_color = a_color; v_uv = a_uv; gl_Position = vec4(a_position + u_offset, 0.0, 1.0); }\n"};

// Fragment shaders of OpenGL ES have no default precision for floats, hence the mediump statement
// in the ES variants.
inline const ShaderTexts kColorTexts = {
    "#ifdef GL_ES\nprecision mediump float;\n#endif\nvarying vec4 v_color;\nvarying vec2 v_uv;\n"
    "uniform vec4 u_tint;\nvoid main() { gl_FragColor = v_color * u_tint; }\n",
    "#version 150\nin vec4 v_color;\nin vec2 v_uv;\nuniform vec4 u_tint;\nout vec4 fragColor;\n"
    "void main() { fragColor = v_color * u_tint; }\n",
    "#version 300 es\nprecision mediump float;\nin vec4 v_color;\nin vec2 v_uv;\nuniform vec4 u_tint;\n"
    "out vec4 fragColor;\nvoid main() { fragColor = v_color * u_tint; }\n"};

// With white vertices the product is the sampled texel itself, so a test can compare texture bytes
// directly.
inline const ShaderTexts kTextureTexts = {
    "#ifdef GL_ES\nprecision mediump float;\n#endif\nvarying vec4 v_color;\nvarying vec2 v_uv;\n"
    "uniform sampler2D u_texture;\nvoid main() { gl_FragColor = texture2D(u_texture, v_uv) * v_color; }\n",
    "#version 150\nin vec4 v_color;\nin vec2 v_uv;\nuniform sampler2D u_texture;\nout vec4 fragColor;\n"
    "void main() { fragColor = texture(u_texture, v_uv) * v_color; }\n",
    "#version 300 es\nprecision mediump float;\nin vec4 v_color;\nin vec2 v_uv;\nuniform sampler2D "
    "u_texture;\n"
    "out vec4 fragColor;\nvoid main() { fragColor = texture(u_texture, v_uv) * v_color; }\n"};

// Neither the vertex colour nor a tint enters the result. Bytes 0 and 255 average to 127.5, which
// may be stored as 127 or 128.
inline const ShaderTexts kTwoTexts = {
    "#ifdef GL_ES\nprecision mediump float;\n#endif\nvarying vec4 v_color;\nvarying vec2 v_uv;\n"
    "uniform sampler2D u_a;\nuniform sampler2D u_b;\n"
    "void main() { gl_FragColor = 0.5 * texture2D(u_a, v_uv) + 0.5 * texture2D(u_b, v_uv); }\n",
    "#version 150\nin vec4 v_color;\nin vec2 v_uv;\nuniform sampler2D u_a;\nuniform sampler2D u_b;\n"
    "out vec4 fragColor;\nvoid main() { fragColor = 0.5 * texture(u_a, v_uv) + 0.5 * texture(u_b, v_uv); }\n",
    "#version 300 es\nprecision mediump float;\nin vec4 v_color;\nin vec2 v_uv;\nuniform sampler2D u_a;\n"
    "uniform sampler2D u_b;\nout vec4 fragColor;\n"
    "void main() { fragColor = 0.5 * texture(u_a, v_uv) + 0.5 * texture(u_b, v_uv); }\n"};

// Registers a shader resource with its texts and declarations once per process.
inline v::ShaderResource* RegisterShader(const std::string& id, v::ShaderType::Type stage,
                                         const ShaderTexts& texts,
                                         const std::vector<v::ShaderParameterDesc>& parameters) {
    // The id alone decides whether anything is registered: a later call with the same id but other
    // texts or parameters gets the first registration back unchanged.
    v::Resources& resources = v::Resources::GetInstance();
    if (!resources.HasResource(id)) {
        resources.AddShaderResource(id, stage);
        resources.SetShaderSource(id, texts.gl2, "GL2");
        resources.SetShaderSource(id, texts.gl3, "GL3");
        resources.SetShaderSource(id, texts.es3, "ES3");
        v::ShaderResource* resource = resources.GetShaderResource(id);
        // Declared inside the guard, so a repeated call leaves the parameter list as it was.
        for (const v::ShaderParameterDesc& desc : parameters) {
            resource->AddParameter(desc.id, desc.name, desc.type, desc.count);
        }
    }
    return resources.GetShaderResource(id);
}

inline v::ShaderResource* VertexShader() {
    // The id is shared by the tests of all back ends in a process, which works because the one
    // resource holds the text of every profile.
    return RegisterShader("gltest.vertex", v::ShaderType::VERTEX, kVertexTexts,
                          {{"u_offset", "", v::ShaderParameterType::FLOAT2, 1}});
}
inline v::ShaderResource* ColorShader() {
    return RegisterShader("gltest.color", v::ShaderType::FRAGMENT, kColorTexts,
                          {{"u_tint", "", v::ShaderParameterType::FLOAT4, 1}});
}
inline v::ShaderResource* TextureShader() {
    return RegisterShader("gltest.texture", v::ShaderType::FRAGMENT, kTextureTexts,
                          {{"u_texture", "", v::ShaderParameterType::SAMPLER, 1}});
}
inline v::ShaderResource* TwoTextureShader() {
    // Each sampler is a parameter of its own, so that two different textures can be set at the
    // same time.
    return RegisterShader(
        "gltest.two", v::ShaderType::FRAGMENT, kTwoTexts,
        {{"u_a", "", v::ShaderParameterType::SAMPLER, 1}, {"u_b", "", v::ShaderParameterType::SAMPLER, 1}});
}

// One vertex of the test layout: 20 bytes.
struct Vertex {
    // The members follow the order in which SetUp adds the attributes: position at byte 0, colour
    // at byte 8, uv at byte 12. Changing one side means changing the other.
    float x, y;
    std::uint8_t r, g, b, a;
    float u, v;
};
// sizeof(Vertex) is also the stride of the vertex buffers, so padding or a new member would move
// the attributes away from where the layout expects them.
static_assert(sizeof(Vertex) == 20);

struct RGBA {
    std::uint8_t r, g, b, a;
};

// A quad as a four-vertex triangle strip over the rectangle (x0, y0) - (x1, y1) in clip space.
inline std::array<Vertex, 4> Quad(float x0, float y0, float x1, float y1, RGBA c) {
    // The order makes the triangles 0-1-2 and 1-2-3, which share the diagonal and fill the
    // rectangle. Quad(-1, -1, 1, 1, c) covers the whole viewport. The uv runs from (0, 0) at (x0,
    // y0) to (1, 1) at (x1, y1).
    return {Vertex{x0, y0, c.r, c.g, c.b, c.a, 0.0f, 0.0f}, Vertex{x1, y0, c.r, c.g, c.b, c.a, 1.0f, 0.0f},
            Vertex{x0, y1, c.r, c.g, c.b, c.a, 0.0f, 1.0f}, Vertex{x1, y1, c.r, c.g, c.b, c.a, 1.0f, 1.0f}};
}

// Level 0 of an RGBA8 texture as RGBA bytes, rows top first (the first row is the top of what
// was drawn). Desktop back ends read through ReadTexture; OpenGL ES reads the texture through a
// framebuffer of its own.
template <typename B>
std::vector<std::uint8_t> ReadTextureRGBA(typename B::Device* device, v::RenderContext* context,
                                          v::TextureResource* resource) {
    const int w = resource->GetWidth();
    const int h = resource->GetHeight();
    // Starts as zeros, so a desktop read that yields nothing usable returns transparent black. A
    // 16 x 16 texture takes 1024 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h * 4));
    if (!v::IsGLES(B::kind)) {
        // The unique_ptr takes over the buffer that ReadTexture returns.
        std::unique_ptr<Poco::Buffer<unsigned char>> read(context->ReadTexture(resource));
        EXPECT_NE(read, nullptr);
        // Only a buffer of exactly four bytes per pixel is copied; with any other size the zeros
        // stay.
        if (read != nullptr && read->size() == pixels.size()) {
            std::memcpy(pixels.data(), read->begin(), pixels.size());
        }
        return pixels;
    }
    auto* texture = device->GetTexture2D(resource);
    // The texture name is attached to a framebuffer below, so the GL object has to exist by then,
    // even if nothing has used the texture yet.
    if (!texture->IsUploaded()) {
        // An empty update makes the texture through the context.
        context->UpdateTexture(resource, 0, 0, 0, 0, 0, resource->GetFormat(), nullptr);
    }
    // OpenGL ES 2.0 has neither separate read framebuffers nor glReadBuffer: the texture is the
    // only colour attachment of a framebuffer bound for both, which is bound back afterwards.
    GLint previous = 0;
    // Whatever target is bound now must survive the read, because the test may go on drawing to
    // it. The query fills a signed GLint, hence the cast when it is bound back.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->GetName(), 0);
    std::vector<std::uint8_t> bottomUp(pixels.size());
    // Each row is w * 4 bytes, already a multiple of OpenGL's default pack alignment of four, so
    // the rows arrive without padding.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // Bound back before the delete, since deleting the bound framebuffer would switch the binding
    // to 0.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
    // glReadPixels delivers the bottom row first, so the rows are copied in reverse. With 16 x 16
    // pixels, row 0 of the result comes from row 15 of the read, which starts at byte 960.
    for (int row = 0; row < h; ++row) {
        std::memcpy(pixels.data() + row * w * 4, bottomUp.data() + (h - 1 - row) * w * 4,
                    static_cast<std::size_t>(w * 4));
    }
    return pixels;
}

// B describes one back end: it supplies the Device and Context types, the key, the kind and
// Register. GoogleTest makes a new object for each test, so no member carries over.
template <typename B>
class GLDrawFixture : public testing::Test {
protected:
    using Device = typename B::Device;
    using Context = typename B::Context;

    // One unit of clip space is 8 pixels on a target of this size, so quad edges at multiples of
    // 0.125 fall on pixel borders.
    static constexpr int kSize = 16;

    void SetUp() override {
        GLTEST_REQUIRE_WINDOW_SYSTEM();
        // The argument false asks for a probe, so a back end whose context does not come up is
        // left here, before any device is requested.
        if (!B::Register(false)) {
            GLTEST_SKIP_UNLESS_REQUIRED(B::key, B::key << " contexts do not come up on this display");
        }
        // Drops a default device that an earlier test may have left, possibly of another back end,
        // before the one for B::key is requested.
        v::RenderDevice::ReleaseDefaultRenderDevice();
        mDevice = static_cast<Device*>(v::RenderDevice::GetRenderDevice(B::key));
        ASSERT_NE(mDevice, nullptr);
        // The fixture owns the context, unlike the device. The casts rely on B::key naming the
        // back end whose types B declares.
        mContext.reset(static_cast<Context*>(mDevice->CreateRenderContext(v::VarMap())));
        // The frame stays open for the whole test body and is closed in TearDown.
        ASSERT_TRUE(mContext->BeginFrame());

        mFormat.AddAttribute("a_position", v::VertexAttributeType::FLOAT2,
                             v::VertexAttributeSemantic::POSITION, 0, false);
        // The last argument normalises the bytes, so 255 reaches the shader as 1.0; the float
        // attributes pass as they are.
        mFormat.AddAttribute("a_color", v::VertexAttributeType::UBYTE4, v::VertexAttributeSemantic::COLOR, 0,
                             true);
        mFormat.AddAttribute("a_uv", v::VertexAttributeType::FLOAT2, v::VertexAttributeSemantic::TEXCOORD, 0,
                             false);
        mVertexShader = std::make_unique<v::Shader>(VertexShader());
        mColorShader = std::make_unique<v::Shader>(ColorShader());
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // A white tint leaves the vertex colour unchanged until a test sets another.
        mColorShader->SetParameterFloat4("u_tint", white);
    }

    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp skipped or failed, so there may be no context.
        if (mContext != nullptr) {
            mContext->EndFrame();
            // The context was given plain pointers to the render targets in mTargets, so it has to
            // let go of them before they are destroyed.
            mContext->SetRenderTarget(nullptr);
            mContext->GetRenderTargetStack().clear();
        }
        // Targets, buffers and shaders go while the context is still there, then the context, then
        // the device.
        mTargets.clear();
        mVertices.clear();
        mShaders.clear();
        mVertexShader.reset();
        mColorShader.reset();
        mContext.reset();
        v::RenderDevice::ReleaseDefaultRenderDevice();
        // Comes after the texture handles are gone. Removing the ids lets the next test, such as
        // the same one for another back end, add them again with its own size or format.
        for (const std::string& id : mTextureIds) {
            v::Resources::GetInstance().RemoveResource(id);
        }
    }

    // A device-only colour texture of kSize x kSize made the current render target, with the
    // viewport on all of it.
    v::TextureResource* PushTarget(const std::string& id,
                                   v::TextureFormat::Type format = v::TextureFormat::RGBA8) {
        v::Resources& resources = v::Resources::GetInstance();
        resources.AddTextureResource(id, 0, format, kSize, kSize, 4, 1, false, 0);
        mTextureIds.push_back(id);
        // Allocated on its own so that the address passed to PushRenderTarget stays valid when
        // mTargets grows.
        auto target = std::make_unique<Target>();
        target->handle.reset(resources.GetTexture2D(id));
        target->target.SetColorTexture(0, target->handle.get(), true);
        mContext->PushRenderTarget(&target->target);
        mContext->SetViewport(0, 0, kSize, kSize);
        mTargets.push_back(std::move(target));
        return resources.GetTextureResource(id);
    }

    // A memory texture with the given pixels.
    v::TextureResource* MemoryTexture(const std::string& id, v::TextureFormat::Type format, int width,
                                      int height, int channels, const std::vector<std::uint8_t>& pixels,
                                      std::uint32_t flags = 0) {
        v::Resources& resources = v::Resources::GetInstance();
        resources.AddTextureResource(id, 0, format, width, height, channels, 0, true, flags);
        mTextureIds.push_back(id);
        v::TextureResource* resource = resources.GetTextureResource(id);
        // Without pixel memory the copy is skipped and the resource is returned as it is.
        if (resource != nullptr && resource->GetPixels().data != nullptr) {
            // The smaller size wins: surplus input is cut off, and short input leaves the rest of
            // the memory untouched. A 2 x 2 RGBA8 texture takes 16 bytes.
            std::memcpy(resource->GetPixels().data, pixels.data(),
                        std::min<std::size_t>(pixels.size(), resource->GetPixels().size));
        }
        return resource;
    }

    // Uploads 4 vertices of 20 bytes, 80 in all. The returned pointer belongs to the fixture and
    // is valid until TearDown.
    v::VertexBuffer* Vertices(const std::array<Vertex, 4>& quad) {
        auto buffer = std::make_unique<v::VertexBuffer>(4, static_cast<int>(sizeof(Vertex)),
                                                        v::BufferUsage::DYNAMIC, 1);
        std::memcpy(buffer->Lock(1), quad.data(), sizeof(Vertex) * 4);
        buffer->Unlock();
        mVertices.push_back(std::move(buffer));
        return mVertices.back().get();
    }

    // A draw state of the vertex shader and a fragment shader with the test layout.
    v::DrawState State(v::VertexBuffer* vertices, v::Shader* fragment = nullptr) {
        // The state holds plain pointers into the fixture and must not outlive the test. Slot 0
        // takes the vertex shader and slot 4 the fragment shader; a null fragment selects the
        // colour shader.
        v::DrawState state;
        state.vertexFormat = &mFormat;
        state.vertexBuffers[0] = vertices;
        state.shaders[0] = mVertexShader.get();
        state.shaders[4] = fragment != nullptr ? fragment : mColorShader.get();
        return state;
    }

    // Parameters are set on the returned shader object, which the fixture keeps until TearDown.
    v::Shader* MakeShader(v::ShaderResource* resource) {
        mShaders.push_back(std::make_unique<v::Shader>(resource));
        return mShaders.back().get();
    }

    void ClearTo(float r, float g, float b, float a) {
        v::ClearState clear{};
        clear.flags = v::CLEAR_COLOR;
        clear.color[0] = r;
        clear.color[1] = g;
        clear.color[2] = b;
        clear.color[3] = a;
        clear.depth = 1.0;
        // Value initialisation left the mask false, which would keep the clear from writing any
        // channel.
        for (bool& m : clear.colorMask) {
            m = true;
        }
        mContext->Clear(clear);
    }

    // Level 0 of an RGBA8 texture as RGBA bytes, rows top first.
    std::vector<std::uint8_t> ReadRGBA(v::TextureResource* resource) {
        return ReadTextureRGBA<B>(mDevice, mContext.get(), resource);
    }

    // y counts from the top, as in the read-back. Pixel (3, 2) of a 16-wide image starts at byte
    // (2 * 16 + 3) * 4 = 140. The width must be passed for images that are not kSize wide, and the
    // coordinates are not range-checked.
    static RGBA At(const std::vector<std::uint8_t>& pixels, int x, int y, int width = kSize) {
        const std::size_t i = static_cast<std::size_t>((y * width + x) * 4);
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }

    // Members are destroyed in reverse order, so the render target goes before the texture it
    // refers to.
    struct Target {
        std::unique_ptr<v::Texture2D> handle;
        v::RenderTarget target;
    };

    // Not owned: it is the default render device, which TearDown releases.
    Device* mDevice = nullptr;
    std::unique_ptr<Context> mContext;
    v::VertexFormat mFormat;
    std::unique_ptr<v::Shader> mVertexShader;
    std::unique_ptr<v::Shader> mColorShader;
    std::vector<std::unique_ptr<v::Shader>> mShaders;
    std::vector<std::unique_ptr<v::VertexBuffer>> mVertices;
    std::vector<std::unique_ptr<Target>> mTargets;
    std::vector<std::string> mTextureIds;
};

} // namespace gltest

// Colour comparison with a tolerance of one step for the driver's rounding.
#define GLTEST_EXPECT_RGBA(actual, R, G, B, A)                                                               \
    do {                                                                                                     \
        const gltest::RGBA gltest_c = (actual);                                                              \
        EXPECT_NEAR(gltest_c.r, (R), 1);                                                                     \
        EXPECT_NEAR(gltest_c.g, (G), 1);                                                                     \
        EXPECT_NEAR(gltest_c.b, (B), 1);                                                                     \
        EXPECT_NEAR(gltest_c.a, (A), 1);                                                                     \
    } while (0)
