#pragma once

// The shader cross-compiler: GLSL written for Vulkan to SPIR-V through glslang, and SPIR-V to the
// shading languages of the render back ends through SPIRV-Cross. Both classes are stateless; every
// call builds its library objects and drops them before it returns.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace spirv_cross {
class Compiler;
struct HLSLVertexAttributeRemap;
struct ShaderResources;
} // namespace spirv_cross

namespace sc {

/// glslang's process set-up lives as long as an object of this class: construct one before the
/// first compilation and keep it until the last.
class Glslang {
public:
    /// Stage codes of the operations below.
    enum Stage : int {
        VERTEX = 1,
        FRAGMENT = 2,
        GEOMETRY = 3,
        TESS_CONTROL = 4,
        TESS_EVAL = 5,
        COMPUTE = 6,
    };
    static constexpr int kStageCount = 6;
    /// Texts, and logs, of the six stages in stage-code order (vertex first).
    using StageTexts = std::array<std::string, kStageCount>;

    Glslang();
    ~Glslang();
    Glslang(const Glslang&) = delete;
    Glslang& operator=(const Glslang&) = delete;

    /// Compiles one stage of Vulkan GLSL into a SPIR-V module. False, with the compiler's log and
    /// an untouched module, when the text does not parse or link or the stage code is unknown.
    bool Compile(int stage, const std::string& text, std::vector<std::uint32_t>& module,
                 std::string& log) const;
    /// Only parses one stage (plain GLSL rules); the log is set either way.
    bool Parse(int stage, const std::string& text, std::string& log) const;
    /// Parses every stage whose text is not empty and links them into one program. Logs of
    /// stages without a text stay untouched; the program log is set only when every stage parsed.
    bool Link(const StageTexts& texts, StageTexts& logs, std::string& programLog) const;
};

/// Generates shading-language texts from SPIR-V modules.
class SPIRVCross {
public:
    /// The text of the module in the language of the profile: "V" (GLSL 420 by default),
    /// "GL2" (GLSL 120), "GL3" (GLSL 150), "GL4" (GLSL 410), "ES2" (GLSL ES 100), "ES3"
    /// (GLSL ES 300), "DX9" (HLSL shader model 3.0), "MTL" (Metal Shading Language) or "CPP"
    /// (C++). A version of 0 selects the default named above, any other value is used as it is
    /// (Metal and C++ take none). Any other profile gives the empty text.
    /// rewritePushConstants turns the push-constant struct of an ES text into plain uniforms.
    /// A module that is not valid SPIR-V, or that the generator cannot translate, raises an
    /// exception derived from std::exception.
    std::string Compile(const std::vector<std::uint32_t>& module, const std::string& profile,
                        bool rewritePushConstants, int version) const;

    /// Replaces "uniform PushConstants name;" and its struct by one uniform per member, named
    /// name_member, and every "name." by "name_".
    static std::string RewritePushConstants(const std::string& text);

    /// Shader model 3.0 declares push constants as "cbuffer PushConstants" of flattened names
    /// instance_member: this makes them one uniform structure of that instance name, used as
    /// instance.member, with column-major matrices. A text without such a block is returned as it is.
    static std::string PushConstantsAsStruct(const std::string& text, const std::string& instance);

    /// Interface names of the module: stage inputs and outputs with their locations, sampled
    /// images with the number at the end of their name (-1 when there is none).
    std::map<std::string, int> Reflect(const std::vector<std::uint32_t>& module) const;

    /// The Metal buffer index of the push constants, in every stage.
    static constexpr std::uint32_t kMetalPushConstantBuffer = 16;

private:
    /// Semantics of a vertex stage's inputs by location, in location order: a name holding
    /// "position" is POSITION, "color" COLORn, "normal" NORMAL, any other TEXCOORDn.
    static std::vector<spirv_cross::HLSLVertexAttributeRemap>
    VertexInputSemantics(const spirv_cross::Compiler& compiler,
                         const spirv_cross::ShaderResources& resources);

    /// Metal: a sampled image named with a trailing number N is texture and sampler N (binding
    /// N + 1 of set 1); the push constants are buffer 16 of the vertex, fragment and compute stages.
    static std::string CompileMetal(const std::vector<std::uint32_t>& module);
};

} // namespace sc
