/*
 * Drives a loader that turns XML layouts, bare or inside zip archives, into documents, and checks
 * the resulting controls, messages, scripts and log records. Test cases assemble layout text from
 * small string builders, import it with a throwaway or configured loader, and walk from the root
 * through its pager to the pages and their controls. Archives come either from Poco or from a
 * byte-level writer that can declare sizes and names freely. The fixture swaps the channel of one
 * process-wide logger for a recorder and makes a temporary directory, so both have to be undone
 * after each test. References taken from a document are only good while that document is held.
 */
#include "files/ZBDocumentLoaderLegacy.h"

#include "document/ZBControl_testutil.h"
#include "document/ZBTestEnvironment_testutil.h"
#include "model/ZBScript.h"
#include "scriptapi/ZBScriptAPI_testutil.h"
#include "v_base/v_File.h"
#include "v_midi/v_MIDIMessage.h"
#include "v_settings/v_Log.h"

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/DateTime.h>
#include <Poco/File.h>
#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>
#include <Poco/Zip/Compress.h>
#include <Poco/Zip/ZipCommon.h>

#include <gtest/gtest.h>
#include <lua.hpp>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Loader = ZBDocumentLoaderLegacy;
using Settings = ZBDocumentLoaderLegacy::Settings;

// Keeps the text of every record of one logger.
class RecordingChannel : public Poco::Channel {
public:
    // Only the text is kept, so a check on the records cannot tell the level at which something
    // was logged.
    void log(const Poco::Message& message) override { records.push_back(message.getText()); }
    // Searches by substring in each record. An empty part matches as soon as there is one record
    // and fails when there is none, which the archive table uses to ask for "something was
    // logged".
    bool Has(const std::string& part) const {
        for (const std::string& record : records)
            if (record.find(part) != std::string::npos)
                return true;
        return false;
    }
    // Public so that table-driven tests can clear it between cases; otherwise a record from an
    // earlier case would satisfy a later one.
    std::vector<std::string> records;
};

// Logger::get hands out the same logger for the same name across the process, so the channel and
// level set here would leak into other tests if TearDown did not put them back.
class LegacyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log chain is set up first (as a loader does when it is made); the recording
        // channel goes on afterwards.
        v::GetLogger("zb.DocumentLoaderLegacy");
        // The AutoPtr takes over the reference the new object is born with, so the recorder needs
        // no delete and stays readable for the whole test.
        mChannel = new RecordingChannel();
        Poco::Logger& logger = Poco::Logger::get("zb.DocumentLoaderLegacy");
        // Channel and level have to be read before the two setters below, or TearDown would
        // restore the recorder and the trace level instead of the earlier state.
        mOldChannel = logger.getChannel();
        mOldLevel = logger.getLevel();
        logger.setChannel(mChannel);
        // Trace is the lowest priority, so records of every level reach the recorder, including
        // plain progress texts such as "Done Loading".
        logger.setLevel(Poco::Message::PRIO_TRACE);
        // The trailing slash lets Write and the tests form a path by simply appending a file name.
        // The name is only a suggestion from Poco, so the directory has to be created on the next
        // line.
        mDir = Poco::TemporaryFile::tempName() + "/";
        Poco::File(mDir).createDirectories();
    }
    void TearDown() override {
        Poco::Logger& logger = Poco::Logger::get("zb.DocumentLoaderLegacy");
        logger.setChannel(mOldChannel);
        logger.setLevel(mOldLevel);
        // The argument makes the removal recursive; without it a directory that still holds the
        // written files could not be removed.
        Poco::File(mDir).remove(true);
    }

    // Returns the full path, ready to pass to a loader. The stream is closed when the function
    // returns, so the bytes are on disk before the caller opens the file.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = mDir + name;
        // Binary mode keeps newline bytes in archives from being translated on some platforms, and
        // truncation lets one name be reused for case after case.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        return path;
    }

    Poco::AutoPtr<RecordingChannel> mChannel;
    // Holds what SetUp found on the logger until TearDown puts it back.
    Poco::AutoPtr<Poco::Channel> mOldChannel;
    int mOldLevel = 0;
    std::string mDir;
};

// The control a child reference points at (the list keeps it alive).
ZBControl& Deref(const ZBControl::Ptr& pointer) {
    // The parameter is const, and copying the pointer gives access to the control for changes too.
    // The copy dies with this statement, so the result must not be used after the document that
    // owns the control is released, for instance by assigning a new import to the same variable.
    return *ZBControl::Ptr(pointer);
}

// A loader of its own whose documents work as without an application.
Loader L() {
    // Returned by value and used as a temporary in one expression, so no state of a loader carries
    // over from one import to the next.
    return Loader(ZBDocumentEnvironment::NoApplication());
}

// A layout of the given pages; each page is the inside of a tabpage element.
std::string Layout(const std::string& attributes, const std::string& pages) {
    // Both texts are pasted in as they are, without escaping. Callers must supply valid XML, and
    // Base64 for the attributes that the given version expects encoded.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><layout " + attributes + ">" + pages + "</layout>";
}

// One page named "p" (version 8: names are plain text) holding the given controls.
std::string OnePage(const std::string& controls,
                    const std::string& layoutAttributes = "version=\"8\" mode=\"1\"") {
    // Passing own layout attributes replaces the whole default, so a caller that only wants
    // another mode has to repeat the version. Control texts and key attributes are still Base64 at
    // version 8; only the names are plain.
    return Layout(layoutAttributes, "<tabpage name=\"p\">" + controls + "</tabpage>");
}

// Always hands settings over explicitly, so the stored settings of the environment do not
// influence these imports. Tests about stored settings call the loader's one-argument Import
// instead.
ZBDocument::Ptr Import(const std::string& text, const Settings& settings = Settings()) {
    return L().Import(text, settings);
}

ZBControl& Pager(const ZBDocument::Ptr& document) {
    // The root has the pager as its first child. Using at() makes an unexpectedly empty root fail
    // with an exception instead of undefined behaviour.
    return Deref(document->GetRoot()->GetChildren().at(0));
}

// The controls of the first page.
const ZBControl::ChildList& Controls(const ZBDocument::Ptr& document) {
    // Returns a reference to the list inside the document, not a copy, so the document must
    // outlive it. A layout without pages throws here.
    return Pager(document).GetChildren().at(0)->GetChildren();
}

ZBControl& First(const ZBDocument::Ptr& document) {
    return Deref(Controls(document).at(0));
}

// Flattens an address into "TYPE:value " per part, with a trailing space that the expected texts
// must include. A constant "/" followed by the page value reads "CONSTANT:/ VALUE:page ", and a
// part without a value reads "INDEX: ".
std::string Address(const ZBOSCMessageDesc& message) {
    std::string text;
    for (const ZBOSCMessagePart& part : message.GetPath())
        text += ZBMessagePartSource::ToString(part.type) + ":" + part.value + " ";
    return text;
}

// Writes "key=CONDITION " for each trigger in the order of the map, such as "x=ANY y=ANY ". No
// triggers give an empty text, which the tables use for messages that nothing sets off.
std::string Triggers(const ZBTriggerMap& triggers) {
    std::string text;
    for (const auto& [key, condition] : triggers)
        text += key + "=" + ZBTriggerCondition::ToString(condition) + " ";
    return text;
}

// Compiles (without running) every non-empty script of the subtree; the texts of the failures.
void CollectScriptErrors(ZBControl& control, std::vector<std::string>& errors, size_t& compiled) {
    // Controls without a script are skipped but their children are still visited. Both output
    // parameters are added to and never reset, so the caller starts them empty and at zero.
    if (!control.GetScript().empty()) {
        control.ReloadScript(false);
        // Counting lets a test tell "no errors" from "nothing was checked".
        ++compiled;
        // A status of -1 counts as no error here; any other value is recorded with the control's
        // name so a failure can be located.
        if (control.GetScriptRuntime().GetErrorStatus() != -1)
            errors.push_back(control.GetName() + ": " + control.GetScriptRuntime().GetErrorText());
    }
    for (const ZBControl::Ptr& child : control.GetChildren())
        CollectScriptErrors(Deref(child), errors, compiled);
}

// A syntax check of a bare text in a plain Lua state.
bool LuaCompiles(const std::string& text, std::string* error = nullptr) {
    // The state gets no libraries and no script API. That is enough because loading only parses,
    // so calls to functions such as sendOSC need not resolve.
    lua_State* state = luaL_newstate();
    const int status = luaL_loadbuffer(state, text.data(), text.size(), "script");
    // On failure the message lies on top of the Lua stack. It has to be copied before lua_close,
    // which frees the memory it points to.
    if (status != 0 && error != nullptr)
        *error = lua_tostring(state, -1);
    lua_close(state);
    return status == 0;
}

// --- Archives made by the tests

std::string PocoZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::ostringstream out;
    // The flag says the output can be seeked, so Poco may go back and fill in sizes and checksums
    // in the entry headers.
    Poco::Zip::Compress compress(out, true);
    for (const auto& [name, data] : entries) {
        std::istringstream in(data);
        // The Unix style makes "Set.sondrell/index.xml" a folder and a file on every platform,
        // whatever the native separator.
        compress.addFile(in, Poco::DateTime(), Poco::Path(name, Poco::Path::PATH_UNIX),
                         Poco::Zip::ZipCommon::CM_DEFLATE, Poco::Zip::ZipCommon::CL_NORMAL);
    }
    // Closing writes the central directory. Reading the text before this would give an archive
    // without its table of contents.
    compress.close();
    return out.str();
}

// Writes the low byte first, as the zip format demands, and drops bits above the sixteenth: 0x0102
// becomes the bytes 02 01.
void Put16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// The low half goes out first, so 0x04034b50 ends up as the bytes 50 4b 03 04, the "PK" mark of a
// local entry.
void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// One entry of a hand-made archive. Nothing ties the declared values to the stored bytes, so a
// test can change a single field after filling the rest correctly.
struct RawEntry {
    std::string name;
    std::string stored;  // the bytes as stored (already deflated for method 8)
    uint16_t method = 0; // 0 stored, 8 deflated
    // The checksum of the uncompressed data, also for deflated entries.
    uint32_t crc = 0;
    // Independent of the length of the stored bytes, which RawZip always measures itself for the
    // compressed size.
    uint32_t size = 0; // declared uncompressed size
};

