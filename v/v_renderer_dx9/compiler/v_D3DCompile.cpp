// Our run-time HLSL compiler: HLSL of shader model 3.0 through glslang's HLSL front end in its
// Direct3D 9 compatible mode to SPIR-V, then through SPIRV-Cross to GLSL 330 for the
// Direct3D-9-shaped layer. The result is a Direct3D 9 token stream: the version token, a
// constant table built from the SPIR-V reflection with Direct3D 9's register layout (every
// constant from a register of its own, structures member after member), a comment holding the
// translation, the end token. Messages read "<source name>(<line>,<column>): error <text>".
//
// The translation follows the layer's names (v_D3D9Shader.h): vertex inputs by semantic, the
// float registers in one uniform block per stage, samplers by register, varyings by semantic.

#include "v_renderer_dx9/d3d9/v_D3D9Shader.h"
#include "v_renderer_dx9/d3d9/v_D3DCompiler.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Reference-counted byte buffer handed to callers as an ID3DBlob. The bytes live in the string, so
// the pointer from GetBufferPointer stays good until the last Release deletes the object; a caller
// that needs them longer copies them or calls AddRef. GetBufferSize leaves out the string's own
// terminating zero: a message of 40 characters reports 40.
class Blob : public ID3DBlob {
public:
    explicit Blob(std::string bytes) : mBytes(std::move(bytes)) {}
    std::uint32_t AddRef() override { return ++mReferences; }
    std::uint32_t Release() override {
        const std::uint32_t left = --mReferences;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    void* GetBufferPointer() override { return mBytes.data(); }
    std::size_t GetBufferSize() override { return mBytes.size(); }

private:
    std::string mBytes;
    // The count starts at one, and that reference belongs to whoever receives the new blob: a
    // single Release without an AddRef frees it.
    std::uint32_t mReferences = 1;
};

// The output pointer is optional: with a null out the bytes are dropped and nothing is allocated.
// Otherwise the caller receives the blob's first reference.
void Give(ID3DBlob** out, std::string bytes) {
    if (out != nullptr) {
        *out = new Blob(std::move(bytes));
    }
}

// glslang's process set-up, made once and kept for the library's life.
void InitialiseOnce() {
    // The flag is shared by the calling threads: call_once lets one run the set-up and makes the
    // others wait until it is done, so no shader is parsed against a half-made glslang.
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// "ERROR: <name>:<line>: text" and "ERROR: <name>:<line>:<column>: text" lines become
// "<name>(<line>,<column>): error text"; other lines are kept.
std::string FormatMessages(const std::string& log, const std::string& name) {
    std::string out;
    std::size_t start = 0;
    // A last line without a newline ends at the log's end; start then becomes size + 1 and the
    // loop stops. An empty log yields an empty string.
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos) {
            end = log.size();
        }
        std::string line = log.substr(start, end - start);
        start = end + 1;
        // The source name is matched as part of the prefix, so digits or colons inside the name
        // are not taken for a line number. For the name a.fx, "ERROR: a.fx:12: 'x' : undeclared"
        // gives number 12, keeps column 1 and becomes "a.fx(12,1): error 'x' : undeclared".
        const std::string prefix = "ERROR: " + name + ":";
        if (line.rfind(prefix, 0) == 0) {
            std::size_t at = prefix.size();
            std::size_t digits = at;
            while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])) != 0) {
                ++digits;
            }
            const std::string number = line.substr(at, digits - at);
            std::string column = "1";
            at = digits;
            if (at < line.size() && line[at] == ':') {
                std::size_t c = at + 1;
                while (c < line.size() && std::isdigit(static_cast<unsigned char>(line[c])) != 0) {
                    ++c;
                }
                // Digits count as a column only when a colon closes them: in "ERROR: a.fx:12:7:
                // text" the 7 is the column, while a message that merely starts with a digit stays
                // whole in the text.
                if (c > at + 1 && c < line.size() && line[c] == ':') {
                    column = line.substr(at + 1, c - at - 1);
                    at = c;
                }
            }
            std::string text = at < line.size() ? line.substr(at + 1) : std::string();
            while (!text.empty() && text.front() == ' ') {
                text.erase(text.begin());
            }
            out += name + "(" + (number.empty() ? "0" : number) + "," + column + "): error " + text + "\n";
        } else if (line.rfind("ERROR: ", 0) == 0) {
            // Errors without a source position are reported at 0,0; their text starts after the
            // seven characters of the prefix. Lines with neither prefix, blank ones for instance,
            // add nothing to the result.
            out += name + "(0,0): error " + line.substr(7) + "\n";
        }
    }
    return out;
}

