#version 450
// 2D layer for core-profile contexts, where the single-channel atlas holds its coverage in red.
// A vertex with a negative texture coordinate belongs to a distance-shaded curve: its coverage
// comes from the distance to the shape's edges, in fringes (one device pixel), instead.
// v_shape: the position from the shape's centre, the outer and the inner edge's distance;
// v_shapeextent: half the size of a rounded box less its corner radius (0 for circles), then the
// sine and cosine of half an arc's sweep (the arc turned to lie symmetric about +x).

layout(binding = 0) uniform sampler2D texture0;

layout(location = 0) in vec4 v_color;
layout(location = 1) in vec2 v_texcoord;
layout(location = 2) in vec4 v_shape;
layout(location = 3) in vec4 v_shapeextent;

layout(location = 0) out vec4 fragColor;

void main() {
    float coverage = texture(texture0, v_texcoord).r;
    if (v_texcoord.x < 0.0) {
        vec2 q = abs(v_shape.xy) - v_shapeextent.xy;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0);
        float edges = min(v_shape.z + 1.0 - d, d - v_shape.w + 1.0);
        float ends = 1.0 + v_shape.x * v_shapeextent.z - abs(v_shape.y) * v_shapeextent.w;
        coverage = clamp(min(edges, ends), 0.0, 1.0);
    }
    fragColor = vec4(v_color.rgb, v_color.a * coverage);
}
