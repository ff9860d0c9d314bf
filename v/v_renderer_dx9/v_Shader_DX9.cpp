/*
 * Builds Direct3D 9 shaders from shader resources and feeds their registers. The constructors make
 * one zeroed value slot per parameter, MakeBytecode decodes or compiles the source, the device
 * creates the shader object, and ReadTable extracts the constant table from the same bytecode. At
 * draw time SetValue stores a parameter in its slot and SetConstant finds the register by name in
 * that table, uploading only dirty slots. HLSL goes through one compiler library shared by the
 * whole process, loaded on first need, so another file must be named before the first successful
 * load. The test functions at the end use the same compiler but create no shader.
 */
#include "v_renderer_dx9/v_Shader_DX9.h"

#include "v_base/v_File.h"
#include "v_render/v_RenderDevice.h"
#include "v_render/v_Shader.h"
#include "v_renderer_dx9/d3d9/v_D3D9Shader.h"
#include "v_renderer_dx9/d3d9/v_D3DCompiler.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"
#include "v_settings/v_Log.h"
#include "v_system/v_Platform.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/SharedLibrary.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace v::dx9 {

namespace {

// The compiler stores the constant table inside a comment token of the bytecode, and this tag is
// the first word of that comment.
constexpr std::uint32_t kTableTag = MakeFourCC('C', 'T', 'A', 'B');

// Reads a little-endian word of the table at a byte offset; false past the end.
template <typename T>
bool ReadAt(const std::uint8_t* table, std::size_t size, std::size_t offset, T& out) {
    // Testing offset against size first keeps the subtraction from wrapping. With size 10 and
    // offset 8, a four-byte read is refused because only 2 bytes remain.
    if (offset > size || sizeof(T) > size - offset) {
        return false;
    }
    // An offset taken from the table need not be aligned for T, so the bytes are copied rather
    // than read through a cast pointer.
    std::memcpy(&out, table + offset, sizeof(T));
    return true;
}

// A zero-terminated name inside the table; false when it does not end inside it.
bool ReadName(const std::uint8_t* table, std::size_t size, std::size_t offset, std::string& out) {
    if (offset >= size) {
        return false;
    }
    const auto* start = reinterpret_cast<const char*>(table + offset);
    // The search is limited to the bytes left in the table. With 5 bytes left, a length of 5 means
    // no terminator was found, while 4 means the zero is the last byte.
    const std::size_t length = strnlen(start, size - offset);
    if (length == size - offset) {
        return false;
    }
    out.assign(start, length);
    return true;
}

// The 16-byte type record that a constant or a structure member points to. memberInfo is an offset
// from the start of the table and is used only when members is not 0.
struct TypeInfo {
    std::uint16_t typeClass = 0;
    std::uint16_t type = 0;
    std::uint16_t rows = 0;
    std::uint16_t columns = 0;
    std::uint16_t elements = 0;
    std::uint16_t members = 0;
    std::uint32_t memberInfo = 0;
};

// The chain stops at the first read that fails, so info may be partly filled when the result is
// false and must not be used then.
bool ReadType(const std::uint8_t* table, std::size_t size, std::size_t offset, TypeInfo& info) {
    return ReadAt(table, size, offset, info.typeClass) && ReadAt(table, size, offset + 2, info.type) &&
           ReadAt(table, size, offset + 4, info.rows) && ReadAt(table, size, offset + 6, info.columns) &&
           ReadAt(table, size, offset + 8, info.elements) && ReadAt(table, size, offset + 10, info.members) &&
           ReadAt(table, size, offset + 12, info.memberInfo);
}

// Turns the table into a flat list of entries, with each structure constant replaced by its
// members. All offsets in the table count from its first byte. A single bad offset or name refuses
// the whole table, and out then keeps its old content.
bool ParseTable(const std::uint8_t* table, std::size_t size, ConstantTable& out) {
    std::uint32_t header[7] = {};
    for (int i = 0; i < 7; ++i) {
        if (!ReadAt(table, size, static_cast<std::size_t>(i) * 4, header[i])) {
            return false;
        }
    }
    // The first word is the header's own size, which must equal the seven words of 4 bytes read
    // above.
    if (header[0] != 28) {
        return false;
    }
    ConstantTable result;
    if (!ReadName(table, size, header[1], result.creator)) {
        return false;
    }
    // Of the header, word 1 is the offset of the creator name, word 3 the number of constants and
    // word 4 the offset of the first constant record.
    const std::uint32_t count = header[3];
    const std::size_t infoOffset = header[4];
    // Each constant takes 20 bytes; a count the table cannot hold is refused before any read.
    if (infoOffset > size || count > (size - infoOffset) / 20) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = infoOffset + static_cast<std::size_t>(i) * 20;
        std::uint32_t nameOffset = 0;
        std::uint16_t set = 0;
        std::uint16_t index = 0;
        std::uint16_t registers = 0;
        std::uint32_t typeOffset = 0;
        std::string name;
        TypeInfo type;
        if (!ReadAt(table, size, at, nameOffset) || !ReadAt(table, size, at + 4, set) ||
            !ReadAt(table, size, at + 6, index) || !ReadAt(table, size, at + 8, registers) ||
            !ReadAt(table, size, at + 12, typeOffset) || !ReadName(table, size, nameOffset, name) ||
            !ReadType(table, size, typeOffset, type)) {
            return false;
        }
        // A constant without members becomes one entry. A single 4 by 4 float matrix takes 4 * 4 *
        // 1 * 4 = 64 bytes.
        if (type.members == 0) {
            result.entries.push_back(
                {name, set, index, registers, type.rows, type.columns, type.elements, 0,
                 static_cast<std::uint32_t>(type.rows) * type.columns * type.elements * 4});
            continue;
        }
        // Member records hold only a name and a type, so their registers are counted up from the
        // structure's first one. For a structure at register 4 whose first member has 4 rows, that
        // member gets register 4 and the next one register 8.
        std::uint32_t memberRegister = index;
        for (std::uint16_t m = 0; m < type.members; ++m) {
            const std::size_t memberAt =
                static_cast<std::size_t>(type.memberInfo) + static_cast<std::size_t>(m) * 8;
            std::uint32_t memberName = 0;
            std::uint32_t memberType = 0;
            std::string member;
            TypeInfo info;
            if (!ReadAt(table, size, memberAt, memberName) ||
                !ReadAt(table, size, memberAt + 4, memberType) ||
                !ReadName(table, size, memberName, member) || !ReadType(table, size, memberType, info)) {
                return false;
            }
            result.entries.push_back(
                {name + "." + member, set, static_cast<std::uint16_t>(memberRegister), info.rows, info.rows,
                 info.columns, info.elements, info.members,
                 static_cast<std::uint32_t>(info.rows) * info.columns * info.elements * 4});
            memberRegister += info.rows;
        }
    }
    // The result is handed over only after every constant was read, so a caller never sees half a
    // table.
    out = std::move(result);
    return true;
}

