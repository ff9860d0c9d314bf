#version 150
// Texture utility: a rectangle texture sampled in texels (texture coordinate times size).

uniform sampler2DRect texture0;
uniform vec2 size;

in vec2 v_texcoord;

out vec4 fragColor;

void main() {
    fragColor = texture(texture0, v_texcoord * size);
}
