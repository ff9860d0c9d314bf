#pragma once

// What the program's main window shows, read back through the X server, for the tests that compare
// a frame of changed rectangles with a whole composition. Include it last: the X11 headers define
// short macro names.

#include "v_display/native/v_Display_GLFW.h"
#include "v_display/v_Display.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xutil.h>

namespace zubwindow {

// The window's pixels as the X server holds them (0xRRGGBB, rows top first), at the size the
// program knows the window has; empty when they cannot be read. The read travels over the
// connection the GL driver draws through, so it sees every frame presented before it.
inline std::vector<std::uint32_t> ReadWindow(v::Display* display) {
    std::vector<std::uint32_t> pixels;
    GLFWwindow* window = static_cast<v::PdrDisplay*>(display)->GetWindow();
    ::Display* server = glfwGetX11Display();
    const int width = display->GetWidth();
    const int height = display->GetHeight();
    if (window == nullptr || server == nullptr || width <= 0 || height <= 0)
        return pixels;
    XImage* image = XGetImage(server, glfwGetX11Window(window), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFFu));
    }
    XDestroyImage(image);
    return pixels;
}

// How many pixels differ, and where the first does (rows of the given width).
inline std::string Difference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                              int width) {
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    std::size_t count = 0;
    std::size_t first = a.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            ++count;
            first = std::min(first, i);
        }
    }
    if (count == 0)
        return "none";
    const auto w = static_cast<std::size_t>(width);
    return std::to_string(count) + " pixels, the first at (" + std::to_string(first % w) + ", " +
           std::to_string(first / w) + ")";
}

} // namespace zubwindow
