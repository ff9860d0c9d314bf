/*
 * Implements CPU-side vertex and index buffers and the vertex layouts that describe their
 * contents. Callers write into a buffer's memory between Lock and Unlock, and the dirty flag set
 * by Lock outlasts Unlock so that a back end can see there is data to send. A layout grows one
 * attribute at a time, with the running stride of each stream supplying the next offset. Buffers
 * and layouts notify the default render device on destruction, while their own memory still
 * exists.
 */
#include "v_render/v_Buffer.h"

#include "v_render/v_RenderDevice.h"
#include "v_settings/v_Log.h"

namespace v {

Buffer::Buffer(std::int64_t byteSize, BufferUsage::Type usage, std::uint32_t updateMode)
    : mByteSize(byteSize), mUsage(usage), mUpdateMode(updateMode == 0 ? 1 : updateMode) {
    // A size of zero or less leaves mData null, which Lock then returns and the destructor can
    // pass to delete[] harmlessly.
    if (mByteSize > 0) {
        mData = new unsigned char[static_cast<std::size_t>(mByteSize)];
    }
}

Buffer::~Buffer() {
    if (mOwnsData) {
        delete[] mData;
    }
}

void* Buffer::Lock(std::int32_t mode) {
    // A nested Lock is only logged. It still proceeds, and since locks are not counted, the first
    // Unlock ends them all.
    if (mLocked) {
        Poco::Logger& logger = GetLogger("v");
        if (logger.information()) {
            poco_information(logger, "v::Buffer::Lock: Locking buffer that is already locked!");
        }
    }
    mLocked = true;
    mDirty = (mode == 1 || mode == 2);
    return mData;
}

void Buffer::Unlock() {
    mLocked = false;
}

namespace {

// A negative count or element size describes no memory at all.
std::int64_t ByteSizeOf(std::int32_t count, std::int32_t elementSize) {
    // Widening before multiplying keeps large products exact: 70000 * 40000 gives 2800000000,
    // which would overflow 32 bits.
    const std::int64_t size = static_cast<std::int64_t>(count) * static_cast<std::int64_t>(elementSize);
    return size > 0 ? size : 0;
}

} // namespace

VertexBuffer::VertexBuffer(std::int32_t count, std::int32_t elementSize, BufferUsage::Type usage,
                           std::uint32_t updateMode)
    : Buffer(ByteSizeOf(count, elementSize), usage, updateMode), mCount(count), mElementSize(elementSize) {}

VertexBuffer::~VertexBuffer() {
    // This body runs before ~Buffer, so mData is still allocated during the release call.
    if (RenderDevice* device = RenderDevice::GetDefaultRenderDevice(false)) {
        device->ReleaseVertexBuffer(this);
    }
}

IndexBuffer::IndexBuffer(std::int32_t count, std::int32_t elementSize, BufferUsage::Type usage,
                         std::uint32_t updateMode)
    : Buffer(ByteSizeOf(count, elementSize), usage, updateMode), mCount(count), mElementSize(elementSize) {}

IndexBuffer::~IndexBuffer() {
    if (RenderDevice* device = RenderDevice::GetDefaultRenderDevice(false)) {
        device->ReleaseIndexBuffer(this);
    }
}

VertexAttribute::VertexAttribute(const std::string& name, VertexAttributeType::Type type,
                                 VertexAttributeSemantic::Type semantic, std::int32_t stream,
                                 std::int32_t offset, bool normalized)
    : mName(name), mType(type), mSemantic(semantic), mOffset(offset),
      mComponentCount(type >= 0 && type < VertexAttributeType::kCount ? VertexAttributeType::kComponents[type]
                                                                      : 0),
      mStream(stream), mNormalized(normalized) {}

VertexFormat::~VertexFormat() {
    // The device is told first, while the attributes can still be read through the format.
    if (RenderDevice* device = RenderDevice::GetDefaultRenderDevice(false)) {
        device->ReleaseVertexFormat(this);
    }
    for (VertexAttribute* attribute : mAttributes) {
        delete attribute;
    }
}

void VertexFormat::AddAttribute(const std::string& name, VertexAttributeType::Type type,
                                VertexAttributeSemantic::Type semantic, std::int32_t stream,
                                bool normalized) {
    // Both values index fixed tables below, so they must be checked first.
    if (stream < 0 || stream >= kStreams || type < 0 || type >= VertexAttributeType::kCount) {
        return;
    }
    // The stride so far is the new attribute's offset: FLOAT3 then UBYTE4 on an empty stream land
    // at 0 and 12, leaving a stride of 16.
    mAttributes.push_back(new VertexAttribute(name, type, semantic, stream, mStrides[stream], normalized));
    mStrides[stream] += VertexAttributeType::kSizes[type];
}

const VertexAttribute* VertexFormat::GetAttribute(int index) const {
    if (index < 0 || index >= GetAttributeCount()) {
        return nullptr;
    }
    return mAttributes[static_cast<std::size_t>(index)];
}

std::int32_t VertexFormat::GetStride(int stream) const {
    return stream >= 0 && stream < kStreams ? mStrides[stream] : 0;
}

const VertexAttribute* VertexFormat::FindAttribute(const std::string& name) const {
    for (const VertexAttribute* attribute : mAttributes) {
        if (attribute->GetName() == name) {
            return attribute;
        }
    }
    return nullptr;
}

} // namespace v
