/*
 * Creates the Direct3D counterparts of the engine's vertex buffers, index buffers and vertex
 * formats and copies the data over. Each constructor makes its object on the device; the buffers
 * then mark their source dirty and run Update, which is also the path for later changes. A failed
 * creation is logged and leaves a null pointer, which Update and the destructors check for. The
 * objects are in the default pool where they have one, so the buffers must be gone before a device
 * reset.
 */
#include "v_renderer_dx9/v_Buffer_DX9.h"

#include "v_render/v_Buffer.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"
#include "v_settings/v_Log.h"

#include <cstring>
#include <limits>

namespace v::dx9 {

namespace {

// Indexed by attribute type. UNUSED marks a type that has no unscaled Direct3D form, such as 17
// and 19, which exist just in the normalised table below.
constexpr BYTE kPlainTypes[VertexAttributeType::kCount] = {
    D3DDECLTYPE_FLOAT1, D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_UNUSED,
    D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED,
    D3DDECLTYPE_UNUSED, D3DDECLTYPE_UBYTE4, D3DDECLTYPE_UNUSED, D3DDECLTYPE_SHORT2, D3DDECLTYPE_UNUSED,
    D3DDECLTYPE_SHORT4, D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED};

constexpr BYTE kNormalisedTypes[VertexAttributeType::kCount] = {
    D3DDECLTYPE_FLOAT1, D3DDECLTYPE_FLOAT2,   D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
    D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED,   D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED,
    D3DDECLTYPE_UNUSED, D3DDECLTYPE_UNUSED,   D3DDECLTYPE_UNUSED, D3DDECLTYPE_UBYTE4N,
    D3DDECLTYPE_UNUSED, D3DDECLTYPE_SHORT2N,  D3DDECLTYPE_UNUSED, D3DDECLTYPE_SHORT4N,
    D3DDECLTYPE_UNUSED, D3DDECLTYPE_USHORT2N, D3DDECLTYPE_UNUSED, D3DDECLTYPE_USHORT4N};

// Indexed by semantic, whose order differs from Direct3D's numbers: semantic 1 becomes NORMAL,
// which is 3.
constexpr BYTE kUsages[] = {D3DDECLUSAGE_POSITION,     D3DDECLUSAGE_NORMAL,      D3DDECLUSAGE_TANGENT,
                            D3DDECLUSAGE_BINORMAL,     D3DDECLUSAGE_TEXCOORD,    D3DDECLUSAGE_COLOR,
                            D3DDECLUSAGE_BLENDINDICES, D3DDECLUSAGE_BLENDWEIGHT, D3DDECLUSAGE_TESSFACTOR,
                            D3DDECLUSAGE_PSIZE};

DWORD UsageOf(const Buffer& buffer) {
    return buffer.GetUsage() == BufferUsage::DYNAMIC ? D3DUSAGE_DYNAMIC : D3DUSAGE_WRITEONLY;
}

// Byte length of a buffer as Direct3D takes it; 0 when it does not fit.
UINT LengthOf(std::int64_t size) {
    // A size of 4294967295 still fits, while 4294967296 would wrap to 0 in a plain cast. Callers
    // treat 0 as a failed creation, so empty and oversized buffers end the same way.
    return size > 0 && size <= std::numeric_limits<UINT>::max() ? static_cast<UINT>(size) : 0;
}

// Copies bytes into a whole Direct3D buffer, discarding its old contents.
template <typename D3DBuffer, typename Fill>
bool FillBuffer(D3DBuffer* buffer, Fill&& fill) {
    void* data = nullptr;
    if (buffer == nullptr || FAILED(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD))) {
        return false;
    }
    // The lock discarded the old contents, so fill has to write the whole buffer.
    fill(static_cast<std::uint8_t*>(data));
    buffer->Unlock();
    return true;
}

} // namespace

std::vector<D3DVERTEXELEMENT9> BuildDeclaration(const VertexFormat& format) {
    std::vector<D3DVERTEXELEMENT9> elements;
    // An empty result signals too many attributes. It cannot be confused with a format that has
    // none, since that one still yields the end element.
    if (format.GetAttributeCount() > kMaxDeclarationAttributes) {
        return elements;
    }
    int texcoords = 0;
    int colors = 0;
    for (int i = 0; i < format.GetAttributeCount(); ++i) {
        const VertexAttribute* attribute = format.GetAttribute(i);
        const int type = attribute->GetType();
        const int semantic = attribute->GetSemantic();
        D3DVERTEXELEMENT9 element{};
        element.Stream = static_cast<WORD>(attribute->GetStream());
        element.Offset = static_cast<WORD>(attribute->GetOffset());
        element.Type = type >= 0 && type < VertexAttributeType::kCount
                           ? (attribute->IsNormalized() ? kNormalisedTypes[type] : kPlainTypes[type])
                           : static_cast<BYTE>(D3DDECLTYPE_UNUSED);
        element.Method = D3DDECLMETHOD_DEFAULT;
        // An unknown semantic falls back to 0, which is POSITION.
        element.Usage =
            semantic >= 0 && semantic < static_cast<int>(std::size(kUsages)) ? kUsages[semantic] : 0;
        element.UsageIndex = 0;
        // Texture coordinates and colours may occur several times, so they are numbered in the
        // order they appear: a second TEXCOORD gets index 1. Other semantics keep index 0.
        if (semantic == VertexAttributeSemantic::TEXCOORD) {
            element.UsageIndex = static_cast<BYTE>(texcoords++);
        } else if (semantic == VertexAttributeSemantic::COLOR) {
            element.UsageIndex = static_cast<BYTE>(colors++);
        }
        elements.push_back(element);
    }
    elements.push_back(D3DDECL_END());
    return elements;
}

