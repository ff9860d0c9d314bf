/*
 * Checks, once for each GL back end, how a v::Buffer and its CPU copy are carried into a ring of
 * driver buffers. A test writes a byte pattern through Lock and Unlock, has the context update the
 * buffer, and then inspects the device's ring, the context's tracked binding and the GL state
 * itself. A change moves the ring on to its next element, while a clean buffer stays where it is.
 * The fixture gives each test its own device and an open frame, and takes them down in reverse
 * order.
 */
#include "v/v_renderer_gl/v_RenderDevice_GL_testutil.h"

#include <v_render/v_Buffer.h>
#include <v_render/v_RenderDevice.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Registered during static initialisation, so the window system is set up before the first test
// runs. GoogleTest owns the environment and deletes it.
testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

// Each test runs with the back end's device as the process's default render device, and a
// window context made through it, as the application has them.
template <typename B>
class GLBuffers : public testing::Test {
protected:
    using Device = typename B::Device;
    using Context = typename B::Context;
    using PdrBuffer = typename B::Buffer;

    // A back end whose contexts do not come up leads to a skip, unless it is marked as required.
    // The assertions are fatal because the test bodies use the device and context without checking
    // them.
    void SetUp() override {
        GLTEST_REQUIRE_WINDOW_SYSTEM();
        if (!B::Register(false)) {
            GLTEST_SKIP_UNLESS_REQUIRED(B::key, B::key << " contexts do not come up on this display");
        }
        // A default device may be left from an earlier user of the process. It is released first
        // so that the request below creates one for this back end's key, which the name check
        // confirms.
        v::RenderDevice::ReleaseDefaultRenderDevice();
        mDevice = static_cast<Device*>(v::RenderDevice::GetRenderDevice(B::key));
        ASSERT_NE(mDevice, nullptr);
        ASSERT_EQ(mDevice->GetName(), B::key);
        mContext.reset(static_cast<Context*>(mDevice->CreateRenderContext(v::VarMap())));
        ASSERT_TRUE(mContext->BeginFrame());
    }
    // Also runs when SetUp skipped or failed, hence the null check. The frame is ended and the
    // context destroyed before the device that made it is released.
    void TearDown() override {
        if (mContext != nullptr) {
            mContext->EndFrame();
        }
        mContext.reset();
        v::RenderDevice::ReleaseDefaultRenderDevice();
    }

    // Fills the CPU copy with the byte pattern first, first + 1, ...
    static void Write(v::Buffer& buffer, int first, int mode = 1) {
        // The mode goes straight to Lock: 1 marks the buffer as changed, 0 leaves its dirty flag
        // alone. Only the CPU copy is written here; the driver sees the bytes at the next update.
        auto* data = static_cast<unsigned char*>(buffer.Lock(mode));
        for (std::int64_t i = 0; i < buffer.GetByteSize(); ++i) {
            data[i] = static_cast<unsigned char>(first + i);
        }
        buffer.Unlock();
    }

    // Builds the bytes that Write leaves in a buffer of the same size, for comparison with
    // ReadBack: Pattern(4, 10) is 10, 11, 12, 13.
    static std::vector<unsigned char> Pattern(std::size_t size, int first) {
        std::vector<unsigned char> bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<unsigned char>(first + static_cast<int>(i));
        }
        return bytes;
    }

    // Whether the driver lets this back end read buffer contents back.
    static bool CanReadBack() { return B::kind != v::GLBackend::ES2; }

    // The contents of a driver buffer, read through GL_COPY_READ_BUFFER.
    static std::vector<unsigned char> ReadBack(const PdrBuffer* buffer) {
        const auto size = static_cast<GLsizeiptr>(buffer->GetSize());
        std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
        // The copy-read target is used so that the array and element bindings, which the tests
        // compare with the context's own record, stay untouched.
        glBindBuffer(GL_COPY_READ_BUFFER, buffer->GetName());
        // OpenGL ES has no glGetBufferSubData, so the buffer is mapped for reading there. If
        // mapping fails, the result stays all zeros and does not match any of the patterns.
        if (v::IsGLES(B::kind)) {
            const void* mapped = glMapBufferRange(GL_COPY_READ_BUFFER, 0, size, GL_MAP_READ_BIT);
            if (mapped != nullptr) {
                std::memcpy(bytes.data(), mapped, bytes.size());
            }
            glUnmapBuffer(GL_COPY_READ_BUFFER);
        } else {
            glGetBufferSubData(GL_COPY_READ_BUFFER, 0, size, bytes.data());
        }
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        return bytes;
    }

    static GLint Binding(GLenum binding) {
        // A query that fails leaves the variable alone, and -1 cannot be mistaken for 0, which
        // means that nothing is bound.
        GLint name = -1;
        glGetIntegerv(binding, &name);
        return name;
    }

    // Not owned: it points at the process's default device and is invalid once TearDown has
    // released that device.
    Device* mDevice = nullptr;
    std::unique_ptr<Context> mContext;
};

