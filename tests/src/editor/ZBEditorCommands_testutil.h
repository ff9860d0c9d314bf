#pragma once

#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorHost.h"
#include "model/ZBControlValue.h"

#include <gtest/gtest.h>

#include <msgpack.hpp>

#include <string>
#include <vector>

namespace editortest {

using Rect = v::Rectangle<float>;

// A control of the type with a frame and a name, not yet in the tree.
inline ZBControl::Ptr Make(uint32_t type, const std::string& name, const Rect& frame) {
    ZBControl::Ptr control(
        new ZBControl(static_cast<ZBControlType::Type>(type), frame, v::ColorRGBA(1, 0, 0, 1)));
    control->SetName(name);
    return control;
}

inline ZBControl::Ptr Add(ZBControl::Ptr parent, uint32_t type, const std::string& name, const Rect& frame) {
    ZBControl::Ptr control = Make(type, name, frame);
    parent->AddChild(control);
    return control;
}

// Everything a step may change: the document snapshot with its children, and the current slot of
// every value in the tree, which the snapshot leaves out.
struct State {
    std::string snapshot;
    std::vector<std::string> values;
    bool operator==(const State&) const = default;
};

inline void CollectValues(const ZBControl& control, std::vector<std::string>& out) {
    for (const auto& [name, value] : control.GetValueMap())
        out.push_back(control.GetID() + "." + name + "=" + value.ToString(ValueField::CURRENT, -1));
    for (const auto& child : control.GetChildren())
        CollectValues(*child, out);
}

inline State Capture(const ZBDocument& document) {
    State state;
    msgpack::sbuffer buffer;
    document.WriteSnapshot(buffer, true, false);
    state.snapshot.assign(buffer.data(), buffer.size());
    CollectValues(*document.GetRoot(), state.values);
    return state;
}

// A small document in the editor, made in the context its view is handed, whose active document it
// is:
//   root (640 x 860): button1 (10, 10, 50, 50), fader1 (100, 20, 50, 200), group1 (200, 50, 100,
//   100) holding box1 (5, 5, 20, 20), pager1 (320, 300, 240, 240) with pages 1 to 3, grid1 (20,
//   400, 240, 240); button1 and fader1 carry their default MIDI and OSC messages, button1 a local
//   message aimed at fader1; one shared script "Shared Script 1".
struct World {
    TestContext host;
    ZBDocument::Ptr document{host.MakeDocument()};
    ZBEditorDocumentView::Ptr view{new ZBEditorDocumentView(document, host)};
    ZBControl::Ptr root = document->GetRoot();
    ZBControl::Ptr button, fader, group, box, pager, grid;

    World() {
        button = Add(root, ZBControlType::BUTTON, "button1", Rect(10, 10, 50, 50));
        fader = Add(root, ZBControlType::FADER, "fader1", Rect(100, 20, 50, 200));
        group = Add(root, ZBControlType::GROUP, "group1", Rect(200, 50, 100, 100));
        box = Add(group, ZBControlType::BOX, "box1", Rect(5, 5, 20, 20));
        pager = ZBControlFactory::CreateControl(ZBControlType::PAGER);
        pager->SetName("pager1");
        pager->SetFrame(Rect(320, 300, 240, 240));
        root->AddChild(pager);
        grid = ZBControlFactory::CreateControl(ZBControlType::GRID);
        grid->SetName("grid1");
        grid->SetFrame(Rect(20, 400, 240, 240));
        root->AddChild(grid);
        for (const auto& control : {button, fader}) {
            ZBControlFactory::AddMIDIMessages(control);
            ZBControlFactory::AddOSCMessage(control);
        }
        v::RefPtr<ZBLocalMessageDesc> local(new ZBLocalMessageDesc());
        local->SetTarget(fader.get());
        button->GetLocalMessages().push_back(local);
        // Laid out as a frame would: pages below the tab bar, the grid's cells made.
        pager->UpdateGrid();
        grid->UpdateGrid();
        document->GetIncludes().push_back(ZBScriptInclude::Ptr(new ZBScriptInclude("Shared Script 1", "")));
        document->Init();
        document->SetCurrentContainer(root);
    }
    ~World() { document->Clear(); }

    // Makes the document the active one of the view's context.
    void MakeActive(ZBDocument* active) { host.document = active; }
    ZBSelection& Selection() { return document->GetSelection(); }
    void Select(const ZBControl::ControlList& controls) {
        Selection().Clear();
        Selection().AddAll(controls);
    }
    int32_t Steps() { return document->GetUndoManager().GetStack().GetIndex() + 1; }
    size_t StackSize() { return document->GetUndoManager().GetStack().GetActions().size(); }
    std::vector<std::string> ChildNames(const ZBControl::Ptr& parent) {
        std::vector<std::string> names;
        for (const auto& child : parent->GetChildren())
            names.push_back(child->GetName());
        return names;
    }
};

} // namespace editortest
