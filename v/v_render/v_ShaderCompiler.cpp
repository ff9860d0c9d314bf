/*
 * Turns Vulkan-style GLSL into SPIR-V words with glslang, and SPIR-V words into GLSL, HLSL, Metal
 * or C++ text with SPIRV-Cross. The two halves share no state: the module vector that
 * Glslang::Compile fills is what SPIRVCross::Compile and Reflect take. Text generation goes
 * through the GLSL target table first and then the DX9, CPP and MTL branches, and a module is
 * validated before a SPIRV-Cross object is built from it. For ES and Direct3D 9 targets the
 * generated text is edited afterwards as plain strings, so those steps depend on the exact layout
 * SPIRV-Cross prints. Failures on the glslang side come back as false plus a log, while those on
 * the SPIRV-Cross side are exceptions.
 */
#include "v_render/v_ShaderCompiler.h"

#include <Poco/RegularExpression.h>
#include <Poco/StringTokenizer.h>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <glslang/SPIRV/Logger.h>
#include <spirv-tools/libspirv.hpp>
#include <spirv_cross/spirv_cpp.hpp>
#include <spirv_cross/spirv_cross.hpp>
#include <spirv_cross/spirv_glsl.hpp>
#include <spirv_cross/spirv_hlsl.hpp>
#include <spirv_cross/spirv_msl.hpp>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace sc {

namespace {

// glslang's stage for a stage code; false for a code that names no stage.
bool ToLanguage(int stage, EShLanguage& language) {
    switch (stage) {
    case Glslang::VERTEX:
        language = EShLangVertex;
        return true;
    case Glslang::FRAGMENT:
        language = EShLangFragment;
        return true;
    case Glslang::GEOMETRY:
        language = EShLangGeometry;
        return true;
    case Glslang::TESS_CONTROL:
        language = EShLangTessControl;
        return true;
    case Glslang::TESS_EVAL:
        language = EShLangTessEvaluation;
        return true;
    case Glslang::COMPUTE:
        language = EShLangCompute;
        return true;
    default:
        return false;
    }
}

// The Metal generator with the push-constant blocks laid out by Metal's own rules: a member the
// shader uses loses the block's offset and is placed at the first offset its Metal alignment allows
// after the member before it; a member it does not use keeps its offset unless that lies inside the
// member before it. Without any offset every member would claim offset 0, which the generator
// cannot represent.
class MetalCompiler : public spirv_cross::CompilerMSL {
public:
    using spirv_cross::CompilerMSL::CompilerMSL;

