// The shader cross-compiler on a built-in shader: SPIR-V to each GLSL profile, and Vulkan GLSL to
// SPIR-V, beside a floor of glslang only parsing the same size of text, and the cached lookup that
// every later request of a back end costs.

#include "v_render/v_RenderDevice.h"
#include "v_render/v_Resource.h"
#include "v_render/v_ShaderBuiltins.h"
#include "v_render/v_ShaderCompiler.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kFragment = "v.Internal.G2D.Shader.Fragment.Grid";

// The same shader as the built-in grid, in GLSL for Vulkan.
const char* const kGridVulkan = R"(#version 450
layout(push_constant) uniform PushConstants {
    vec4 res_offset; vec4 minor_size_space; vec4 minor_color; vec4 major_size_space; vec4 major_color;
} fs_pcs;
layout(location = 0) in vec4 v_color;
layout(location = 1) in vec2 v_texcoord;
layout(location = 0) out vec4 fragColor;
bool OnLine(vec2 pixel, vec4 sizeSpace) {
    vec2 offset = mod(pixel, max(sizeSpace.zw, vec2(1.0)));
    return offset.x < sizeSpace.x || offset.y < sizeSpace.y;
}
void main() {
    vec2 pixel = v_texcoord * fs_pcs.res_offset.xy - fs_pcs.res_offset.zw;
    if (OnLine(pixel, fs_pcs.major_size_space)) fragColor = fs_pcs.major_color;
    else if (OnLine(pixel, fs_pcs.minor_size_space)) fragColor = fs_pcs.minor_color;
    else fragColor = vec4(0.0);
}
)";

const sc::Glslang& Glslang() {
    static const sc::Glslang glslang;
    return glslang;
}

const std::vector<std::uint32_t>& GridModule() {
    static const std::vector<std::uint32_t> module = [] {
        const v::EmbeddedDocument document = v::GetFrameworkShaderDocument();
        v::Resources::GetInstance().LoadFromMemory(document.data, document.size);
        const std::string bytes = v::Resources::GetInstance().GetShaderSource(kFragment, "SPV");
        std::vector<std::uint32_t> words(bytes.size() / 4);
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
        return words;
    }();
    return module;
}

// Floor: glslang parsing (no code generation) the GLSL 150 text of the shader.
void BM_GlslangParseOnly(benchmark::State& state) {
    const std::string text = sc::SPIRVCross().Compile(GridModule(), "GL3", false, 0);
    std::string log;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Glslang().Parse(sc::Glslang::FRAGMENT, text, log));
    }
}
BENCHMARK(BM_GlslangParseOnly);

void BM_GlslangCompileToSPIRV(benchmark::State& state) {
    std::vector<std::uint32_t> module;
    std::string log;
    for (auto _ : state) {
        module.clear();
        benchmark::DoNotOptimize(Glslang().Compile(sc::Glslang::FRAGMENT, kGridVulkan, module, log));
    }
}
BENCHMARK(BM_GlslangCompileToSPIRV);

void BM_SPIRVCrossCompile(benchmark::State& state, const char* profile) {
    const sc::SPIRVCross cross;
    const std::vector<std::uint32_t>& module = GridModule();
    for (auto _ : state) {
        benchmark::DoNotOptimize(cross.Compile(module, profile, false, 0));
    }
}
BENCHMARK_CAPTURE(BM_SPIRVCrossCompile, GL2, "GL2");
BENCHMARK_CAPTURE(BM_SPIRVCrossCompile, GL3, "GL3");
BENCHMARK_CAPTURE(BM_SPIRVCrossCompile, ES2, "ES2");
BENCHMARK_CAPTURE(BM_SPIRVCrossCompile, ES3, "ES3");

// What a back end pays for a text that was generated before: the lookup alone.
void BM_CachedSourceLookup(benchmark::State& state) {
    GridModule();
    v::Resources& resources = v::Resources::GetInstance();
    resources.GetShaderSource(kFragment, "GL3");
    for (auto _ : state) {
        benchmark::DoNotOptimize(resources.GetShaderSource(kFragment, "GL3"));
    }
}
BENCHMARK(BM_CachedSourceLookup);

} // namespace
