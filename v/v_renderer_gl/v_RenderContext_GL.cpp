// The GL declarations come first: the window system's header must not bring its own.
#include <epoxy/gl.h>

#include "v_renderer_gl/v_Backend_GL.h"
#include "v_renderer_gl/v_GL_Tables.h"

#include "v_display/v_Display.h"
#include "v_render/v_Buffer.h"
#include "v_render/v_RenderTarget.h"
#include "v_render/v_Shader.h"
#include "v_render/v_Texture.h"
#include "v_render/v_TextureResource.h"
#include "v_settings/v_Log.h"

#include <GLFW/glfw3.h>
#include <Poco/Format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace v::V_GL_NS {

namespace {

// The desktop back ends have calls that OpenGL ES lacks, such as glDepthRange with doubles,
// GL_TIME_ELAPSED queries as used here and glGetTexImage. Code guarded by this constant is dropped
// at compile time for ES2 and ES3.
constexpr bool kDesktop = kBackend == GLBackend::GL2 || kBackend == GLBackend::GL3;
// These two back ends draw instanced through the core entry points and can dispatch compute work.
// GL2 and ES2 need an extension for instancing and pass Dispatch on to the base class.
constexpr bool kModern = kBackend == GLBackend::GL3 || kBackend == GLBackend::ES3;

// An object's address as a 64-bit integer, which the log lines print and the "window" property
// stores.
Poco::Int64 Identity(const void* object) {
    return static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(object));
}

// Makes a window's GL context current for the lifetime of the object when another one is,
// and restores that one afterwards. Releases reach every context of the device, and their GL
// calls must land in the context whose cache they keep in step.
class ScopedCurrent {
public:
    // A null window or one that is already current switches nothing, so nested use on the same
    // window costs no context change.
    explicit ScopedCurrent(GLFWwindow* window) : mPrevious(glfwGetCurrentContext()) {
        if (window != nullptr && window != mPrevious) {
            glfwMakeContextCurrent(window);
            mSwitched = true;
        }
    }
    // When no context was current before, mPrevious is null and this leaves the thread without one
    // again.
    ~ScopedCurrent() {
        if (mSwitched) {
            glfwMakeContextCurrent(mPrevious);
        }
    }
    // A copy would restore the previous context a second time, possibly after other code has made
    // a different one current.
    ScopedCurrent(const ScopedCurrent&) = delete;
    ScopedCurrent& operator=(const ScopedCurrent&) = delete;

private:
    GLFWwindow* mPrevious;
    bool mSwitched = false;
};

void EnableCap(GLenum cap, bool on) {
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
}

// OpenGL 2.1 has no framebuffer objects in its core, so GL2 goes through the
// EXT_framebuffer_object entry point. The name 0 is the window's own framebuffer in either case.
void SendBindFramebuffer(GLuint name) {
    if constexpr (kBackend == GLBackend::GL2) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, name);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, name);
    }
}

// OpenGL ES takes the range as floats only, so the doubles of the render state are narrowed there.
void SendDepthRange(double nearValue, double farValue) {
    if constexpr (kDesktop) {
        glDepthRange(nearValue, farValue);
    } else {
        glDepthRangef(static_cast<GLfloat>(nearValue), static_cast<GLfloat>(farValue));
    }
}

// GL component type of a vertex attribute type (five families of four).
GLenum AttributeComponentType(VertexAttributeType::Type type) {
    // The order of the table is the order of the families, and dividing by four drops the
    // component count: type 9 gives 9 / 4 = 2, GL_UNSIGNED_BYTE. A value past the fifth family
    // falls back to GL_FLOAT.
    static const GLenum kTypes[] = {GL_FLOAT, GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT};
    const int family = static_cast<int>(type) / 4;
    return family >= 0 && family < 5 ? kTypes[family] : GL_FLOAT;
}

// The GL type of an index of elementSize bytes. 0 stands for a size OpenGL has no index type for;
// Draw tests for it and refuses the draw.
GLenum IndexType(std::int32_t elementSize) {
    switch (elementSize) {
    case 1:
        return GL_UNSIGNED_BYTE;
    case 2:
        return GL_UNSIGNED_SHORT;
    case 4:
        return GL_UNSIGNED_INT;
    default:
        return 0;
    }
}

// Compares one half of a face's stencil state: the three operations with ops set, otherwise
// compare function, reference and mask. The halves match glStencilOpSeparate and
// glStencilFuncSeparate, so a change in one does not send the other again.
bool SameFace(const StencilFaceState& a, const StencilFaceState& b, bool ops) {
    if (ops) {
        return a.failOp == b.failOp && a.depthFailOp == b.depthFailOp && a.passOp == b.passOp;
    }
    return a.compare == b.compare && a.reference == b.reference && a.mask == b.mask;
}

// Sampler limits of the six stages, taken once from the first context that draws.
const std::array<std::int32_t, DrawState::kShaderSlots>&
StageSamplerLimits(const RenderDeviceCapabilities& caps) {
    // The order is that of the shader slots: index 0 is the vertex stage, 4 the fragment stage and
    // 5 the compute stage, as Draw and Dispatch use them. Being static, the values are not taken
    // again for a later context with other capabilities.
    static const std::array<std::int32_t, DrawState::kShaderSlots> limits = {
        caps.maxTextureUnitsVertex,   caps.maxTextureUnitsTessControl, caps.maxTextureUnitsTessEval,
        caps.maxTextureUnitsGeometry, caps.maxTextureUnitsFragment,    caps.maxTextureUnitsCompute};
    return limits;
}

} // namespace

PdrRenderContext::PdrRenderContext(PdrRenderDevice* device, const VarMap& parameters)
    : RenderContext(device, parameters) {
    // Drivers have 16 to 32 generic attributes; the bit masks hold up to 64.
    mAttributeCount = std::clamp(mCapabilities.maxVertexAttributes, 0, 64);
    mLogger = &GetLogger(Poco::format("v.%s.PdrRenderContext", std::string(GetGLBackendSpace(kBackend))));
    if (mLogger->debug()) {
        poco_debug_f(*mLogger, "CONSTRUCT: ID[%?d]", Identity(this));
    }
    // Comes last because Init logs and loops over mAttributeCount, which both have to be set by
    // then.
    Init();
}

// Teardown runs in a fixed order: the GL context is made current, the cached bindings,
// framebuffers and fence go while it still exists, and only then is the window destroyed.
PdrRenderContext::~PdrRenderContext() {
    if (mLogger->debug()) {
        poco_debug_f(*mLogger, "DESTRUCT: ID[%?d]", Identity(this));
    }
    mNativeContext->MakeCurrent();
    // Has to precede the reset of mNativeContext: ReleaseAll does its GL work only while
    // HasWindow() holds, and the framebuffer objects must be deleted in the context that made
    // them.
    ReleaseAll();
    DropFlushFence();
    // The GL context goes with its window, and with it the vertex-array object and queries.
    mNativeContext.reset();
    // Nothing may reach a destroyed context through the thread's slot.
    if (GetCurrent() == this) {
        SetCurrent(nullptr);
    }
}

// The cast holds because the constructor accepts nothing but a PdrRenderDevice. The result can be
// null, which is why drawing and upload paths test it.
PdrRenderDevice* PdrRenderContext::GetPdrDevice() const {
    return static_cast<PdrRenderDevice*>(mDevice);
}

// The gate in front of GL work: a native context whose window could not be made exists but has no
// GL context behind it.
bool PdrRenderContext::HasWindow() const {
    return mNativeContext != nullptr && mNativeContext->GetWindow() != nullptr;
}

