#pragma once

// Shader objects: the current values of the parameters of one shader resource, one parameter per
// declaration, found by the declaration's id. Drawing code sets values and puts the shader objects
// of the stages into a draw state; back ends read them at draw time.

#include "v_events/v_Link.h"
#include "v_render/v_ShaderResource.h"
#include "v_render/v_Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace v {

/// The value of one parameter. Value types hold count x element-size bytes, zero at first; SAMPLER
/// and IMAGE hold a weak link to a texture handle instead.
class ShaderParameter {
public:
    ShaderParameter(ShaderParameterType::Type type, const std::string& id, std::int32_t count);
    ~ShaderParameter();

    ShaderParameter(const ShaderParameter&) = delete;
    ShaderParameter& operator=(const ShaderParameter&) = delete;

    /// Bytes of one element of a type (0 outside the table).
    static std::int64_t GetElementSize(ShaderParameterType::Type type);

    ShaderParameterType::Type GetType() const { return mType; }
    const std::string& GetId() const { return mId; }
    std::int32_t GetCount() const { return mCount; }
    /// count x element size.
    std::int64_t GetByteSize() const;
    /// The value bytes; null for SAMPLER and IMAGE.
    const void* GetValues() const { return mValues.get(); }
    bool IsDirty() const { return mDirty; }
    bool IsTexture() const {
        return mType == ShaderParameterType::SAMPLER || mType == ShaderParameterType::IMAGE;
    }
    Texture* GetTexture() const { return mTexture.Get(); }

    /// Stores raw bytes (count x element size) for any value type; no type test.
    void SetValue(const void* bytes);
    /// Each stores the value only when the parameter has exactly that type.
    /// SetInt and SetFloat write the first element of an array and leave the others.
    void SetInt(std::int32_t value);
    void SetInt2(const std::int32_t* values);
    void SetInt3(const std::int32_t* values);
    void SetInt4(const std::int32_t* values);
    void SetFloat(float value);
    void SetFloat2(const float* values);
    void SetFloat3(const float* values);
    void SetFloat4(const float* values);
    void SetMat22(const float* values);
    void SetMat33(const float* values);
    void SetMat44(const float* values);
    /// For SAMPLER and IMAGE: links the texture (null empties the link); unchanged when it is the same.
    void SetTexture(Texture* texture);
    /// Takes over another parameter's value or texture when both have the same type.
    void Set(const ShaderParameter& other);

private:
    friend class Shader;
    /// Copies length bytes (at most the value's size; all of it when length is negative).
    void CopyValue(const void* bytes, std::int64_t length = -1);
    void CopyTyped(ShaderParameterType::Type type, const void* bytes, std::int64_t length = -1);
    bool TakeTexture(Texture* texture);

    ShaderParameterType::Type mType;
    std::string mId;
    std::int32_t mCount;
    std::unique_ptr<unsigned char[]> mValues;
    bool mDirty = true;
    Link<Texture> mTexture;
};

class Shader {
public:
    /// One parameter per declaration of the resource, which must outlive the shader object.
    explicit Shader(ShaderResource* resource);
    ~Shader();

    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    ShaderType::Type GetType() const { return mType; }
    ShaderResource* GetResource() const { return mResource; }

    /// The parameter with the id (exact bytes), or null.
    ShaderParameter* GetParameter(const std::string& id) const;
    /// The parameter with the id when it has the type, else null.
    ShaderParameter* GetParameterOfType(const std::string& id, ShaderParameterType::Type type) const;

    /// Each false when there is no parameter of the id and type; else stores the value.
    bool SetParameterInt(const std::string& id, std::int32_t value);
    bool SetParameterInt2(const std::string& id, const std::int32_t* values);
    bool SetParameterInt3(const std::string& id, const std::int32_t* values);
    bool SetParameterInt4(const std::string& id, const std::int32_t* values);
    bool SetParameterFloat(const std::string& id, float value);
    bool SetParameterFloat2(const std::string& id, const float* values);
    bool SetParameterFloat3(const std::string& id, const float* values);
    bool SetParameterFloat4(const std::string& id, const float* values);
    bool SetParameterMat22(const std::string& id, const float* values);
    bool SetParameterMat33(const std::string& id, const float* values);
    bool SetParameterMat44(const std::string& id, const float* values);
    /// Binds a texture to the SAMPLER (else IMAGE) parameter of the id; false when neither exists.
    bool SetParameterTexture(const std::string& id, Texture* texture);
    /// Takes over the value (or texture) of another shader's parameter with the same id and type.
    bool SetParameterFrom(const ShaderParameter& other);

private:
    bool SetTyped(const std::string& id, ShaderParameterType::Type type, const void* bytes,
                  std::int64_t length = -1);

    ShaderType::Type mType;
    ShaderResource* mResource;
    std::unordered_map<std::string, std::unique_ptr<ShaderParameter>> mParameters;
};

} // namespace v
