// Script text from others drives the whole script API of a small document in CONTROL_SURFACE
// mode: controls with properties and values of every kind, message descriptions of the four
// kinds, pointer records, and a second script that answers notify by notifying back. The first
// byte chooses what invalid access does (error, warning, nothing); the rest is the script of a
// fader, whose callbacks are all called. Nothing may crash, hang or leave a script running.

#include "FuzzSupport.h"
#include "ZBNullConnectionsHost.h"
#include "connections/ZBConnections.h"
#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "model/ZBControlEnvironment.h"
#include "model/ZBScript.h"
#include "routing/ZBRouter.h"
#include "scriptapi/ZBPointerSource.h"
#include "scriptapi/ZBScriptAPI_testutil.h"

#include <Poco/Logger.h>
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace {

using S = ZBMessagePartSource;

// The pointer records of one control, as the play-mode view answers them.
class FixedPointers : public ZBPointerSource {
public:
    FixedPointers(const ZBControl* control, PointerList pointers)
        : mControl(control), mPointers(std::move(pointers)) {}
    // The match is by address, so only the control given at construction gets the records; any
    // other control gets an empty list.
    PointerList GetPointers(const ZBControl& control) const override {
        return &control == mControl ? mPointers : PointerList();
    }

private:
    // Not owned and never dereferenced here: it serves only for the comparison.
    const ZBControl* mControl;
    PointerList mPointers;
};

// The documents' environment, answering the pointer records the run gives it.
class PointerEnvironment : public TestEnvironment, public ZBPointerSourceOwner {
public:
    // Gives null outside the part of a run in which a source is set.
    const ZBPointerSource* GetPointerSource() const override { return pointers; }
    // Not owned. The environment outlives each run, so whoever sets this must clear it before the
    // source is destroyed.
    const ZBPointerSource* pointers = nullptr;
};

ZBControl::Ptr Add(ZBControl::Ptr parent, ZBControlType::Type type, const std::string& name) {
    ZBControl::Ptr control = ZBControlFactory::CreateControl(type);
    control->SetName(name);
    parent->AddChild(control);
    return control;
}

// The target matters only to the local message. Called once in each direction, this makes a loop:
// the fader's x leads to the button's x, and the button's x leads back to the fader's.
void AddMessages(ZBControl& control, ZBControl& target) {
    v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
    midi->GetValues()[ZBMIDIMessageDesc::DATA2] = ZBMIDIMessageValue{S::VALUE, "x", 0, 127};
    midi->SetNoDuplicates(true);
    control.GetMIDIMessages().push_back(midi);
    // Left as constructed, without values, so that a script also meets a description nobody filled
    // in.
    v::RefPtr<ZBMIDIMessageDesc> sysex(new ZBMIDIMessageDesc(v::MIDIMessage::SYSTEMEXCLUSIVE));
    control.GetMIDIMessages().push_back(sysex);

    v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
    // The second part is read from the control, so the fader's path comes out as /fader and
    // depends on its name property, which a script may change.
    osc->SetPath({ZBOSCMessagePart(S::CONSTANT, "/"), ZBOSCMessagePart(S::PROPERTY, "name")});
    // Each argument pairs a different source with a different type; the index one also has a scale
    // from 0 to 10.
    osc->SetArguments({ZBOSCMessagePart(S::VALUE, "x", ValueType::FLOAT),
                       ZBOSCMessagePart(S::PROPERTY, "color", ValueType::STRING),
                       ZBOSCMessagePart(S::INDEX, "", ValueType::INTEGER, 0.0f, 10.0f),
                       ZBOSCMessagePart(S::CONSTANT, "yes", ValueType::BOOLEAN)});
    control.GetOSCMessages().push_back(osc);
    v::RefPtr<ZBOSCMessageDesc> empty(new ZBOSCMessageDesc());
    control.GetOSCMessages().push_back(empty);

    v::RefPtr<ZBLocalMessageDesc> local(new ZBLocalMessageDesc());
    local->SetValue("x");
    local->SetTarget(&target);
    local->SetDstVar("x");
    control.GetLocalMessages().push_back(local);
    v::RefPtr<ZBGamePadMessageDesc> pad(new ZBGamePadMessageDesc());
    control.GetGamePadMessages().push_back(pad);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte is read below and size - 1 is the script's length, which would wrap round to
    // a huge number for an empty input.
    if (size == 0)
        return 0;
    FuzzQuietLogs();
    // Its scripts run with the application's script API, as in the program's documents.
    static zbtest::WithScriptAPI<PointerEnvironment> environment;
    static ZBConnections connections(std::make_unique<ZBNullConnectionsHost>());
    environment.SetConnections(&connections);
    // These limits are static members, set before any script of the run exists. An endless loop is
    // cut off after 5 ms, so one input cannot stall the run.
    ZBScript::TimeLimitMs = 5;
    ZBScript::MemoryLimit = size_t(8) * 1024 * 1024;
    // The remainder keeps the action within 0 to 2: a first byte of 200 gives 2.
    ZBScript::InvalidAccessAction = data[0] % 3;

    {
        // Made anew for each input, unlike the static environment, so changes a script makes to
        // the controls do not reach the next input.
        v::RefPtr<ZBDocument> document = environment.MakeDocument();
        ZBControl::Ptr root = document->GetRoot();
        root->SetName("root");
        ZBControl::Ptr fader = Add(root, ZBControlType::FADER, "fader");
        ZBControl::Ptr group = Add(root, ZBControlType::GROUP, "group");
        ZBControl::Ptr button = Add(group, ZBControlType::BUTTON, "button");
        ZBControl::Ptr label = Add(group, ZBControlType::LABEL, "label");
        Add(root, ZBControlType::XY, "xy");
        fader->GetValueMap().emplace("n", ZBControlValue(ValueType::INTEGER));
        fader->GetValueMap().emplace("s", ZBControlValue(ValueType::STRING));
        fader->GetValueMap().emplace("c", ZBControlValue(ValueType::COLOR));
        AddMessages(*fader, *button);
        AddMessages(*button, *fader);

        using Record = ZBPointerRecord;
        FixedPointers pointers(fader.get(),
                               {Record{1, 5.0f, 6.0f, 1, 1.0, 2.0}, Record{2, 7.0f, 8.0f, 3, 1.0, 3.0}});
        // This is the address of a local object, hence the reset at the end of the block.
        environment.pointers = &pointers;

        // When the fuzzed script notifies the label, this handler calls back into the fader while
        // the first call is still under way, so the two runtimes nest. The global keeps the last
        // value it was given.
        label->SetProperty("script", std::string("function onReceiveNotify(k, v)\n"
                                                 "  last = v\n"
                                                 "  root.children.fader:notify('back', v)\n"
                                                 "end\n"));
        document->RebuildRoutes();

        // Set last, when the tree, messages, routes, pointers and the label's script are in place,
        // so the text finds the whole document. The explicit length keeps zero bytes in the text;
        // an input of one byte gives an empty script.
        fader->SetProperty("script", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        ZBScript& script = fader->GetScriptRuntime();
        FuzzCheck(ZBScript::GetCurrent() == nullptr);

        ZBConnectionBits<10> arrival;
        arrival.Set(0, true);
        // The calls share one runtime, so globals left by one callback are seen by the next.
        script.Call(ZBScript::UPDATE);
        script.CallWithStringInt(ZBScript::ON_VALUE_CHANGED, "x", 1);
        // The table is empty, so a script that reads a pointer field from it gets nil.
        script.CallWithTable(ZBScript::ON_POINTER, [](lua_State* L) { lua_newtable(L); });
        script.CallReceive(
            ZBScript::ON_RECEIVE_MIDI,
            [](lua_State* L) { ZBControl::MIDIMessageToLua(v::MIDIMessage(0, 0x90, 60, 100), L); }, arrival);
        // Enters through the label, whose handler then notifies the fader: the fuzzed callback
        // runs nested inside another control's script.
        label->Notify(nullptr, "k", 0);
        script.CallWithString(ZBScript::ON_RECEIVE_NOTIFY, "k");
        // Goes through the control instead of calling a callback, on the value that the MIDI, OSC
        // and local messages above read.
        fader->SetValue("x", 0.25f, ZBValueSource::TOUCH);
        FuzzCheck(ZBScript::GetCurrent() == nullptr);

        // Both resets come before the block ends: the static environment would otherwise keep the
        // address of a destroyed pointer source, and its active document would still be this
        // run's.
        environment.pointers = nullptr;
        environment.SetActiveDocument(nullptr);
    }
    return 0;
}