// --- Constant table

constexpr std::uint16_t kRegisterBool = 0;
// These codes are written into the table's records as they stand, so they must keep Direct3D's
// numbering of register sets. The integer set, 1, is absent because Translate assigns nothing to
// it.
constexpr std::uint16_t kRegisterFloat = 2;
constexpr std::uint16_t kRegisterSampler = 3;

// Describes a type as the constant table stores it. For a structure, memberNames and members run
// in parallel, and AddType reads both with one index, so they must keep the same length and order.
struct TableType {
    std::uint16_t typeClass = 0; // 0 scalar, 1 vector, 2 matrix rows, 3 matrix columns, 4 object, 5 struct
    std::uint16_t type = 3;      // 0 void, 1 bool, 2 int, 3 float, 12 sampler2D, 14 samplerCUBE
    std::uint16_t rows = 1;
    std::uint16_t columns = 1;
    std::uint16_t elements = 1;
    // Structure members: names and types in order.
    std::vector<std::string> memberNames;
    std::vector<TableType> members;
};

// One named range of registers: a constant with index 4 and count 4 takes registers 4 to 7 of its
// set.
struct TableConstant {
    std::string name;
    std::uint16_t set = kRegisterFloat;
    std::uint16_t index = 0;
    std::uint16_t count = 1;
    TableType type;
};

// Registers one value of a type takes in Direct3D 9's layout.
std::uint32_t RegistersOf(const TableType& type) {
    // A structure of a float3 and a float4[2] takes 1 + 2 = 3 registers, and an array of four such
    // structures 12. Scalars, vectors and samplers have one row, so a lone float still fills a
    // whole register.
    std::uint32_t one = 0;
    if (type.typeClass == 5) {
        for (const TableType& member : type.members) {
            one += RegistersOf(member);
        }
    } else {
        one = type.typeClass == 3 ? type.columns : type.rows;
    }
    return one * std::max<std::uint16_t>(type.elements, 1);
}

// Builds the table's view of a SPIR-V type, recursing through structure members. The element count
// is the first array dimension; it is 1 for a non-array and for an array whose size is reported as
// 0, so callers can divide by it.
TableType TypeOf(const spirv_cross::Compiler& compiler, const spirv_cross::SPIRType& type, bool columnMajor) {
    TableType out;
    out.elements =
        type.array.empty() ? 1 : static_cast<std::uint16_t>(std::max<std::uint32_t>(type.array[0], 1));
    switch (type.basetype) {
    case spirv_cross::SPIRType::Struct:
        out.typeClass = 5;
        out.type = 0;
        out.rows = 1;
        out.columns = 0;
        for (std::uint32_t i = 0; i < type.member_types.size(); ++i) {
            const spirv_cross::SPIRType& member = compiler.get_type(type.member_types[i]);
            // SPIR-V records a matrix's orientation on the structure member and not on the matrix
            // type, so it has to be looked up here and passed down.
            const bool memberColumns = !compiler.has_member_decoration(type.self, i, spv::DecorationRowMajor);
            out.memberNames.push_back(compiler.get_member_name(type.self, i));
            out.members.push_back(TypeOf(compiler, member, memberColumns));
            out.columns = static_cast<std::uint16_t>(out.columns + 1);
        }
        return out;
    case spirv_cross::SPIRType::SampledImage:
    case spirv_cross::SPIRType::Image:
        out.typeClass = 4;
        out.type = type.image.dim == spv::DimCube ? 14 : 12;
        return out;
    case spirv_cross::SPIRType::Boolean:
        out.type = 1;
        break;
    case spirv_cross::SPIRType::Int:
    case spirv_cross::SPIRType::UInt:
        out.type = 2;
        break;
    default:
        out.type = 3;
        break;
    }
    if (type.columns > 1) {
        // A matrix: SPIR-V's rows are HLSL's columns (glslang turns the matrix over).
        out.typeClass = columnMajor ? 3 : 2;
        out.rows = static_cast<std::uint16_t>(type.columns);
        out.columns = static_cast<std::uint16_t>(type.vecsize);
    } else {
        out.typeClass = type.vecsize > 1 ? 1 : 0;
        out.rows = 1;
        out.columns = static_cast<std::uint16_t>(type.vecsize);
    }
    return out;
}

