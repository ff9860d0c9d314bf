#pragma once

// The resource registry: the one process-wide table of GPU resource descriptions (shader and
// texture resources) by text id, the source texts of shaders per profile, and the loaders of the
// shader resource format. Everything here runs on the main thread and takes no lock.

#include "v_base/v_RefCounted.h"
#include "v_render/v_TextureFormat.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Poco {
class Logger;
namespace XML {
class Document;
class Element;
} // namespace XML
} // namespace Poco

namespace v {

class Shader;
class ShaderResource;
class Texture2D;
class TextureCube;
class TextureResource;

struct ResourceType {
    enum Type : std::int32_t {
        SHADER = 2,
        TEXTURE = 3,
    };
};

/// Base of every registered resource. The registry holds the only reference; lookups hand out plain
/// pointers that stay valid until the resource is removed.
class Resource : public RefCounted {
public:
    Resource(ResourceType::Type kind, const std::string& id);
    ~Resource() override;

    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    /// Compared byte for byte; an image-file texture's id is its path as given.
    const std::string& GetId() const { return mId; }
    ResourceType::Type GetKind() const { return mKind; }

private:
    std::string mId;
    ResourceType::Type mKind;
};

class Resources {
public:
    /// Source texts of one shader id by profile.
    using ProfileSources = std::map<std::string, std::string>;

    /// The one registry, built on the first call. At process exit it frees its resources
    /// without telling the render device.
    static Resources& GetInstance();

    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    Resource* GetResource(const std::string& id) const;
    bool HasResource(const std::string& id) const;
    /// Tells the default device (none is created) to drop what it made from the resource, then
    /// destroys it; a shader id also loses its source texts.
    void RemoveResource(const std::string& id);
    /// Drops every device object and destroys every resource. The source texts stay.
    void ReleaseAll();

    // --- textures (registration is add-if-absent) ---------------------------------------------------------

    /// A memory texture (hasMemory: zero-filled CPU copy) or a device-only texture. The second
    /// argument is ignored.
    void AddTextureResource(const std::string& id, std::int32_t unused, TextureFormat::Type format,
                            std::int32_t width, std::int32_t height, std::int32_t channels,
                            std::uint32_t usage, bool hasMemory, std::uint32_t flags);
    /// A texture whose device object is managed outside the render layer.
    void AddExternalTextureResource(const std::string& id, std::int32_t tag, TextureFormat::Type format,
                                    std::int32_t width, std::int32_t height, std::int32_t channels);
    /// The texture resource of the id; an unregistered id is taken as an image file path, probed and
    /// registered. Null (with a log record) for another kind, a missing or unreadable file.
    TextureResource* GetTextureResource(const std::string& id);
    /// A new handle owned by the caller; for an id that names nothing a 2 x 2 dummy is registered
    /// under it. Null only when the id holds a resource of another kind.
    Texture2D* GetTexture2D(const std::string& id);
    /// A new cube handle owned by the caller on six resources (+X, -X, +Y, -Y, +Z, -Z); null at the
    /// first id that yields no resource.
    TextureCube* GetTextureCube(const std::string& positiveX, const std::string& negativeX,
                                const std::string& positiveY, const std::string& negativeY,
                                const std::string& positiveZ, const std::string& negativeZ);

    // --- shaders ----------------------------------------------------------------------------------------

    void AddShaderResource(const std::string& id, std::int32_t stage);
    /// Copies stage (for a new target), declarations and texts of one shader id to another.
    void CopyShaderResource(const std::string& sourceId, const std::string& targetId);
    /// The shader resource of the id; null for an unknown id or another kind.
    ShaderResource* GetShaderResource(const std::string& id) const;
    /// A new shader object owned by the caller; null for an unknown id or another kind.
    Shader* CreateShader(const std::string& id) const;

    /// Stores a text for (id, profile). The empty profile names the default device (created if
    /// needed); "ES2" is stored as "GL2". The id need not be registered.
    void SetShaderSource(const std::string& id, const std::string& text, const std::string& profile);
    /// The text of the shader for the profile (empty: the default device's), stored, derived
    /// from a versioned or compatible text, or generated from SPIR-V; the empty text when none.
    std::string GetShaderSource(const std::string& id, const std::string& profile);
    /// Every profile with a text for the id, stored and derived.
    std::vector<std::string> GetShaderProfiles(const std::string& id) const;

    // --- the shader resource format -----------------------------------------------------------------

    /// Load a document (plain XML or a zlib stream of it) and read its shaders. Failures are logged
    /// on "v.Resources" and load nothing more.
    void LoadFromFile(const std::string& path);
    void LoadFromString(const std::string& text);
    void LoadFromMemory(const void* data, std::size_t length);
    /// Reads every "shader" element of a parsed document.
    void ReadShaders(Poco::XML::Document* document);
    /// Reads one "shader" element into the registry, reloading a registered shader of that stage.
    void ReadShaderNode(Poco::XML::Element* element);
    /// The text of the "shader" element of a shader id; empty for an unknown id or another kind.
    std::string WriteShaderNode(const std::string& id) const;

private:
    Resources();
    ~Resources();

    /// Puts a resource under a free id; false (and the resource destroyed) when the id is taken.
    bool Insert(Resource* resource);
    /// Destroys a registered resource after telling the device (shaders keep their texts).
    void DestroyResource(Resource* resource);
    void LoadDocument(const char* data, std::size_t length, int depth);
    ProfileSources* FindSources(const std::string& id);

    std::unordered_map<std::string, Resource*> mResources;
    std::unordered_map<std::string, ProfileSources> mShaderSources;
    Poco::Logger& mLogger;
};

} // namespace v
