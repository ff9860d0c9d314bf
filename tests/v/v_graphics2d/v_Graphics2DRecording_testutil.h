#pragma once

// Test helpers of the 2D layer without a driver: a fake render device made the default device
// with a chosen largest texture size, the framework's built-in shaders, and a render context
// that records every Draw (range, scissor, shaders, texture, viewport and the buffers' contents
// at that moment) instead of drawing.

#include "v/v_render/v_RenderDevice_testutil.h"

#include <v_base/v_Factory.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_render/v_Buffer.h>
#include <v_render/v_Resource.h>
#include <v_render/v_Shader.h>
#include <v_render/v_ShaderBuiltins.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace g2dtest {

// The opaque red and white that the 2D tests draw with.
inline const v::ColorRGBA kRed{1.0f, 0.0f, 0.0f, 1.0f};
inline const v::ColorRGBA kWhite = v::ColorRGBA::white;

// Registers the framework's built-in shader documents once per process.
inline void LoadFrameworkShaders() {
    static const bool loaded = [] {
        const v::EmbeddedDocument framework = v::GetFrameworkShaderDocument();
        v::Resources::GetInstance().LoadFromMemory(framework.data, framework.size);
        return true;
    }();
    (void)loaded;
}

// While it lives, the default render device is a rendertest::FakeDevice whose largest texture
// is the given size; the previous back-end preferences and the registry come back afterwards.
class FakeDefaultDevice {
public:
    explicit FakeDefaultDevice(int maxTextureSize) : mFactory(maxTextureSize) {
        v::RenderDevice::ReleaseDefaultRenderDevice();
        mSavedPreferred = v::RenderDevice::PreferredRenderDevices;
        mSavedRegistry = v::RenderDevice::GetFactoryRegistry();
        v::RenderDevice::GetFactoryRegistry() = {{"G2DFAKE", &mFactory}};
        v::RenderDevice::PreferredRenderDevices = {"G2DFAKE"};
        mDevice = v::RenderDevice::GetDefaultRenderDevice(true);
    }
    ~FakeDefaultDevice() {
        v::RenderDevice::ReleaseDefaultRenderDevice();
        v::RenderDevice::GetFactoryRegistry() = mSavedRegistry;
        v::RenderDevice::PreferredRenderDevices = mSavedPreferred;
    }
    FakeDefaultDevice(const FakeDefaultDevice&) = delete;
    FakeDefaultDevice& operator=(const FakeDefaultDevice&) = delete;

    v::RenderDevice* Device() const { return mDevice; }

private:
    class Factory : public v::FactoryBase<v::RenderDevice> {
    public:
        explicit Factory(int size) : mSize(size) {}
        v::RenderDevice* Create() override {
            auto* device = new rendertest::FakeDevice("G2DFAKE", nullptr);
            device->Capabilities().maxTextureSize = mSize;
            return device;
        }

    private:
        int mSize;
    };

    Factory mFactory;
    v::RenderDevice* mDevice = nullptr;
    std::vector<std::string> mSavedPreferred;
    v::RenderDevice::FactoryRegistry mSavedRegistry;
};

// The fake device as default (atlas 4096), the built-in shaders and a current fake context that
// draws nothing: the 2D layer's own work without a driver, for benchmarks and fuzz targets.
struct FakeDrawingSetup {
    FakeDrawingSetup() {
        LoadFrameworkShaders();
        context = std::make_unique<rendertest::FakeContext>(device.Device(), v::VarMap());
        rendertest::FakeContext::MakeCurrent(context.get());
    }
    ~FakeDrawingSetup() { rendertest::FakeContext::MakeCurrent(nullptr); }
    FakeDrawingSetup(const FakeDrawingSetup&) = delete;
    FakeDrawingSetup& operator=(const FakeDrawingSetup&) = delete;

    FakeDefaultDevice device{4096};
    std::unique_ptr<rendertest::FakeContext> context;
};