// Gives every member of a block type, and of the structures in it, a register of its own:
// offsets in whole registers, 16-byte array and matrix strides.
void LayOutRegisters(spirv_cross::Compiler& compiler, const spirv_cross::SPIRType& type) {
    // The offset counts registers with the same RegistersOf that Translate sums for the table's
    // indices, which keeps the two in step. For float4 a, float4 b[3], float c the offsets are 0,
    // 16 and 64 bytes and the table says registers 0, 1 and 4. Changing one sum alone would make
    // the shader read other registers than the application sets.
    std::uint32_t offset = 0;
    for (std::uint32_t i = 0; i < type.member_types.size(); ++i) {
        const spirv_cross::SPIRType& member = compiler.get_type(type.member_types[i]);
        compiler.set_member_decoration(type.self, i, spv::DecorationOffset, offset * 16);
        if (member.basetype == spirv_cross::SPIRType::Struct) {
            // Offsets inside a structure count from the structure's own start, so the recursion
            // begins again at 0.
            LayOutRegisters(compiler, member);
        }
        if (member.columns > 1) {
            compiler.set_member_decoration(type.self, i, spv::DecorationMatrixStride, 16);
        }
        const bool columns = !compiler.has_member_decoration(type.self, i, spv::DecorationRowMajor);
        const TableType table = TypeOf(compiler, member, columns);
        if (!member.array.empty()) {
            // The stride is the size of one element: two structures of three registers each give 6
            // / 2 * 16 = 48 bytes, and a float[4] gives 16, a register per float. SPIR-V keeps it
            // on the array type, not on the member.
            compiler.set_decoration(member.self, spv::DecorationArrayStride,
                                    RegistersOf(table) / std::max<std::uint16_t>(table.elements, 1) * 16);
        }
        offset += RegistersOf(table);
    }
}

// Appends a zero-terminated string and answers its offset.
std::uint32_t AddString(std::string& table, const std::string& text) {
    // The offset counts from the table's start. Appending may move the string's storage, which is
    // why the builders hold on to offsets and not to pointers.
    const auto at = static_cast<std::uint32_t>(table.size());
    table += text;
    table.push_back('\0');
    return at;
}

void Put16(std::string& table, std::size_t at, std::uint16_t value) {
    // Names of any length stand before the records, so a record can start at an odd offset; memcpy
    // writes there without needing alignment. The bytes must exist already, so callers size the
    // table first.
    std::memcpy(table.data() + at, &value, 2);
}

void Put32(std::string& table, std::size_t at, std::uint32_t value) {
    std::memcpy(table.data() + at, &value, 4);
}

// Appends a type with what it points at and returns the offset of its 16-byte record. Nested types
// are written by recursion before the member list, so the list's 8-byte pairs of name offset and
// type offset stay next to each other. Without members the list offset is 0.
std::uint32_t AddType(std::string& table, const TableType& type) {
    // Members first, so the type's own record can point at them.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> members;
    for (std::size_t i = 0; i < type.members.size(); ++i) {
        const std::uint32_t name = AddString(table, type.memberNames[i]);
        members.emplace_back(name, AddType(table, type.members[i]));
    }
    std::uint32_t memberInfo = 0;
    if (!members.empty()) {
        memberInfo = static_cast<std::uint32_t>(table.size());
        for (const auto& [name, at] : members) {
            const std::size_t record = table.size();
            table.resize(record + 8);
            Put32(table, record, name);
            Put32(table, record + 4, at);
        }
    }
    const auto at = static_cast<std::uint32_t>(table.size());
    table.resize(at + 16);
    Put16(table, at, type.typeClass);
    Put16(table, at + 2, type.type);
    Put16(table, at + 4, type.rows);
    Put16(table, at + 6, type.columns);
    Put16(table, at + 8, type.elements);
    Put16(table, at + 10, static_cast<std::uint16_t>(type.members.size()));
    Put32(table, at + 12, memberInfo);
    return at;
}

