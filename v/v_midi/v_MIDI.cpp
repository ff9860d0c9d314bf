/*
 * Keeps the lists of MIDI inputs and outputs, passes received messages to handlers, fans outgoing
 * messages out to the outputs, and stores the names of disabled ports as XML. The constructor
 * takes the saved setup from the shared parameters and ReadDeviceSetup merges its names into the
 * disabled lists; GetDeviceSetupXML writes these back together with the endpoints that are
 * inactive now. A recursive mutex guards the lists. Sending, searching and announcing work on
 * copies taken under it, so that lock is not held by these methods while they send or notify.
 */
#include "v_midi/v_MIDI.h"

#include "v_base/v_XML.h"
#include "v_settings/v_Log.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/SAX/XMLReader.h>

#include <utf8.h>

#include <algorithm>
#include <sstream>

namespace v {

namespace {

// Appends the non-empty inner texts of the document element's direct children named tag, then
// removes consecutive duplicates.
void ReadNames(const Poco::XML::Element* root, const std::string& tag, MIDI::NameList& names) {
    // The active attribute written by WriteRow is not looked at: a row's presence alone marks the
    // port as disabled.
    for (const Poco::XML::Element* element : XMLGetChildElements(root, tag)) {
        std::string text;
        if (XMLGetText(element, text) && !text.empty())
            names.push_back(text);
    }
    // std::unique compares neighbours only, so A, A, B, A becomes A, B, A. The vector is not
    // sorted, which keeps the order of the document.
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

// A CDATA section holding the text; a "]]>" inside is split over two sections so that the text
// reads back unchanged.
std::string CDATA(const std::string& text) {
    std::string out = "<![CDATA[";
    size_t start = 0;
    // With "a]]>b" the match is at 1: "a]]" is copied into the first section, start becomes 3, and
    // ">b" goes into the second. Neither section then contains the closing sequence.
    for (size_t end = text.find("]]>"); end != std::string::npos; end = text.find("]]>", start)) {
        out.append(text, start, end + 2 - start);
        out += "]]><![CDATA[";
        start = end + 2;
    }
    out.append(text, start, std::string::npos);
    out += "]]>";
    return out;
}

void WriteRow(std::ostringstream& out, const char* tag, const std::string& name) {
    // One unstorable name would make the whole document unreadable or come back altered, so it
    // costs its own row and a warning instead.
    if (!MIDI::IsStorableName(name)) {
        poco_warning_f(GetLogger("v"),
                       "MIDI: Not saving the name of a disabled port that is not valid "
                       "XML text: '%s'",
                       name);
        return;
    }
    out << "\t\t<" << tag << " active=\"0\">" << CDATA(name) << "</" << tag << ">\n";
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// MIDIEndpoint

MIDIEndpoint::MIDIEndpoint(int32_t kind, const std::string& name, const std::string& identifier,
                           bool isVirtual, EventQueue* queue)
    : mMessageReceived(queue), mRPNReceived(queue), mKind(kind), mName(name), mIdentifier(identifier),
      mVirtual(isVirtual) {}

// Counts handlers of plain messages; those waiting for RPN records are not included.
bool MIDIEndpoint::HasMessageHandlers() const {
    return mMessageReceived.CountHandlers() > 0;
}

// Handlers get each message first, control changes included; the RPN record follows after the
// control change that completes it.
void MIDIEndpoint::Receive(const Poco::SharedPtr<MIDIMessage>& message) {
    if (message.isNull())
        return;
    mMessageReceived.Notify(this, message);
    // While detection is off the detector sees nothing and keeps the state it had.
    if (!mRPNDetection.load() || message->GetType() != MIDIMessage::CONTROLCHANGE)
        return;
    MIDIRPNMessage record;
    bool complete = false;
    {
        // The detector builds a record from several control changes, so its state is locked for
        // each step. The lock ends before Notify, which leaves a handler free to cause another
        // Receive on this endpoint.
        std::lock_guard<std::mutex> guard(mDetectorLock);
        complete = mDetector.ProcessControlChange(message->GetChannel(), message->GetData1(),
                                                  message->GetData2(), record);
    }
    if (complete)
        mRPNReceived.Notify(this, record);
}

// ---------------------------------------------------------------------------------------------------------
// MIDI

bool MIDI::IsStorableName(const std::string& name) {
    // Checked first, since the byte test below cannot tell whether the sequences are well formed.
    // An empty name passes here, but ReadNames drops it on reading.
    if (!utf8::is_valid(name.begin(), name.end()))
        return false;
    // Control characters other than tab and line feed: forbidden in XML or changed by reading it.
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, the bytes of a non-ASCII letter are negative and would count as
        // below 0x20; the cast keeps such names storable. Carriage return is refused because an
        // XML reader turns it into a line feed.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && byte != '\t' && byte != '\n';
    });
}

// One map for the whole process, created on first use. The constructor reads deviceSetup from it,
// so the value has to be in place before a MIDI object is created.
VarMap& MIDI::GetParameters() {
    static VarMap parameters;
    return parameters;
}

MIDI::MIDI(EventQueue* queue)
    : mEndpointAdded(queue), mEndpointRemoved(queue), mEndpointChanged(queue), mQueue(queue) {
    std::string setup;
    // A value that cannot be read is logged and treated as no setup, so construction goes on with
    // no disabled names.
    try {
        setup = GetParameters().GetString("deviceSetup", std::string());
    } catch (const Poco::Exception& e) {
        poco_information_f(GetLogger("v"), "MIDI: Failed to read deviceSetup: '%s'", e.displayText());
    }
    if (!setup.empty())
        ReadDeviceSetup(setup);
}

// The endpoints in mInputs and mOutputs are owned here, so pointers handed out by GetInputs,
// FindOutput and the like end with this object. An endpoint may be in only one of the two lists,
// or it would be deleted twice.
MIDI::~MIDI() {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (MIDIEndpoint* endpoint : mInputs)
        delete endpoint;
    for (MIDIEndpoint* endpoint : mOutputs)
        delete endpoint;
    mInputs.clear();
    mOutputs.clear();
    mVirtualInputs.clear();
    mVirtualOutputs.clear();
}

bool MIDI::ReadDeviceSetup(const std::string& xml) {
    // Names are collected locally and merged after the whole document has been read, so a failure
    // halfway leaves the stored lists as they were. Parsing also runs without the lock.
    NameList inputs;
    NameList outputs;
    try {
        Poco::XML::DOMParser parser;
        // Outside input: never fetch or expand external entities.
        parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, false);
        parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES, false);
        Poco::AutoPtr<Poco::XML::Document> document = parser.parseString(xml);
        const Poco::XML::Element* root = document->documentElement();
        if (root == nullptr)
            throw Poco::DataFormatException("no document element");
        ReadNames(root, "input", inputs);
        // Poco::Exception derives from std::exception, so its handler comes first; displayText
        // gives more detail than what().
        ReadNames(root, "output", outputs);
    } catch (const Poco::Exception& e) {
        poco_information_f(GetLogger("v"), "MIDI: Failed to parse deviceSetup XML: '%s'", e.displayText());
        return false;
    } catch (const std::exception& e) {
        poco_information_f(GetLogger("v"), "MIDI: Failed to parse deviceSetup XML: '%s'",
                           std::string(e.what()));
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // Appends rather than replaces: a second call adds to the names of the first, and a name in
    // both is then held twice.
    mDisabledInputNames.insert(mDisabledInputNames.end(), inputs.begin(), inputs.end());
    mDisabledOutputNames.insert(mDisabledOutputNames.end(), outputs.begin(), outputs.end());
    return true;
}

void MIDI::Send(MIDIEndpoint* endpoint, const std::vector<MIDIMessage>& messages) {
    for (const MIDIMessage& message : messages)
        Send(endpoint, message);
}

void MIDI::Send(MIDIEndpoint* endpoint, const MIDIRPNMessage& message) {
    Send(endpoint, message.ToMessages());
}

// Works on a copy of the output list, so the list may change during the loop without disturbing
// it.
void MIDI::SendToAll(const MIDIMessage& message) {
    for (MIDIEndpoint* endpoint : GetOutputs())
        Send(endpoint, message);
}

// Goes message by message: for messages 1, 2 and outputs A, B the order is A1, B1, A2, B2. The
// outputs are fetched again for each message, so one added midway gets the remaining messages
// only.
void MIDI::SendToAll(const std::vector<MIDIMessage>& messages) {
    for (const MIDIMessage& message : messages)
        SendToAll(message);
}

// Goes output by output, unlike the list overload: A1, A2, B1, B2. Each output in the copied list
// is sent the whole RPN sequence in one run, and the messages are built just once.
void MIDI::SendToAll(const MIDIRPNMessage& message) {
    const std::vector<MIDIMessage> messages = message.ToMessages();
    for (MIDIEndpoint* endpoint : GetOutputs())
        Send(endpoint, messages);
}

// The list is a copy but the pointers are not: the endpoints stay owned by this object.
MIDI::EndpointList MIDI::GetInputs() const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mInputs;
}

