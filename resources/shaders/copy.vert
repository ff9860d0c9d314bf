#version 450
// Texture utility: a textured quad through the model-view-projection matrix.

layout(push_constant) uniform PushConstants {
    mat4 mvp;
} vs_pcs;

layout(location = 0) in vec4 a_position;
layout(location = 1) in vec2 a_texcoord;

layout(location = 0) out vec2 v_texcoord;

void main() {
    gl_Position = vs_pcs.mvp * a_position;
    v_texcoord = a_texcoord;
}
