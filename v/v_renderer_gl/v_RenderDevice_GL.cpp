// The GL declarations come first: the window system's header must not bring its own.
#include <epoxy/gl.h>

#include "v_renderer_gl/v_Backend_GL.h"
#include "v_renderer_gl/v_GL_InfoLog.h"

#include "v_render/v_Buffer.h"
#include "v_render/v_Texture.h"
#include "v_settings/v_Log.h"

#include <GLFW/glfw3.h>
#include <Poco/Format.h>
#include <Poco/String.h>
#include <Poco/StringTokenizer.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <unordered_set>

namespace v::V_GL_NS {

namespace {

const std::string kBanner(80, '/');

// The address goes out as a signed 64-bit number because the log formats and the "window" property
// take an integer, not a pointer.
Poco::Int64 DeviceLogIdentity(const void* object) {
    return static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(object));
}

// The back end is fixed at compile time by kBackend, so the same source gives each back end its
// own logger names.
std::string Space() {
    return GetGLBackendSpace(kBackend);
}

// A driver string; a query the driver does not answer reads as "".
std::string GetGLString(GLenum name) {
    // glGetString answers null on an error, for example an unknown name or no current context.
    // Building a std::string from null is undefined, so that case becomes an empty string here.
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

// The extension names of the indexed list, joined by single spaces.
std::string GetIndexedExtensions() {
    // count starts at 0 so that a query the driver rejects, which leaves the variable untouched,
    // gives an empty list and no loop pass.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    std::string joined;
    for (GLint i = 0; i < count; ++i) {
        const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (i > 0) {
            joined += ' ';
        }
        if (name != nullptr) {
            joined += reinterpret_cast<const char*>(name);
        }
    }
    return joined;
}

// Space-separated extension names as a set of whole, trimmed, non-empty tokens.
std::unordered_set<std::string> SplitExtensions(const std::string& text) {
    // Whole tokens matter because extension names can be prefixes of one another: a substring
    // search for GL_EXT_texture would also hit GL_EXT_texture_array, while a set lookup does not.
    std::unordered_set<std::string> names;
    Poco::StringTokenizer tokens(text, " ",
                                 Poco::StringTokenizer::TOK_IGNORE_EMPTY | Poco::StringTokenizer::TOK_TRIM);
    for (const std::string& token : tokens) {
        names.insert(token);
    }
    return names;
}

// Fixes the meaning of a stage index throughout this code: 0 vertex, 1 tessellation control, 2
// tessellation evaluation, 3 geometry, 4 fragment, 5 compute. The index is not checked here, so
// callers must pass 0 to 5.
GLenum StageType(int stage) {
    static const GLenum kTypes[RenderDevice::kStageCount] = {
        GL_VERTEX_SHADER,   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
        GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};
    return kTypes[stage];
}

// The message for a stage this device cannot run, or "" when it can.
std::string UnsupportedStageMessage(const RenderDeviceCapabilities& caps, int stage) {
    // Both tessellation stages hang on one capability. Stages 0 and 4, vertex and fragment, fall
    // through to the empty string on every back end.
    if ((stage == 1 || stage == 2) && !caps.shaderTessellation) {
        return "ERROR: 0:0: tessellation shader stages not supported!";
    }
    if (stage == 3 && !caps.shaderGeometry) {
        return "ERROR: 0:0: geometry shader stage not supported!";
    }
    if (stage == 5 && !caps.shaderCompute) {
        return "ERROR: 0:0: compute shader stage not supported!";
    }
    return std::string();
}

// Compiles one stage; on failure the driver's log (when it has one) goes to log. The
// shader is returned in shader either way (0 when none could be made).
bool CompileStage(int stage, const std::string& source, std::string& log, GLuint& shader) {
    // The caller owns the shader name and must delete it on failure as well. If no shader could be
    // made the name is 0, status keeps GL_FALSE and the function reports failure; glDeleteShader
    // ignores 0.
    shader = glCreateShader(StageType(stage));
    const GLchar* text = source.c_str();
    // The length is passed along, so GL reads exactly that many characters instead of looking for
    // a terminator.
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) {
        return true;
    }
    const std::string driverLog = GLShaderInfoLog(shader);
    // An empty driver log leaves the caller's text as it was, so a failure can come back without
    // any new message.
    if (!driverLog.empty()) {
        log = driverLog;
    }
    return false;
}

// The extensions and version the loader found at its last run.
struct LoaderState {
    std::unordered_set<std::string> extensions;
    int major = 0;
    int minor = 0;
};

// One state for this back end, made on first use and overwritten by every run of LoadFunctions.
// Devices copy what they need into their capabilities during Init.
LoaderState& Loader() {
    static LoaderState state;
    return state;
}

// Makes the device's hidden context current while the device deletes GL objects when no
// context is current on the calling thread, and leaves none current again afterwards.
class ShareGroupCurrent {
public:
    explicit ShareGroupCurrent(PdrNativeRenderContext* native) {
        // A context that is already current is left alone and used for the deletions. The switch
        // happens only when there is none and the hidden window exists, so the object may also do
        // nothing at all.
        if (glfwGetCurrentContext() == nullptr && native != nullptr && native->GetWindow() != nullptr) {
            native->MakeCurrent();
            mSwitched = true;
        }
    }
    // Only a switch made by this object is undone. It must therefore outlive the deletions it
    // covers: declare it before the erase or clear, in the same scope.
    ~ShareGroupCurrent() {
        if (mSwitched) {
            glfwMakeContextCurrent(nullptr);
        }
    }
    ShareGroupCurrent(const ShareGroupCurrent&) = delete;
    ShareGroupCurrent& operator=(const ShareGroupCurrent&) = delete;

private:
    bool mSwitched = false;
};

// Framebuffer entry points: OpenGL 2.1 reaches framebuffer objects through the extension.
GLuint GenFramebuffer() {
    // Stays 0 if the driver makes no name. Framebuffer objects are not shared between contexts, so
    // the name is good only in the context that is current now.
    GLuint name = 0;
    if constexpr (kBackend == GLBackend::GL2) {
        glGenFramebuffersEXT(1, &name);
    } else {
        glGenFramebuffers(1, &name);
    }
    return name;
}

// Must run with the context current in which the name was generated, since another context may use
// the same number for a different framebuffer.
void DeleteFramebuffer(GLuint name) {
    if constexpr (kBackend == GLBackend::GL2) {
        glDeleteFramebuffersEXT(1, &name);
    } else {
        glDeleteFramebuffers(1, &name);
    }
}

// Acts on the framebuffer bound at the time of the call and always attaches mipmap level 0. A name
// of 0 detaches whatever was at that attachment point.
void FramebufferTexture(GLenum attachment, GLenum target, GLuint name) {
    if constexpr (kBackend == GLBackend::GL2) {
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, target, name, 0);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, name, 0);
    }
}

