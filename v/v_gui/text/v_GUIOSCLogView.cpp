/*
 * Turns OSC traffic into log lines and decides when the view listens for it. Raw packets are
 * parsed in LogPacket, which hands each message to LogMessage; messages from sockets reach the
 * same method through OnMessage. There the line kinds and the address filter are applied, the
 * arguments become text and the finished line goes to the log view. SetActive rebuilds all
 * listening, so the methods that change the socket list switch the view off, change the list and
 * switch it back on.
 */
#include "v_gui/text/v_GUIOSCLogView.h"

#include "v_gui/text/v_GUILogView.h"
#include "v_gui/text/v_SyntaxHighlighters.h"
#include "v_net/v_OSC.h"
#include "v_zeroconf/v_ZeroConf.h"

#include <Poco/Format.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/String.h>
#include <Poco/Timestamp.h>

#include <algorithm>
#include <map>
#include <optional>

namespace v {

namespace {

using MessagePtr = Poco::SharedPtr<OSCReceivedMessage>;

// The local address a registered socket writes in its connect lines; none while it has no open
// socket.
std::optional<std::string> LocalAddress(const OSCSocket* socket) {
    // The socket's dynamic type decides where its address is read. A null pointer or a socket of
    // another kind fails all three casts and ends with no address.
    if (const auto* udp = dynamic_cast<const OSCUDPSocket*>(socket)) {
        if (udp->GetSocket().IsOpen())
            return GUIOSCLogView::EndpointText(udp->GetSocket().GetAddress());
    } else if (const auto* server = dynamic_cast<const OSCTCPServerSocket*>(socket)) {
        if (server->GetServer().IsOpen())
            return GUIOSCLogView::EndpointText(server->GetServer().GetAddress());
    } else if (const auto* client = dynamic_cast<const OSCTCPClientSocket*>(socket)) {
        // A TCP client is shown by the address of the peer it is connected to.
        if (client->GetClient().IsConnected())
            return GUIOSCLogView::EndpointText(client->GetClient().GetPeerAddress());
    }
    return std::nullopt;
}

// Writes the four bytes of a word, highest first, so the format needs exactly four unsigned
// conversions. With the MIDI format 0x00903C64 becomes "MIDI(00 90 3C 64) ".
std::string Hex4(std::uint32_t word, const char* format) {
    return Poco::format(format, static_cast<unsigned>(word >> 24), static_cast<unsigned>((word >> 16) & 0xFF),
                        static_cast<unsigned>((word >> 8) & 0xFF), static_cast<unsigned>(word & 0xFF));
}

// One argument as the log writes it, with the blank that follows it; nothing for array brackets.
std::string ArgumentText(const osc::ReceivedMessageArgument& argument) {
    // The unchecked accessors are enough here because each case has already established the type
    // tag.
    switch (argument.TypeTag()) {
    case osc::TRUE_TYPE_TAG:
        return "BOOL(TRUE) ";
    case osc::FALSE_TYPE_TAG:
        return "BOOL(FALSE) ";
    case osc::NIL_TYPE_TAG:
        return "NIL ";
    case osc::INFINITUM_TYPE_TAG:
        return "INFINITUM ";
    case osc::INT32_TYPE_TAG:
        return "INT32(" + std::to_string(argument.AsInt32Unchecked()) + ") ";
    case osc::INT64_TYPE_TAG:
        return "INT64(" + std::to_string(argument.AsInt64Unchecked()) + ") ";
    case osc::FLOAT_TYPE_TAG:
        return "FLOAT(" + GUILogView::FloatText(argument.AsFloatUnchecked()) + ") ";
    case osc::DOUBLE_TYPE_TAG:
        return "DOUBLE(" + GUILogView::DoubleText(argument.AsDoubleUnchecked()) + ") ";
    case osc::CHAR_TYPE_TAG:
        // The cast through signed char gives the same number whether plain char is signed or not:
        // the byte 0xFF is written as -1.
        return "CHAR(" +
               std::to_string(static_cast<int>(static_cast<signed char>(argument.AsCharUnchecked()))) + ") ";
    case osc::STRING_TYPE_TAG:
        return "STRING(" + GUILogView::ForeignText(argument.AsStringUnchecked()) + ") ";
    case osc::SYMBOL_TYPE_TAG:
        return "SYMBOL(" + GUILogView::ForeignText(argument.AsSymbolUnchecked()) + ") ";
    case osc::TIME_TAG_TYPE_TAG:
        return "TIMETAG(" + std::to_string(argument.AsTimeTagUnchecked()) + ") ";
    case osc::MIDI_MESSAGE_TYPE_TAG:
        return Hex4(argument.AsMidiMessageUnchecked(), "MIDI(%02X %02X %02X %02X) ");
    case osc::RGBA_COLOR_TYPE_TAG:
        return Hex4(argument.AsRgbaColorUnchecked(), "RGBA(%02X%02X%02X%02X) ");
    case osc::BLOB_TYPE_TAG: {
        const void* data = nullptr;
        osc::osc_bundle_element_size_t size = 0;
        argument.AsBlobUnchecked(data, size);
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string text = "BLOB(";
        const auto* bytes = static_cast<const unsigned char*>(data);
        // High half first, two digits for each byte: the bytes 0x0A 0xFF give "BLOB(0AFF) ", an
        // empty blob "BLOB() ".
        for (osc::osc_bundle_element_size_t i = 0; i < size; ++i) {
            text += kDigits[bytes[i] >> 4];
            text += kDigits[bytes[i] & 0xF];
        }
        return text + ") ";
    }
    default:
        return std::string();
    }
}

} // namespace

GUIOSCLogView::GUIOSCLogView(bool monitor, EventQueue* queue)
    : GUITrafficLogView("oscLogView", new SyntaxHighlightingOSCLog()), mMonitor(monitor), mQueue(queue) {}

GUIOSCLogView::~GUIOSCLogView() {
    // In an active view this still reads every registered socket, so a socket that is destroyed
    // earlier has to be taken out with RemoveSocket first.
    SetActive(false);
}

std::string GUIOSCLogView::EndpointText(const Poco::Net::SocketAddress& address) {
    const Poco::Net::IPAddress host = address.host();
    if (host.family() == Poco::Net::IPAddress::IPv6 && host.isIPv4Mapped()) {
        const auto* bytes = static_cast<const unsigned char*>(host.addr());
        return Poco::format("%u.%u.%u.%u:%hu", static_cast<unsigned>(bytes[12]),
                            static_cast<unsigned>(bytes[13]), static_cast<unsigned>(bytes[14]),
                            static_cast<unsigned>(bytes[15]), address.port());
    }
    return address.toString();
}

void GUIOSCLogView::Add(const std::string& line) {
    GetLogView()->AddLine(line, Poco::Timestamp());
}

void GUIOSCLogView::Warn(const std::string& text) {
    Add("WARNING    | " + GUILogView::ForeignText(text));
}

void GUIOSCLogView::SetLineKind(int kind, bool on) {
    SetBit(mLineKinds, kind, on);
}

void GUIOSCLogView::SetActive(bool active) {
    if (active == mActive)
        return;
    // Set before RestartSocket, which opens the own socket only when it finds mActive true and
    // otherwise just closes it.
    mActive = active;
    if (mMonitor)
        RestartSocket();
    // The sockets change only while the view is inactive.
    mSocketSubscriptions.Clear();
    for (OSCSocket* socket : mSockets) {
        const std::optional<std::string> address = LocalAddress(socket);
        if (mActive) {
            mSocketSubscriptions += socket->mMessage.Connect(this, &GUIOSCLogView::OnMessage);
            if (address)
                Add("CONNECT    | ENDPOINT(" + *address + ")");
        } else {
            if (address)
                Add("DISCONNECT | ENDPOINT(" + *address + ")");
        }
    }
    NotifyActiveChanged(mActive);
}

// Goes through a full stop and start, which in an active view also writes disconnect and connect
// lines for the sockets already listed and reopens the own socket in monitor mode. In an inactive
// view both SetActive calls return at once and only the list changes. A socket added twice is
// listed twice, and RemoveSocket takes out one entry.
void GUIOSCLogView::AddSocket(OSCSocket* socket) {
    const bool active = mActive;
    SetActive(false);
    mSockets.push_back(socket);
    SetActive(active);
}

void GUIOSCLogView::RemoveSocket(OSCSocket* socket) {
    const bool active = mActive;
    SetActive(false);
    const auto it = std::find(mSockets.begin(), mSockets.end(), socket);
    if (it != mSockets.end())
        mSockets.erase(it);
    SetActive(active);
}

void GUIOSCLogView::RemoveAllSockets() {
    const bool active = mActive;
    SetActive(false);
    mSockets.clear();
    SetActive(active);
}

void GUIOSCLogView::SetPort(int port) {
    if (port == mPort)
        return;
    mPort = port;
    RestartSocket();
}

void GUIOSCLogView::SetZeroConf(bool on) {
    if (on == mZeroConf)
        return;
    mZeroConf = on;
    RestartSocket();
}

void GUIOSCLogView::RestartSocket() {
    if (!mMonitor)
        return;
    if (mSocket != nullptr) {
        mOwnSocketSubscription.Disconnect();
        if (mSocket->GetSocket().IsOpen() && LineKindOn(DISCONNECT_LINES))
            Add("DISCONNECT | ENDPOINT(" + EndpointText(mSocket->GetSocket().GetAddress()) + ")");
    }
    mAdvertiser.reset();
    // The old socket has to be gone before the new one is built, since the new one may bind the
    // same port.
    mSocket.reset();
    if (mActive && mPort >= 1 && mPort <= 65535) {
        mSocket =
            std::make_unique<OSCUDPSocket>(static_cast<Poco::UInt16>(mPort), 1, GetApplicationEventQueue());
        // The queue is set before the handler is connected, so that messages reach OnMessage
        // through the queue and not on the receiving thread.
        mSocket->mMessage.SetQueue(mQueue);
        mOwnSocketSubscription = mSocket->mMessage.Connect(this, &GUIOSCLogView::OnMessage);
        if (mZeroConf) {
            mAdvertiser = std::make_unique<ZeroConfAdvertiser>(
                "_osc._udp.", mPort, std::string(), std::string(), std::map<std::string, std::string>());
            mAdvertiser->Start();
        }
    }
    if (mSocket != nullptr && mSocket->GetSocket().IsOpen() && LineKindOn(CONNECT_LINES))
        Add("CONNECT    | ENDPOINT(" + EndpointText(mSocket->GetSocket().GetAddress()) + ")");
}

bool GUIOSCLogView::OnMessage(void* /*sender*/, MessagePtr& message) {
    if (!message.isNull() && LineKindOn(RECEIVED_LINES))
        LogMessage(*message, true);
    return false;
}

void GUIOSCLogView::LogMessage(const OSCReceivedMessage& message, bool received) {
    if (!mActive || !LineKindOn(received ? RECEIVED_LINES : SENT_LINES))
        return;
    const osc::ReceivedMessage& parsed = message.GetMessage();
    const std::string address = parsed.AddressPattern();
    // A plain, case-sensitive search anywhere in the pattern: the filter "fader" lets
    // "/mix/fader/1" through.
    if (!mAddressFilter.empty() && address.find(mAddressFilter) == std::string::npos)
        return;
    std::string line = received ? "RECEIVE    | " : "SEND       | ";
    line += "ENDPOINT(" + EndpointText(message.GetSender()) + ") ";
    line += "ADDRESS(" + GUILogView::ForeignText(address) + ") ";
    // Reading the arguments can throw on malformed data. The line is added only after the last
    // argument, so a message that fails leaves a warning and no half-written line.
    try {
        for (auto it = parsed.ArgumentsBegin(); it != parsed.ArgumentsEnd(); ++it)
            line += ArgumentText(*it);
    } catch (const osc::Exception& error) {
        Warn(error.what());
        return;
    }
    // Every piece ends with a blank, so the last one is cut off here, also when the message has no
    // arguments.
    Poco::trimRightInPlace(line);
    GetLogView()->AddLine(line, received ? message.GetTime() : Poco::Timestamp());
}

void GUIOSCLogView::LogPacket(const Poco::Net::SocketAddress& endpoint, const char* data, std::size_t size,
                              bool received) {
    if (!mActive || !LineKindOn(received ? RECEIVED_LINES : SENT_LINES))
        return;
    try {
        // The size is checked as a 64-bit number before it is cast to the library's own size type,
        // where a large value could change.
        CheckOSCPacketSize(static_cast<std::int64_t>(size));
        const osc::ReceivedPacket packet(data, static_cast<osc::osc_bundle_element_size_t>(size));
        if (packet.IsBundle()) {
            const osc::ReceivedBundle bundle(packet);
            for (auto it = bundle.ElementsBegin(); it != bundle.ElementsEnd(); ++it) {
                const OSCReceivedMessage message(it->Contents(), static_cast<std::size_t>(it->Size()),
                                                 endpoint);
                LogMessage(message, received);
            }
        } else {
            const OSCReceivedMessage message(data, size, endpoint);
            LogMessage(message, received);
        }
    } catch (const osc::Exception& error) {
        Warn(error.what());
    }
}

void GUIOSCLogView::LogPacket(const Poco::Net::SocketAddress& endpoint, const OSCOutboundPacket& packet,
                              bool received) {
    LogPacket(endpoint, packet.GetData(), packet.GetSize(), received);
}

} // namespace v
