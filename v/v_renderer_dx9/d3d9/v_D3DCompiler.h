#pragma once

// The entry point of our run-time HLSL compiler library, shaped like Direct3D's D3DCompile: HLSL
// of shader model 3.0 in, a Direct3D 9 token stream out (version token, constant table comment,
// translation comment, end token), or the compiler's messages, each starting with
// "<source name>(<line>,<column>): error". The library exports the function under the name
// "D3DCompile" with C linkage; the back end loads it at run time.

#include "v_renderer_dx9/d3d9/v_D3D9.h"

#include <cstddef>

/// A block of bytes owned by the compiler's caller.
class ID3DBlob : public IUnknown {
public:
    virtual void* GetBufferPointer() = 0;
    virtual std::size_t GetBufferSize() = 0;
};

using D3DCompileFunction = HRESULT (*)(const void* source, std::size_t size, const char* sourceName,
                                       const void* defines, void* include, const char* entryPoint,
                                       const char* target, UINT flags1, UINT flags2, ID3DBlob** code,
                                       ID3DBlob** messages);
