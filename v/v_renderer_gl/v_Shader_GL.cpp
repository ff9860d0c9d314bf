// The GL declarations come first: the window system's header must not bring its own.
#include <epoxy/gl.h>

#include "v_renderer_gl/v_Backend_GL.h"
#include "v_renderer_gl/v_GL_InfoLog.h"

#include "v_settings/v_Log.h"

#include <Poco/Format.h>
#include <Poco/String.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace v::V_GL_NS {

namespace {

GLenum UsageOf(const Buffer* buffer) {
    return buffer->GetUsage() == BufferUsage::DYNAMIC ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
}

} // namespace

// The name is only reserved here; storage comes with the first Upload. The byte size is read once,
// and later uploads read that many bytes from the front-end buffer.
PdrBuffer::PdrBuffer(PdrRenderDevice* device, const Buffer* buffer)
    : mDevice(device), mSize(static_cast<std::uint64_t>(buffer->GetByteSize())) {
    GLuint name = 0;
    glGenBuffers(1, &name);
    mName = name;
}

PdrBuffer::~PdrBuffer() {
    const GLuint name = mName;
    glDeleteBuffers(1, &name);
}

// Works on whatever is bound to target and does not bind anything itself, so the caller must have
// bound this buffer there first. A buffer without storage is filled even when the front-end buffer
// is clean, since each driver buffer in a ring has its own storage.
void PdrBuffer::Upload(PdrRenderContext*, Buffer* buffer, std::uint32_t target) {
    if (!buffer->IsDirty() && mCreated) {
        return;
    }
    const GLsizeiptr size = static_cast<GLsizeiptr>(mSize);
    if (kBackend == GLBackend::GL3 && mDevice->GetCapabilities().bufferStorage) {
        if (!mCreated) {
            // Static buffers get dynamic storage too: immutable storage without it would
            // silently refuse a later change of the buffer's contents.
            glBufferStorage(target, size, buffer->GetData(), GL_DYNAMIC_STORAGE_BIT);
        } else {
            // Immutable storage cannot be respecified with glBufferData, so the old contents are
            // declared worthless instead. This lets the driver hand out fresh memory rather than
            // wait for draws still reading the old bytes.
            glInvalidateBufferData(mName);
            glBufferSubData(target, 0, size, buffer->GetData());
        }
    } else {
        // Orphan the old storage so the driver may keep reading it, then refill.
        glBufferData(target, size, nullptr, UsageOf(buffer));
        glBufferData(target, size, buffer->GetData(), UsageOf(buffer));
    }
    mCreated = true;
    // GetBuffer moves to the next ring buffer while this flag is set, so it has to be called
    // before Upload. Once the flag is cleared, it stays on the buffer just filled.
    buffer->SetDirty(false);
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// The driver shader type of a stage in this back end; 0 when the back end has none.
GLenum ShaderTypeOf(ShaderType::Type stage) {
    // The other back ends, GL2 and ES2, have vertex and fragment stages only. The remaining stages
    // give 0 there, and PdrShader then creates no GL object.
    const bool allStages = kBackend == GLBackend::GL3 || kBackend == GLBackend::ES3;
    switch (stage) {
    case ShaderType::VERTEX:
        return GL_VERTEX_SHADER;
    case ShaderType::FRAGMENT:
        return GL_FRAGMENT_SHADER;
    case ShaderType::TESS_CONTROL:
        return allStages ? GL_TESS_CONTROL_SHADER : 0;
    case ShaderType::TESS_EVAL:
        return allStages ? GL_TESS_EVALUATION_SHADER : 0;
    case ShaderType::GEOMETRY:
        return allStages ? GL_GEOMETRY_SHADER : 0;
    case ShaderType::COMPUTE:
        return allStages ? GL_COMPUTE_SHADER : 0;
    default:
        return 0;
    }
}

// The line(s) put in front of a source that does not start with its own version line.
const char* VersionHeader() {
    // The null result for GL3 and ES3 means their sources go to the driver as written, so those
    // must carry their own version line.
    switch (kBackend) {
    case GLBackend::GL2:
        return "#version 120\n";
    case GLBackend::ES2:
        return "#version 100\n#extension GL_OES_standard_derivatives : enable\n";
    default:
        return nullptr;
    }
}

std::string ResourceId(const ShaderResource* resource) {
    return resource != nullptr ? resource->GetId() : std::string();
}

// Bytes of one element of a parameter type (0 for none).
std::size_t ElementSize(ShaderParameterType::Type type) {
    // A negative size is raised to 0 before the cast; otherwise -1 would become an enormous
    // unsigned size and the value allocation would fail.
    return static_cast<std::size_t>(std::max<std::int64_t>(0, ShaderParameter::GetElementSize(type)));
}

} // namespace

