#include "v_base/v_File.h"

#include <Poco/Base32Decoder.h>
#include <Poco/Base32Encoder.h>
#include <Poco/Base64Decoder.h>
#include <Poco/Base64Encoder.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/InflatingStream.h>
#include <Poco/MD5Engine.h>
#include <Poco/Path.h>
#include <Poco/StreamCopier.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

// The one image decoder of the program; the texture resources use it too.
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace v {

namespace {

constexpr std::streamsize kCopyBufferSize = 8192;

// A stream buffer over a memory range that is not copied.
class MemoryInputBuffer : public std::streambuf {
public:
    MemoryInputBuffer(const void* data, size_t length) {
        char* begin = const_cast<char*>(static_cast<const char*>(data));
        setg(begin, begin, begin + length);
    }
};

// Output stream buffer that collects what is written into a string and refuses to grow past a limit.
class LimitedStringBuffer : public std::streambuf {
public:
    explicit LimitedStringBuffer(size_t limit) : mLimit(limit) {}

    std::string& Str() { return mData; }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (mData.size() + static_cast<size_t>(n) > mLimit) {
            throw Poco::IOException("Inflated data too large");
        }
        mData.append(s, static_cast<size_t>(n));
        return n;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

private:
    std::string mData;
    size_t mLimit;
};

// Upper bound of what one inflation may produce: a few bytes of input can otherwise ask for gigabytes.
constexpr size_t kMaxInflatedSize = size_t(256) * 1024 * 1024;

std::string InflateRange(const char* data, size_t length) {
    // zlib is driven directly here so that a stream that ends early (no end marker) is an error
    // instead of a silently shortened result.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        throw Poco::IOException("Inflate: cannot initialise zlib");
    }
    LimitedStringBuffer out(kMaxInflatedSize);
    char buffer[kCopyBufferSize];
    int rc = Z_OK;
    size_t offset = 0;
    try {
        while (rc != Z_STREAM_END) {
            if (zs.avail_in == 0 && offset < length) {
                const size_t chunk = std::min<size_t>(length - offset, size_t(1) << 30);
                zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + offset));
                zs.avail_in = static_cast<uInt>(chunk);
                offset += chunk;
            }
            zs.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.avail_out = sizeof(buffer);
            rc = inflate(&zs, Z_NO_FLUSH);
            if (rc == Z_BUF_ERROR) {
                // No progress possible: all input is used up before the end marker.
                throw Poco::IOException("Inflate: unexpected end of zlib stream");
            }
            if (rc != Z_OK && rc != Z_STREAM_END) {
                throw Poco::IOException(std::string("Inflate: ") + (zs.msg ? zs.msg : zError(rc)));
            }
            out.sputn(buffer, static_cast<std::streamsize>(sizeof(buffer) - zs.avail_out));
        }
    } catch (...) {
        inflateEnd(&zs);
        throw;
    }
    inflateEnd(&zs);
    return std::move(out.Str());
}

std::string EncodeBase64(std::istream& in) {
    std::ostringstream out;
    {
        Poco::Base64Encoder encoder(out);
        Poco::StreamCopier::copyStream(in, encoder, kCopyBufferSize);
        encoder.close();
    }
    return std::move(out).str();
}

