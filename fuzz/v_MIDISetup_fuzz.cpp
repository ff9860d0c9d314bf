// Fuzzes the reader of the MIDI device setup ("midi.cfg", outside input) and checks that whatever
// it accepts is written back as a setup that reads back to the same disabled names.

#include "FuzzSupport.h"
#include "v_midi/v_MIDI.h"
#include "v_settings/v_Log.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The manager's device-setup part without a back end.
class SetupReader : public v::MIDI {
public:
    SetupReader() : MIDI(nullptr) {}
    void Send(v::MIDIEndpoint*, const v::MIDIMessage&) override {}
    using MIDI::ReadDeviceSetup;
};

// The names a written setup keeps: storable ones, consecutive repeats collapsed by the reader.
std::vector<std::string> Kept(std::vector<std::string> names) {
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) { return !v::MIDI::IsStorableName(name); }),
                names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

const bool kQuiet = [] {
    v::GetLogger("v").setLevel(0);
    return true;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SetupReader reader;
    if (!reader.ReadDeviceSetup(text)) {
        FuzzCheck(reader.GetDisabledInputNames().empty() && reader.GetDisabledOutputNames().empty());
        return 0;
    }
    const std::vector<std::string> inputs = reader.GetDisabledInputNames();
    const std::vector<std::string> outputs = reader.GetDisabledOutputNames();
    for (const std::string& name : inputs)
        FuzzCheck(!name.empty());

    SetupReader again;
    FuzzCheck(again.ReadDeviceSetup(reader.GetDeviceSetupXML()));
    FuzzCheck(again.GetDisabledInputNames() == Kept(inputs));
    FuzzCheck(again.GetDisabledOutputNames() == Kept(outputs));
    return 0;
}
