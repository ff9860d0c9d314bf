/*
 * Renders into a destination texture by attaching it to one shared render target and then clearing
 * that target or drawing a quad into it. A copy checks its arguments and Ready, attaches the
 * destination, lets UseShader bind the source and the fragment shader, and ends in DrawQuad. The
 * draw state and the vertex shader's matrix outlive a call, so what one operation leaves in them
 * is what the next one starts from. The blend state carries over into Copy in this way.
 */
#include "v_graphics2d/v_TextureUtil.h"

#include "v_base/v_Color.h"
#include "v_render/v_Buffer.h"
#include "v_render/v_RenderContext.h"
#include "v_render/v_RenderTarget.h"
#include "v_render/v_Resource.h"
#include "v_render/v_Shader.h"
#include "v_render/v_Texture.h"
#include "v_settings/v_Log.h"

#include <Poco/Logger.h>

#include <algorithm>
#include <string>
#include <utility>

namespace v {

namespace {

constexpr const char* kVertexShaderId = "v.Internal.TextureUtil.Shader.Vertex.Copy";
constexpr const char* kCopyShaderId = "v.Internal.TextureUtil.Shader.Fragment.Copy";
constexpr const char* kCopyRectShaderId = "v.Internal.TextureUtil.Shader.Fragment.CopyRect";

// Neither scales nor moves: the quad's corners at -1 and 1 already span the whole viewport.
constexpr std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// {x, y, u, v}: the quad, then the same quad with v reversed.
constexpr float kQuad[8][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1},
                               {-1, -1, 0, 1}, {1, -1, 1, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}};

constexpr int kVertexSlot = 0;
constexpr int kFragmentSlot = 4;

/// Makes the render target current for the scope and puts the previous one back.
class TargetScope {
public:
    TargetScope(RenderContext& context, RenderTarget* target) : mContext(context) {
        mContext.PushRenderTarget(target);
    }
    ~TargetScope() { mContext.PopRenderTarget(); }
    // A copied scope would pop the render target a second time.
    TargetScope(const TargetScope&) = delete;
    TargetScope& operator=(const TargetScope&) = delete;

private:
    RenderContext& mContext;
};

} // namespace

TextureUtil& TextureUtil::GetInstance() {
    // Deliberately never destroyed: the device objects may be gone at process exit.
    static TextureUtil* instance = new TextureUtil;
    return *instance;
}

TextureUtil::TextureUtil() : mLogger(GetLogger("v.TextureUtil")) {
    poco_notice(mLogger, "Init");
    mRenderTarget = std::make_unique<RenderTarget>();
    const Resources& registry = Resources::GetInstance();
    mVertexShader.reset(registry.CreateShader(kVertexShaderId));
    mCopyShader.reset(registry.CreateShader(kCopyShaderId));
    mCopyRectShader.reset(registry.CreateShader(kCopyRectShaderId));
    for (const auto& [shader, id] :
         {std::pair{mVertexShader.get(), kVertexShaderId}, std::pair{mCopyShader.get(), kCopyShaderId}}) {
        if (shader == nullptr) {
            poco_error_f1(mLogger, "Shader '%s' is missing; textures are neither cleared nor copied",
                          std::string(id));
        }
    }
    SetMatrix(kIdentity);

    mVertexFormat = std::make_unique<VertexFormat>();
    mVertexFormat->AddAttribute("a_position", VertexAttributeType::FLOAT2, VertexAttributeSemantic::POSITION,
                                0, false);
    mVertexFormat->AddAttribute("a_texcoord", VertexAttributeType::FLOAT2, VertexAttributeSemantic::TEXCOORD,
                                0, false);
    // Eight vertices of four floats, 16 bytes each, matching the two FLOAT2 attributes above. One
    // static buffer holds both orientations, and DrawQuad chooses between them by its start
    // vertex.
    mQuad = std::make_unique<VertexBuffer>(8, static_cast<std::int32_t>(sizeof(kQuad[0])),
                                           BufferUsage::STATIC, 0);
    auto* data = static_cast<float*>(mQuad->Lock(1));
    std::copy(&kQuad[0][0], &kQuad[0][0] + 32, data);
    mQuad->Unlock();

    // These point at objects owned by the members, so code that replaces such a member must also
    // update its entry here. The fragment slot is filled by UseShader before a copy draws.
    mDrawState.vertexFormat = mVertexFormat.get();
    mDrawState.shaders[kVertexSlot] = mVertexShader.get();
    mDrawState.vertexBuffers[0] = mQuad.get();
}

TextureUtil::~TextureUtil() = default;

// The shaders are fixed at construction, but the current context is looked up on every call, so
// the answer can change between operations.
bool TextureUtil::Ready() const {
    return mVertexShader != nullptr && mCopyShader != nullptr && RenderContext::GetCurrent() != nullptr;
}

void TextureUtil::SetMatrix(const std::array<float, 16>& matrix) {
    // The constructor calls this even when the vertex shader could not be made.
    if (mVertexShader != nullptr) {
        mVertexShader->SetParameterMat44("vs_pcs.mvp", matrix.data());
    }
}

