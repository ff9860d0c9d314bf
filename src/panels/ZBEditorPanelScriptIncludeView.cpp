/*
 * Builds a column of a name field and a script editor for one shared script and turns their events
 * into steps of the document view. Text travels in a circle: Refresh writes the script's name,
 * source and error into the widgets and remembers the text the area then returns, OnChange
 * compares the area with that memory and commits a difference, and a committed source ends in
 * Refresh again. Without a script both handlers return early.
 */
#include "panels/ZBEditorPanelScriptIncludeView.h"

#include "document/ZBDocument.h"
#include "document/ZBDocumentEnvironment.h"
#include "editor/ZBEditorDocumentView.h"
#include "v_base/v_Role.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIContext.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIPropertyRows.h"
#include "views/ZBResizeView.h"
#include "views/ZBScriptEditorView.h"
#include "views/ZBTyping.h"

#include <utility>

namespace {

const v::ColorRGBA kIncludeViewBackground{0.33f, 0.33f, 0.33f, 0.85f};

bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// TrimEnd cuts the tail first, so the loop only has to find the head: "  my lib " becomes "my
// lib", and a text of blanks ends as an empty string.
std::string Trim(const std::string& text) {
    const std::string end = ZBScriptEditorView::TrimEnd(text);
    std::size_t start = 0;
    while (start < end.size() && IsAsciiSpace(end[start]))
        ++start;
    return end.substr(start);
}

} // namespace

ZBEditorPanelScriptIncludeView::ZBEditorPanelScriptIncludeView(const ZBControlEnvironment* environment,
                                                               int32_t iconFont, ZBDocumentViewSource source)
    : mSource(std::move(source)) {
    SetName("scriptInclude");
    v::GUIPropertyRows::MakeColumn(this);
    SetBackgroundColor(kIncludeViewBackground);

    using Self = ZBEditorPanelScriptIncludeView;
    mNameField = v::GUIPropertyRows::AddTextFieldRow(this, "Name");
    mSubscriptions += mNameField->TextChanged.Connect(this, &Self::OnChange);

    const auto [editor, handle] = ZBScriptEditorView::AddWithHandle(*this, environment, iconFont);
    editor->GetLayout()->SetSpacing(0.0f, 1.0f);
    mSubscriptions += editor->GetTextArea()->TextChanged.Connect(this, &Self::OnChange);
    mSubscriptions += editor->GetActionButton()->Pressed.Connect(this, &Self::OnButton);
    mScriptEditor = editor;
    mResizeView = handle;
}

ZBEditorPanelScriptIncludeView::~ZBEditorPanelScriptIncludeView() = default;

void ZBEditorPanelScriptIncludeView::SetScriptInclude(const ZBScriptInclude::Ptr& include) {
    // Only the same script shown again may keep uncommitted text; kept for another script, it
    // would be committed to the wrong one.
    const bool same = !include.isNull() && include == mInclude;
    mInclude = include;
    Refresh(same);
}

void ZBEditorPanelScriptIncludeView::Refresh(bool keepTyping) {
    ZBScriptEditorView* editor = mScriptEditor;
    v::GUITextArea* area = editor->GetTextArea();
    if (mInclude.isNull()) {
        mNameField->SetText(std::string());
        editor->Clear();
    } else {
        ZBTyping::Show(*mNameField, mInclude->GetName(), keepTyping);
        // An area without focus, or one that still holds the shown text, is refilled. Otherwise
        // the return below leaves mShownSource alone, so the typed text still counts as a change
        // when it is committed.
        const bool typing =
            keepTyping && area->IsFocused() && ZBScriptEditorView::TrimEnd(area->GetText()) != mShownSource;
        if (typing)
            return;
        editor->SetSource(mInclude->GetSource());
        editor->SetError(mInclude->GetLastError());
        editor->SetErrorLine(mInclude->GetErrorLine());
    }
    mShownSource = ZBScriptEditorView::TrimEnd(area->GetText());
}

ZBDocument* ZBEditorPanelScriptIncludeView::ActiveDocument() const {
    const ZBDocumentEnvironment* environment = v::FindRole<const ZBDocumentEnvironment>(this);
    return environment != nullptr ? environment->GetActiveDocument() : nullptr;
}

bool ZBEditorPanelScriptIncludeView::OnChange(void* sender, v::VoidEventArg& /*arg*/) {
    if (mInclude.isNull())
        return false;
    ZBEditorDocumentView* view = mSource ? mSource() : nullptr;
    if (view == nullptr)
        return false;
    // Held: the step may make the side panel show another script.
    const ZBScriptInclude::Ptr include = mInclude;
    if (sender == mNameField.Get()) {
        view->RenameScriptInclude(include, Trim(mNameField->GetText()));
    } else if (sender == mScriptEditor->GetTextArea()) {
        const std::string source = ZBScriptEditorView::TrimEnd(mScriptEditor->GetTextArea()->GetText());
        // A focus loss without an edit ends here: it records no step and compiles nothing.
        if (source == mShownSource)
            return false;
        // The step compiles the new source.
        view->SetScriptIncludeSource(include, source);
        // Without keepTyping, because the text is committed now and the editor has to show the
        // stored source and the compile result.
        Refresh();
    }
    return false;
}

bool ZBEditorPanelScriptIncludeView::OnButton(void* /*sender*/, bool& pressed) {
    // Acts on the release; the press itself is ignored.
    if (pressed || mInclude.isNull())
        return false;
    if (ZBDocument* document = ActiveDocument()) {
        document->CompileScriptInclude(mInclude, true);
        Refresh();
    }
    return false;
}
