#pragma once

// The 2D layer's pieces that the DX9 tests and benchmark draw with: the built-in shader documents
// and the 2D vertex layout (positions, colours as bytes 0..255, texture coordinates).

#include <v/v_Buffer.h>
#include <v/v_Resource.h>
#include <v/v_ShaderBuiltins.h>

#include <cstdint>

namespace twod {

/// One vertex of the 2D layout: 20 bytes.
struct Vertex {
    float x, y;
    std::uint8_t r, g, b, a;
    float u, v;
};

/// Loads the framework's and the application's built-in shaders once per process.
inline void LoadBuiltinShaders() {
    v::Resources& resources = v::Resources::GetInstance();
    if (resources.GetShaderResource("v.Internal.G2D.Shader.Vertex") == nullptr) {
        for (const v::EmbeddedDocument& document :
             {v::GetFrameworkShaderDocument(), v::GetApplicationShaderDocument()}) {
            resources.LoadFromMemory(document.data, document.size);
        }
    }
}

/// Adds the 2D layout's three attributes to a format.
inline void AddAttributes(v::VertexFormat& format) {
    format.AddAttribute("a_position", v::VertexAttributeType::FLOAT2, v::VertexAttributeSemantic::POSITION, 0,
                        false);
    format.AddAttribute("a_color", v::VertexAttributeType::UBYTE4, v::VertexAttributeSemantic::COLOR, 0,
                        false);
    format.AddAttribute("a_texcoord", v::VertexAttributeType::FLOAT2, v::VertexAttributeSemantic::TEXCOORD, 0,
                        false);
}

} // namespace twod
