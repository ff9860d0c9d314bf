/*
 * Exercises the audio player without sound hardware: the tests hand it blocks and files themselves
 * and read back samples, spectrum values, counters and captured log lines. The fixture's tests
 * share one player, which is stopped and taken out of analysis before each of them. Device changes
 * are checked through an event queue that the test dispatches by hand. The last two tests stand
 * apart from the fixture: one makes and deletes the player's single instance, the other hands work
 * to JUCE's message thread.
 */
#include "v_audio/native/v_JUCE.h"
#include "v_audio/v_Audio.h"
#include "v_settings/v_Log.h"

#include "TestSupport.h"

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/File.h>
#include <Poco/Message.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Capture = testsupport::CaptureChannel;

// WAV stores its numbers low byte first; writing byte by byte gives that order on a host of either
// endianness.
void Put16(std::ofstream& out, uint16_t value) {
    out.put(static_cast<char>(value & 0xFF));
    out.put(static_cast<char>(value >> 8));
}
void Put32(std::ofstream& out, uint32_t value) {
    Put16(out, static_cast<uint16_t>(value & 0xFFFF));
    Put16(out, static_cast<uint16_t>(value >> 16));
}

// A mono 16-bit PCM WAV file of a quiet 440 Hz tone.
void WriteWAV(const std::string& path, int frames) {
    std::ofstream out(path, std::ios::binary);
    const uint32_t rate = 44100;
    const uint32_t dataSize = static_cast<uint32_t>(frames) * 2;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes, so of the 44-byte header 36 count. 4410
    // frames make 8820 data bytes and a size of 8856.
    Put32(out, 36 + dataSize);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, rate);
    // Bytes per second, then bytes per frame and bits per sample; one 16-bit channel makes 2 bytes
    // a frame, so 88200 a second.
    Put32(out, rate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataSize);
    // The sine goes through int16_t first, because converting a negative floating-point value
    // straight to an unsigned type is undefined. The peak is 3000 / 32768, about 0.09 of full
    // scale, which the playback test relies on.
    for (int i = 0; i < frames; ++i)
        Put16(out, static_cast<uint16_t>(
                       static_cast<int16_t>(3000 * std::sin(2 * std::numbers::pi * 440 * i / rate))));
}

class AudioTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sCapture = new Capture;
        v::GetLogger("v.Audio").setChannel(sCapture);
        v::GetLogger("v.Audio").setLevel(Poco::Message::PRIO_TRACE);
        // No sound hardware here: the device is set up without channels, as the application does.
        v::Audio::GetParameters()["inputChannels"] = 0;
        v::Audio::GetParameters()["outputChannels"] = 0;
        // The channel and the parameters have to be in place by now: the constructor logs its
        // device setup, and a test looks for those lines later.
        sAudio = new v::Audio(nullptr);
    }
    // The player goes first, while its log channel is still attached. Clearing the parameters
    // keeps this suite's settings from reaching a later test.
    static void TearDownTestSuite() {
        delete sAudio;
        sAudio = nullptr;
        v::GetLogger("v.Audio").setChannel(nullptr);
        v::Audio::GetParameters().clear();
    }
    void SetUp() override {
        mFolder = Poco::TemporaryFile::tempName() + "/";
        Poco::File(mFolder).createDirectories();
        // The player outlives each test, so one that ended early could leave it playing or
        // analysing.
        sAudio->Stop();
        sAudio->SetAnalysing(false);
    }
    void TearDown() override {
        // Playback ends before the folder that holds the sound files is removed with its contents.
        sAudio->Stop();
        Poco::File(mFolder).remove(true);
    }

    // Runs one block of the signal through the player, as the audio device would.
    static void Block(const std::vector<float>& samples) {
        juce::AudioBuffer<float> buffer(1, static_cast<int>(samples.size()));
        buffer.copyFrom(0, 0, samples.data(), static_cast<int>(samples.size()));
        sAudio->getNextAudioBlock(juce::AudioSourceChannelInfo(buffer));
    }

    // Makes `band` whole periods per FFT frame, so the energy falls into that one spectrum value.
    // Band 16 in a 512-sample frame repeats every 32 samples.
    static std::vector<float> Sine(int band, int count, float amplitude = 1.0f) {
        std::vector<float> samples(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            samples[static_cast<size_t>(i)] =
                amplitude *
                static_cast<float>(std::sin(2 * std::numbers::pi * band * i / v::Audio::kFFTSize));
        return samples;
    }

    static inline v::Audio* sAudio = nullptr;
    static inline Poco::AutoPtr<Capture> sCapture;
    std::string mFolder;
};

