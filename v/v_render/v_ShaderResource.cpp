/*
 * Maps shader stages and parameter types to and from their text names, and keeps a shader's
 * parameter declarations in the order they were added. A change to the declarations or the source
 * ends in ReleaseDeviceShader, so the device does not keep a shader built from the old
 * description. Source text is not held in the object: SetSource and GetSource pass it through the
 * Resources registry under this resource's id.
 */
#include "v_render/v_ShaderResource.h"

#include "v_render/v_RenderDevice.h"

#include <algorithm>

namespace v {

namespace {

// The enum value is the index, so the order must follow ShaderType::Type: "FRAGMENT" stands at
// index 5 and FromString returns code 5 for it.
const std::string kShaderTypeNames[ShaderType::kCount] = {
    "UNKNOWN", "VERTEX", "TESS_CONTROL", "TESS_EVAL", "GEOMETRY", "FRAGMENT", "COMPUTE",
};

const std::string kParameterTypeNames[ShaderParameterType::kCount] = {
    "",       "INT1",   "INT2",        "INT3",        "INT4",        "FLOAT1",  "FLOAT2",
    "FLOAT3", "FLOAT4", "FLOAT_MAT22", "FLOAT_MAT33", "FLOAT_MAT44", "SAMPLER", "IMAGE",
};

// ToString returns a reference, so its out-of-range answer must be an object that outlives the
// call.
const std::string kEmpty;

} // namespace

ShaderType::Type ShaderType::FromString(const std::string& name) {
    for (int i = 0; i < kCount; ++i) {
        if (kShaderTypeNames[i] == name) {
            return static_cast<Type>(i);
        }
    }
    return UNKNOWN;
}

const std::string& ShaderType::ToString(Type type) {
    return type >= 0 && type < kCount ? kShaderTypeNames[type] : kEmpty;
}

ShaderParameterType::Type ShaderParameterType::FromString(const std::string& name) {
    for (int i = 0; i < kCount; ++i) {
        if (kParameterTypeNames[i] == name) {
            return static_cast<Type>(i);
        }
    }
    return NONE;
}

const std::string& ShaderParameterType::ToString(Type type) {
    return type >= 0 && type < kCount ? kParameterTypeNames[type] : kEmpty;
}

// ---------------------------------------------------------------------------------------------------------

ShaderResource::ShaderResource(const std::string& id, ShaderType::Type stage)
    : Resource(ResourceType::SHADER, id), mStage(stage) {}

ShaderResource::~ShaderResource() = default;

void ShaderResource::ReleaseDeviceShader() {
    if (RenderDevice* device = RenderDevice::GetDefaultRenderDevice(false)) {
        device->ReleaseShader(this);
    }
}

void ShaderResource::AddParameter(const std::string& id, const std::string& name,
                                  ShaderParameterType::Type type, std::int32_t count) {
    const bool exists = std::any_of(mParameters.begin(), mParameters.end(),
                                    [&id](const ShaderParameterDesc& desc) { return desc.id == id; });
    // The first declaration wins: adding "texture0" again with another type or count changes
    // nothing and leaves the device's shader alone.
    if (exists) {
        return;
    }
    mParameters.push_back(ShaderParameterDesc{id, name, type, count});
    ReleaseDeviceShader();
}

void ShaderResource::RemoveParameter(const std::string& id) {
    const auto it = std::find_if(mParameters.begin(), mParameters.end(),
                                 [&id](const ShaderParameterDesc& desc) { return desc.id == id; });
    if (it == mParameters.end()) {
        return;
    }
    // Later declarations move down one index, so indices and pointers obtained from GetParameter
    // before this no longer hold.
    mParameters.erase(it);
    ReleaseDeviceShader();
}

void ShaderResource::ClearParameters() {
    mParameters.clear();
    ReleaseDeviceShader();
}

const ShaderParameterDesc* ShaderResource::GetParameter(std::uint64_t index) const {
    return index < mParameters.size() ? &mParameters[static_cast<size_t>(index)] : nullptr;
}

void ShaderResource::SetSource(const std::string& text, const std::string& profile) {
    // The new text is stored before the release, so a shader built afterwards finds it in the
    // registry.
    Resources::GetInstance().SetShaderSource(GetId(), text, profile);
    ReleaseDeviceShader();
}

std::string ShaderResource::GetSource(const std::string& profile) const {
    return Resources::GetInstance().GetShaderSource(GetId(), profile);
}

} // namespace v
