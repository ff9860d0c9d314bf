#version 450
// Video frames: Y in the alpha of texture0, U and V in the red and alpha of texture1.

layout(binding = 0) uniform sampler2D texture0;
layout(binding = 1) uniform sampler2D texture1;

layout(location = 0) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

void main() {
    float y = texture(texture0, v_texcoord).a;
    vec4 chroma = texture(texture1, v_texcoord);
    float u = chroma.r - 0.5;
    float v = chroma.a - 0.5;
    fragColor = vec4(y + 1.13983 * v, y - 0.39465 * u - 0.58060 * v, y + 2.03211 * u, 1.0);
}