    // Must run before compile(), which reads the offsets written here. A first pass drops the
    // offsets of all members in use, then a second walks the members in declaration order,
    // carrying the end of the previous one forward.
    void LayOutPushConstantsNaturally(const spirv_cross::ShaderResources& resources) {
        for (const spirv_cross::Resource& block : resources.push_constant_buffers) {
            const spirv_cross::SPIRType& type = get_type(block.base_type_id);
            std::vector<bool> active(type.member_types.size(), false);
            for (const spirv_cross::BufferRange& range : get_active_buffer_ranges(block.id)) {
                active[range.index] = true;
                unset_member_decoration(block.base_type_id, range.index, spv::DecorationOffset);
            }
            std::uint32_t end = 0;
            for (std::uint32_t i = 0; i < type.member_types.size(); ++i) {
                // The lower bound of 1 keeps the division below from dividing by zero.
                const std::uint32_t alignment =
                    std::max(get_declared_struct_member_alignment_msl(type, i), 1u);
                // Rounds end up to a multiple of the alignment: with end 4 and alignment 16 this
                // is (4 + 15) / 16 * 16 = 16, while an end of 16 stays 16.
                std::uint32_t offset = (end + alignment - 1) / alignment * alignment;
                if (!active[i]) {
                    // Taking the larger value keeps offsets rising, so a gap before an unused
                    // member survives but an overlap does not.
                    offset =
                        std::max(offset, get_member_decoration(block.base_type_id, i, spv::DecorationOffset));
                }
                set_member_decoration(block.base_type_id, i, spv::DecorationOffset, offset);
                end = offset + get_declared_struct_member_size_msl(type, i);
            }
        }
    }
};

std::string UnknownStageLog(int stage) {
    return "ERROR: unknown shader stage code " + std::to_string(stage) + "\n";
}

// The shader object is returned even when parsing fails, because its info log is the only account
// of the error; callers must look at ok before they link it.
std::unique_ptr<glslang::TShader> ParseStage(EShLanguage language, const std::string& text,
                                             EShMessages messages, bool& ok) {
    auto shader = std::make_unique<glslang::TShader>(language);
    const char* strings[] = {text.c_str()};
    const int lengths[] = {static_cast<int>(text.size())};
    // glslang keeps these pointers instead of copying the text, so parse() has to run here while
    // the local arrays still exist.
    shader->setStringsWithLengths(strings, lengths, 1);
    // 100 is the GLSL version assumed for a text without a #version line.
    ok = shader->parse(GetDefaultResources(), 100, false, messages);
    return shader;
}

// SPIRV-Cross assumes a well-formed module: a damaged one can make it read out of bounds. Every
// module is therefore checked by the SPIR-V validator before a generator sees it.
void ValidateModule(const std::vector<std::uint32_t>& module) {
    if (module.empty()) {
        throw std::runtime_error("Invalid SPIR-V module: empty");
    }
    // Declared before the tools object because the message consumer writes into it by reference
    // during validation.
    std::string messages;
    // The universal environment checks the general SPIR-V rules up to version 1.6 and adds no
    // rules of a particular client API.
    spvtools::SpirvTools tools(SPV_ENV_UNIVERSAL_1_6);
    tools.SetMessageConsumer(
        [&messages](spv_message_level_t, const char*, const spv_position_t&, const char* text) {
            // The length is tested before appending, so the text stops growing after the message
            // that takes it past 1024 characters; that message is still stored whole.
            if (messages.size() < 1024) {
                messages += text;
                messages += "\n";
            }
        });
    if (!tools.Validate(module)) {
        throw std::runtime_error("Invalid SPIR-V module: " + messages);
    }
}

// The number formed by the trailing decimal digits of a name; false when there are none.
bool TrailingNumber(const std::string& name, int& number) {
    size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') {
        --start;
    }
    // More than nine digits are refused so that std::stoi cannot overflow: 999999999 still fits an
    // int. For "tex12" start ends at 3 and the number is 12. On false the caller's variable is
    // left unchanged.
    if (start == name.size() || name.size() - start > 9) {
        return false;
    }
    number = std::stoi(name.substr(start));
    return true;
}

// One GLSL flavour that SPIRVCross::Compile can generate. The default version applies only when
// the caller passes version 0; the other fields hold whatever version is asked for.
struct GLSLTarget {
    const char* profile;
    int defaultVersion;
    bool es;
    bool pack420Off;
};

// Searched by exact, case-sensitive profile name. A new GLSL flavour needs only a row here,
// provided its name differs from those tested after the table.
constexpr GLSLTarget kGLSLTargets[] = {
    {"V", 420, false, false},   {"GL2", 120, false, true}, {"GL3", 150, false, true},
    {"GL4", 410, false, false}, {"ES2", 100, true, false}, {"ES3", 300, true, false},
};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// glslang

Glslang::Glslang() {
    // Paired with FinalizeProcess in the destructor; copying is deleted so that no second
    // destructor can run for one initialization.
    glslang::InitializeProcess();
}

Glslang::~Glslang() {
    glslang::FinalizeProcess();
}

