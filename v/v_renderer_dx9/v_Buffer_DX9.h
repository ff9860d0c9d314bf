#pragma once

// Direct3D 9 vertex buffers, index buffers and vertex declarations of the framework's buffers and
// vertex formats. Made by the device's caches, filled from the CPU copy, refilled whole when the
// framework buffer is dirty. Main thread only; creation failures are logged and leave an object
// without its Direct3D object, which binds nothing.

#include "v_renderer_dx9/d3d9/v_D3D9.h"

#include <cstdint>
#include <vector>

namespace v {
class Buffer;
class IndexBuffer;
class RenderDevice;
class VertexBuffer;
class VertexFormat;
} // namespace v

namespace v::dx9 {

/// The Direct3D declaration element of each framework attribute of a format, in order, closed
/// by the end element; empty when the format has more attributes than a declaration takes.
std::vector<D3DVERTEXELEMENT9> BuildDeclaration(const VertexFormat& format);
/// Attributes a declaration takes at most.
inline constexpr int kMaxDeclarationAttributes = 16;

class PdrVertexBuffer {
public:
    PdrVertexBuffer(RenderDevice* device, VertexBuffer* buffer);
    ~PdrVertexBuffer();
    PdrVertexBuffer(const PdrVertexBuffer&) = delete;
    PdrVertexBuffer& operator=(const PdrVertexBuffer&) = delete;

    /// Refills the Direct3D buffer when the framework buffer is dirty, and clears the flag.
    void Update(VertexBuffer* buffer);
    IDirect3DVertexBuffer9* GetBuffer() const { return mBuffer; }

private:
    IDirect3DVertexBuffer9* mBuffer = nullptr;
    std::uint32_t mLength = 0;
};

class PdrIndexBuffer {
public:
    PdrIndexBuffer(RenderDevice* device, IndexBuffer* buffer);
    ~PdrIndexBuffer();
    PdrIndexBuffer(const PdrIndexBuffer&) = delete;
    PdrIndexBuffer& operator=(const PdrIndexBuffer&) = delete;

    /// Refills the Direct3D buffer when the framework buffer is dirty, and clears the flag.
    /// One-byte indices are widened to 16 bits.
    void Update(IndexBuffer* buffer);
    IDirect3DIndexBuffer9* GetBuffer() const { return mBuffer; }

private:
    IDirect3DIndexBuffer9* mBuffer = nullptr;
    std::uint32_t mLength = 0;
    bool mWiden = false;
};

class PdrVertexFormat {
public:
    PdrVertexFormat(RenderDevice* device, VertexFormat* format);
    ~PdrVertexFormat();
    PdrVertexFormat(const PdrVertexFormat&) = delete;
    PdrVertexFormat& operator=(const PdrVertexFormat&) = delete;

    IDirect3DVertexDeclaration9* GetDeclaration() const { return mDeclaration; }

private:
    IDirect3DVertexDeclaration9* mDeclaration = nullptr;
};

} // namespace v::dx9
