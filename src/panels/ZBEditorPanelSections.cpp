/*
 * Builds the script section: a column whose one child is a script editor of fixed height that
 * fills the width.
 */
#include "panels/ZBEditorPanelSections.h"

#include "v_gui/v_GUIPropertyRows.h"
#include "views/ZBScriptEditorView.h"

#include <utility>

namespace {

constexpr float kEditorHeight = 155.0f;

} // namespace

ZBEditorPanelScript::ZBEditorPanelScript(ZBDocumentViewSource source) : ZBEditorPanelBase(std::move(source)) {
    v::GUIPropertyRows::MakeColumn(this);
    auto* editor = new ZBScriptEditorView();
    editor->SetName("script_editor");
    editor->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    editor->SetHeight(kEditorHeight);
    mEditor = editor;
    AddView(editor);
    // Released only after AddView, once the section holds the editor as its child.
    editor->Release();
}
