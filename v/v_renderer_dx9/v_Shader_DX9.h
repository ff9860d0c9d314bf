#pragma once

// Direct3D 9 vertex and pixel shaders of the framework's shader resources, their constant tables,
// the values of their parameters, and the run-time compiler that turns HLSL into bytecode.
//
// Main thread only, except that the compiler library is loaded under a process-wide lock. A
// source that fails to compile is logged and leaves a shader without its Direct3D object, which
// draws bind as no shader; bytecode without a constant table gives a shader without constants.

#include "v_render/v_RenderDeviceCapabilities.h"
#include "v_render/v_ShaderResource.h"
#include "v_renderer_dx9/d3d9/v_D3D9.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace v {
class RenderDevice;
class ShaderParameter;
} // namespace v

namespace v::dx9 {

/// One entry of a constant table: a constant, or one member of a structure constant.
struct ConstantEntry {
    std::string name;
    std::uint16_t registerSet = 0;
    std::uint16_t registerIndex = 0;
    std::uint16_t registerCount = 0;
    std::uint16_t rows = 0;
    std::uint16_t columns = 0;
    std::uint16_t elements = 0;
    std::uint16_t structMembers = 0;
    std::uint32_t bytes = 0;
};

struct ConstantTable {
    std::string creator;
    std::vector<ConstantEntry> entries;
};

/// Reads the constant table of Direct3D 9 bytecode of byteCount bytes. False when the bytes hold
/// no table; every offset is checked against the bytes, so no read leaves them.
bool ReadConstantTable(const void* bytecode, std::size_t byteCount, ConstantTable& table);

/// The value of one parameter as it goes to the registers.
struct ValueSlot {
    ShaderParameterType::Type type = ShaderParameterType::NONE;
    std::string id;
    bool dirty = true;
    std::vector<std::uint8_t> value;
};

class PdrShader {
public:
    PdrShader(RenderDevice* device, ShaderResource* resource, bool vertex);
    virtual ~PdrShader();
    PdrShader(const PdrShader&) = delete;
    PdrShader& operator=(const PdrShader&) = delete;

    /// Copies a parameter's value into its slot in register layout when the types are equal, and
    /// marks the slot dirty.
    static void SetValue(ValueSlot& slot, const ShaderParameter& value);
    /// Uploads a dirty slot to the registers of the constant named like its id; a slot without
    /// such a constant stays dirty.
    virtual void SetConstant(ValueSlot& slot);
    /// The constant-table entry of that name, or null.
    const ConstantEntry* FindConstant(const std::string& id) const;

    /// The value slot of a parameter id, or null.
    ValueSlot* FindSlot(const std::string& id);
    const ConstantTable& GetConstantTable() const { return mTable; }
    ShaderResource* GetResource() const { return mResource; }
    bool IsVertex() const { return mVertex; }

protected:
    /// The bytecode of the resource's source (decoded or compiled); empty on failure.
    std::vector<DWORD> MakeBytecode();
    /// Reads the table from the bytecode.
    void ReadTable(const std::vector<DWORD>& bytecode);

    ShaderResource* mResource;
    bool mVertex;
    ConstantTable mTable;
    std::map<std::string, ValueSlot> mSlots;
};

class PdrVertexShader : public PdrShader {
public:
    PdrVertexShader(RenderDevice* device, ShaderResource* resource);
    ~PdrVertexShader() override;
    IDirect3DVertexShader9* GetShader() const { return mShader; }

private:
    IDirect3DVertexShader9* mShader = nullptr;
};

class PdrFragmentShader : public PdrShader {
public:
    PdrFragmentShader(RenderDevice* device, ShaderResource* resource);
    ~PdrFragmentShader() override;
    IDirect3DPixelShader9* GetShader() const { return mShader; }

private:
    IDirect3DPixelShader9* mShader = nullptr;
};

/// The file of the compiler library: the one in the running executable's folder unless set (tests
/// name other files).
void SetShaderCompilerFile(const std::string& path);
const std::string& GetShaderCompilerFile();
/// Loads the compiler library once per process; false while it cannot be loaded.
bool LoadShaderCompiler();
/// Compiles HLSL; D3DERR_NOTAVAILABLE with no messages when the compiler cannot be loaded.
HRESULT CompileShader(const std::string& source, const std::string& sourceName, const char* entryPoint,
                      const char* target, std::vector<DWORD>& bytecode, std::string& messages);

/// The device's shader test operations.
bool TestCompileStage(const RenderDeviceCapabilities& caps, int stage, const std::string& source,
                      std::string& log);
bool TestLinkStages(const RenderDeviceCapabilities& caps, const std::array<std::string, 6>& sources,
                    std::array<std::string, 6>& logs);

} // namespace v::dx9
