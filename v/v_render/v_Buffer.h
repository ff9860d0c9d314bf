#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace v {

/// How often a buffer's contents are rewritten.
struct BufferUsage {
    enum Type : std::int32_t {
        STATIC = 0,  // written once
        DYNAMIC = 1, // rewritten often
    };
};

/// Component layout of one vertex attribute: five families of one to four components.
struct VertexAttributeType {
    enum Type : std::int32_t {
        FLOAT1 = 0,
        FLOAT2,
        FLOAT3,
        FLOAT4,
        BYTE1,
        BYTE2,
        BYTE3,
        BYTE4,
        UBYTE1,
        UBYTE2,
        UBYTE3,
        UBYTE4,
        SHORT1,
        SHORT2,
        SHORT3,
        SHORT4,
        USHORT1,
        USHORT2,
        USHORT3,
        USHORT4,
    };
    static constexpr int kCount = 20;

    /// Components of each type.
    static constexpr std::int32_t kComponents[kCount] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2,
                                                         3, 4, 1, 2, 3, 4, 1, 2, 3, 4};
    /// Bytes of each type.
    static constexpr std::int32_t kSizes[kCount] = {4, 8, 12, 16, 1, 2, 3, 4, 1, 2,
                                                    3, 4, 2,  4,  6, 8, 2, 4, 6, 8};
};

/// What an attribute means to back ends that match attributes by meaning rather than name.
struct VertexAttributeSemantic {
    enum Type : std::int32_t {
        POSITION = 0,
        NORMAL = 1,
        TANGENT = 2,
        BINORMAL = 3,
        TEXCOORD = 4,
        COLOR = 5,
        BLENDINDICES = 6,
        BLENDWEIGHT = 7,
        TESSFACTOR = 8,
        PSIZE = 9,
    };
};

/// A GPU buffer as the front end sees it: a CPU copy that callers write between Lock and
/// Unlock, and a dirty flag that tells the back end to send the copy to its device buffer.
class Buffer {
public:
    /// updateMode is the number of device buffers a back end rotates through; 0 counts as 1.
    Buffer(std::int64_t byteSize, BufferUsage::Type usage, std::uint32_t updateMode);
    ~Buffer();

    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    /// The CPU copy (null for an empty buffer). Modes 1 and 2 mark the buffer dirty; any
    /// other mode leaves it clean.
    void* Lock(std::int32_t mode);
    void Unlock();

    std::int64_t GetByteSize() const { return mByteSize; }
    BufferUsage::Type GetUsage() const { return mUsage; }
    std::uint32_t GetUpdateMode() const { return mUpdateMode; }
    bool IsLocked() const { return mLocked; }
    bool IsDirty() const { return mDirty; }
    /// Back ends clear the flag once they have sent the whole CPU copy.
    void SetDirty(bool dirty) { mDirty = dirty; }
    const void* GetData() const { return mData; }

protected:
    std::int64_t mByteSize;
    BufferUsage::Type mUsage;
    std::uint32_t mUpdateMode;
    bool mLocked = false;
    bool mDirty = true;
    unsigned char* mData = nullptr;
    bool mOwnsData = true;
};

/// Vertices of one stream: count vertices of elementSize bytes each.
class VertexBuffer : public Buffer {
public:
    VertexBuffer(std::int32_t count, std::int32_t elementSize, BufferUsage::Type usage,
                 std::uint32_t updateMode);
    /// Tells the render device, if there is one, to drop its buffers for this one.
    ~VertexBuffer();

    std::int32_t GetCount() const { return mCount; }
    std::int32_t GetElementSize() const { return mElementSize; }

private:
    std::int32_t mCount;
    std::int32_t mElementSize;
};

/// Indices: count indices of elementSize bytes each (1, 2 or 4 can be drawn).
class IndexBuffer : public Buffer {
public:
    IndexBuffer(std::int32_t count, std::int32_t elementSize, BufferUsage::Type usage,
                std::uint32_t updateMode);
    /// Tells the render device, if there is one, to drop its buffers for this one.
    ~IndexBuffer();

    std::int32_t GetCount() const { return mCount; }
    std::int32_t GetElementSize() const { return mElementSize; }

private:
    std::int32_t mCount;
    std::int32_t mElementSize;
};

/// One named attribute of a vertex layout.
class VertexAttribute {
public:
    VertexAttribute(const std::string& name, VertexAttributeType::Type type,
                    VertexAttributeSemantic::Type semantic, std::int32_t stream, std::int32_t offset,
                    bool normalized);

    const std::string& GetName() const { return mName; }
    VertexAttributeType::Type GetType() const { return mType; }
    VertexAttributeSemantic::Type GetSemantic() const { return mSemantic; }
    std::int32_t GetOffset() const { return mOffset; }
    std::int32_t GetComponentCount() const { return mComponentCount; }
    std::int32_t GetStream() const { return mStream; }
    bool IsNormalized() const { return mNormalized; }

private:
    std::string mName;
    VertexAttributeType::Type mType;
    VertexAttributeSemantic::Type mSemantic;
    std::int32_t mOffset;
    std::int32_t mComponentCount;
    std::int32_t mStream;
    bool mNormalized;
};

/// A vertex layout: attributes packed per stream in the order added, without padding.
class VertexFormat {
public:
    static constexpr int kStreams = 16;

    VertexFormat() = default;
    /// Tells the render device, if there is one, to drop what it made for this format.
    ~VertexFormat();

    VertexFormat(const VertexFormat&) = delete;
    VertexFormat& operator=(const VertexFormat&) = delete;

    /// Appends an attribute at the current end of its stream. A stream outside 0..15 or a
    /// type outside 0..19 adds nothing.
    void AddAttribute(const std::string& name, VertexAttributeType::Type type,
                      VertexAttributeSemantic::Type semantic, std::int32_t stream, bool normalized);
    /// Called after the last AddAttribute; the layout is complete already.
    void Finalize() {}

    int GetAttributeCount() const { return static_cast<int>(mAttributes.size()); }
    /// The attribute at a position 0..count-1, null outside.
    const VertexAttribute* GetAttribute(int index) const;
    /// The first attribute with exactly this name, or null.
    const VertexAttribute* FindAttribute(const std::string& name) const;
    /// Bytes per vertex of a stream: the sum of its attributes' sizes (0 outside 0..15).
    std::int32_t GetStride(int stream) const;

private:
    std::int32_t mStrides[kStreams] = {};
    std::vector<VertexAttribute*> mAttributes;
};

} // namespace v
