/*
 * Packs GLSL text into Direct3D 9 token streams, finds it again, and turns a vertex and pixel pair
 * into a linked OpenGL program. A stream from outside goes through IsWholeTokenStream before
 * FindTranslation, which has no length to stop it. The two texts found go to LinkProgram, and the
 * program to ReadProgramInterface, which fixes its block and sampler bindings. The last two steps
 * need a current OpenGL context.
 */
#include "v_renderer_dx9/d3d9/v_D3D9Shader.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>

namespace d3d9shader {

std::vector<DWORD> BuildTokenStream(DWORD version,
                                    const std::vector<std::pair<DWORD, std::string>>& comments) {
    std::vector<DWORD> tokens{version};
    for (const auto& [tag, bytes] : comments) {
        // One token for the tag plus the bytes rounded up to whole tokens: 5 bytes give 1 + 8 / 4
        // = 3, and an empty text gives 1, the tag alone.
        const std::size_t words = 1 + (bytes.size() + 3) / 4;
        tokens.push_back(D3DSIO_COMMENT | (static_cast<DWORD>(words) << 16));
        tokens.push_back(tag);
        const std::size_t start = tokens.size();
        // Grows by the payload without the tag, filled with zeros; these are the padding at which
        // FindTranslation stops reading.
        tokens.resize(start + words - 1, 0);
        if (!bytes.empty()) {
            std::memcpy(tokens.data() + start, bytes.data(), bytes.size());
        }
    }
    tokens.push_back(D3DSIO_END);
    return tokens;
}

// The shortest stream is a version and an end token, hence the minimum of 2.
bool IsWholeTokenStream(const DWORD* tokens, std::size_t count, DWORD version) {
    if (tokens == nullptr || count < 2 || tokens[0] != version) {
        return false;
    }
    for (std::size_t i = 1; i < count;) {
        if (tokens[i] == D3DSIO_END) {
            return true;
        }
        if ((tokens[i] & 0xFFFFu) == D3DSIO_COMMENT) {
            // Steps over the header and its payload, so a payload word that looks like the end
            // token is not taken for it. A comment said to run past count ends the loop, and the
            // answer is false.
            i += 1 + ((tokens[i] >> 16) & 0x7FFFu);
        } else {
            ++i;
        }
    }
    return false;
}

bool FindTranslation(const DWORD* tokens, std::string& glsl) {
    for (const DWORD* token = tokens + 1; *token != D3DSIO_END;) {
        if ((*token & 0xFFFFu) == D3DSIO_COMMENT) {
            const DWORD words = (*token >> 16) & 0x7FFFu;
            // A comment with no payload has no tag, and token[1] would already belong to what
            // follows.
            if (words >= 1 && token[1] == kTranslationTag) {
                const char* text = reinterpret_cast<const char*>(token + 2);
                const std::size_t size = (words - 1) * 4;
                // Drops the zero padding. The bound matters when the text fills its last token
                // exactly, say 8 bytes in 2 tokens, as no zero follows it then.
                glsl.assign(text, strnlen(text, size));
                return true;
            }
            token += 1 + words;
        } else {
            ++token;
        }
    }
    return false;
}

namespace {

GLuint CompileStage(GLenum stage, const std::string& text) {
    const GLuint shader = glCreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

std::uint32_t LinkProgram(const std::string& vertex, const std::string& pixel) {
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, vertex);
    const GLuint ps = CompileStage(GL_FRAGMENT_SHADER, pixel);
    GLuint program = 0;
    if (vs != 0 && ps != 0) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, ps);
        glLinkProgram(program);
        GLint status = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &status);
        if (status != GL_TRUE) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A linked program keeps its attached shaders alive until it is deleted itself, so they can be
    // given up here. A stage that failed is 0, which glDeleteShader ignores.
    glDeleteShader(vs);
    glDeleteShader(ps);
    return program;
}

// Writes table entries just for the inputs it finds, so the caller fills the table with -1
// beforehand.
void ReadProgramInterface(std::uint32_t program, std::array<std::array<std::int32_t, 16>, 16>& attributes,
                          std::int32_t& vertexBlock, std::int32_t& pixelBlock) {
    char name[128];
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        unsigned usage = 0;
        unsigned index = 0;
        // Built-in inputs such as gl_VertexID do not match the pattern, and the bounds keep the
        // indices inside the 16 by 16 table.
        if (std::sscanf(name, "dx_in_%u_%u", &usage, &index) == 2 && usage < 16 && index < 16) {
            attributes[usage][index] = glGetAttribLocation(program, name);
        }
    }
    const GLuint vs = glGetUniformBlockIndex(program, "dx_vs_f");
    const GLuint ps = glGetUniformBlockIndex(program, "dx_ps_f");
    vertexBlock = vs != GL_INVALID_INDEX ? static_cast<std::int32_t>(vs) : -1;
    pixelBlock = ps != GL_INVALID_INDEX ? static_cast<std::int32_t>(ps) : -1;
    if (vs != GL_INVALID_INDEX) {
        glUniformBlockBinding(program, vs, 0);
    }
    if (ps != GL_INVALID_INDEX) {
        glUniformBlockBinding(program, ps, 1);
    }
    // glUniform1i acts on the program in use, so this one has to be current while its samplers are
    // set. Afterwards no program is in use, and the caller has to bind its own again.
    glUseProgram(program);
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        unsigned stage = 0;
        if (std::sscanf(name, "dx_s%u", &stage) == 1 && stage < 16) {
            glUniform1i(glGetUniformLocation(program, name), static_cast<GLint>(stage));
        }
    }
    glUseProgram(0);
}

} // namespace d3d9shader