// The table's bytes after the "CTAB" tag: the header, the constant records, then the types,
// names and strings they point at.
std::string BuildTable(const std::vector<TableConstant>& constants, DWORD version,
                       const std::string& target) {
    // The 28-byte header and a 20-byte record per constant are reserved up front, so the strings
    // and types appended later land behind them: with two constants the first string starts at 28
    // + 40 = 68.
    std::string table(28 + 20 * constants.size(), '\0');
    Put32(table, 0, 28);
    Put32(table, 4, AddString(table, "Sondrell HLSL compiler"));
    Put32(table, 8, version);
    Put32(table, 12, static_cast<std::uint32_t>(constants.size()));
    Put32(table, 16, 28);
    Put32(table, 20, 0);
    Put32(table, 24, AddString(table, target));
    for (std::size_t i = 0; i < constants.size(); ++i) {
        const TableConstant& c = constants[i];
        const std::size_t record = 28 + 20 * i;
        const std::uint32_t name = AddString(table, c.name);
        const std::uint32_t type = AddType(table, c.type);
        Put32(table, record, name);
        Put16(table, record + 4, c.set);
        Put16(table, record + 6, c.index);
        Put16(table, record + 8, c.count);
        Put16(table, record + 10, 0);
        Put32(table, record + 12, type);
        Put32(table, record + 16, 0);
    }
    return table;
}

// "TEXCOORD1" -> usage 5, index 1; false for a semantic without a declaration usage.
bool ParseSemantic(std::string semantic, unsigned& usage, unsigned& index) {
    // HLSL semantics ignore case, hence the upper-casing before the comparison. Trailing digits
    // become the index: TEXCOORD12 splits into TEXCOORD and 12, and COLOR without digits gets
    // index 0.
    std::transform(semantic.begin(), semantic.end(), semantic.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::size_t digits = semantic.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1])) != 0) {
        --digits;
    }
    index = digits < semantic.size() ? static_cast<unsigned>(std::stoul(semantic.substr(digits))) : 0;
    const std::string base = semantic.substr(0, digits);
    static const std::pair<const char*, unsigned> kUsages[] = {{"POSITION", D3DDECLUSAGE_POSITION},
                                                               {"BLENDWEIGHT", D3DDECLUSAGE_BLENDWEIGHT},
                                                               {"BLENDINDICES", D3DDECLUSAGE_BLENDINDICES},
                                                               {"NORMAL", D3DDECLUSAGE_NORMAL},
                                                               {"PSIZE", D3DDECLUSAGE_PSIZE},
                                                               {"TEXCOORD", D3DDECLUSAGE_TEXCOORD},
                                                               {"TANGENT", D3DDECLUSAGE_TANGENT},
                                                               {"BINORMAL", D3DDECLUSAGE_BINORMAL},
                                                               {"TESSFACTOR", D3DDECLUSAGE_TESSFACTOR},
                                                               {"COLOR", D3DDECLUSAGE_COLOR}};
    for (const auto& [name, code] : kUsages) {
        if (base == name) {
            usage = code;
            // The limit matches the 16 usage indices that the device's Program::attributes has
            // room for. TEXCOORD16 is refused although its usage is known, and the output
            // parameters are already written by then.
            return index < 16;
        }
    }
    // SV_POSITION, for instance, ends here; as a vertex input it then keeps the name it had.
    return false;
}