// The process-wide state of the compiler. Once loaded is true it is not reset, and compile keeps
// its value from then on, which lets CompileShader call it without holding the lock.
struct CompilerLibrary {
    std::mutex lock;
    bool loaded = false;
    D3DCompileFunction compile = nullptr;
    // Kept loaded until the process ends: compiled code may be in use until then.
    std::unique_ptr<Poco::SharedLibrary> shared;
    // Beside the running executable, wherever the build or installation was moved.
    std::string file = GetExecutableFolder() + SONDRELL_D3DCOMPILER_NAME;
};

CompilerLibrary& GetCompilerLibrary() {
    // A function-local static is constructed on the first call, and the language makes that
    // construction happen once even when several threads arrive together.
    static CompilerLibrary library;
    return library;
}

// Takes over one reference to a blob and gives it back when the scope ends. The blob may be null.
// Copying is disabled because two guards on one blob would release it twice.
class BlobGuard {
public:
    explicit BlobGuard(ID3DBlob* blob) : mBlob(blob) {}
    ~BlobGuard() {
        if (mBlob != nullptr) {
            mBlob->Release();
        }
    }
    BlobGuard(const BlobGuard&) = delete;
    BlobGuard& operator=(const BlobGuard&) = delete;

private:
    ID3DBlob* mBlob;
};

// Indexed by stage number. Stages 0 and 4, vertex and pixel, have no text because StageMissing
// never reports them; a new case there needs its message here.
const char* const kUnsupportedStage[6] = {"",
                                          "ERROR(0,0): tessellation shader stages not supported!",
                                          "ERROR(0,0): tessellation shader stages not supported!",
                                          "ERROR(0,0): geometry shader stage not supported!",
                                          "",
                                          "ERROR: 0:0: compute shader stage not supported!"};

