/*
 * Builds controls with the defaults of their type and the MIDI, OSC and gamepad messages that go
 * with them, and also copies controls and finds them in a list. The Create methods for messages
 * only return a description, while the Add methods pick what suits the type and append it to the
 * control. A message is shaped by the control's type, primary value and, for OSC, its parent at
 * the time of the call, so these should be settled first.
 */
#include "editor/ZBControlFactory.h"

#include "document/ZBDocument.h"
#include "document/ZBDocumentEnvironment.h"

#include <Poco/Exception.h>

namespace {

const v::ColorRGBA kRed(1.0f, 0.0f, 0.0f, 1.0f);
const v::ColorRGBA kDarkGrey(0.25f, 0.25f, 0.25f, 1.0f);
const v::ColorRGBA kClear(0.0f, 0.0f, 0.0f, 0.0f);
const v::ColorRGBA kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// The control a pointer holds; a null pointer raises.
ZBControl& Checked(const ZBControl::Ptr& control) {
    if (control.isNull())
        throw Poco::NullPointerException("ZBControlFactory: null control");
    // The cast lets callers change a control they hold through a const pointer. The reference owns
    // nothing and is good only while some pointer keeps the control.
    return *const_cast<ZBControl*>(control.get());
}

// Triggers on any change of the value named by the key and sends that same value as data2, scaled
// from 0 up to data2Max. The first data byte comes from the control's index, so it needs no key.
v::RefPtr<ZBMIDIMessageDesc> MakeControlChange(const std::string& key, int32_t channel, uint32_t data2Max) {
    v::RefPtr<ZBMIDIMessageDesc> description(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
    description->GetTriggers()[key] = ZBTriggerCondition::ANY;
    description->SetMessage(v::MIDIMessage(channel, v::MIDIMessage::CONTROLCHANGE, 0, 0));
    ZBMIDIMessageValue& data1 = description->GetValues()[ZBMIDIMessageDesc::DATA1];
    data1.type = ZBMessagePartSource::INDEX;
    data1.key.clear();
    data1.scaleMin = 0;
    data1.scaleMax = 1;
    ZBMIDIMessageValue& data2 = description->GetValues()[ZBMIDIMessageDesc::DATA2];
    data2.type = ZBMessagePartSource::VALUE;
    data2.key = key;
    data2.scaleMin = 0;
    data2.scaleMax = data2Max;
    return description;
}

bool IsXYType(uint32_t type) {
    return type == ZBControlType::XY || type == ZBControlType::RADAR;
}

// XY and RADAR answer false here because they carry two values; callers test them with IsXYType.
// Types in neither group, such as BOX, LABEL, TEXT and GROUP, get no default message.
bool HasSingleDefaultMessage(uint32_t type) {
    switch (type) {
    case ZBControlType::BUTTON:
    case ZBControlType::FADER:
    case ZBControlType::RADIAL:
    case ZBControlType::ENCODER:
    case ZBControlType::RADIO:
    case ZBControlType::PAGER:
    case ZBControlType::GRID:
        return true;
    default:
        return false;
    }
}

} // namespace

v::Rectangle<float> ZBControlFactory::GetDefaultFrame(uint32_t type) {
    switch (type) {
    case ZBControlType::BOX:
    case ZBControlType::BUTTON:
        return v::Rectangle<float>(0, 0, 50, 50);
    case ZBControlType::LABEL:
        return v::Rectangle<float>(0, 0, 80, 25);
    case ZBControlType::TEXT:
        return v::Rectangle<float>(0, 0, 240, 100);
    case ZBControlType::FADER:
        return v::Rectangle<float>(0, 0, 50, 200);
    case ZBControlType::RADIAL:
    case ZBControlType::ENCODER:
        return v::Rectangle<float>(0, 0, 150, 150);
    case ZBControlType::RADIO:
        return v::Rectangle<float>(0, 0, 200, 50);
    default:
        // Also the size of GROUP, PAGER, GRID, XY and RADAR, and of a type number not listed
        // above.
        return v::Rectangle<float>(0, 0, 240, 240);
    }
}

v::ColorRGBA ZBControlFactory::GetDefaultColor(uint32_t type) {
    return type == ZBControlType::GROUP || type == ZBControlType::PAGER ? kDarkGrey : kRed;
}

ZBControl::Ptr ZBControlFactory::CreateControl(uint32_t type, ZBDocument* document) {
    // The name stays empty until the end, where it is given for every type alike.
    ZBControl::Ptr control(new ZBControl(static_cast<ZBControlType::Type>(type), GetDefaultFrame(type),
                                         GetDefaultColor(type), std::string()));
    if (type == ZBControlType::PAGER) {
        for (int k = 1; k <= 3; ++k) {
            // The recursion stops after one level, since a GROUP makes no pages of its own. With a
            // document, a pager asks it for four names: one for each GROUP page, replaced below by
            // "1", "2" or "3", and then its own.
            ZBControl::Ptr page = CreateControl(ZBControlType::GROUP, document);
            page->SetProperty("color", kClear);
            page->SetName(std::to_string(k));
            page->SetProperty("outline", false);
            // Copies the name, so it has to follow SetName; renaming the page later does not pass
            // through here.
            page->SetProperty("tabLabel", page->GetName());
            page->SetProperty("tabColorOff", kDarkGrey);
            page->SetProperty("tabColorOn", kClear);
            page->SetProperty("textColorOff", kWhite);
            page->SetProperty("textColorOn", kWhite);
            control->AddChild(page);
        }
    } else if (type == ZBControlType::GRID) {
        control->UpdateGrid();
    }
    if (document != nullptr)
        control->SetName(document->MakeControlName(static_cast<int32_t>(type)));
    else
        control->SetName(ZBControlType::ToString(type));
    return control;
}

v::RefPtr<ZBMIDIMessageDesc> ZBControlFactory::CreateMIDIMessage(const ZBControl::Ptr& control) {
    const ZBControl& target = Checked(control);
    const std::string key = target.GetPrimaryValueName();
    // An INTEGER primary value is sent as 0 or 1, others over the full 0 to 127. A GRID skips the
    // lookup and keeps 127, as does a control whose value map lacks the key.
    uint32_t data2Max = 127;
    if (target.GetType() != ZBControlType::GRID) {
        auto value = target.GetValueMap().find(key);
        if (value != target.GetValueMap().end() && value->second.GetType() == ValueType::INTEGER)
            data2Max = 1;
    }
    v::RefPtr<ZBMIDIMessageDesc> description = MakeControlChange(key, 0, data2Max);
    // The channel slot keeps the constant channel of a new description.
    return description;
}

void ZBControlFactory::AddMIDIMessages(const ZBControl::Ptr& control) {
    ZBControl& target = Checked(control);
    const uint32_t type = target.GetType();
    if (IsXYType(type)) {
        // Two messages, as a control change carries one value: x is made with channel 0 and y with
        // channel 1. Each call appends again, so a second call leaves the control with duplicates.
        target.GetMIDIMessages().push_back(MakeControlChange("x", 0, 127));
        target.GetMIDIMessages().push_back(MakeControlChange("y", 1, 127));
    } else if (HasSingleDefaultMessage(type)) {
        target.GetMIDIMessages().push_back(CreateMIDIMessage(control));
    }
}

v::RefPtr<ZBOSCMessageDesc> ZBControlFactory::CreateOSCMessage(const ZBControl::Ptr& control) {
    const ZBControl& target = Checked(control);
    const std::string key = target.GetPrimaryValueName();
    v::RefPtr<ZBOSCMessageDesc> description(new ZBOSCMessageDesc());
    description->GetTriggers()[key] = ZBTriggerCondition::ANY;

    auto text = [](ZBMessagePartSource::Type source, const std::string& value) {
        return ZBOSCMessagePart(source, value, ValueType::STRING, 0.0f, 1.0f);
    };
    // The parts hold property keys, not the names themselves. A control named "a" in a group "b"
    // below the root is addressed as /b/a, and one directly under the root as /a. A GRID ends in
    // an index in place of its own name, and names its parent without checking that it has one.
    std::vector<ZBOSCMessagePart>& path = description->GetPath();
    if (target.GetType() == ZBControlType::GRID) {
        path.push_back(text(ZBMessagePartSource::CONSTANT, "/"));
        path.push_back(text(ZBMessagePartSource::PROPERTY, "parent.name"));
        path.push_back(text(ZBMessagePartSource::CONSTANT, "/"));
        path.push_back(ZBOSCMessagePart(ZBMessagePartSource::INDEX, "", ValueType::INTEGER, 1.0f, 2.0f));
    } else {
        const ZBControl* parent = target.GetParent();
        // A parent without a parent of its own is the top of the tree and stays out of the
        // address. This is decided now: moving the control into a group later does not add the
        // group to a message already made.
        if (parent != nullptr && parent->GetParent() != nullptr) {
            path.push_back(text(ZBMessagePartSource::CONSTANT, "/"));
            path.push_back(text(ZBMessagePartSource::PROPERTY, "parent.name"));
        }
        path.push_back(text(ZBMessagePartSource::CONSTANT, "/"));
        path.push_back(text(ZBMessagePartSource::PROPERTY, "name"));
    }

    // FLOAT stands when the control has no value under the key; otherwise the argument takes the
    // type of the current value.
    ValueType::Type argumentType = ValueType::FLOAT;
    const ZBControl::ValueMap& values = target.GetValues();
    auto value = values.find(key);
    if (value != values.end())
        argumentType = value->second.GetCurrent().GetScriptType();
    description->GetArguments().push_back(
        ZBOSCMessagePart(ZBMessagePartSource::VALUE, key, argumentType, 0.0f, 1.0f));
    if (IsXYType(target.GetType())) {
        // The second axis joins the same message as another trigger and argument, so a change of
        // either sends both, unlike the separate MIDI messages.
        description->GetTriggers()["y"] = ZBTriggerCondition::ANY;
        description->GetArguments().push_back(
            ZBOSCMessagePart(ZBMessagePartSource::VALUE, "y", ValueType::FLOAT, 0.0f, 1.0f));
    }
    return description;
}

void ZBControlFactory::AddOSCMessage(const ZBControl::Ptr& control) {
    ZBControl& target = Checked(control);
    const uint32_t type = target.GetType();
    if (IsXYType(type) || HasSingleDefaultMessage(type))
        target.GetOSCMessages().push_back(CreateOSCMessage(control));
}

v::RefPtr<ZBGamePadMessageDesc> ZBControlFactory::CreateGamePadMessage(const ZBControl::Ptr& control) {
    const ZBControl& target = Checked(control);
    v::RefPtr<ZBGamePadMessageDesc> description(new ZBGamePadMessageDesc());
    description->SetEnabled(true);
    description->SetConnections(ZBConnectionBits<4>::All());
    description->SetType(v::GamePadInput::BUTTON_A);
    description->SetConversion(ValueType::FLOAT);
    description->SetScaleMin(0.0f);
    description->SetScaleMax(1.0f);
    description->SetTargetType(ZBMessagePartSource::VALUE);
    // The target is stored by name, so it is the primary value as named at this call.
    description->SetTargetVar(target.GetPrimaryValueName());
    return description;
}

void ZBControlFactory::AssignUniqueName(ZBDocument* document, const ZBControl::Ptr& control) {
    // Tested before Checked, which would raise on a null control.
    if (document == nullptr || control.isNull())
        return;
    ZBControl& target = Checked(control);
    target.SetName(document->MakeControlName(static_cast<int32_t>(target.GetType())));
}

ZBControl::ControlList ZBControlFactory::CloneControls(const ZBControl::ControlList& controls) {
    ZBControl::ControlList copies;
    // Each entry is dereferenced for its copy, so the list must hold no null pointers.
    copies.reserve(controls.size());
    for (const auto& control : controls)
        copies.emplace_back(new ZBControl(*control));
    return copies;
}

std::pair<int, std::vector<int>> ZBControlFactory::LocateControl(const ZBControl::ControlList& controls,
                                                                 const ZBControl::Ptr& control) {
    if (control.isNull())
        return {-1, {}};
    for (size_t i = 0; i < controls.size(); ++i) {
        const ZBControl::Ptr& entry = controls[i];
        // Tested first so that an entry itself gives an empty path. If the second entry is the
        // control, the result is (1, empty); if the control is that entry's third child, it is (1,
        // {2}). An empty path alone therefore does not mean "not found": callers have to look at
        // the index.
        if (entry == control)
            return {static_cast<int>(i), {}};
        if (!entry->FindByID(control->GetID(), true).isNull())
            return {static_cast<int>(i), control->GetIndexPath(entry.get())};
    }
    return {-1, {}};
}