// The decoders skip white space; what is left must fill whole groups, else the last group is cut off.
void CheckCompleteGroups(const std::string& text, size_t groupSize, const char* what) {
    size_t count = 0;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            ++count;
        }
    }
    if (count % groupSize != 0) {
        throw Poco::DataFormatException(std::string(what) + ": incomplete group");
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Paths

std::string JoinPath(const std::string& base, const std::string& relative) {
    Poco::Path path(base);
    path.append(Poco::Path(relative));
    return path.toString();
}

std::string JoinPaths(const std::string& base, const std::vector<std::string>& pieces) {
    Poco::Path path(base);
    for (const auto& piece : pieces) {
        path.append(Poco::Path(piece));
    }
    return path.toString();
}

// ---------------------------------------------------------------------------------------------------------
// Files

bool IsReadableFile(const std::string& path) {
    try {
        Poco::File file(path);
        return file.exists() && file.isFile() && file.canRead();
    } catch (const Poco::Exception&) {
        return false;
    }
}

bool IsWritableFile(const std::string& path) {
    try {
        Poco::File file(path);
        return file.exists() && file.isFile() && file.canWrite();
    } catch (const Poco::Exception&) {
        return false;
    }
}

std::string ReadFile(const std::string& path) {
    Poco::FileInputStream in(path, std::ios::in | std::ios::binary);
    // Read errors (a directory, an I/O error) reach the caller as the file library's exception.
    in.exceptions(std::ios::badbit);
    std::string bytes;
    Poco::StreamCopier::copyToString(in, bytes, kCopyBufferSize);
    return bytes;
}

void WriteFile(const std::string& bytes, const std::string& path) {
    WriteFileData(bytes.data(), bytes.size(), path);
}

void WriteFileData(const void* data, size_t length, const std::string& path) {
    Poco::FileOutputStream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
    out.exceptions(std::ios::badbit | std::ios::failbit);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
    out.close();
}

// ---------------------------------------------------------------------------------------------------------
// Replacing a file whole

namespace {

// The test hook of ReplaceFile; empty in the program.
ReplaceFileFault gReplaceFileFault;

// The file a path finally names when it is a symbolic link (so that the link survives a save);
// the path itself otherwise.
std::string ResolveTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved;
        }
    }
    return path;
}

// Six random letters and digits that make a temporary file's name unique in its folder.
std::string TemporarySuffix() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string suffix(6, '0');
    for (char& c : suffix)
        c = kAlphabet[pick(generator)];
    return suffix;
}

// Writes every byte, retrying interrupted and short writes.
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

ReplaceFileFault SetReplaceFileFault(ReplaceFileFault fault) {
    std::swap(fault, gReplaceFileFault);
    return fault;
}

bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& reason) {
    if (path.empty()) {
        reason = "empty path";
        return false;
    }
    const std::string target = ResolveTarget(path);
    struct stat info {};
    // An existing target gives the new file its permission bits; a new one is created as 0666 and
    // the process's umask takes off what it takes off for any new file.
    std::optional<mode_t> keepMode;
    if (::stat(target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            reason = "not a regular file";
            return false;
        }
        if (!v::IsWritableFile(target)) {
            reason = "file is not writable";
            return false;
        }
        keepMode = info.st_mode & 07777;
    }
    std::string folder;
    std::string prefix;
    try {
        const Poco::Path targetPath(target);
        folder = targetPath.parent().toString();
        prefix = (folder.empty() ? std::string("./") : folder) + "." + targetPath.getFileName() + ".";
    } catch (const Poco::Exception& e) {
        reason = e.displayText();
        return false;
    }
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = prefix + TemporarySuffix();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        reason = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, bytes);
    if (!ok)
        reason = std::string("write failed: ") + std::strerror(errno);
    if (ok && keepMode) {
        // The content is what matters: a file system without permission bits still takes the file.
        (void)::fchmod(fd, *keepMode);
    }
    if (ok && ::fsync(fd) != 0) {
        reason = std::string("write failed: ") + std::strerror(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        reason = std::string("write failed: ") + std::strerror(errno);
        ok = false;
    }
    if (ok && gReplaceFileFault) {
        try {
            reason = gReplaceFileFault(temp);
        } catch (const std::exception& e) {
            reason = e.what();
        }
        ok = reason.empty();
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        reason = std::string("cannot replace the file: ") + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the new directory entry durable too.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

namespace {

// True when the path names a regular file that holds exactly the bytes; false when it differs or
// cannot be read.
bool HoldsExactly(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                static_cast<uint64_t>(info.st_size) == bytes.size();
    char buffer[kCopyBufferSize];
    size_t done = 0;
    while (same && done < bytes.size()) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        same = n > 0 && std::memcmp(buffer, bytes.data() + done, static_cast<size_t>(n)) == 0;
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    // A file that grew while it was read holds more than the bytes.
    same = same && ::read(fd, buffer, 1) == 0;
    ::close(fd);
    return same;
}

} // namespace

bool ReplaceFileIfChanged(const std::string& path, const std::string& bytes, std::string& reason) {
    if (!path.empty() && HoldsExactly(path, bytes))
        return true;
    return ReplaceFile(path, bytes, reason);
}

// ---------------------------------------------------------------------------------------------------------
// Compression

std::string Deflate(const std::string& bytes) {
    // zlib format at the default level, the same stream the library's deflating stream makes, but also
    // complete for empty input (header, empty block and checksum), so that every result inflates again.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string stream(size, '\0');
    const int rc = compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
                             reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                             Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK) {
        throw Poco::IOException(std::string("Deflate: ") + zError(rc));
    }
    stream.resize(size);
    return stream;
}

std::string Inflate(const std::string& stream) {
    return InflateRange(stream.data(), stream.size());
}

std::string InflateBuffer(const void* data, size_t length) {
    if (!data) {
        length = 0;
    }
    return InflateRange(static_cast<const char*>(data), length);
}

// ---------------------------------------------------------------------------------------------------------
// Base64 and Base32

std::string Base64Encode(const std::string& bytes) {
    std::istringstream in(bytes);
    return EncodeBase64(in);
}

std::string Base64EncodeData(const void* data, size_t length) {
    if (!data) {
        return std::string();
    }
    MemoryInputBuffer buffer(data, length);
    std::istream in(&buffer);
    return EncodeBase64(in);
}

std::string Base64Decode(const std::string& text) {
    CheckCompleteGroups(text, 4, "Base64");
    std::istringstream in(text);
    Poco::Base64Decoder decoder(in);
    decoder.exceptions(std::ios::badbit);
    std::string bytes;
    Poco::StreamCopier::copyToString(decoder, bytes, kCopyBufferSize);
    return bytes;
}

std::string Base32Encode(const std::string& bytes) {
    std::istringstream in(bytes);
    std::ostringstream out;
    {
        Poco::Base32Encoder encoder(out, true);
        Poco::StreamCopier::copyStream(in, encoder, kCopyBufferSize);
        encoder.close();
    }
    return std::move(out).str();
}

std::string Base32Decode(const std::string& text) {
    CheckCompleteGroups(text, 8, "Base32");
    std::istringstream in(text);
    Poco::Base32Decoder decoder(in);
    decoder.exceptions(std::ios::badbit);
    std::string bytes;
    Poco::StreamCopier::copyToString(decoder, bytes, kCopyBufferSize);
    return bytes;
}

std::string MD5Hex(const std::string& bytes) {
    Poco::MD5Engine md5;
    md5.update(bytes);
    return Poco::DigestEngine::digestToHex(md5.digest());
}

// ---------------------------------------------------------------------------------------------------------
// PNG

namespace {

void WritePNGChunk(void* context, void* data, int size) {
    auto* buffer = static_cast<ByteBuffer*>(context);
    if (size > 0) {
        buffer->assign(static_cast<const unsigned char*>(data), static_cast<std::size_t>(size));
    }
}

} // namespace

std::unique_ptr<ByteBuffer> EncodePNG(const void* pixels, int width, int height, int components) {
    auto buffer = std::make_unique<ByteBuffer>(0);
    if (!pixels || width <= 0 || height <= 0 || components < 1 || components > 4) {
        return buffer;
    }
    if (static_cast<long long>(width) * components > 0x7fffffff / 2) {
        return buffer;
    }
    const int rowBytes = width * components;
    if (!stbi_write_png_to_func(WritePNGChunk, buffer.get(), width, height, components, pixels, rowBytes)) {
        buffer->resize(0);
    }
    return buffer;
}

bool DecodePNG(const void* data, size_t size, int& width, int& height, std::vector<unsigned char>& rgba) {
    if (data == nullptr || size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    int channels = 0;
    unsigned char* pixels = stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size),
                                                  &width, &height, &channels, 4);
    if (pixels == nullptr)
        return false;
    rgba.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    stbi_image_free(pixels);
    return true;
}

} // namespace v
