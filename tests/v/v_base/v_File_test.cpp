/*
 * Tests the file helpers against real files, and the compression, text encoding, MD5 and PNG
 * helpers against data in memory. Tests that touch the disk share a fixture that gives each one
 * its own temporary folder. The replacement tests look at inodes, modes and a hook called between
 * writing the temporary file and changing the target, and one of them kills a writing process. The
 * encoding tests pair known values with round trips over seeded random bytes, then feed in damaged
 * input and expect an exception or a refusal.
 */
#include "v_base/v_File.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The generator is seeded by the caller and its sequence is fixed by the C++ standard, so a
// failing test sees the same bytes on each run.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(rng() & 0xFF);
    }
    return bytes;
}

TEST(FilePaths, Join) {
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
    // An empty list of parts returns the base as it stands, with its trailing slash.
    EXPECT_EQ(v::JoinPaths("/a/", {}), "/a/");
}

class FileTest : public ::testing::Test {
protected:
    // Poco::TemporaryFile only picks a unique name, so the folder must be created here. Its
    // destructor deletes the folder with whatever the test left inside.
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
    // Root may write to a file whatever its mode bits say, so the read-only check holds for
    // ordinary users only.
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
    v::WriteFile("", path);
    EXPECT_EQ(v::ReadFile(path), "");
}

TEST_F(FileTest, FailuresThrow) {
    EXPECT_THROW(v::ReadFile(PathOf("missing")), Poco::FileException);
    EXPECT_THROW(v::ReadFile(mDir.path()), Poco::Exception);
    EXPECT_THROW(v::WriteFile("x", PathOf("no/such/dir/f")), Poco::FileException);
    EXPECT_THROW(v::WriteFile("x", mDir.path()), Poco::FileException);
}

// --- Replacing a file whole

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    Poco::File(folder).list(names);
    // The order of a directory listing is not specified, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

