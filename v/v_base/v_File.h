#pragma once

// Paths, whole files, Base64 and Base32 text, zlib compression, MD5 and PNG encoding.
// Stateless; byte strings are held in std::string.

#include <Poco/Buffer.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace v {

/// Paths.
std::string JoinPath(const std::string& base, const std::string& relative);
std::string JoinPaths(const std::string& base, const std::vector<std::string>& pieces);

/// Files. ReadFile, WriteFile and WriteFileData throw the file library's exception
/// (Poco::FileException and its kin) when the file cannot be opened.
bool IsReadableFile(const std::string& path);
bool IsWritableFile(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& bytes, const std::string& path);
void WriteFileData(const void* data, size_t length, const std::string& path);

/// The one way a user's file is written: the bytes go to a new file beside the target, are flushed to
/// disk and renamed over the target, so the target holds its old or its complete new content, never a
/// part, even when the program is killed. A symbolic link is kept and the file it names replaced; an
/// existing target keeps its permission bits, a new one gets 0666 less the umask; the folder is flushed
/// too. False with a reason ("write failed: No space left on device") when anything fails; the target
/// is then untouched and the temporary file removed. Throws nothing.
bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& reason);

/// ReplaceFile for files the program writes again and again with mostly the same content (the
/// settings at each exit): when the path already names a regular file holding exactly the bytes, it
/// is left as it is, neither written nor synced again, and the answer is true. Otherwise the file is
/// replaced as ReplaceFile does, with its answer and reason. Throws nothing.
bool ReplaceFileIfChanged(const std::string& path, const std::string& bytes, std::string& reason);

/// Test hook of ReplaceFile, called with the temporary file's path once it is written and flushed and
/// before it replaces the target. A non-empty text it returns makes ReplaceFile fail with that text as
/// its reason, as if the program had stopped there. Empty (no hook) in the program. Not thread-safe:
/// set it only while no file is being written; returns the hook it replaces.
using ReplaceFileFault = std::function<std::string(const std::string& temporaryPath)>;
ReplaceFileFault SetReplaceFileFault(ReplaceFileFault fault);

/// zlib streams (header, deflate data, Adler-32 trailer). Inflate throws Poco::IOException on a damaged
/// stream.
std::string Deflate(const std::string& bytes);
std::string Inflate(const std::string& stream);
std::string InflateBuffer(const void* data, size_t length);

/// Base64 (CR LF after every 72 characters) and Base32 (RFC 4648). The decoders throw
/// Poco::DataFormatException on text outside their alphabet.
std::string Base64Encode(const std::string& bytes);
std::string Base64EncodeData(const void* data, size_t length);
std::string Base64Decode(const std::string& text);
std::string Base32Encode(const std::string& bytes);
std::string Base32Decode(const std::string& text);

/// MD5 of the bytes as 32 lower-case hex digits.
std::string MD5Hex(const std::string& bytes);

/// PNG file of the pixels (rows of width * components bytes); an empty buffer when encoding fails.
using ByteBuffer = Poco::Buffer<unsigned char>;
std::unique_ptr<ByteBuffer> EncodePNG(const void* pixels, int width, int height, int components);
/// The pixels of a PNG file held in memory as rows of RGBA bytes; false when it cannot be decoded.
bool DecodePNG(const void* data, size_t size, int& width, int& height, std::vector<unsigned char>& rgba);

} // namespace v