TYPED_TEST_SUITE(GLBuffers, gltest::Backends, gltest::BackendNames);

TYPED_TEST(GLBuffers, FirstUpdateBindsAndUploads) {
    // Four elements of 16 bytes give the 64 bytes checked below, and three copies give a ring of
    // three.
    v::VertexBuffer buffer(4, 16, v::BufferUsage::DYNAMIC, 3);
    this->Write(buffer, 10);
    this->mContext->UpdateVertexBuffer(&buffer);

    const auto* ring = this->mDevice->FindBufferRing(&buffer);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->count, 3u);
    ASSERT_EQ(ring->buffers.size(), 3u);
    EXPECT_EQ(ring->current, 0u);
    // The ring has all its elements from the start, but a driver buffer is created only when its
    // element is first used.
    EXPECT_TRUE(ring->buffers[0]->IsCreated());
    EXPECT_FALSE(ring->buffers[1]->IsCreated());
    EXPECT_FALSE(buffer.IsDirty());
    EXPECT_EQ(this->mContext->GetBoundVertexBuffer(), ring->buffers[0].get());
    EXPECT_EQ(this->Binding(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(ring->buffers[0]->GetName()));

    GLint size = 0;
    // Relies on the update having left the buffer bound to GL_ARRAY_BUFFER, so the size is asked
    // of whatever is bound there.
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 64);
    if (this->CanReadBack()) {
        EXPECT_EQ(this->ReadBack(ring->buffers[0].get()), this->Pattern(64, 10));
    }
    // Immutable storage is expected only on desktop GL and only where the driver offers it, so
    // this check is limited to that case.
    if (TypeParam::kind == v::GLBackend::GL3 && this->mDevice->GetCapabilities().bufferStorage) {
        GLint immutable = GL_FALSE;
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_IMMUTABLE_STORAGE, &immutable);
        EXPECT_EQ(immutable, GL_TRUE);
    }
}

TYPED_TEST(GLBuffers, RingTakesTheNextBufferForEveryChange) {
    v::VertexBuffer buffer(8, 4, v::BufferUsage::DYNAMIC, 3);
    // A new ring starts at element 0 without advancing. The fourth change, n = 3, then wraps round
    // to element 0.
    const std::uint32_t expectedRing[] = {0, 1, 2, 0};
    for (int n = 0; n < 4; ++n) {
        // Start values 0, 40, 80 and 120 with 32 bytes each never overlap, so a buffer's contents
        // show which change it received.
        this->Write(buffer, 40 * n);
        this->mContext->UpdateVertexBuffer(&buffer);
        const auto* ring = this->mDevice->FindBufferRing(&buffer);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->current, expectedRing[n]) << "change " << n;
        EXPECT_EQ(this->mContext->GetBoundVertexBuffer(), ring->buffers[ring->current].get());
        if (this->CanReadBack()) {
            EXPECT_EQ(this->ReadBack(ring->buffers[ring->current].get()), this->Pattern(32, 40 * n))
                << "change " << n;
        }
    }
    // Element 1 still holds the second change: each change went into its own driver buffer.
    if (this->CanReadBack()) {
        EXPECT_EQ(this->ReadBack(this->mDevice->FindBufferRing(&buffer)->buffers[1].get()),
                  this->Pattern(32, 40));
    }
}

TYPED_TEST(GLBuffers, CleanBufferIsNeitherAdvancedNorSent) {
    v::VertexBuffer buffer(8, 4, v::BufferUsage::DYNAMIC, 3);
    this->Write(buffer, 1);
    this->mContext->UpdateVertexBuffer(&buffer);
    this->mContext->UpdateVertexBuffer(&buffer);
    const auto* ring = this->mDevice->FindBufferRing(&buffer);
    // The first update cleared the dirty flag, so the second finds nothing to send and must not
    // use up a ring element.
    EXPECT_EQ(ring->current, 0u);

    // Lock(0) leaves the buffer clean: the new bytes are not sent and the ring stays.
    this->Write(buffer, 100, 0);
    EXPECT_FALSE(buffer.IsDirty());
    this->mContext->UpdateVertexBuffer(&buffer);
    EXPECT_EQ(ring->current, 0u);
    EXPECT_FALSE(ring->buffers[1]->IsCreated());
    if (this->CanReadBack()) {
        // The CPU copy now begins with 100 while the driver buffer still begins with 1, which
        // shows that nothing was sent.
        EXPECT_EQ(this->ReadBack(ring->buffers[0].get()), this->Pattern(32, 1));
    }
}

TYPED_TEST(GLBuffers, LookingUpADirtyBufferTwiceAdvancesTwice) {
    // Nothing is written here: a new buffer already counts as dirty. Looking it up does not clear
    // the flag, as that is left to the upload, so code that handles one change should look the
    // buffer up once.
    v::VertexBuffer buffer(2, 4, v::BufferUsage::DYNAMIC, 3);
    this->mDevice->GetBuffer(&buffer); // new ring: element 0, not advanced
    this->mDevice->GetBuffer(&buffer); // still dirty: element 1
    this->mDevice->GetBuffer(&buffer); // element 2
    EXPECT_EQ(this->mDevice->FindBufferRing(&buffer)->current, 2u);
}