// Draws with the attachment, fragment shader, blend state and matrix in force at the time, so a
// caller sets these first, as the copies do.
void TextureUtil::DrawQuad(int width, int height, bool flipped) {
    RenderContext* context = RenderContext::GetCurrent();
    if (context == nullptr) {
        return;
    }
    const std::int32_t* v = context->GetViewport();
    // The four values are copied, not the pointer kept, so the restore below does not depend on
    // what SetViewport does to the memory behind it.
    const std::array<std::int32_t, 4> saved = {v[0], v[1], v[2], v[3]};
    context->SetViewport(0, 0, width, height);
    {
        const TargetScope target(*context, mRenderTarget.get());
        // Four vertices drawn as a strip make two triangles. Starting at vertex 4 takes the
        // reversed quad, where the corner (-1, -1) reads v = 1 instead of 0.
        context->Draw(PrimitiveType::TRIANGLE_STRIP, flipped ? 4 : 0, 4, mDrawState, 1);
    }
    context->SetViewport(saved[0], saved[1], saved[2], saved[3]);
}

void TextureUtil::Clear(Texture2D* texture, const ColorRGBA& colour) {
    RenderContext* context = RenderContext::GetCurrent();
    // Ready is false without a current context, so the pointer fetched above is only dereferenced
    // when it is set.
    if (texture == nullptr || !Ready()) {
        return;
    }
    mRenderTarget->SetColorTexture(0, texture, true);
    const TargetScope target(*context, mRenderTarget.get());
    ClearState clear{};
    clear.flags = CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL;
    clear.color[0] = colour.r;
    clear.color[1] = colour.g;
    clear.color[2] = colour.b;
    clear.color[3] = colour.a;
    clear.depth = 1.0;
    clear.stencil = 0;
    // Every entry is set, because a channel that is masked out would keep its old content.
    for (bool& write : clear.colorMask) {
        write = true;
    }
    clear.depthWrite = false;
    clear.stencilWriteMask = 255;
    context->Clear(clear);
}

// Callers test Ready first, which guarantees that the copy shader used in place of null exists. A
// shader passed in must take its input through a parameter named "texture0".
void TextureUtil::UseShader(Texture2D* source, Shader* shader) {
    Shader* fragment = shader != nullptr ? shader : mCopyShader.get();
    fragment->SetParameterTexture("texture0", source);
    mDrawState.shaders[kFragmentSlot] = fragment;
}

void TextureUtil::Copy(Texture2D* source, Texture2D* destination, bool flipped) {
    if (source == nullptr || destination == nullptr || !Ready()) {
        return;
    }
    // The 2D copy shader at normalised coordinates gives the same pixels as sampling a rectangle
    // texture at pixel coordinates, and our textures are 2D textures on every back end.
    mRenderTarget->SetColorTexture(0, destination, true);
    UseShader(source, nullptr);
    DrawQuad(destination->GetWidth(), destination->GetHeight(), flipped);
}

void TextureUtil::CopyWithShader(Texture2D* source, Texture2D* destination, bool flipped, Shader* shader,
                                 const BlendState& blend) {
    if (source == nullptr || destination == nullptr || !Ready()) {
        return;
    }
    mDrawState.renderState.blend = blend;
    mRenderTarget->SetColorTexture(0, destination, true);
    UseShader(source, shader);
    DrawQuad(destination->GetWidth(), destination->GetHeight(), flipped);
}

void TextureUtil::CopyAtNaturalSize(Texture2D* source, Texture2D* destination, bool flipped, Shader* shader,
                                    const BlendState& blend, const glm::vec2& offset) {
    if (source == nullptr || destination == nullptr || !Ready()) {
        return;
    }
    mDrawState.renderState.blend = blend;
    mRenderTarget->SetColorTexture(0, destination, true);
    UseShader(source, shader);
    const auto dw = static_cast<float>(destination->GetWidth());
    const auto dh = static_cast<float>(destination->GetHeight());
    // Translation x scale: the quad scaled to the source's share of the destination, then moved.
    std::array<float, 16> matrix = kIdentity;
    // A source 256 pixels wide in a destination of 1024 gives 0.25, so the quad runs from -0.25 to
    // 0.25 and covers a quarter of the width, which is 256 pixels.
    matrix[0] = static_cast<float>(source->GetWidth()) / dw;
    matrix[5] = static_cast<float>(source->GetHeight()) / dh;
    // The viewport is 2 units across, so with a width of 1024 an offset of 2 becomes 2/1024 units,
    // or one pixel. Elements 12 and 13 hold the translation in column-major order.
    matrix[12] = offset.x / dw;
    matrix[13] = offset.y / dh;
    SetMatrix(matrix);
    DrawQuad(destination->GetWidth(), destination->GetHeight(), flipped);
    // Copy and CopyWithShader set no matrix and rely on finding the identity.
    SetMatrix(kIdentity);
}

} // namespace v
