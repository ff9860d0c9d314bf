/*
 * Lets render layer tests run without a graphics driver. FakeDevice writes the buffers and vertex
 * formats it is told to release, and its own destruction, into a ReleaseLog that belongs to the
 * test, so the log has to outlive the device. FakeContext leaves most operations empty and only
 * counts elements and commands for the statistics of the base class.
 */
#pragma once

// Test helpers of the render layer: a log capture and a render device without a driver.

#include "TestSupport.h"

#include <v_render/v_RenderContext.h>
#include <v_render/v_RenderDevice.h>
#include <v_settings/v_Log.h>

#include <string>
#include <vector>

namespace rendertest {

using LogCapture = testsupport::LogCapture;

// What a FakeDevice was asked to release.
struct ReleaseLog {
    // Addresses in order of release. The objects are about to be freed when they are noted, so the
    // pointers are for comparison only.
    std::vector<const void*> vertexBuffers;
    std::vector<const void*> indexBuffers;
    std::vector<const void*> vertexFormats;
    int destroyed = 0;
};

// A render device without a driver: it records releases and makes contexts that draw nothing.
class FakeDevice : public v::RenderDevice {
public:
    FakeDevice(const std::string& name, ReleaseLog* log) : v::RenderDevice(name), mLog(log) {}
    ~FakeDevice() override {
        // The log is optional; with null the device works but records nothing.
        if (mLog != nullptr) {
            ++mLog->destroyed;
        }
    }
    // Answers null. Tests that need a context construct a FakeContext with the device themselves.
    v::RenderContext* CreateRenderContext(const v::VarMap&) override { return nullptr; }
    void ReleaseAll() override {}
    void ReleaseVertexFormat(v::VertexFormat* format) override {
        if (mLog != nullptr) {
            mLog->vertexFormats.push_back(format);
        }
    }
    void ReleaseRenderTarget(v::RenderTarget*) override {}
    void ReleaseShader(v::ShaderResource*) override {}
    void ReleaseTexture(v::TextureResource*) override {}
    void ReleaseIndexBuffer(v::IndexBuffer* buffer) override {
        if (mLog != nullptr) {
            mLog->indexBuffers.push_back(buffer);
        }
    }
    void ReleaseVertexBuffer(v::VertexBuffer* buffer) override {
        if (mLog != nullptr) {
            mLog->vertexBuffers.push_back(buffer);
        }
    }
    // Compiling and linking are reported as failed, and the output strings are left untouched.
    bool TestCompileShader(int, const std::string&, std::string&) override { return false; }
    bool TestLinkProgram(const StageSources&, StageSources&, std::string&) override { return false; }

    // Gives tests a writable view of what GetCapabilities returns, in the role of a back end that
    // fills in its limits.
    v::RenderDeviceCapabilities& Capabilities() { return mCapabilities; }

private:
    ReleaseLog* mLog;
};

// A render context that only exercises the base class.
class FakeContext : public v::RenderContext {
public:
    using v::RenderContext::RenderContext;
    void UpdateVertexBuffer(v::VertexBuffer*) override {}
    void UpdateIndexBuffer(v::IndexBuffer*) override {}
    void UpdateTexture(v::TextureResource*, int, int, int, int, int, v::TextureFormat::Type,
                       const void*) override {}
    void UpdateTextureRegion(v::TextureResource*, int, int, int, int, int, v::TextureFormat::Type,
                             const void*) override {}
    void Present() override {}
    // Counts only the element count; the other arguments have no influence. A negative count would
    // wrap to a huge number in the unsigned cast.
    void Draw(v::PrimitiveType::Type, int, int count, const v::DrawState&, int) override {
        mElementsThisFrame += static_cast<std::uint64_t>(count);
        ++mCommandsThisFrame;
    }
    void Clear(const v::ClearState&) override { ++mCommandsThisFrame; }
    // Makes SetCurrent of the base class callable from tests, including with null to clear the
    // current context.
    static void MakeCurrent(v::RenderContext* context) { SetCurrent(context); }
};

} // namespace rendertest