MIDI::EndpointList MIDI::GetOutputs() const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mOutputs;
}

MIDIEndpoint* MIDI::GetInput(size_t index) const {
    // Size check and access use the same copy, so the list cannot shrink between them. An index
    // past the end gives nullptr.
    const EndpointList list = GetInputs();
    return index < list.size() ? list[index] : nullptr;
}

MIDIEndpoint* MIDI::GetOutput(size_t index) const {
    const EndpointList list = GetOutputs();
    return index < list.size() ? list[index] : nullptr;
}

// Exact comparison; among inputs with equal names the first in list order is returned.
MIDIEndpoint* MIDI::FindInput(const std::string& name) const {
    for (MIDIEndpoint* endpoint : GetInputs()) {
        if (endpoint->GetName() == name)
            return endpoint;
    }
    return nullptr;
}

MIDIEndpoint* MIDI::FindOutput(const std::string& name) const {
    for (MIDIEndpoint* endpoint : GetOutputs()) {
        if (endpoint->GetName() == name)
            return endpoint;
    }
    return nullptr;
}

// Notifies for all endpoints of the moment, inputs before outputs, whether or not they were
// announced before.
void MIDI::AnnounceEndpoints() {
    for (MIDIEndpoint* endpoint : GetInputs())
        mEndpointAdded.Notify(this, endpoint);
    for (MIDIEndpoint* endpoint : GetOutputs())
        mEndpointAdded.Notify(this, endpoint);
}

