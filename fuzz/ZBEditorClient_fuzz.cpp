// Payloads of the editor network arrive from the network: any bytes given to the client as one payload
// (every kind: the first byte picks it) are applied or dropped, never crash, hang or run out of
// memory. Afterwards the host still has a document, its controls nest no deeper than the decoder's
// cap, and the codec's current-value flag is off again. The document the payload left saves as a
// document file that reads back: what a client received can always be kept.
#include "FuzzControls.h"
#include "FuzzDocuments.h"
#include "document/ZBControlCodec.h"
#include "editor/ZBControlFactory.h"
#include "network/ZBEditorClient.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

// The document every run starts from: the root "root" with a fader "a", a group "g" holding a
// button "b", and a shared script "lib" that "a" required.
ZBDocument::Ptr StartingDocument() {
    ZBDocument::Ptr document(new ZBDocument());
    document->GetRoot()->SetID("root");
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
    fader->SetID("a");
    ZBControlFactory::AddMIDIMessages(fader);
    ZBControl::Ptr group = ZBControlFactory::CreateControl(ZBControlType::GROUP);
    group->SetID("g");
    ZBControl::Ptr button = ZBControlFactory::CreateControl(ZBControlType::BUTTON);
    button->SetID("b");
    group->AddChild(button);
    document->GetRoot()->AddChild(fader);
    document->GetRoot()->AddChild(group);
    document->GetIncludes().emplace_back(new ZBScriptInclude("lib", "x = 1"));
    document->AddRequire("lib", "a");
    return document;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuietLogs();
    ZBEditorNetworkHost host;
    host.ReplaceActiveDocument(StartingDocument());
    ZBEditorClient client(host, nullptr, nullptr);
    try {
        client.Receive(reinterpret_cast<const char*>(data), size);
    } catch (const std::exception&) {
        // Dropped, as the client's turn drops it.
    }
    FuzzCheck(host.GetActiveDocument() != nullptr);
    FuzzCheck(FuzzControlDepth(*host.GetActiveDocument()->GetRoot()) <= 65);
    FuzzCheck(!ZBControlCodec::GetApplyCurrentValues());
    FuzzSavesAndReopens({ZBDocument::Ptr(host.GetActiveDocument(), true)});
    host.GetActiveDocument()->Clear();
    return 0;
}
