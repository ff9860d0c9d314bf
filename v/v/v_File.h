#pragma once

// Paths, whole files, Base64 and Base32 text, zlib compression, MD5 and PNG encoding.
// Stateless; byte strings are held in std::string.

#include <Poco/Buffer.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace v {

// Paths.
std::string JoinPath(const std::string& base, const std::string& relative);
std::string JoinPaths(const std::string& base, const std::vector<std::string>& pieces);

// Files. ReadFile, WriteFile and WriteFileData throw the file library's exception
// (Poco::FileException and its kin) when the file cannot be opened.
bool IsReadableFile(const std::string& path);
bool IsWritableFile(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& bytes, const std::string& path);
void WriteFileData(const void* data, size_t length, const std::string& path);

// zlib streams (header, deflate data, Adler-32 trailer). Inflate throws Poco::IOException on a damaged
// stream.
std::string Deflate(const std::string& bytes);
std::string Inflate(const std::string& stream);
std::string InflateBuffer(const void* data, size_t length);

// Base64 (CR LF after every 72 characters) and Base32 (RFC 4648). The decoders throw
// Poco::DataFormatException on text outside their alphabet.
std::string Base64Encode(const std::string& bytes);
std::string Base64EncodeData(const void* data, size_t length);
std::string Base64Decode(const std::string& text);
std::string Base32Encode(const std::string& bytes);
std::string Base32Decode(const std::string& text);

// MD5 of the bytes as 32 lower-case hex digits.
std::string MD5Hex(const std::string& bytes);

// PNG file of the pixels (rows of width * components bytes); an empty buffer when encoding fails.
using ByteBuffer = Poco::Buffer<unsigned char>;
std::unique_ptr<ByteBuffer> EncodePNG(const void* pixels, int width, int height, int components);
// The pixels of a PNG file held in memory as rows of RGBA bytes; false when it cannot be decoded.
bool DecodePNG(const void* data, size_t size, int& width, int& height, std::vector<unsigned char>& rgba);

} // namespace v
