#version 450
// 2D layer for core-profile contexts, where the single-channel atlas holds its coverage in red.
// A vertex whose u lies below -4096 belongs to a distance-shaded curve, its coverage taken from
// the distance to the shape's edges in fringes (one device pixel) instead: its texture
// coordinates are its position from the shape's centre with u moved by -16384; v_shape holds the
// outer and the inner edge's distance from the shape's skeleton, then a rounded box's half size
// less its corner radius (0 for circles) or, for an arc turned to lie symmetric about +x, the
// sine and cosine of half its sweep less 3. A set of spokes (turned to lie symmetric about +x)
// holds -1 less the middle of their span from the centre, half that span, half their width, and
// their count plus the angle between them as a fraction of a turn: each point is shaded by the
// spoke nearest in angle. A set of concentric rings holds -1, less the distance between
// neighbouring rings, half their width and their count. A run of rectangles, seen from the
// first one's top-left corner, holds -1, the step between them, their size along the run and -1
// for a run along x (-2 along y). An ellipse (not turned) holds its outer edge's x radius, its
// inner edge's x radius (0 or less: filled), -4 less the outer edge's y radius and the inner
// edge's y radius; its distance to an edge is the first-order one, the edge's implicit function
// over the length of its gradient, worked out without screen-space derivatives.

layout(binding = 0) uniform sampler2D texture0;

layout(location = 0) in vec4 v_color;
layout(location = 1) in vec2 v_texcoord;
layout(location = 2) in vec4 v_shape;

layout(location = 0) out vec4 fragColor;

// The distance (in fringes, below 0 inside) from p to the ellipse of radii r about the origin: with
// k = |p / r|, (k - 1) over the length of k's gradient, |p / r^2| / k. The small terms keep the
// centre, where both lengths vanish, at -r.x.
float ellipseDistance(vec2 p, vec2 r) {
    vec2 q = p / r;
    float k = length(q);
    return (k - 1.0) * (k + 1.0e-4) / (length(q / r) + 1.0e-4 / r.x);
}

void main() {
    float coverage = texture(texture0, v_texcoord).r;
    if (v_texcoord.x < -4096.0) {
        vec2 p = vec2(v_texcoord.x + 16384.0, v_texcoord.y);
        if (v_shape.x < -0.5 && v_shape.y < 0.0) {
            // Concentric rings, each as a shaded circle draws it; the rings' coverages are
            // composed as the separate circles would blend over each other.
            float apart = -v_shape.y;
            float d = length(p);
            float nearest = floor(d / apart + 0.5);
            float through = 1.0;
            for (int i = -2; i <= 2; ++i) {
                float k = nearest + float(i);
                if (k >= 1.0 && k < v_shape.w) {
                    float outer = k * apart;
                    float ring = clamp(min(outer + 1.0 - d, d - max(outer - v_shape.z, 0.0) + 1.0), 0.0, 1.0);
                    through *= 1.0 - v_color.a * ring;
                }
            }
            coverage = v_color.a > 0.0 ? (1.0 - through) / v_color.a : 0.0;
        } else if (v_shape.x < -0.5 && v_shape.w < 0.0) {
            // A run of rectangles: the pixels whose centres fall in one, as plain rectangles are
            // filled (the left and top edges in, the right and bottom ones out).
            float t = (v_shape.w < -1.5 ? p.y : p.x) + 0.004;
            float m = t - floor(t / v_shape.y) * v_shape.y;
            coverage = m < v_shape.z ? 1.0 : 0.0;
        } else if (v_shape.x < -0.5) {
            float count = floor(v_shape.w);
            float apart = (v_shape.w - count) * 6.2831853;
            float k = clamp(floor(atan(p.y, p.x + 1.0e-6) / apart + 0.5 * count), 0.0, count - 1.0);
            float t = (k - 0.5 * (count - 1.0)) * apart;
            vec2 along = vec2(cos(t), sin(t));
            vec2 q = abs(vec2(dot(p, along) + 1.0 + v_shape.x, p.y * along.x - p.x * along.y)) - v_shape.yz;
            float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0);
            coverage = clamp(1.0 - d, 0.0, 1.0);
        } else if (v_shape.z < -3.5) {
            float edges = 1.0 - ellipseDistance(p, vec2(v_shape.x, -4.0 - v_shape.z));
            if (v_shape.y > 0.0) {
                edges = min(edges, 1.0 + ellipseDistance(p, v_shape.yw));
            }
            coverage = clamp(edges, 0.0, 1.0);
        } else {
            vec2 q = abs(p) - max(v_shape.zw, 0.0);
            float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0);
            float edges = min(v_shape.x + 1.0 - d, d - v_shape.y + 1.0);
            vec2 halfSweep = v_shape.z < -1.5 ? v_shape.zw + 3.0 : vec2(0.0, -1.0);
            float ends = 1.0 + p.x * halfSweep.x - abs(p.y) * halfSweep.y;
            coverage = clamp(min(edges, ends), 0.0, 1.0);
        }
    }
    fragColor = vec4(v_color.rgb, v_color.a * coverage);
}
