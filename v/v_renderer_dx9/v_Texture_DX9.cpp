/*
 * Creates Direct3D 9 textures from texture resources and fills them with the resources' pixels.
 * Each constructor picks the format, creates the texture, locks it, copies row by row and then
 * lets the resource release its pixels. Flat textures go through WriteRows and ConvertPixels,
 * which reorder the components to Direct3D's layout, while cube textures copy their faces in a
 * loop of their own. A texture that cannot be created is logged and leaves a null pointer, which
 * the destructors allow for.
 */
#include "v_renderer_dx9/v_Texture_DX9.h"

#include "v_render/v_Texture.h"
#include "v_render/v_TextureResource.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"
#include "v_settings/v_Log.h"

#include <algorithm>
#include <cstring>

namespace v::dx9 {

namespace {

// Indexed by the numeric value of TextureFormat::Type, so the entries must keep the order of that
// enum. D3DFMT_UNKNOWN marks values without a Direct3D 9 counterpart here.
constexpr D3DFORMAT kFormats[] = {
    D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,       D3DFMT_A8,       D3DFMT_UNKNOWN,
    D3DFMT_A8L8,     D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,      D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8,
    D3DFMT_A8R8G8B8, D3DFMT_G16R16,   D3DFMT_R16F,          D3DFMT_G16R16F,  D3DFMT_A16B16G16R16F,
    D3DFMT_R32F,     D3DFMT_G32R32F,  D3DFMT_A32B32G32R32F, D3DFMT_DXT1,     D3DFMT_DXT3,
    D3DFMT_DXT5,     D3DFMT_D24S8,    D3DFMT_D24X8,         D3DFMT_D32,      D3DFMT_D24S8};

bool IsDepthFormat(TextureFormat::Type format) {
    // Relies on the depth formats standing together at the end of the enum; a colour format added
    // after them would be taken for depth.
    return format >= TextureFormat::DEPTH16;
}

// Writes a resource's pixels into a locked level, row by row at the locked pitch.
void WriteRows(const D3DLOCKED_RECT& locked, TextureFormat::Type format, const PixelBlock& pixels, int width,
               int height) {
    const int bytes = SourcePixelBytes(format);
    // Three-component image files come as three bytes a pixel; memory copies hold the framework's size.
    const std::uint64_t area = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    // The byte count tells the two layouts apart. A 2 by 2 RGBX8 image of 12 bytes has 3 bytes a
    // pixel; with any other size the format's own pixel size is used.
    const int source = (format == TextureFormat::RGBX8 && area > 0 && pixels.size == area * 3) ? 3 : bytes;
    if (source == 0 || pixels.data == nullptr) {
        return;
    }
    const auto rowBytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(source);
    const auto* from = static_cast<const std::uint8_t*>(pixels.data);
    for (int row = 0; row < height; ++row) {
        // 64-bit arithmetic keeps large images from overflowing: 32768 rows of 32768 pixels at 4
        // bytes are already 2^32 bytes.
        const std::uint64_t start = static_cast<std::uint64_t>(row) * rowBytes;
        // Short pixel data ends the copy at the last whole row. With 16 bytes a row and 40 bytes
        // of data, rows 0 and 1 are written and row 2, which would end at byte 48, is not.
        if (start + rowBytes > pixels.size) {
            break;
        }
        // The target advances by the locked pitch, which Direct3D may make larger than the bytes
        // of one row.
        ConvertPixels(format, source, from + start,
                      static_cast<std::uint8_t*>(locked.pBits) +
                          static_cast<std::ptrdiff_t>(row) * locked.Pitch,
                      width);
    }
}

} // namespace

D3DFORMAT ToD3DFormat(TextureFormat::Type format) {
    const auto index = static_cast<std::int32_t>(format);
    // Values outside the table give D3DFMT_UNKNOWN instead of reading past its end.
    return index >= 0 && index < static_cast<std::int32_t>(std::size(kFormats)) ? kFormats[index]
                                                                                : D3DFMT_UNKNOWN;
}

int SourcePixelBytes(TextureFormat::Type format) {
    // Depth formats have no pixels to copy from memory, and WriteRows takes the 0 as a sign to
    // write nothing.
    if (IsDepthFormat(format)) {
        return 0;
    }
    return static_cast<int>(GetTextureFormatBytesPerPixel(format));
}

int D3DPixelBytes(TextureFormat::Type format) {
    switch (format) {
    // These two grow to four bytes in the texture because ConvertPixels adds a fourth byte to each
    // pixel.
    case TextureFormat::RGBX8:
    case TextureFormat::BGR8:
        return 4;
    default:
        return SourcePixelBytes(format);
    }
}

void ConvertPixels(TextureFormat::Type format, int sourceBytes, const std::uint8_t* from, std::uint8_t* to,
                   int count) {
    switch (format) {
    case TextureFormat::RGBX8:
        for (int i = 0; i < count; ++i, from += sourceBytes, to += 4) {
            // Direct3D's X8R8G8B8 lies in memory as blue, green, red and a filler byte, so the
            // first and third components change places. The source moves on by sourceBytes, 3 or
            // 4, and the target always by 4.
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = 255;
        }
        return;
    case TextureFormat::BGR8:
        for (int i = 0; i < count; ++i, from += sourceBytes, to += 4) {
            // The components are already in Direct3D's order and only the filler byte is added.
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 255;
        }
        return;
    case TextureFormat::RGBA8:
    case TextureFormat::SRGB8_ALPHA8:
        for (int i = 0; i < count; ++i, from += 4, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
        return;
    default:
        // The remaining formats are copied as they are, which requires a pixel to have the same
        // size in the source and in the texture.
        std::memcpy(to, from, static_cast<std::size_t>(count) * static_cast<std::size_t>(sourceBytes));
        return;
    }
}

PdrTexture2D::PdrTexture2D(RenderDevice* device, TextureResource* resource)
    : PdrTexture(0), mResource(resource) {
    IDirect3DDevice9* d3d = DeviceOf(device);
    const TextureFormat::Type format = resource->GetFormat();
    const DWORD usage = IsDepthFormat(format)       ? D3DUSAGE_DEPTHSTENCIL
                        : resource->GetUsage() == 1 ? D3DUSAGE_RENDERTARGET
                                                    : 0;
    // Direct3D 9 does not allow render targets or depth buffers in the managed pool, so these go
    // to the default pool, whose resources must be released before a device reset. Ordinary
    // textures are managed and survive one.
    const D3DPOOL pool = usage == 0 ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
    mFormat = ToD3DFormat(format);
    const int width = resource->GetWidth();
    const int height = resource->GetHeight();
    if (d3d == nullptr || width <= 0 || height <= 0 ||
        FAILED(d3d->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1, usage, mFormat,
                                  pool, &mTexture, nullptr))) {
        mTexture = nullptr;
        poco_information(GetLogger("v"), "v.dx9.PdrTexture2D: CreateTexture failed!");
        return;
    }
    // A resource with neither a file nor memory has nothing to upload, as with a texture meant to
    // be drawn into, so its content is left undefined.
    if (!resource->IsFromFile() && !resource->HasMemory()) {
        return;
    }
    D3DLOCKED_RECT locked{};
    if (FAILED(mTexture->LockRect(0, &locked, nullptr, 0))) {
        poco_information(GetLogger("v"), "v.dx9.PdrTexture2D: LockRect failed!");
        return;
    }
    WriteRows(locked, format, resource->LoadData(false), width, height);
    mTexture->UnlockRect(0);
    // Comes last, when nothing reads the loaded pixels any more.
    resource->ReleasePixels();
}

PdrTexture2D::~PdrTexture2D() {
    if (mTexture != nullptr) {
        mTexture->Release();
    }
}

PdrTextureCube::PdrTextureCube(RenderDevice* device, TextureCube* texture) : PdrTexture(2) {
    for (int face = 0; face < 6; ++face) {
        mFaces[static_cast<std::size_t>(face)] = texture->GetFace(face);
    }
    IDirect3DDevice9* d3d = DeviceOf(device);
    // The first face sets the edge length, format and component count for the whole cube, so
    // without it no texture is made.
    TextureResource* first = mFaces[0].Get();
    if (first == nullptr || d3d == nullptr || first->GetWidth() <= 0 ||
        FAILED(d3d->CreateCubeTexture(static_cast<UINT>(first->GetWidth()), 1, 0,
                                      ToD3DFormat(first->GetFormat()), D3DPOOL_MANAGED, &mTexture,
                                      nullptr))) {
        mTexture = nullptr;
        poco_information(GetLogger("v"), "v.dx9.PdrTextureCube: CreateCubeTexture failed!");
        return;
    }
    const int edge = first->GetWidth();
    const bool threeComponents = first->GetChannels() == 3;
    const int bytes = threeComponents ? 3 : SourcePixelBytes(first->GetFormat());
    for (int face = 0; face < 6; ++face) {
        TextureResource* resource = mFaces[static_cast<std::size_t>(face)].Get();
        if (resource == nullptr) {
            continue;
        }
        IDirect3DSurface9* surface = nullptr;
        // The face number is used directly as Direct3D's face, so the faces must come in the order
        // +X, -X, +Y, -Y, +Z, -Z. The call adds a reference to the surface, which is why each path
        // after it calls Release.
        if (FAILED(mTexture->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &surface))) {
            poco_information(GetLogger("v"), "v.dx9.PdrTextureCube: GetCubeMapSurface failed!");
            return;
        }
        D3DLOCKED_RECT locked{};
        if (FAILED(surface->LockRect(&locked, nullptr, 0))) {
            surface->Release();
            poco_information(GetLogger("v"), "v.dx9.PdrTextureCube: LockRect failed!");
            return;
        }
        const PixelBlock& pixels = resource->LoadData(false);
        const auto* from = static_cast<const std::uint8_t*>(pixels.data);
        // A face is taken as the first face's size: a smaller face fills only the part it has, a
        // larger one gives its top left part.
        const auto rowBytes = static_cast<std::uint64_t>(std::min(edge, resource->GetWidth())) *
                              static_cast<std::uint64_t>(bytes);
        // The step between source rows follows the face's own width, not the copied part. With an
        // edge of 64 and a face 128 wide at 3 bytes a pixel, 192 bytes are copied from every 384.
        const auto stride =
            static_cast<std::uint64_t>(std::max(resource->GetWidth(), 0)) * static_cast<std::uint64_t>(bytes);
        for (int row = 0; from != nullptr && bytes > 0 && row < edge; ++row) {
            const std::uint64_t start = static_cast<std::uint64_t>(row) * stride;
            // Ends the face when its data runs out, which also covers a face with fewer rows than
            // the edge.
            if (start + rowBytes > pixels.size) {
                break;
            }
            auto* to =
                static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(row) * locked.Pitch;
            if (threeComponents) {
                // Widens three bytes to four and swaps the first and third. Pixel 1 reads source
                // bytes 3 to 5 and writes target bytes 4 to 7.
                for (std::uint64_t i = 0; i < rowBytes / 3; ++i) {
                    to[4 * i + 0] = from[start + 3 * i + 2];
                    to[4 * i + 1] = from[start + 3 * i + 1];
                    to[4 * i + 2] = from[start + 3 * i + 0];
                    to[4 * i + 3] = 0;
                }
            } else {
                std::memcpy(to, from + start, rowBytes);
            }
        }
        surface->UnlockRect();
        surface->Release();
        resource->ReleasePixels();
    }
}

PdrTextureCube::~PdrTextureCube() {
    if (mTexture != nullptr) {
        mTexture->Release();
    }
}

} // namespace v::dx9