// Whether a cached texture still belongs to the front-end object it is keyed by: a texture made
// for a resource or handle that died keeps the dead object's address as its key.
bool IsMadeFor(const PdrTexture2D& texture, const TextureResource* resource) {
    return texture.GetResource() == resource;
}

// Array and cube textures are keyed by their handle, where 2D textures are keyed by their
// resource. GetOrCreate picks the overload from the map's key type.
bool IsMadeFor(const PdrTexture2DArray& texture, const Texture2DArray* handle) {
    return texture.GetHandle() == handle;
}

bool IsMadeFor(const PdrTextureCube& texture, const TextureCube* handle) {
    return texture.GetHandle() == handle;
}

} // namespace

namespace sys {

// Reads the extension set and version of the current context into the loader state. It must run
// with a context current and before IsExtensionSupported or the version getters are asked.
bool LoadFunctions() {
    LoaderState& state = Loader();
    // Cleared before the first check, so a failed run leaves no extensions and version 0.0 rather
    // than the answers of an earlier context.
    state = LoaderState();
    if (glfwGetCurrentContext() == nullptr) {
        return false;
    }
    // Core profiles of desktop GL no longer answer glGetString for GL_EXTENSIONS, so the GL3 and
    // ES3 back ends read the list name by name. The other two split the one long string.
    const bool indexed = kBackend == GLBackend::GL3 || kBackend == GLBackend::ES3;
    if (indexed) {
        if (glfwGetProcAddress("glGetIntegerv") == nullptr || glfwGetProcAddress("glGetStringi") == nullptr) {
            return false;
        }
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            // A null name is skipped, so the set can hold fewer names than count.
            if (name != nullptr) {
                state.extensions.insert(reinterpret_cast<const char*>(name));
            }
        }
    } else {
        if (glfwGetProcAddress("glGetString") == nullptr) {
            return false;
        }
        state.extensions = SplitExtensions(GetGLString(GL_EXTENSIONS));
    }
    // GL_MAJOR_VERSION and GL_MINOR_VERSION exist only from OpenGL 3.0 on, so the GL2 back end
    // parses the version string instead. On OpenGL ES neither branch runs and both numbers stay 0;
    // Init parses them there itself.
    if (kBackend == GLBackend::GL2) {
        ParseGLVersionString(GetGLString(GL_VERSION), state.major, state.minor);
    } else if (kBackend == GLBackend::GL3) {
        GLint major = 0;
        GLint minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        state.major = major;
        state.minor = minor;
    }
    return true;
}

// The match is exact and case-sensitive, and false for every name until LoadFunctions has
// succeeded.
bool IsExtensionSupported(const std::string& name) {
    return Loader().extensions.count(name) != 0;
}

int GetMajorVersion() {
    return Loader().major;
}

int GetMinorVersion() {
    return Loader().minor;
}

} // namespace sys

