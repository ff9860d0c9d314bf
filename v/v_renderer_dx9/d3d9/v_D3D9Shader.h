#pragma once

// Shader token streams of the Direct3D-9-shaped layer and the OpenGL programs made from them.
//
// A token stream is the Direct3D 9 form: the version token, comment blocks, the end token. The
// layer runs the OpenGL translation that the compiler stores in a comment whose first token is
// the four characters "GLSL", followed by the GLSL text padded with zero bytes. The translation
// follows these names:
// - vertex inputs "dx_in_<usage>_<usage index>", matched to declaration elements by usage;
// - float registers in the uniform blocks "dx_vs_f" (vertex) and "dx_ps_f" (pixel), a block
//   whose byte 16 r holds register r;
// - samplers "dx_s<register>", bound to the texture stage of that number.

#include "v_renderer_dx9/d3d9/v_D3D9.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace d3d9shader {

/// The four characters of a comment that holds the OpenGL translation.
inline constexpr DWORD kTranslationTag = MakeFourCC('G', 'L', 'S', 'L');

/// Builds a token stream: version, one comment per block (tag word first, then the bytes padded
/// to whole tokens), end token.
std::vector<DWORD> BuildTokenStream(DWORD version,
                                    const std::vector<std::pair<DWORD, std::string>>& comments);

/// Whether count tokens hold a whole token stream of this version: every comment inside them and
/// the end token within the count. Streams from outside are checked so before they are used.
bool IsWholeTokenStream(const DWORD* tokens, std::size_t count, DWORD version);

/// The translation stored in a whole token stream; false when there is none before the end token.
bool FindTranslation(const DWORD* tokens, std::string& glsl);

/// Compiles and links a vertex and a pixel translation; 0 when either fails.
std::uint32_t LinkProgram(const std::string& vertex, const std::string& pixel);

/// Reads a linked program's inputs (location per usage and usage index, -1 when absent), binds
/// its constant blocks to bindings 0 (vertex) and 1 (pixel) and its samplers to their stages;
/// the block indices are -1 when the program has no such block.
void ReadProgramInterface(std::uint32_t program, std::array<std::array<std::int32_t, 16>, 16>& attributes,
                          std::int32_t& vertexBlock, std::int32_t& pixelBlock);

} // namespace d3d9shader
