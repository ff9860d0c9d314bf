#pragma once

// The side panel's script section: the Lua script of the one selected control, or of the document's
// root when nothing is selected at the top level, in the application's script editor with the
// script's last error and its line marked. Leaving the editor after an edit writes the text, cut of
// trailing white space, into the control's "script" as one step of the active document view and
// recompiles the script; the editor's action button does the same and also runs it, then asks for
// a rebuilt side panel. Text the user did not change is not written (the editor's area expands
// tabs and reports a change at every focus loss after a new text), but the script is recompiled,
// so its error shows fresh.
//
// Without one control held (two selected, or nothing selected inside a container) the editor is
// empty and takes no typing. A rebuild, for instance after an edit from elsewhere pushed a step,
// leaves the text alone while the area holds typing for the same control that was not yet applied;
// that typing is applied when the area loses the focus. Main thread only; script errors are not
// the section's: the control's script records them and the editor shows them.

#include "model/ZBControl.h"
#include "panels/ZBEditorPanelBase.h"

#include <cstdint>
#include <string>

class ZBControlEnvironment;
class ZBScriptEditorView;

class ZBEditorPanelScript : public ZBEditorPanelBase {
public:
    using Ptr = v::RefPtr<ZBEditorPanelScript>;

    /// The editor's glyphs in the icon face (a font id).
    /// The editor reads its settings through the environment (null: none), which the caller keeps
    /// for the section's life.
    ZBEditorPanelScript(const ZBControlEnvironment* environment, int32_t iconFont,
                        ZBDocumentViewSource source);
    ~ZBEditorPanelScript() override;

    void Update() override;
    /// Writes the editor's text into the held control's script (no step when unchanged) and
    /// recompiles it, running it when asked.
    void ApplyScript(bool run);

    /// The script editor, a child of the section until the side panel shows it full size.
    ZBScriptEditorView* GetEditorView() const { return mEditor; }
    const ZBControl::Ptr& GetControl() const { return mControl; }

    bool OnTextChanged(void* sender, v::VoidEventArg& arg);
    bool OnRunButton(void* sender, bool& pressed);

private:
    /// Shows the chosen control; keepTyping leaves unapplied typing for the same control in place.
    void Show(bool keepTyping);

    v::GUIPart<ZBScriptEditorView> mEditor;
    ZBControl::Ptr mControl;
    /// What the area returned right after the script was put in.
    std::string mShown;
    /// The editor's events.
    v::Subscriptions mSubscriptions;
};
