/*
 * Puts recording wrappers into libepoxy's function pointers for a fixed list of OpenGL entry
 * points and keeps what they record in one process-wide list. A ScopedGLCallLog installs one Hook
 * per listed entry point; a call then goes through Hook::Call, which hands its arguments to Record
 * and forwards to the driver, and the test asks GLCallLog for counts or copies. Keep one scope
 * alive at a time: the end of an inner scope takes out the hooks of the outer one and empties the
 * list both share. Nothing here locks, so recorded calls and queries belong on one thread.
 */
#pragma once

// Records the OpenGL calls the back ends make. libepoxy reaches every entry point through a
// global function pointer (epoxy_glEnable ...); a hook puts a recording function in that
// pointer, which forwards to the driver's entry point. Install the hooks with a current
// context (the driver's addresses are looked up through it).

#include <epoxy/gl.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace gltest {

// One recorded call, filled in by detail::Record. glEnable(GL_BLEND) becomes name "glEnable", arg0
// GL_BLEND, arg1 0 and args {GL_BLEND}. A 0 in arg1 does not tell an absent argument from a real
// zero; the size of args does.
struct GLCall {
    // The plain name without the epoxy_ prefix, as the queries of GLCallLog expect it.
    std::string name;
    // The first two arguments as integers (0 for pointers, floats and absent arguments).
    std::int64_t arg0 = 0;
    std::int64_t arg1 = 0;
    // Every argument as an integer, in order.
    std::vector<std::int64_t> args;
};

// All members are static because a hook is a plain function pointer and has no object to carry a
// log in. A back end may use either the core or the EXT name of an entry point, so a test that
// covers several back ends adds the counts of both names.
class GLCallLog {
public:
    // A static local in an inline function gives one list to all translation units that include
    // this header. The next recorded call may reallocate it, so do not keep references or
    // iterators to its elements across OpenGL calls.
    static std::vector<GLCall>& Calls() {
        static std::vector<GLCall> calls;
        return calls;
    }
    static void Clear() { Calls().clear(); }
    // Compares the whole name: "glDrawArrays" does not count "glDrawArraysInstanced". Use
    // CountPrefix to take in such variants.
    static std::size_t Count(const std::string& name) {
        return static_cast<std::size_t>(std::count_if(Calls().begin(), Calls().end(),
                                                      [&](const GLCall& call) { return call.name == name; }));
    }
    // Narrows the count by the first argument, for example Count("glBindBuffer", GL_ARRAY_BUFFER)
    // leaves out index buffer bindings.
    static std::size_t Count(const std::string& name, std::int64_t arg0) {
        return static_cast<std::size_t>(
            std::count_if(Calls().begin(), Calls().end(),
                          [&](const GLCall& call) { return call.name == name && call.arg0 == arg0; }));
    }
    // Both leading arguments must match: Count("glBindBuffer", GL_ARRAY_BUFFER, 0) counts only the
    // calls that unbind the vertex buffer.
    static std::size_t Count(const std::string& name, std::int64_t arg0, std::int64_t arg1) {
        return static_cast<std::size_t>(
            std::count_if(Calls().begin(), Calls().end(), [&](const GLCall& call) {
                return call.name == name && call.arg0 == arg0 && call.arg1 == arg1;
            }));
    }
    // The names in call order, joined by spaces (for failure messages).
    static std::string Names() {
        // Shows the first argument of each call in decimal, so enabling blending reads
        // "glEnable(3042) ". A call without arguments shows 0.
        std::string text;
        for (const GLCall& call : Calls()) {
            text += call.name + "(" + std::to_string(call.arg0) + ") ";
        }
        return text;
    }
    // The calls of one name, in order.
    static std::vector<GLCall> Of(const std::string& name) {
        // Returns copies, so the result outlives a later Clear or the end of the scope.
        std::vector<GLCall> calls;
        std::copy_if(Calls().begin(), Calls().end(), std::back_inserter(calls),
                     [&](const GLCall& call) { return call.name == name; });
        return calls;
    }
    // Calls that start with a prefix ("glUniform" ...).
    static std::size_t CountPrefix(const std::string& prefix) {
        return static_cast<std::size_t>(
            std::count_if(Calls().begin(), Calls().end(), [&](const GLCall& call) {
                // Looks at no more characters than the prefix has, and a name shorter than the
                // prefix just fails to match. The prefix "glDraw" also takes in glDrawBuffer and
                // glDrawBuffers, which a test that counts draws has to subtract.
                return call.name.compare(0, prefix.size(), prefix) == 0;
            }));
    }
};

