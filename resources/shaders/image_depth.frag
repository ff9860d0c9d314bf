#version 450
// 2D layer: a depth texture shown as opaque grey; the power spreads values crowded near 1.

layout(binding = 0) uniform sampler2D texture0;

layout(location = 0) in vec4 v_color;
layout(location = 1) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

void main() {
    float depth = pow(texture(texture0, v_texcoord).r, 70.0);
    fragColor = vec4(depth, depth, depth, 1.0);
}