std::string SemanticOf(const spirv_cross::Compiler& compiler, spirv_cross::ID id) {
    std::string semantic = compiler.get_decoration_string(id, spv::DecorationUserSemantic);
    std::transform(semantic.begin(), semantic.end(), semantic.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // In upper case, a vertex output written as TexCoord0 and a pixel input written as TEXCOORD0
    // get the same variable name, which is how varyings are linked. A variable without the
    // decoration yields an empty string, and Translate then does not rename it.
    return semantic;
}

struct Translation {
    std::string glsl;
    std::vector<TableConstant> constants;
};

Translation Translate(std::vector<std::uint32_t> words, bool vertex) {
    // Names and decorations are changed first and compile runs last, because the GLSL is written
    // from the module's state at that moment. Errors inside SPIRV-Cross leave this function as
    // exceptions, which D3DCompile turns into a message.
    spirv_cross::CompilerGLSL compiler(std::move(words));
    const spirv_cross::ShaderResources resources = compiler.get_shader_resources();
    Translation out;

    // Float registers: the global uniform block, laid out register by register.
    for (const spirv_cross::Resource& block : resources.uniform_buffers) {
        const spirv_cross::SPIRType& type = compiler.get_type(block.base_type_id);
        LayOutRegisters(compiler, type);
        std::uint32_t index = 0;
        for (std::uint32_t i = 0; i < type.member_types.size(); ++i) {
            const spirv_cross::SPIRType& member = compiler.get_type(type.member_types[i]);
            TableConstant constant;
            constant.name = compiler.get_member_name(type.self, i);
            const bool columns = !compiler.has_member_decoration(type.self, i, spv::DecorationRowMajor);
            constant.type = TypeOf(compiler, member, columns);
            constant.set = constant.type.type == 1 ? kRegisterBool : kRegisterFloat;
            constant.index = static_cast<std::uint16_t>(index);
            constant.count = static_cast<std::uint16_t>(RegistersOf(constant.type));
            index += constant.count;
            out.constants.push_back(constant);
        }
        // Both stages end up in one linked program, where uniform blocks of the same name would
        // have to match, so each stage has a block name of its own.
        compiler.set_name(block.base_type_id, vertex ? "dx_vs_f" : "dx_ps_f");
        // Core GLSL 3.30 has no binding or set qualifiers, and the 4.20 extension is switched off
        // below, so the decorations are removed and the block is found by its name.
        compiler.unset_decoration(block.id, spv::DecorationBinding);
        compiler.unset_decoration(block.id, spv::DecorationDescriptorSet);
    }
    // Samplers take s0, s1, ... in order.
    std::uint16_t sampler = 0;
    for (const spirv_cross::Resource& image : resources.sampled_images) {
        TableConstant constant;
        // The HLSL name has to be read before the variable is renamed to dx_s0, dx_s1 and so on,
        // since the table must carry the name used in the source.
        constant.name = compiler.get_name(image.id);
        constant.set = kRegisterSampler;
        constant.index = sampler;
        constant.type = TypeOf(compiler, compiler.get_type(image.type_id), true);
        out.constants.push_back(constant);
        compiler.set_name(image.id, "dx_s" + std::to_string(sampler));
        compiler.unset_decoration(image.id, spv::DecorationBinding);
        compiler.unset_decoration(image.id, spv::DecorationDescriptorSet);
        ++sampler;
    }
    // Inputs and outputs by semantic: vertex inputs match declarations, varyings match by name.
    for (const spirv_cross::Resource& input : resources.stage_inputs) {
        const std::string semantic = SemanticOf(compiler, input.id);
        unsigned usage = 0;
        unsigned index = 0;
        if (vertex && ParseSemantic(semantic, usage, index)) {
            // A TEXCOORD1 input, usage 5 and index 1, becomes dx_in_5_1.
            compiler.set_name(input.id, "dx_in_" + std::to_string(usage) + "_" + std::to_string(index));
        } else if (!vertex && !semantic.empty()) {
            compiler.set_name(input.id, "dx_v_" + semantic);
            // The two stages are translated apart and their assigned locations need not agree;
            // without a location the varying is matched by name alone.
            compiler.unset_decoration(input.id, spv::DecorationLocation);
        }
    }
    for (const spirv_cross::Resource& output : resources.stage_outputs) {
        const std::string semantic = SemanticOf(compiler, output.id);
        if (vertex && (semantic == "POSITION" || semantic == "POSITION0" || semantic == "SV_POSITION")) {
            compiler.unset_decoration(output.id, spv::DecorationLocation);
            // As the built-in position this output is written to gl_Position and not to a varying.
            // Pixel shader outputs pass through this loop untouched and keep their locations.
            compiler.set_decoration(output.id, spv::DecorationBuiltIn, spv::BuiltInPosition);
        } else if (vertex && !semantic.empty()) {
            compiler.set_name(output.id, "dx_v_" + semantic);
            compiler.unset_decoration(output.id, spv::DecorationLocation);
        }
    }
    spirv_cross::CompilerGLSL::Options options = compiler.get_common_options();
    options.version = 330;
    options.es = false;
    options.enable_420pack_extension = false;
    // The layer sets an upper-left clip origin and zero-to-one depth with glClipControl, so a flip
    // of y or a depth remap in the shader would be one too many.
    options.vertex.fixup_clipspace = false;
    options.vertex.flip_vert_y = false;
    compiler.set_common_options(options);
    out.glsl = compiler.compile();
    return out;
}

} // namespace