bool StageMissing(const RenderDeviceCapabilities& caps, int stage) {
    switch (stage) {
    case 1:
    case 2:
        return !caps.shaderTessellation;
    case 3:
        return !caps.shaderGeometry;
    case 5:
        return !caps.shaderCompute;
    // Numbers outside 0 to 5 also end here and count as present, so callers keep the stage in
    // range themselves.
    default:
        return false;
    }
}

} // namespace

// Walks the tokens until it meets the tagged comment, the end token or the end of the bytes. The
// first tagged comment decides the result: if its table is bad, no later one is tried.
bool ReadConstantTable(const void* bytecode, std::size_t byteCount, ConstantTable& table) {
    const std::size_t words = byteCount / 4;
    const auto* bytes = static_cast<const std::uint8_t*>(bytecode);
    const auto word = [&](std::size_t i) {
        DWORD value = 0;
        std::memcpy(&value, bytes + i * 4, 4);
        return value;
    };
    // Word 0 is the version token, so the walk starts at word 1. Bytecode of fewer than two words
    // never enters the loop.
    for (std::size_t i = 1; i < words;) {
        const DWORD token = word(i);
        if (token == D3DSIO_END) {
            return false;
        }
        if ((token & 0xFFFFu) != D3DSIO_COMMENT) {
            ++i;
            continue;
        }
        // Bits 16 to 30 of a comment token give its length in words, not counting the token
        // itself. A comment of length 10 at word 1 is therefore followed by the next token at word
        // 12.
        const std::size_t length = (token >> 16) & 0x7FFFu;
        // Since i is below words, the subtraction cannot wrap. The check must come before the tag
        // is read and before the table is handed on, because both rely on the comment lying inside
        // the bytes.
        if (length > words - i - 1) {
            return false;
        }
        if (length >= 1 && word(i + 1) == kTableTag) {
            // The table follows the tag and ends with the comment.
            return ParseTable(bytes + (i + 2) * 4, (length - 1) * 4, table);
        }
        i += 1 + length;
    }
    return false;
}

// --- Shaders

PdrShader::PdrShader(RenderDevice* /*device*/, ShaderResource* resource, bool vertex)
    : mResource(resource), mVertex(vertex) {
    for (std::uint64_t i = 0; i < resource->GetParameterCount(); ++i) {
        const ShaderParameterDesc* desc = resource->GetParameter(i);
        ValueSlot slot;
        slot.type = desc->type;
        slot.id = desc->id;
        std::size_t size = static_cast<std::size_t>(ShaderParameter::GetElementSize(desc->type));
        // SetValue pads each of the three rows with a fourth float, and these 3 * 4 = 12 extra
        // bytes make room for them.
        if (desc->type == ShaderParameterType::FLOAT_MAT33) {
            size += 12;
        }
        // A slot starts zeroed and dirty, so a parameter that was never set is uploaded as zeros
        // the first time. If two parameters share an id, emplace keeps the slot of the first.
        slot.value.assign(size, 0);
        mSlots.emplace(slot.id, std::move(slot));
    }
}

PdrShader::~PdrShader() = default;

std::vector<DWORD> PdrShader::MakeBytecode() {
    const std::string source = mResource->GetSource("");
    const DWORD version = mVertex ? D3DVS_VERSION(3, 0) : D3DPS_VERSION(3, 0);
    std::vector<DWORD> code;
    // Tells ready bytecode from HLSL. The version tokens 0xFFFE0300 and 0xFFFF0300 lie in memory
    // as 00 03 FE FF and 00 03 FF FF, and Base64 turns both beginnings into these three letters.
    if (source.compare(0, 3, "AAP") == 0) {
        std::string bytes;
        try {
            bytes = Base64Decode(source);
        } catch (const Poco::Exception& e) {
            poco_information(GetLogger("v"), Poco::format("v.dx9.PdrShader <'%s'>: Bad bytecode text: %s",
                                                          mResource->GetId(), e.displayText()));
            return {};
        }
        // Only whole tokens are kept: 10 decoded bytes give 2 tokens, and the last 2 bytes are
        // dropped.
        code.resize(bytes.size() / 4);
        std::memcpy(code.data(), bytes.data(), code.size() * 4);
        // Bytecode from outside must end inside its own bytes before Direct3D walks it.
        if (!d3d9shader::IsWholeTokenStream(code.data(), code.size(), version)) {
            poco_information(GetLogger("v"),
                             Poco::format("v.dx9.PdrShader <'%s'>: Bad bytecode!", mResource->GetId()));
            return {};
        }
        return code;
    }
    std::string messages;
    const HRESULT result = CompileShader(source, mResource->GetId(), mVertex ? "vs_main" : "ps_main",
                                         mVertex ? "vs_3_0" : "ps_3_0", code, messages);
    if (FAILED(result)) {
        poco_information(GetLogger("v"),
                         Poco::format(mVertex ? "v.dx9.PdrVertexShader <'%s'>: Compile failed: %s"
                                              : "v.dx9.PdrFragmentShader <'%s'>: Compile failed: %s",
                                      mResource->GetId(), messages));
        return {};
    }
    return code;
}

