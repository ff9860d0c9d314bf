#pragma once

#include <cstdint>

namespace v {

/// Limits and optional features of the running render device. The back end fills the
/// record once while its device is constructed; every render context keeps a copy.
/// An entry the back end leaves alone stays 0 (or false).
struct RenderDeviceCapabilities {
    std::int32_t maxViewportDims[2] = {0, 0}; // width, height
    std::int32_t maxTextureSize = 0;
    std::int32_t maxCubeMapTextureSize = 0;
    std::int32_t maxTextureUnits = 0;
    std::int32_t maxTextureUnitsVertex = 0;
    std::int32_t maxTextureUnitsTessControl = 0;
    std::int32_t maxTextureUnitsTessEval = 0;
    std::int32_t maxTextureUnitsGeometry = 0;
    std::int32_t maxTextureUnitsFragment = 0;
    std::int32_t maxTextureUnitsCompute = 0;
    std::int32_t maxVertexAttributes = 0;
    bool framebufferObject = false;
    bool multisample = false;
    std::int32_t maxSamples = 0;
    std::int32_t maxDrawBuffers = 0;
    std::int32_t maxRenderbufferSize = 0;
    bool textureDepth = false;
    bool textureArray = false;
    std::int32_t textureArrayMaxLayers = 0;
    bool textureSwizzle = false;
    bool textureSampler = false;
    bool textureStorage = false;
    bool textureShaderStore = false;
    bool bufferStorage = false;
    bool bufferShaderStore = false;
    bool instancingDraw = false;
    bool shaderGeometry = false;
    bool shaderTessellation = false;
    bool shaderCompute = false;
    bool shaderSpirv = false;
    bool timerQuery = false;
    /// Fences tell when the drawing handed to the driver is carried out.
    bool fenceSync = false;
    bool debugMarker = false;
    bool debugLabel = false;
    bool debugOutput = false;
};

} // namespace v
