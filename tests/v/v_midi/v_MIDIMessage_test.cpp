/*
 * Checks how MIDI messages are read from bytes, from packed words and from hex text, how they are
 * written back and compared, and how parameter-number records become control changes and are
 * detected again. Table rows drive the parameterized tests, while single tests cover payloads,
 * time and state that a row has no field for. Input that gives no message is recognised by type 0
 * and size 0. The detector tests depend on call order, because a detector carries its state from
 * one control change to the next.
 */
#include "v_midi/v_MIDIMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The cast keeps the low 8 bits, so a row must stay within 0 to 255: 0x190 would silently become
// 0x90.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> bytes;
    for (int b : list)
        bytes.push_back(static_cast<uint8_t>(b));
    return bytes;
}

// One buffer and the fields it must parse into. Channels count from 0. For pitch bend and song
// position, data1 holds the joined 14-bit value and data2 stays 0: E3 00 40 gives 0x00 + 0x40 *
// 128 = 8192 on channel 3.
struct ParseCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t type;
    int32_t channel;
    int32_t data1;
    int32_t data2;
    int size;
    const char* hex; // ToHexString of the parsed message
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing row is shown by its
// name instead of a dump of the struct's bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class MIDIParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MIDIParseTest, ParsesOneMessageFromBytes) {
    const ParseCase& c = GetParam();
    // The length goes in with the pointer because it separates a whole message from a truncated
    // one: 90 3C is refused, 90 3C 64 is a note. For the empty row the pointer may be null, so
    // nothing may be read through it at length 0.
    v::MIDIMessage m(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(m.GetType(), c.type);
    EXPECT_EQ(m.GetChannel(), c.channel);
    EXPECT_EQ(m.GetData1(), c.data1);
    EXPECT_EQ(m.GetData2(), c.data2);
    EXPECT_EQ(m.GetSize(), c.size);
    EXPECT_EQ(m.ToHexString(), c.hex);
    // A refused message has no bytes to rebuild, and a system-exclusive one packs to 0, so the
    // round trip through the word is tried for neither.
    if (m.GetType() != 0 && m.GetType() != v::MIDIMessage::SYSTEMEXCLUSIVE) {
        // The packed word gives back the message's own bytes.
        v::MIDIMessage again(m.Pack());
        EXPECT_TRUE(again.Equals(m));
    }
}

