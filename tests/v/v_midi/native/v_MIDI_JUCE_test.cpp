#include "v_audio/v_Audio.h"
#include "v_midi/native/v_MIDI_JUCE.h"
#include "v_midi/v_MIDI.h"
#include "v_settings/v_Log.h"

#include <gtest/gtest.h>

namespace {

// There is no sound hardware here: JUCE's ALSA back end lists no MIDI devices. The back end must
// still start, scan, send into nothing and stop cleanly.
TEST(MIDIJUCETest, StartsScansAndStopsWithoutDevices) {
    v::EventQueue queue;
    v::PdrMIDI::Options options;
    options.queue = &queue;
    options.audio = false;
    {
        v::PdrMIDI midi(std::move(options));
        EXPECT_TRUE(midi.IsRunning());
        EXPECT_FALSE(midi.AreVirtualPortsAvailable());
        midi.ScanDevices();
        EXPECT_TRUE(midi.GetInputs().empty());
        EXPECT_TRUE(midi.GetOutputs().empty());
        midi.SendToAll(v::MIDIMessage(0, v::MIDIMessage::NOTE_ON, 60, 100));
        midi.CreateInput("Sondrell");
        EXPECT_TRUE(midi.GetInputs().empty());
        queue.Dispatch();
    }
    queue.Dispatch();
}

// The process's manager: made once with the audio player, whose device changes make it scan.
TEST(MIDIJUCETest, ProcessManagerWithAudioPlayer) {
    v::Audio::GetParameters()["inputChannels"] = 0;
    v::Audio::GetParameters()["outputChannels"] = 0;
    v::PdrMIDI* midi = v::MIDI::GetInstance();
    ASSERT_NE(midi, nullptr);
    EXPECT_EQ(v::MIDI::GetInstance(), midi);
    v::Audio* audio = v::Audio::GetInstance();
    ASSERT_NE(audio, nullptr);
    // The player was made by the manager and carries its handler.
    EXPECT_EQ(audio->mDeviceChanged.CountHandlers(), 1u);
    EXPECT_EQ(v::Audio::CreateInstance(nullptr), audio);
    EXPECT_EQ(midi->GetDeviceSetupXML(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<DEVICESETUP>\n</DEVICESETUP>");

    v::VoidEventArg arg;
    EXPECT_FALSE(midi->OnAudioDeviceChanged(audio, arg));

    // At exit the application deletes the player first; the manager goes with the static objects.
    v::Audio::DeleteInstance();
    EXPECT_EQ(v::Audio::GetInstance(), nullptr);
}

} // namespace