void PdrShader::ReadTable(const std::vector<DWORD>& bytecode) {
    ConstantTable table;
    // Without a readable table mTable stays empty. FindConstant then finds nothing and SetConstant
    // uploads nothing, but the shader can still be bound.
    if (ReadConstantTable(bytecode.data(), bytecode.size() * 4, table)) {
        mTable = std::move(table);
    }
}

const ConstantEntry* PdrShader::FindConstant(const std::string& id) const {
    // Structure members are listed under names such as light.color, so a parameter reaches one
    // only if its id is written the same way.
    for (const ConstantEntry& entry : mTable.entries) {
        if (entry.name == id) {
            return &entry;
        }
    }
    return nullptr;
}

ValueSlot* PdrShader::FindSlot(const std::string& id) {
    const auto found = mSlots.find(id);
    return found != mSlots.end() ? &found->second : nullptr;
}

void PdrShader::SetValue(ValueSlot& slot, const ShaderParameter& value) {
    // A value of another type is ignored, since the slot was sized for its own type when the
    // shader was built.
    if (value.GetType() != slot.type || value.GetValues() == nullptr) {
        return;
    }
    const auto* s = static_cast<const float*>(value.GetValues());
    std::vector<float> rows;
    switch (slot.type) {
    case ShaderParameterType::FLOAT_MAT44:
        // Transposes the matrix, so that values stored column by column go out row by row. Row 1
        // takes s[1], s[5], s[9] and s[13], which puts elements 12 to 15 into the last component
        // of the four registers.
        for (int r = 0; r < 4; ++r) {
            rows.insert(rows.end(), {s[r], s[r + 4], s[r + 8], s[r + 12]});
        }
        break;
    case ShaderParameterType::FLOAT_MAT33:
        for (int r = 0; r < 3; ++r) {
            rows.insert(rows.end(), {s[r], s[r + 3], s[r + 6], 0.0f});
        }
        break;
    case ShaderParameterType::FLOAT_MAT22:
        for (int r = 0; r < 2; ++r) {
            rows.insert(rows.end(), {s[r], s[r + 2]});
        }
        break;
    default: {
        // Other types are copied unchanged, and the smaller of the two sizes keeps the copy inside
        // both buffers.
        const std::size_t size = std::min(slot.value.size(), static_cast<std::size_t>(value.GetByteSize()));
        std::memcpy(slot.value.data(), value.GetValues(), size);
        slot.dirty = true;
        return;
    }
    }
    std::memcpy(slot.value.data(), rows.data(), std::min(slot.value.size(), rows.size() * sizeof(float)));
    slot.dirty = true;
}