// The stored names only. An endpoint that is present but inactive is not added here;
// GetDeviceSetupXML combines the two.
MIDI::NameList MIDI::GetDisabledInputNames() const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mDisabledInputNames;
}

MIDI::NameList MIDI::GetDisabledOutputNames() const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mDisabledOutputNames;
}

// The result uses the "input" and "output" rows that ReadDeviceSetup looks for, so it can be read
// back as deviceSetup. The lock is held throughout, which keeps endpoints and stored names
// consistent with each other.
std::string MIDI::GetDeviceSetupXML() const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<DEVICESETUP>\n";
    for (const MIDIEndpoint* endpoint : mInputs) {
        // Active endpoints get no row.
        if (!endpoint->IsActive())
            WriteRow(out, "input", endpoint->GetName());
    }
    // Stored names are written even when no endpoint has that name, so the setting for a port that
    // is unplugged survives the next save.
    for (const std::string& name : mDisabledInputNames)
        WriteRow(out, "input", name);
    for (const MIDIEndpoint* endpoint : mOutputs) {
        if (!endpoint->IsActive())
            WriteRow(out, "output", endpoint->GetName());
    }
    for (const std::string& name : mDisabledOutputNames)
        WriteRow(out, "output", name);
    out << "</DEVICESETUP>";
    return out.str();
}

} // namespace v
