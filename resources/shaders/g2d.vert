#version 450
// 2D layer: positions through the model-view-projection matrix, colours given as 0..255. The
// shape record of a distance-shaded curve passes through unchanged.

layout(push_constant) uniform PushConstants {
    mat4 mvp;
} vs_pcs;

layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_texcoord;
layout(location = 3) in vec4 a_shape;

layout(location = 0) out vec4 v_color;
layout(location = 1) out vec2 v_texcoord;
layout(location = 2) out vec4 v_shape;

void main() {
    gl_Position = vs_pcs.mvp * a_position;
    v_color = a_color / 255.0;
    v_texcoord = a_texcoord;
    v_shape = a_shape;
}
