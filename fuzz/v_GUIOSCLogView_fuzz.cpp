// The OSC log's packet logging with a peer's bytes: size test, bundle elements and every argument
// written out. No call may throw, whatever the bytes; the log keeps to its limit and stores no
// drawing escape, placeholder or control byte from the packet.

#include "FuzzSupport.h"
#include "v_gui/text/v_GUILogView.h"
#include "v_gui/text/v_GUIOSCLogView.h"

#include <Poco/Net/SocketAddress.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzQuietLogs();
    static v::RefPtr<v::GUIOSCLogView> view = [] {
        v::RefPtr<v::GUIOSCLogView> made(new v::GUIOSCLogView(false, nullptr));
        made->GetLogView()->SetMaxLines(16);
        made->SetActive(true);
        return made;
    }();
    static const Poco::Net::SocketAddress peer("127.0.0.1", 9000);
    // A copy of exactly the input's bytes, so that a read past the packet is caught.
    const std::vector<char> bytes(data, data + size);
    try {
        view->LogPacket(peer, bytes.data(), bytes.size(), (size & 1) != 0);
    } catch (...) {
        FuzzCheck(false);
    }
    const v::GUILogView& log = *view->GetLogView();
    FuzzCheck(log.GetLines().size() <= 16);
    for (const auto& line : log.GetLines()) {
        for (const char c : line.text) {
            const auto byte = static_cast<unsigned char>(c);
            FuzzCheck(byte >= 0x20 && byte != 0x7F);
        }
    }
    return 0;
}
