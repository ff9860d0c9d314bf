#version 450
// 2D layer: major and minor grid lines over res_offset.xy pixels, shifted by res_offset.zw.

layout(push_constant) uniform PushConstants {
    vec4 res_offset;
    vec4 minor_size_space;
    vec4 minor_color;
    vec4 major_size_space;
    vec4 major_color;
} fs_pcs;

layout(location = 0) in vec4 v_color;
layout(location = 1) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

// True when the pixel lies on a line of size sizeSpace.xy repeated every sizeSpace.zw pixels, the
// lines centred on the multiples of the spacing.
bool OnLine(vec2 pixel, vec4 sizeSpace) {
    vec2 offset = mod(ceil(pixel) + sizeSpace.xy * 0.5, max(sizeSpace.zw, vec2(1.0)));
    return offset.x < sizeSpace.x || offset.y < sizeSpace.y;
}

void main() {
    vec2 pixel = vec2(v_texcoord.x, 1.0 - v_texcoord.y) * fs_pcs.res_offset.xy - fs_pcs.res_offset.zw;
    if (OnLine(pixel, fs_pcs.major_size_space)) {
        fragColor = fs_pcs.major_color;
    } else if (OnLine(pixel, fs_pcs.minor_size_space)) {
        fragColor = fs_pcs.minor_color;
    } else {
        fragColor = vec4(0.0);
    }
}