// Makes the window with its GL context and brings the driver and the state cache to the same
// values. The setters below skip a call when the cache already holds the value, so a difference
// left here would persist until that value next changes.
void PdrRenderContext::Init() {
    if (mLogger->notice()) {
        poco_notice(*mLogger, "Init...");
    }
    SetCurrent(this);
    PdrRenderDevice* device = GetPdrDevice();
    // Objects are shared with the device's own context, so buffers, textures and programs made in
    // one are usable in the other. The constructor also makes the new context current, which the
    // GL calls further down depend on.
    mNativeContext = std::make_unique<PdrNativeRenderContext>(
        mParameters, device != nullptr ? device->GetNativeContext() : nullptr);
    mProperties["window"] = Identity(mNativeContext->GetWindow());
    if (mLogger->notice()) {
        poco_notice(*mLogger, "Init pipeline state...");
    }
    mDefaultFramebuffer = mNativeContext->GetFramebuffer();
    // A negative capability is raised to 0 first, as the conversion to size_t would turn it into a
    // huge count. With 0 units both vectors stay empty, and the texture paths test for that.
    const std::size_t units = static_cast<std::size_t>(std::max(mCapabilities.maxTextureUnits, 0));
    mUnitTextures.assign(units, nullptr);
    mUnitSamplers.assign(units, nullptr);
    // Without a window there is no GL context to set up; every frame is refused.
    if (HasWindow()) {
        // A core profile refuses to draw without a vertex-array object. One is bound here and
        // stays bound, so the attribute arrays and the index-buffer binding it records behave like
        // plain context state and can be cached as such.
        if constexpr (kBackend == GLBackend::GL3) {
            GLuint vertexArray = 0;
            glGenVertexArrays(1, &vertexArray);
            glBindVertexArray(vertexArray);
            mVertexArray = vertexArray;
        }
        if constexpr (kDesktop) {
            // Lets the vertex shader set the point size through gl_PointSize. OpenGL ES works that
            // way without a switch.
            glEnable(GL_PROGRAM_POINT_SIZE);
        }
        // Rows are packed without padding. With OpenGL's default alignment of 4, a row of three
        // RGB pixels would count as 12 bytes instead of 9, and uploads and read-back would run out
        // of step with the tightly packed memory.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);

        // The whole cached state once; the stencil state the driver starts with is the cached one.
        const RenderState& s = mState;
        glColorMask(s.colorMask[0], s.colorMask[1], s.colorMask[2], s.colorMask[3]);
        EnableCap(GL_BLEND, s.blend.enabled);
        glBlendFuncSeparate(kGLSrcBlendFactors[s.blend.srcColor], kGLDstBlendFactors[s.blend.dstColor],
                            kGLSrcBlendFactors[s.blend.srcAlpha], kGLDstBlendFactors[s.blend.dstAlpha]);
        glBlendEquationSeparate(kGLBlendEquations[s.blend.colorEquation],
                                kGLBlendEquations[s.blend.alphaEquation]);
        EnableCap(GL_DEPTH_TEST, s.depth.enabled);
        glDepthFunc(kGLCompareFunctions[s.depth.compare]);
        glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
        SendDepthRange(s.depthRangeNear, s.depthRangeFar);
        EnableCap(GL_CULL_FACE, s.cull.enabled);
        glCullFace(s.cull.cullBack ? GL_BACK : GL_FRONT);
        EnableCap(GL_SCISSOR_TEST, s.scissor.enabled);
        glScissor(s.scissor.x, s.scissor.y, s.scissor.width, s.scissor.height);
        EnableCap(GL_POLYGON_OFFSET_FILL, s.polygonOffset.enabled);
        glPolygonOffset(s.polygonOffset.factor, s.polygonOffset.units);

        // Sent directly, because UseProgram would skip the call when the cache already says that
        // no program is in use.
        mCurrentProgram = nullptr;
        glUseProgram(0);

        // These calls bypass SelectTextureUnit, so mActiveUnit does not follow them. Unit 0 is
        // made active again after the loop, before cached selection takes over.
        for (std::size_t unit = 0; unit < units; ++unit) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);

        // The viewport is read from the driver instead of being sent. ApplyViewport compares
        // against these pixels, so the first draw sends a viewport only if it differs from what
        // the context started with.
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        std::copy(viewport, viewport + 4, mViewportPixels);

        glClearColor(mClearColor[0], mClearColor[1], mClearColor[2], mClearColor[3]);
        SendClearDepth(mClearDepth);
        glClearStencil(mClearStencil);

        // The mask has one bit per attribute location, set while its array is enabled. Zero
        // matches the loop that disables them all.
        mAttributeArrays = 0;
        for (std::int32_t i = 0; i < mAttributeCount; ++i) {
            glDisableVertexAttribArray(static_cast<GLuint>(i));
        }
        mBoundFramebuffer = nullptr;

        if constexpr (kDesktop) {
            // Two queries take turns so that a frame is measured into one while the other holds
            // the result of the frame before. Query 0 gets the empty measurement because
            // mTimerIndex names the query the first End reads.
            if (mCapabilities.timerQuery) {
                mTimerIndex = 0;
                glGenQueries(2, mTimerQueries);
                // An empty measurement, so that the first End has a finished result to read.
                glBeginQuery(GL_TIME_ELAPSED, mTimerQueries[0]);
                glEndQuery(GL_TIME_ELAPSED);
            }
        }
    }
    if (mLogger->notice()) {
        poco_notice(*mLogger, "Init... DONE!");
    }
}

