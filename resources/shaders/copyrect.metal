#include <metal_stdlib>
using namespace metal;

// Texture utility: Metal has no rectangle textures, so the texture is sampled in normalised coordinates.

struct main0_out {
    float4 fragColor [[color(0)]];
};

struct main0_in {
    float2 v_texcoord [[user(locn0)]];
};

fragment main0_out main0(main0_in in [[stage_in]], texture2d<float> texture0 [[texture(0)]],
                         sampler texture0Smplr [[sampler(0)]]) {
    main0_out out = {};
    out.fragColor = texture0.sample(texture0Smplr, in.v_texcoord);
    return out;
}
