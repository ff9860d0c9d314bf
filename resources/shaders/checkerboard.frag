#version 450
// 2D layer: a two-level checkerboard of square cells of res_size.z pixels over res_size.xy pixels,
// counted from the top-left corner (texture v runs upwards), where the lighter level sits.

layout(push_constant) uniform PushConstants {
    vec3 res_size;
} fs_pcs;

layout(location = 0) in vec4 v_color;
layout(location = 1) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

void main() {
    vec2 pixel = vec2(v_texcoord.x, 1.0 - v_texcoord.y) * fs_pcs.res_size.xy;
    vec2 cell = floor(pixel / max(fs_pcs.res_size.z, 1.0));
    float level = mod(cell.x + cell.y, 2.0) < 1.0 ? 0.5 : 0.4;
    fragColor = vec4(level);
}