// Compiles at once, so a context must be current. A null resource gives an empty source and the
// UNKNOWN stage, whose type is 0, so nothing is compiled.
PdrShader::PdrShader(PdrRenderDevice*, ShaderResource* resource) : mResource(resource) {
    std::string text = resource != nullptr ? resource->GetSource(std::string()) : std::string();
    const char* header = VersionHeader();
    // The header goes in at offset 0 because GLSL wants the version directive ahead of any other
    // code. On GL2, a source starting with "void main()" becomes "#version 120", a line break,
    // then "void main()".
    if (header != nullptr && (text.size() < 8 || text.compare(0, 8, "#version") != 0)) {
        text.insert(0, header);
    }
    const GLenum type = ShaderTypeOf(resource != nullptr ? resource->GetStage() : ShaderType::UNKNOWN);
    if (type != 0) {
        mName = glCreateShader(type);
    }
    Poco::Logger& logger = GetLogger("v");
    if (logger.debug()) {
        poco_debug_f(logger, "v.gl.PdrShader: CONSTRUCT: ID[%?d] RES['%s']", static_cast<Poco::Int64>(mName),
                     ResourceId(resource));
    }
    if (mName == 0) {
        return;
    }
    // The null length array makes the driver read up to the terminating zero. GL copies the source
    // during glShaderSource, so the local text may die afterwards.
    const GLchar* source = text.c_str();
    glShaderSource(mName, 1, &source, nullptr);
    glCompileShader(mName);
    GLint status = GL_FALSE;
    glGetShaderiv(mName, GL_COMPILE_STATUS, &status);
    mCompiled = status == GL_TRUE;
    // A failed compile is logged but the GL object is kept. PdrProgram::Link tests only the name,
    // so it still attaches the shader, and the link then fails and is logged too.
    if (!mCompiled && logger.error()) {
        poco_error_f(logger, "v.gl.PdrShader: compiling RES['%s'] failed: %s", ResourceId(resource),
                     Poco::trimRight(GLShaderInfoLog(mName)));
    }
}

PdrShader::~PdrShader() {
    if (mName != 0) {
        // If the shader is still attached to a program, GL only marks it for deletion and frees it
        // once that program lets go of it.
        glDeleteShader(mName);
    }
}

// ---------------------------------------------------------------------------------------------------------

PdrProgramParameter::PdrProgramParameter(ShaderParameterType::Type type, const std::string& id,
                                         std::int32_t count)
    : mType(type), mId(id), mCount(count),
      mValue(count > 0 ? static_cast<std::size_t>(count) * ElementSize(type) : 0, 0) {}

// Takes over a front-end value only if the types match and the slot holds at least as many bytes
// as this record. A 48-byte slot fills a 32-byte record with its first 32 bytes; a 16-byte slot is
// ignored, which keeps the copy from reading past its end.
void PdrProgramParameter::CopyFrom(const ShaderParameter& slot) {
    if (slot.GetType() != mType) {
        return;
    }
    const std::size_t n = mValue.size();
    const void* source = slot.GetValues();
    if (n == 0 || source == nullptr ||
        static_cast<std::size_t>(std::max<std::int64_t>(0, slot.GetByteSize())) < n) {
        return;
    }
    // An already dirty record will be uploaded anyway, so the comparison is skipped. A clean one
    // becomes dirty only when its bytes differ, which saves a redundant glUniform call.
    if (mDirty || std::memcmp(mValue.data(), source, n) != 0) {
        std::memcpy(mValue.data(), source, n);
        mDirty = true;
    }
}

