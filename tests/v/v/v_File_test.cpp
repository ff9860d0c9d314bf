/*
 * Exercises the file helpers: path joining, whole-file reads and writes, zlib compression, Base64
 * and Base32 text, MD5 and PNG. Most groups pair known values with a round trip through the
 * opposite function, then feed damaged input and expect a refusal. Refusal takes different forms:
 * the file, inflate and decode functions throw Poco exceptions, while the PNG functions report
 * through a false result or an empty buffer. Tests that touch the disk share a fixture with a
 * temporary folder.
 */
#include "v/v_File.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The standard fixes the output of std::mt19937 for a given seed, so the same size and seed give
// the same bytes on every run and a failure can be repeated. Only the low eight bits of each
// number are used.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(rng() & 0xFF);
    }
    return bytes;
}

TEST(FilePaths, Join) {
    // A slash is put in only when the base is not empty and does not already end in one: "/a/b"
    // and "/a/b/" both join cleanly, and an empty base leaves "x" relative. A trailing slash on
    // the second part is kept.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"/a/b", "c.txt", "/a/b/c.txt"},
        {"/a/b/", "c/d.txt", "/a/b/c/d.txt"},
        {"/a", "b/", "/a/b/"},
        {"", "x", "x"},
    };
    for (const auto& [base, relative, expected] : cases) {
        EXPECT_EQ(v::JoinPath(base, relative), expected) << base << " + " << relative;
    }
    EXPECT_EQ(v::JoinPaths("/a", {"b", "c", "d.txt"}), "/a/b/c/d.txt");
    // With no parts to add, the base comes back unchanged, its slash included.
    EXPECT_EQ(v::JoinPaths("/a/", {}), "/a/");
}

// Poco::TemporaryFile only picks a unique name, so SetUp() has to create the folder. Its
// destructor removes the folder with everything in it.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override { mDir.createDirectories(); }
    std::string PathOf(const std::string& name) const { return v::JoinPath(mDir.path() + "/", name); }

    Poco::TemporaryFile mDir;
};

TEST_F(FileTest, ReadableAndWritable) {
    const std::string path = PathOf("f.bin");
    EXPECT_FALSE(v::IsReadableFile(path));
    EXPECT_FALSE(v::IsWritableFile(path));
    v::WriteFile("x", path);
    EXPECT_TRUE(v::IsReadableFile(path));
    EXPECT_TRUE(v::IsWritableFile(path));
    // A directory is not a file.
    EXPECT_FALSE(v::IsReadableFile(mDir.path()));
    EXPECT_FALSE(v::IsWritableFile(mDir.path()));
    // Root may write to a file whatever its permission bits say, so the read-only check would fail
    // there.
    if (geteuid() != 0) {
        Poco::File(path).setReadOnly(true);
        EXPECT_TRUE(v::IsReadableFile(path));
        EXPECT_FALSE(v::IsWritableFile(path));
    }
}

TEST_F(FileTest, WriteAndReadBytes) {
    const std::string path = PathOf("data.bin");
    // Binary bytes, NULs and CR LF pass unchanged; more than one copy block.
    const std::string bytes = RandomBytes(20000, 1) + std::string("\r\n\0\r", 4);
    v::WriteFile(bytes, path);
    EXPECT_EQ(v::ReadFile(path), bytes);
    // Writing again truncates.
    v::WriteFileData("abc", 3, path);
    EXPECT_EQ(v::ReadFile(path), "abc");
    // An empty write must still open and truncate the file, taking it from three bytes to none.
    v::WriteFile("", path);
    EXPECT_EQ(v::ReadFile(path), "");
}

// Reading a folder is only required to throw some Poco::Exception, while the other three failures
// must be a Poco::FileException.
TEST_F(FileTest, FailuresThrow) {
    EXPECT_THROW(v::ReadFile(PathOf("missing")), Poco::FileException);
    EXPECT_THROW(v::ReadFile(mDir.path()), Poco::Exception);
    EXPECT_THROW(v::WriteFile("x", PathOf("no/such/dir/f")), Poco::FileException);
    EXPECT_THROW(v::WriteFile("x", mDir.path()), Poco::FileException);
}

TEST(FileCompression, RoundTrip) {
    const std::vector<std::string> inputs = {
        "", "a", std::string(100000, 'z'), RandomBytes(70000, 2), "<zubml version=\"6\"><control/></zubml>",
    };
    for (const auto& bytes : inputs) {
        const std::string stream = v::Deflate(bytes);
        // Even empty input gives a stream, since zlib always writes a header and a checksum. The
        // first byte is 0x78, the letter 'x', for deflate with a 32 KB window.
        ASSERT_FALSE(stream.empty());
        EXPECT_EQ(stream[0], 'x');
        EXPECT_EQ(v::Inflate(stream), bytes);
        EXPECT_EQ(v::InflateBuffer(stream.data(), stream.size()), bytes);
    }
}

TEST(FileCompression, DamagedStreamsThrow) {
    const std::string stream = v::Deflate(RandomBytes(5000, 3));
    // Random bytes hardly compress, so the middle of the stream is payload, not header or trailer.
    // XOR with a non-zero value is sure to change the byte.
    std::string flipped = stream;
    flipped[flipped.size() / 2] ^= 0x55;
    std::string badTrailer = stream;
    // The last byte belongs to the Adler-32 checksum, so here the data itself is intact and only
    // the final comparison can fail.
    badTrailer.back() ^= 1;
    const std::vector<std::string> damaged = {
        "",                                  // not a stream at all
        "not zlib",                          // bad header
        stream.substr(0, stream.size() / 2), // cut in the middle
        stream.substr(0, stream.size() - 1), // checksum cut short
        flipped,                             // corrupted data
        badTrailer,                          // checksum mismatch
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(v::Inflate(damaged[i]), Poco::IOException);
    }
    EXPECT_THROW(v::InflateBuffer(nullptr, 0), Poco::IOException);
}