// Bytes after a complete short message are ignored: C5 07 99 gives C507. A system-exclusive buffer
// is stricter and must end at its first F7, so one with an F7 in the middle is refused whole. Song
// position 01 02 is 1 + 2 * 128 = 257, and pitch bend 7F 7F is 127 + 127 * 128 = 16383, the
// largest value. The lambda makes the row name part of the test name, so names must be unique and
// hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Bytes, MIDIParseTest,
    ::testing::Values(ParseCase{"note_on", Bytes({0x90, 0x3C, 0x64}), 0x90, 0, 60, 100, 3, "903C64"},
                      ParseCase{"note_on_too_short", Bytes({0x90, 0x3C}), 0, 0, 0, 0, 0, ""},
                      ParseCase{"note_off_ch15", Bytes({0x8F, 0x01, 0x02}), 0x80, 15, 1, 2, 3, "8F0102"},
                      ParseCase{"pitchbend_ch3", Bytes({0xE3, 0x00, 0x40}), 0xE0, 3, 8192, 0, 3, "E30040"},
                      ParseCase{"pitchbend_max", Bytes({0xE0, 0x7F, 0x7F}), 0xE0, 0, 16383, 0, 3, "E07F7F"},
                      ParseCase{"songposition", Bytes({0xF2, 0x01, 0x02}), 0xF2, 0, 257, 0, 3, "F20102"},
                      ParseCase{"program_change", Bytes({0xC5, 0x07, 0x99}), 0xC0, 5, 7, 0, 2, "C507"},
                      ParseCase{"channel_pressure_short", Bytes({0xD0}), 0, 0, 0, 0, 0, ""},
                      ParseCase{"quarterframe", Bytes({0xF1, 0x11}), 0xF1, 0, 0x11, 0, 2, "F111"},
                      ParseCase{"songselect", Bytes({0xF3, 0x05}), 0xF3, 0, 5, 0, 2, "F305"},
                      ParseCase{"clock", Bytes({0xF8}), 0xF8, 0, 0, 0, 1, "F8"},
                      ParseCase{"systemreset", Bytes({0xFF, 0x90}), 0xFF, 0, 0, 0, 1, "FF"},
                      ParseCase{"undefined_f4", Bytes({0xF4}), 0, 0, 0, 0, 0, ""},
                      ParseCase{"undefined_fd", Bytes({0xFD, 0x01}), 0, 0, 0, 0, 0, ""},
                      ParseCase{"eox_alone", Bytes({0xF7}), 0, 0, 0, 0, 0, ""},
                      ParseCase{"leading_data_byte", Bytes({0x3C, 0x90, 0x3C, 0x64}), 0, 0, 0, 0, 0, ""},
                      ParseCase{"sysex_unterminated", Bytes({0xF0, 0x01, 0x02}), 0, 0, 0, 0, 0, ""},
                      ParseCase{"sysex", Bytes({0xF0, 0x01, 0x02, 0xF7}), 0xF0, 0, 0, 0, 4, "F00102F7"},
                      // A data byte of 128 or more is no data byte: nothing of it is kept.
                      ParseCase{"data_byte_128", Bytes({0x90, 0x80, 0x7F}), 0, 0, 0, 0, 0, ""},
                      ParseCase{"status_as_data2", Bytes({0xB0, 0x10, 0xFF}), 0, 0, 0, 0, 0, ""},
                      ParseCase{"program_change_status", Bytes({0xC0, 0x90}), 0, 0, 0, 0, 0, ""},
                      ParseCase{"pitchbend_status", Bytes({0xE0, 0x7F, 0x80}), 0, 0, 0, 0, 0, ""},
                      ParseCase{"sysex_reset_inside", Bytes({0xF0, 0x01, 0xFF, 0x80, 0xF7}), 0, 0, 0, 0, 0,
                                ""},
                      ParseCase{"sysex_eox_inside", Bytes({0xF0, 0x01, 0xF7, 0x02, 0xF7}), 0, 0, 0, 0, 0, ""},
                      ParseCase{"empty", Bytes({}), 0, 0, 0, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The payload keeps its F0 and F7 frame. The packed word is 0, the same answer that an undefined
// type gives in PackFromFourNumbers, so a caller has to use GetSysex() for this kind.
TEST(MIDIMessage, SysexKeepsEveryByte) {
    auto bytes = Bytes({0xF0, 0x01, 0x02, 0xF7});
    v::MIDIMessage m(bytes.data(), bytes.size());
    EXPECT_EQ(m.GetSysex(), std::string("\xF0\x01\x02\xF7", 4));
    EXPECT_EQ(m.Pack(), 0u);
}

TEST(MIDIMessage, PackedWordConstructor) {
    // The status sits in the lowest byte, then data1, then data2: 0x00643C90 comes apart as 90, 3C
    // (60) and 64 (100).
    v::MIDIMessage m(uint32_t{0x00643C90});
    EXPECT_EQ(m.GetType(), 0x90);
    EXPECT_EQ(m.GetChannel(), 0);
    EXPECT_EQ(m.GetData1(), 60);
    EXPECT_EQ(m.GetData2(), 100);
    // A packed word can never hold a terminated system-exclusive message of its own.
    EXPECT_EQ(v::MIDIMessage(uint32_t{0x000201F0}).GetType(), 0);
}

// In the first case the status is 0xE0 | 2 = 0xE2. The value 8192 has low seven bits 0x00 and high
// seven bits 0x40, which gives 0x004000E2.
TEST(MIDIMessage, PackFromFourNumbers) {
    // Status is type OR channel; pitch bend splits its 14-bit value, low 7 bits first.
    EXPECT_EQ(v::MIDIMessage(2, 0xE0, 8192, 0).Pack(), 0x004000E2u);
    // A program change has one data byte, so the fourth argument, 99, leaves no trace in the word.
    EXPECT_EQ(v::MIDIMessage(1, 0xC0, 5, 99).Pack(), 0x000005C1u);
    // 0xFA is a message of one byte, so both data arguments are dropped.
    EXPECT_EQ(v::MIDIMessage(0, 0xFA, 1, 2).Pack(), 0x000000FAu);
    // 0xF5 is no defined kind: the constructor does not fail but leaves a message with word 0 and
    // size 0, like a refused parse.
    EXPECT_EQ(v::MIDIMessage(0, 0xF5, 1, 2).Pack(), 0u);
    EXPECT_EQ(v::MIDIMessage(0, 0xF5, 1, 2).GetSize(), 0);
    EXPECT_EQ(v::MIDIMessage().ToHexString(), "");
}

TEST(MIDIMessage, EqualityIgnoresTimeButNotKind) {
    v::MIDIMessage a(0, 0x90, 60, 100);
    v::MIDIMessage b = a;
    // Without this shift both messages could carry the same time, and the comparison would prove
    // nothing about ignoring it.
    b.SetTime(b.GetTime() - 1000000);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a != b);
    // The data values stay 60 and 100, so the type alone differs here, and the channel alone in
    // the last comparison of this group.
    v::MIDIMessage off(0, 0x80, 60, 100);
    EXPECT_FALSE(a.Equals(off));
    EXPECT_TRUE(a != off);
    EXPECT_FALSE(a.Equals(v::MIDIMessage(1, 0x90, 60, 100)));

    // System-exclusive messages pack to 0, so equality has to look at the payload. These two
    // differ in the middle byte alone.
    auto s1 = Bytes({0xF0, 0x01, 0xF7});
    auto s2 = Bytes({0xF0, 0x02, 0xF7});
    EXPECT_TRUE(v::MIDIMessage(s1.data(), s1.size()).Equals(v::MIDIMessage(s1.data(), s1.size())));
    EXPECT_FALSE(v::MIDIMessage(s1.data(), s1.size()).Equals(v::MIDIMessage(s2.data(), s2.size())));
}

// Rows have no name, so the test streams the text into its failure messages. Type 0 with size 0
// stands for text that gives no message.
struct HexCase {
    const char* text;
    int32_t type;
    int size;
};

class MIDIHexTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(MIDIHexTest, FromHexString) {
    const HexCase& c = GetParam();
    v::MIDIMessage m = v::MIDIMessage::FromHexString(c.text);
    EXPECT_EQ(m.GetType(), c.type) << c.text;
    EXPECT_EQ(m.GetSize(), c.size) << c.text;
}

// Blanks and colons between bytes are accepted, as are lower-case digits. Odd digit counts such as
// 903 and characters that are no hex digits give nothing. The decoded bytes then follow the rules
// for raw buffers: 90 80 7F fails on its data byte above 127, and of 90 3C 64 80 3C 00 just the
// first message is returned, with size 3.
INSTANTIATE_TEST_SUITE_P(Texts, MIDIHexTest,
                         ::testing::Values(HexCase{"F0 7E 7F 06 01 F7", 0xF0, 6},
                                           HexCase{"F0:7E:7F:06:01:F7", 0xF0, 6},
                                           HexCase{"f07e7f0601f7", 0xF0, 6}, HexCase{"90 3C 64", 0x90, 3},
                                           HexCase{"90 3C", 0, 0}, HexCase{"9", 0, 0}, HexCase{"903", 0, 0},
                                           HexCase{"9G3C64", 0, 0}, HexCase{"__3C64", 0, 0},
                                           HexCase{"", 0, 0}, HexCase{"  \t\n", 0, 0},
                                           HexCase{"90 3C 64 80 3C 00", 0x90, 3}, HexCase{"90 80 7F", 0, 0},
                                           HexCase{"F0 01 FF 80 F7", 0, 0}));

TEST(MIDIMessage, FromHexStringSysexBytes) {
    v::MIDIMessage m = v::MIDIMessage::FromHexString("F0 7E 7F 06 01 F7");
    EXPECT_EQ(m.GetSysex(), std::string("\xF0\x7E\x7F\x06\x01\xF7", 6));
    EXPECT_EQ(m.ToHexString(), "F07E7F0601F7");
}

// The expected types come without channel bits, so C1 05 is listed as 0xC0.
struct SplitCase {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<int32_t> types;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class MIDIParseAllTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(MIDIParseAllTest, SplitsBuffer) {
    const SplitCase& c = GetParam();
    std::vector<v::MIDIMessage> list = v::MIDIMessage::ParseAll(c.bytes);
    std::vector<int32_t> types;
    for (const auto& m : list)
        types.push_back(m.GetType());
    EXPECT_EQ(types, c.types);
}

// Splitting stops at the first place where no whole message starts and keeps what came before: F8
// F9 F8 gives one clock, and the last F8 is not reached. A data byte where a status is due is such
// a place, which is why 3C 00 after a note ends the list. A system-exclusive message takes the
// rest of the buffer, so F0 01 F7 works at the end but fails when a note follows it.
INSTANTIATE_TEST_SUITE_P(
    Buffers, MIDIParseAllTest,
    ::testing::Values(SplitCase{"two_notes", Bytes({0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00}), {0x90, 0x80}},
                      SplitCase{"running_status_unsupported", Bytes({0x90, 0x3C, 0x64, 0x3C, 0x00}), {0x90}},
                      SplitCase{"note_then_sysex", Bytes({0x90, 0x3C, 0x64, 0xF0, 0x01, 0xF7}), {0x90, 0xF0}},
                      SplitCase{"sysex_first_swallows_rest", Bytes({0xF0, 0x01, 0xF7, 0x90, 0x3C, 0x64}), {}},
                      SplitCase{"realtime_between",
                                Bytes({0xF8, 0xC1, 0x05, 0xFE, 0xE0, 0x00, 0x40}),
                                {0xF8, 0xC0, 0xFE, 0xE0}},
                      SplitCase{"truncated_tail", Bytes({0xF8, 0x90, 0x3C}), {0xF8}},
                      SplitCase{"undefined_status_stops", Bytes({0xF8, 0xF9, 0xF8}), {0xF8}},
                      SplitCase{"empty", Bytes({}), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MIDIMessage, ParseAllKeepsSysexBytes) {
    auto bytes = Bytes({0x90, 0x3C, 0x64, 0xF0, 0x01, 0xF7});
    auto list = v::MIDIMessage::ParseAll(bytes);
    // Fatal on purpose: the lines below index list[1], which a shorter list does not have.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].GetSysex(), std::string("\xF0\x01\xF7", 3));
    EXPECT_EQ(list[1].GetSize(), 3);
}

std::vector<std::string> Hex(const std::vector<v::MIDIMessage>& list) {
    std::vector<std::string> texts;
    for (const auto& m : list)
        texts.push_back(m.ToHexString());
    return texts;
}

// Each record becomes six control changes: parameter high and low part, value high and low part,
// then 127 on controllers 101 and 100 to deselect the parameter. The parameter uses controllers
// 101 and 100 (hex 65, 64) for RPN but 99 and 98 (hex 63, 62) for NRPN; the closing pair is the
// same for both. Parameter 258 = 2 * 128 + 2 is sent as 02 02, and value 5 as 00 05.
TEST(MIDIRPNMessage, ToMessages) {
    EXPECT_EQ(Hex(v::MIDIRPNMessage(0, 0, 8192, false).ToMessages()),
              (std::vector<std::string>{"B06500", "B06400", "B00640", "B02600", "B0657F", "B0647F"}));
    EXPECT_EQ(Hex(v::MIDIRPNMessage(0, 258, 5, true).ToMessages()),
              (std::vector<std::string>{"B06302", "B06202", "B00600", "B02605", "B0657F", "B0647F"}));
    EXPECT_EQ(Hex(v::MIDIRPNMessage(9, 16383, 16383, true).ToMessages()),
              (std::vector<std::string>{"B9637F", "B9627F", "B9067F", "B9267F", "B9657F", "B9647F"}));
}

struct RPNStep {
    int controller;
    int value;
    bool reported;
    int parameter; // when reported
    int result;    // when reported
};

// Feeds one detector in order, so each step starts from the state the earlier ones left. That
// makes the order of the rows part of the test.
void RunSteps(v::MIDIRPNDetector& detector, int channel, const std::vector<RPNStep>& steps, bool nrpn) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const RPNStep& s = steps[i];
        // A fresh record for each step keeps the result of an earlier report from passing as this
        // one's.
        v::MIDIRPNMessage out;
        bool reported = detector.ProcessControlChange(channel, s.controller, s.value, out);
        // This leaves the helper, not the calling test. Later steps would run from a state that is
        // already off, so they are skipped.
        ASSERT_EQ(reported, s.reported) << "step " << i;
        if (reported) {
            EXPECT_EQ(out.GetChannel(), channel) << "step " << i;
            EXPECT_EQ(out.GetParameter(), s.parameter) << "step " << i;
            EXPECT_EQ(out.GetValue(), s.result) << "step " << i;
            EXPECT_EQ(out.IsNRPN(), nrpn) << "step " << i;
        }
    }
}

// The value is built from controllers 6 and 38. The 2 is reported by itself first; then 38 with 0
// makes 2 * 128 + 0 = 256. The detector remembers the high part after a report, so a low part of
// 0x80, which does not fit seven bits, gives 2 again.
TEST(MIDIRPNDetector, AssemblesRPN) {
    v::MIDIRPNDetector detector;
    RunSteps(detector, 0,
             {{6, 2, false, 0, 0},    // data entry before any parameter: nothing
              {101, 0, false, 0, 0},  // parameter MSB
              {38, 1, false, 0, 0},   // still no LSB
              {100, 0, false, 0, 0},  // parameter LSB
              {6, 2, true, 0, 2},     // 7-bit value
              {38, 0, true, 0, 256},  // 14-bit value
              {38, 0x80, true, 0, 2}, // LSB out of range: MSB alone
              {7, 5, false, 0, 0}},
             false);
}

// The value 5 travels as 0 on controller 6 and 5 on controller 38, and the detector reports at
// both: first 0, then 0 * 128 + 5 = 5. A listener therefore sees a provisional value before the
// full one. The closing 101 and 100 messages report nothing.
TEST(MIDIRPNDetector, RoundTripReportsTwice) {
    v::MIDIRPNDetector detector;
    std::vector<v::MIDIRPNMessage> reports;
    for (const auto& m : v::MIDIRPNMessage(4, 258, 5, true).ToMessages()) {
        v::MIDIRPNMessage out;
        if (detector.Process(m, out))
            reports.push_back(out);
    }
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].GetValue(), 0);
    EXPECT_EQ(reports[1].GetValue(), 5);
    for (const auto& r : reports) {
        EXPECT_EQ(r.GetChannel(), 4);
        EXPECT_EQ(r.GetParameter(), 258);
        EXPECT_TRUE(r.IsNRPN());
    }
}

