/*
 * Holds the values a shader's parameters are given by the CPU side and marks which of them have
 * changed. A Shader builds one ShaderParameter per description in its resource, then finds them by
 * id. The typed setters on both classes end in CopyValue for plain data or TakeTexture for
 * textures, and those two raise the dirty flag. Nothing here clears that flag or sends a value to
 * a device.
 */
#include "v_render/v_Shader.h"

#include <algorithm>
#include <cstring>

namespace v {

namespace {

// Bytes per element, indexed by the numeric value of ShaderParameterType, so the order must match
// that enum. Matrices are tightly packed: FLOAT_MAT33 is 9 floats, 36 bytes, with no padding
// between rows or columns.
constexpr std::int64_t kElementSizes[ShaderParameterType::kCount] = {
    0,  // no type
    4,  // INT1
    8,  // INT2
    12, // INT3
    16, // INT4
    4,  // FLOAT1
    8,  // FLOAT2
    12, // FLOAT3
    16, // FLOAT4
    16, // FLOAT_MAT22
    36, // FLOAT_MAT33
    64, // FLOAT_MAT44
    4,  // SAMPLER
    4,  // IMAGE
};

} // namespace

// The range check guards the table index. An unknown type has size 0, which leaves its parameter
// without a value buffer.
std::int64_t ShaderParameter::GetElementSize(ShaderParameterType::Type type) {
    return type >= 0 && type < ShaderParameterType::kCount ? kElementSizes[type] : 0;
}

// A texture, a count of zero or less, or a type of size 0 gets no buffer; mValues then stays null
// and CopyValue ignores every write.
ShaderParameter::ShaderParameter(ShaderParameterType::Type type, const std::string& id, std::int32_t count)
    : mType(type), mId(id), mCount(count) {
    const std::int64_t bytes = GetByteSize();
    if (!IsTexture() && bytes > 0) {
        // The trailing parentheses zero the buffer, so CopyValue can compare against it before any
        // value has been set.
        mValues.reset(new unsigned char[static_cast<size_t>(bytes)]());
    }
}

ShaderParameter::~ShaderParameter() {
    mTexture.Reset();
}

// Widened to 64 bits before multiplying, so a large count cannot overflow 32 bits. A FLOAT3 array
// of 10 gives 10 * 12 = 120.
std::int64_t ShaderParameter::GetByteSize() const {
    return mCount > 0 ? static_cast<std::int64_t>(mCount) * GetElementSize(mType) : 0;
}

// A negative length means the whole array, so the caller's memory must then hold GetByteSize()
// bytes. A longer length is cut to the buffer: 64 bytes offered to a FLOAT4 of count 2 copies 32.
void ShaderParameter::CopyValue(const void* bytes, std::int64_t length) {
    if (mValues == nullptr || bytes == nullptr) {
        return;
    }
    // A single value fills the first element only; the rest of an array keeps its bytes.
    const auto size = static_cast<size_t>(length < 0 ? GetByteSize() : std::min(length, GetByteSize()));
    // Rewriting identical bytes leaves a clean parameter clean. Once it is dirty the comparison is
    // skipped, as it could not change the outcome. The test is bitwise, so 0.0f and -0.0f count as
    // different.
    if (!mDirty && std::memcmp(mValues.get(), bytes, size) == 0) {
        return;
    }
    std::memcpy(mValues.get(), bytes, size);
    mDirty = true;
}

// A type mismatch is dropped silently here; the Shader setters report it by returning false.
void ShaderParameter::CopyTyped(ShaderParameterType::Type type, const void* bytes, std::int64_t length) {
    if (mType == type) {
        CopyValue(bytes, length);
    }
}

// Compares pointers only, so setting the same texture again does not mark the parameter dirty even
// if its contents have changed. The result is true in both cases, meaning accepted rather than
// changed.
bool ShaderParameter::TakeTexture(Texture* texture) {
    if (mTexture.Get() != texture) {
        mTexture.Set(texture);
        mDirty = true;
    }
    return true;
}

void ShaderParameter::SetValue(const void* bytes) {
    if (!IsTexture()) {
        CopyValue(bytes);
    }
}

// The explicit size limits the read to this one local value, even when the parameter is an array.
void ShaderParameter::SetInt(std::int32_t value) {
    CopyTyped(ShaderParameterType::INT1, &value, sizeof(value));
}
void ShaderParameter::SetInt2(const std::int32_t* values) {
    CopyTyped(ShaderParameterType::INT2, values);
}
void ShaderParameter::SetInt3(const std::int32_t* values) {
    CopyTyped(ShaderParameterType::INT3, values);
}
void ShaderParameter::SetInt4(const std::int32_t* values) {
    CopyTyped(ShaderParameterType::INT4, values);
}
void ShaderParameter::SetFloat(float value) {
    CopyTyped(ShaderParameterType::FLOAT1, &value, sizeof(value));
}
void ShaderParameter::SetFloat2(const float* values) {
    CopyTyped(ShaderParameterType::FLOAT2, values);
}
void ShaderParameter::SetFloat3(const float* values) {
    CopyTyped(ShaderParameterType::FLOAT3, values);
}
void ShaderParameter::SetFloat4(const float* values) {
    CopyTyped(ShaderParameterType::FLOAT4, values);
}
void ShaderParameter::SetMat22(const float* values) {
    CopyTyped(ShaderParameterType::FLOAT_MAT22, values);
}
void ShaderParameter::SetMat33(const float* values) {
    CopyTyped(ShaderParameterType::FLOAT_MAT33, values);
}
void ShaderParameter::SetMat44(const float* values) {
    CopyTyped(ShaderParameterType::FLOAT_MAT44, values);
}

void ShaderParameter::SetTexture(Texture* texture) {
    if (IsTexture()) {
        TakeTexture(texture);
    }
}

// Types must match exactly, so a SAMPLER does not take its texture from an IMAGE. For plain data
// the source must be at least as large as this parameter, because the copy fills the whole buffer:
// a FLOAT4 array of 2 (32 bytes) takes from one of 3 (48) but ignores one of 1 (16).
void ShaderParameter::Set(const ShaderParameter& other) {
    if (other.mType != mType || &other == this) {
        return;
    }
    if (IsTexture()) {
        TakeTexture(other.mTexture.Get());
    } else if (other.mValues != nullptr && other.GetByteSize() >= GetByteSize()) {
        CopyValue(other.mValues.get());
    }
}

// ---------------------------------------------------------------------------------------------------------

Shader::Shader(ShaderResource* resource) : mType(resource->GetStage()), mResource(resource) {
    // Each shader gets its own parameter objects, so values set on one do not show in another made
    // from the same resource. The descriptions are read only here; a later change to the
    // resource's list does not reach this shader. The resource must not be null.
    for (const ShaderParameterDesc& desc : resource->GetParameters()) {
        mParameters.emplace(desc.id, std::make_unique<ShaderParameter>(desc.type, desc.id, desc.count));
    }
}

Shader::~Shader() = default;

// The shader keeps ownership of the returned parameter; null means the id is unknown.
ShaderParameter* Shader::GetParameter(const std::string& id) const {
    const auto it = mParameters.find(id);
    return it != mParameters.end() ? it->second.get() : nullptr;
}

ShaderParameter* Shader::GetParameterOfType(const std::string& id, ShaderParameterType::Type type) const {
    ShaderParameter* parameter = GetParameter(id);
    return parameter != nullptr && parameter->GetType() == type ? parameter : nullptr;
}

// True means a parameter with this id and type exists, not that its value changed: null bytes or
// an equal value also return true.
bool Shader::SetTyped(const std::string& id, ShaderParameterType::Type type, const void* bytes,
                      std::int64_t length) {
    ShaderParameter* parameter = GetParameterOfType(id, type);
    if (parameter == nullptr) {
        return false;
    }
    parameter->CopyValue(bytes, length);
    return true;
}

bool Shader::SetParameterInt(const std::string& id, std::int32_t value) {
    return SetTyped(id, ShaderParameterType::INT1, &value, sizeof(value));
}
bool Shader::SetParameterInt2(const std::string& id, const std::int32_t* values) {
    return SetTyped(id, ShaderParameterType::INT2, values);
}
bool Shader::SetParameterInt3(const std::string& id, const std::int32_t* values) {
    return SetTyped(id, ShaderParameterType::INT3, values);
}
bool Shader::SetParameterInt4(const std::string& id, const std::int32_t* values) {
    return SetTyped(id, ShaderParameterType::INT4, values);
}
bool Shader::SetParameterFloat(const std::string& id, float value) {
    return SetTyped(id, ShaderParameterType::FLOAT1, &value, sizeof(value));
}
bool Shader::SetParameterFloat2(const std::string& id, const float* values) {
    return SetTyped(id, ShaderParameterType::FLOAT2, values);
}
bool Shader::SetParameterFloat3(const std::string& id, const float* values) {
    return SetTyped(id, ShaderParameterType::FLOAT3, values);
}
bool Shader::SetParameterFloat4(const std::string& id, const float* values) {
    return SetTyped(id, ShaderParameterType::FLOAT4, values);
}
bool Shader::SetParameterMat22(const std::string& id, const float* values) {
    return SetTyped(id, ShaderParameterType::FLOAT_MAT22, values);
}
bool Shader::SetParameterMat33(const std::string& id, const float* values) {
    return SetTyped(id, ShaderParameterType::FLOAT_MAT33, values);
}
bool Shader::SetParameterMat44(const std::string& id, const float* values) {
    return SetTyped(id, ShaderParameterType::FLOAT_MAT44, values);
}

// Both texture types are accepted under the id. Since the type is already checked, TakeTexture is
// called directly, and a null texture replaces the current one like any other value.
bool Shader::SetParameterTexture(const std::string& id, Texture* texture) {
    ShaderParameter* parameter = GetParameterOfType(id, ShaderParameterType::SAMPLER);
    if (parameter == nullptr) {
        parameter = GetParameterOfType(id, ShaderParameterType::IMAGE);
    }
    return parameter != nullptr && parameter->TakeTexture(texture);
}

// Matches by the other parameter's own id and type. It returns true even when Set copies nothing
// because the source array is too small.
bool Shader::SetParameterFrom(const ShaderParameter& other) {
    ShaderParameter* parameter = GetParameterOfType(other.GetId(), other.GetType());
    if (parameter == nullptr) {
        return false;
    }
    parameter->Set(other);
    return true;
}

} // namespace v