TEST(FileBase64, LineBreaks) {
    // Three bytes become four characters, so 54 bytes fill one line of 72, and the CR LF after it
    // makes 74.
    const std::string encoded54 = v::Base64Encode(std::string(54, 'a'));
    ASSERT_EQ(encoded54.size(), 74u);
    EXPECT_EQ(encoded54.substr(72), "\r\n");

    // The 55th byte starts a second line of four characters, two of them padding: 72 + 2 + 4 = 78.
    // A line that is not full gets no break after it.
    const std::string encoded55 = v::Base64Encode(std::string(55, 'a'));
    ASSERT_EQ(encoded55.size(), 78u);
    EXPECT_EQ(encoded55.substr(72, 2), "\r\n");
    EXPECT_EQ(encoded55.substr(76), "==");

    // 108 bytes: 144 characters, a line break after each full line.
    const std::string encoded108 = v::Base64Encode(std::string(108, 'a'));
    EXPECT_EQ(encoded108.size(), 148u);
    EXPECT_EQ(encoded108.substr(146), "\r\n");

    EXPECT_EQ(v::Base64Encode(""), "");
    EXPECT_EQ(v::Base64Decode(encoded55), std::string(55, 'a'));
}

TEST(FileBase64, KnownValuesAndRoundTrip) {
    // The first seven pairs cover every padding length. The last one reaches the two symbols
    // outside letters and digits: FB FF splits into the six-bit values 62, 63 and 60, giving '+',
    // '/' and '8'.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF", "+/8="},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(v::Base64Encode(bytes), text);
        EXPECT_EQ(v::Base64EncodeData(bytes.data(), bytes.size()), text);
        EXPECT_EQ(v::Base64Decode(text), bytes);
    }
    // Line breaks, tabs and spaces between characters are skipped.
    EXPECT_EQ(v::Base64Decode("Zm9v\r\nYmFy"), "foobar");
    EXPECT_EQ(v::Base64Decode(" Zm9v\tYm\nFy "), "foobar");

    const std::string bytes = RandomBytes(1000, 4);
    EXPECT_EQ(v::Base64Decode(v::Base64Encode(bytes)), bytes);
}

TEST(FileBase64, BadTextThrows) {
    // In turn: a character outside the alphabet, a last group of three characters, a single
    // character, and data after the padding.
    for (const std::string text : {"Zm9v*mFy", "Zm9", "Z", "Zm9vYmFy=x"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(v::Base64Decode(text), Poco::DataFormatException);
    }
}

TEST(FileBase32, KnownValuesAndRoundTrip) {
    // Five bytes become eight characters, and shorter groups are padded to eight: "f" needs two
    // characters and six '=', while "foobar" spills into a second group.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},
        {"f", "MY======"},
        {"fo", "MZXQ===="},
        {"foo", "MZXW6==="},
        {"foob", "MZXW6YQ="},
        {"fooba", "MZXW6YTB"},
        {"foobar", "MZXW6YTBOI======"},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(v::Base32Encode(bytes), text);
        EXPECT_EQ(v::Base32Decode(text), bytes);
    }
    const std::string bytes = RandomBytes(500, 5);
    const std::string text = v::Base32Encode(bytes);
    // Unlike Base64, the text is never broken into lines, even at the 800 characters that 500
    // bytes produce.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(v::Base32Decode(text), bytes);
    // Refused are a character outside the alphabet, padding that leaves the text at seven
    // characters instead of eight, and a lone character, whose five bits cannot hold a byte.
    EXPECT_THROW(v::Base32Decode("MZ!W6==="), Poco::DataFormatException);
    EXPECT_THROW(v::Base32Decode("MY====="), Poco::DataFormatException);
    EXPECT_THROW(v::Base32Decode("M"), Poco::DataFormatException);
}

TEST(FileMD5, Hex) {
    EXPECT_EQ(v::MD5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(v::MD5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(FilePNG, EncodesAndDecodes) {
    const int width = 3, height = 2, components = 4;
    std::vector<unsigned char> pixels(width * height * components);
    // There are 3 * 2 * 4 = 24 bytes and the largest value is 23 * 11 = 253, so nothing wraps and
    // each byte is distinct. Swapped channels or rows would show in the comparison.
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<unsigned char>(i * 11);
    }
    auto png = v::EncodePNG(pixels.data(), width, height, components);
    ASSERT_TRUE(png);
    ASSERT_GT(png->size(), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(png->begin()), 8), "\x89PNG\r\n\x1a\n");

    int w = 0, h = 0;
    std::vector<unsigned char> decoded;
    ASSERT_TRUE(v::DecodePNG(png->begin(), png->size(), w, h, decoded));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(decoded, pixels);
    // Cut short, not a PNG at all, or nothing: refused.
    EXPECT_FALSE(v::DecodePNG(png->begin(), png->size() / 2, w, h, decoded));
    EXPECT_FALSE(v::DecodePNG("not a png", 9, w, h, decoded));
    EXPECT_FALSE(v::DecodePNG(nullptr, 0, w, h, decoded));

    // Bad arguments (zero width, null pixels, five components) give a buffer object of size 0, not
    // a null pointer, so callers have to check the size.
    EXPECT_EQ(v::EncodePNG(pixels.data(), 0, height, components)->size(), 0u);
    EXPECT_EQ(v::EncodePNG(nullptr, width, height, components)->size(), 0u);
    EXPECT_EQ(v::EncodePNG(pixels.data(), width, height, 5)->size(), 0u);
}

} // namespace