TEST_F(AudioTest, ConstructionLogsDevicesAndFormats) {
    EXPECT_TRUE(sCapture->Mentions("Initializing audio device with i/o (0, 0) ..."));
    EXPECT_TRUE(sCapture->Mentions("Initializing audio device... DONE!"));
    EXPECT_TRUE(sCapture->Mentions(" + OUTPUTS ("));
    EXPECT_TRUE(sCapture->Mentions(" + INPUTS ("));
    EXPECT_TRUE(sCapture->Mentions("Supported formats: "));
    const auto formats = sAudio->GetFormatNames();
    EXPECT_NE(std::find(formats.begin(), formats.end(), "WAV file"), formats.end());
}

TEST_F(AudioTest, PlayRefusesWhatItCannotRead) {
    const struct {
        std::string path;
        const char* error;
    } cases[] = {
        {mFolder + "missing.wav", "'. Can't read or does not exist."},
        {mFolder, "'. Can't read or does not exist."},
        {mFolder + "text.wav", "'. Unsupported format."},
        {mFolder + "short.wav", "'. Unsupported format."},
    };
    // Both streams are temporaries, closed at the end of their statement, so the files are
    // complete before Play opens them. The second holds the RIFF tag and one byte of its size, and
    // breaks off there.
    std::ofstream(mFolder + "text.wav") << "this is not a sound file\n";
    std::ofstream(mFolder + "short.wav", std::ios::binary) << "RIFF\x10";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(sAudio->Play(c.path));
        EXPECT_TRUE(sCapture->Mentions("Can't play file: '" + c.path + c.error));
        EXPECT_FALSE(sAudio->IsPlaying());
    }
}

TEST_F(AudioTest, PlaysAndStopsFiles) {
    WriteWAV(mFolder + "a.wav", 44100);
    WriteWAV(mFolder + "b.wav", 4410);
    ASSERT_TRUE(sAudio->Play(mFolder + "a.wav"));
    EXPECT_TRUE(sAudio->IsPlaying());
    sAudio->SetLooping(true);
    EXPECT_TRUE(sAudio->IsLooping());

    // A second file replaces the first.
    ASSERT_TRUE(sAudio->Play(mFolder + "b.wav"));
    EXPECT_TRUE(sAudio->IsPlaying());

    // While playing, blocks are filled from the file.
    juce::AudioBuffer<float> buffer(2, 512);
    // JUCE leaves a new buffer's samples uninitialised; without this the peak could come from
    // leftover memory.
    buffer.clear();
    sAudio->prepareToPlay(512, 44100.0);
    float peak = 0.0f;
    // The first blocks may still be silent, so blocks are pulled until one carries sound.
    testsupport::RepeatUntil(
        [&] {
            sAudio->getNextAudioBlock(juce::AudioSourceChannelInfo(buffer));
            peak = buffer.getMagnitude(0, 0, 512);
        },
        [&] { return peak != 0.0f; }, "a sound in the mix");
    sAudio->releaseResources();
    // The bounds enclose the tone's peak of about 0.09: the file is heard at roughly its own
    // level, neither doubled several times nor faded away.
    EXPECT_GT(peak, 0.05f);
    EXPECT_LT(peak, 0.2f);

    sAudio->Stop();
    EXPECT_FALSE(sAudio->IsPlaying());
    sAudio->SetLooping(false);
}

