/*
 * Checks the CPU-side bookkeeping of vertex layouts and of vertex and index buffers. The format
 * tests add attributes one at a time and compare the offsets, strides and lookups that result,
 * since each attribute is placed behind those already added to its stream. The buffer tests follow
 * the sizes fixed at construction and then the two flags, dirty and locked, that Lock and Unlock
 * change. Log output is observed through LogCapture, which has to exist before the locks it is to
 * record.
 */
#include "v/v_render/v_RenderDevice_testutil.h"

#include <v_render/v_Buffer.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rendertest::LogCapture;

namespace {

struct Attr {
    const char* name;
    v::VertexAttributeType::Type type;
    int stream;
};

// Entries stand in the order the attributes were added, because the test compares them by index.
struct Expected {
    const char* name;
    int offset;
    int components;
    int stream;
};

struct LayoutCase {
    const char* label;
    std::vector<Attr> attributes;
    std::vector<Expected> expected;
    std::vector<std::pair<int, int>> strides; // stream, stride
};

// Offsets are running byte sums per stream. In the two-stream case p takes bytes 0 to 11 of stream
// 0, so c starts at 12 and the stride is 16, while n takes 6 bytes of stream 1, so w starts at 6
// and the stride is 8. A stream without attributes has stride 0. Nothing is aligned: after 4 + 3 +
// 1 + 2 bytes the USHORT4 sits at 10 and the FLOAT4 at 18, giving 34.
TEST(VertexFormat, LayoutTable) {
    using T = v::VertexAttributeType;
    const std::vector<LayoutCase> cases = {
        {"2D drawing layer",
         {{"a_position", T::FLOAT2, 0}, {"a_color", T::UBYTE4, 0}, {"a_texcoord", T::FLOAT2, 0}},
         {{"a_position", 0, 2, 0}, {"a_color", 8, 4, 0}, {"a_texcoord", 12, 2, 0}},
         {{0, 20}, {1, 0}}},
        {"texture copy quad",
         {{"a_position", T::FLOAT2, 0}, {"a_texcoord", T::FLOAT2, 0}},
         {{"a_position", 0, 2, 0}, {"a_texcoord", 8, 2, 0}},
         {{0, 16}}},
        {"two streams keep their own offsets",
         {{"p", T::FLOAT3, 0}, {"n", T::SHORT3, 1}, {"c", T::UBYTE4, 0}, {"w", T::USHORT1, 1}},
         {{"p", 0, 3, 0}, {"n", 0, 3, 1}, {"c", 12, 4, 0}, {"w", 6, 1, 1}},
         {{0, 16}, {1, 8}, {2, 0}}},
        {"every family, no padding",
         {{"a", T::FLOAT1, 0},
          {"b", T::BYTE3, 0},
          {"c", T::UBYTE1, 0},
          {"d", T::SHORT1, 0},
          {"e", T::USHORT4, 0},
          {"f", T::FLOAT4, 0}},
         {{"a", 0, 1, 0}, {"b", 4, 3, 0}, {"c", 7, 1, 0}, {"d", 8, 1, 0}, {"e", 10, 4, 0}, {"f", 18, 4, 0}},
         {{0, 34}}},
        {"last stream", {{"x", T::BYTE2, 15}}, {{"x", 0, 2, 15}}, {{15, 2}, {0, 0}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.label);
        v::VertexFormat format;
        for (const Attr& a : c.attributes) {
            format.AddAttribute(a.name, a.type, v::VertexAttributeSemantic::TEXCOORD, a.stream, false);
        }
        format.Finalize();
        ASSERT_EQ(format.GetAttributeCount(), static_cast<int>(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const v::VertexAttribute* attribute = format.GetAttribute(static_cast<int>(i));
            // Stops here on null, since the checks below dereference the pointer.
            ASSERT_NE(attribute, nullptr);
            EXPECT_EQ(attribute->GetName(), c.expected[i].name);
            EXPECT_EQ(attribute->GetOffset(), c.expected[i].offset) << c.expected[i].name;
            EXPECT_EQ(attribute->GetComponentCount(), c.expected[i].components) << c.expected[i].name;
            EXPECT_EQ(attribute->GetStream(), c.expected[i].stream);
            // Lookup must return the very same object as access by index, so names have to be
            // unique within a case.
            EXPECT_EQ(format.FindAttribute(c.expected[i].name), attribute);
        }
        for (const auto& [stream, stride] : c.strides) {
            EXPECT_EQ(format.GetStride(stream), stride) << "stream " << stream;
        }
    }
}

// The table is indexed by the enum's numeric value, in groups of four with one to four components.
// Type 6, for example, is 3 bytes with 6 % 4 + 1 = 3 components. Reordering the enum breaks this
// test, and a new type needs an entry here, or the loop reads past the array.
TEST(VertexFormat, SizesAndComponentsPerType) {
    const int sizes[] = {4, 8, 12, 16, 1, 2, 3, 4, 1, 2, 3, 4, 2, 4, 6, 8, 2, 4, 6, 8};
    for (int type = 0; type < v::VertexAttributeType::kCount; ++type) {
        v::VertexFormat format;
        format.AddAttribute("a", static_cast<v::VertexAttributeType::Type>(type),
                            v::VertexAttributeSemantic::POSITION, 0, false);
        // The stride is already right without Finalize.
        EXPECT_EQ(format.GetStride(0), sizes[type]) << "type " << type;
        EXPECT_EQ(format.GetAttribute(0)->GetComponentCount(), type % 4 + 1) << "type " << type;
    }
}

TEST(VertexFormat, LookupsAndInvalidArguments) {
    v::VertexFormat format;
    format.AddAttribute("a_color", v::VertexAttributeType::UBYTE4, v::VertexAttributeSemantic::COLOR, 0,
                        true);
    EXPECT_EQ(format.FindAttribute("a_colo"), nullptr);
    EXPECT_EQ(format.FindAttribute("a_colors"), nullptr);
    // The name is nine characters long with a null after the seventh. A comparison that stopped at
    // the null would wrongly find a_color.
    EXPECT_EQ(format.FindAttribute(std::string("a_color\0x", 9)), nullptr);
    ASSERT_NE(format.FindAttribute("a_color"), nullptr);
    EXPECT_TRUE(format.FindAttribute("a_color")->IsNormalized());
    EXPECT_EQ(format.FindAttribute("a_color")->GetSemantic(), v::VertexAttributeSemantic::COLOR);
    EXPECT_EQ(format.GetAttribute(1), nullptr);
    EXPECT_EQ(format.GetAttribute(-1), nullptr);

    // Streams and types outside the format's tables add nothing and corrupt nothing.
    format.AddAttribute("x", v::VertexAttributeType::FLOAT1, v::VertexAttributeSemantic::POSITION, 16, false);
    format.AddAttribute("y", v::VertexAttributeType::FLOAT1, v::VertexAttributeSemantic::POSITION, -1, false);
    format.AddAttribute("z", static_cast<v::VertexAttributeType::Type>(20),
                        v::VertexAttributeSemantic::POSITION, 0, false);
    // Only a_color remains, and its four bytes are still the whole stride of stream 0.
    EXPECT_EQ(format.GetAttributeCount(), 1);
    EXPECT_EQ(format.GetStride(0), 4);
    EXPECT_EQ(format.GetStride(16), 0);
}

TEST(Buffer, ConstructionAndSizes) {
    v::VertexBuffer vertices(16384, 20, v::BufferUsage::DYNAMIC, 3);
    EXPECT_EQ(vertices.GetByteSize(), 16384 * 20);
    EXPECT_EQ(vertices.GetCount(), 16384);
    EXPECT_EQ(vertices.GetElementSize(), 20);
    EXPECT_EQ(vertices.GetUsage(), v::BufferUsage::DYNAMIC);
    EXPECT_EQ(vertices.GetUpdateMode(), 3u);
    EXPECT_TRUE(vertices.IsDirty());
    EXPECT_FALSE(vertices.IsLocked());
    EXPECT_NE(vertices.GetData(), nullptr);

    v::IndexBuffer indices(65536, 2, v::BufferUsage::DYNAMIC, 0);
    EXPECT_EQ(indices.GetByteSize(), 131072);
    EXPECT_EQ(indices.GetUpdateMode(), 1u); // 0 counts as one device buffer

    v::IndexBuffer odd(3, 3, v::BufferUsage::STATIC, 1); // accepted here, refused when drawn
    EXPECT_EQ(odd.GetByteSize(), 9);

    v::VertexBuffer empty(0, 20, v::BufferUsage::STATIC, 1);
    EXPECT_EQ(empty.GetByteSize(), 0);
    EXPECT_EQ(empty.GetData(), nullptr);
    // With no storage there is nothing to hand out, so callers must check the result of Lock for
    // null.
    EXPECT_EQ(empty.Lock(1), nullptr);
    empty.Unlock();

    // A negative count is treated as empty instead of giving a size of -80.
    v::VertexBuffer negative(-4, 20, v::BufferUsage::STATIC, 1);
    EXPECT_EQ(negative.GetByteSize(), 0);
    EXPECT_EQ(negative.GetData(), nullptr);
}

// Lock assigns the dirty flag rather than only raising it: modes 1 and 2 set it, the others clear
// it. The order of the steps shows this, as mode 0 follows 1 and mode 3 follows 2, each finding
// the flag set. Unlock leaves the flag alone.
TEST(Buffer, LockModesAndDirtyFlag) {
    struct Step {
        int mode;
        bool dirtyAfter;
    };
    v::VertexBuffer buffer(4, 8, v::BufferUsage::STATIC, 1);
    // A new buffer starts dirty, so without this the first step would pass even if Lock never set
    // the flag.
    buffer.SetDirty(false); // as after an upload
    const Step steps[] = {{1, true}, {0, false}, {2, true}, {3, false}, {-1, false}, {2, true}};
    for (const Step& step : steps) {
        void* data = buffer.Lock(step.mode);
        EXPECT_EQ(data, buffer.GetData());
        EXPECT_TRUE(buffer.IsLocked());
        EXPECT_EQ(buffer.IsDirty(), step.dirtyAfter) << "mode " << step.mode;
        buffer.Unlock();
        EXPECT_FALSE(buffer.IsLocked());
        EXPECT_EQ(buffer.IsDirty(), step.dirtyAfter);
    }
}

// Locks do not nest. The second and third Lock log one line each, then a single Unlock releases
// the buffer, so the fourth Lock is silent and two lines remain. A lock counter would give three.
TEST(Buffer, LockingALockedBufferLogsOncePerExtraLock) {
    LogCapture capture("v", Poco::Message::PRIO_INFORMATION);
    v::IndexBuffer buffer(6, 2, v::BufferUsage::DYNAMIC, 3);
    void* first = buffer.Lock(1);
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(buffer.Lock(1), first);
    EXPECT_EQ(buffer.Lock(1), first);
    buffer.Unlock();
    buffer.Lock(1);
    const std::vector<std::string> expected(2, "v::Buffer::Lock: Locking buffer that is already locked!");
    EXPECT_EQ(capture.Lines(), expected);
}

// Poco ranks notice as more severe than information, so a logger at that level drops the message.
TEST(Buffer, DoubleLockIsSilentBelowInformation) {
    LogCapture capture("v", Poco::Message::PRIO_NOTICE);
    v::VertexBuffer buffer(1, 4, v::BufferUsage::STATIC, 1);
    buffer.Lock(1);
    buffer.Lock(1);
    EXPECT_TRUE(capture.Lines().empty());
}

} // namespace