// Sets the feature flags from the version and the extension test alone, without a GL call. Flags
// that a back end's case does not mention keep the value they came in with, so caps should arrive
// freshly constructed.
void FillCapabilityFlags(RenderDeviceCapabilities& caps, int major, int minor,
                         const std::function<bool(const std::string&)>& has) {
    switch (kBackend) {
    case GLBackend::GL2:
        caps.framebufferObject = has("GL_EXT_framebuffer_object");
        caps.textureDepth = true;
        caps.textureArray = has("GL_EXT_texture_array");
        caps.textureSwizzle = has("GL_EXT_texture_swizzle");
        caps.textureSampler = has("GL_ARB_sampler_objects");
        caps.textureStorage = has("GL_ARB_texture_storage");
        caps.instancingDraw = has("GL_ARB_draw_instanced");
        caps.timerQuery = has("GL_EXT_timer_query");
        caps.fenceSync = has("GL_ARB_sync");
        break;
    case GLBackend::GL3:
        caps.framebufferObject = true;
        caps.textureDepth = true;
        caps.textureArray = true;
        // Core since OpenGL 3.3. Version 3.3 passes by its minor number and 4.0 by its major one,
        // although its minor is 0; 3.2 passes only with the extension. The tests further down
        // follow the same pattern with 2 as the minor number.
        caps.textureSwizzle = major > 3 || minor >= 3 || has("GL_ARB_texture_swizzle");
        caps.textureSampler = has("GL_ARB_sampler_objects");
        caps.textureStorage = has("GL_ARB_texture_storage");
        caps.textureShaderStore = has("GL_ARB_shader_image_load_store");
        // Both extensions are needed: with only one of them the flag stays false.
        caps.bufferStorage = has("GL_ARB_buffer_storage") && has("GL_ARB_invalidate_subdata");
        caps.bufferShaderStore = has("GL_ARB_shader_storage_buffer_object");
        caps.instancingDraw = true;
        caps.shaderGeometry = major > 3 || minor >= 2;
        caps.shaderTessellation = has("GL_ARB_tessellation_shader");
        caps.shaderCompute = has("GL_ARB_compute_shader");
        caps.shaderSpirv = has("GL_ARB_gl_spirv");
        caps.timerQuery = has("GL_ARB_timer_query");
        caps.fenceSync = major > 3 || minor >= 2 || has("GL_ARB_sync");
        break;
    // The smallest set: texture arrays, swizzles, sampler objects and fences are not set here,
    // whatever the driver offers.
    case GLBackend::ES2:
        caps.framebufferObject = true;
        caps.textureDepth = has("GL_OES_depth_texture");
        caps.textureStorage = has("GL_EXT_texture_storage");
        caps.instancingDraw = has("GL_EXT_draw_instanced");
        break;
    case GLBackend::ES3:
        // Only the minor number matters here: every such context is OpenGL ES 3.x.
        caps.framebufferObject = true;
        caps.textureDepth = true;
        caps.textureArray = true;
        caps.textureSwizzle = true;
        caps.textureSampler = true;
        caps.textureStorage = minor >= 1 || has("GL_EXT_texture_storage");
        caps.textureShaderStore = minor >= 1;
        caps.bufferShaderStore = minor >= 1;
        caps.instancingDraw = true;
        // On 3.0 and 3.1 either the EXT or the OES name is enough; from 3.2 on the stage is core.
        caps.shaderGeometry = minor >= 2 || has("GL_EXT_geometry_shader") || has("GL_OES_geometry_shader");
        caps.shaderTessellation =
            minor >= 2 || has("GL_EXT_tessellation_shader") || has("GL_OES_tessellation_shader");
        caps.shaderCompute = minor >= 1;
        caps.fenceSync = true;
        break;
    }
    // Set after the switch, so these four apply to every back end; multisample is off whatever the
    // driver reports.
    caps.multisample = false;
    caps.debugMarker = has("GL_EXT_debug_marker");
    caps.debugLabel = has("GL_EXT_debug_label");
    caps.debugOutput = has("GL_KHR_debug");
}

// The key handed to the base class is the one the factory is registered under, so both must come
// from GetGLBackendKey.
PdrRenderDevice::PdrRenderDevice() : RenderDevice(GetGLBackendKey(kBackend)) {
    mLogger = &GetLogger(Poco::format("v.%s.PdrRenderDevice", Space()));
    if (mLogger->debug()) {
        poco_debug_f(*mLogger, "CONSTRUCT: ID[%?d]", DeviceLogIdentity(this));
    }
    Init();
}

PdrRenderDevice::~PdrRenderDevice() {
    if (mLogger->debug()) {
        poco_debug_f(*mLogger, "DESTRUCT: ID[%?d]", DeviceLogIdentity(this));
    }
    // GL objects are deleted while a context of their share group is current; then the
    // hidden context goes.
    if (mNativeContext != nullptr) {
        // With the hidden context current, the guard inside ReleaseAll finds a context and does
        // not switch. The context itself is reset last, because deleting GL objects needs one.
        mNativeContext->MakeCurrent();
    }
    ReleaseAll();
    mNativeContext.reset();
}

