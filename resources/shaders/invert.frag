#version 450
// Display filter: inverted colour, alpha kept, tinted by the vertex colour.

layout(binding = 0) uniform sampler2D texture0;

layout(location = 0) in vec4 v_color;
layout(location = 1) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

void main() {
    vec4 texel = texture(texture0, v_texcoord);
    fragColor = vec4(1.0 - texel.rgb, texel.a) * v_color;
}
