#pragma once

// The base of the property sections of the editor's side panel: a view that refreshes itself from
// the active document when the side panel asks (Update), after every selection change and every
// step of the document's history, so no section watches the document itself. A section reaches the
// editor through a document-view source, which answers the active document view or null; every
// edit it makes is one step of that view. Main thread only.

#include "v_events/v_Event.h"
#include "v_gui/v_GUIStepper.h"
#include "v_gui/v_GUIView.h"
#include "views/ZBDocumentViewSource.h"

#include <string>

namespace v {
class GUICheckbox;
}
class ZBDocument;
class ZBEditorDocumentView;

class ZBEditorPanelBase : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBEditorPanelBase>;

    explicit ZBEditorPanelBase(ZBDocumentViewSource source);
    ~ZBEditorPanelBase() override;

    /// Shows the active document's values again; copes with no document and an empty selection and
    /// fires no widget event.
    virtual void Update() = 0;

protected:
    /// The active document view, or null.
    ZBEditorDocumentView* ActiveView() const;
    /// The active view's document, or null.
    ZBDocument* ActiveDocument() const;
    /// A row of an integer stepper with the range (the shown value clamped at once) and step 1.
    v::GUIStepper<int>* AddStepperRow(const std::string& label, int minimum, int maximum);
    /// Such a stepper, not yet in a row.
    static v::GUIStepper<int>* NewStepper(int minimum, int maximum);
    /// Gives a stepper that range, step 1.
    static void SetRange(v::GUIStepper<int>& stepper, int minimum, int maximum);
    /// The value view of a row of two widgets side by side, a check box of the fixed width
    /// first when asked for (its pointer through box); the second widget takes the rest.
    static v::GUIView* NewPair(v::GUICheckbox** box = nullptr);
    /// Binds the section's handler to a widget's event until the section dies.
    template <typename Section>
    void Bind(v::Event<v::VoidEventArg>& event, bool (Section::*callback)(void*, v::VoidEventArg&)) {
        mBindings += event.Connect(static_cast<Section*>(this), callback);
    }

private:
    ZBDocumentViewSource mSource;
    /// The bound handlers; they end before the widgets they listen to are unlinked.
    v::Subscriptions mBindings;
};