bool Glslang::Compile(int stage, const std::string& text, std::vector<std::uint32_t>& module,
                      std::string& log) const {
    EShLanguage language;
    if (!ToLanguage(stage, language)) {
        log = UnknownStageLog(stage);
        return false;
    }
    // Parsing and linking must use the same rules. The Vulkan rules are what make push-constant
    // blocks acceptable in the text.
    const auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);
    bool ok = false;
    std::unique_ptr<glslang::TShader> shader = ParseStage(language, text, messages, ok);
    if (!ok) {
        log = shader->getInfoLog();
        return false;
    }
    // Holds only a plain pointer to the shader, hence its place after the shader: locals are
    // destroyed in reverse order.
    glslang::TProgram program;
    program.addShader(shader.get());
    if (!program.link(messages)) {
        log = program.getInfoLog();
        return false;
    }
    spv::SpvBuildLogger logger;
    std::vector<unsigned int> words;
    // The intermediate tree is available for this stage only after a successful link. The words go
    // to a local vector first, so the caller's module changes only once everything has succeeded.
    glslang::GlslangToSpv(*program.getIntermediate(language), words, &logger);
    module.assign(words.begin(), words.end());
    // After success the log holds the messages of the SPIR-V builder, not those of the parser.
    log = logger.getAllMessages();
    return true;
}

bool Glslang::Parse(int stage, const std::string& text, std::string& log) const {
    EShLanguage language;
    if (!ToLanguage(stage, language)) {
        log = UnknownStageLog(stage);
        return false;
    }
    bool ok = false;
    // Without the SPIR-V and Vulkan flags, a text accepted here can still be rejected by Compile,
    // and the reverse.
    std::unique_ptr<glslang::TShader> shader = ParseStage(language, text, EShMsgDefault, ok);
    log = shader->getInfoLog();
    return ok;
}

bool Glslang::Link(const StageTexts& texts, StageTexts& logs, std::string& programLog) const {
    // The program refers to its shaders, so it is destroyed before them.
    std::array<std::unique_ptr<glslang::TShader>, kStageCount> shaders;
    glslang::TProgram program;
    bool failed = false;
    for (int i = 0; i < kStageCount; ++i) {
        if (texts[i].empty()) {
            continue;
        }
        EShLanguage language;
        // Index 0 is stage code 1 (VERTEX) and index 5 is code 6 (COMPUTE), so the code is valid
        // in each round and the result needs no test.
        ToLanguage(i + 1, language);
        bool ok = false;
        shaders[i] = ParseStage(language, texts[i], EShMsgDefault, ok);
        logs[i] = shaders[i]->getInfoLog();
        if (ok) {
            program.addShader(shaders[i].get());
        } else {
            // The loop goes on after a failure so that the remaining stages are parsed too and
            // each gets its own log.
            failed = true;
        }
    }
    if (failed) {
        return false;
    }
    const bool linked = program.link(EShMsgDefault);
    programLog = program.getInfoLog();
    return linked;
}

// ---------------------------------------------------------------------------------------------------------
// SPIRV-Cross