TEST(MIDIRPNDetector, ChannelsAreIndependentAndOutOfRangeIgnored) {
    v::MIDIRPNDetector detector;
    v::MIDIRPNMessage out;
    EXPECT_FALSE(detector.ProcessControlChange(0, 101, 0, out));
    EXPECT_FALSE(detector.ProcessControlChange(0, 100, 1, out));
    EXPECT_FALSE(detector.ProcessControlChange(1, 6, 3, out)); // other channel has no parameter
    EXPECT_TRUE(detector.ProcessControlChange(0, 6, 3, out));
    EXPECT_EQ(out.GetParameter(), 1);
    // 16 and -1 lie just outside the channels 0 to 15, so they have no state to look up and must
    // be turned away.
    EXPECT_FALSE(detector.ProcessControlChange(16, 6, 3, out));
    EXPECT_FALSE(detector.ProcessControlChange(-1, 6, 3, out));
    // Channel 0 has a parameter selected at this point, so a note with data 6 and 3 would be
    // reported if the detector overlooked the message type.
    EXPECT_FALSE(detector.Process(v::MIDIMessage(0, 0x90, 6, 3), out));
    // Reset forgets the selected parameter: the same data entry that was reported above now gives
    // nothing.
    detector.Reset();
    EXPECT_FALSE(detector.ProcessControlChange(0, 6, 3, out));
}

} // namespace