// Writes the first integer only; in an array, the later elements keep their values. Other types
// are ignored, so float bytes cannot be overwritten with an integer.
void PdrProgramParameter::SetInt(std::int32_t value) {
    if (mType != ShaderParameterType::INT1 && mType != ShaderParameterType::SAMPLER &&
        mType != ShaderParameterType::IMAGE) {
        return;
    }
    if (mValue.size() < sizeof(value)) {
        return;
    }
    std::int32_t current = 0;
    // The value is kept as raw bytes, so it is read and written with memcpy rather than through an
    // int pointer.
    std::memcpy(&current, mValue.data(), sizeof(current));
    if (current != value) {
        std::memcpy(mValue.data(), &value, sizeof(value));
        mDirty = true;
    }
}

// ---------------------------------------------------------------------------------------------------------

PdrProgram::PdrProgram(const Stages& stages) : mStages(stages) {
    mName = glCreateProgram();
    Link();
}

PdrProgram::~PdrProgram() {
    if (mName != 0) {
        glDeleteProgram(mName);
    }
}

// Builds the parameter records, links, then reads the locations back. The order matters, because
// locations exist only after the link.
void PdrProgram::Link() {
    for (PdrShader* shader : mStages) {
        if (shader == nullptr || shader->GetResource() == nullptr) {
            continue;
        }
        for (const ShaderParameterDesc& desc : shader->GetResource()->GetParameters()) {
            // Records are keyed by id across the stages, as a uniform is shared by the whole
            // program. When two stages declare the same id, the later stage's description replaces
            // the earlier one.
            mParameters[desc.id] = std::make_unique<PdrProgramParameter>(desc.type, desc.id, desc.count);
        }
        if (shader->GetName() != 0) {
            glAttachShader(mName, shader->GetName());
        }
    }
    glLinkProgram(mName);
    GLint status = GL_FALSE;
    glGetProgramiv(mName, GL_LINK_STATUS, &status);
    mLinked = status == GL_TRUE;
    if (!mLinked) {
        Poco::Logger& logger = GetLogger("v");
        if (logger.error()) {
            std::string ids;
            for (PdrShader* shader : mStages) {
                if (shader != nullptr) {
                    // Two stages "a" and "b" are listed as 'a', 'b': the separator is added only
                    // once the list has content.
                    ids += (ids.empty() ? "'" : ", '") + ResourceId(shader->GetResource()) + "'";
                }
            }
            poco_error_f(logger, "v.gl.PdrProgram: linking [%s] failed: %s", ids,
                         Poco::trimRight(GLProgramInfoLog(mName)));
        }
    }

    char buffer[256];
    GLint count = 0;
    glGetProgramiv(mName, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        // Together with the zero length, this yields an empty name if the query writes nothing.
        buffer[0] = '\0';
        glGetActiveUniform(mName, static_cast<GLuint>(i), sizeof(buffer), &length, &size, &type, buffer);
        std::string name(buffer,
                         static_cast<std::size_t>(std::clamp<GLsizei>(length, 0, sizeof(buffer) - 1)));
        // The driver reports an array as "bones[0]"; it is stored as "bones", so that an id
        // without a subscript finds it. GL gives the bare name the location of element 0, where an
        // array upload starts.
        const std::size_t bracket = name.find('[');
        if (bracket != std::string::npos) {
            name.resize(bracket);
        }
        // Uniforms inside a uniform block are active too but have no location, so they are stored
        // with -1.
        mUniformLocations[name] = glGetUniformLocation(mName, name.c_str());
    }
    count = 0;
    glGetProgramiv(mName, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        buffer[0] = '\0';
        glGetActiveAttrib(mName, static_cast<GLuint>(i), sizeof(buffer), &length, &size, &type, buffer);
        // Unlike uniforms, attribute names are stored uncut. Built-in inputs such as gl_VertexID
        // get location -1.
        const std::string name(buffer,
                               static_cast<std::size_t>(std::clamp<GLsizei>(length, 0, sizeof(buffer) - 1)));
        mAttributeLocations[name] = glGetAttribLocation(mName, name.c_str());
    }
}