TEST_F(AudioTest, BlocksAreClearedWhileNothingPlays) {
    juce::AudioBuffer<float> buffer(2, 256);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), 0.5f, 256);
    // The block covers samples 64 to 191 only. Its neighbours 63 and 192 must keep their 0.5, as
    // the rest of the buffer is not the player's to change.
    sAudio->getNextAudioBlock(juce::AudioSourceChannelInfo(&buffer, 64, 128));
    EXPECT_EQ(buffer.getSample(0, 63), 0.5f);
    EXPECT_EQ(buffer.getMagnitude(0, 64, 128), 0.0f);
    EXPECT_EQ(buffer.getMagnitude(1, 64, 128), 0.0f);
    EXPECT_EQ(buffer.getSample(1, 192), 0.5f);
    // JUCE's flag stands for the whole buffer, so clearing a part does not set it; the next call
    // covers all 256 samples and does.
    EXPECT_FALSE(buffer.hasBeenCleared());
    sAudio->getNextAudioBlock(juce::AudioSourceChannelInfo(buffer));
    EXPECT_TRUE(buffer.hasBeenCleared());
}

TEST_F(AudioTest, AnalysisRunsOncePerCompleteFrame) {
    sAudio->SetAnalysing(true);
    // The shared player may have analysed frames in earlier tests, so counts are taken relative to
    // this one.
    const uint64_t start = sAudio->GetAnalysisCount();
    Block(Sine(16, 256));
    EXPECT_EQ(sAudio->GetAnalysisCount(), start);
    EXPECT_EQ(sAudio->GetFIFOUsed(), 256u);
    Block(Sine(16, 256));
    EXPECT_EQ(sAudio->GetAnalysisCount(), start + 1);
    EXPECT_EQ(sAudio->GetFIFOUsed(), 0u);

    // A long block: only its last complete frame is analysed; the rest waits.
    Block(Sine(16, 2048 + 100));
    // 2148 samples hold four complete frames of 512 and 100 more, yet the count rises by one.
    EXPECT_EQ(sAudio->GetAnalysisCount(), start + 2);
    EXPECT_EQ(sAudio->GetFIFOUsed(), 100u);
    EXPECT_EQ(sAudio->GetFIFOCapacity(), 3072u);

    // Blocks larger than twice the capacity still fit.
    Block(Sine(16, 20000));
    EXPECT_EQ(sAudio->GetAnalysisCount(), start + 3);
    // The 100 waiting samples count too: 20100 is 39 frames and a rest of 132. The capacity has to
    // hold old and new samples together.
    EXPECT_EQ(sAudio->GetFIFOUsed(), (100u + 20000u) % 512u);
    EXPECT_GE(sAudio->GetFIFOCapacity(), 20100u);

    // Switching off drops the waiting samples and zeroes the spectrum; blocks that follow are not
    // counted.
    sAudio->SetAnalysing(false);
    EXPECT_EQ(sAudio->GetFIFOUsed(), 0u);
    for (float value : sAudio->GetSpectrum())
        EXPECT_EQ(value, 0.0f);
    Block(Sine(16, 1024));
    EXPECT_EQ(sAudio->GetAnalysisCount(), start + 3);
}

TEST_F(AudioTest, SpectrumOfSineAndDC) {
    sAudio->SetAnalysing(true);
    Block(Sine(16, 512));
    auto spectrum = sAudio->GetSpectrum();
    ASSERT_EQ(spectrum.size(), 256u);
    // A full-scale sine reads as about 1 in its own band, and whole periods leave almost nothing
    // even in the band next to it.
    EXPECT_NEAR(spectrum[16], 1.0f, 0.01f);
    EXPECT_LE(spectrum[16], 1.0f);
    EXPECT_LT(spectrum[15], 0.01f);
    EXPECT_LT(spectrum[40], 0.01f);

    // Louder than full scale: limited to 1.
    Block(Sine(100, 512, 3.0f));
    spectrum = sAudio->GetSpectrum();
    EXPECT_EQ(spectrum[100], 1.0f);

    // A constant signal has no spectrum once its mean is removed.
    Block(std::vector<float>(512, 0.75f));
    for (float value : sAudio->GetSpectrum())
        EXPECT_LT(value, 1e-6f);
    sAudio->SetAnalysing(false);
}