TYPED_TEST(GLBuffers, IndexBuffersUseTheElementBinding) {
    v::IndexBuffer indices(6, 2, v::BufferUsage::DYNAMIC, 1);
    this->Write(indices, 0);
    this->mContext->UpdateIndexBuffer(&indices);
    const auto* ring = this->mDevice->FindBufferRing(&indices);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->count, 1u);
    EXPECT_EQ(this->mContext->GetBoundIndexBuffer(), ring->buffers[0].get());
    // Index and vertex buffers are tracked separately, so updating one must not show up as the
    // other.
    EXPECT_EQ(this->mContext->GetBoundVertexBuffer(), nullptr);
    EXPECT_EQ(this->Binding(GL_ELEMENT_ARRAY_BUFFER_BINDING),
              static_cast<GLint>(ring->buffers[0]->GetName()));
    // With one buffer in the ring, every change rewrites it.
    this->Write(indices, 50);
    this->mContext->UpdateIndexBuffer(&indices);
    // Advancing in a ring of one comes back to element 0, so the same driver buffer has to accept
    // new contents.
    EXPECT_EQ(ring->current, 0u);
    if (this->CanReadBack()) {
        EXPECT_EQ(this->ReadBack(ring->buffers[0].get()), this->Pattern(12, 50));
    }
}

TYPED_TEST(GLBuffers, StaticBufferCanBeRewritten) {
    // STATIC is a usage hint and not a write lock: the second update has to replace all 16 bytes
    // in the only driver buffer.
    v::VertexBuffer buffer(2, 8, v::BufferUsage::STATIC, 1);
    this->Write(buffer, 5);
    this->mContext->UpdateVertexBuffer(&buffer);
    this->Write(buffer, 70);
    this->mContext->UpdateVertexBuffer(&buffer);
    if (this->CanReadBack()) {
        EXPECT_EQ(this->ReadBack(this->mDevice->FindBufferRing(&buffer)->buffers[0].get()),
                  this->Pattern(16, 70));
    }
}

TYPED_TEST(GLBuffers, DyingBufferReleasesItsRing) {
    // Allocated on the heap so that the test decides when the buffer dies, while device and
    // context are still alive.
    auto* buffer = new v::VertexBuffer(4, 4, v::BufferUsage::DYNAMIC, 3);
    this->Write(*buffer, 0);
    this->mContext->UpdateVertexBuffer(buffer);
    this->Write(*buffer, 1);
    this->mContext->UpdateVertexBuffer(buffer);
    // The names are collected beforehand because the ring disappears with the buffer. Two changes
    // have used two elements, so more than one driver buffer has to be deleted.
    std::vector<GLuint> names;
    for (const auto& platform : this->mDevice->FindBufferRing(buffer)->buffers) {
        names.push_back(platform->GetName());
    }
    // Kept purely as a lookup key; the object behind it no longer exists after the delete.
    const v::Buffer* id = buffer;
    delete buffer;

    EXPECT_EQ(this->mDevice->FindBufferRing(id), nullptr);
    // The context's record has to be cleared along with the GL binding. A stale pointer there
    // could make a later buffer look as if it were already bound.
    EXPECT_EQ(this->mContext->GetBoundVertexBuffer(), nullptr);
    EXPECT_EQ(this->Binding(GL_ARRAY_BUFFER_BINDING), 0);
    for (GLuint name : names) {
        EXPECT_EQ(glIsBuffer(name), GL_FALSE) << name;
    }
}

TYPED_TEST(GLBuffers, ReleaseAllMakesBuffersAgain) {
    v::VertexBuffer buffer(4, 4, v::BufferUsage::DYNAMIC, 2);
    this->Write(buffer, 9);
    this->mContext->UpdateVertexBuffer(&buffer);
    // Releases the driver side only. The v::VertexBuffer lives on with its CPU copy, from which
    // the next update fills the new driver buffer.
    this->mDevice->ReleaseAll();
    EXPECT_EQ(this->mDevice->FindBufferRing(&buffer), nullptr);
    EXPECT_EQ(this->mContext->GetBoundVertexBuffer(), nullptr);

    // The buffer is clean, but its new driver buffer has never been filled.
    this->mContext->UpdateVertexBuffer(&buffer);
    const auto* ring = this->mDevice->FindBufferRing(&buffer);
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->buffers[0]->IsCreated());
    if (this->CanReadBack()) {
        // The upload therefore cannot depend on the dirty flag alone: a newly created driver
        // buffer must be filled too, or draws would read undefined contents.
        EXPECT_EQ(this->ReadBack(ring->buffers[0].get()), this->Pattern(16, 9));
    }
}

} // namespace
