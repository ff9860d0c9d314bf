#pragma once

// The JUCE modules the framework uses (MIDI and audio devices, sound files, FFT), included in one
// place, and the thread that runs JUCE's message dispatch.
//
// JUCE delivers its change notifications (for example the audio device manager's) through its
// message manager. No window system pumps JUCE's queue on this platform, so a thread of ours owns
// the message manager and runs its dispatch loop while any JUCE service needs it.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace v {

class JUCEMessageThread {
public:
    /// The process's message thread; not started.
    static JUCEMessageThread& GetInstance();

    /// Starts the thread (once; later calls only count) and waits until the message manager exists
    /// and its dispatch loop runs. Each Acquire is matched by one Release.
    void Acquire();
    /// The last Release stops the dispatch loop, joins the thread and deletes the message manager.
    void Release();

    bool IsRunning() const;

    /// Runs work on the message thread (at once when called there, or when no message manager
    /// exists) and returns once it has run: what JUCE asks to be done with its message manager
    /// locked. Not a juce::MessageManagerLock: the message thread signals that lock's event after the
    /// locking thread may already have gone on and left the frame that holds it. Here the message
    /// and its event are shared by a count, so the message thread never touches the caller's stack.
    void Call(const std::function<void()>& work);

private:
    JUCEMessageThread() = default;
    ~JUCEMessageThread();

    void Run();

    mutable std::mutex mLock;
    std::condition_variable mStarted;
    std::thread mThread;
    int mUsers = 0;
    bool mRunning = false;
};

} // namespace v
