#pragma once

#include <string>

/// One MIDI connection of the connection set: the output endpoint that messages sent on it go
/// to and the input endpoint whose messages arrive on it, each by name; "<Bridge 1>" ..
/// "<Bridge 5>" name a bridge connection instead, and an empty name means none.
struct ZBMIDIConnectionDescription {
    bool enabled = false;
    std::string sendInterface;
    std::string receiveInterface;
};