// The counterpart of SendDepthRange for the clear value: ES only has the float variant.
void PdrRenderContext::SendClearDepth(double depth) {
    if constexpr (kDesktop) {
        glClearDepth(depth);
    } else {
        glClearDepthf(static_cast<GLfloat>(depth));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Frames

bool PdrRenderContext::Begin() {
    // The thread's slot and the GL context are switched together, as later code uses GetCurrent()
    // to decide whether this context is already the current one. Both happen even when the frame
    // is then refused for lack of a window.
    SetCurrent(this);
    mNativeContext->MakeCurrent();
    // Without a window there is no GL context to draw with.
    if (!HasWindow()) {
        return false;
    }
    if constexpr (kDesktop) {
        if (mCapabilities.timerQuery && mGPUTiming) {
            // Measures into the query that End does not read this time. With mTimerIndex 0, this
            // frame goes into query 1 and End reads query 0; End then flips the index, so the next
            // frame goes into query 0 and query 1 is read.
            glBeginQuery(GL_TIME_ELAPSED, mTimerQueries[1 - mTimerIndex]);
            // Remembers that a query is open. mGPUTiming may be switched during the frame, and
            // ending a query that was not begun is a GL error.
            mTimerRunning = true;
        }
    }
    return true;
}

// Makes this context current again in the middle of a frame. Unlike Begin it starts no timer
// query; beginning a second one while the first is open would be an error.
void PdrRenderContext::Resume() {
    if (!HasWindow()) {
        return;
    }
    SetCurrent(this);
    mNativeContext->MakeCurrent();
}

void PdrRenderContext::End() {
    if (!HasWindow()) {
        return;
    }
    // Applies the render target set at this point, since setting one has no effect on the driver
    // until a draw, a clear or this call. With no target set, the window's framebuffer is bound
    // again.
    BindRenderTarget();
    if constexpr (kDesktop) {
        // Only a measurement this frame began is ended; the switch may have changed since.
        if (mTimerRunning) {
            mTimerRunning = false;
            glEndQuery(GL_TIME_ELAPSED);
            GLuint64 nanoseconds = 0;
            if constexpr (kBackend == GLBackend::GL2) {
                // OpenGL 2.1 has timer queries only as an extension, with its own entry point for
                // 64-bit results. Asking for GL_QUERY_RESULT waits until the result is there,
                // which reading the older of the two queries makes short or unnecessary.
                glGetQueryObjectui64vEXT(mTimerQueries[mTimerIndex], GL_QUERY_RESULT, &nanoseconds);
            } else {
                glGetQueryObjectui64v(mTimerQueries[mTimerIndex], GL_QUERY_RESULT, &nanoseconds);
            }
            mTimerIndex = 1 - mTimerIndex;
            // Nanoseconds to milliseconds: 16,600,000 becomes 16.6. The value belongs to the frame
            // measured before this one.
            mGPUFrameTime = static_cast<double>(nanoseconds) * 1e-6;
        }
    }
}

bool PdrRenderContext::CanPresentRects() {
    return HasWindow() && mNativeContext->CanCopySubBuffer();
}

// Shows the finished frame, either by swapping the whole window or by copying the rectangles
// handed over in mPresentRects. The rectangles are used up by one call, so a frame that sets none
// is swapped.
void PdrRenderContext::Present() {
    const std::optional<std::vector<Rectangle<int>>> rects = std::move(mPresentRects);
    // Moving from an optional leaves it holding an emptied vector, not nothing. Without the reset,
    // a next frame that set no rectangles would look like one with an empty list and copy nothing
    // at all.
    mPresentRects.reset();
    std::int32_t width = 0;
    std::int32_t height = 0;
    float scale = 1.0f;
    GetWindowMetrics(width, height, scale);
    // The driver learns a new window size only from a swap: rectangles are copied only while the
    // window keeps the size of the last one, and never reach past it. A resize the program has
    // not read yet may already size the driver's buffers (a copy past them is an error that ends
    // the process): the frame is swapped.
    const bool sameSize = width == mSwappedSize[0] && height == mSwappedSize[1] && scale == mSwappedScale;
    if (!rects || !CanPresentRects() || !sameSize || mNativeContext->HasUnreadConfigure()) {
        mNativeContext->SwapBuffers();
        // What the back buffer holds after a swap is undefined, so the next frame cannot build on
        // the pixels of this one.
        mBackBufferKept = false;
        // The size and scale that go with this swap are what sameSize compares against on later
        // calls. They are recorded here and not on the copy path, because only the swap lets the
        // driver take up a new size.
        mSwappedSize[0] = width;
        mSwappedSize[1] = height;
        mSwappedScale = scale;
        return;
    }
    if (GetCurrent() != this) {
        SetCurrent(this);
        mNativeContext->MakeCurrent();
    }
    for (const Rectangle<int>& rect : *rects) {
        // Within the window, in its pixels with the origin at the bottom left; a pixel that the
        // rectangle only partly covers is copied whole.
        const std::int64_t left = std::clamp<std::int64_t>(rect.x, 0, width);
        const std::int64_t top = std::clamp<std::int64_t>(rect.y, 0, height);
        // The sum is formed in 64 bits so that a large x plus width cannot overflow before it is
        // clamped. A rectangle at x -10 with width 30 in a window 100 wide becomes left 0 and
        // right 20.
        const std::int64_t right =
            std::clamp<std::int64_t>(static_cast<std::int64_t>(rect.x) + rect.w, 0, width);
        const std::int64_t bottom =
            std::clamp<std::int64_t>(static_cast<std::int64_t>(rect.y) + rect.h, 0, height);
        // Nothing is left of a rectangle that lies outside the window or has no area.
        if (right <= left || bottom <= top) {
            continue;
        }
        // Window units to pixels, rounded outwards. At scale 1.5 the edges 3 and 5 become 4.5 and
        // 7.5, hence pixels 4 and 8, so the copy covers the pixels on both partly covered edges.
        const auto pixel = [scale](std::int64_t units, bool up) {
            const float value = static_cast<float>(units) * scale;
            return static_cast<int>(up ? std::ceil(value) : std::floor(value));
        };
        const int x0 = pixel(left, false);
        const int x1 = pixel(right, true);
        // The top edge counts from the top and OpenGL from the bottom, so the bottom edge gives
        // the lower y. In a window 100 high at scale 1, top 10 and bottom 30 become y0 = 70 and y1
        // = 90.
        const int y0 = pixel(height - bottom, false);
        const int y1 = pixel(height - top, true);
        mNativeContext->CopySubBuffer(x0, y0, x1 - x0, y1 - y0);
    }
    // Copies leave the back buffer intact, so the next frame may redraw just what changes. This
    // also holds when every rectangle was skipped as empty.
    mBackBufferKept = true;
}

// Hands the commands issued so far to the GPU without waiting and leaves a fence behind them for
// IsFlushFinished to poll. At most one fence exists at a time; a second Flush replaces the first
// one's.
void PdrRenderContext::Flush() {
    if (!HasWindow()) {
        return;
    }
    SetCurrent(this);
    mNativeContext->MakeCurrent();
    DropFlushFence();
    if (mCapabilities.fenceSync) {
        // The fence has to be created before glFlush. The poll does not flush by itself, so a
        // fence still sitting in the command buffer might not be reached and would keep reporting
        // unfinished work.
        mFlushFence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
    glFlush();
}

// Polls the fence with a timeout of 0, so it returns at once either way. Without a fence, because
// nothing was flushed, fences are not supported or an earlier poll saw it finish, the answer is
// true.
bool PdrRenderContext::IsFlushFinished() {
    if (mFlushFence == nullptr) {
        return true;
    }
    if (GetCurrent() != this) {
        SetCurrent(this);
        mNativeContext->MakeCurrent();
    }
    // A failed wait is taken as finished: Present then waits as it would without fences.
    if (glClientWaitSync(static_cast<GLsync>(mFlushFence), 0, 0) == GL_TIMEOUT_EXPIRED) {
        return false;
    }
    DropFlushFence();
    return true;
}

// Deletes the fence if there is one. The callers make this context current first, as glDeleteSync
// needs a current context that knows the object.
void PdrRenderContext::DropFlushFence() {
    if (mFlushFence != nullptr) {
        glDeleteSync(static_cast<GLsync>(mFlushFence));
        mFlushFence = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The state cache

void PdrRenderContext::GetTargetMetrics(std::int32_t& height, float& scale) const {
    // A render target's size is already in pixels, hence scale 1. Only the height is handed out,
    // since ToPixels needs it to turn y over and has no use for the width.
    if (mRenderTarget != nullptr) {
        height = mRenderTarget->GetSize().second;
        scale = 1.0f;
        return;
    }
    std::int32_t width = 0;
    GetWindowMetrics(width, height, scale);
}

// Width and height are in window units, and scale is the number of framebuffer pixels per unit.
// Inside the application's frame the current Display supplies them; otherwise GLFW is asked about
// this context's own window, and without a window the size is 0 x 0 at scale 1.
void PdrRenderContext::GetWindowMetrics(std::int32_t& width, std::int32_t& height, float& scale) const {
    if (Display* display = Display::GetCurrent()) {
        width = display->GetWidth();
        height = display->GetHeight();
        scale = display->GetScale();
        return;
    }
    // Drawn outside the application's frame: this context's own window.
    int windowWidth = 0;
    int windowHeight = 0;
    int framebufferWidth = 0;
    int framebufferHeight = 0;
    GLFWwindow* window = mNativeContext != nullptr ? mNativeContext->GetWindow() : nullptr;
    if (window != nullptr) {
        glfwGetWindowSize(window, &windowWidth, &windowHeight);
        glfwGetFramebufferSize(window, &framebufferWidth, &framebufferHeight);
    }
    width = windowWidth;
    height = windowHeight;
    // A window 600 units high with a framebuffer of 1200 pixels gives 2. A height of 0 takes 1
    // instead of dividing by zero.
    scale =
        windowHeight > 0 ? static_cast<float>(framebufferHeight) / static_cast<float>(windowHeight) : 1.0f;
}

// Turns a rectangle with its origin at the top left into pixels with OpenGL's origin at the bottom
// left. In a window 600 high at scale 2, y 10 and h 100 give (600 - 10 - 100) * 2 = 980 for y and
// 200 for the height. Fractions are cut off.
void PdrRenderContext::ToPixels(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                std::int32_t out[4]) const {
    std::int32_t height = 0;
    float scale = 1.0f;
    GetTargetMetrics(height, scale);
    out[0] = static_cast<std::int32_t>(static_cast<float>(x) * scale);
    out[1] = static_cast<std::int32_t>(static_cast<float>(height - y - h) * scale);
    out[2] = static_cast<std::int32_t>(static_cast<float>(w) * scale);
    out[3] = static_cast<std::int32_t>(static_cast<float>(h) * scale);
}

// The comparison is made on the converted pixels, not on mViewport. A resized window or another
// render target changes the pixels although the viewport in units stayed the same, and this still
// notices it.
void PdrRenderContext::ApplyViewport() {
    std::int32_t pixels[4];
    ToPixels(mViewport[0], mViewport[1], mViewport[2], mViewport[3], pixels);
    if (!std::equal(pixels, pixels + 4, mViewportPixels)) {
        std::copy(pixels, pixels + 4, mViewportPixels);
        glViewport(pixels[0], pixels[1], pixels[2], pixels[3]);
    }
}

// Shared by draws and clears. The incoming rectangle is in window units while the cached one is in
// pixels, so the two can be compared only after conversion. The conversion depends on
// mRenderTarget, so the target must be set before this is called.
void PdrRenderContext::ApplyScissor(const ScissorState& scissor) {
    ScissorState& cached = mState.scissor;
    if (scissor.enabled != cached.enabled) {
        cached.enabled = scissor.enabled;
        EnableCap(GL_SCISSOR_TEST, scissor.enabled);
    }
    // The rectangle of a disabled scissor test is neither sent nor cached. The cache keeps the one
    // the driver has, and the next enabled scissor is compared with that.
    if (!scissor.enabled) {
        return;
    }
    std::int32_t pixels[4];
    ToPixels(scissor.x, scissor.y, scissor.width, scissor.height, pixels);
    if (pixels[0] != cached.x || pixels[1] != cached.y || pixels[2] != cached.width ||
        pixels[3] != cached.height) {
        cached.x = pixels[0];
        cached.y = pixels[1];
        cached.width = pixels[2];
        cached.height = pixels[3];
        glScissor(pixels[0], pixels[1], pixels[2], pixels[3]);
    }
}

// Sends the difference between the wanted state and mState, updating the cache alongside each
// call. Parameters of a feature that is switched off are left alone, and once it is on again they
// are compared with the last ones sent. Enumeration values index the constant tables directly, so
// they have to be within range.
void PdrRenderContext::ApplyRenderState(const RenderState& state) {
    RenderState& c = mState;

    const BlendState& blend = state.blend;
    if (blend.enabled != c.blend.enabled) {
        c.blend.enabled = blend.enabled;
        EnableCap(GL_BLEND, blend.enabled);
    }
    // Factors and equations matter only while blending is on. They are checked separately because
    // each group has its own GL call.
    if (blend.enabled) {
        if (blend.srcColor != c.blend.srcColor || blend.dstColor != c.blend.dstColor ||
            blend.srcAlpha != c.blend.srcAlpha || blend.dstAlpha != c.blend.dstAlpha) {
            c.blend.srcColor = blend.srcColor;
            c.blend.dstColor = blend.dstColor;
            c.blend.srcAlpha = blend.srcAlpha;
            c.blend.dstAlpha = blend.dstAlpha;
            glBlendFuncSeparate(kGLSrcBlendFactors[blend.srcColor], kGLDstBlendFactors[blend.dstColor],
                                kGLSrcBlendFactors[blend.srcAlpha], kGLDstBlendFactors[blend.dstAlpha]);
        }
        if (blend.colorEquation != c.blend.colorEquation || blend.alphaEquation != c.blend.alphaEquation) {
            c.blend.colorEquation = blend.colorEquation;
            c.blend.alphaEquation = blend.alphaEquation;
            glBlendEquationSeparate(kGLBlendEquations[blend.colorEquation],
                                    kGLBlendEquations[blend.alphaEquation]);
        }
    }

    if (state.depth.enabled != c.depth.enabled) {
        c.depth.enabled = state.depth.enabled;
        EnableCap(GL_DEPTH_TEST, state.depth.enabled);
    }
    if (state.depth.enabled && state.depth.compare != c.depth.compare) {
        c.depth.compare = state.depth.compare;
        glDepthFunc(kGLCompareFunctions[state.depth.compare]);
    }

    if (state.cull.enabled != c.cull.enabled) {
        c.cull.enabled = state.cull.enabled;
        EnableCap(GL_CULL_FACE, state.cull.enabled);
    }
    if (state.cull.enabled && state.cull.cullBack != c.cull.cullBack) {
        c.cull.cullBack = state.cull.cullBack;
        glCullFace(state.cull.cullBack ? GL_BACK : GL_FRONT);
    }

    // Goes through the same function as Clear, so both keep one cached rectangle.
    ApplyScissor(state.scissor);

    const PolygonOffsetState& offset = state.polygonOffset;
    if (offset.enabled != c.polygonOffset.enabled) {
        c.polygonOffset.enabled = offset.enabled;
        EnableCap(GL_POLYGON_OFFSET_FILL, offset.enabled);
    }
    // Written as "not equal" so that a NaN always counts as a change.
    if (offset.enabled &&
        (!(offset.factor == c.polygonOffset.factor) || !(offset.units == c.polygonOffset.units))) {
        c.polygonOffset.factor = offset.factor;
        c.polygonOffset.units = offset.units;
        glPolygonOffset(offset.factor, offset.units);
    }

    const StencilState& stencil = state.stencil;
    if (stencil.enabled != c.stencil.enabled) {
        c.stencil.enabled = stencil.enabled;
        EnableCap(GL_STENCIL_TEST, stencil.enabled);
    }
    if (stencil.enabled) {
        // Pairs the wanted state of each face with its cache entry, so one loop body serves front
        // and back. The index then selects GL_FRONT or GL_BACK.
        const std::pair<const StencilFaceState*, StencilFaceState*> faces[] = {
            {&stencil.front, &c.stencil.front}, {&stencil.back, &c.stencil.back}};
        for (int i = 0; i < 2; ++i) {
            const StencilFaceState& want = *faces[i].first;
            StencilFaceState& have = *faces[i].second;
            const GLenum face = i == 0 ? GL_FRONT : GL_BACK;
            if (!SameFace(want, have, true)) {
                have.failOp = want.failOp;
                have.depthFailOp = want.depthFailOp;
                have.passOp = want.passOp;
                glStencilOpSeparate(face, kGLStencilOperations[want.failOp],
                                    kGLStencilOperations[want.depthFailOp],
                                    kGLStencilOperations[want.passOp]);
            }
            // Checked apart from the operations above: a draw that changes just the reference
            // value sends one glStencilFuncSeparate for that face and nothing else.
            if (!SameFace(want, have, false)) {
                have.compare = want.compare;
                have.reference = want.reference;
                have.mask = want.mask;
                glStencilFuncSeparate(face, kGLCompareFunctions[want.compare], want.reference, want.mask);
            }
        }
    }

    // The write masks and the depth range have no enable switch of their own, so they are compared
    // every time. Clear changes the two masks in the same cache, and this is where the next draw
    // gets its own back.
    if (!std::equal(state.colorMask, state.colorMask + 4, c.colorMask)) {
        std::copy(state.colorMask, state.colorMask + 4, c.colorMask);
        glColorMask(c.colorMask[0], c.colorMask[1], c.colorMask[2], c.colorMask[3]);
    }
    if (state.depthWrite != c.depthWrite) {
        c.depthWrite = state.depthWrite;
        glDepthMask(c.depthWrite ? GL_TRUE : GL_FALSE);
    }
    if (state.depthRangeNear != c.depthRangeNear || state.depthRangeFar != c.depthRangeFar) {
        c.depthRangeNear = state.depthRangeNear;
        c.depthRangeFar = state.depthRangeFar;
        SendDepthRange(c.depthRangeNear, c.depthRangeFar);
    }
}

// Null stands for no program. The cache compares pointers, so a program has to pass through
// ForgetProgram before it goes away; a new one at the same address would otherwise be taken for
// the one in use.
void PdrRenderContext::UseProgram(PdrProgram* program) {
    if (program == mCurrentProgram) {
        return;
    }
    mCurrentProgram = program;
    glUseProgram(program != nullptr ? program->GetName() : 0);
}

// Binds to GL_ARRAY_BUFFER, which both vertex uploads and glVertexAttribPointer read from. Uploads
// of storage buffers borrow this binding too and so keep the cache correct.
void PdrRenderContext::BindVertexBuffer(PdrBuffer* buffer) {
    if (buffer == mBoundVertexBuffer) {
        return;
    }
    mBoundVertexBuffer = buffer;
    glBindBuffer(GL_ARRAY_BUFFER, buffer != nullptr ? buffer->GetName() : 0);
}

// In a core profile this binding belongs to the bound vertex-array object. The cache stays valid
// because the context keeps the single one bound in Init.
void PdrRenderContext::BindIndexBuffer(PdrBuffer* buffer) {
    if (buffer == mBoundIndexBuffer) {
        return;
    }
    mBoundIndexBuffer = buffer;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer != nullptr ? buffer->GetName() : 0);
}

// Null means the window's framebuffer, whose name was stored in mDefaultFramebuffer.
void PdrRenderContext::BindFramebuffer(PdrFramebuffer* framebuffer) {
    if (framebuffer == mBoundFramebuffer) {
        return;
    }
    mBoundFramebuffer = framebuffer;
    SendBindFramebuffer(framebuffer != nullptr ? framebuffer->GetName() : mDefaultFramebuffer);
}

// The active unit decides which unit later glBindTexture calls reach, so texture code has to come
// through here before it binds.
void PdrRenderContext::SelectTextureUnit(std::int32_t unit) {
    if (unit == mActiveUnit) {
        return;
    }
    mActiveUnit = unit;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
}

// Enables or disables one attribute array. An index out of range or an array already in the wanted
// state is left alone.
void PdrRenderContext::SetAttributeArray(std::int32_t index, bool enabled) {
    if (index < 0 || index >= mAttributeCount || IsAttributeArrayEnabled(index) == enabled) {
        return;
    }
    // Flipping is enough because the test above has established that the bit differs from the
    // wanted value. With index 3, a mask of 0001 becomes 1001.
    mAttributeArrays ^= std::uint64_t{1} << index;
    if (enabled) {
        glEnableVertexAttribArray(static_cast<GLuint>(index));
    } else {
        glDisableVertexAttribArray(static_cast<GLuint>(index));
    }
}

PdrTexture* PdrRenderContext::GetUnitTexture(std::int32_t unit) const {
    return unit >= 0 && static_cast<std::size_t>(unit) < mUnitTextures.size()
               ? mUnitTextures[static_cast<std::size_t>(unit)]
               : nullptr;
}

PdrSampler* PdrRenderContext::GetUnitSampler(std::int32_t unit) const {
    return unit >= 0 && static_cast<std::size_t>(unit) < mUnitSamplers.size()
               ? mUnitSamplers[static_cast<std::size_t>(unit)]
               : nullptr;
}

// The shift binds tighter than the &, so this tests the bit at index. The index is below
// mAttributeCount, at most 64, which keeps the shift within the 64-bit mask.
bool PdrRenderContext::IsAttributeArrayEnabled(std::int32_t index) const {
    return index >= 0 && index < mAttributeCount && (mAttributeArrays >> index & 1u) != 0;
}

// A lookup without side effects; BindRenderTarget is what creates the entry for a target.
PdrFramebuffer* PdrRenderContext::FindFramebuffer(RenderTarget* target) const {
    const auto it = mFramebuffers.find(target);
    return it == mFramebuffers.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------------------------------------
// Releases

void PdrRenderContext::ForgetBuffer(PdrBuffer* buffer) {
    // Clears a buffer out of the cached bindings before it goes away. Otherwise a later buffer at
    // the same address would look bound already, and its binding would be skipped. A buffer bound
    // nowhere here needs no context switch.
    if (!HasWindow() || (buffer != mBoundVertexBuffer && buffer != mBoundIndexBuffer)) {
        return;
    }
    ScopedCurrent current(mNativeContext->GetWindow());
    if (buffer == mBoundVertexBuffer) {
        BindVertexBuffer(nullptr);
    }
    if (buffer == mBoundIndexBuffer) {
        BindIndexBuffer(nullptr);
    }
}

void PdrRenderContext::ForgetProgram(PdrProgram* program) {
    // Comes before the window test because PrepareDraw reuses this pointer while the stages stay
    // the same. Cleared, it makes the next draw ask the device for a program again.
    if (program == mLastProgram) {
        mLastProgram = nullptr;
    }
    if (!HasWindow() || program != mCurrentProgram) {
        return;
    }
    ScopedCurrent current(mNativeContext->GetWindow());
    UseProgram(nullptr);
}

void PdrRenderContext::ForgetTexture(PdrTexture* texture) {
    if (!HasWindow() || texture == nullptr) {
        return;
    }
    // Every unit that holds it is cleared: a later texture made at the same address must not
    // pass for one that is bound.
    for (std::size_t unit = 0; unit < mUnitTextures.size(); ++unit) {
        if (mUnitTextures[unit] != texture) {
            continue;
        }
        // Created inside the loop so that the GL context is switched only when some unit really
        // holds the texture.
        ScopedCurrent current(mNativeContext->GetWindow());
        SelectTextureUnit(static_cast<std::int32_t>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
        mUnitTextures[unit] = nullptr;
    }
}

void PdrRenderContext::ForgetRenderTarget(RenderTarget* target) {
    const auto it = mFramebuffers.find(target);
    if (it == mFramebuffers.end()) {
        return;
    }
    // Framebuffer objects belong to one GL context: delete it in this one.
    ScopedCurrent current(HasWindow() ? mNativeContext->GetWindow() : nullptr);
    // The bound framebuffer is given up first: erasing destroys the object, and mBoundFramebuffer
    // must not be left pointing at it.
    if (it->second.get() == mBoundFramebuffer) {
        BindFramebuffer(nullptr);
    }
    mFramebuffers.erase(it);
}

// Returns the context to a state in which nothing is bound and drops its framebuffer objects. The
// destructor calls it before the window goes; after a call at another time the next draw binds
// what it needs again.
void PdrRenderContext::ReleaseAll() {
    if (mLogger->debug()) {
        poco_debug(*mLogger, "ReleaseAll...");
    }
    mLastProgram = nullptr;
    if (HasWindow()) {
        ScopedCurrent current(mNativeContext->GetWindow());
        // Arrays left enabled would point at deleted buffers in a later draw that does not use them.
        for (std::int32_t i = 0; i < mAttributeCount; ++i) {
            SetAttributeArray(i, false);
        }
        BindVertexBuffer(nullptr);
        BindIndexBuffer(nullptr);
        UseProgram(nullptr);
        for (std::size_t unit = 0; unit < mUnitTextures.size(); ++unit) {
            mUnitTextures[unit] = nullptr;
            mUnitSamplers[unit] = nullptr;
            SelectTextureUnit(static_cast<std::int32_t>(unit));
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        // Before the map is cleared, as that destroys the framebuffer objects and
        // mBoundFramebuffer may point at one of them.
        BindFramebuffer(nullptr);
        mFramebuffers.clear();
    }
    if (mLogger->debug()) {
        poco_debug(*mLogger, "ReleaseAll... DONE!");
    }
}

// ---------------------------------------------------------------------------------------------------------
// Render targets and drawing

void PdrRenderContext::EnsureCreated(PdrTexture* texture) {
    // Binds a texture that has not been uploaded yet, for uses that attach or refer to it without
    // sampling it. The last unit is borrowed because BindTextures fills units from 0 upwards, so
    // that one is the least likely to be in use.
    if (texture == nullptr || texture->IsUploaded() || mUnitTextures.empty()) {
        return;
    }
    const auto unit = static_cast<std::int32_t>(mUnitTextures.size() - 1);
    SelectTextureUnit(unit);
    texture->Bind();
    // Records what the borrowed unit now holds, so that BindTextures notices when a texture it
    // wants there has been displaced.
    mUnitTextures[static_cast<std::size_t>(unit)] = texture;
}

// Brings the bound framebuffer and its attachments in line with mRenderTarget, and returns false
// when nothing can be drawn into it. It runs for every draw and clear, which is how attachments
// changed on the target between draws are picked up.
bool PdrRenderContext::BindRenderTarget() {
    if constexpr (kDesktop) {
        // Switched off first, so that the conversion enabled for an sRGB target does not carry
        // over to the next target or to the window.
        glDisable(GL_FRAMEBUFFER_SRGB);
    }
    RenderTarget* target = mRenderTarget;
    if (target == nullptr) {
        if (mBoundFramebuffer != nullptr) {
            BindFramebuffer(nullptr);
        }
        return true;
    }
    PdrRenderDevice* device = GetPdrDevice();
    if (device == nullptr) {
        return false;
    }
    // The framebuffer object is made the first time this context uses the target. Each context
    // keeps its own map, because OpenGL does not share framebuffer objects between contexts as it
    // does textures.
    std::unique_ptr<PdrFramebuffer>& slot = mFramebuffers[target];
    if (slot == nullptr) {
        slot = std::make_unique<PdrFramebuffer>(device);
    }
    PdrFramebuffer* framebuffer = slot.get();
    BindFramebuffer(framebuffer);

    GLenum drawBuffers[RenderTarget::kColorSlots];
    GLsizei drawBufferCount = 0;
    // Limited both by what the framebuffer object offers and by the size of drawBuffers.
    const int slots = std::min(framebuffer->GetSlotCount(), RenderTarget::kColorSlots);
    for (int i = 0; i < slots; ++i) {
        Texture2D* handle = target->GetColorTexture(i);
        TextureResource* resource = handle != nullptr ? handle->GetResource() : nullptr;
        PdrTexture2D* texture = resource != nullptr ? device->GetTexture2D(resource) : nullptr;
        // Fragment output i goes to attachment i; a slot without an enabled texture is GL_NONE
        // (OpenGL ES accepts nothing else at that place) and the list ends at the last enabled slot.
        drawBuffers[i] = GL_NONE;
        // A slot without a texture is detached, so one left from an earlier configuration of the
        // target does not stay attached.
        if (texture == nullptr) {
            framebuffer->AttachColorTexture(i, nullptr);
            continue;
        }
        // A disabled slot keeps its texture attached but receives no output. With slots 0 and 2
        // enabled the list is attachment 0, GL_NONE, attachment 2, and the count is 3.
        if (target->IsColorTextureEnabled(i)) {
            drawBuffers[i] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
            drawBufferCount = i + 1;
        }
        EnsureCreated(texture);
        framebuffer->AttachColorTexture(i, texture);
        if constexpr (kDesktop) {
            // GL_FRAMEBUFFER_SRGB is one switch for the whole framebuffer, so a single attached
            // texture of this format turns it on. The driver then applies the conversion just to
            // attachments with an sRGB format.
            if (resource->GetFormat() == TextureFormat::SRGB8_ALPHA8) {
                glEnable(GL_FRAMEBUFFER_SRGB);
            }
        }
    }
    if constexpr (kDesktop) {
        // A target with depth only, for instance, has no colour output at all.
        if (drawBufferCount == 0) {
            glDrawBuffer(GL_NONE);
        } else {
            glDrawBuffers(drawBufferCount, drawBuffers);
        }
    } else if constexpr (kBackend == GLBackend::ES3) {
        glDrawBuffers(drawBufferCount, drawBuffers);
    }
    if constexpr (kBackend != GLBackend::ES2) {
        // Nothing is read through these framebuffers. Were a read buffer to name an empty
        // attachment, drivers could report a depth-only target as incomplete. ES2 has no such
        // call.
        glReadBuffer(GL_NONE);
    }

    Texture2D* depth = target->GetDepthTexture();
    // A target without depth passes null, which removes a depth texture attached earlier. A depth
    // texture on hardware without support for them is not attached.
    if (depth == nullptr || mCapabilities.textureDepth) {
        TextureResource* depthResource = depth != nullptr ? depth->GetResource() : nullptr;
        PdrTexture2D* depthTexture = depthResource != nullptr ? device->GetTexture2D(depthResource) : nullptr;
        EnsureCreated(depthTexture);
        framebuffer->AttachDepthTexture(depthTexture);
    }
    // One log line when a target becomes incomplete, not one per draw.
    const bool known = framebuffer->WasIncomplete();
    if (framebuffer->CheckComplete()) {
        return true;
    }
    if (!known) {
        poco_error_f(*mLogger, "Render target ID[%?d] is incomplete: nothing is drawn into it",
                     Identity(target));
    }
    return false;
}

// Walks the parameters one shader declares. Plain values are uploaded on the spot, so the callers
// put the program in use first, while textures are only gathered. PrepareDraw calls it once per
// stage with the same groups and binds them all together afterwards.
void PdrRenderContext::CollectParameters(PdrProgram* program, Shader* shader, std::int32_t samplerLimit,
                                         TextureGroups& groups, std::vector<TextureUse>* images) {
    PdrRenderDevice* device = GetPdrDevice();
    if (shader == nullptr || shader->GetResource() == nullptr) {
        return;
    }
    std::int32_t samplers = 0;
    for (const ShaderParameterDesc& desc : shader->GetResource()->GetParameters()) {
        ShaderParameter* value = shader->GetParameter(desc.id);
        PdrProgramParameter* record = program->FindParameter(desc);
        if (value == nullptr || record == nullptr) {
            continue;
        }
        switch (value->GetType()) {
        case ShaderParameterType::SAMPLER: {
            if (++samplers >= samplerLimit) {
                continue;
            }
            Texture* handle = value->GetTexture();
            PdrTexture* texture = handle != nullptr ? device->GetTexture(handle) : nullptr;
            if (texture != nullptr) {
                // The key joins the texture with a hash of its sampler state. Parameters that
                // sample the same texture in the same way land in one group and share a unit, even
                // across shader stages; the same texture with another sampler state gets a unit of
                // its own.
                groups[{texture, handle->GetSamplerState().Hash()}].push_back({handle, record});
            }
            break;
        }
        case ShaderParameterType::IMAGE:
            // Image parameters are collected only for Dispatch, and only where the capabilities
            // allow shader image access; draws pass null.
            if (images != nullptr && value->GetTexture() != nullptr) {
                images->push_back({value->GetTexture(), record});
            }
            break;
        default:
            record->CopyFrom(*value);
            program->UploadParameter(record);
            break;
        }
    }
}

// Sets up everything a draw needs apart from viewport and target: render state, program,
// parameters, textures and buffers, and last the attribute arrays. Draw has already made sure that
// there is a window and a device.
void PdrRenderContext::PrepareDraw(const DrawState& state) {
    PdrRenderDevice* device = GetPdrDevice();
    ApplyRenderState(state.renderState);

    // One entry per shader slot, null where the stage is not used. The whole array identifies the
    // program.
    PdrProgram::Stages stages = {};
    for (int i = 0; i < DrawState::kShaderSlots; ++i) {
        Shader* shader = state.shaders[i];
        stages[static_cast<std::size_t>(i)] =
            shader != nullptr ? device->GetShader(shader->GetResource()) : nullptr;
    }
    // Consecutive draws with the same shaders skip the device's program lookup. ForgetProgram and
    // ReleaseAll clear mLastProgram, which forces a new lookup even with equal stages.
    if (mLastProgram == nullptr || stages != mLastStages) {
        mLastStages = stages;
        mLastProgram = device->GetProgram(stages);
    }
    PdrProgram* program = mLastProgram;
    UseProgram(program);

    const auto& limits = StageSamplerLimits(mCapabilities);
    TextureGroups groups;
    for (int i = 0; i < DrawState::kShaderSlots; ++i) {
        CollectParameters(program, state.shaders[i], limits[static_cast<std::size_t>(i)], groups, nullptr);
    }
    // Waits until all stages are collected, so that a texture used by both the vertex and the
    // fragment shader takes up one unit.
    BindTextures(program, groups);

    if (state.indexBuffer != nullptr) {
        PdrBuffer* buffer = device->GetBuffer(state.indexBuffer);
        // Bound before the upload, because OpenGL writes into whichever buffer is bound to the
        // target.
        BindIndexBuffer(buffer);
        buffer->Upload(this, state.indexBuffer, GL_ELEMENT_ARRAY_BUFFER);
    } else if (mBoundIndexBuffer != nullptr) {
        BindIndexBuffer(nullptr);
    }

    // Collects the attribute locations this draw feeds, one bit each; the loop at the end compares
    // it with the arrays enabled now.
    std::uint64_t used = 0;
    if (const VertexFormat* format = state.vertexFormat) {
        for (int i = 0; i < format->GetAttributeCount(); ++i) {
            const VertexAttribute* attribute = format->GetAttribute(i);
            const std::int32_t stream = attribute->GetStream();
            VertexBuffer* vertices =
                stream >= 0 && stream < DrawState::kVertexStreams ? state.vertexBuffers[stream] : nullptr;
            const std::int32_t location = program->GetAttributeLocation(attribute->GetName());
            // Skipped when the program does not use the attribute, when its location is beyond the
            // tracked ones or when its stream has no buffer. Unless another attribute claims the
            // location, its array is disabled below, so it cannot read from an earlier draw's
            // buffer.
            if (location < 0 || location >= mAttributeCount || vertices == nullptr) {
                continue;
            }
            used |= std::uint64_t{1} << location;
            PdrBuffer* buffer = device->GetBuffer(vertices);
            BindVertexBuffer(buffer);
            buffer->Upload(this, vertices, GL_ARRAY_BUFFER);
            // OpenGL records the buffer bound to GL_ARRAY_BUFFER at this moment for the attribute,
            // so the right one has to be bound just before. The last argument is a byte offset in
            // that buffer despite its pointer type: with elements of 20 bytes and offset 12,
            // vertex 2 is read from byte 52.
            glVertexAttribPointer(
                static_cast<GLuint>(location), attribute->GetComponentCount(),
                AttributeComponentType(attribute->GetType()), attribute->IsNormalized() ? GL_TRUE : GL_FALSE,
                vertices->GetElementSize(),
                reinterpret_cast<const void*>(static_cast<std::intptr_t>(attribute->GetOffset())));
        }
    }
    // Only the arrays whose state differs, in index order.
    for (std::uint64_t changed = used ^ mAttributeArrays; changed != 0; changed &= changed - 1) {
        // Takes the lowest set bit, which the loop step then clears. With arrays 0011 enabled and
        // 0110 used, changed is 0101: array 0 is disabled and array 2 enabled. The loop condition
        // keeps 0 out of __builtin_ctzll, for which it is undefined.
        const auto index = static_cast<std::int32_t>(__builtin_ctzll(changed));
        SetAttributeArray(index, (used >> index & 1u) != 0);
    }
}

// Gives each group one texture unit, counting from 0, and writes that number into the group's
// sampler uniforms. The program must already be in use.
void PdrRenderContext::BindTextures(PdrProgram* program, const TextureGroups& groups) {
    PdrRenderDevice* device = GetPdrDevice();
    std::int32_t unit = 0;
    for (const auto& [key, uses] : groups) {
        // More groups than units: binding stops at the last unit and the rest stay unbound. One
        // log line for the context, not one per frame.
        if (static_cast<std::size_t>(unit) >= mUnitTextures.size()) {
            if (!mUnitShortageLogged) {
                mUnitShortageLogged = true;
                poco_warning_f(*mLogger, "%z textures need units, %z are available: the rest are not bound",
                               groups.size(), mUnitTextures.size());
            }
            break;
        }
        PdrTexture* texture = key.first;
        SelectTextureUnit(unit);
        PdrTexture*& bound = mUnitTextures[static_cast<std::size_t>(unit)];
        // Bound again when the unit holds another texture or when this one is marked dirty.
        if (texture->IsDirty() || bound != texture) {
            bound = texture;
            texture->Bind();
        }
        for (std::size_t i = 0; i < uses.size(); ++i) {
            uses[i].record->SetInt(unit);
            program->UploadParameter(uses[i].record);
            // The uses of a group agree in texture and sampler state, so the state is applied for
            // the first one only, while the unit number goes to each uniform.
            if (i != 0) {
                continue;
            }
            texture->ApplySamplerState(uses[i].handle);
            if (mCapabilities.textureSampler) {
                // A sampler object bound to a unit overrides the texture's own parameters there.
                // That lets one texture be sampled in two ways in the same draw, through two
                // units.
                PdrSampler* sampler = device->GetSampler(uses[i].handle->GetSamplerState());
                PdrSampler*& boundSampler = mUnitSamplers[static_cast<std::size_t>(unit)];
                if (sampler != boundSampler) {
                    boundSampler = sampler;
                    sampler->Bind(static_cast<std::uint32_t>(unit));
                }
            }
        }
        // Cleared after the first group that binds the texture. If a second group uses it with
        // another sampler state, the comparison with that unit's cached texture decides whether it
        // has to be bound there.
        texture->SetDirty(false);
        ++unit;
    }
}

// Draws count vertices or indices starting at first, instances times where instancing is
// available. Missing vertex or fragment shaders (slots 0 and 4), a missing window or device and an
// unusable render target end the call before anything is drawn or counted.
void PdrRenderContext::Draw(PrimitiveType::Type primitive, int first, int count, const DrawState& state,
                            int instances) {
    if (state.shaders[0] == nullptr || state.shaders[4] == nullptr) {
        if (mLogger->debug()) {
            poco_debug(*mLogger, "Draw: No vertex/fragment shader set. Bailing!");
        }
        return;
    }
    if (!HasWindow() || GetPdrDevice() == nullptr) {
        return;
    }
    ApplyViewport();
    // Has to come before PrepareDraw: preparing an attachment may borrow the last texture unit,
    // and afterwards that would displace a texture bound for this very draw.
    if (!BindRenderTarget()) {
        return;
    }
    PrepareDraw(state);

    const GLenum mode = GLPrimitiveType(kBackend, primitive);
    const IndexBuffer* indices = state.indexBuffer;
    // An index buffer without elements counts as none, and first and count then refer to vertices.
    if (indices != nullptr && indices->GetCount() > 0) {
        const GLenum type = IndexType(indices->GetElementSize());
        if (type == 0) {
            poco_error(*mLogger, "Index buffer elements of unsupported size!");
            return;
        }
        // With an index buffer bound, OpenGL takes this pointer as a byte offset into it: first 6
        // with two-byte indices gives 12.
        const void* offset =
            reinterpret_cast<const void*>(static_cast<std::intptr_t>(first) * indices->GetElementSize());
        // GL3 and ES3 draw instanced in every case, also for a single instance. GL2 and ES2 do so
        // through an extension, and without it the instance count has no effect.
        if constexpr (kModern) {
            glDrawElementsInstanced(mode, count, type, offset, instances);
        } else if constexpr (kBackend == GLBackend::GL2) {
            if (mCapabilities.instancingDraw) {
                glDrawElementsInstancedARB(mode, count, type, offset, instances);
            } else {
                glDrawElements(mode, count, type, offset);
            }
        } else {
            if (mCapabilities.instancingDraw) {
                glDrawElementsInstancedEXT(mode, count, type, offset, instances);
            } else {
                glDrawElements(mode, count, type, offset);
            }
        }
    } else {
        if constexpr (kModern) {
            glDrawArraysInstanced(mode, first, count, instances);
        } else if constexpr (kBackend == GLBackend::GL2) {
            if (mCapabilities.instancingDraw) {
                glDrawArraysInstancedARB(mode, first, count, instances);
            } else {
                glDrawArrays(mode, first, count);
            }
        } else {
            if (mCapabilities.instancingDraw) {
                glDrawArraysInstancedEXT(mode, first, count, instances);
            } else {
                glDrawArrays(mode, first, count);
            }
        }
    }
    // Counts the elements of one instance, not multiplied by the instances. A negative count adds
    // 0, as it would wrap round in the unsigned total.
    mElementsThisFrame += static_cast<std::uint64_t>(std::max(count, 0));
    mCommandsThisFrame += 1;
}

// Clears the current target within the scissor rectangle. OpenGL applies scissor and write masks
// to a clear as it does to a draw, so they are sent first, through the same cache; the next draw
// compares against it and restores its own values.
void PdrRenderContext::Clear(const ClearState& state) {
    if (!HasWindow()) {
        return;
    }
    ApplyViewport();
    if (!BindRenderTarget()) {
        return;
    }
    ApplyScissor(state.scissor);
    bool* mask = mState.colorMask;
    if (!std::equal(state.colorMask, state.colorMask + 4, mask)) {
        std::copy(state.colorMask, state.colorMask + 4, mask);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
    }
    if (state.depthWrite != mState.depthWrite) {
        mState.depthWrite = state.depthWrite;
        glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
    }
    // The clear values are cached apart from the render state, as draws do not use them. The flags
    // then decide which of them take effect.
    if (!std::equal(state.color, state.color + 4, mClearColor)) {
        std::copy(state.color, state.color + 4, mClearColor);
        glClearColor(mClearColor[0], mClearColor[1], mClearColor[2], mClearColor[3]);
    }
    if (state.depth != mClearDepth) {
        mClearDepth = state.depth;
        SendClearDepth(mClearDepth);
    }
    if (state.stencil != mClearStencil) {
        mClearStencil = state.stencil;
        glClearStencil(mClearStencil);
    }
    glClear(GLClearMask(state.flags));
    mCommandsThisFrame += 1;
}

void PdrRenderContext::Dispatch(const DispatchState& state) {
    if constexpr (!kModern) {
        RenderContext::Dispatch(state);
    } else {
        PdrRenderDevice* device = GetPdrDevice();
        Shader* compute = state.computeShader;
        if (!mCapabilities.shaderCompute || compute == nullptr || device == nullptr || !HasWindow()) {
            return;
        }
        PdrProgram::Stages stages = {};
        // Only the compute slot is filled. mLastStages and mLastProgram stay untouched, so a draw
        // after the dispatch can still reuse its program without a lookup, and UseProgram switches
        // back to it.
        stages[5] = device->GetShader(compute->GetResource());
        PdrProgram* program = device->GetProgram(stages);
        UseProgram(program);

        TextureGroups groups;
        std::vector<TextureUse> images;
        CollectParameters(program, compute, StageSamplerLimits(mCapabilities)[5], groups,
                          mCapabilities.textureShaderStore ? &images : nullptr);
        GLuint imageUnit = 0;
        for (const TextureUse& image : images) {
            Texture* handle = image.handle;
            PdrTexture* texture = device->GetTexture(handle);
            if (texture == nullptr) {
                continue;
            }
            // Done before BindTextures for the same reason as in Draw: it may borrow the last
            // unit.
            EnsureCreated(texture);
            static const GLenum kAccess[] = {GL_READ_ONLY, GL_WRITE_ONLY, GL_READ_WRITE};
            // The handle's access codes 0, 1 and 2 index the table, and a larger one is treated as
            // read-only.
            const GLenum access =
                handle->GetImageAccess() < 3 ? kAccess[handle->GetImageAccess()] : GL_READ_ONLY;
            glBindImageTexture(imageUnit, texture->GetName(), handle->GetImageLevel(), GL_FALSE, 0, access,
                               GetGLInternalFormat(handle->GetFormat()));
            // Only desktop OpenGL lets a program choose an image's unit by setting the uniform.
            // OpenGL ES takes it from the binding in the shader's layout qualifier, so there the
            // bindings have to follow the order in which the images are collected.
            if constexpr (kBackend == GLBackend::GL3) {
                image.record->SetInt(static_cast<std::int32_t>(imageUnit));
                program->UploadParameter(image.record);
            }
            // Counted only for images that were bound; one without a texture leaves no gap in the
            // numbering.
            ++imageUnit;
        }
        BindTextures(program, groups);
        if (mCapabilities.bufferShaderStore) {
            for (int i = 0; i < DispatchState::kStorageBuffers; ++i) {
                Buffer* storage = state.storageBuffers[i];
                if (storage == nullptr) {
                    continue;
                }
                PdrBuffer* buffer = device->GetBuffer(storage);
                // The upload goes through the vertex-buffer binding, so the cache covers it. The
                // buffer is then attached to the storage binding point with the same number as its
                // slot; an empty slot leaves its binding point as it was.
                BindVertexBuffer(buffer);
                buffer->Upload(this, storage, GL_ARRAY_BUFFER);
                glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(i), buffer->GetName());
            }
        }
        glDispatchCompute(static_cast<GLuint>(state.groupsX), static_cast<GLuint>(state.groupsY),
                          static_cast<GLuint>(state.groupsZ));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Buffers and texture pixels

void PdrRenderContext::UpdateVertexBuffer(VertexBuffer* buffer) {
    // Uploads now instead of at the next draw that uses the buffer. It is bound through the cache,
    // so a draw that follows may find it bound already.
    PdrRenderDevice* device = GetPdrDevice();
    if (buffer == nullptr || device == nullptr || !HasWindow()) {
        return;
    }
    PdrBuffer* platform = device->GetBuffer(buffer);
    BindVertexBuffer(platform);
    platform->Upload(this, buffer, GL_ARRAY_BUFFER);
}

void PdrRenderContext::UpdateIndexBuffer(IndexBuffer* buffer) {
    PdrRenderDevice* device = GetPdrDevice();
    if (buffer == nullptr || device == nullptr || !HasWindow()) {
        return;
    }
    PdrBuffer* platform = device->GetBuffer(buffer);
    BindIndexBuffer(platform);
    platform->Upload(this, buffer, GL_ELEMENT_ARRAY_BUFFER);
}

// Makes a unit that holds the resource's texture active, so that the pixel calls after it reach
// that texture. Null means there is nothing to work on: no resource, device, window or texture
// unit.
PdrTexture2D* PdrRenderContext::SelectPixelTexture(TextureResource* resource) {
    PdrRenderDevice* device = GetPdrDevice();
    if (resource == nullptr || device == nullptr || !HasWindow() || mUnitTextures.empty()) {
        return nullptr;
    }
    PdrTexture2D* texture = device->GetTexture2D(resource);
    // A texture that some unit holds already is used where it is, which leaves the other bindings
    // in place.
    const auto found = std::find(mUnitTextures.begin(), mUnitTextures.end(), texture);
    if (found != mUnitTextures.end()) {
        SelectTextureUnit(static_cast<std::int32_t>(found - mUnitTextures.begin()));
        return texture;
    }
    // Otherwise the last unit is borrowed and the cache told about it, as in EnsureCreated.
    const auto unit = static_cast<std::int32_t>(mUnitTextures.size() - 1);
    SelectTextureUnit(unit);
    texture->Bind();
    mUnitTextures[static_cast<std::size_t>(unit)] = texture;
    return texture;
}

// Here pixels holds just the rectangle, its rows following each other without padding as set in
// Init. UpdateTextureRegion is the variant that takes the rectangle out of a whole image.
void PdrRenderContext::UpdateTexture(TextureResource* resource, int level, int x, int y, int width,
                                     int height, TextureFormat::Type format, const void* pixels) {
    if (SelectPixelTexture(resource) == nullptr) {
        return;
    }
    glTexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, GetGLPixelFormat(format),
                    GetGLPixelType(format), pixels);
}

void PdrRenderContext::UpdateTextureRegion(TextureResource* resource, int level, int x, int y, int width,
                                           int height, TextureFormat::Type format, const void* image) {
    if (resource == nullptr || image == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0) {
        return;
    }
    // The image has rows of the resource's width in pixels of the transfer format; the driver
    // reads up to the rectangle's last pixel, which must lie inside the resource's copy.
    const std::int64_t pixelBytes = GetGLPixelBytes(format);
    const std::int64_t rowBytes = static_cast<std::int64_t>(resource->GetWidth()) * pixelBytes;
    // The byte just after the rectangle's last pixel. In an 8 pixel wide image of 4 bytes per
    // pixel, a 4 x 2 rectangle at x 2, y 3 ends at (3 + 2 - 1) * 32 + (2 + 4) * 4 = 152. The
    // 64-bit sums keep large coordinates from overflowing.
    const std::int64_t end = (static_cast<std::int64_t>(y) + height - 1) * rowBytes +
                             (static_cast<std::int64_t>(x) + width) * pixelBytes;
    // Only the resource's own copy has a size known here, so the end is tested for that one alone.
    // For other memory the caller has to supply enough rows.
    const bool fromCopy = image == resource->GetPixels().data;
    if (pixelBytes <= 0 || static_cast<std::int64_t>(x) + width > resource->GetWidth() ||
        (fromCopy && static_cast<std::uint64_t>(end) > resource->GetPixels().size)) {
        poco_error_f(*mLogger, "UpdateTextureRegion: rectangle outside the pixels of RES['%s']",
                     resource->GetId());
        return;
    }
    if (SelectPixelTexture(resource) == nullptr) {
        return;
    }
    const GLenum pixelFormat = GetGLPixelFormat(format);
    const GLenum pixelType = GetGLPixelType(format);
    if constexpr (kDesktop) {
        // The driver finds the rectangle inside the whole image by itself, given the row length
        // and how many rows and pixels to skip, so one call is enough.
        glPixelStorei(GL_UNPACK_SKIP_ROWS, y);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, x);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, resource->GetWidth());
        glTexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, pixelFormat, pixelType, image);
        // Set back to 0 because these values belong to the context: UpdateTexture and other
        // uploads count on tightly packed rows starting at the pointer they pass.
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
        // No unpack row length before ES 3: one row at a time.
        const unsigned char* start = static_cast<const unsigned char*>(image) +
                                     static_cast<std::int64_t>(y) * rowBytes +
                                     static_cast<std::int64_t>(x) * pixelBytes;
        // Start points at the rectangle's first pixel, and each step moves on by a whole image
        // row, not by the rectangle's width.
        for (int r = 0; r < height; ++r) {
            glTexSubImage2D(GL_TEXTURE_2D, level, x, y + r, width, 1, pixelFormat, pixelType,
                            start + r * rowBytes);
        }
    }
}

// Reads level 0 back into a new buffer with the resource's channel count, one byte per channel.
// The caller owns the buffer; null means that the texture could not be selected.
Poco::Buffer<unsigned char>* PdrRenderContext::ReadTexture(TextureResource* resource) {
    if constexpr (!kDesktop) {
        return RenderContext::ReadTexture(resource);
    } else {
        if (SelectPixelTexture(resource) == nullptr) {
            return nullptr;
        }
        const std::int64_t width = std::max(resource->GetWidth(), 0);
        const std::int64_t height = std::max(resource->GetHeight(), 0);
        const std::int64_t channels = std::max(resource->GetChannels(), 0);
        // The driver writes pixels of its pixel format, which need not have as many
        // components as the resource claims: read those, then keep the resource's share.
        const std::int64_t read = GetGLPixelComponents(resource->GetFormat());
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * read), 0);
        // Always asks for one byte per component, whatever the resource's own type, which is what
        // the vector is sized for. The pack alignment of 1 set in Init matters here: padded rows
        // would be written past its end.
        glGetTexImage(GL_TEXTURE_2D, 0, GetGLPixelFormat(resource->GetFormat()), GL_UNSIGNED_BYTE,
                      pixels.data());
        auto* result = new Poco::Buffer<unsigned char>(static_cast<std::size_t>(width * height * channels));
        unsigned char* out = result->begin();
        const std::int64_t kept = std::min(read, channels);
        for (std::int64_t row = 0; row < height; ++row) {
            // The rows are turned over: with a height of 4, row 0 of the result comes from row 3
            // of what the driver wrote.
            const unsigned char* source = pixels.data() + (height - 1 - row) * width * read;
            unsigned char* target = out + row * width * channels;
            // With equal component counts a row can be copied as one block.
            if (read == channels) {
                std::memcpy(target, source, static_cast<std::size_t>(width * channels));
                continue;
            }
            for (std::int64_t px = 0; px < width; ++px) {
                std::memcpy(target + px * channels, source + px * read, static_cast<std::size_t>(kept));
                // Channels the driver did not deliver become 0. With 1 component read and 4
                // channels wanted, one byte is copied and three are zeroed; with 4 read and 3
                // wanted, the fourth is dropped and nothing is zeroed.
                std::memset(target + px * channels + kept, 0, static_cast<std::size_t>(channels - kept));
            }
        }
        return result;
    }
}

} // namespace v::V_GL_NS