// Walks one file through creation, replacement and replacement through a link, then runs the
// refused cases. Later steps rely on the content and mode left by earlier ones.
TEST_F(FileTest, ReplaceFileWritesWholeKeepsModeAndLinksAndNamesEachFailure) {
    const std::string path = PathOf("user.cfg");
    std::string reason;
    // The mask belongs to the whole process. Setting 022 makes the expected mode independent of
    // the caller's environment (0666 without the 022 bits is 0644), and the old mask is put back
    // afterwards.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(v::ReplaceFile(path, "first", reason)) << reason;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // 07777 keeps the permission, set-id and sticky bits and drops the file type bits that stat
    // also stores in st_mode.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    ::umask(mask);

    ::chmod(path.c_str(), 0600);
    const std::string bytes = RandomBytes(300000, 7);
    ASSERT_TRUE(v::ReplaceFile(path, bytes, reason)) << reason;
    EXPECT_EQ(v::ReadFile(path), bytes);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // 0600 differs from the 0644 of the new file above, so this shows that the mode was carried
    // over to the replacement.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // Through a symbolic link the file it names is replaced and the link stays.
    const std::string link = PathOf("link.cfg");
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    ASSERT_TRUE(v::ReplaceFile(link, "via link", reason)) << reason;
    EXPECT_TRUE(Poco::File(link).isLink());
    EXPECT_EQ(v::ReadFile(path), "via link");

    struct Case {
        std::string path;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"", "empty path"},
        {mDir.path(), "not a regular file"},
        {PathOf("no/such/folder/f.cfg"), "cannot create a temporary file: No such file or directory"},
    };
    // Mode 0444 does not stop root, so the case is added for other users only. A rename needs
    // write access to the folder, not to the file, so the refusal must come from a look at the
    // file itself.
    if (geteuid() != 0) {
        const std::string locked = PathOf("locked.cfg");
        v::WriteFile("locked", locked);
        ::chmod(locked.c_str(), 0444);
        cases.push_back({locked, "file is not writable"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared so that the text of the previous case cannot pass for this one.
        reason.clear();
        EXPECT_FALSE(v::ReplaceFile(c.path, "new", reason));
        EXPECT_EQ(reason, c.reason);
    }
    // The refused calls named other paths, so the content written through the link must still be
    // there.
    EXPECT_EQ(v::ReadFile(path), "via link");
    std::vector<std::string> expected = {"link.cfg", "user.cfg"};
    if (geteuid() != 0)
        expected.insert(expected.begin(), "locked.cfg");
    EXPECT_EQ(Names(mDir.path()), expected);
}

TEST_F(FileTest, ReplaceFileIfChangedWritesOnlyOtherBytes) {
    const std::string path = PathOf("user.cfg");
    int replaced = 0;
    // The hook counts real replacements, and its empty result lets them go on. It holds a
    // reference to the local counter, so the previous hook must be put back before this test ends.
    const v::ReplaceFileFault previous = v::SetReplaceFileFault([&](const std::string&) {
        ++replaced;
        return std::string();
    });
    // Larger than one read of the comparison, and the same with its last byte changed.
    const std::string large = RandomBytes(300000, 3);
    std::string largeChanged = large;
    // Flipping one bit guarantees a different byte whatever value the generator gave.
    largeChanged.back() = static_cast<char>(largeChanged.back() ^ 1);
    struct Case {
        std::string bytes;
        bool written;
    };
    // Each case follows the file the cases before it left.
    const std::vector<Case> cases = {
        {"first", true}, {"first", false},     {"firsT", true},       {"firsT and more", true},
        {"firsT", true}, {"", true},           {"", false},           {large, true},
        {large, false},  {largeChanged, true}, {largeChanged, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        struct stat before {};
        // False only in the first round, where there is no earlier inode or time to compare with.
        const bool existed = ::stat(path.c_str(), &before) == 0;
        replaced = 0;
        std::string reason;
        EXPECT_TRUE(v::ReplaceFileIfChanged(path, cases[i].bytes, reason)) << reason;
        EXPECT_EQ(v::ReadFile(path), cases[i].bytes);
        EXPECT_EQ(replaced, cases[i].written ? 1 : 0);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        if (existed && !cases[i].written) {
            // An unchanged inode and modification time, down to the nanosecond, show that the file
            // was neither swapped nor rewritten in place.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        } else if (existed) {
            // The new file is written beside the old one while both exist, so the two cannot have
            // the same inode number.
            EXPECT_NE(after.st_ino, before.st_ino);
        }
    }
    v::SetReplaceFileFault(previous);
    EXPECT_EQ(Names(mDir.path()), std::vector<std::string>{"user.cfg"});
}

// The hook stands in for a failure at the latest moment before the target changes. Its returned
// text, or the message of its exception, must come out as the reason.
TEST_F(FileTest, ReplaceFileStoppedAfterTheTemporaryFileLeavesTheTargetAsItWas) {
    const std::string path = PathOf("user.cfg");
    v::WriteFile("old", path);
    std::string seen;
    std::string folder;
    // A hook that stops with a reason and one that throws: both leave the old file and no temporary.
    const std::vector<std::pair<v::ReplaceFileFault, std::string>> faults = {
        {[&](const std::string& temporary) {
             // Reading the temporary file inside the hook shows that its content is already
             // complete and visible to other readers at that point.
             seen = v::ReadFile(temporary);
             // A rename is atomic only within one file system, so the temporary file has to be in
             // the target's own folder. Poco ends a directory path with a slash, hence the "/" in
             // the comparison below.
             folder = Poco::Path(temporary).parent().toString();
             return std::string("stopped");
         },
         "stopped"},
        {[](const std::string&) -> std::string { throw std::runtime_error("hook failed"); }, "hook failed"},
    };
    for (const auto& [fault, expected] : faults) {
        SCOPED_TRACE(expected);
        const v::ReplaceFileFault previous = v::SetReplaceFileFault(fault);
        std::string reason;
        EXPECT_FALSE(v::ReplaceFile(path, "new content", reason));
        // Restored before the checks, so a failed check cannot leave the hook active for later
        // replacements.
        v::SetReplaceFileFault(previous);
        EXPECT_EQ(reason, expected);
        EXPECT_EQ(v::ReadFile(path), "old");
        EXPECT_EQ(Names(mDir.path()), std::vector<std::string>{"user.cfg"});
    }
    EXPECT_EQ(seen, "new content");
    EXPECT_EQ(folder, mDir.path() + "/");
    // With the hook gone the same call succeeds, so the earlier failures left nothing behind that
    // blocks a new attempt.
    std::string reason;
    EXPECT_TRUE(v::ReplaceFile(path, "new content", reason));
    EXPECT_EQ(v::ReadFile(path), "new content");
}

TEST_F(FileTest, ReplaceFileKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
    // Two large contents of different lengths, so a torn file would show in size or bytes.
    const std::string first = RandomBytes(1 << 20, 11);
    // The sizes are 1048576 and 1052675 bytes.
    const std::string second = RandomBytes((1 << 20) + 4099, 12);
    const std::string path = PathOf("killed.cfg");
    v::WriteFile(first, path);
    std::mt19937 rng(5);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // The child gets a copy of the strings but works on the same file on disk. It leaves
        // through _exit, which runs no destructors, so it cannot delete the folder the parent
        // still uses.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Writes the two contents in turn until it is killed.
            std::string reason;
            // Even turns write the second content, so the very first write already changes the
            // file. The high count keeps the child busy well past the longest wait.
            for (int i = 0; i < 100000; ++i)
                v::ReplaceFile(path, (i % 2) != 0 ? first : second, reason);
            ::_exit(0);
        }
        // Waits between 2 and just under 32 milliseconds, so the kill lands at a different point
        // of the writing from round to round.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 30000));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        // The file is read only after the child has been reaped; before that it could still be
        // replacing it.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Confirms that the signal ended the child, not the end of its loop, in which case the
        // round would prove nothing.
        EXPECT_TRUE(WIFSIGNALED(status));
        const std::string now = v::ReadFile(path);
        EXPECT_TRUE(now == first || now == second) << "a file of " << now.size() << " bytes";
    }
}

