#version 450
// 2D layer: the alpha channel of a texture shown as opaque grey.

layout(binding = 0) uniform sampler2D texture0;

layout(location = 0) in vec4 v_color;
layout(location = 1) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

void main() {
    float alpha = texture(texture0, v_texcoord).a;
    fragColor = vec4(alpha, alpha, alpha, 1.0);
}