// The dirty flag is cleared only once the slot has been dealt with. When the constant or the
// device is missing it stays set, and the next call tries again.
void PdrShader::SetConstant(ValueSlot& slot) {
    if (!slot.dirty) {
        return;
    }
    const ConstantEntry* entry = FindConstant(slot.id);
    if (entry == nullptr) {
        return;
    }
    IDirect3DDevice9* d3d = DeviceOf(RenderDevice::GetDefaultRenderDevice(true));
    if (d3d == nullptr) {
        return;
    }
    // Counts registers of four floats, not single floats, which is also the unit the Direct3D
    // calls below expect.
    UINT floats = 0;
    switch (slot.type) {
    case ShaderParameterType::FLOAT1:
    case ShaderParameterType::FLOAT2:
    case ShaderParameterType::FLOAT3:
    case ShaderParameterType::FLOAT4:
        floats = 1;
        break;
    case ShaderParameterType::FLOAT_MAT22:
        floats = 2;
        break;
    case ShaderParameterType::FLOAT_MAT33:
        floats = 3;
        break;
    case ShaderParameterType::FLOAT_MAT44:
        floats = 4;
        break;
    case ShaderParameterType::INT1:
    case ShaderParameterType::INT2:
    case ShaderParameterType::INT3:
    case ShaderParameterType::INT4:
    case ShaderParameterType::SAMPLER: {
        // One whole register; components beyond the parameter's own are 0.
        int registers[4] = {0, 0, 0, 0};
        std::memcpy(registers, slot.value.data(),
                    std::min<std::size_t>(slot.value.size(), sizeof(registers)));
        if (mVertex) {
            d3d->SetVertexShaderConstantI(entry->registerIndex, registers, 1);
        } else {
            d3d->SetPixelShaderConstantI(entry->registerIndex, registers, 1);
        }
        slot.dirty = false;
        return;
    }
    default:
        // Types without a case are not uploaded. Clearing the flag keeps them from being looked up
        // again until SetValue marks them.
        slot.dirty = false;
        return;
    }
    // Direct3D reads whole registers, so the buffer is zeroed at full size first. A FLOAT3 fills
    // 12 of the 16 bytes and its fourth component goes out as 0.
    std::vector<float> registers(static_cast<std::size_t>(floats) * 4, 0.0f);
    std::memcpy(registers.data(), slot.value.data(),
                std::min(slot.value.size(), registers.size() * sizeof(float)));
    if (mVertex) {
        d3d->SetVertexShaderConstantF(entry->registerIndex, registers.data(), floats);
    } else {
        d3d->SetPixelShaderConstantF(entry->registerIndex, registers.data(), floats);
    }
    slot.dirty = false;
}

PdrVertexShader::PdrVertexShader(RenderDevice* device, ShaderResource* resource)
    : PdrShader(device, resource, true) {
    IDirect3DDevice9* d3d = DeviceOf(device);
    const std::vector<DWORD> code = MakeBytecode();
    // Returning here leaves mShader null and the table empty. The failure in MakeBytecode has
    // already been logged.
    if (code.empty() || d3d == nullptr) {
        return;
    }
    if (FAILED(d3d->CreateVertexShader(code.data(), &mShader))) {
        mShader = nullptr;
        poco_information(GetLogger("v"), "v.dx9.PdrVertexShader: CreateVertexShader failed!");
    }
    // The table comes from the bytecode and not from the Direct3D object, so it is filled even
    // when CreateVertexShader failed.
    ReadTable(code);
}

PdrVertexShader::~PdrVertexShader() {
    if (mShader != nullptr) {
        mShader->Release();
    }
}

PdrFragmentShader::PdrFragmentShader(RenderDevice* device, ShaderResource* resource)
    : PdrShader(device, resource, false) {
    IDirect3DDevice9* d3d = DeviceOf(device);
    const std::vector<DWORD> code = MakeBytecode();
    // As for the vertex shader, missing bytecode or a missing device leaves an object with neither
    // a shader nor constants.
    if (code.empty() || d3d == nullptr) {
        return;
    }
    if (FAILED(d3d->CreatePixelShader(code.data(), &mShader))) {
        mShader = nullptr;
        poco_information(GetLogger("v"), "v.dx9.PdrFragmentShader: CreatePixelShader failed!");
    }
    ReadTable(code);
}

PdrFragmentShader::~PdrFragmentShader() {
    if (mShader != nullptr) {
        mShader->Release();
    }
}

// --- The compiler

void SetShaderCompilerFile(const std::string& path) {
    CompilerLibrary& library = GetCompilerLibrary();
    std::lock_guard<std::mutex> guard(library.lock);
    // Takes effect at the next load attempt. Once a library is loaded the new path is stored but
    // changes nothing else.
    library.file = path;
}

const std::string& GetShaderCompilerFile() {
    return GetCompilerLibrary().file;
}