TEST(FileCompression, RoundTrip) {
    const std::vector<std::string> inputs = {
        "", "a", std::string(100000, 'z'), RandomBytes(70000, 2), "<zubml version=\"6\"><control/></zubml>",
    };
    for (const auto& bytes : inputs) {
        const std::string stream = v::Deflate(bytes);
        // Even empty input gives a stream, as zlib still writes its header and checksum.
        ASSERT_FALSE(stream.empty());
        // 'x' is 0x78, the first zlib header byte for deflate with a 32 KiB window. It tells this
        // format from gzip and from raw deflate data.
        EXPECT_EQ(stream[0], 'x');
        EXPECT_EQ(v::Inflate(stream), bytes);
        EXPECT_EQ(v::InflateBuffer(stream.data(), stream.size()), bytes);
    }
}

TEST(FileCompression, DamagedStreamsThrow) {
    const std::string stream = v::Deflate(RandomBytes(5000, 3));
    std::string flipped = stream;
    // Random bytes hardly compress, so the middle of the stream is payload, and the changed bits
    // lie far from header and checksum.
    flipped[flipped.size() / 2] ^= 0x55;
    std::string badTrailer = stream;
    // The last four bytes of a zlib stream are the Adler-32 checksum; changing one bit there
    // leaves the data intact but the sum wrong.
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

// A zlib stream of `size` zero bytes, made in pieces so that the zeros never sit in memory whole.
std::string DeflatedZeros(size_t size) {
    // Zeroed fields select zlib's default allocators and mark the input as empty, so the loop
    // below loads the first piece itself.
    z_stream zs{};
    EXPECT_EQ(deflateInit(&zs, Z_BEST_SPEED), Z_OK);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    size_t left = size;
    for (;;) {
        // New input is loaded only when the last piece is used up. For 256 MiB and one byte that
        // makes 256 pieces of 1 MiB and a last one of a single byte.
        if (zs.avail_in == 0 && left > 0) {
            const size_t piece = std::min(left, zeros.size());
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            zs.avail_in = static_cast<uInt>(piece);
            left -= piece;
        }
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof(buffer);
        // Z_FINISH is passed from the moment the last piece is handed over, and again on each
        // further turn until zlib reports the end. With a size of 0 it is passed at once.
        const int rc = deflate(&zs, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        // avail_out is what remains unused, so the difference is the number of bytes produced in
        // this turn.
        out.append(buffer, sizeof(buffer) - zs.avail_out);
        if (rc == Z_STREAM_END || rc < 0)
            break;
    }
    deflateEnd(&zs);
    return out;
}

TEST(FileCompression, InflationStopsBeyond256MiB) {
    // A stream of about a megabyte that asks for one byte more than 256 MiB is refused
    // instead of filling memory.
    const std::string bomb = DeflatedZeros((size_t(256) << 20) + 1);
    // Guards the test's own premise: the input must be small for its size to say nothing about the
    // output.
    ASSERT_LT(bomb.size(), size_t(4) << 20);
    try {
        v::InflateBuffer(bomb.data(), bomb.size());
        ADD_FAILURE() << "inflated past the cap";
    } catch (const Poco::IOException& e) {
        // Damaged data raises the same exception type, so the message is checked to be sure the
        // size limit caused it.
        EXPECT_NE(std::string(e.displayText()).find("Inflated data too large"), std::string::npos)
            << e.displayText();
    }
    // A small stream of zeros still inflates.
    EXPECT_EQ(v::Inflate(DeflatedZeros(3 << 20)), std::string(3 << 20, '\0'));
}

// Lines hold 72 characters, the encoding of 54 bytes. So 54 bytes give 72 + 2 = 74, and 55 bytes
// give 72 + 2 + 4 = 78, with no break after the short last line.
TEST(FileBase64, LineBreaks) {
    const std::string encoded54 = v::Base64Encode(std::string(54, 'a'));
    ASSERT_EQ(encoded54.size(), 74u);
    EXPECT_EQ(encoded54.substr(72), "\r\n");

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
    // The last pair reaches the two symbols that are neither letters nor digits: FB FF splits into
    // 62, 63 and 60, written "+/8" and one pad.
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
    // In turn: a character outside the alphabet, a group of three without its pad, a lone
    // character, and text after the padding.
    for (const std::string text : {"Zm9v*mFy", "Zm9", "Z", "Zm9vYmFy=x"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(v::Base64Decode(text), Poco::DataFormatException);
    }
}

TEST(FileBase32, KnownValuesAndRoundTrip) {
    // Five bytes make eight characters, and shorter groups are padded to eight. "f" is 01100110,
    // split into 01100 and 11000, which are 12 and 24: "MY" and six pads.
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
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(v::Base32Decode(text), bytes);
    EXPECT_THROW(v::Base32Decode("MZ!W6==="), Poco::DataFormatException);
    // One pad short of a group of eight. The single "M" below carries 5 bits, too few for a byte.
    EXPECT_THROW(v::Base32Decode("MY====="), Poco::DataFormatException);
    EXPECT_THROW(v::Base32Decode("M"), Poco::DataFormatException);
}

TEST(FileMD5, Hex) {
    EXPECT_EQ(v::MD5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(v::MD5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(FilePNG, EncodesAndDecodes) {
    const int width = 3, height = 2, components = 4;
    // 3 x 2 x 4 = 24 bytes. The largest value is 23 * 11 = 253, so none wraps and all differ,
    // which exposes swapped pixels or channels.
    std::vector<unsigned char> pixels(width * height * components);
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

    // Bad arguments still return an object, one of size 0, so callers have to test the size and
    // not only the pointer.
    EXPECT_EQ(v::EncodePNG(pixels.data(), 0, height, components)->size(), 0u);
    EXPECT_EQ(v::EncodePNG(nullptr, width, height, components)->size(), 0u);
    EXPECT_EQ(v::EncodePNG(pixels.data(), width, height, 5)->size(), 0u);
}

} // namespace
