// What a window context's Present puts on the window, read back from the window through the X
// server: rectangles of the back buffer where the desktop back ends run on GLX with
// GLX_MESA_copy_sub_buffer (Mesa offers it under Xvfb), the whole window otherwise. The suite
// runs on an X server of its own, so that no other test's window covers the one it reads.

#include "TestSupport.h"
#include "v/v_renderer_gl/v_RenderContext_GL_testutil.h"

#include <functional>
#include <vector>

// Last: the X11 headers define short macro names.
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xutil.h>

namespace {

testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

constexpr int kWidth = 64;
constexpr int kHeight = 48;

struct Pixel {
    int r, g, b;
    bool operator==(const Pixel&) const = default;
};

// The window's pixels as the X server holds them, rows top first; empty when they cannot be read.
std::vector<Pixel> ReadWindow(GLFWwindow* window) {
    std::vector<Pixel> pixels;
    ::Display* server = glfwGetX11Display();
    XImage* image = XGetImage(server, glfwGetX11Window(window), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            pixels.push_back({static_cast<int>((p & image->red_mask) >> 16),
                              static_cast<int>((p & image->green_mask) >> 8),
                              static_cast<int>(p & image->blue_mask)});
        }
    }
    XDestroyImage(image);
    return pixels;
}

// Waits, up to a generous deadline, until the window's pixels satisfy the condition.
::testing::AssertionResult WaitForWindow(GLFWwindow* window,
                                         const std::function<bool(const std::vector<Pixel>&)>& condition) {
    return testsupport::RepeatUntil(
        glfwPollEvents,
        [&] {
            const std::vector<Pixel> pixels = ReadWindow(window);
            return !pixels.empty() && condition(pixels);
        },
        "the window's pixels");
}

Pixel At(const std::vector<Pixel>& pixels, int x, int y) {
    return pixels[static_cast<std::size_t>(y * kWidth + x)];
}

template <typename B>
class GLRenderContextPresentRealX : public gltest::GLDrawFixture<B> {
protected:
    static constexpr bool kDesktop = B::kind == v::GLBackend::GL2 || B::kind == v::GLBackend::GL3;

    void SetUp() override {
        gltest::GLDrawFixture<B>::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        mWindow = this->mContext->GetNativeContext()->GetWindow();
        ASSERT_NE(mWindow, nullptr);
        glfwSetWindowSize(mWindow, kWidth, kHeight);
        glfwShowWindow(mWindow);
        int width = 0;
        int height = 0;
        ASSERT_TRUE(testsupport::RepeatUntil(
            [&] {
                glfwPollEvents();
                glfwGetWindowSize(mWindow, &width, &height);
            },
            [&] { return width == kWidth && height == kHeight; }, "the window at its size"))
            << "last saw " << width << "x" << height;
    }

    // Fills the back buffer with one colour (the scissor off) and presents the frame.
    void Frame(float r, float g, float b, const std::vector<v::Rectangle<int>>* rects) {
        ASSERT_TRUE(this->mContext->BeginFrame());
        this->ClearTo(r, g, b, 1.0f);
        if (rects != nullptr)
            this->mContext->SetPresentRects(*rects);
        this->mContext->EndFrame();
        this->mContext->Present();
    }

    GLFWwindow* mWindow = nullptr;
};

TYPED_TEST_SUITE(GLRenderContextPresentRealX, gltest::Backends, gltest::BackendNames);

TYPED_TEST(GLRenderContextPresentRealX, RectanglesReachTheWindowAndKeepTheBackBufferWhereGLXOffersThem) {
    using Fixture = GLRenderContextPresentRealX<TypeParam>;
    auto& context = *this->mContext;
    GLFWwindow* window = this->mWindow;
    // The fixture's frame is ended first.
    context.EndFrame();
    EXPECT_EQ(context.CanPresentRects(), Fixture::kDesktop);
    EXPECT_FALSE(context.IsBackBufferKept());

    // The driver learns the window's size from a swap; until one, rectangles are not copied.
    const std::vector<v::Rectangle<int>> all = {{0, 0, kWidth, kHeight}};
    this->Frame(0.0f, 0.0f, 0.0f, &all);
    EXPECT_FALSE(context.IsBackBufferKept());
    this->Frame(1.0f, 0.0f, 0.0f, &all);
    EXPECT_EQ(context.IsBackBufferKept(), Fixture::kDesktop);
    ASSERT_TRUE(WaitForWindow(window, [](const std::vector<Pixel>& p) {
        return At(p, 0, 0) == Pixel{255, 0, 0} && At(p, kWidth - 1, kHeight - 1) == Pixel{255, 0, 0};
    }));

    // The back buffer turns green, and only one rectangle of it is shown; where the back end
    // cannot show rectangles, the whole window turns green.
    const std::vector<v::Rectangle<int>> one = {{8, 4, 16, 12}};
    this->Frame(0.0f, 1.0f, 0.0f, &one);
    EXPECT_EQ(context.IsBackBufferKept(), Fixture::kDesktop);
    const Pixel red{255, 0, 0};
    const Pixel green{0, 255, 0};
    const Pixel outside = Fixture::kDesktop ? red : green;
    ASSERT_TRUE(WaitForWindow(window, [](const std::vector<Pixel>& p) {
        return At(p, 8, 4) == Pixel{0, 255, 0};
    }));
    const std::vector<Pixel> shown = ReadWindow(window);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(At(shown, 8 + 15, 4 + 11), green);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{7, 4}, {8, 3}, {24, 4}, {8, 16}, {40, 30}})
        EXPECT_EQ(At(shown, x, y), outside) << x << ", " << y;

    // No rectangles: nothing reaches the window, and the back buffer stays kept.
    const std::vector<v::Rectangle<int>> none;
    this->Frame(0.0f, 0.0f, 1.0f, &none);
    EXPECT_EQ(context.IsBackBufferKept(), Fixture::kDesktop);
    if (Fixture::kDesktop) {
        // Shown later, the blue back buffer reaches the window only where asked.
        const std::vector<v::Rectangle<int>> corner = {{kWidth - 4, kHeight - 4, 10, 10}};
        ASSERT_TRUE(context.BeginFrame());
        context.SetPresentRects(corner);
        context.EndFrame();
        context.Present();
        ASSERT_TRUE(WaitForWindow(window, [](const std::vector<Pixel>& p) {
            return At(p, kWidth - 1, kHeight - 1) == Pixel{0, 0, 255};
        }));
        const std::vector<Pixel> later = ReadWindow(window);
        EXPECT_EQ(At(later, 40, 30), red);
        EXPECT_EQ(At(later, 8, 4), green);
    }

    // A frame without rectangles swaps the whole window; the back buffer is then not kept.
    this->Frame(1.0f, 1.0f, 1.0f, nullptr);
    EXPECT_FALSE(context.IsBackBufferKept());
    ASSERT_TRUE(WaitForWindow(window, [](const std::vector<Pixel>& p) {
        return At(p, 40, 30) == Pixel{255, 255, 255} && At(p, 8, 4) == Pixel{255, 255, 255};
    }));
    // The fixture ends a frame at tear-down.
    ASSERT_TRUE(context.BeginFrame());
}

} // namespace
