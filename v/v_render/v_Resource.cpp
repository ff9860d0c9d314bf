/*
 * Keeps the process-wide registry of textures and shaders by id, together with the shader texts
 * per profile. Textures are found in the registry or, failing that, probed as image files named by
 * their id; handles are then made on top of the resources. Shader texts live in a separate map,
 * where a request for a missing profile is answered by translating V to SPV and SPV to the wanted
 * language, each result being stored for the next request. Removal tells the render device first
 * and releases the resource afterwards. The maps are used without a lock here.
 */
#include "v_render/v_Resource.h"

#include "v_render/v_RenderDevice.h"
#include "v_render/v_Shader.h"
#include "v_render/v_ShaderCompiler.h"
#include "v_render/v_ShaderResource.h"
#include "v_render/v_Texture.h"
#include "v_render/v_TextureResource.h"
#include "v_settings/v_Log.h"

#include <Poco/Format.h>

#include <cstring>
#include <exception>

namespace v {

namespace {

// Image-file components to the format of the device texture.
TextureFormat::Type FormatForComponents(std::int32_t components) {
    // One component is taken as alpha alone and four as colour with alpha; any other count, 2 and
    // 3 included, gets RGBX8.
    switch (components) {
    case 1:
        return TextureFormat::A8;
    case 4:
        return TextureFormat::RGBA8;
    default:
        return TextureFormat::RGBX8;
    }
}

// The cross-compiler's stage code of a shader stage.
int StageCode(std::int32_t stage) {
    switch (stage) {
    case ShaderType::VERTEX:
        return sc::Glslang::VERTEX;
    case ShaderType::TESS_CONTROL:
        return sc::Glslang::TESS_CONTROL;
    case ShaderType::TESS_EVAL:
        return sc::Glslang::TESS_EVAL;
    case ShaderType::GEOMETRY:
        return sc::Glslang::GEOMETRY;
    case ShaderType::FRAGMENT:
        return sc::Glslang::FRAGMENT;
    case ShaderType::COMPUTE:
        return sc::Glslang::COMPUTE;
    // Any other stage, UNKNOWN included, gives 0; GetShaderSource passes UNKNOWN when texts exist
    // for an id that has no shader resource.
    default:
        return 0;
    }
}

// glslang's process set-up, made by the first compilation and kept until the process exits.
const sc::Glslang& GetGlslang() {
    static const sc::Glslang glslang;
    return glslang;
}

// Made by the first translation from SPV and shared by all later ones.
const sc::SPIRVCross& GetSPIRVCross() {
    static const sc::SPIRVCross cross;
    return cross;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Resource

Resource::Resource(ResourceType::Type kind, const std::string& id) : mId(id), mKind(kind) {}

Resource::~Resource() = default;

// ---------------------------------------------------------------------------------------------------------
// Registry

Resources::Resources() : mLogger(GetLogger("v.Resources")) {}

Resources::~Resources() {
    // At exit only the memory goes: the render device may be gone, so it is not told.
    for (auto& entry : mResources) {
        entry.second->Release();
    }
}

Resources& Resources::GetInstance() {
    static Resources instance;
    return instance;
}

Resource* Resources::GetResource(const std::string& id) const {
    const auto it = mResources.find(id);
    return it != mResources.end() ? it->second : nullptr;
}

bool Resources::HasResource(const std::string& id) const {
    return mResources.find(id) != mResources.end();
}

// Takes over the caller's hold on the resource. If the id is taken, the registered resource stays
// and the new one is released, so the caller must not use its pointer after a false result.
bool Resources::Insert(Resource* resource) {
    if (!mResources.emplace(resource->GetId(), resource).second) {
        resource->Release();
        return false;
    }
    return true;
}

// The device is told while the resource is still alive, since it receives the pointer; Release
// comes last. Without a default device there is nothing to tell, and none is created for it. The
// caller must already have taken the resource out of the map.
void Resources::DestroyResource(Resource* resource) {
    RenderDevice* device = RenderDevice::GetDefaultRenderDevice(false);
    if (device != nullptr) {
        if (resource->GetKind() == ResourceType::SHADER) {
            device->ReleaseShader(static_cast<ShaderResource*>(resource));
        } else if (resource->GetKind() == ResourceType::TEXTURE) {
            device->ReleaseTexture(static_cast<TextureResource*>(resource));
        }
    }
    resource->Release();
}

void Resources::RemoveResource(const std::string& id) {
    const auto it = mResources.find(id);
    if (it == mResources.end()) {
        return;
    }
    Resource* resource = it->second;
    // Only shaders and textures can be removed; a resource of another kind stays registered. A
    // shader's texts go with it, so a later shader of the same id does not inherit them.
    if (resource->GetKind() == ResourceType::SHADER) {
        mShaderSources.erase(id);
    } else if (resource->GetKind() != ResourceType::TEXTURE) {
        return;
    }
    // Erased before the resource is destroyed, so that a lookup made during the destruction cannot
    // find it.
    mResources.erase(it);
    DestroyResource(resource);
}

void Resources::ReleaseAll() {
    if (mLogger.debug()) {
        poco_debug(mLogger, "ReleaseAll...");
    }
    // The device drops its platform objects while the resources they were made for still exist;
    // only then are the resources released and the map emptied.
    if (RenderDevice* device = RenderDevice::GetDefaultRenderDevice(false)) {
        device->ReleaseAll();
    }
    for (auto& entry : mResources) {
        entry.second->Release();
    }
    mResources.clear();
    if (mLogger.debug()) {
        poco_debug(mLogger, "ReleaseAll... DONE!");
    }
}

// ---------------------------------------------------------------------------------------------------------
// Textures

void Resources::AddTextureResource(const std::string& id, std::int32_t, TextureFormat::Type format,
                                   std::int32_t width, std::int32_t height, std::int32_t channels,
                                   std::uint32_t usage, bool hasMemory, std::uint32_t flags) {
    // The first registration wins: a repeated id keeps its old format and size, whatever the new
    // arguments say. The unnamed parameter is not used, and the resource gets 0 in its place.
    if (HasResource(id)) {
        return;
    }
    Insert(
        new TextureResource(id, 0, format, width, height, channels, false, usage, hasMemory, false, flags));
}

void Resources::AddExternalTextureResource(const std::string& id, std::int32_t tag,
                                           TextureFormat::Type format, std::int32_t width,
                                           std::int32_t height, std::int32_t channels) {
    if (HasResource(id)) {
        return;
    }
    // Unlike the other textures made here, this one keeps the caller's tag and passes true as its
    // tenth argument.
    Insert(new TextureResource(id, tag, format, width, height, channels, false, 0, false, true, 0));
}

TextureResource* Resources::GetTextureResource(const std::string& id) {
    if (mLogger.debug()) {
        poco_debug_f(mLogger, "GetTextureResource: '%s'", id);
    }
    // A registered id is answered from the map without touching the file system. An id held by
    // another kind gives null, because the cast below would be wrong for it.
    if (Resource* resource = GetResource(id)) {
        if (resource->GetKind() == ResourceType::TEXTURE) {
            if (mLogger.debug()) {
                poco_debug(mLogger, "GetTextureResource: Found!");
            }
            return static_cast<TextureResource*>(resource);
        }
        if (mLogger.error()) {
            poco_error(mLogger, "GetTextureResource: Wrong resource type!");
        }
        return nullptr;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t components = 0;
    bool cannotOpen = false;
    // From here on the id is treated as an image file name. A failed probe registers nothing, so
    // the next call tries the file again.
    if (!ProbeImageFile(id, width, height, components, cannotOpen)) {
        if (mLogger.error()) {
            poco_error(mLogger, cannotOpen ? "GetTextureResource: Cannot open file!"
                                           : "GetTextureResource: File corrupt!");
        }
        return nullptr;
    }
    auto* resource = new TextureResource(id, 0, FormatForComponents(components), width, height, components,
                                         true, 0, false, false, 0);
    // The lookup above found the id free, so Insert keeps this resource and the pointer stays
    // valid to return.
    Insert(resource);
    return resource;
}

Texture2D* Resources::GetTexture2D(const std::string& id) {
    if (mLogger.debug()) {
        poco_debug_f(mLogger, "GetTexture2D: '%s'", id);
    }
    // Each call makes a new handle, while the resource beneath it is shared by id.
    if (TextureResource* resource = GetTextureResource(id)) {
        return new Texture2D(resource);
    }
    if (mLogger.warning()) {
        poco_warning_f(mLogger, "Creating dummy texture resource for invalid ID: '%s", id);
    }
    if (!HasResource(id)) {
        Insert(new TextureResource(id, 0, TextureFormat::RGBA8, 2, 2, 4, false, 0, false, false, 0));
    }
    // Null when the id is taken by a resource of another kind: a handle needs a texture resource.
    TextureResource* resource = GetTextureResource(id);
    return resource != nullptr ? new Texture2D(resource) : nullptr;
}

TextureCube* Resources::GetTextureCube(const std::string& positiveX, const std::string& negativeX,
                                       const std::string& positiveY, const std::string& negativeY,
                                       const std::string& positiveZ, const std::string& negativeZ) {
    // The faces go to the cube in this order: positive before negative, X then Y then Z.
    const std::string* ids[TextureCube::kFaceCount] = {&positiveX, &negativeX, &positiveY,
                                                       &negativeY, &positiveZ, &negativeZ};
    TextureResource* faces[TextureCube::kFaceCount] = {};
    for (int i = 0; i < TextureCube::kFaceCount; ++i) {
        faces[i] = GetTextureResource(*ids[i]);
        // One missing face gives up the whole cube, with no dummy as in GetTexture2D. Faces
        // already resolved stay registered as textures.
        if (faces[i] == nullptr) {
            return nullptr;
        }
    }
    return new TextureCube(faces);
}

// ---------------------------------------------------------------------------------------------------------
// Shaders

void Resources::AddShaderResource(const std::string& id, std::int32_t stage) {
    if (HasResource(id)) {
        return;
    }
    Insert(new ShaderResource(id, static_cast<ShaderType::Type>(stage)));
}

void Resources::CopyShaderResource(const std::string& sourceId, const std::string& targetId) {
    ShaderResource* source = GetShaderResource(sourceId);
    if (source == nullptr) {
        return;
    }
    Resource* existing = GetResource(targetId);
    if (existing != nullptr && existing->GetKind() != ResourceType::SHADER) {
        // A texture keeps its id: a copy has nowhere to put declarations.
        return;
    }
    // A null existing stays null through the cast and means that the target has yet to be made.
    ShaderResource* target = static_cast<ShaderResource*>(existing);
    if (target == nullptr) {
        target = new ShaderResource(targetId, source->GetStage());
        Insert(target);
    }
    // Copying a shader onto itself would change nothing, and returning here also keeps its
    // compiled shader from being released below.
    if (target == source) {
        return;
    }
    target->mParameters = source->mParameters;
    // All profiles are copied, translated ones included. When the source has no texts, the
    // target's old ones are erased so that they cannot outlive the declarations they belonged to.
    if (ProfileSources* texts = FindSources(sourceId)) {
        mShaderSources[targetId] = *texts;
    } else {
        mShaderSources.erase(targetId);
    }
    // What the device compiled for the old contents of an existing target is stale now.
    if (existing != nullptr) {
        target->ReleaseDeviceShader();
    }
}

ShaderResource* Resources::GetShaderResource(const std::string& id) const {
    Resource* resource = GetResource(id);
    return resource != nullptr && resource->GetKind() == ResourceType::SHADER
               ? static_cast<ShaderResource*>(resource)
               : nullptr;
}

// A missing id, or one held by a texture, gives null; shaders have no dummy as textures do.
Shader* Resources::CreateShader(const std::string& id) const {
    ShaderResource* resource = GetShaderResource(id);
    return resource != nullptr ? new Shader(resource) : nullptr;
}

Resources::ProfileSources* Resources::FindSources(const std::string& id) {
    const auto it = mShaderSources.find(id);
    return it != mShaderSources.end() ? &it->second : nullptr;
}

void Resources::SetShaderSource(const std::string& id, const std::string& text, const std::string& profile) {
    std::string key = profile;
    // An empty profile means the default device's own, and this may create that device. Without
    // one the text is not stored.
    if (key.empty()) {
        RenderDevice* device = RenderDevice::GetDefaultRenderDevice(true);
        if (device == nullptr) {
            if (mLogger.error()) {
                poco_error_f(mLogger, "SetShaderSource: No render device to name the profile of '%s'", id);
            }
            return;
        }
        key = device->GetName();
    }
    // ES2 and GL2 share one entry, so setting either replaces the other. GetShaderSource makes up
    // for it by trying GL2 when ES2 is asked for.
    if (key == "ES2") {
        key = "GL2";
    }
    mShaderSources[id][key] = text;
}

std::vector<std::string> Resources::GetShaderProfiles(const std::string& id) const {
    std::vector<std::string> profiles;
    const auto it = mShaderSources.find(id);
    if (it != mShaderSources.end()) {
        for (const auto& entry : it->second) {
            profiles.push_back(entry.first);
        }
    }
    return profiles;
}

// Tries the cheapest answer first: the exact profile, GL2 for ES2, a text translated earlier for
// this shading version, and last a translation from SPV or V. An empty string means that no text
// could be had.
std::string Resources::GetShaderSource(const std::string& id, const std::string& profile) {
    RenderDevice* device = RenderDevice::GetDefaultRenderDevice(true);
    std::string p = profile;
    if (p.empty() && device != nullptr) {
        p = device->GetName();
    }
    // Without a device the version is 0, and the translation below is asked for with that number.
    const int version = device != nullptr ? device->GetProperties().Get<int>("shadingversion", 0) : 0;

    // The profile is still empty only when none was given and there is no device to name one; the
    // search is then skipped and the error below reported.
    ProfileSources* texts = p.empty() ? nullptr : FindSources(id);
    if (texts != nullptr) {
        auto found = texts->find(p);
        if (found != texts->end()) {
            return found->second;
        }
        if (p == "ES2" && (found = texts->find("GL2")) != texts->end()) {
            return found->second;
        }
        // Translated texts are stored per version, since one made for one shading version need not
        // suit another. GL3 with version 330 gives the key "GL3-330", which also keeps it apart
        // from a text set for plain "GL3".
        const std::string key = p + "-" + std::to_string(version);
        if ((found = texts->find(key)) != texts->end()) {
            return found->second;
        }

        std::vector<std::uint32_t> module;
        if ((found = texts->find("SPV")) != texts->end()) {
            // The stored bytes are regrouped into 32-bit words, and an incomplete last word is
            // dropped: 10 bytes give 2 words, and 8 bytes are copied.
            module.resize(found->second.size() / 4);
            if (!module.empty()) {
                std::memcpy(module.data(), found->second.data(), module.size() * 4);
            }
        } else if ((found = texts->find("V")) != texts->end()) {
            if (mLogger.debug()) {
                poco_debug_f(mLogger, "Compiling [%s]: V -> SPV", id);
            }
            const ShaderResource* resource = GetShaderResource(id);
            const int stage = StageCode(resource != nullptr ? resource->GetStage() : ShaderType::UNKNOWN);
            std::string log;
            GetGlslang().Compile(stage, found->second, module, log);
            // The words go back into a string because texts are stored as strings. The result is
            // stored under "SPV" even when the module is empty; a later request then finds that
            // entry, reads no words from it and ends at the error below without compiling V again.
            std::string bytes(module.size() * 4, '\0');
            if (!module.empty()) {
                std::memcpy(bytes.data(), module.data(), bytes.size());
            }
            (*texts)["SPV"] = bytes;
            // SPV itself was asked for, so no translation follows. Had it been stored already, the
            // exact match at the top would have returned it.
            if (p == "SPV") {
                return bytes;
            }
        }

        // An empty module, whether read or just compiled, leaves nothing to translate.
        if (!module.empty()) {
            if (mLogger.debug()) {
                poco_debug_f(mLogger, "Generating source for [%s]: SPV -> %s (%?d)", id, p, version);
            }
            try {
                std::string text = GetSPIRVCross().Compile(module, p, false, version);
                (*texts)[key] = text;
                return text;
            } catch (const std::exception& e) {
                if (mLogger.error()) {
                    poco_error_f(mLogger, "Error in sc::SPIRVCross::Compile: '%s'", std::string(e.what()));
                }
            }
        }
    }
    if (mLogger.error()) {
        poco_error_f(mLogger, "No source found for Profile/Shader: ['%s'/'%s']", p, id);
    }
    return std::string();
}

} // namespace v