namespace detail {

// The branch is picked at compile time, which it must be: the casts of one branch do not compile
// for the types of another.
template <typename T>
std::int64_t AsInteger(T value) {
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        // Unsigned 32-bit values such as GLenum fit into 64 bits unchanged, so they compare equal
        // to the GL_ constants in a test.
        return static_cast<std::int64_t>(value);
    } else if constexpr (std::is_pointer_v<T>) {
        // An address is kept as a number. For glVertexAttribPointer with a bound buffer that
        // number is the byte offset into the buffer.
        return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(value));
    } else {
        // A float counts as 0 but still takes its place, so the arguments after it keep their
        // positions in args.
        return 0;
    }
}

// Runs before the driver's function, so the log order is the order in which calls were issued.
template <typename... A>
void Record(const char* name, A... a) {
    // The pack expands to one element per argument, left to right; for glFlush the list is empty.
    GLCall call{name, 0, 0, {AsInteger(a)...}};
    // The size checks are needed for entry points with fewer than two arguments, where indexing
    // args would read past its end.
    call.arg0 = call.args.size() > 0 ? call.args[0] : 0;
    call.arg1 = call.args.size() > 1 ? call.args[1] : 0;
    GLCallLog::Calls().push_back(std::move(call));
}

// The second parameter is deduced from the pointer's own type, so a user names only the slot. The
// template has a body only for function pointers. Because the slot itself is a parameter, glEnable
// and glDisable get separate statics and a separate Call although their signatures are the same.
template <auto& Slot, typename F = std::remove_reference_t<decltype(Slot)>>
struct Hook;

template <auto& Slot, typename R, typename... A>
struct Hook<Slot, R (*)(A...)> {
    // The driver's function. Null until an Install succeeds, and kept after Remove.
    static inline R (*sOriginal)(A...) = nullptr;
    // Stored as a pointer, so the text must live as long as the hook; the string literals from
    // GLTEST_INSTALL do.
    static inline const char* sName = nullptr;

    // Takes and returns exactly what the replaced pointer does. Returning the result of a void
    // function is allowed, so one body serves glFlush and glFenceSync alike.
    static R Call(A... args) {
        Record(sName, args...);
        return sOriginal(args...);
    }
    static void Install(const char* name) {
        // Asks for the driver's address instead of saving the slot's present value: libepoxy
        // starts a pointer at a resolver that overwrites it on the first call, and forwarding to
        // that would drop the hook.
        auto* address = reinterpret_cast<R (*)(A...)>(glfwGetProcAddress(name));
        // An entry point that is not offered leaves its slot untouched, so calls to it go
        // unrecorded.
        if (address == nullptr) {
            return;
        }
        // Name and target are set before the slot, so that the first call through the hook finds
        // both.
        sName = name;
        sOriginal = address;
        Slot = &Call;
    }
    static void Remove() {
        // Does nothing if Install never succeeded or if the slot no longer holds this hook, so a
        // pointer set by someone else in the meantime stays.
        if (sOriginal != nullptr && Slot == &Call) {
            // The slot then holds the driver's address, not the value it had before Install.
            Slot = sOriginal;
        }
    }
};

} // namespace detail