TEST_F(AudioTest, DeviceChangesReachTheQueue) {
    v::EventQueue queue;
    // With a queue set, the handler runs inside Dispatch, on the test's thread, so the plain
    // counter needs no lock.
    sAudio->mDeviceChanged.SetQueue(&queue);
    struct Counter {
        bool On(void*, v::VoidEventArg&) {
            ++count;
            return false;
        }
        int count = 0;
    } counter;
    sAudio->mDeviceChanged.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::On));

    // Other broadcasters are ignored.
    juce::ChangeBroadcaster other;
    sAudio->changeListenerCallback(&other);
    queue.Dispatch();
    EXPECT_EQ(counter.count, 0);

    // JUCE's device manager announces through its message thread.
    sAudio->GetDeviceManager().sendChangeMessage();
    // The announcement arrives asynchronously, so one Dispatch might come too early.
    testsupport::RepeatUntil([&] { queue.Dispatch(); }, [&] { return counter.count != 0; }, "the counter");
    EXPECT_EQ(counter.count, 1);

    // The queue and the counter are locals, while the player lives on; it must not keep pointers
    // to them.
    sAudio->mDeviceChanged.RemoveAllHandlers();
    sAudio->mDeviceChanged.SetQueue(nullptr);
}

TEST(AudioSingletonTest, CreateAndDelete) {
    v::Audio::GetParameters()["inputChannels"] = 0;
    v::Audio::GetParameters()["outputChannels"] = 0;
    // A device setup that does not parse as XML must not keep the player from being made.
    v::Audio::GetParameters()["deviceSetup"] = std::string("<not xml");
    EXPECT_EQ(v::Audio::GetInstance(), nullptr);
    v::EventQueue queue;
    v::Audio* audio = v::Audio::CreateInstance(&queue);
    ASSERT_NE(audio, nullptr);
    // Device changes are delivered through the queue the player was made with.
    EXPECT_EQ(audio->mDeviceChanged.GetQueue(), &queue);
    // While an instance exists, creating returns that same one.
    EXPECT_EQ(v::Audio::CreateInstance(nullptr), audio);
    EXPECT_EQ(v::Audio::GetInstance(), audio);
    v::Audio::DeleteInstance();
    EXPECT_EQ(v::Audio::GetInstance(), nullptr);
    v::Audio::DeleteInstance();
    v::Audio::GetParameters().clear();
}

// What JUCE wants done with its message manager locked (the audio player's change listener) is handed
// to the message thread: it runs there, and is over when the call returns. The calls come in a quick
// row, as a locking thread that goes on at once would leave its lock's event to a message thread still
// signalling it (ThreadSanitizer reports that as the use of an invalid mutex).
TEST(JUCEMessageThread, ACallRunsOnTheMessageThreadAndIsOverWhenItReturns) {
    v::JUCEMessageThread& thread = v::JUCEMessageThread::GetInstance();
    thread.Acquire();
    // Plain ints suffice, since each call finishes on the message thread before this thread reads
    // them.
    int ran = 0;
    int elsewhere = 0;
    for (int i = 0; i < 5000; ++i) {
        thread.Call([&] {
            if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++elsewhere;
            ++ran;
        });
        ASSERT_EQ(ran, i + 1) << "the call returned before its work ran";
    }
    EXPECT_EQ(elsewhere, 0) << "work ran outside the message thread";
    thread.Release();
}

} // namespace