std::string SPIRVCross::Compile(const std::vector<std::uint32_t>& module, const std::string& profile,
                                bool rewritePushConstants, int version) const {
    for (const GLSLTarget& target : kGLSLTargets) {
        if (profile != target.profile) {
            continue;
        }
        // The generator's constructor already parses the words, so validation has to come first.
        // It sits inside the matched branch, which means an unknown profile yields the empty text
        // without the module being looked at.
        ValidateModule(module);
        spirv_cross::CompilerGLSL compiler(module);
        spirv_cross::CompilerGLSL::Options options = compiler.get_common_options();
        options.version = version != 0 ? static_cast<std::uint32_t>(version) : target.defaultVersion;
        options.es = target.es;
        // Leaves the depth written to gl_Position as the shader computed it; the generator adds no
        // conversion between the 0..w and -w..w ranges.
        options.vertex.fixup_clipspace = false;
        if (target.pack420Off) {
            // Otherwise the generator may rely on GL_ARB_shading_language_420pack for binding
            // layouts in desktop versions below 420.
            options.enable_420pack_extension = false;
        }
        compiler.set_common_options(options);
        std::string text = compiler.compile();
        if (target.es && rewritePushConstants) {
            text = RewritePushConstants(text);
        }
        return text;
    }
    if (profile == "DX9") {
        ValidateModule(module);
        spirv_cross::CompilerHLSL compiler(module);
        spirv_cross::CompilerHLSL::Options options = compiler.get_hlsl_options();
        options.shader_model = version != 0 ? static_cast<std::uint32_t>(version) : 30;
        // Lets a vertex shader that writes the point size be translated: the generator ignores the
        // built-in, which has no HLSL counterpart here, instead of raising an error.
        options.point_size_compat = true;
        // Needed for the renaming below to show in the text; without it the function would be
        // called main.
        options.use_entry_point_name = true;
        compiler.set_hlsl_options(options);
        // Direct3D 9 calls the stages' entry points vs_main and ps_main, and matches vertex
        // declarations to the vertex inputs by their semantics.
        const spirv_cross::EntryPoint entry = compiler.get_entry_points_and_stages().front();
        // Only the first entry point of the module counts, and whatever is not a vertex stage is
        // named ps_main.
        const bool vertex = entry.execution_model == spv::ExecutionModelVertex;
        const std::string entryName = vertex ? "vs_main" : "ps_main";
        compiler.rename_entry_point(entry.name, entryName, entry.execution_model);
        const spirv_cross::ShaderResources resources = compiler.get_shader_resources();
        if (vertex) {
            for (const auto& remap : VertexInputSemantics(compiler, resources)) {
                compiler.add_vertex_attribute_remap(remap);
            }
        }
        // Stays empty when the module has no push constants, and then the generated text is
        // returned as it is.
        std::string instance;
        for (const auto& block : resources.push_constant_buffers) {
            instance = compiler.get_name(block.id);
        }
        const std::string text = compiler.compile();
        return instance.empty() ? text : PushConstantsAsStruct(text, instance);
    }
    if (profile == "CPP") {
        ValidateModule(module);
        spirv_cross::CompilerCPP compiler(module);
        return compiler.compile();
    }
    if (profile == "MTL") {
        ValidateModule(module);
        return CompileMetal(module);
    }
    return std::string();
}

std::string SPIRVCross::CompileMetal(const std::vector<std::uint32_t>& module) {
    MetalCompiler compiler(module);
    const spirv_cross::ShaderResources resources = compiler.get_shader_resources();
    std::vector<spirv_cross::MSLResourceBinding> bindings;
    // A sampled image named with a trailing number N uses Metal texture and sampler N.
    for (const auto& image : resources.sampled_images) {
        // Images without a trailing number are skipped and keep the slots the generator assigns.
        int number = 0;
        if (!TrailingNumber(image.name, number)) {
            continue;
        }
        // The decorations and the binding entry below must carry the same set and binding, since
        // the generator matches them by that pair. An image called "tex3" gets set 1, binding 4,
        // and through the entry Metal texture 3 and sampler 3.
        compiler.set_decoration(image.id, spv::DecorationDescriptorSet, 1);
        compiler.set_decoration(image.id, spv::DecorationBinding, static_cast<std::uint32_t>(number + 1));
        spirv_cross::MSLResourceBinding binding;
        binding.stage = spv::ExecutionModelFragment;
        binding.desc_set = 1;
        binding.binding = static_cast<std::uint32_t>(number + 1);
        binding.msl_buffer = 0;
        binding.msl_texture = static_cast<std::uint32_t>(number);
        binding.msl_sampler = static_cast<std::uint32_t>(number);
        bindings.push_back(binding);
    }
    // Push constants live in buffer 16 of every stage, laid out as Metal packs them.
    compiler.LayOutPushConstantsNaturally(resources);
    // Binding entries are matched by stage as well, so one is registered for each of the three;
    // those for stages the module does not contain have no effect.
    for (spv::ExecutionModel stage :
         {spv::ExecutionModelVertex, spv::ExecutionModelFragment, spv::ExecutionModelGLCompute}) {
        spirv_cross::MSLResourceBinding binding;
        binding.stage = stage;
        binding.desc_set = spirv_cross::kPushConstDescSet;
        binding.binding = 0;
        binding.msl_buffer = kMetalPushConstantBuffer;
        binding.msl_texture = 0;
        binding.msl_sampler = 0;
        bindings.push_back(binding);
    }
    for (const spirv_cross::MSLResourceBinding& binding : bindings) {
        compiler.add_msl_resource_binding(binding);
    }
    return compiler.compile();
}