// Brings the device up in a fixed order: hidden context, loader, driver strings, limits, version,
// feature flags. Each step reads what the earlier ones left behind. A failed loader run ends the
// process, as does a GL2 driver without framebuffer objects.
void PdrRenderDevice::Init() {
    const bool notice = mLogger->notice();
    if (notice) {
        poco_notice(*mLogger, "Init...");
    }
    // Comes before everything else: LoadFunctions fails when no context is current, and every GL
    // query below needs one.
    mNativeContext = std::make_unique<PdrNativeRenderContext>(VarMap(), nullptr);
    mProperties["api"] = std::string(IsGLES(kBackend) ? "ES" : "GL");

    if (!sys::LoadFunctions()) {
        poco_fatal(*mLogger, IsGLES(kBackend) ? "LoadFunctions failed" : "gl::sys::LoadFunctions failed");
        std::exit(1);
    }
    mProperties["window"] = DeviceLogIdentity(mNativeContext->GetWindow());

    // These strings are kept, not just logged: VERSION and SHADING_LANGUAGE_VERSION are parsed
    // further down.
    mInformation["VERSION"] = GetGLString(GL_VERSION);
    mInformation["VENDOR"] = GetGLString(GL_VENDOR);
    mInformation["RENDERER"] = GetGLString(GL_RENDERER);
    mInformation["SHADING_LANGUAGE_VERSION"] = GetGLString(GL_SHADING_LANGUAGE_VERSION);
    const bool indexed = kBackend == GLBackend::GL3 || kBackend == GLBackend::ES3;
    mInformation["EXTENSIONS"] = indexed ? GetIndexedExtensions() : GetGLString(GL_EXTENSIONS);

    if (notice) {
        poco_notice(*mLogger, kBanner);
        for (const char* key : {"VERSION", "VENDOR", "RENDERER", "SHADING_LANGUAGE_VERSION"}) {
            poco_notice_f(*mLogger, "%-25s: %s", std::string(key), mInformation[key]);
        }
        poco_notice(*mLogger, kBanner);
    }

    // Limits. A query the context does not know leaves its entry at 0.
    RenderDeviceCapabilities& caps = mCapabilities;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, caps.maxViewportDims);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.maxTextureSize);
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &caps.maxCubeMapTextureSize);
    if (kBackend != GLBackend::ES3) {
        glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &caps.maxTextureUnits);
    }
    glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &caps.maxTextureUnitsVertex);
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &caps.maxTextureUnitsFragment);
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &caps.maxVertexAttributes);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &caps.maxRenderbufferSize);
    if (kBackend == GLBackend::GL3 || kBackend == GLBackend::ES3) {
        glGetIntegerv(GL_MAX_TESS_CONTROL_TEXTURE_IMAGE_UNITS, &caps.maxTextureUnitsTessControl);
        glGetIntegerv(GL_MAX_TESS_EVALUATION_TEXTURE_IMAGE_UNITS, &caps.maxTextureUnitsTessEval);
        glGetIntegerv(GL_MAX_GEOMETRY_TEXTURE_IMAGE_UNITS, &caps.maxTextureUnitsGeometry);
        glGetIntegerv(GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS, &caps.maxTextureUnitsCompute);
        glGetIntegerv(GL_MAX_SAMPLES, &caps.maxSamples);
        glGetIntegerv(GL_MAX_DRAW_BUFFERS, &caps.maxDrawBuffers);
        glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &caps.textureArrayMaxLayers);
    }
    if (kBackend == GLBackend::ES2) {
        caps.maxDrawBuffers = 1;
    }
    // On OpenGL ES the fragment stage's limit serves as the total, replacing the combined count
    // that ES2 asked for above. With 16 fragment units and 32 combined ones, maxTextureUnits ends
    // up as 16.
    if (IsGLES(kBackend)) {
        caps.maxTextureUnits = caps.maxTextureUnitsFragment;
    }

    // Version numbers.
    int major = 0;
    int minor = 0;
    // The loader leaves its version at 0.0 on OpenGL ES, so here the numbers come from the version
    // string. On desktop GL they are the ones LoadFunctions found.
    if (IsGLES(kBackend)) {
        ParseGLESVersionString(mInformation["VERSION"], major, minor);
    } else {
        major = sys::GetMajorVersion();
        minor = sys::GetMinorVersion();
    }
    mProperties["majorversion"] = major;
    mProperties["minorversion"] = minor;
    if (mLogger->debug()) {
        poco_debug_f(*mLogger, "Parsed version: %?d.%?d", major, minor);
    }
    if (kBackend != GLBackend::ES2) {
        const int shadingVersion = ParseShadingLanguageVersion(mInformation["SHADING_LANGUAGE_VERSION"],
                                                               kBackend == GLBackend::ES3 ? 18 : 0);
        mProperties["shadingversion"] = shadingVersion;
        if (mLogger->debug()) {
            poco_debug_f(*mLogger, "Parsed shadingLanguageVersion: %?d", shadingVersion);
        }
    }

    // Extensions: the loader answers on desktop GL; OpenGL ES reads its own token list.
    std::function<bool(const std::string&)> hasExtension = sys::IsExtensionSupported;
    std::unordered_set<std::string> tokens;
    if (IsGLES(kBackend)) {
        Poco::StringTokenizer list(GetGLString(GL_EXTENSIONS), " ",
                                   Poco::StringTokenizer::TOK_IGNORE_EMPTY | Poco::StringTokenizer::TOK_TRIM);
        if (notice) {
            poco_notice(*mLogger, "OpenGL ES Extensions:");
            poco_notice(*mLogger, kBanner);
        }
        for (const std::string& token : list) {
            tokens.insert(token);
            if (notice) {
                poco_notice(*mLogger, token);
            }
        }
        if (notice) {
            poco_notice(*mLogger, kBanner);
        }
        // The lambda refers to the local token set, so it must not be kept beyond Init. It is used
        // only by the call to FillCapabilityFlags below.
        hasExtension = [&tokens](const std::string& name) { return tokens.count(name) != 0; };
    }
    FillCapabilityFlags(caps, major, minor, hasExtension);

    // Runs after the flags are filled, because both checks read them. The layer limit is asked for
    // only when the array extension is there; otherwise the entry is not written.
    if (kBackend == GLBackend::GL2) {
        if (caps.textureArray) {
            glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &caps.textureArrayMaxLayers);
        }
        // Fatal because this back end's framebuffer helpers call the extension's entry points
        // without a further check.
        if (!caps.framebufferObject) {
            poco_fatal(*mLogger, "FRAMEBUFFER OBJECT NOT SUPPORTED!");
            std::exit(1);
        }
        glGetIntegerv(GL_MAX_DRAW_BUFFERS, &caps.maxDrawBuffers);
        glGetIntegerv(GL_MAX_SAMPLES, &caps.maxSamples);
    }

    LogCapabilities(*mLogger);
    if (notice) {
        poco_notice(*mLogger, kBanner);
        poco_notice(*mLogger, "Init... DONE!");
    }
}

