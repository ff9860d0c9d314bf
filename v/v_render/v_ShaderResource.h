#pragma once

// Shader resources: the registry's description of one shader stage (its stage and its parameter
// declarations). The source texts per profile are kept by the registry beside it (v_Resource.h).

#include "v_render/v_Resource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace v {

/// The stage of a shader. The names are the words of the resource format's "type" attribute.
struct ShaderType {
    enum Type : std::int32_t {
        UNKNOWN = 0,
        VERTEX = 1,
        TESS_CONTROL = 2,
        TESS_EVAL = 3,
        GEOMETRY = 4,
        FRAGMENT = 5,
        COMPUTE = 6,
    };
    static constexpr int kCount = 7;

    /// The code whose name matches exactly (case-sensitive); UNKNOWN when none does.
    static Type FromString(const std::string& name);
    /// The name of a code; the empty text outside the table.
    static const std::string& ToString(Type type);
};

/// The type of a declared parameter; code 0 (empty name) is the type of an unrecognised name.
struct ShaderParameterType {
    enum Type : std::int32_t {
        NONE = 0,
        INT1 = 1,
        INT2 = 2,
        INT3 = 3,
        INT4 = 4,
        FLOAT1 = 5,
        FLOAT2 = 6,
        FLOAT3 = 7,
        FLOAT4 = 8,
        FLOAT_MAT22 = 9,
        FLOAT_MAT33 = 10,
        FLOAT_MAT44 = 11,
        SAMPLER = 12,
        IMAGE = 13,
    };
    static constexpr int kCount = 14;

    static Type FromString(const std::string& name);
    static const std::string& ToString(Type type);
};

/// One declared parameter of a shader resource.
struct ShaderParameterDesc {
    std::string id;   // the name in the shader code ("vs_pcs.mvp", "texture0"); unique in a resource
    std::string name; // a label for people; may be empty
    ShaderParameterType::Type type = ShaderParameterType::NONE;
    std::int32_t count = 1;
};

class ShaderResource : public Resource {
public:
    ShaderResource(const std::string& id, ShaderType::Type stage);
    ~ShaderResource() override;

    ShaderType::Type GetStage() const { return mStage; }

    /// Appends a declaration unless one with the same id exists; then drops the device's shader.
    void AddParameter(const std::string& id, const std::string& name, ShaderParameterType::Type type,
                      std::int32_t count);
    /// Removes the declaration with the id, if any; then drops the device's shader.
    void RemoveParameter(const std::string& id);
    /// Removes every declaration and drops the device's shader.
    void ClearParameters();
    /// The declaration at the index, or null past the end.
    const ShaderParameterDesc* GetParameter(std::uint64_t index) const;
    std::uint64_t GetParameterCount() const { return mParameters.size(); }
    const std::vector<ShaderParameterDesc>& GetParameters() const { return mParameters; }

    /// Stores the text for a profile in the registry and drops the device's shader.
    void SetSource(const std::string& text, const std::string& profile);
    /// The text for a profile (empty: the running device's), stored or derived.
    std::string GetSource(const std::string& profile) const;

    /// Asks the default render device (none is created) to drop what it made from this resource.
    void ReleaseDeviceShader();

private:
    friend class Resources;

    ShaderType::Type mStage;
    std::vector<ShaderParameterDesc> mParameters;
};

} // namespace v