std::vector<spirv_cross::HLSLVertexAttributeRemap>
SPIRVCross::VertexInputSemantics(const spirv_cross::Compiler& compiler,
                                 const spirv_cross::ShaderResources& resources) {
    // Pairs of location and name, so the sort orders by location first. The numbering of COLORn
    // and TEXCOORDn therefore follows locations, not the order of declaration in the module.
    std::vector<std::pair<std::uint32_t, std::string>> inputs;
    for (const auto& input : resources.stage_inputs) {
        if (compiler.has_decoration(input.id, spv::DecorationLocation)) {
            inputs.emplace_back(compiler.get_decoration(input.id, spv::DecorationLocation),
                                compiler.get_name(input.id));
        }
    }
    std::sort(inputs.begin(), inputs.end());
    std::vector<spirv_cross::HLSLVertexAttributeRemap> remaps;
    int colors = 0;
    int texcoords = 0;
    // Taken by value because the name is lowered in place for matching without regard to case.
    for (auto [location, name] : inputs) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string semantic;
        // The first match wins, so the order of the tests matters. Inputs a_Position, a_TexCoord,
        // a_Color and a_Tangent at locations 0 to 3 become POSITION, TEXCOORD0, COLOR0 and
        // TEXCOORD1.
        if (name.find("position") != std::string::npos) {
            semantic = "POSITION";
        } else if (name.find("color") != std::string::npos || name.find("colour") != std::string::npos) {
            semantic = "COLOR" + std::to_string(colors++);
        } else if (name.find("normal") != std::string::npos) {
            semantic = "NORMAL";
        } else {
            semantic = "TEXCOORD" + std::to_string(texcoords++);
        }
        remaps.push_back({location, semantic});
    }
    return remaps;
}

// With instance "pc", the line "row_major float4x4 pc_mvp : packoffset(c0);" becomes the member
// "float4x4 mvp;", and uses of pc_mvp in the code become pc.mvp. The members are collected first
// and the text is assembled only when all lines have been understood.
std::string SPIRVCross::PushConstantsAsStruct(const std::string& text, const std::string& instance) {
    const std::string opening = "cbuffer PushConstants\n{\n";
    const std::size_t start = text.find(opening);
    // A missing opening is passed on as npos, so the single test below covers both a missing start
    // and a missing end.
    const std::size_t end = start == std::string::npos ? start : text.find("};", start);
    if (end == std::string::npos) {
        return text;
    }
    std::string members;
    std::vector<std::string> names;
    Poco::StringTokenizer lines(text.substr(start + opening.size(), end - start - opening.size()), "\n",
                                Poco::StringTokenizer::TOK_TRIM | Poco::StringTokenizer::TOK_IGNORE_EMPTY);
    const std::string prefix = instance + "_";
    for (std::string line : lines) {
        // Without a packoffset, find gives npos and the whole line is kept; the semicolon is then
        // still there and is removed next.
        line = line.substr(0, line.find(" : packoffset"));
        if (!line.empty() && line.back() == ';') {
            line.pop_back();
        }
        // Direct3D 9 uploads matrices a row a register; the default column-major packing reads them so.
        if (line.rfind("row_major ", 0) == 0) {
            line = line.substr(10);
        }
        const std::size_t space = line.rfind(' ');
        // A line whose last word does not begin with the instance prefix is not a flattened
        // member. The original text is then returned whole rather than half converted.
        if (space == std::string::npos || line.compare(space + 1, prefix.size(), prefix) != 0) {
            return text;
        }
        const std::string member = line.substr(space + 1 + prefix.size());
        names.push_back(member);
        members += "    " + line.substr(0, space) + " " + member + ";\n";
    }
    // end + 2 steps over the closing "};" of the old block, which the new struct supplies itself.
    std::string result = text.substr(0, start) + "struct PushConstants\n{\n" + members +
                         "};\nuniform PushConstants " + instance + ";" + text.substr(end + 2);
    for (const std::string& member : names) {
        const std::string flat = prefix + member;
        // When one member name begins another, such as a and ab, replacing pc_a inside pc_ab
        // already gives pc.ab, the result intended for the longer name. The search resumes after
        // the inserted text.
        for (std::size_t at = result.find(flat); at != std::string::npos; at = result.find(flat, at)) {
            result.replace(at, flat.size(), instance + "." + member);
            at += instance.size() + 1 + member.size();
        }
    }
    return result;
}