// The caller's entries win over the defaults and entries it leaves out keep their default, so the
// context sees a merged map. The defaults themselves are copied and stay unchanged.
RenderContext* PdrRenderDevice::CreateRenderContext(const VarMap& parameters) {
    VarMap merged = RenderDevice::DefaultContextParameters;
    for (const auto& entry : parameters) {
        merged[entry.first] = entry.second;
    }
    return new PdrRenderContext(this, merged);
}

// Returns the GL buffer to use now for a front-end buffer, making its ring on first use. The ring
// lets new contents go to another GL buffer than the one used by the latest draws.
PdrBuffer* PdrRenderDevice::GetBuffer(Buffer* buffer) {
    auto it = mBuffers.find(buffer);
    if (it == mBuffers.end()) {
        BufferRing ring;
        // The update mode is the number of GL buffers in the ring; 0 or less still gives one, so
        // the modulo below never divides by zero.
        ring.count = buffer->GetUpdateMode() > 0 ? buffer->GetUpdateMode() : 1;
        for (std::uint32_t i = 0; i < ring.count; ++i) {
            ring.buffers.push_back(std::make_unique<PdrBuffer>(this, buffer));
        }
        it = mBuffers.emplace(buffer, std::move(ring)).first;
        return it->second.buffers[0].get();
    }
    BufferRing& ring = it->second;
    if (buffer->IsDirty()) {
        // Every call made while the buffer is dirty moves on by one. With a count of 3 the index
        // runs 0, 1, 2, 0; with a count of 1 it stays at 0. Asking twice before the dirty mark is
        // gone therefore skips a buffer.
        ring.current = (ring.current + 1) % ring.count;
    }
    return ring.buffers[ring.current].get();
}

// Looks without side effects: unlike GetBuffer it neither makes a ring nor moves one on.
const PdrRenderDevice::BufferRing* PdrRenderDevice::FindBufferRing(const Buffer* buffer) const {
    const auto it = mBuffers.find(buffer);
    return it == mBuffers.end() ? nullptr : &it->second;
}

// Shared lookup for shaders, programs, textures and samplers. An unknown key gets an empty slot
// first, which make then fills, so make runs once per key until the entry is erased. The cache
// keeps ownership and callers get a plain pointer.
template <typename Map, typename Make>
auto* PdrRenderDevice::GetOrCreate(Map& cache, const typename Map::key_type& key, Make&& make) {
    auto& slot = cache[key];
    using Object = typename Map::mapped_type::element_type;
    // Decided at compile time, since IsMadeFor exists only for the texture classes; for shaders,
    // programs and samplers this block is not compiled.
    if constexpr (std::is_base_of_v<PdrTexture, Object>) {
        if (slot != nullptr && !IsMadeFor(*slot, key)) {
            // Made for a front-end object that died without a release and whose address was reused.
            ForgetTexture(slot.get());
            slot.reset();
        }
    }
    if (slot == nullptr) {
        slot = make();
    }
    return slot.get();
}

PdrShader* PdrRenderDevice::GetShader(ShaderResource* resource) {
    if (resource == nullptr) {
        return nullptr;
    }
    return GetOrCreate(mShaders, resource, [&] { return std::make_unique<PdrShader>(this, resource); });
}

PdrShader* PdrRenderDevice::FindShader(const ShaderResource* resource) const {
    const auto it = mShaders.find(resource);
    return it == mShaders.end() ? nullptr : it->second.get();
}

