#version 120
#extension GL_ARB_texture_rectangle : enable
// Texture utility: a rectangle texture sampled in texels (texture coordinate times size).

uniform sampler2DRect texture0;
uniform vec2 size;

varying vec2 v_texcoord;

void main() {
    gl_FragColor = texture2DRect(texture0, v_texcoord * size);
}
