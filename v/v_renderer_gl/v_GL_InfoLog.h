#pragma once

// The driver's info log of a shader or a program object, as the driver wrote it ("" when empty).

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace v {

inline std::string GLShaderInfoLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, text.data());
    text.resize(static_cast<std::size_t>(std::clamp<GLsizei>(written, 0, length)));
    return text;
}

inline std::string GLProgramInfoLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, text.data());
    text.resize(static_cast<std::size_t>(std::clamp<GLsizei>(written, 0, length)));
    return text;
}

} // namespace v