// The key is the whole array of stage pointers, so two stage sets that differ in a single entry
// get separate programs. It holds raw addresses, which is why ReleaseShader must erase every
// program that names a shader.
PdrProgram* PdrRenderDevice::GetProgram(const std::array<PdrShader*, 6>& stages) {
    return GetOrCreate(mPrograms, stages, [&] { return std::make_unique<PdrProgram>(stages); });
}

// Tells every context to drop its use of the texture. Call it before the texture is destroyed, or
// a context's unit table would keep a dangling pointer.
void PdrRenderDevice::ForgetTexture(PdrTexture* texture) {
    for (RenderContext* context : mContexts) {
        static_cast<PdrRenderContext*>(context)->ForgetTexture(texture);
    }
}

PdrTexture2D* PdrRenderDevice::GetTexture2D(TextureResource* resource) {
    if (resource == nullptr) {
        return nullptr;
    }
    return GetOrCreate(mTextures2D, resource, [&] { return std::make_unique<PdrTexture2D>(this, resource); });
}

PdrTexture2D* PdrRenderDevice::FindTexture2D(const TextureResource* resource) const {
    const auto it = mTextures2D.find(resource);
    return it == mTextures2D.end() ? nullptr : it->second.get();
}

PdrTexture2DArray* PdrRenderDevice::GetTexture2DArray(Texture2DArray* handle) {
    if (handle == nullptr) {
        return nullptr;
    }
    return GetOrCreate(mTexturesArray, handle,
                       [&] { return std::make_unique<PdrTexture2DArray>(this, handle); });
}

PdrTextureCube* PdrRenderDevice::GetTextureCube(TextureCube* handle) {
    if (handle == nullptr) {
        return nullptr;
    }
    return GetOrCreate(mTexturesCube, handle, [&] { return std::make_unique<PdrTextureCube>(this, handle); });
}

// Picks the cache by the handle's kind. 2D handles go through their resource, so several handles
// on one resource share a GL texture, while array and cube handles each have their own.
PdrTexture* PdrRenderDevice::GetTexture(Texture* handle) {
    if (handle == nullptr) {
        return nullptr;
    }
    switch (handle->GetKind()) {
    case TextureKind::TEXTURE_2D:
        // A handle whose resource died has nothing to upload from.
        return GetTexture2D(static_cast<Texture2D*>(handle)->GetResource());
    case TextureKind::TEXTURE_2D_ARRAY:
        return GetTexture2DArray(static_cast<Texture2DArray*>(handle));
    case TextureKind::TEXTURE_CUBE:
        return GetTextureCube(static_cast<TextureCube*>(handle));
    }
    return nullptr;
}

// Keyed by the hash of the state, so asking again with an equal state returns the same sampler
// object.
PdrSampler* PdrRenderDevice::GetSampler(const SamplerState& state) {
    return GetOrCreate(mSamplers, state.Hash(), [&] { return std::make_unique<PdrSampler>(this, state); });
}

void PdrRenderDevice::ReleaseBuffer(const Buffer* buffer) {
    const auto it = mBuffers.find(buffer);
    if (it == mBuffers.end()) {
        return;
    }
    // Made only once the buffer is known to be cached, so a release of an unknown buffer never
    // touches the current context. It stays in force until after the erase, which destroys the
    // platform buffers.
    ShareGroupCurrent current(mNativeContext.get());
    for (const auto& platform : it->second.buffers) {
        // All buffers of the ring are forgotten, not just the current one, since a context may
        // still have an earlier one recorded as bound.
        for (RenderContext* context : mContexts) {
            static_cast<PdrRenderContext*>(context)->ForgetBuffer(platform.get());
        }
    }
    mBuffers.erase(it);
}

void PdrRenderDevice::ReleaseVertexBuffer(VertexBuffer* buffer) {
    ReleaseBuffer(buffer);
}

void PdrRenderDevice::ReleaseIndexBuffer(IndexBuffer* buffer) {
    ReleaseBuffer(buffer);
}

void PdrRenderDevice::ReleaseVertexFormat(VertexFormat*) {
    // Vertex formats have no GL object of their own.
}

// Framebuffers live in the contexts, not in the device, because GL does not share them. The device
// therefore only passes the word on and deletes nothing itself.
void PdrRenderDevice::ReleaseRenderTarget(RenderTarget* target) {
    for (RenderContext* context : mContexts) {
        static_cast<PdrRenderContext*>(context)->ForgetRenderTarget(target);
    }
}

void PdrRenderDevice::ReleaseShader(ShaderResource* resource) {
    const auto found = mShaders.find(resource);
    if (found == mShaders.end()) {
        return;
    }
    ShareGroupCurrent current(mNativeContext.get());
    PdrShader* shader = found->second.get();
    // Programs go before the shader, as their keys hold its address. A shader used in three
    // programs takes all three with it, each first forgotten by every context.
    for (auto it = mPrograms.begin(); it != mPrograms.end();) {
        const auto& stages = it->first;
        if (std::find(stages.begin(), stages.end(), shader) == stages.end()) {
            ++it;
            continue;
        }
        for (RenderContext* context : mContexts) {
            static_cast<PdrRenderContext*>(context)->ForgetProgram(it->second.get());
        }
        // erase returns the next entry, so the loop must not advance the iterator here as well.
        // The stages reference is dead from this point on.
        it = mPrograms.erase(it);
    }
    mShaders.erase(found);
}