std::string SPIRVCross::RewritePushConstants(const std::string& text) {
    std::string result = text;
    Poco::RegularExpression uniformPattern("uniform PushConstants (.+);");
    std::vector<std::string> groups;
    // split returns the number of matched groups including the whole match, so fewer than 2 means
    // that no instance name was captured and the text stays unchanged.
    if (uniformPattern.split(result, groups) < 2) {
        return result;
    }
    const std::string instance = groups[1];
    // subst without the global option replaces the first match only. The instance name was saved
    // beforehand because the declaration disappears here.
    uniformPattern.subst(result, "");

    // DOTALL lets the dot match line breaks, which the struct body spread over several lines
    // needs.
    Poco::RegularExpression structPattern("struct PushConstants.*{(.+)};",
                                          Poco::RegularExpression::RE_DOTALL);
    groups.clear();
    if (structPattern.split(result, groups) >= 2) {
        Poco::StringTokenizer tokens(
            groups[1], "\n", Poco::StringTokenizer::TOK_IGNORE_EMPTY | Poco::StringTokenizer::TOK_TRIM);
        // The first group is greedy and runs to the last space, so precision qualifiers stay with
        // the type: with instance "pc", "highp vec4 tint;" becomes "uniform highp vec4 pc_tint;".
        Poco::RegularExpression memberPattern("(.+) (.+);");
        std::string declarations;
        for (const std::string& token : tokens) {
            std::string line = token;
            memberPattern.subst(line, "uniform $1 " + instance + "_$2;\n");
            declarations += line;
        }
        structPattern.subst(result, declarations);
    }

    // Renames the uses to fit the uniforms declared above, for example pc.tint to pc_tint. Both
    // strings have the same length, so the text keeps its size and the search continues just
    // behind each replacement.
    const std::string from = instance + ".";
    const std::string to = instance + "_";
    for (size_t pos = result.find(from); pos != std::string::npos; pos = result.find(from, pos + to.size())) {
        result.replace(pos, from.size(), to);
    }
    return result;
}

std::map<std::string, int> SPIRVCross::Reflect(const std::vector<std::uint32_t>& module) const {
    ValidateModule(module);
    spirv_cross::Compiler compiler(module);
    const spirv_cross::ShaderResources resources = compiler.get_shader_resources();
    std::map<std::string, int> names;
    for (const auto& input : resources.stage_inputs) {
        // An input without a location is reported as 0, which is what get_decoration returns for
        // an absent decoration. The map is keyed by name alone, so a later output or image of the
        // same name replaces this entry.
        names[input.name] = static_cast<int>(compiler.get_decoration(input.id, spv::DecorationLocation));
    }
    for (const auto& output : resources.stage_outputs) {
        names[output.name] = static_cast<int>(compiler.get_decoration(output.id, spv::DecorationLocation));
    }
    for (const auto& image : resources.sampled_images) {
        int number = -1;
        if (!TrailingNumber(image.name, number)) {
            number = -1;
        }
        names[image.name] = number;
    }
    return names;
}

} // namespace sc
