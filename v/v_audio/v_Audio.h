#pragma once

// The process-wide audio player: opens the system's audio device through JUCE, plays sound files
// through it, can analyse the played signal into a 256-band spectrum, and raises an event whenever
// JUCE's device manager reports a change of the audio devices (the MIDI back end scans its devices
// again on it).
//
// Threads: the main thread makes the player and calls its operations; the audio device's thread
// fills blocks (getNextAudioBlock); the "Audio Buffering Thread" reads files ahead. The sample FIFO
// has its own lock; the spectrum is written by the audio thread only.

#include "v_audio/native/v_JUCE.h"
#include "v_base/v_VarMap.h"
#include "v_events/v_Event.h"

#include <Poco/FIFOBuffer.h>
#include <Poco/Logger.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace v {

class Audio : public juce::ChangeListener, public juce::AudioSource {
public:
    /// Frame of one analysis (FFT order 9) and the number of spectrum bands.
    static constexpr int kFFTOrder = 9;
    static constexpr int kFFTSize = 1 << kFFTOrder;
    static constexpr int kSpectrumSize = kFFTSize / 2;

    /// The process-wide audio parameter map, read once by the constructor: "deviceSetup" (text, the
    /// device manager's saved state as XML), "inputChannels" and "outputChannels" (integers, 2 by
    /// default). Not locked; filled by the application beforehand.
    static VarMap& GetParameters();
    /// The lock of the singleton pointer.
    static std::recursive_mutex& GetSingletonLock();
    /// The player, or none.
    static Audio* GetInstance();
    /// The player, made when there is none yet with its device-change event bound to the queue (a
    /// creation nested in the player's own construction answers none).
    static Audio* CreateInstance(EventQueue* queue);
    /// Takes the pointer out under the lock and deletes the player.
    static void DeleteInstance();

    /// The device-change event is bound to the queue (none: immediate delivery).
    explicit Audio(EventQueue* queue);
    ~Audio() override;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    /// Plays the file from its start (stopping what played before); false, with an error record,
    /// when the file cannot be read or no format reads it.
    bool Play(const std::string& path);
    /// Stops playback and releases the file.
    void Stop();
    /// Stop, then close the audio device.
    void Close();
    /// Reopens the last audio device (nothing when one is open or none was ever set up).
    void Restart();
    void SetLooping(bool looping);
    bool IsLooping() const { return mLooping; }
    /// Switching it off zeroes the spectrum and empties the sample FIFO.
    void SetAnalysing(bool analysing);
    bool IsAnalysing() const { return mAnalysing.load(); }
    bool IsPlaying() const;

    /// The last analysed magnitudes, each 0 to 1.
    std::vector<float> GetSpectrum() const;
    /// Number of samples waiting in the FIFO and its capacity.
    size_t GetFIFOUsed() const;
    size_t GetFIFOCapacity() const;
    /// Number of frames analysed since the player was made.
    uint64_t GetAnalysisCount() const { return mAnalysisCount.load(); }

    /// Names of the formats the player reads.
    std::vector<std::string> GetFormatNames() const;
    juce::AudioDeviceManager& GetDeviceManager() { return *mDeviceManager; }

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override;

    Event<VoidEventArg> mDeviceChanged;

private:
    void Analyse(const float* samples, int count);

    bool mLooping = false;
    std::atomic<bool> mAnalysing{false};
    std::unique_ptr<juce::AudioDeviceManager> mDeviceManager;
    juce::AudioFormatManager mFormatManager;
    juce::MixerAudioSource mMixer;
    juce::dsp::FFT mFFT;
    mutable Poco::BasicFIFOBuffer<float> mFIFO;
    std::vector<float> mWork;
    std::array<std::atomic<float>, kSpectrumSize> mSpectrum;
    const float mScale;
    std::unique_ptr<juce::AudioFormatReaderSource> mReaderSource;
    juce::AudioSourcePlayer mSourcePlayer;
    juce::AudioTransportSource mTransport;
    std::unique_ptr<juce::TimeSliceThread> mBufferingThread;
    std::atomic<uint64_t> mAnalysisCount{0};
    bool mMessageThread = false;
    Poco::Logger& mLogger;
};

} // namespace v