// Common path for the three texture caches: find, make a context current, let the contexts forget
// the texture, then erase, which destroys it. An unknown key is ignored.
template <typename Cache, typename Key>
void PdrRenderDevice::ReleaseCachedTexture(Cache& cache, const Key* key) {
    const auto it = cache.find(key);
    if (it == cache.end()) {
        return;
    }
    ShareGroupCurrent current(mNativeContext.get());
    ForgetTexture(it->second.get());
    cache.erase(it);
}

void PdrRenderDevice::ReleaseTexture(TextureResource* resource) {
    ReleaseCachedTexture(mTextures2D, resource);
}

void PdrRenderDevice::ReleaseTextureHandle(Texture* handle) {
    if (handle == nullptr) {
        return;
    }
    // Found by address alone: the handle is being destroyed.
    if (handle->GetKind() == TextureKind::TEXTURE_2D_ARRAY) {
        ReleaseCachedTexture(mTexturesArray, static_cast<const Texture2DArray*>(handle));
    } else if (handle->GetKind() == TextureKind::TEXTURE_CUBE) {
        ReleaseCachedTexture(mTexturesCube, static_cast<const TextureCube*>(handle));
    }
}

void PdrRenderDevice::ReleaseAll() {
    if (mLogger->debug()) {
        poco_debug(*mLogger, "ReleaseAll...");
    }
    ShareGroupCurrent current(mNativeContext.get());
    // The contexts let go first, while the objects they point to still exist. Only then are the
    // caches emptied.
    for (RenderContext* context : mContexts) {
        static_cast<PdrRenderContext*>(context)->ReleaseAll();
    }
    mBuffers.clear();
    // Cleared before the shaders, because the programs' keys hold shader pointers.
    mPrograms.clear();
    mShaders.clear();
    mTextures2D.clear();
    mTexturesArray.clear();
    mTexturesCube.clear();
    mSamplers.clear();
    if (mLogger->debug()) {
        poco_debug(*mLogger, "ReleaseAll... DONE!");
    }
}

// Compiles one source as a trial and keeps nothing. A false result normally comes with a message
// in log, either one of the fixed ones below or the driver's.
bool PdrRenderDevice::TestCompileShader(int stage, const std::string& source, std::string& log) {
    if (source.empty()) {
        log = "ERROR: 0:0: empty source string!";
        return false;
    }
    // Must come before CompileStage, which uses the stage as a table index without checking it.
    if (stage < 0 || stage >= kStageCount) {
        log = "ERROR: 0:0: unknown shader stage!";
        return false;
    }
    const std::string unsupported = UnsupportedStageMessage(mCapabilities, stage);
    if (!unsupported.empty()) {
        log = unsupported;
        return false;
    }
    GLuint shader = 0;
    const bool compiled = CompileStage(stage, source, log, shader);
    // Runs on success and failure alike, as CompileStage hands over the shader in both cases.
    glDeleteShader(shader);
    return compiled;
}

// Compiles, links and validates a whole program as a trial. Stages are taken in index order and
// the first failure ends it, so at most one entry of logs is written. linkLog is written only when
// all stages compiled but linking or validating failed.
bool PdrRenderDevice::TestLinkProgram(const StageSources& sources, StageSources& logs, std::string& linkLog) {
    const GLuint program = glCreateProgram();
    for (int stage = 0; stage < kStageCount; ++stage) {
        const std::string& source = sources[static_cast<std::size_t>(stage)];
        std::string& log = logs[static_cast<std::size_t>(stage)];
        // Vertex and fragment sources must be there; an empty source for one of the other stages
        // just leaves that stage out.
        const bool required = stage == 0 || stage == 4;
        if (source.empty()) {
            if (required) {
                log = "ERROR: 0:0: empty source string!";
                glDeleteProgram(program);
                return false;
            }
            continue;
        }
        const std::string unsupported = UnsupportedStageMessage(mCapabilities, stage);
        if (!unsupported.empty()) {
            log = unsupported;
            glDeleteProgram(program);
            return false;
        }
        GLuint shader = 0;
        if (!CompileStage(stage, source, log, shader)) {
            glDeleteShader(shader);
            glDeleteProgram(program);
            return false;
        }
        glAttachShader(program, shader);
        // GL only marks an attached shader for deletion and frees it together with the program, so
        // from here on deleting the program is enough on every exit.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) {
        // Validation checks the program against the GL state of the moment, so it can fail for a
        // program that linked. Both must succeed, and status is reused for the second answer.
        glValidateProgram(program);
        glGetProgramiv(program, GL_VALIDATE_STATUS, &status);
        if (status == GL_TRUE) {
            glDeleteProgram(program);
            return true;
        }
    }
    const std::string programLog = GLProgramInfoLog(program);
    if (!programLog.empty()) {
        linkLog = programLog;
    }
    glDeleteProgram(program);
    return false;
}