// Every entry point the OpenGL-family back ends call while drawing.
#define GLTEST_HOOKED_CALLS(X)                                                                               \
    X(glEnable)                                                                                              \
    X(glDisable)                                                                                             \
    X(glBlendFuncSeparate)                                                                                   \
    X(glBlendEquationSeparate)                                                                               \
    X(glDepthFunc)                                                                                           \
    X(glDepthMask)                                                                                           \
    X(glDepthRange)                                                                                          \
    X(glDepthRangef)                                                                                         \
    X(glCullFace)                                                                                            \
    X(glScissor)                                                                                             \
    X(glPolygonOffset)                                                                                       \
    X(glStencilOpSeparate)                                                                                   \
    X(glStencilFuncSeparate)                                                                                 \
    X(glColorMask)                                                                                           \
    X(glViewport)                                                                                            \
    X(glUseProgram)                                                                                          \
    X(glBindBuffer)                                                                                          \
    X(glBufferData)                                                                                          \
    X(glBufferSubData)                                                                                       \
    X(glBufferStorage)                                                                                       \
    X(glBindFramebuffer)                                                                                     \
    X(glBindFramebufferEXT)                                                                                  \
    X(glFramebufferTexture2D)                                                                                \
    X(glFramebufferTexture2DEXT)                                                                             \
    X(glCheckFramebufferStatus)                                                                              \
    X(glCheckFramebufferStatusEXT)                                                                           \
    X(glDrawBuffer)                                                                                          \
    X(glDrawBuffers)                                                                                         \
    X(glReadBuffer)                                                                                          \
    X(glActiveTexture)                                                                                       \
    X(glBindTexture)                                                                                         \
    X(glBindSampler)                                                                                         \
    X(glTexParameteri)                                                                                       \
    X(glTexParameteriv)                                                                                      \
    X(glTexImage2D)                                                                                          \
    X(glTexSubImage2D)                                                                                       \
    X(glTexStorage2D)                                                                                        \
    X(glGenerateMipmap)                                                                                      \
    X(glGenerateMipmapEXT)                                                                                   \
    X(glPixelStorei)                                                                                         \
    X(glEnableVertexAttribArray)                                                                             \
    X(glDisableVertexAttribArray)                                                                            \
    X(glVertexAttribPointer)                                                                                 \
    X(glUniform1iv)                                                                                          \
    X(glUniform1fv)                                                                                          \
    X(glUniform2fv)                                                                                          \
    X(glUniform4fv)                                                                                          \
    X(glUniformMatrix4fv)                                                                                    \
    X(glDrawArrays)                                                                                          \
    X(glDrawElements)                                                                                        \
    X(glDrawArraysInstanced)                                                                                 \
    X(glDrawElementsInstanced)                                                                               \
    X(glDrawArraysInstancedARB)                                                                              \
    X(glDrawElementsInstancedARB)                                                                            \
    X(glDrawArraysInstancedEXT)                                                                              \
    X(glDrawElementsInstancedEXT)                                                                            \
    X(glClear)                                                                                               \
    X(glClearColor)                                                                                          \
    X(glClearDepth)                                                                                          \
    X(glClearDepthf)                                                                                         \
    X(glClearStencil)                                                                                        \
    X(glBeginQuery)                                                                                          \
    X(glEndQuery)                                                                                            \
    X(glGetQueryObjectui64v)                                                                                 \
    X(glGetQueryObjectui64vEXT)                                                                              \
    X(glFlush)                                                                                               \
    X(glFenceSync)                                                                                           \
    X(glClientWaitSync)                                                                                      \
    X(glDeleteSync)                                                                                          \
    X(glBindImageTexture)                                                                                    \
    X(glDispatchCompute)

// Hooks every listed entry point while it lives and starts with an empty log.
class ScopedGLCallLog {
public:
    ScopedGLCallLog() {
// The header of libepoxy defines glEnable as a macro for epoxy_glEnable. The ## and # operators
// take their argument unexpanded, so this still yields Hook<epoxy_glEnable>::Install("glEnable").
#define GLTEST_INSTALL(fn) detail::Hook<epoxy_##fn>::Install(#fn);
        GLTEST_HOOKED_CALLS(GLTEST_INSTALL)
#undef GLTEST_INSTALL
        GLCallLog::Clear();
    }
    // Empties the log as well, so counts must be read while the object lives.
    ~ScopedGLCallLog() {
#define GLTEST_REMOVE(fn) detail::Hook<epoxy_##fn>::Remove();
        GLTEST_HOOKED_CALLS(GLTEST_REMOVE)
#undef GLTEST_REMOVE
        GLCallLog::Clear();
    }
    // A copy would remove the hooks when it dies while the other object still relies on them.
    // Deleting the copy also rules out moves.
    ScopedGLCallLog(const ScopedGLCallLog&) = delete;
    ScopedGLCallLog& operator=(const ScopedGLCallLog&) = delete;
};

} // namespace gltest
