/*
 * Builds the MIDI options page: check boxes for stored settings, then one list of ports for inputs
 * and one for outputs. Any endpoint event rebuilds both lists from the manager. Each port's box
 * carries a link to its endpoint, which the change handler follows to switch that port on or off.
 * A rebuild replaces the boxes together with their subscriptions.
 */
#include "views/options/ZBOptionsMIDIView.h"

#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIScrollPanel.h"
#include "v_gui/v_GUISection.h"
#include "v_midi/v_MIDI.h"
#include "views/options/ZBOptionsHost.h"

#include <memory>
#include <mutex>

namespace {

// Shared, so that the property map's copies all read the one link.
using EndpointLink = std::shared_ptr<v::Link<v::MIDIEndpoint>>;

constexpr v::ColorRGBA kMIDIOptionsClear{0.0f, 0.0f, 0.0f, 0.0f};

// The pointers lead into the manager itself, so they are good only while it lives; the constructor
// uses them at once and keeps none.
std::vector<v::Event<v::MIDIEndpoint*>*> EndpointEvents(v::MIDI& midi) {
    return {&midi.mEndpointAdded, &midi.mEndpointRemoved, &midi.mEndpointChanged};
}

} // namespace

ZBOptionsMIDIView::ZBOptionsMIDIView(const ZBControlEnvironment* environment, ZBOptionsHost& host)
    : ZBOptionsPage(environment), mHost(host) {
    AddCheckbox(AddSection("General")->GetContent(), "midi.note.off.velocity",
                "Read NOTE OFF message velocity", 200.0f);
    v::GUISection* ports = AddSection("Virtual Ports");
    AddCheckbox(ports->GetContent(), "midi.input.create", "Create MIDI input", 200.0f);
    AddCheckbox(ports->GetContent(), "midi.output.create", "Create MIDI output", 200.0f);

    auto& lists = Add<v::GUIView>();
    lists.SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    lists.SetBackgroundColor(kMIDIOptionsClear);
    auto* row = new v::GUILayoutHorizontal();
    row->SetSpacing(2.0f, 0.0f);
    lists.SetLayout(row);
    const auto addList = [this, &lists](const std::string& title) {
        v::GUISection* section = AddSection(title, &lists);
        section->SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
        auto& panel = section->GetContent()->Add<v::GUIScrollPanel>();
        panel.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
        panel.SetHeight(150.0f);
        // The panel's content is handed to it, which keeps it.
        v::GUIView::Ptr list(new v::GUIView());
        list->SetFlag(v::GUIViewFlag::CLIP, true);
        list->SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
        list->SetBackgroundColor(kMIDIOptionsClear);
        auto* layout = new v::GUILayoutVertical();
        layout->SetSpacing(0.0f, 3.0f);
        layout->SetPadding(v::GUIInsets{1.0f, 1.0f, 1.0f, 1.0f});
        list->SetLayout(layout);
        panel.SetContentView(list.get());
        return list.get();
    };
    mInputs = addList("Inputs");
    mOutputs = addList("Outputs");

    // The events report only later changes, so the ports already present are listed by this direct
    // call.
    UpdateEndpoints();
    // The manager may go before the page: its subscriptions then end with nothing to do.
    if (v::MIDI* midi = mHost.GetMIDI(true)) {
        for (auto* event : EndpointEvents(*midi))
            mEndpointSubscriptions += event->Connect(this, &ZBOptionsMIDIView::OnEndpointsChanged);
    }
    Follow();
}

ZBOptionsMIDIView::~ZBOptionsMIDIView() = default;

bool ZBOptionsMIDIView::OnEndpointsChanged(void* /*sender*/, v::MIDIEndpoint*& /*endpoint*/) {
    // Which endpoint changed does not matter, as both lists are filled again from scratch.
    UpdateEndpoints();
    return false;
}

void ZBOptionsMIDIView::UpdateEndpoints() {
    v::MIDI* midi = mHost.GetMIDI(true);
    // With no manager the lists stay as they were. Boxes left in them have no effect, since
    // OnPortChange also stops without a manager.
    if (midi == nullptr)
        return;
    FillList(*mInputs, midi->GetInputs(), mInputBoxSubscriptions);
    FillList(*mOutputs, midi->GetOutputs(), mOutputBoxSubscriptions);
}

void ZBOptionsMIDIView::FillList(v::GUIView& list, const std::vector<v::MIDIEndpoint*>& endpoints,
                                 v::Subscriptions& boxSubscriptions) {
    // The old boxes are disconnected before they are removed. Each list has its own set of
    // subscriptions, so refilling the inputs leaves the output boxes connected.
    boxSubscriptions.Clear();
    // The children are fetched anew on each pass because RemoveView changes them.
    while (!list.GetChildren().empty())
        list.RemoveView(list.GetChildren().back());
    for (v::MIDIEndpoint* endpoint : endpoints) {
        // Null entries and virtual endpoints get no box, so a list can be shorter than the vector
        // it is filled from.
        if (endpoint == nullptr || endpoint->IsVirtual())
            continue;
        auto& box = list.Add<v::GUICheckbox>(endpoint->IsActive());
        box.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
        box.SetHeight(15.0f);
        box.SetFontSize(box.GetFontSize() - 1);
        box.SetFlag(v::GUIViewFlag::ROUNDED, true);
        box.SetText(endpoint->GetName());
        box.SetName(endpoint->GetName());
        // The stored type must be exactly EndpointLink, as GetEndpoint compares types and gives
        // null for any other.
        box.Properties[kEndpointProperty] = std::make_shared<v::Link<v::MIDIEndpoint>>(endpoint);
        // Connected last, so that setting up the box cannot reach OnPortChange and switch the
        // port.
        boxSubscriptions += box.Changed.Connect(this, &ZBOptionsMIDIView::OnPortChange);
    }
}

v::MIDIEndpoint* ZBOptionsMIDIView::GetEndpoint(const v::GUIView& box) {
    const auto found = box.Properties.find(kEndpointProperty);
    // The type is tested before extract, which does not convert. A missing property, another type
    // or an empty link all end in null.
    if (found == box.Properties.end() || found->second.type() != typeid(EndpointLink))
        return nullptr;
    const EndpointLink& link = found->second.extract<EndpointLink>();
    return link ? link->Get() : nullptr;
}

bool ZBOptionsMIDIView::OnPortChange(void* sender, v::VoidEventArg& /*arg*/) {
    // The cast from void* is unchecked and relies on this handler being connected to check boxes
    // only, as FillList does.
    auto* box = static_cast<v::GUICheckbox*>(sender);
    if (box == nullptr || mHost.GetMIDI(true) == nullptr)
        return true;
    // The box's own endpoint, never the first port of its name; a port that is gone is not touched.
    if (v::MIDIEndpoint* endpoint = GetEndpoint(*box))
        endpoint->SetActive(box->IsChecked());
    return true;
}
