/*
 * Ties one control's script to a text editor. Show picks the control from the selection and loads
 * its source; both editor events end in ApplyScript, which stores and recompiles the script and
 * calls Show again. mShown links the two: any difference between it and the area's text counts as
 * typing, so it must be taken anew after each load.
 */
#include "panels/ZBEditorPanelScript.h"

#include "document/ZBDocument.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorHost.h"
#include "v_base/v_Role.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIPropertyRows.h"
#include "views/ZBScriptEditorView.h"

#include <utility>

namespace {

const v::ColorRGBA kScriptBackground{0.33f, 0.33f, 0.33f, 0.85f};

} // namespace

ZBEditorPanelScript::ZBEditorPanelScript(const ZBControlEnvironment* environment, int32_t iconFont,
                                         ZBDocumentViewSource source)
    : ZBEditorPanelBase(std::move(source)) {
    SetName("script");
    v::GUIPropertyRows::MakeColumn(this);
    SetBackgroundColor(kScriptBackground);
    ZBScriptEditorView* editor = ZBScriptEditorView::AddWithHandle(*this, environment, iconFont).first;
    mEditor = editor;
    mSubscriptions += editor->GetTextArea()->TextChanged.Connect(this, &ZBEditorPanelScript::OnTextChanged);
    mSubscriptions += editor->GetActionButton()->Pressed.Connect(this, &ZBEditorPanelScript::OnRunButton);
    editor->GetTextArea()->SetEditable(false);
}

ZBEditorPanelScript::~ZBEditorPanelScript() = default;

void ZBEditorPanelScript::Update() {
    Show(true);
}

void ZBEditorPanelScript::Show(bool keepTyping) {
    ZBDocument* document = ActiveDocument();
    ZBControl::Ptr chosen;
    if (document != nullptr) {
        const ZBSelection& selection = document->GetSelection();
        if (selection.IsEmpty() && document->GetCurrentContainer() == document->GetRoot())
            chosen = document->GetRoot();
        else if (selection.GetControls().size() == 1)
            chosen = selection.GetControls().front();
    }
    v::GUITextArea* area = mEditor->GetTextArea();
    if (chosen.isNull()) {
        mControl = ZBControl::Ptr();
        mEditor->Clear();
        area->SetEditable(false);
        // Read back after the clearing, so the emptied area does not count as typing.
        mShown = area->GetText();
        return;
    }
    area->SetEditable(true);
    // Compares with what the area gave back, not with the script, because the area may alter the
    // text it is given. It needs the previous mControl and so must precede the assignment below.
    const bool typing = keepTyping && chosen == mControl && area->GetText() != mShown;
    mControl = chosen;
    if (!typing) {
        mEditor->SetSource(mControl->GetScript());
        mShown = area->GetText();
    }
    const ZBScript& script = mControl->GetScriptRuntime();
    mEditor->SetError(script.GetErrorText());
    mEditor->SetErrorLine(script.GetErrorLine());
}

void ZBEditorPanelScript::ApplyScript(bool run) {
    if (mControl.isNull())
        return;
    // A reference of its own: the rebuild after the step may point mControl at another control,
    // yet this one must be reloaded.
    ZBControl::Ptr control = mControl;
    const std::string text = mEditor->GetTextArea()->GetText();
    ZBEditorDocumentView* view = ActiveView();
    if (text != mShown && view != nullptr) {
        const ZBEditorDocumentView::Ptr keepView(view, true);
        // Marks the text as applied: the rebuild that follows the step shows it from the control.
        mShown = text;
        view->SetControlStringProperty(control, "script", ZBScriptEditorView::TrimEnd(text));
    }
    control->ReloadScript(run);
    // Loads the stored source again, so the area loses the trailing white space that was cut, and
    // shows the error of the recompilation just made.
    Show(false);
}

bool ZBEditorPanelScript::OnTextChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    ApplyScript(false);
    return false;
}

bool ZBEditorPanelScript::OnRunButton(void* /*sender*/, bool& pressed) {
    if (pressed)
        return true;
    // Applied before the refresh, so the rebuilt panel finds the script already stored and run.
    ApplyScript(true);
    if (ZBEditorHost* host = v::FindRole<ZBEditorHost>(this))
        host->RefreshPanel();
    return true;
}
