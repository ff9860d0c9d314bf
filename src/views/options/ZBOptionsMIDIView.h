#pragma once

// The MIDI page of the options dialog: three check boxes that write their settings at once (note-off
// velocity, the virtual input, the virtual output) and two lists of the system's MIDI ports, one
// box per input and per output, the program's own virtual ports left out. A box switches its port
// on or off through the endpoint's enabled flag; the MIDI thread opens or closes the device at its
// next scan. Each box holds a link to its own endpoint in its view properties (key "endpoint"), so
// two ports of one name are told apart and a box whose port is gone touches nothing. The lists are
// rebuilt on every endpoint event of the manager. Without a MIDI manager (MIDI disabled) the lists
// stay empty, no endpoint event is followed, and the three boxes still work. Main thread only: the
// endpoint events are delivered through the application's queue.

#include "views/options/ZBOptionsPages.h"

namespace v {
class MIDIEndpoint;
}

class ZBOptionsMIDIView : public ZBOptionsPage {
public:
    using Ptr = v::RefPtr<ZBOptionsMIDIView>;

    /// The view property of a list box that holds its endpoint's link.
    static constexpr const char* kEndpointProperty = "endpoint";

    ZBOptionsMIDIView(const ZBControlEnvironment* environment, ZBOptionsHost& host);
    ~ZBOptionsMIDIView() override;

    /// Rebuilds both lists from the manager's endpoints; without a manager they keep what they show.
    void UpdateEndpoints();
    /// Any endpoint event: rebuilds the lists. Answers false, so the other subscribers see it too.
    bool OnEndpointsChanged(void* sender, v::MIDIEndpoint*& endpoint);
    /// A list box changed: its endpoint's enabled flag follows the box when the endpoint still exists.
    bool OnPortChange(void* sender, v::VoidEventArg& arg);

    v::GUIView* GetInputsList() const { return mInputs; }
    v::GUIView* GetOutputsList() const { return mOutputs; }
    /// The endpoint a list box stands for, or null once it is gone.
    static v::MIDIEndpoint* GetEndpoint(const v::GUIView& box);

private:
    /// Replaces the list's boxes and their subscriptions.
    void FillList(v::GUIView& list, const std::vector<v::MIDIEndpoint*>& endpoints,
                  v::Subscriptions& boxSubscriptions);

    ZBOptionsHost& mHost;
    v::GUIPart<v::GUIView> mInputs;
    v::GUIPart<v::GUIView> mOutputs;
    v::Subscriptions mEndpointSubscriptions;
    v::Subscriptions mInputBoxSubscriptions;
    v::Subscriptions mOutputBoxSubscriptions;
};