// Parses, links, generates SPIR-V, translates and builds the tokens in turn, stopping at the first
// failure. Both outputs are nulled before the checks, so a failed call leaves no stale blob
// behind. Messages may be null, but code may not. Compile errors give E_FAIL with text, bad
// arguments D3DERR_INVALIDCALL without.
extern "C" __attribute__((visibility("default"))) HRESULT
D3DCompile(const void* source, std::size_t size, const char* sourceName, const void* /*defines*/,
           void* /*include*/, const char* entryPoint, const char* target, UINT /*flags1*/, UINT /*flags2*/,
           ID3DBlob** code, ID3DBlob** messages) {
    if (code != nullptr) {
        *code = nullptr;
    }
    if (messages != nullptr) {
        *messages = nullptr;
    }
    const std::string name = sourceName != nullptr ? sourceName : "";
    if (source == nullptr || entryPoint == nullptr || target == nullptr || code == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const std::string profile = target;
    const bool vertex = profile == "vs_3_0";
    if (!vertex && profile != "ps_3_0") {
        Give(messages, name + "(0,0): error X3000: unsupported target '" + profile + "'\n");
        return E_FAIL;
    }
    // The length counts the terminating zero when the caller passes it.
    std::string text(static_cast<const char*>(source), size);
    // One terminating zero is dropped, so that the front end does not meet it as a character of
    // the source.
    if (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    InitialiseOnce();
    const EShLanguage language = vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(language);
    // The shader object keeps these pointers and does not copy the text, so the strings and arrays
    // must live until parse has run.
    const char* strings[] = {text.c_str()};
    const int lengths[] = {static_cast<int>(text.size())};
    const char* names[] = {name.c_str()};
    shader.setStringsWithLengthsAndNames(strings, lengths, names, 1);
    shader.setEntryPoint(entryPoint);
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();
    shader.setAutoMapBindings(true);
    shader.setAutoMapLocations(true);
    shader.setHlslIoMapping(true);
    const auto rules = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgSpvRules |
                                                EShMsgVulkanRules | EShMsgHlslLegalization);
    if (!shader.parse(GetDefaultResources(), 100, false, rules)) {
        Give(messages, FormatMessages(shader.getInfoLog(), name));
        return E_FAIL;
    }
    // Declared after the shader so that it is destroyed first: glslang wants a linked program gone
    // before the shaders in it.
    glslang::TProgram program;
    program.addShader(&shader);
    // The automatic bindings and locations requested above are assigned in mapIO, so it has to run
    // between link and the SPIR-V generation.
    if (!program.link(rules) || !program.mapIO()) {
        Give(messages, FormatMessages(program.getInfoLog(), name));
        return E_FAIL;
    }
    std::vector<std::uint32_t> words;
    glslang::SpvOptions spv;
    // glslang runs its legalisation of HLSL as part of the optimiser, so the optimiser must not be
    // disabled.
    spv.disableOptimizer = false;
    glslang::GlslangToSpv(*program.getIntermediate(language), words, &spv);
    Translation translation;
    try {
        translation = Translate(std::move(words), vertex);
    } catch (const std::exception& e) {
        // SPIRV-Cross throws on what it cannot translate. The exception stops here and becomes a
        // message, so it does not leave this C interface.
        Give(messages, name + "(0,0): error X3000: " + e.what() + "\n");
        return E_FAIL;
    }
    const DWORD version = vertex ? D3DVS_VERSION(3, 0) : D3DPS_VERSION(3, 0);
    // The version token comes first because the device's CreateVertexShader and CreatePixelShader
    // compare it before they look for the GLSL. The constant table and the translation follow
    // under a tag each.
    const std::vector<DWORD> tokens = d3d9shader::BuildTokenStream(
        version, {{MakeFourCC('C', 'T', 'A', 'B'), BuildTable(translation.constants, version, profile)},
                  {d3d9shader::kTranslationTag, translation.glsl}});
    std::string bytes(tokens.size() * 4, '\0');
    std::memcpy(bytes.data(), tokens.data(), bytes.size());
    *code = new Blob(std::move(bytes));
    return D3D_OK;
}
