// Included once per back end, by that back end's header (v_renderer_gl3/v_RenderDevice_GL3.h
// and its siblings), inside which V_GL_NS names the back end's namespace.

#include "v_render/v_Buffer.h"
#include "v_render/v_Shader.h"
#include "v_render/v_ShaderResource.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace v::V_GL_NS {

class PdrRenderContext;
class PdrRenderDevice;

/// One driver buffer object of a front-end vertex or index buffer. The device keeps a ring
/// of them per front-end buffer and writes each change into the next one.
class PdrBuffer {
public:
    /// Makes the driver buffer name; storage comes with the first Upload.
    PdrBuffer(PdrRenderDevice* device, const Buffer* buffer);
    ~PdrBuffer();

    PdrBuffer(const PdrBuffer&) = delete;
    PdrBuffer& operator=(const PdrBuffer&) = delete;

    /// Sends the whole CPU copy of buffer when it is dirty or was never sent, then marks it
    /// clean. The driver buffer must be bound to target (GL_ARRAY_BUFFER or
    /// GL_ELEMENT_ARRAY_BUFFER).
    void Upload(PdrRenderContext* context, Buffer* buffer, std::uint32_t target);

    std::uint32_t GetName() const { return mName; }
    std::uint64_t GetSize() const { return mSize; }
    bool IsCreated() const { return mCreated; }

private:
    PdrRenderDevice* mDevice;
    std::uint32_t mName = 0;
    std::uint64_t mSize;
    bool mCreated = false;
};

/// The driver shader of one shader resource, compiled from the resource's source for this
/// back end.
class PdrShader {
public:
    PdrShader(PdrRenderDevice* device, ShaderResource* resource);
    ~PdrShader();

    PdrShader(const PdrShader&) = delete;
    PdrShader& operator=(const PdrShader&) = delete;

    /// The driver shader; 0 when this back end has no shader of the resource's stage.
    std::uint32_t GetName() const { return mName; }
    ShaderResource* GetResource() const { return mResource; }
    /// Whether the driver compiled the source.
    bool IsCompiled() const { return mCompiled; }
    /// The text handed to the driver (the resource's source with this back end's header).
    const std::string& GetText() const { return mText; }

private:
    std::uint32_t mName = 0;
    ShaderResource* mResource;
    bool mCompiled = false;
    std::string mText;
};

/// The value of one declared parameter as last sent to (or to be sent to) a program.
class PdrProgramParameter {
public:
    PdrProgramParameter(ShaderParameterType::Type type, const std::string& id, std::int32_t count);

    /// Takes over a shader object's value of the same type; marks the record dirty only when
    /// the bytes differ.
    void CopyFrom(const ShaderParameter& slot);
    /// For INT1, SAMPLER and IMAGE records: stores the integer (a unit for samplers and images).
    void SetInt(std::int32_t value);

    ShaderParameterType::Type GetType() const { return mType; }
    const std::string& GetId() const { return mId; }
    std::int32_t GetCount() const { return mCount; }
    bool IsDirty() const { return mDirty; }
    void SetDirty(bool dirty) { mDirty = dirty; }
    const std::vector<unsigned char>& GetValue() const { return mValue; }

private:
    ShaderParameterType::Type mType;
    std::string mId;
    std::int32_t mCount;
    bool mDirty = true;
    std::vector<unsigned char> mValue;
};

/// A driver program linked from the platform shaders of up to six stages, with the locations
/// of its active uniforms and attributes and one value record per declared parameter.
class PdrProgram {
public:
    using Stages = std::array<PdrShader*, 6>;

    explicit PdrProgram(const Stages& stages);
    ~PdrProgram();

    PdrProgram(const PdrProgram&) = delete;
    PdrProgram& operator=(const PdrProgram&) = delete;

    /// The location of an active vertex attribute of exactly that name, or -1.
    std::int32_t GetAttributeLocation(const std::string& name) const;
    /// The location of an active uniform (array names without their index), or -1.
    std::int32_t GetUniformLocation(const std::string& name) const;
    /// The record of a declaration, or null.
    PdrProgramParameter* FindParameter(const ShaderParameterDesc& desc) const;
    PdrProgramParameter* FindParameter(const std::string& id) const;
    /// Sends a dirty record to the driver; the program must be current.
    void UploadParameter(PdrProgramParameter* record);

    std::uint32_t GetName() const { return mName; }
    const Stages& GetStages() const { return mStages; }
    bool IsLinked() const { return mLinked; }

private:
    void Link();

    std::uint32_t mName = 0;
    Stages mStages;
    bool mLinked = false;
    std::unordered_map<std::string, std::int32_t> mUniformLocations;
    std::unordered_map<std::string, std::int32_t> mAttributeLocations;
    std::unordered_map<std::string, std::unique_ptr<PdrProgramParameter>> mParameters;
};

} // namespace v::V_GL_NS