// The registry stores the plain address of this object, so a factory has to live as long as
// devices may be created from it.
V_GL_JOIN(RenderDeviceFactory, V_GL_SUFFIX)::V_GL_JOIN(RenderDeviceFactory, V_GL_SUFFIX)() {
    RenderDevice::GetFactoryRegistry()[GetGLBackendKey(kBackend)] = this;
}

RenderDevice* V_GL_JOIN(RenderDeviceFactory, V_GL_SUFFIX)::Create() {
    return new PdrRenderDevice();
}

// Registers the back end's factory, after testing by default that a fitting context can be made.
// With noProbe it is registered untested, and a missing driver shows only when a device is
// created.
bool CheckAndRegisterRenderDevice(bool noProbe) {
    Poco::Logger& logger = GetLogger("v");
    const std::string name = Poco::format("v.%s.CheckAndRegisterRenderDevice", Space());
    poco_information(logger, name + "...");
    if (noProbe) {
        poco_information(logger, name + "... Not probing!");
    } else {
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        // Comes before the version hints below, since window hints keep the last value set.
        SetContextHints(0);
        if (kBackend == GLBackend::GL3) {
            // The probe asks for the oldest core version this back end accepts.
            glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
            glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
        }
        // Only the creation matters: the hidden 2 by 2 window is never made current and is
        // destroyed at once. A null result returns before the factory exists, so the back end
        // stays unregistered.
        GLFWwindow* window = glfwCreateWindow(2, 2, "", nullptr, nullptr);
        if (window == nullptr) {
            return false;
        }
        glfwDestroyWindow(window);
    }
    // A function-local static is built on the first pass only and lasts to the end of the program,
    // which keeps the registered address valid. A second call registers nothing new.
    static V_GL_JOIN(RenderDeviceFactory, V_GL_SUFFIX) factory;
    poco_information(logger, name + "... SUCCESS!");
    return true;
}

// ---------------------------------------------------------------------------------------------------------

PdrFramebuffer::PdrFramebuffer(PdrRenderDevice* device) {
    // Without a device the default one supplies the limit. If there is none either, the
    // framebuffer has no color slots and every AttachColorTexture call is ignored.
    RenderDevice* owner =
        device != nullptr ? static_cast<RenderDevice*>(device) : RenderDevice::GetDefaultRenderDevice(true);
    mSlotCount = owner != nullptr ? std::max(owner->GetCapabilities().maxDrawBuffers, 0) : 0;
    mColorTextures.assign(static_cast<std::size_t>(mSlotCount), nullptr);
    mName = GenFramebuffer();
}

// The name belongs to one context, which must be current here.
PdrFramebuffer::~PdrFramebuffer() {
    DeleteFramebuffer(mName);
}

PdrTexture* PdrFramebuffer::GetColorTexture(int slot) const {
    return slot >= 0 && slot < mSlotCount ? mColorTextures[static_cast<std::size_t>(slot)] : nullptr;
}

// Records the texture for a slot and attaches it to the framebuffer that is bound, so this one
// must be bound first. With 4 slots, slots 0 to 3 are accepted and others ignored. The texture is
// not owned; null detaches.
void PdrFramebuffer::AttachColorTexture(int slot, PdrTexture* texture) {
    if (slot < 0 || slot >= mSlotCount) {
        return;
    }
    PdrTexture*& recorded = mColorTextures[static_cast<std::size_t>(slot)];
    // Skips the GL call when nothing changed. A dirty texture is attached again even if it is the
    // recorded one, so the same pointer alone is not enough to skip.
    if ((texture == nullptr || !texture->IsDirty()) && texture == recorded) {
        return;
    }
    recorded = texture;
    mChanged = true;
    FramebufferTexture(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot),
                       texture != nullptr ? texture->GetTarget() : GL_TEXTURE_2D,
                       texture != nullptr ? texture->GetName() : 0);
}

// Asks the driver only after an attachment changed and otherwise repeats the last answer, which
// saves a query per draw. Like the attach calls it works on the bound framebuffer, so bind this
// one first.
bool PdrFramebuffer::CheckComplete() {
    if (mChanged) {
        mChanged = false;
        mAnswered = true;
        if constexpr (kBackend == GLBackend::GL2) {
            mComplete = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
        } else {
            mComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        }
    }
    return mComplete;
}

// Follows the same rules as AttachColorTexture, for the single depth attachment; the stencil
// attachment is not touched.
void PdrFramebuffer::AttachDepthTexture(PdrTexture* texture) {
    if ((texture == nullptr || !texture->IsDirty()) && texture == mDepthTexture) {
        return;
    }
    mDepthTexture = texture;
    mChanged = true;
    FramebufferTexture(GL_DEPTH_ATTACHMENT, texture != nullptr ? texture->GetTarget() : GL_TEXTURE_2D,
                       texture != nullptr ? texture->GetName() : 0);
}

} // namespace v::V_GL_NS
