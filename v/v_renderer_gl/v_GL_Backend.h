#pragma once

// What distinguishes the four OpenGL-family back ends. Their classes come from one
// source set; each back end's headers (v_renderer_gl3/v_RenderDevice_GL3.h and its
// siblings) declare that source set inside their own namespace (v::gl3 ...), and the
// shared sources are compiled once per back end.

#include <Poco/NumberParser.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace v {

enum class GLBackend : std::int32_t { GL2, GL3, ES2, ES3 };

/// Registry key of a back end, which is also the name of its devices.
constexpr const char* GetGLBackendKey(GLBackend backend) {
    switch (backend) {
    case GLBackend::GL2:
        return "GL2";
    case GLBackend::GL3:
        return "GL3";
    case GLBackend::ES2:
        return "ES2";
    case GLBackend::ES3:
        return "ES3";
    }
    return "";
}

/// The back end's namespace as it appears in log channels ("v.gl3.PdrRenderDevice").
constexpr const char* GetGLBackendSpace(GLBackend backend) {
    switch (backend) {
    case GLBackend::GL2:
        return "gl2";
    case GLBackend::GL3:
        return "gl3";
    case GLBackend::ES2:
        return "es2";
    case GLBackend::ES3:
        return "es3";
    }
    return "";
}

constexpr bool IsGLES(GLBackend backend) {
    return backend == GLBackend::ES2 || backend == GLBackend::ES3;
}

/// Version numbers of a desktop VERSION string ("2.1.2 NVIDIA ..."): the text before the
/// first '.' and the text after it up to the next space, each read as C reads a decimal
/// number (leading digits, 0 without any). Both are 0 when there is no '.'.
inline void ParseGLVersionString(const std::string& version, int& major, int& minor) {
    major = 0;
    minor = 0;
    const std::size_t dot = version.find('.');
    if (dot == std::string::npos) {
        return;
    }
    const std::string before = version.substr(0, dot);
    const std::string after = version.substr(dot + 1, version.find(' ', dot + 1) - (dot + 1));
    major = std::atoi(before.c_str());
    minor = std::atoi(after.c_str());
}

/// Version numbers of an OpenGL ES VERSION string ("OpenGL ES 3.2 Mesa ..."): the first
/// prefixLength characters are dropped, the rest is cut at its first space, and the parts
/// before and after the first '.' are parsed as whole numbers (',' separates thousands). A
/// part that does not parse, a word without '.' and a string shorter than the prefix give 0.
inline void ParseGLESVersionString(const std::string& version, int& major, int& minor,
                                   std::size_t prefixLength = 10) {
    major = 0;
    minor = 0;
    if (version.size() < prefixLength) {
        return;
    }
    std::string word = version.substr(prefixLength);
    word = word.substr(0, word.find(' '));
    const std::size_t dot = word.find('.');
    if (dot == std::string::npos) {
        return;
    }
    int value = 0;
    if (Poco::NumberParser::tryParse(word.substr(0, dot), value, ',')) {
        major = value;
    }
    value = 0;
    if (Poco::NumberParser::tryParse(word.substr(dot + 1), value, ',')) {
        minor = value;
    }
}

/// The shading-language version as a number (4.60 gives 460, 1.20 gives 120): the first
/// prefixLength characters are dropped (18 on OpenGL ES 3), the rest is cut at its first
/// space, its first '.' removed and the rest parsed as a whole number. 0 when that fails,
/// when the word has no '.' or when the string is shorter than the prefix.
inline int ParseShadingLanguageVersion(const std::string& version, std::size_t prefixLength = 0) {
    if (version.size() < prefixLength) {
        return 0;
    }
    std::string word = version.substr(prefixLength);
    word = word.substr(0, word.find(' '));
    const std::size_t dot = word.find('.');
    if (dot == std::string::npos) {
        return 0;
    }
    word.erase(dot, 1);
    int value = 0;
    return Poco::NumberParser::tryParse(word, value, ',') ? value : 0;
}

} // namespace v

#define V_GL_JOIN_(a, b) a##b
#define V_GL_JOIN(a, b) V_GL_JOIN_(a, b)
