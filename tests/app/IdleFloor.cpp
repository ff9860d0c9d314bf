// The floor an idle program's share of a processor is measured against: a bare program with a window
// of the program's size and an OpenGL context, which presents its first frame, then wakes at the
// fastest pace of the program's main loop (every turn) and does nothing else. An idle program draws no
// frame and sleeps until something is due, so it wakes less often than its floor. Both run side by
// side, so that what the rest of the machine adds to their wake-ups it adds to both.
//
// idle_floor X Y WIDTH HEIGHT: places the window, says "floor ready" on its output once the first
// frame is presented and runs until it is terminated.

#include "v_app/v_MainLoop.h"

#include <epoxy/gl.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

volatile std::sig_atomic_t gTerminated = 0;

void Terminate(int) {
    gTerminated = 1;
}

GLFWwindow* OpenWindow(int width, int height) {
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    if (GLFWwindow* window = glfwCreateWindow(width, height, "idle floor", nullptr, nullptr))
        return window;
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    return glfwCreateWindow(width, height, "idle floor", nullptr, nullptr);
}

void Present(GLFWwindow* window) {
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glfwSwapBuffers(window);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: idle_floor X Y WIDTH HEIGHT\n");
        return 2;
    }
    std::signal(SIGTERM, Terminate);
    if (glfwInit() != GLFW_TRUE) {
        std::fprintf(stderr, "idle_floor: no window system\n");
        return 1;
    }
    GLFWwindow* window = OpenWindow(std::atoi(argv[3]), std::atoi(argv[4]));
    if (window == nullptr) {
        std::fprintf(stderr, "idle_floor: no OpenGL window\n");
        glfwTerminate();
        return 1;
    }
    glfwSetWindowPos(window, std::atoi(argv[1]), std::atoi(argv[2]));
    glfwShowWindow(window);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    Present(window);
    std::printf("floor ready\n");
    std::fflush(stdout);

    const double pace = v::MainLoop::kPaceTurnMicros / 1e6;
    while (gTerminated == 0 && glfwWindowShouldClose(window) == GLFW_FALSE) {
        const double turn = glfwGetTime();
        glfwWaitEventsTimeout(std::max(0.0, turn + pace - glfwGetTime()));
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
