/*
 * Plays one sound file at a time through JUCE and can turn the first channel of each block into a
 * spectrum. The device pulls blocks through mSourcePlayer, which asks this object, which asks
 * mMixer, which asks mTransport for the samples of mReaderSource. Play builds the end of that
 * chain and Stop takes it apart, so the rest stays connected from constructor to destructor.
 * Analyse runs inside the block callback and hands its results to other threads through atomics,
 * while the sample FIFO is shared under its own mutex.
 */
#include "v_audio/v_Audio.h"

#include "v_base/v_Scope.h"
#include "v_settings/v_Log.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Path.h>

#include <algorithm>

namespace v {

namespace {

// Both are read and written only with the singleton lock held.
Audio* gInstance = nullptr;
bool gCreating = false;

const std::string kSeparator(80, '/');

// True when the path names an existing regular file that can be read.
bool IsReadableFile(const std::string& path) {
    try {
        Poco::File file(path);
        // The existence test comes first because Poco's isFile throws for a missing path. Any such
        // exception counts as unreadable.
        return file.exists() && file.isFile() && !file.isDevice() && file.canRead();
    } catch (const Poco::Exception&) {
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Singleton

VarMap& Audio::GetParameters() {
    static VarMap parameters;
    return parameters;
}

std::recursive_mutex& Audio::GetSingletonLock() {
    // Recursive, so code that runs on the same thread while the player is being made or deleted
    // can call GetInstance without deadlock.
    static std::recursive_mutex lock;
    return lock;
}

Audio* Audio::GetInstance() {
    std::lock_guard<std::recursive_mutex> guard(GetSingletonLock());
    return gInstance;
}

Audio* Audio::CreateInstance(EventQueue* queue) {
    std::lock_guard<std::recursive_mutex> guard(GetSingletonLock());
    // During construction gInstance is still null, so a nested call returns null instead of making
    // a second player.
    if (gInstance != nullptr || gCreating)
        return gInstance;
    // A player made while this one is made gets none.
    const ScopedValue<bool> creating(gCreating, true);
    // When the constructor throws, gInstance stays null, and a later call tries again.
    try {
        gInstance = new Audio(queue);
    } catch (const std::exception& e) {
        poco_error_f(GetLogger("v.Audio"), "Audio player not made: %s", std::string(e.what()));
    }
    return gInstance;
}

void Audio::DeleteInstance() {
    std::lock_guard<std::recursive_mutex> guard(GetSingletonLock());
    // The pointer is cleared before the delete, so a GetInstance call made from within the
    // destructor gets null and not a half-destroyed player.
    Audio* instance = gInstance;
    gInstance = nullptr;
    delete instance;
}

// ---------------------------------------------------------------------------------------------------------
// Construction

Audio::Audio(EventQueue* queue)
    : mDeviceChanged(queue), mFFT(kFFTOrder), mFIFO(3 * kFFTSize, false), mWork(2 * kFFTSize, 0.0f),
      mScale(2.0f / static_cast<float>(kFFTSize)), mLogger(GetLogger("v.Audio")) {
    // Gives GetSpectrum defined values before the first frame has been analysed.
    for (auto& value : mSpectrum)
        value.store(0.0f);
    poco_notice(mLogger, kSeparator);
    poco_notice(mLogger, "Init...");

    mDeviceManager = std::make_unique<juce::AudioDeviceManager>();
    JUCEMessageThread::GetInstance().Acquire();
    mMessageThread = true;
    // Call returns only after the listener is registered, so the device changes caused by
    // initialise below already find it.
    JUCEMessageThread::GetInstance().Call([this] { mDeviceManager->addChangeListener(this); });

    std::string setup;
    int inputs = 2;
    int outputs = 2;
    // An exception keeps the values read so far; the others stay at an empty setup and 2 channels.
    try {
        const VarMap& parameters = GetParameters();
        setup = parameters.GetString("deviceSetup", std::string());
        inputs = parameters.GetInt("inputChannels", 2);
        outputs = parameters.GetInt("outputChannels", 2);
    } catch (const Poco::Exception& e) {
        poco_error_f(mLogger, "Audio parameters: %s", e.displayText());
    }
    // A negative count means none.
    inputs = std::max(inputs, 0);
    outputs = std::max(outputs, 0);
    poco_information_f(mLogger, "Initializing audio device with i/o (%s, %s) ...", std::to_string(inputs),
                       std::to_string(outputs));
    // Stays null for an empty setup or one that is not valid XML; JUCE then opens its default
    // devices. The false passed to initialise means that a saved device that can't be opened is
    // not replaced by a default one.
    std::unique_ptr<juce::XmlElement> saved;
    if (!setup.empty())
        saved = juce::parseXML(juce::String::fromUTF8(setup.c_str()));
    mDeviceManager->initialise(inputs, outputs, saved.get(), false, juce::String(), nullptr);
    poco_information(mLogger, "Initializing audio device... DONE!");

    const auto& types = mDeviceManager->getAvailableDeviceTypes();
    for (int i = 0; i < types.size(); ++i) {
        juce::AudioIODeviceType* type = types[i];
        poco_information_f(mLogger, "[%?d] %s", i, type->getTypeName().toStdString());
        const juce::StringArray outputNames = type->getDeviceNames(false);
        poco_information_f(mLogger, " + OUTPUTS (%?d)", outputNames.size());
        for (int n = 0; n < outputNames.size(); ++n) {
            poco_information_f(mLogger, " (%?d) %s", n, outputNames[n].toStdString());
        }
        const juce::StringArray inputNames = type->getDeviceNames(true);
        poco_information_f(mLogger, " + INPUTS (%?d)", inputNames.size());
        for (int n = 0; n < inputNames.size(); ++n) {
            poco_information_f(mLogger, " (%?d) %s", n, inputNames[n].toStdString());
        }
    }

    // Must come before GetFormatNames and before Play, which look only at registered formats.
    mFormatManager.registerBasicFormats();
    std::string formats;
    for (const std::string& name : GetFormatNames())
        formats += (formats.empty() ? "" : ", ") + name;
    poco_information(mLogger, "Supported formats: " + formats);

    // Connects the chain from the device inwards. The false tells the mixer not to delete
    // mTransport, which is a member of this object.
    mDeviceManager->addAudioCallback(&mSourcePlayer);
    mSourcePlayer.setSource(this);
    mMixer.addInputSource(&mTransport, false);

    // Only made here; Play starts the thread and Stop ends it.
    mBufferingThread = std::make_unique<juce::TimeSliceThread>("Audio Buffering Thread");
    poco_notice(mLogger, "Init... DONE!");
    poco_notice(mLogger, kSeparator);
}

Audio::~Audio() {
    // On the message thread, which delivers the change notifications: none is being delivered to us
    // once this returns.
    JUCEMessageThread::GetInstance().Call([this] { mDeviceManager->removeChangeListener(this); });
    // The device stops calling mSourcePlayer before the sources behind it are taken apart.
    mDeviceManager->removeAudioCallback(&mSourcePlayer);
    Stop();
    mMixer.removeAllInputs();
    mSourcePlayer.setSource(nullptr);
    // Stop has already detached the transport from this thread. The device manager goes next,
    // while the message thread still runs, and that thread is released last.
    mBufferingThread.reset();
    mDeviceManager.reset();
    if (mMessageThread)
        JUCEMessageThread::GetInstance().Release();
}

std::vector<std::string> Audio::GetFormatNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < mFormatManager.getNumKnownFormats(); ++i)
        names.push_back(mFormatManager.getKnownFormat(i)->getFormatName().toStdString());
    return names;
}

// ---------------------------------------------------------------------------------------------------------
// Playback

bool Audio::Play(const std::string& path) {
    // Comes before the checks, so a path that can't be played still ends the previous file.
    Stop();
    if (!IsReadableFile(path)) {
        poco_error(mLogger, "Can't play file: '" + path + "'. Can't read or does not exist.");
        return false;
    }
    // JUCE files need an absolute path.
    const std::string absolute = Poco::Path(path).absolute().toString();
    std::unique_ptr<juce::AudioFormatReader> reader(
        mFormatManager.createReaderFor(juce::File(juce::String::fromUTF8(absolute.c_str()))));
    if (reader == nullptr) {
        poco_error(mLogger, "Can't play file: '" + path + "'. Unsupported format.");
        return false;
    }
    // Read now because the next line gives the reader away; the true makes the source its owner.
    const double sampleRate = reader->sampleRate;
    mReaderSource = std::make_unique<juce::AudioFormatReaderSource>(reader.release(), true);
    mReaderSource->setLooping(mLooping);
    if (!mBufferingThread->isThreadRunning())
        mBufferingThread->startThread();
    // Reads up to 65536 samples ahead on the buffering thread. The file's sample rate lets the
    // transport resample to the device's rate, and 2 is the largest number of channels.
    mTransport.setSource(mReaderSource.get(), 65536, mBufferingThread.get(), sampleRate, 2);
    mTransport.start();
    return true;
}

void Audio::Stop() {
    // The transport doesn't own its source, so it must let go of it before mReaderSource is
    // deleted. The buffering thread is stopped last, with a wait of up to 5000 ms.
    mTransport.stop();
    mTransport.setSource(nullptr, 0, nullptr, 0.0, 2);
    mReaderSource.reset();
    if (mBufferingThread != nullptr && mBufferingThread->isThreadRunning())
        mBufferingThread->stopThread(5000);
}

void Audio::Close() {
    Stop();
    mDeviceManager->closeAudioDevice();
}

void Audio::Restart() {
    mDeviceManager->restartLastAudioDevice();
}

void Audio::SetLooping(bool looping) {
    if (looping == mLooping)
        return;
    // Remembered even when no file is loaded, because Play applies it to the next one.
    mLooping = looping;
    if (mReaderSource != nullptr)
        mReaderSource->setLooping(looping);
}

bool Audio::IsPlaying() const {
    return mTransport.isPlaying();
}

// ---------------------------------------------------------------------------------------------------------
// Analysis

void Audio::SetAnalysing(bool analysing) {
    // The exchange yields the previous value, so a call that changes nothing leaves the spectrum
    // and the FIFO alone.
    if (mAnalysing.exchange(analysing) == analysing)
        return;
    if (!analysing) {
        for (auto& value : mSpectrum)
            value.store(0.0f);
        Poco::Mutex::ScopedLock lock(mFIFO.mutex());
        mFIFO.drain();
    }
}

std::vector<float> Audio::GetSpectrum() const {
    std::vector<float> spectrum;
    spectrum.reserve(kSpectrumSize);
    // Each band is loaded on its own, so a call made during an analysis can return bands of two
    // different frames.
    for (const auto& value : mSpectrum)
        spectrum.push_back(value.load());
    return spectrum;
}

size_t Audio::GetFIFOUsed() const {
    Poco::Mutex::ScopedLock lock(mFIFO.mutex());
    return mFIFO.used();
}

size_t Audio::GetFIFOCapacity() const {
    Poco::Mutex::ScopedLock lock(mFIFO.mutex());
    return mFIFO.size();
}

void Audio::Analyse(const float* samples, int count) {
    if (samples == nullptr || count <= 0)
        return;
    const auto length = static_cast<size_t>(count);
    bool frame = false;
    {
        // The lock covers only the FIFO work, not the transform. Fewer than 512 samples remain
        // between calls, so at least 1025 of the first 1536 places are free. With 100 waiting, a
        // block of 2000 doubles the capacity once, to 3072, and keeps those 100.
        Poco::Mutex::ScopedLock lock(mFIFO.mutex());
        // Grow by doubling until the block fits, so that the newest samples are analysed.
        while (mFIFO.available() < length)
            mFIFO.resize(mFIFO.size() * 2, true);
        mFIFO.write(samples, length);
        // Each full frame overwrites the one before, so only the newest is analysed. With 1200
        // samples waiting, two frames are read, the second is transformed and 176 samples stay for
        // the next call.
        while (mFIFO.used() >= static_cast<size_t>(kFFTSize)) {
            mFIFO.read(mWork.data(), kFFTSize);
            frame = true;
        }
    }
    if (!frame)
        return;
    // The mean is subtracted so that a constant offset in the signal doesn't show up in the lowest
    // band.
    float mean = 0.0f;
    for (int i = 0; i < kFFTSize; ++i)
        mean += mWork[static_cast<size_t>(i)];
    mean /= static_cast<float>(kFFTSize);
    for (int i = 0; i < kFFTSize; ++i)
        mWork[static_cast<size_t>(i)] -= mean;
    // Works in place and needs room for twice the frame, which is why mWork holds 1024 floats for
    // 512 samples.
    mFFT.performFrequencyOnlyForwardTransform(mWork.data());
    // The scale is 2 / 512, so a full-scale sine centred on a band, with a magnitude of 256, gives
    // 1. Anything larger is clamped.
    for (int i = 0; i < kSpectrumSize; ++i)
        mSpectrum[static_cast<size_t>(i)].store(
            std::clamp(mWork[static_cast<size_t>(i)] * mScale, 0.0f, 1.0f));
    ++mAnalysisCount;
}

// ---------------------------------------------------------------------------------------------------------
// JUCE callbacks

void Audio::changeListenerCallback(juce::ChangeBroadcaster* source) {
    // Runs on JUCE's message thread.
    if (source != nullptr && source == mDeviceManager.get())
        mDeviceChanged.Notify(this);
}

void Audio::prepareToPlay(int samplesPerBlockExpected, double sampleRate) {
    mMixer.prepareToPlay(samplesPerBlockExpected, sampleRate);
}

void Audio::releaseResources() {
    mMixer.releaseResources();
}

void Audio::getNextAudioBlock(const juce::AudioSourceChannelInfo& block) {
    if (block.buffer == nullptr || block.numSamples <= 0)
        return;
    // Read once, so that the mixing above and the clearing below agree even if playback starts or
    // stops in between.
    const bool playing = mTransport.isPlaying();
    if (playing)
        mMixer.getNextAudioBlock(block);
    // Looks at channel 0 only. When nothing plays, this sees what the block already held, so the
    // clearing has to come afterwards.
    if (mAnalysing.load() && block.buffer->getNumChannels() > 0)
        Analyse(block.buffer->getReadPointer(0, block.startSample), block.numSamples);
    if (!playing)
        block.clearActiveBufferRegion();
}

} // namespace v