// The lock is held for the whole load, so a second thread waits and then finds the library ready.
// A failed attempt is not remembered: the next call tries again, perhaps with another file.
bool LoadShaderCompiler() {
    CompilerLibrary& library = GetCompilerLibrary();
    std::lock_guard<std::mutex> guard(library.lock);
    if (library.loaded) {
        return true;
    }
    Poco::Logger& logger = GetLogger("v");
    poco_information(logger, Poco::format("Loading %s...", library.file));
    try {
        auto shared = std::make_unique<Poco::SharedLibrary>(library.file);
        poco_information(logger, "Loading d3dcompiler functions...");
        // getSymbol throws when the function is missing. Since loaded is set only further down, a
        // library without it counts as not loaded.
        library.compile = reinterpret_cast<D3DCompileFunction>(shared->getSymbol("D3DCompile"));
        library.shared = std::move(shared);
        library.loaded = true;
        poco_information(logger, Poco::format("Loading %s... DONE!", library.file));
    } catch (const Poco::Exception& e) {
        poco_information(logger, Poco::format("FAILED! %s", e.displayText()));
    }
    return library.loaded;
}

HRESULT CompileShader(const std::string& source, const std::string& sourceName, const char* entryPoint,
                      const char* target, std::vector<DWORD>& bytecode, std::string& messages) {
    if (!LoadShaderCompiler()) {
        return D3DERR_NOTAVAILABLE;
    }
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    // The size includes the terminating zero. No macros and no include handler are passed, so a
    // source with an #include directive fails to compile. sourceName appears in the messages,
    // which TestCompileStage relies on.
    const HRESULT result =
        GetCompilerLibrary().compile(source.c_str(), source.size() + 1, sourceName.c_str(), nullptr, nullptr,
                                     entryPoint, target, 0, 0, &code, &errors);
    // The guards must exist before the first return below, so that both blobs are released on
    // success and on failure alike.
    BlobGuard codeGuard(code);
    BlobGuard errorGuard(errors);
    if (FAILED(result)) {
        if (errors != nullptr) {
            // The text ends at the first zero or at the end of the buffer, whichever comes first.
            // Messages that come with a successful compile are not passed on.
            messages.assign(
                static_cast<const char*>(errors->GetBufferPointer()),
                strnlen(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize()));
        }
        return result;
    }
    if (code != nullptr) {
        bytecode.resize(code->GetBufferSize() / 4);
        std::memcpy(bytecode.data(), code->GetBufferPointer(), bytecode.size() * 4);
    }
    return result;
}

// The checks run from cheap to costly, and the compiler is used only for a stage the device
// offers. On success log is left as it was.
bool TestCompileStage(const RenderDeviceCapabilities& caps, int stage, const std::string& source,
                      std::string& log) {
    if (source.empty()) {
        log = "ERROR(0,0) empty source string!";
        return false;
    }
    // An unknown stage fails without a message. The check also protects the index into
    // kUnsupportedStage below.
    if (stage < 0 || stage > 5) {
        return false;
    }
    if (StageMissing(caps, stage)) {
        log = kUnsupportedStage[stage];
        return false;
    }
    const bool vertex = stage == 0;
    const std::string name = vertex ? "Vertex Shader" : "Pixel Shader";
    std::vector<DWORD> code;
    std::string messages;
    if (SUCCEEDED(CompileShader(source, name, vertex ? "vs_main" : "ps_main", vertex ? "vs_3_0" : "ps_3_0",
                                code, messages))) {
        return true;
    }
    // Cuts everything up to and including the source name, so a message like Vertex Shader(3,5):
    // error becomes (3,5): error. Only the first occurrence is cut. If the compiler could not be
    // loaded, messages is empty and so is the log.
    const std::size_t at = messages.find(name);
    log = at == std::string::npos ? messages : messages.substr(at + name.size());
    return false;
}

// Stages 0 and 4 must have a source and are compiled. The others are optional, and for them only
// the device's support is checked.
bool TestLinkStages(const RenderDeviceCapabilities& caps, const std::array<std::string, 6>& sources,
                    std::array<std::string, 6>& logs) {
    bool result = true;
    for (int stage = 0; stage < 6; ++stage) {
        const auto i = static_cast<std::size_t>(stage);
        if (stage == 0 || stage == 4) {
            if (sources[i].empty()) {
                logs[i] = "ERROR(0,0): empty source string!";
                result = false;
            } else if (result) {
                // Compiles only while nothing has failed so far. After a vertex error the pixel
                // source is not compiled and its log stays as it was, although an empty pixel
                // source is still reported.
                result = TestCompileStage(caps, stage, sources[i], logs[i]);
            }
        } else if (!sources[i].empty() && StageMissing(caps, stage)) {
            logs[i] = kUnsupportedStage[stage];
            result = false;
        }
    }
    return result;
}

} // namespace v::dx9