// One recorded Draw.
struct DrawRecord {
    v::PrimitiveType::Type primitive;
    int first;
    int count;
    int instances;
    v::ScissorState scissor;
    v::Shader* vertexShader;
    v::Shader* fragmentShader;
    // What the fragment shader's "texture0" pointed at.
    v::Texture* texture;
    bool blend;
    int viewport[4];
    // The buffers' contents at the time of the draw.
    std::vector<v::Graphics2D::Vertex> vertices;
    std::vector<std::uint16_t> indices;

    // The vertices named by the drawn index range, in order.
    std::vector<v::Graphics2D::Vertex> DrawnVertices() const {
        std::vector<v::Graphics2D::Vertex> drawn;
        for (int k = first; k < first + count; ++k) {
            drawn.push_back(vertices[indices[static_cast<std::size_t>(k)]]);
        }
        return drawn;
    }
};

// A render context on the fake device that records draws and texture uploads.
class RecordingContext : public rendertest::FakeContext {
public:
    explicit RecordingContext(v::RenderDevice* device) : rendertest::FakeContext(device, v::VarMap()) {}
    void Draw(v::PrimitiveType::Type primitive, int first, int count, const v::DrawState& state,
              int instances) override {
        DrawRecord record{primitive,
                          first,
                          count,
                          instances,
                          state.renderState.scissor,
                          state.shaders[0],
                          state.shaders[4],
                          nullptr,
                          state.renderState.blend.enabled,
                          {},
                          {},
                          {}};
        std::memcpy(record.viewport, GetViewport(), sizeof(record.viewport));
        if (state.shaders[4] != nullptr) {
            if (const v::ShaderParameter* p = state.shaders[4]->GetParameter("texture0")) {
                record.texture = p->GetTexture();
            }
        }
        // Only the drawing context's own vertex layout is kept.
        if (const v::VertexBuffer* vb = state.vertexBuffers[0];
            vb != nullptr && vb->GetElementSize() == static_cast<int>(sizeof(v::Graphics2D::Vertex))) {
            const auto* data = static_cast<const v::Graphics2D::Vertex*>(vb->GetData());
            record.vertices.assign(data, data + vb->GetCount());
        }
        if (const v::IndexBuffer* ib = state.indexBuffer) {
            const auto* data = static_cast<const std::uint16_t*>(ib->GetData());
            record.indices.assign(data, data + ib->GetCount());
        }
        draws.push_back(std::move(record));
    }
    void UpdateTextureRegion(v::TextureResource*, int, int x, int y, int w, int h, v::TextureFormat::Type,
                             const void*) override {
        uploads.push_back({x, y, w, h});
    }

    std::vector<DrawRecord> draws;
    std::vector<std::array<int, 4>> uploads;
};

// The notice lines a capture holds, in order.
inline std::vector<std::string> NoticeLines(const rendertest::LogCapture& log) {
    std::vector<std::string> notices;
    const auto lines = log.Lines();
    const auto priorities = log.Priorities();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (priorities[k] == Poco::Message::PRIO_NOTICE) {
            notices.push_back(lines[k]);
        }
    }
    return notices;
}

// The fake device as default (atlas 4096 unless said otherwise), the built-in shaders, a current recording
// context.
class RecordingTest : public testing::Test {
public:
    RecordingTest() = default;
    /// A fake device whose largest texture is maxTextureSize (the atlas follows it).
    explicit RecordingTest(int maxTextureSize) : mDevice(maxTextureSize) {}

protected:
    void SetUp() override {
        LoadFrameworkShaders();
        mContext = std::make_unique<RecordingContext>(mDevice.Device());
        rendertest::FakeContext::MakeCurrent(mContext.get());
    }
    void TearDown() override {
        rendertest::FakeContext::MakeCurrent(nullptr);
        mContext.reset();
    }

    FakeDefaultDevice mDevice{8192};
    std::unique_ptr<RecordingContext> mContext;
};

} // namespace g2dtest
