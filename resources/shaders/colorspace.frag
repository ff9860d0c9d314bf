#version 450
// 2D layer: an opaque HSL colour field, hue across, lightness down, full saturation. The hue is
// u x 3 / pi turns, so the right edge stops at 5.73 of the six sextants, as the colour chooser
// reads positions back.

layout(location = 0) in vec4 v_color;
layout(location = 1) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

vec3 HueToRGB(float hue) {
    vec3 k = abs(fract(hue + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0;
    return clamp(k, 0.0, 1.0);
}

void main() {
    float lightness = v_texcoord.y;
    float chroma = 1.0 - abs(2.0 * lightness - 1.0);
    vec3 rgb = (HueToRGB(v_texcoord.x * 3.0 / 3.14159265358979) - 0.5) * chroma + lightness;
    fragColor = vec4(rgb, 1.0);
}