// A zip archive written byte by byte, for names and sizes no archiver would write.
std::string RawZip(const std::vector<RawEntry>& entries) {
    std::string out;
    // The central directory grows in its own buffer while the entries are written, because it has
    // to follow the last entry in the file.
    std::string directory;
    for (const RawEntry& entry : entries) {
        // Taken before the entry's header is appended, since the directory must point to where
        // that header begins.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        // Writes the header in either of its two forms. They share the run from the needed version
        // to the extra length; the central one adds a field in front and the comment, disk,
        // attribute and offset fields behind. Field order and widths are fixed by the format, so
        // no line may be moved.
        auto header = [&](std::string& to, bool central) {
            Put32(to, central ? 0x02014b50 : 0x04034b50);
            if (central)
                Put16(to, 20);
            Put16(to, 20);
            Put16(to, 0);
            Put16(to, entry.method);
            Put16(to, 0);
            Put16(to, 0x21);
            Put32(to, entry.crc);
            Put32(to, static_cast<uint32_t>(entry.stored.size()));
            // The declared size goes out unchecked, which is how an entry of a few bytes can claim
            // to be nearly four gigabytes.
            Put32(to, entry.size);
            Put16(to, static_cast<uint32_t>(entry.name.size()));
            Put16(to, 0);
            if (central) {
                Put16(to, 0);
                Put16(to, 0);
                Put16(to, 0);
                Put32(to, 0);
                Put32(to, offset);
            }
            // The name follows the fixed fields in both forms, and no extra field or comment comes
            // after it, as the zero lengths written above announce.
            to += entry.name;
        };
        header(out, false);
        out += entry.stored;
        header(directory, true);
    }
    // Has to be read before the directory is appended; it is the directory's position that the end
    // record reports.
    const uint32_t start = static_cast<uint32_t>(out.size());
    out += directory;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    // The entry count is written twice, once for this disk and once for the whole archive, each
    // limited to 16 bits. The 5001 entries of the largest case fit.
    Put16(out, static_cast<uint32_t>(entries.size() & 0xFFFF));
    Put16(out, static_cast<uint32_t>(entries.size() & 0xFFFF));
    Put32(out, static_cast<uint32_t>(directory.size()));
    Put32(out, start);
    Put16(out, 0);
    return out;
}

// Builds a consistent uncompressed entry: right checksum, and equal stored and declared sizes.
// Tests that need a damaged one alter a field or a byte afterwards.
RawEntry Stored(const std::string& name, const std::string& data) {
    RawEntry entry;
    entry.name = name;
    entry.stored = data;
    entry.crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    entry.size = static_cast<uint32_t>(data.size());
    return entry;
}