std::int32_t PdrProgram::GetAttributeLocation(const std::string& name) const {
    const auto it = mAttributeLocations.find(name);
    return it == mAttributeLocations.end() ? -1 : it->second;
}

// Gives -1 for a name the linker dropped or never saw. The glUniform calls silently ignore that
// location, so UploadParameter need not check for it.
std::int32_t PdrProgram::GetUniformLocation(const std::string& name) const {
    const auto it = mUniformLocations.find(name);
    return it == mUniformLocations.end() ? -1 : it->second;
}

PdrProgramParameter* PdrProgram::FindParameter(const ShaderParameterDesc& desc) const {
    return FindParameter(desc.id);
}

// The record stays owned by this program; the caller must not delete it or keep it beyond the
// program's life.
PdrProgramParameter* PdrProgram::FindParameter(const std::string& id) const {
    const auto it = mParameters.find(id);
    return it == mParameters.end() ? nullptr : it->second.get();
}

// The glUniform calls write to the program in use, so this one must be made current first. GL
// keeps uniform values per program, which is why a clean record need not be sent again after a
// program switch.
void PdrProgram::UploadParameter(PdrProgramParameter* record) {
    if (record == nullptr || !record->IsDirty()) {
        return;
    }
    record->SetDirty(false);
    const GLint location = GetUniformLocation(record->GetId());
    const GLsizei count = record->GetCount();
    const std::vector<unsigned char>& value = record->GetValue();
    if (count <= 0 || value.empty()) {
        return;
    }
    // Both pointers view the same bytes; the record's type decides which one is used.
    const auto* ints = reinterpret_cast<const GLint*>(value.data());
    const auto* floats = reinterpret_cast<const GLfloat*>(value.data());
    switch (record->GetType()) {
    case ShaderParameterType::INT1:
        glUniform1iv(location, count, ints);
        break;
    case ShaderParameterType::INT2:
        glUniform2iv(location, count, ints);
        break;
    case ShaderParameterType::INT3:
        glUniform3iv(location, count, ints);
        break;
    case ShaderParameterType::INT4:
        glUniform4iv(location, count, ints);
        break;
    case ShaderParameterType::FLOAT1:
        glUniform1fv(location, count, floats);
        break;
    case ShaderParameterType::FLOAT2:
        glUniform2fv(location, count, floats);
        break;
    case ShaderParameterType::FLOAT3:
        glUniform3fv(location, count, floats);
        break;
    case ShaderParameterType::FLOAT4:
        glUniform4fv(location, count, floats);
        break;
    case ShaderParameterType::FLOAT_MAT22:
        // GL_FALSE sends the floats in stored order, which GL reads column by column. ES 2 accepts
        // no other value here.
        glUniformMatrix2fv(location, count, GL_FALSE, floats);
        break;
    case ShaderParameterType::FLOAT_MAT33:
        glUniformMatrix3fv(location, count, GL_FALSE, floats);
        break;
    case ShaderParameterType::FLOAT_MAT44:
        glUniformMatrix4fv(location, count, GL_FALSE, floats);
        break;
    case ShaderParameterType::SAMPLER:
    case ShaderParameterType::IMAGE:
        // The value is a unit number rather than data. One integer is sent whatever the count,
        // matching SetInt, which writes only the first.
        glUniform1iv(location, 1, ints);
        break;
    default:
        break;
    }
}

} // namespace v::V_GL_NS