PdrVertexBuffer::PdrVertexBuffer(RenderDevice* device, VertexBuffer* buffer) {
    IDirect3DDevice9* d3d = DeviceOf(device);
    mLength = LengthOf(buffer->GetByteSize());
    if (d3d == nullptr || mLength == 0 ||
        FAILED(d3d->CreateVertexBuffer(mLength, UsageOf(*buffer), 0, D3DPOOL_DEFAULT, &mBuffer, nullptr))) {
        mBuffer = nullptr;
        poco_information(GetLogger("v"), "v.dx9.PdrVertexBuffer: CreateVertexBuffer failed!");
        return;
    }
    // The source may already be marked clean, and Update would then return early and leave the new
    // buffer unfilled.
    buffer->SetDirty(true);
    Update(buffer);
}

PdrVertexBuffer::~PdrVertexBuffer() {
    if (mBuffer != nullptr) {
        mBuffer->Release();
    }
}

void PdrVertexBuffer::Update(VertexBuffer* buffer) {
    if (mBuffer == nullptr || !buffer->IsDirty() || buffer->GetData() == nullptr) {
        return;
    }
    // The length is the one fixed at construction, so the source must still hold at least that
    // many bytes. The dirty mark is cleared after a successful copy alone; a failed lock leaves it
    // set, and the next Update tries again.
    const std::uint32_t length = mLength;
    if (FillBuffer(mBuffer, [&](std::uint8_t* to) { std::memcpy(to, buffer->GetData(), length); })) {
        buffer->SetDirty(false);
    }
}

PdrIndexBuffer::PdrIndexBuffer(RenderDevice* device, IndexBuffer* buffer) {
    IDirect3DDevice9* d3d = DeviceOf(device);
    // Direct3D 9 has no 8-bit indices: they are widened to 16 bits on upload.
    mWiden = buffer->GetElementSize() == 1;
    // Counts bytes on the Direct3D side: 300 one-byte indices need 600. The doubling happens in 64
    // bits before LengthOf checks the range.
    mLength = LengthOf(mWiden ? buffer->GetByteSize() * 2 : buffer->GetByteSize());
    // Two-byte and widened indices share the 16-bit format; any other element size is taken as 32
    // bits.
    const D3DFORMAT format = buffer->GetElementSize() == 2 || mWiden ? D3DFMT_INDEX16 : D3DFMT_INDEX32;
    if (d3d == nullptr || mLength == 0 ||
        FAILED(
            d3d->CreateIndexBuffer(mLength, UsageOf(*buffer), format, D3DPOOL_DEFAULT, &mBuffer, nullptr))) {
        mBuffer = nullptr;
        poco_information(GetLogger("v"), "v.dx9.PdrIndexBuffer: CreateIndexBuffer failed!");
        return;
    }
    buffer->SetDirty(true);
    Update(buffer);
}

PdrIndexBuffer::~PdrIndexBuffer() {
    if (mBuffer != nullptr) {
        mBuffer->Release();
    }
}

void PdrIndexBuffer::Update(IndexBuffer* buffer) {
    if (mBuffer == nullptr || !buffer->IsDirty() || buffer->GetData() == nullptr) {
        return;
    }
    const auto* from = static_cast<const std::uint8_t*>(buffer->GetData());
    const std::uint32_t length = mLength;
    const bool widen = mWiden;
    const bool filled = FillBuffer(mBuffer, [&](std::uint8_t* to) {
        if (!widen) {
            std::memcpy(to, from, length);
            return;
        }
        // mLength is already doubled, so half of it is the number of indices: 600 bytes make 300
        // rounds. Each byte is zero-extended, so 200 stays 200.
        for (std::uint32_t i = 0; i < length / 2; ++i) {
            const std::uint16_t index = from[i];
            std::memcpy(to + 2 * i, &index, 2);
        }
    });
    if (filled) {
        buffer->SetDirty(false);
    }
}

PdrVertexFormat::PdrVertexFormat(RenderDevice* device, VertexFormat* format) {
    IDirect3DDevice9* d3d = DeviceOf(device);
    const std::vector<D3DVERTEXELEMENT9> elements = BuildDeclaration(*format);
    // BuildDeclaration closes its list with the end element, which the call needs because it gets
    // no count.
    if (d3d == nullptr || elements.empty() ||
        FAILED(d3d->CreateVertexDeclaration(elements.data(), &mDeclaration))) {
        mDeclaration = nullptr;
        poco_information(GetLogger("v"), "v.dx9.PdrVertexFormat: CreateVertexDeclaration failed!");
    }
}

PdrVertexFormat::~PdrVertexFormat() {
    if (mDeclaration != nullptr) {
        mDeclaration->Release();
    }
}

} // namespace v::dx9
