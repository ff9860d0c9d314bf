#pragma once

// The editor of one shared script of the active document: a "Name" row over a script editor and
// a drag handle that changes the editor's height. The shared-scripts section of the side panel
// shows a shared script in it with SetScriptInclude and refreshes it after every undo step.
//
// Edits are document edits through the active document view: a name is committed trimmed of
// white space at both ends (an empty or taken name is refused by the document view with an
// alert), a source trimmed of white space at the end only, each one undoable step, and a changed
// source is compiled (not run) in the document's own script state at once. The action button
// compiles and runs the shown script. Text the user did not change is not written back: the text
// area expands tabs and fires its change event at every focus loss after a new text, so the view
// compares with the text the area showed after the script was put in, not with the stored source.
//
// With no shared script, or no document view, changes and clicks do nothing. Main thread only;
// compile errors are not errors of the view: they show in the script editor's status and mark.

#include "document/ZBScriptInclude.h"
#include "v_gui/v_GUIView.h"
#include "views/ZBDocumentViewSource.h"

#include <cstdint>
#include <string>

namespace v {
class GUITextField;
}
class ZBControlEnvironment;
class ZBDocument;
class ZBResizeView;
class ZBScriptEditorView;

class ZBEditorPanelScriptIncludeView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBEditorPanelScriptIncludeView>;

    /// No shared script; edits go to the document view the source answers.
    /// The editor reads its settings through the environment (null: none), which the caller keeps
    /// for the view's life.
    ZBEditorPanelScriptIncludeView(const ZBControlEnvironment* environment, int32_t iconFont,
                                   ZBDocumentViewSource source = {});
    ~ZBEditorPanelScriptIncludeView() override;

    /// Shows a shared script, or nothing for null. Shown again, the same script keeps a name or
    /// source the user is typing and has not committed.
    void SetScriptInclude(const ZBScriptInclude::Ptr& include);
    const ZBScriptInclude::Ptr& GetScriptInclude() const { return mInclude; }
    /// Shows the shared script's name, source, last error and error line, or empties everything;
    /// with keepTyping a field or a source the user is typing in keeps its text.
    void Refresh(bool keepTyping = false);

    v::GUITextField* GetNameField() const { return mNameField; }
    ZBScriptEditorView* GetScriptEditor() const { return mScriptEditor; }
    ZBResizeView* GetResizeView() const { return mResizeView; }

    /// The name field's and the text area's change events.
    bool OnChange(void* sender, v::VoidEventArg& arg);
    /// The action button: on a click, compiles and runs the shown script.
    bool OnButton(void* sender, bool& pressed);

private:
    ZBDocument* ActiveDocument() const;

    ZBDocumentViewSource mSource;
    ZBScriptInclude::Ptr mInclude;
    v::GUIPart<v::GUITextField> mNameField;
    v::GUIPart<ZBScriptEditorView> mScriptEditor;
    v::GUIPart<ZBResizeView> mResizeView;
    /// The area's text, trimmed at the end, right after the script was put in.
    std::string mShownSource;
    /// The name field's and the editor's events.
    v::Subscriptions mSubscriptions;
};