// A raw deflate stream of `count` zero bytes (a few kilobytes per ten megabytes).
RawEntry ZeroBomb(const std::string& name, size_t count) {
    // Produces the zeros in blocks of one megabyte and keeps only the compressed result, so an
    // entry of 80 megabytes costs little memory. A count of zero still passes through the loop
    // once and gives a valid empty stream.
    RawEntry entry;
    entry.name = name;
    entry.method = 8;
    z_stream stream{};
    // The negative window size asks zlib for a raw stream without its own header and trailer,
    // which is what a zip entry holds.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> buffer(1 << 16);
    uLong crc = crc32(0, nullptr, 0);
    size_t left = count;
    int flush = Z_NO_FLUSH;
    do {
        const size_t chunk = std::min(left, zeros.size());
        stream.next_in = zeros.data();
        stream.avail_in = static_cast<uInt>(chunk);
        // The checksum covers the zeros themselves, not the compressed bytes, and must see the
        // same chunks that go into the stream.
        crc = crc32(crc, zeros.data(), static_cast<uInt>(chunk));
        left -= chunk;
        // Finishing is requested only together with the last chunk; asking for it earlier would
        // end the stream with zeros still to come.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled buffer means deflate may hold more output, so it is called again
        // with the same flush value until it leaves room.
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            // Only the filled part of the buffer is appended: its size less the room that is left.
            entry.stored.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    entry.crc = static_cast<uint32_t>(crc);
    entry.size = static_cast<uint32_t>(count);
    return entry;
}

// --- Tables and formatter

TEST(LegacyTables, ColoursKindsStatusesAndTypes) {
    struct ColorCase {
        const char* name;
        v::ColorRGBA color;
    };
    // The last two rows fix the fallback: a name in other case, such as "Red", or an empty one
    // gives white, the same colour as "gray".
    const ColorCase colors[] = {
        {"red", {1.0f, 0.16f, 0.11f, 1.0f}},     {"green", {0.46f, 0.8f, 0.15f, 1.0f}},
        {"blue", {0.0f, 0.77f, 0.66f, 1.0f}},    {"yellow", {1.0f, 0.93f, 0.0f, 1.0f}},
        {"purple", {0.67f, 0.5f, 0.67f, 1.0f}},  {"gray", {1.0f, 1.0f, 1.0f, 1.0f}},
        {"orange", {0.98f, 0.63f, 0.11f, 1.0f}}, {"brown", {0.51f, 0.4f, 0.28f, 1.0f}},
        {"pink", {1.0f, 0.02f, 0.95f, 1.0f}},    {"Red", {1.0f, 1.0f, 1.0f, 1.0f}},
        {"", {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const ColorCase& c : colors) {
        const v::ColorRGBA got = L().GetColor(c.name);
        // Compared exactly, without a tolerance, because the loader is expected to return these
        // very constants and not computed values.
        EXPECT_TRUE(got.r == c.color.r && got.g == c.color.g && got.b == c.color.b && got.a == c.color.a)
            << c.name;
    }
    EXPECT_EQ(L().GetKind("labelh"), 0);
    // Unknown names and names in other case yield 0, the same number as "labelh", so an
    // unrecognised control type turns into a label. The "knob" row of the control kinds test shows
    // this on a whole import.
    EXPECT_EQ(L().GetKind("push"), 6);
    EXPECT_EQ(L().GetKind("multixy"), 19);
    EXPECT_EQ(L().GetKind("knob"), 0);
    EXPECT_EQ(L().GetKind("Push"), 0);
    // Types without a status of their own, from 3 to 5 and from 10 on, give 0, up to the largest
    // 32-bit number. Callers can take 0 as "no MIDI message".
    const std::pair<uint32_t, int> statuses[] = {{0, 0xB0}, {1, 0x90}, {2, 0xC0}, {3, 0},
                                                 {4, 0},    {5, 0},    {6, 0xA0}, {7, 0xD0},
                                                 {8, 0xE0}, {9, 0xF0}, {10, 0},   {4294967295u, 0}};
    for (const auto& [type, status] : statuses)
        EXPECT_EQ(L().GetStatus(type), status) << type;
    EXPECT_EQ(L().GetControlType(9), ZBControlType::ENCODER);
    EXPECT_EQ(L().GetControlType(15), ZBControlType::GRID);
    EXPECT_EQ(L().GetControlType(19), ZBControlType::XY);
    // Numbers outside the table, on either side, end up as BOX.
    EXPECT_EQ(L().GetControlType(20), ZBControlType::BOX);
    EXPECT_EQ(L().GetControlType(-1), ZBControlType::BOX);
}

TEST(LegacyTables, FormatterAndLuaQuoting) {
    // Shows the three placeholders at once: text, a float with six decimals and a 64-bit integer.
    EXPECT_EQ(Loader::Format("osc_lut['%s'] = {%hf,%?d}\n", {std::string("/a"), 1.0f, int64_t{3}}),
              "osc_lut['/a'] = {1.000000,3}\n");
    // A substituted text is not scanned again, so the "%s" inside the argument stays. A doubled
    // percent sign becomes one, which lets a template carry "%02d" through to the Lua code.
    EXPECT_EQ(Loader::Format("%%02d %s %%", {std::string("x%sy")}), "%02d x%sy %");
    // Not-a-number is written as an expression that Lua evaluates to that value, because a bare
    // "nan" would be read there as the name of a variable.
    EXPECT_EQ(Loader::Format("%hf %hf", {-0.5f, std::numeric_limits<float>::quiet_NaN()}), "-0.500000 (0/0)");
    // Placeholders without an argument become empty text instead of failing.
    EXPECT_EQ(Loader::Format("%s and %?d", {}), " and ");
    // The newline is written with all three digits. With a shorter escape, the "1" that follows
    // would be read as part of the number; "\0101" is a newline and then "1".
    EXPECT_EQ(Loader::LuaQuote("it's \\ \"x\"\n1"), "it\\'s \\\\ \\\"x\\\"\\0101");
    // A quoted text is one literal that keeps its bytes, whatever it holds.
    const std::string hostile = "'] = 1 os.exit() --\n\x01]]";
    std::string error;
    EXPECT_TRUE(LuaCompiles("local t = '" + Loader::LuaQuote(hostile) + "'", &error)) << error;
}

// --- Generated scripts

TEST(LegacyScripts, FixedTextsAndTheirParts) {
    EXPECT_EQ(
        Loader::RootUpdateScript(true, false),
        "local pingDelay = 1000\nlocal pingLast  = 0\nfunction sendPing()\n  local now = getMillis()\n  "
        "if(now - pingLast > pingDelay) then\n    pingLast = now\n    sendOSC('/ping')\n  end\nend\n\n"
        "function update()\n  sendPing()\nend");
    // Searching backwards from position 0 can only match at the start, so this is a "begins with"
    // check.
    EXPECT_EQ(Loader::RootUpdateScript(false, true).rfind("function sendAccelerometer()", 0), 0u);
    EXPECT_NE(Loader::RootUpdateScript(false, true).find("  sendAccelerometer()\nend"), std::string::npos);
    EXPECT_EQ(Loader::TimeScript(false).rfind("local seconds = false\n", 0), 0u);
    EXPECT_NE(Loader::TimeScript(true).find("string.format('%02d:%02d:%02d', t[1], t[2], t[3])"),
              std::string::npos);
    EXPECT_NE(Loader::BatteryScript().find("tostring(t) .. '%'"), std::string::npos);
    // The table lines are pasted into the body of the function, indented by two spaces and ahead
    // of the code that reads the message.
    EXPECT_NE(Loader::MIDIPageScript("midi_lut['176-1-0'] = 1\n")
                  .find("  midi_lut['176-1-0'] = 1\n\n  local message"),
              std::string::npos);
    // The second argument selects which byte of the message holds the colour index: 2 leads to
    // msg[2], and note or controller entries use 3.
    const std::string color = Loader::MIDIColorScript("msg[1] == 192", 2);
    EXPECT_NE(color.find("if(msg[1] == 192) then"), std::string::npos);
    EXPECT_NE(color.find("local index = msg[2]"), std::string::npos);
    EXPECT_NE(color.find("Color(1.,.16,.11)"), std::string::npos);
    EXPECT_NE(color.find("Color(1.,.02,.95)"), std::string::npos);

    const std::string scripts[] = {
        Loader::VibrateScript(),
        Loader::RootUpdateScript(true, true),
        Loader::OSCPageScript("osc_lut['/a'] = {1.000000,0}\n"),
        Loader::MIDIPageScript("midi_lut['144-60-127'] = 1\n"),
        Loader::PageValueChangedScript("midi_lut[0] = {144,60,127}\n", "osc_lut[1] = {'/b',0.500000}\n"),
        Loader::TimeScript(true),
        Loader::TimeScript(false),
        Loader::BatteryScript(),
        Loader::MIDIColorScript("(msg[1] == 144 and msg[2] == 60)", 3),
        Loader::OSCColorScript(),
        Loader::MultiPushCellScript(),
        Loader::MultiPushGroupScript()};
    // Checks the syntax only, with small sample table lines in the places where an import would
    // insert its own.
    for (const std::string& script : scripts) {
        std::string error;
        EXPECT_TRUE(LuaCompiles(script, &error)) << error << "\n" << script;
    }
}

// --- The import as a whole

TEST_F(LegacyTest, PagesAndPageSwitching) {
    {
        // Even a layout without pages gets its pager, but nothing that would switch pages.
        ZBDocument::Ptr document = Import(Layout("version=\"8\"", ""));
        ASSERT_FALSE(document.isNull());
        ASSERT_EQ(document->GetRoot()->GetChildren().size(), 1u);
        ZBControl& pager = Pager(document);
        EXPECT_EQ(pager.GetType(), ZBControlType::PAGER);
        EXPECT_EQ(pager.GetName(), "pager1");
        EXPECT_FALSE(pager.GetPropertyBool("tabLabels", true));
        EXPECT_FALSE(pager.GetPropertyBool("grabFocus", true));
        EXPECT_TRUE(pager.GetOSCMessages().empty());
        EXPECT_TRUE(pager.GetScript().empty());
        EXPECT_TRUE(document->GetRoot()->GetScript().empty());
        EXPECT_TRUE(mChannel->Has("Done Loading"));
    }
    {
        ZBDocument::Ptr document = Import(Layout("version=\"8\"", "<tabpage name=\"only\"/>"));
        ZBControl& pager = Pager(document);
        ASSERT_EQ(pager.GetChildren().size(), 1u);
        ZBControl& page = Deref(pager.GetChildren()[0]);
        EXPECT_EQ(page.GetType(), ZBControlType::GROUP);
        EXPECT_EQ(page.GetName(), "only");
        EXPECT_FALSE(page.GetPropertyBool("interactive", true));
        EXPECT_EQ(page.GetPropertyColor("tabColorOff", {}).r, 0.25f);
        EXPECT_EQ(page.GetPropertyColor("tabColorOn", {}).r, 0.5f);
        // One page leaves nothing to switch to, so neither messages nor a script are made.
        EXPECT_TRUE(pager.GetOSCMessages().empty());
        EXPECT_TRUE(pager.GetScript().empty());
    }
    {
        // Names 1 and 2: one receive message per page, the /page send message, the OSC script only.
        ZBDocument::Ptr document =
            Import(Layout("version=\"8\"", "<tabpage name=\"1\"/><tabpage name=\"2\"/>"));
        ZBControl& pager = Pager(document);
        // Two receive messages, one for each page name, and after them the single send message.
        ASSERT_EQ(pager.GetOSCMessages().size(), 3u);
        EXPECT_EQ(Address(*pager.GetOSCMessages()[0]), "CONSTANT:/1 ");
        EXPECT_FALSE(pager.GetOSCMessages()[0]->IsSend());
        EXPECT_TRUE(pager.GetOSCMessages()[0]->IsReceive());
        EXPECT_EQ(Address(*pager.GetOSCMessages()[1]), "CONSTANT:/2 ");
        const ZBOSCMessageDesc& send = *pager.GetOSCMessages()[2];
        EXPECT_EQ(Address(send), "CONSTANT:/ VALUE:page ");
        // The range 1 to 2 matches the page names, so one message can announce either page by
        // sending "/1" or "/2". This works only because the names are the numbers counting up from
        // 1.
        EXPECT_EQ(send.GetPath()[1].scaleMin, 1.0f);
        EXPECT_EQ(send.GetPath()[1].scaleMax, 2.0f);
        EXPECT_TRUE(send.IsSend());
        EXPECT_FALSE(send.IsReceive());
        EXPECT_EQ(Triggers(send.GetTriggers()), "page=ANY ");
        EXPECT_NE(pager.GetScript().find("function onReceiveOSC"), std::string::npos);
        // The send message already reports page changes, so no value-changed handler is generated,
        // and without MIDI pages there is no MIDI handler either.
        EXPECT_EQ(pager.GetScript().find("onValueChanged"), std::string::npos);
        EXPECT_EQ(pager.GetScript().find("onReceiveMIDI"), std::string::npos);
    }
    {
        // Names A and B: no send message, but the value-changed script with empty tables.
        ZBDocument::Ptr document =
            Import(Layout("version=\"8\"", "<tabpage name=\"A\"/><tabpage name=\"B\"/>"));
        ZBControl& pager = Pager(document);
        EXPECT_EQ(pager.GetOSCMessages().size(), 2u);
        // Names that are not consecutive numbers cannot be sent through a scaled value, so the
        // script takes over. Its tables are empty here since no page has a custom address or a
        // MIDI message.
        EXPECT_NE(pager.GetScript().find(
                      "function onValueChanged(key)\n\n  local midi_lut = {}\n  \n  local osc_lut = "
                      "{}\n  \n"),
                  std::string::npos);
    }
    {
        // A custom address, MIDI pages (type 9 and 4 contribute nothing), Base64 names from version 13.
        const std::string pages = "<tabpage name=\"" + v::Base64Encode("One") + "\" osc_cs=\"" +
                                  v::Base64Encode("/go'one") +
                                  "\" scalet=\"0.5\" midi_type=\"1\" midi_channel=\"2\" "
                                  "midi_data1=\"60\" midi_data2t=\"127\"/>"
                                  "<tabpage name=\"" +
                                  v::Base64Encode("Two") +
                                  "\" midi_type=\"8\" midi_channel=\"0\" "
                                  "midi_data1=\"8192\"/>"
                                  "<tabpage name=\"" +
                                  v::Base64Encode("Three") +
                                  "\" midi_type=\"9\"/>"
                                  "<tabpage name=\"" +
                                  v::Base64Encode("Four") + "\" midi_type=\"4\"/>";
        ZBDocument::Ptr document = Import(Layout("version=\"13\"", pages));
        ZBControl& pager = Pager(document);
        ASSERT_EQ(pager.GetChildren().size(), 4u);
        EXPECT_EQ(pager.GetChildren()[0]->GetName(), "One");
        // Four messages for the page names plus one for the custom address, which comes right
        // behind the name of its own page.
        ASSERT_EQ(pager.GetOSCMessages().size(), 5u);
        EXPECT_EQ(Address(*pager.GetOSCMessages()[1]), "CONSTANT:/go'one ");
        ASSERT_EQ(pager.GetOSCMessages()[1]->GetArguments().size(), 1u);
        EXPECT_EQ(pager.GetOSCMessages()[1]->GetArguments()[0].value, "1");
        ASSERT_EQ(pager.GetMIDIMessages().size(), 2u);
        EXPECT_FALSE(pager.GetMIDIMessages()[0]->IsSend());
        // Type 1 is a note with status 0x90, and the channel counts from 1, so channel 2 gives
        // 0x91. The last byte comes from midi_data2t.
        EXPECT_EQ(pager.GetMIDIMessages()[0]->GetMessage().GetBytes(), (std::vector<uint8_t>{0x91, 60, 127}));
        // The pitch bend value is split into two groups of seven bits, low group first: 8192 is 64
        // times 128 plus 0, hence 0 and 64. Channel 0 is accepted and stays the first channel.
        EXPECT_EQ(pager.GetMIDIMessages()[1]->GetMessage().GetBytes(), (std::vector<uint8_t>{0xE0, 0, 64}));
        const std::string script = pager.GetScript();
        // Receiving looks up the address and finds the value to match and the page index. The
        // quote in the address has to be escaped, or it would end the Lua string.
        EXPECT_NE(script.find("osc_lut['/go\\'one'] = {0.500000,0}\n"), std::string::npos);
        // Sending uses the opposite direction: the page index leads to the address and the value
        // to send.
        EXPECT_NE(script.find("osc_lut[0] = {'/go\\'one',0.500000}\n"), std::string::npos);
        // The key joins the three message bytes in decimal, 145 being 0x91, and leads to the page
        // index.
        EXPECT_NE(script.find("midi_lut['145-60-127'] = 0\n"), std::string::npos);
        EXPECT_NE(script.find("midi_lut['224-0-64'] = 1\n"), std::string::npos);
        EXPECT_NE(script.find("midi_lut[0] = {145,60,127}\n"), std::string::npos);
        // Page indices count from 0, so 2 and 3 are the pages "Three" and "Four", whose message
        // types yield no entry.
        EXPECT_EQ(script.find("midi_lut[2]"), std::string::npos);
        EXPECT_EQ(script.find("midi_lut[3]"), std::string::npos);
        std::string error;
        EXPECT_TRUE(LuaCompiles(script, &error)) << error;
    }
}

TEST_F(LegacyTest, DocumentSizeByModeAndOrientation) {
    struct Case {
        const char* attributes;
        float width;
        float height;
    };
    // Measured on a new document instead of written as numbers, because an unknown mode is
    // expected to leave the size as a new document has it.
    const ZBControl::Point fresh = ZBDocument().GetSize();
    // The "horizontal" attribute gives the swapped pair: mode 0 is 480 x 320 without it and 320 x
    // 480 with it. The word is matched with its case, so "Horizontal" counts as absent. In the
    // last row w and h are exchanged, so the huge h becomes the width and is capped at a million,
    // while the unreadable w ends as the smallest height.
    const Case cases[] = {
        {"mode=\"0\"", 480, 320},
        {"mode=\"0\" orientation=\"horizontal\"", 320, 480},
        {"", 1024, 768},
        {"mode=\"2\"", 568, 320},
        {"mode=\"3\" w=\"300\" h=\"500\"", 500, 300},
        {"mode=\"3\" w=\"300\" h=\"500\" orientation=\"horizontal\"", 300, 500},
        {"mode=\"3\" w=\"300\" h=\"500\" orientation=\"Horizontal\"", 500, 300},
        {"mode=\"7\"", fresh.x, fresh.y},
        {"mode=\"7\" orientation=\"horizontal\"", fresh.y, fresh.x},
        {"mode=\"3\" w=\"nan\" h=\"1e30\"", 1.0e6f, 10}, // the root's minimum size
    };
    for (const Case& c : cases) {
        ZBDocument::Ptr document = Import(Layout(c.attributes, "<tabpage name=\"1\"/>"));
        ASSERT_FALSE(document.isNull()) << c.attributes;
        EXPECT_EQ(document->GetSize().x, c.width) << c.attributes;
        EXPECT_EQ(document->GetSize().y, c.height) << c.attributes;
        // The pager spans the full width that was settled on, also after clamping.
        EXPECT_EQ(Pager(document).GetFrame().w, document->GetSize().x) << c.attributes;
    }
}

// Attributes starting with li_ describe a tab that is off, those starting with la_ the active one.
// The first page sets colours and sizes, the second only texts, so fallbacks and precedence show
// up side by side.
TEST_F(LegacyTest, TabLabelsFromVersionSixteen) {
    const std::string pages = "<tabpage name=\"" + v::Base64Encode("1") +
                              "\" li_c=\"red\" li_b=\"true\" li_s=\"20\" "
                              "la_c=\"blue\" la_b=\"1\" la_s=\"30\" li_t=\"" +
                              v::Base64Encode("off") +
                              "\"/>"
                              "<tabpage name=\"" +
                              v::Base64Encode("2") + "\" la_t=\"" + v::Base64Encode("on") + "\" li_t=\"" +
                              v::Base64Encode("off") + "\"/>";
    ZBDocument::Ptr document = Import(Layout("version=\"16\"", pages));
    ZBControl& pager = Pager(document);
    ZBControl& first = Deref(pager.GetChildren()[0]);
    EXPECT_EQ(first.GetPropertyColor("textColorOff", {}).g, 0.16f);
    // The tab's background is its text colour darkened: red has 1.0 in its first part, and 0.15 of
    // that is left for the off state. The opacity is not scaled.
    EXPECT_FLOAT_EQ(first.GetPropertyColor("tabColorOff", {}).r, 0.15f);
    EXPECT_EQ(first.GetPropertyColor("tabColorOff", {}).a, 1.0f);
    // The active state keeps a quarter, here of blue's green part of 0.77.
    EXPECT_FLOAT_EQ(first.GetPropertyColor("tabColorOn", {}).g, 0.77f * 0.25f);
    // Without a text for the active state the off text is used; the second page has both, and
    // there the active one wins.
    EXPECT_EQ(first.GetPropertyString("tabLabel", ""), "off");
    EXPECT_EQ(pager.GetChildren()[1]->GetPropertyString("tabLabel", ""), "on");
    EXPECT_TRUE(pager.GetPropertyBool("tabLabels", false));
    // The last page has no sizes: 14 wins over the first page's.
    EXPECT_EQ(pager.GetPropertyInt("textSizeOff", 0), 14);
    EXPECT_EQ(pager.GetPropertyInt("textSizeOn", 0), 14);

    // Version 15 ignores them.
    ZBDocument::Ptr older =
        Import(Layout("version=\"15\"", "<tabpage name=\"" + v::Base64Encode("1") +
                                            "\" li_c=\"red\" li_s=\"20\" li_t=\"eA==\"/>"));
    // The colour attribute has no effect at this version, so the text colour stays white, and
    // labels remain switched off.
    EXPECT_EQ(Pager(older).GetChildren()[0]->GetPropertyColor("textColorOff", {}).g, 1.0f);
    EXPECT_FALSE(Pager(older).GetPropertyBool("tabLabels", true));
}

// While a layout is imported its controls answer as loading in the editor, even while the
// application plays: the scripts it sets are kept, not run. The document then answers the
// environment its loader was handed, and that environment stays as it was.
TEST_F(LegacyTest, AnImportKeepsItsScriptsUnrunAndLeavesTheDocumentInItsEnvironment) {
    // This environment does not report itself as loading, so whatever loading state the controls
    // see during the import must come from the loader and not from here.
    TestEnvironment playing(nullptr, false);
    Loader loader(playing);
    Settings settings;
    settings.oscVibrate = true;
    ZBDocument::Ptr document = loader.Import(Layout("", ""), settings);
    ASSERT_EQ(document->GetRoot()->GetScript(), Loader::VibrateScript());
    // Still dirty means the script was set but has not been run.
    EXPECT_TRUE(document->GetRoot()->GetScriptRuntime().IsDirty());
    const ZBControlEnvironment& environment = document->GetRoot()->GetEnvironment();
    EXPECT_FALSE(environment.IsLoading());
    EXPECT_FALSE(environment.IsEditorShown());
    EXPECT_EQ(&environment, &document->GetEnvironment());
    // Compared by address: the document has to answer the very environment given to the loader,
    // not a copy or the one used during the import.
    EXPECT_EQ(&environment, &playing);
    EXPECT_FALSE(playing.IsLoading());
    // The process-wide loader makes its documents as without an application.
    EXPECT_EQ(&Import(Layout("", ""))->GetEnvironment(), &ZBDocumentEnvironment::NoApplication());
}

TEST_F(LegacyTest, RootScriptsFollowTheSettings) {
    Settings settings;
    settings.oscVibrate = true;
    settings.oscPing = true;
    ZBDocument::Ptr document = Import(Layout("", ""), settings);
    // The vibrate part stands first and the update part is appended to it; ping and accelerometer
    // share one update function, so they are switched by flags instead of being two scripts.
    EXPECT_EQ(document->GetRoot()->GetScript(),
              Loader::VibrateScript() + Loader::RootUpdateScript(true, false));
    // Starting from fresh settings keeps the flags of the first half from adding their parts to
    // the second.
    settings = Settings();
    settings.oscAccelerometer = true;
    document = Import(Layout("", ""), settings);
    EXPECT_EQ(document->GetRoot()->GetScript(), Loader::RootUpdateScript(false, true));
}

// Without settings of its own, an import reads them from the store of the environment its loader
// was handed; each loader its own.
TEST_F(LegacyTest, ImportReadsTheSettingsOfItsLoadersEnvironment) {
    EXPECT_EQ(L().Import(Layout("", ""))->GetRoot()->GetScript(), "");
    ZBTestEnvironment settings;
    ZBTestEnvironment other;
    Loader loader(settings);
    Loader plain(other);
    // Imported once before the store is filled and once after, with the same loader, which shows
    // that the settings are read at each import and not when the loader is made.
    EXPECT_EQ(loader.Import(Layout("", ""))->GetRoot()->GetScript(), "");
    settings.Config().SetBool("import.osc.vibrate", true);
    settings.Config().SetBool("import.osc.ping", true);
    ZBDocument::Ptr imported = loader.Import(Layout("", ""));
    EXPECT_EQ(imported->GetRoot()->GetScript(),
              Loader::VibrateScript() + Loader::RootUpdateScript(true, false));
    EXPECT_EQ(&imported->GetEnvironment(), &settings);
    // The second loader and the one without an application see nothing of the values stored in the
    // first environment.
    EXPECT_EQ(plain.Import(Layout("", ""))->GetRoot()->GetScript(), "");
    EXPECT_EQ(L().Import(Layout("", ""))->GetRoot()->GetScript(), "");
}

// --- Control kinds

struct KindCase {
    const char* type;
    const char* attributes;
    // Decides whether the layout gets the "horizontal" attribute; without it controls are turned,
    // which changes frames and orientations.
    bool horizontal;
    ZBControlType::Type controlType;
    int32_t orientation;
    size_t oscMessages;
    const char* oscTriggers;  // of the first OSC message
    const char* oscArguments; // values of the first OSC message's arguments
    size_t midiMessages;
    const char* midiTriggers; // of the first MIDI message
};

TEST_F(LegacyTest, EveryKindBecomesItsControl) {
    // Three entries under different keys, so the number of messages shows which keys a kind uses:
    // a label or led takes only x, a push x and z, an xy pad all three, and the time and battery
    // labels none.
    const std::string midi =
        "<midi var=\"x\" type=\"0\" channel=\"1\" data1=\"7\" data2f=\"0\" data2t=\"127\"/>"
        "<midi var=\"y\" type=\"0\" channel=\"1\" data1=\"8\" data2f=\"0\" data2t=\"127\"/>"
        "<midi var=\"z\" type=\"1\" channel=\"1\" data1=\"9\" data2f=\"0\" data2t=\"127\"/>";
    // For a push, sp="false" leaves only FALL, sr="false" only RISE, and both together leave no
    // trigger; a toggle ignores them. An encoder is set off by x but sends y. Inverting a fader
    // turns its orientation to the opposite side instead of setting a flag. In a turned layout an
    // xy pad sends y before x unless rev_xy is set.
    const KindCase cases[] = {
        {"labelh", "", true, ZBControlType::LABEL, 0, 1, "", "text", 1, "text=ANY "},
        {"labelv", "", true, ZBControlType::LABEL, 1, 1, "", "text", 1, "text=ANY "},
        {"labelh", "", false, ZBControlType::LABEL, 3, 1, "", "text", 1, "text=ANY "},
        {"knob", "", false, ZBControlType::LABEL, 3, 1, "", "text", 1, "text=ANY "},
        {"timeh", "", true, ZBControlType::LABEL, 0, 0, "", "", 0, ""},
        {"batteryv", "", false, ZBControlType::LABEL, 0, 0, "", "", 0, ""},
        {"push", "", true, ZBControlType::BUTTON, 0, 1, "x=ANY ", "x", 2, "x=ANY "},
        {"push", "sp=\"false\"", true, ZBControlType::BUTTON, 0, 1, "x=FALL ", "x", 2, "x=FALL "},
        {"push", "sr=\"false\"", true, ZBControlType::BUTTON, 0, 1, "x=RISE ", "x", 2, "x=RISE "},
        {"push", "sp=\"false\" sr=\"false\"", true, ZBControlType::BUTTON, 0, 1, "", "x", 2, ""},
        {"push", "velocity_invert=\"true\"", true, ZBControlType::BUTTON, 2, 1, "x=ANY ", "x", 2, "x=ANY "},
        {"toggle", "sp=\"false\" sr=\"false\"", true, ZBControlType::BUTTON, 0, 1, "x=ANY ", "x", 2,
         "x=ANY "},
        {"led", "", true, ZBControlType::BUTTON, 0, 1, "x=ANY ", "x", 1, "x=ANY "},
        {"encoder", "", true, ZBControlType::ENCODER, 0, 1, "x=ANY ", "y", 2, "x=ANY y=ANY "},
        {"rotaryh", "", true, ZBControlType::RADIAL, 1, 1, "x=ANY ", "x", 2, "x=ANY "},
        {"rotaryv", "", true, ZBControlType::RADIAL, 0, 1, "x=ANY ", "x", 2, "x=ANY "},
        {"rotaryv", "", false, ZBControlType::RADIAL, 3, 1, "x=ANY ", "x", 2, "x=ANY "},
        {"rotaryh", "", false, ZBControlType::RADIAL, 0, 1, "x=ANY ", "x", 2, "x=ANY "},
        {"faderh", "", true, ZBControlType::FADER, 1, 1, "x=ANY ", "x", 2, "x=ANY "},
        {"faderh", "inverted=\"1\"", true, ZBControlType::FADER, 3, 1, "x=ANY ", "x", 2, "x=ANY "},
        {"faderv", "", true, ZBControlType::FADER, 2, 1, "x=ANY ", "x", 2, "x=ANY "},
        {"faderv", "inverted=\"1\"", true, ZBControlType::FADER, 0, 1, "x=ANY ", "x", 2, "x=ANY "},
        {"faderv", "", false, ZBControlType::FADER, 1, 1, "x=ANY ", "x", 2, "x=ANY "},
        {"faderv", "inverted=\"1\"", false, ZBControlType::FADER, 3, 1, "x=ANY ", "x", 2, "x=ANY "},
        {"faderh", "", false, ZBControlType::FADER, 0, 1, "x=ANY ", "x", 2, "x=ANY "},
        {"faderh", "inverted=\"1\"", false, ZBControlType::FADER, 2, 1, "x=ANY ", "x", 2, "x=ANY "},
        {"xy", "", true, ZBControlType::XY, 1, 1, "x=ANY y=ANY ", "x y", 3, "x=ANY y=ANY "},
        {"xy", "inverted_x=\"1\"", true, ZBControlType::XY, 2, 1, "x=ANY y=ANY ", "x y", 3, "x=ANY y=ANY "},
        {"xy", "inverted_x=\"1\" inverted_y=\"1\"", true, ZBControlType::XY, 3, 1, "x=ANY y=ANY ", "x y", 3,
         "x=ANY y=ANY "},
        {"xy", "inverted_y=\"1\"", true, ZBControlType::XY, 0, 1, "x=ANY y=ANY ", "x y", 3, "x=ANY y=ANY "},
        {"xy", "", false, ZBControlType::XY, 0, 1, "x=ANY y=ANY ", "y x", 3, "x=ANY y=ANY "},
        {"xy", "rev_xy=\"1\"", false, ZBControlType::XY, 0, 1, "x=ANY y=ANY ", "x y", 3, "x=ANY y=ANY "},
        {"xy", "inverted_y=\"1\"", false, ZBControlType::XY, 3, 1, "x=ANY y=ANY ", "y x", 3, "x=ANY y=ANY "},
        {"multifaderh", "number=\"4\"", true, ZBControlType::GRID, 1, 1, "x=ANY ", "x", 0, ""},
        {"multitoggle", "number_x=\"2\" number_y=\"3\"", true, ZBControlType::GRID, 0, 1, "x=ANY ", "x", 0,
         ""},
        {"multipush", "", true, ZBControlType::GRID, 0, 1, "x=ANY ", "x", 0, ""},
        {"multixy", "", true, ZBControlType::GROUP, 0, 0, "", "", 0, ""},
    };
    for (const KindCase& c : cases) {
        // Added to each check below, since a failing line number alone would not say which row was
        // at work.
        const std::string trace =
            std::string(c.type) + " " + c.attributes + (c.horizontal ? " horizontal" : " vertical");
        // The multi kinds get no MIDI entries here, as theirs are keyed by cell, and their
        // addresses have another form; both are covered by the test for multi controls.
        const bool multi = std::string(c.type).rfind("multi", 0) == 0;
        const std::string control = std::string("<control name=\"c\" type=\"") + c.type +
                                    "\" x=\"10\" y=\"20\" w=\"100\" "
                                    "h=\"50\" color=\"red\" " +
                                    c.attributes + ">" + (multi ? "" : midi) + "</control>";
        ZBDocument::Ptr document =
            Import(OnePage(control, std::string("version=\"8\" mode=\"0\"") +
                                        (c.horizontal ? " orientation=\"horizontal\"" : "")));
        ASSERT_FALSE(document.isNull()) << trace;
        ASSERT_EQ(Controls(document).size(), 1u) << trace;
        ZBControl& converted = First(document);
        EXPECT_EQ(converted.GetType(), c.controlType) << trace;
        EXPECT_EQ(converted.GetName(), "c") << trace;
        EXPECT_EQ(converted.GetColor().g, 0.16f) << trace;
        // A GROUP, which only multixy becomes, has no orientation worth comparing.
        if (converted.GetType() != ZBControlType::GROUP) {
            EXPECT_EQ(converted.GetOrientation(), c.orientation) << trace;
        }
        ASSERT_EQ(converted.GetOSCMessages().size(), c.oscMessages) << trace;
        if (c.oscMessages > 0) {
            const ZBOSCMessageDesc& osc = *converted.GetOSCMessages()[0];
            EXPECT_EQ(Triggers(osc.GetTriggers()), c.oscTriggers) << trace;
            std::string arguments;
            for (const ZBOSCMessagePart& part : osc.GetArguments())
                arguments += (arguments.empty() ? "" : " ") + part.value;
            EXPECT_EQ(arguments, c.oscArguments) << trace;
            if (!multi) {
                // The address follows the names at run time, as "/page/control", so renaming
                // either one changes it.
                EXPECT_EQ(Address(osc), "CONSTANT:/ PROPERTY:parent.name CONSTANT:/ PROPERTY:name ") << trace;
            }
        }
        ASSERT_EQ(converted.GetMIDIMessages().size(), c.midiMessages) << trace;
        if (c.midiMessages > 0) {
            EXPECT_EQ(Triggers(converted.GetMIDIMessages()[0]->GetTriggers()), c.midiTriggers) << trace;
        }
        // Frames: kept in a horizontal layout, rotated into a 480 x 320 one otherwise.
        const v::Rectangle<float> frame = converted.GetFrame();
        if (c.horizontal && converted.GetType() == ZBControlType::LABEL) {
            EXPECT_TRUE(frame.x == 10 && frame.y == 20 && frame.w == 100 && frame.h == 50) << trace;
        }
        if (!c.horizontal && converted.GetType() == ZBControlType::LABEL) {
            // Turning exchanges width and height, makes the old y the new x, and measures the new
            // y from the far side: 280 - (10 + 100) = 170.
            EXPECT_TRUE(frame.x == 20 && frame.y == 170 && frame.w == 50 && frame.h == 100) << trace;
        }
    }
}

// Settles the smaller properties of single kinds. The document variable is assigned anew for each
// part, so references from one part are not used in the next.
TEST_F(LegacyTest, KindDetails) {
    // Labels: texts, sizes and the MIDI text message with its range forced to 0..1.
    ZBDocument::Ptr document = Import(OnePage(
        "<control name=\"l\" type=\"labelh\" text=\"" + v::Base64Encode("Hi") +
        "\" size=\"20\" background=\"false\">"
        "<midi var=\"x\" type=\"0\" channel=\"0\" data1=\"3\" data2f=\"0\" data2t=\"100\"/></control>"
        "<control name=\"t\" type=\"timev\" seconds=\"true\"/><control name=\"b\" type=\"batteryh\"/>"));
    const auto& controls = Controls(document);
    EXPECT_EQ(controls[0]->GetValueString("text"), "Hi");
    EXPECT_EQ(controls[0]->GetPropertyInt("textSize", 0), 20);
    EXPECT_FALSE(controls[0]->GetPropertyBool("background", true));
    // No colour attribute was given, so this is the white fallback.
    EXPECT_EQ(controls[0]->GetPropertyColor("textColor", {}).r, 1.0f);
    EXPECT_EQ(controls[0]->GetOSCMessages()[0]->GetArguments()[0].conversion, ValueType::STRING);
    // A label only shows text, so its OSC and MIDI messages receive and never send.
    EXPECT_FALSE(controls[0]->GetOSCMessages()[0]->IsSend());
    EXPECT_EQ(controls[0]->GetMIDIMessages()[0]->GetValues()[ZBMIDIMessageDesc::DATA2].scaleMax, 1u);
    EXPECT_FALSE(controls[0]->GetMIDIMessages()[0]->IsSend());
    // The import fills in a text to show before the script has run for the first time.
    EXPECT_EQ(controls[1]->GetValueString("text"), "00:00:00");
    EXPECT_EQ(controls[1]->GetScript(), Loader::TimeScript(true));
    EXPECT_EQ(controls[2]->GetValueString("text"), "100%");
    EXPECT_EQ(controls[2]->GetScript(), Loader::BatteryScript());

    // Faders and rotaries: centred default, response, fader grid.
    document =
        Import(OnePage("<control name=\"f\" type=\"faderh\" centered=\"true\" response=\"relative\"/>"
                       "<control name=\"r\" type=\"rotaryh\" inverted=\"true\" response=\"Relative\"/>"));
    ZBControl& fader = Deref(Controls(document)[0]);
    EXPECT_EQ(fader.GetValueMap().at("x").GetFloat(ValueField::DEFAULT), 0.5f);
    // Only the exact word "relative" selects 1; the rotary below writes it with a capital and
    // stays at 0.
    EXPECT_EQ(fader.GetPropertyInt("response", -1), 1);
    EXPECT_EQ(fader.GetPropertyInt("gridSteps", 0), 10);
    // A fader expresses inversion through its orientation, whereas a rotary keeps it as a
    // property.
    EXPECT_FALSE(fader.HasProperty("inverted"));
    ZBControl& rotary = Deref(Controls(document)[1]);
    EXPECT_TRUE(rotary.GetPropertyBool("inverted", false));
    EXPECT_EQ(rotary.GetPropertyInt("response", -1), 0);

    // Encoder: argument and MIDI slot read y, the OSC trigger is x.
    document =
        Import(OnePage("<control name=\"e\" type=\"encoder\" scalef=\"-1\" scalet=\"2\">"
                       "<midi var=\"x\" type=\"2\" channel=\"3\" data2f=\"10\" data2t=\"20\"/></control>"));
    ZBControl& encoder = First(document);
    EXPECT_EQ(encoder.GetOSCMessages()[0]->GetArguments()[0].scaleMin, -1.0f);
    EXPECT_EQ(encoder.GetOSCMessages()[0]->GetArguments()[0].scaleMax, 2.0f);
    const ZBMIDIMessageDesc& program = *encoder.GetMIDIMessages()[0];
    EXPECT_EQ(program.GetMessage().GetType(), 0xC0);
    EXPECT_EQ(program.GetMessage().GetChannel(), 2);
    // A program change carries a single data byte, so the value goes into the first slot, scaled
    // by the range given for data2. Channel 3 in the layout is index 2 in the message.
    EXPECT_EQ(program.GetValues()[ZBMIDIMessageDesc::DATA1].key, "y");
    EXPECT_EQ(program.GetValues()[ZBMIDIMessageDesc::DATA1].scaleMin, 10u);
    EXPECT_EQ(program.GetValues()[ZBMIDIMessageDesc::DATA1].scaleMax, 20u);
    EXPECT_TRUE(program.IsSend());
    EXPECT_FALSE(program.IsReceive());

    // A system-exclusive entry replaces the whole template.
    document =
        Import(OnePage("<control name=\"s\" type=\"push\"><midi var=\"x\" type=\"9\" sysex=\"F0 7E 01 F7\"/>"
                       "<midi var=\"\" type=\"0\"/></control>"));
    // The second entry, with an empty key, adds no message. The spaces in the attribute are
    // skipped when the bytes are read.
    ASSERT_EQ(First(document).GetMIDIMessages().size(), 1u);
    EXPECT_EQ(First(document).GetMIDIMessages()[0]->GetMessage().ToHexString(), "F07E01F7");

    // Two entries under one key: the later one counts.
    document = Import(OnePage("<control name=\"d\" type=\"led\"><midi var=\"x\" type=\"0\" data1=\"1\"/>"
                              "<midi var=\"x\" type=\"0\" data1=\"2\"/></control>"));
    // Entries are kept in a table by key, so the second "x" overwrites the first and a single
    // message remains.
    EXPECT_EQ(First(document).GetMIDIMessages()[0]->GetMessage().GetData1(), 2);
    EXPECT_FALSE(First(document).GetPropertyBool("interactive", true));
    EXPECT_EQ(First(document).GetPropertyInt("shape", 0), 2);
}

// A multi control stays one GRID as long as its cells' MIDI entries can be described by a single
// message. Otherwise it is rebuilt as a GROUP with a separate control for each cell. Both outcomes
// are checked here, and then the rule that decides between them.
TEST_F(LegacyTest, MultiControls) {
    // Vertical multifaderh with 4: a GRID of 4 columns, NORTH; a regular run keeps the GRID and
    // gets one message whose data1 follows the cell index.
    std::string entries;
    // Gives the cells the notes 60 to 63, a run with a step of one.
    for (int k = 1; k <= 4; ++k)
        entries += "<midi var=\"x" + std::to_string(k) + "\" type=\"1\" channel=\"1\" data1=\"" +
                   std::to_string(59 + k) + "\" data2f=\"0\" data2t=\"127\"/>";
    ZBDocument::Ptr document =
        Import(OnePage("<control name=\"m\" type=\"multifaderh\" number=\"4\" centered=\"1\">" + entries +
                           "<midi var=\"z\" type=\"0\" data1=\"1\"/></control>",
                       "version=\"8\" mode=\"0\""));
    ZBControl& grid = First(document);
    EXPECT_EQ(grid.GetType(), ZBControlType::GRID);
    EXPECT_EQ(grid.GetPropertyInt("gridX", 0), 4);
    EXPECT_EQ(grid.GetPropertyInt("gridY", 0), 1);
    EXPECT_EQ(grid.GetOrientation(), 0);
    ASSERT_EQ(grid.GetChildren().size(), 4u);
    EXPECT_EQ(grid.GetChildren()[3]->GetValueMap().at("x").GetFloat(ValueField::DEFAULT), 0.5f);
    EXPECT_EQ(Address(*grid.GetOSCMessages()[0]),
              "CONSTANT:/ PROPERTY:parent.parent.name CONSTANT:/ PROPERTY:parent.name CONSTANT:/ INDEX: ");
    // One message serves the four cells, and the second comes from the "z" entry for touch.
    ASSERT_EQ(grid.GetMIDIMessages().size(), 2u);
    const ZBMIDIMessageValue& index = grid.GetMIDIMessages()[0]->GetValues()[ZBMIDIMessageDesc::DATA1];
    EXPECT_EQ(index.type, ZBMessagePartSource::INDEX);
    // The two ends describe the first step of the run: cell index 0 gives 60 and index 1 gives 61,
    // and further cells continue from there.
    EXPECT_EQ(index.scaleMin, 60u);
    EXPECT_EQ(index.scaleMax, 61u);
    EXPECT_EQ(grid.GetMIDIMessages()[1]->GetValues()[ZBMIDIMessageDesc::DATA2].key, "touch");

    // Vertical multitoggle 2 x 3: numbers exchanged, bottom-left start by column.
    document =
        Import(OnePage("<control name=\"t\" type=\"multitoggle\" number_x=\"2\" number_y=\"3\" ex_mode=\"1\" "
                       "osc_cs=\"/mt\"/>"));
    ZBControl& toggles = First(document);
    EXPECT_EQ(toggles.GetPropertyInt("gridX", 0), 3);
    EXPECT_EQ(toggles.GetPropertyInt("gridY", 0), 2);
    EXPECT_EQ(toggles.GetPropertyInt("gridStart", 0), 2);
    EXPECT_EQ(toggles.GetPropertyInt("gridOrder", 0), 1);
    EXPECT_EQ(toggles.GetPropertyInt("gridNaming", 0), 2);
    EXPECT_TRUE(toggles.GetPropertyBool("exclusive", false));
    EXPECT_EQ(toggles.GetChildren().size(), 6u);
    EXPECT_EQ(toggles.GetChildren()[0]->GetPropertyInt("buttonType", 0), 2);
    // A custom address replaces the part made of page and control names; the name of the cell is
    // still appended so the cells can be told apart.
    EXPECT_EQ(Address(*toggles.GetOSCMessages()[0]), "CONSTANT:/mt CONSTANT:/ PROPERTY:name ");

    // Irregular data1 steps, or a colour entry, break the multi-push apart into a GROUP of
    // buttons with one message each and the exclusive scripts.
    struct Case {
        std::string entries;
        bool exclusive;
        bool touch;
    };
    // The first pair jumps from 60 to 62. The second is regular, but its colour entry concerns one
    // cell only. The "z" entry of the first has no place on separate buttons, which is reported in
    // the log.
    const Case breaking[] = {
        {"<midi var=\"x1\" type=\"1\" data1=\"60\"/><midi var=\"x2\" type=\"1\" data1=\"62\"/>"
         "<midi var=\"z\" type=\"1\" data1=\"1\"/>",
         false, true},
        {"<midi var=\"x1\" type=\"1\" data1=\"60\"/><midi var=\"x2\" type=\"1\" data1=\"61\"/>"
         "<midi var=\"c2\" type=\"0\" data1=\"5\"/>",
         true, false},
    };
    for (const Case& c : breaking) {
        // Needed for the last check of the loop, which also expects the absence of a record.
        mChannel->records.clear();
        document = Import(OnePage("<control name=\"p\" type=\"multitoggle\" number_x=\"2\" ex_mode=\"" +
                                      std::string(c.exclusive ? "1" : "0") + "\">" + c.entries + "</control>",
                                  "version=\"8\" mode=\"1\" orientation=\"horizontal\""));
        ZBControl& group = First(document);
        EXPECT_EQ(group.GetType(), ZBControlType::GROUP) << c.entries;
        EXPECT_FALSE(group.GetPropertyBool("interactive", true));
        EXPECT_FALSE(group.GetPropertyBool("background", true));
        EXPECT_TRUE(group.GetOSCMessages().empty());
        EXPECT_TRUE(group.GetMIDIMessages().empty());
        ASSERT_EQ(group.GetChildren().size(), 2u);
        // The cells must name the new GROUP as their parent, not the GRID they were made in; the
        // generated address and the exclusive scripts depend on it.
        EXPECT_EQ(group.GetChildren()[1]->GetParent(), &group);
        EXPECT_EQ(group.GetChildren()[0]->GetMIDIMessages().size(), 1u);
        // Every cell carries the GRID's OSC message, copied when the cells were made.
        EXPECT_EQ(group.GetChildren()[0]->GetOSCMessages().size(), 1u);
        // The second cell carries its colour message in addition to its own, in the exclusive
        // case.
        EXPECT_EQ(group.GetChildren()[1]->GetMIDIMessages().size(), c.exclusive ? 2u : 1u);
        EXPECT_EQ(group.GetScript() == Loader::MultiPushGroupScript(), c.exclusive);
        // Looks at the first cell because it has no colour entry, so its script is exactly the
        // exclusive one with nothing appended.
        EXPECT_EQ(group.GetChildren()[0]->GetScript() == Loader::MultiPushCellScript(), c.exclusive);
        EXPECT_EQ(mChannel->Has("Cannot map MIDI 'Touch' message"), c.touch);
    }

    // Twelve regular cells: text order puts x10 after x1, so they break apart.
    Loader::EntryTable table;
    // Notes rise by one with the number, but the table is sorted as text: x1, x10, x11, x12, x2.
    // Read in that order the values are 60, 69, 70, 71, 61, which is no even run.
    for (uint32_t k = 1; k <= 12; ++k)
        table["x" + std::to_string(k)] = {"x" + std::to_string(k), "", 1, 0, 59 + k, 0, 127};
    EXPECT_TRUE(Loader::MustBreakApart(table));
    // With the two-digit keys gone, text order and number order agree and x1 to x9 run from 60 to
    // 68. The touch entry added below does not count as part of the run.
    table.erase("x10");
    table.erase("x11");
    table.erase("x12");
    table["z"] = {"z", "", 5, 0, 0, 0, 0};
    EXPECT_FALSE(Loader::MustBreakApart(table));
    EXPECT_FALSE(Loader::MustBreakApart({}));

    // Multi-XY: a GROUP of five pads 5..1, each the size of the group, with its own touch link.
    document = Import(OnePage("<control name=\"q\" type=\"multixy\" w=\"100\" h=\"80\">"
                              "<midi var=\"x3\" type=\"0\" data1=\"1\"/></control>",
                              "version=\"8\" mode=\"1\" orientation=\"horizontal\""));
    ZBControl& multixy = First(document);
    ASSERT_EQ(multixy.GetChildren().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        ZBControl& pad = Deref(multixy.GetChildren()[i]);
        EXPECT_EQ(pad.GetType(), ZBControlType::XY);
        // The first child is "5" and the last "1". The entry "x3" therefore belongs to the child
        // at index 2, the only one with a MIDI message.
        EXPECT_EQ(pad.GetName(), std::to_string(5 - i));
        EXPECT_EQ(pad.GetFrame().w, 100.0f);
        EXPECT_EQ(pad.GetFrame().h, 80.0f);
        EXPECT_EQ(pad.GetPropertyInt("linesDisplay", 0), 1);
        ASSERT_EQ(pad.GetLocalMessages().size(), 1u);
        const ZBLocalMessageDesc& local = *pad.GetLocalMessages()[0];
        // The message points back at the pad that holds it, so a touch acts on that pad's own
        // "interactive" property and leaves the other four alone.
        EXPECT_EQ(local.GetTarget(), &pad);
        EXPECT_EQ(local.GetDstVar(), "interactive");
        EXPECT_EQ(local.GetScaleMin(), 1.0f);
        EXPECT_EQ(local.GetScaleMax(), -1.0f);
        EXPECT_EQ(pad.GetMIDIMessages().size(), i == 2 ? 1u : 0u);
    }
    EXPECT_FALSE(multixy.GetMIDIMessages().size());
    EXPECT_EQ(
        Address(*multixy.GetChildren()[0]->GetOSCMessages()[0]),
        "CONSTANT:/ PROPERTY:parent.parent.name CONSTANT:/ PROPERTY:parent.name CONSTANT:/ PROPERTY:name ");
}

TEST_F(LegacyTest, CommonStepsColourExtrasKeysAndLocalOff) {
    // Nearly every option is switched on, so that the fixed order in which extra messages are
    // appended can be checked by index.
    Settings settings;
    settings.styleClassic = true;
    settings.oscTouch = true;
    settings.oscVisibility = true;
    settings.oscPosition = true;
    settings.oscSize = true;
    settings.oscColor = true;
    settings.keyOSC = true;
    ZBDocument::Ptr document =
        Import(OnePage("<control name=\"a\" type=\"faderv\" key=\"" + v::Base64Encode("k") +
                       "\">"
                       "<midi var=\"c\" type=\"1\" channel=\"2\" data1=\"60\"/></control>"
                       "<control name=\"b\" type=\"labelh\"><midi var=\"c\" type=\"9\"/></control>"
                       "<control name=\"n\" type=\"xy\" local_off=\"1\"/>"
                       "<control name=\"p\" type=\"push\" local_off=\"1\"><midi var=\"x\" type=\"0\" "
                       "data1=\"4\"/></control>"),
               settings);
    const auto& controls = Controls(document);
    // Four controls go in and five come out, since the push is split in two.
    ASSERT_EQ(controls.size(), 5u);
    ZBControl& fader = Deref(controls[0]);
    EXPECT_EQ(fader.GetPropertyFloat("cornerRadius", 0), 3.0f);
    EXPECT_EQ(fader.GetPropertyInt("outlineStyle", -1), 0);
    EXPECT_FALSE(fader.GetPropertyBool("grid", true));
    // value, touch, visible, position x/y, size w/h, colour, two keys
    ASSERT_EQ(fader.GetOSCMessages().size(), 10u);
    EXPECT_EQ(Address(*fader.GetOSCMessages()[1]),
              "CONSTANT:/ PROPERTY:parent.name CONSTANT:/ PROPERTY:name CONSTANT:/z ");
    EXPECT_EQ(Triggers(fader.GetOSCMessages()[1]->GetTriggers()), "touch=ANY ");
    EXPECT_EQ(fader.GetOSCMessages()[3]->GetArguments()[0].value, "frame.x");
    EXPECT_EQ(fader.GetOSCMessages()[6]->GetArguments()[0].value, "frame.h");
    EXPECT_EQ(Address(*fader.GetOSCMessages()[8]), "CONSTANT:/key ");
    EXPECT_EQ(Triggers(fader.GetOSCMessages()[8]->GetTriggers()), "touch=RISE ");
    EXPECT_EQ(fader.GetOSCMessages()[9]->GetArguments()[0].value, "k");
    EXPECT_EQ(fader.GetOSCMessages()[9]->GetArguments()[1].value, "1");
    // Colour: receive-only note on channel index 1 with data1 60 and a touch slot, then its script.
    const ZBMIDIMessageDesc& color = *fader.GetMIDIMessages().back();
    EXPECT_FALSE(color.IsSend());
    // The colour message only serves to receive, so it has neither a send flag nor triggers.
    EXPECT_TRUE(color.GetTriggers().empty());
    EXPECT_EQ(color.GetMessage().GetChannel(), 1);
    EXPECT_EQ(color.GetMessage().GetData1(), 60);
    EXPECT_EQ(color.GetValues()[ZBMIDIMessageDesc::DATA2].key, "touch");
    EXPECT_NE(fader.GetScript().find(
                  "if((msg[1] == 145 and msg[2] == 60) or (msg[1] == 129 and msg[2] == 60)) then"),
              std::string::npos);
    EXPECT_NE(fader.GetScript().find("local index = msg[3]"), std::string::npos);
    // The OSC colour handler is added to the same script, behind the MIDI one.
    EXPECT_NE(fader.GetScript().find("address:sub(-6) == '/color'"), std::string::npos);

    // Labels are not interactive: no touch message; sysex colour entry: message without script.
    ZBControl& label = Deref(controls[1]);
    // One message for the text and six extras: visibility, two for position, two for size and one
    // for colour.
    EXPECT_EQ(label.GetOSCMessages().size(), 1u + 6u);
    ASSERT_EQ(label.GetMIDIMessages().size(), 1u);
    EXPECT_EQ(label.GetMIDIMessages()[0]->GetMessage().GetType(), 0xF0);
    // A system-exclusive entry gives no status and data bytes to compare, so no MIDI condition can
    // be generated and only the OSC handler remains.
    EXPECT_EQ(label.GetScript(), Loader::OSCColorScript());

    // Only a push splits: the touched copy sends, the passive copy receives.
    EXPECT_EQ(controls[2]->GetType(), ZBControlType::XY);
    ZBControl& sender = Deref(controls[3]);
    ZBControl& shower = Deref(controls[4]);
    EXPECT_EQ(sender.GetName(), "p");
    EXPECT_EQ(shower.GetName(), "p");
    // The copies share their name, and with it their addresses, but each needs an ID of its own.
    EXPECT_NE(sender.GetID(), shower.GetID());
    EXPECT_FALSE(shower.GetPropertyBool("interactive", true));
    // Each half keeps the full set of messages; only the direction is narrowed, as the loops below
    // check.
    ASSERT_EQ(sender.GetMIDIMessages().size(), shower.GetMIDIMessages().size());
    for (const auto& m : sender.GetOSCMessages())
        EXPECT_FALSE(m->IsReceive());
    for (const auto& m : sender.GetMIDIMessages())
        EXPECT_FALSE(m->IsReceive());
    for (const auto& m : shower.GetOSCMessages())
        EXPECT_FALSE(m->IsSend());
    for (const auto& m : shower.GetMIDIMessages()) {
        EXPECT_FALSE(m->IsSend());
        EXPECT_TRUE(m->IsReceive());
    }

    // Without a key attribute no key messages; an empty name replaces the type's name.
    settings = Settings();
    settings.keyOSC = true;
    document = Import(OnePage("<control type=\"toggle\"/>"), settings);
    // The option alone is not enough: without a key on the control only the value message is left.
    EXPECT_EQ(First(document).GetOSCMessages().size(), 1u);
    EXPECT_EQ(First(document).GetName(), "");
}

TEST_F(LegacyTest, EveryGeneratedScriptCompiles) {
    Settings settings;
    settings.oscVibrate = settings.oscPing = settings.oscAccelerometer = settings.oscColor = true;
    // The address holds a quote, a backslash and closing brackets, which would break a Lua string
    // if they were inserted without quoting. The controls are chosen so that time, battery, colour
    // and exclusive scripts turn up together.
    const std::string pages =
        "<tabpage name=\"A\" osc_cs=\"/x'y\\z]]\" midi_type=\"0\" midi_data1=\"1\"><control name=\"t\" "
        "type=\"timeh\"/>"
        "<control name=\"b\" type=\"batteryh\"><midi var=\"c\" type=\"2\"/></control>"
        "<control name=\"m\" type=\"multipush\" number_x=\"3\"><midi var=\"x1\" type=\"1\" data1=\"1\"/>"
        "<midi var=\"c1\" type=\"7\"/></control><control name=\"n\" type=\"multitoggle\" ex_mode=\"1\" "
        "number_x=\"2\">"
        "<midi var=\"c2\" type=\"8\"/></control></tabpage><tabpage name=\"B\"/>";
    ZBDocument::Ptr document = Import(Layout("version=\"8\"", pages), settings);
    ASSERT_FALSE(document.isNull());
    std::vector<std::string> errors;
    size_t compiled = 0;
    CollectScriptErrors(*document->GetRoot(), errors, compiled);
    // A lower bound, so that the check for errors cannot pass merely because no script was
    // generated.
    EXPECT_GE(compiled, 9u);
    // The text after the check is evaluated only when it fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Runs generated scripts against the script API.
TEST_F(LegacyTest, GeneratedScriptsRun) {
    // The generated scripts run with the script API, as in the application's documents.
    zbtest::WithScriptAPI<ZBTestEnvironment> environment;
    Loader loader(environment);
    ZBDocument::Ptr document = loader.Import(
        Layout("version=\"8\"", "<tabpage name=\"A\"><control name=\"f\" type=\"faderh\">"
                                "<midi var=\"c\" type=\"0\" channel=\"1\" data1=\"7\"/></control>"
                                "<control name=\"m\" type=\"multitoggle\" number_x=\"3\" ex_mode=\"1\">"
                                "<midi var=\"c1\" type=\"0\"/></control></tabpage>"
                                "<tabpage name=\"B\" osc_cs=\"/to/b\" scalet=\"2\"/><tabpage name=\"C\"/>"));
    ZBControl& pager = Pager(document);
    ZBControl& fader = Deref(Controls(document)[0]);
    ZBControl& group = Deref(Controls(document)[1]);
    // The import only stored the scripts, so the document is made ready before the first handler
    // is called.
    document->PreFlight();

    // MIDI colour: CC 7 on the first channel with value 2 picks blue.
    fader.GetScriptRuntime().CallReceive(
        ZBScript::ON_RECEIVE_MIDI,
        [](lua_State* state) { ZBControl::MIDIMessageToLua(v::MIDIMessage(0, 0xB0, 7, 2), state); },
        ZBConnectionBits<10>::All());
    EXPECT_EQ(fader.GetScriptRuntime().GetErrorText(), "");
    // The colours count from 0 in the order red, green, blue, so the value 2 selects blue, whose
    // green part is 0.77.
    EXPECT_EQ(fader.GetColor().g, 0.77f);

    // OSC page switching: by name without arguments, by the custom address with its value.
    auto osc = [](const std::string& address, bool withArgument, float argument) {
        // Captures by value, because the returned function runs after this call has ended and its
        // parameters are gone.
        return [=](lua_State* state) {
            lua_createtable(state, 2, 0);
            lua_pushstring(state, address.c_str());
            // Takes the pushed address off the stack again, so the message table is back on top
            // for the next step. The other set calls here work the same way and leave just the
            // message at the end.
            lua_rawseti(state, -2, 1);
            lua_createtable(state, withArgument ? 1 : 0, 0);
            if (withArgument) {
                lua_createtable(state, 0, 2);
                lua_pushstring(state, "f");
                lua_setfield(state, -2, "tag");
                lua_pushnumber(state, argument);
                lua_setfield(state, -2, "value");
                lua_rawseti(state, -2, 1);
            }
            lua_rawseti(state, -2, 2);
        };
    };
    ZBScript& pagerScript = pager.GetScriptRuntime();
    pagerScript.CallReceive(ZBScript::ON_RECEIVE_OSC, osc("/C", false, 0), ZBConnectionBits<10>::All());
    EXPECT_EQ(pagerScript.GetErrorText(), "");
    // A page name works without an argument; "C" is the third page, index 2.
    EXPECT_EQ(pager.GetValueInt("page"), 2);
    pagerScript.CallReceive(ZBScript::ON_RECEIVE_OSC, osc("/to/b", true, 1), ZBConnectionBits<10>::All());
    // The address of page "B" matches but its value does not, as the layout asks for 2, so the
    // page stays where it was.
    EXPECT_EQ(pager.GetValueInt("page"), 2);
    pagerScript.CallReceive(ZBScript::ON_RECEIVE_OSC, osc("/to/b", true, 2), ZBConnectionBits<10>::All());
    EXPECT_EQ(pagerScript.GetErrorText(), "");
    EXPECT_EQ(pager.GetValueInt("page"), 1);

    // Exclusive cells: switching one on switches the others off.
    ASSERT_EQ(group.GetChildren().size(), 3u);
    // The first cell is switched on beforehand so that there is something for the exclusive script
    // to switch off.
    Deref(group.GetChildren()[0]).SetValue("x", 1.0f, -1);
    Deref(group.GetChildren()[2]).SetValue("x", 1.0f, -1);
    EXPECT_EQ(group.GetChildren()[2]->GetScriptRuntime().GetErrorText(), "");
    EXPECT_EQ(group.GetScriptRuntime().GetErrorText(), "");
    EXPECT_EQ(group.GetChildren()[0]->GetValueFloat("x"), 0.0f);
    EXPECT_EQ(group.GetChildren()[2]->GetValueFloat("x"), 1.0f);
}

// --- Files and archives

TEST_F(LegacyTest, ArchivesAndBareXML) {
    const std::string xml =
        Layout("version=\"8\"", "<tabpage name=\"1\"><control name=\"f\" type=\"faderh\"/></tabpage>");
    // Poco-made archive with index.xml at the top.
    ZBDocument::Ptr document =
        L().LoadFromZipFile(Write("Show.sondrell", PocoZip({{"other.txt", "x"}, {"index.xml", xml}})));
    ASSERT_FALSE(document.isNull());
    EXPECT_EQ(First(document).GetType(), ZBControlType::FADER);
    EXPECT_TRUE(mChannel->Has("LoadFromZipFile: '"));
    // The entry was found at once although it is not the first in the archive, so the second
    // lookup was not needed.
    EXPECT_FALSE(mChannel->Has("Couldn't find"));

    // In a folder named after the file: found by the second lookup, after the error record.
    document = L().LoadFromZipFile(Write("Set.sondrell", PocoZip({{"Set.sondrell/index.xml", xml}})));
    ASSERT_FALSE(document.isNull());
    // The folder name tried is the archive's file name including its extension.
    EXPECT_TRUE(mChannel->Has("Couldn't find 'index.xml', trying: 'Set.sondrell/index.xml'"));

    // The bare XML file.
    document = L().LoadFromXMLFile(Write("index.xml", xml));
    ASSERT_FALSE(document.isNull());
    EXPECT_EQ(First(document).GetName(), "f");

    // Unreadable paths.
    EXPECT_TRUE(L().LoadFromZipFile(mDir + "missing.sondrell").isNull());
    EXPECT_TRUE(L().LoadFromXMLFile(mDir + "missing.xml").isNull());
    // A directory is no readable file and ends in a null document like a missing path.
    EXPECT_TRUE(L().LoadFromZipFile(mDir).isNull());
    EXPECT_TRUE(mChannel->Has("Cannot open file!"));
}

TEST_F(LegacyTest, HostileArchivesAreRefused) {
    const std::string xml = Layout("version=\"8\"", "<tabpage name=\"1\"/>");
    struct Case {
        const char* name;
        // A function and not finished bytes, so the large archives are built only when their turn
        // comes.
        std::function<std::string()> bytes;
        // A part of the record to expect. The empty text asks only that something was logged,
        // without fixing which stage has to notice the damage.
        const char* record;
    };
    const Case cases[] = {
        {"no index",
         [&] {
             return PocoZip({{"readme.txt", xml}});
         },
         "Couldn't find"},
        {"parent path", [&] { return RawZip({Stored("../index.xml", xml)}); }, "Couldn't find"},
        {"absolute path", [&] { return RawZip({Stored("/index.xml", xml)}); }, "Couldn't find"},
        {"nested elsewhere", [&] { return RawZip({Stored("a/index.xml", xml)}); }, "Couldn't find"},
        {"not an archive", [&] { return std::string("just some text, not a zip at all"); }, "Couldn't find"},
        {"empty file", [&] { return std::string(); }, ""},
        {"truncated",
         [&] {
             // Forty bytes cover the fixed entry header of 30, the name of nine letters and one
             // byte more, so the central directory is gone.
             return PocoZip({{"index.xml", xml}}).substr(0, 40);
         },
         ""},
        {"damaged deflate",
         [&] {
             RawEntry entry =
                 Stored("index.xml", std::string("\x07\xff\xfe\x00 not a deflate stream at all") + xml);
             // The bytes were stored as they are; changing only the method makes the loader treat
             // them as a compressed stream.
             entry.method = 8;
             entry.size = 5000;
             return RawZip({entry});
         },
         "Error loading"},
        {"compressed size beyond the file",
         [&] {
             RawEntry entry = Stored("index.xml", xml);
             std::string bytes = RawZip({entry});
             // The compressed size begins at byte 18 of the first local header. With three bytes
             // set it claims over 16 million, while the central directory keeps the right number.
             bytes[18] = bytes[19] = bytes[20] = '\xff';
             return bytes;
         },
         ""},
        {"zip bomb", [&] { return RawZip({ZeroBomb("index.xml", size_t(80) << 20)}); }, "more than"},
        {"too many entries",
         [&] {
             std::vector<RawEntry> entries;
             for (int i = 0; i < 5000; ++i)
                 entries.push_back(Stored("e" + std::to_string(i), ""));
             // The index is present and intact, so the refusal must come from the number of
             // entries and not from a failed lookup.
             entries.push_back(Stored("index.xml", xml));
             return RawZip(entries);
         },
         "entries"},
        {"ZIP64 end record longer than the archive",
         [&] {
             // The eight bytes after the mark are the record's length, which comes out far larger
             // than any archive.
             return std::string("PK\x06\x06") + std::string(8, '\x06') + PocoZip({{"index.xml", xml}});
         },
         "ZIP64 end record is longer"},
        {"archive ending inside a ZIP64 end record",
         [&] {
             // The length is given explicitly, so exactly seven bytes are added: the four of the
             // mark and three of the eight that should hold the record's length.
             return PocoZip({{"index.xml", xml}}) + std::string("PK\x06\x06\xff\xff\xff", 7);
         },
         "ends inside a ZIP64"},
        {"malformed xml",
         [&] {
             return PocoZip({{"index.xml", "<layout><tabpage></layout>"}});
         },
         "Error parsing XML"},
        {"bad base64 name",
         [&] {
             // From version 9 on names are Base64, and "@" does not belong to that alphabet.
             return PocoZip({{"index.xml", Layout("version=\"9\"", "<tabpage name=\"@@@\"/>")}});
         },
         "Error loading"},
    };
    // A declared size is not trusted: only the stored bytes are read.
    RawEntry declared = Stored("index.xml", xml);
    declared.size = 0xFFFFFFF0u;
    EXPECT_FALSE(L().LoadFromZipFile(Write("declared.sondrell", RawZip({declared}))).isNull());
    for (const Case& c : cases) {
        mChannel->records.clear();
        ZBDocument::Ptr document;
        // The file loader must turn each failure into a null document; an exception that gets out
        // fails the case.
        EXPECT_NO_THROW(document = L().LoadFromZipFile(Write("case.sondrell", c.bytes()))) << c.name;
        EXPECT_TRUE(document.isNull()) << c.name;
        std::string records;
        // Joined only to show in a failure message what was logged instead.
        for (const std::string& r : mChannel->records)
            records += r + " | ";
        EXPECT_TRUE(mChannel->Has(c.record)) << c.name << ": " << records;
    }
}

// These texts go to Import directly. Broken or oversized XML gives a null document and a record,
// while a name that cannot be decoded is reported by an exception.
TEST_F(LegacyTest, HostileXMLIsRefused) {
    std::string deep = "<layout>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    std::string many = "<layout version=\"8\"><tabpage name=\"1\">";
    // Each control has 20 x 20 cells, so a short text asks for 300 x 400 = 120000 of them.
    for (int i = 0; i < 300; ++i)
        many += "<control type=\"multipush\" number_x=\"20\" number_y=\"20\"/>";
    many += "</tabpage></layout>";
    // Past what a document may hold, though an import once took it: saved, it could not be opened.
    std::string pastDocument = "<layout version=\"8\"><tabpage name=\"1\">";
    // The comparison includes the quotient, so one control more than fits is written even after
    // the division rounds down. With a limit of 1000 it would be three controls, or 1200 cells.
    for (size_t i = 0; i <= ZBDocumentLimits::kMaxControls / 400; ++i)
        pastDocument += "<control type=\"multipush\" number_x=\"20\" number_y=\"20\"/>";
    pastDocument += "</tabpage></layout>";
    struct Case {
        const char* name;
        std::string text;
        const char* record;
    };
    const Case cases[] = {
        {"not xml", "this is not xml", "Error parsing XML"},
        {"empty", "", "Error parsing XML"},
        {"unclosed", "<layout><tabpage>", "Error parsing XML"},
        {"doctype", "<!DOCTYPE l [<!ENTITY a \"aaaa\">]><layout>&a;</layout>", "document type"},
        {"deep nesting", deep, "nested too deeply"},
        {"too many controls", many, "controls"},
        {"more controls than a document holds", pastDocument, "controls"},
    };
    for (const Case& c : cases) {
        mChannel->records.clear();
        ZBDocument::Ptr document;
        EXPECT_NO_THROW(document = Import(c.text)) << c.name;
        EXPECT_TRUE(document.isNull()) << c.name;
        EXPECT_TRUE(mChannel->Has(c.record)) << c.name;
    }
    // Malformed Base64 ends the import with an exception; the file loaders turn it into a null document.
    const std::string bad = Layout("version=\"9\"", "<tabpage name=\"1\"><control name=\"!!\"/></tabpage>");
    // The same text behaves differently by entry point: Import throws, and the loader for files
    // catches that and logs it.
    EXPECT_ANY_THROW(Import(bad));
    EXPECT_TRUE(L().LoadFromXMLFile(Write("bad.xml", bad)).isNull());
    EXPECT_TRUE(mChannel->Has("Error loading"));

    // Absurd numbers are taken in stride.
    ZBDocument::Ptr document = Import(
        OnePage("<control type=\"multifaderv\" number=\"2147483647\" x=\"1e38\" w=\"-1e38\" scalet=\"inf\">"
                "<midi var=\"x1\" type=\"1\" channel=\"4294967295\" data1=\"4294967295\" "
                "data2t=\"4294967295\"/></control>"
                "<control type=\"multitoggle\" number_x=\"-5\" number_y=\"99999\"/>"
                "<control type=\"push\"><midi var=\"c\" type=\"0\" channel=\"4294967295\" "
                "data1=\"4294967295\"/></control>"));
    ASSERT_FALSE(document.isNull());
    // The requested number of faders is cut to 20 cells along one side.
    EXPECT_EQ(First(document).GetPropertyInt("gridY", 0), 20);
    // A negative count becomes 1 and a huge one 20, which makes 20 cells.
    EXPECT_EQ(Controls(document)[1]->GetChildren().size(), 20u);
    std::vector<std::string> errors;
    size_t compiled = 0;
    CollectScriptErrors(*document->GetRoot(), errors, compiled);
    // The extreme channel and data numbers must not produce broken Lua in the colour script.
    EXPECT_TRUE(errors.empty());
}

} // namespace
