/*
 * Carries out tool calls that switch documents and modes, step through the undo history and drive
 * the log view. A tool reads its arguments, checks them and the host's state, throws ZBMCPError to
 * refuse, and otherwise acts through the host and answers with JSON describing the state
 * afterwards. The log tools share a path: GetLogView finds the open view, GetLogTabPanel its tabs,
 * and LogOfTab links a tab of the panel to the log it shows. Nothing is cached between calls, so
 * view, panel and tab are looked up afresh.
 */
#include "mcp/ZBMCPApplicationTools.h"

#include "editor/ZBEditorDocumentView.h"
#include "mcp/ZBMCPError.h"
#include "mcp/ZBMCPForms.h"
#include "mcp/ZBMCPHost.h"
#include "mcp/ZBMCPServer.h"
#include "v_gui/text/v_GUILogView.h"
#include "v_gui/v_GUITabPanel.h"
#include "v_settings/v_Config.h"
#include "views/logs/ZBLogView.h"

#include <Poco/String.h>

#include <algorithm>
#include <sstream>

namespace {

using S = ZBMCPServer;
using Var = Poco::Dynamic::Var;
using Object = Poco::JSON::Object::Ptr;

constexpr const char* kTimestampsKey = "log.timestamps";

// Equal after ASCII upper-casing; the texts are compared whole.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return Poco::icompare(a, b) == 0;
}

// The log tab (ZBLogView::Tab) whose content the panel's tab shows, or -1.
int LogOfTab(const ZBLogView& view, const v::GUITabPanel& panel, size_t index) {
    // Tabs are matched by widget, not by label or position, so the panel may order or name its
    // tabs differently from the enumeration. The match needs the text view to be a direct child of
    // the tab's content.
    const v::GUIView* content = panel.GetTabView(index);
    for (int tab = 0; tab < ZBLogView::TAB_COUNT; ++tab) {
        if (content != nullptr && view.GetTextView(tab)->GetParent() == content)
            return tab;
    }
    return -1;
}

std::string TabLabel(const v::GUITabPanel& panel, size_t index) {
    return panel.GetTabBar()->GetTabTitle(index);
}

bool Timestamps(const v::Config* config) {
    return config != nullptr && config->GetBool(kTimestampsKey, false);
}

// Known logs are opened through the view's own methods. A tab that shows none of them, for which
// LogOfTab gives -1, falls to the default branch and is selected directly in the panel.
void SelectLogTab(ZBLogView& view, v::GUITabPanel& panel, int index) {
    switch (LogOfTab(view, panel, static_cast<size_t>(index))) {
    case ZBLogView::MIDI_TAB:
        view.ShowMIDITab();
        break;
    case ZBLogView::OSC_TAB:
        view.ShowOSCTab();
        break;
    case ZBLogView::LOCAL_TAB:
        view.ShowLocalTab();
        break;
    case ZBLogView::GAMEPAD_TAB:
        view.ShowGamePadTab();
        break;
    case ZBLogView::SCRIPT_TAB:
        view.ShowScriptTab();
        break;
    default:
        panel.SelectTab(index);
        break;
    }
}

// One step back or forward, through the editor's view of the document when its selected tab shows
// it (which also brings back the container, page and selection the step saved).
Var WalkHistory(ZBMCPServer& server, const ZBDocument::Ptr& active, bool forward) {
    ZBDocument::Ptr document(active);
    ZBUndoManager& history = document->GetUndoManager();
    // Checked first so that an empty history is reported as an error instead of a call that seems
    // to succeed.
    if (!(forward ? history.CanRedo() : history.CanUndo()))
        throw ZBMCPError(forward ? "Nothing to redo" : "Nothing to undo");
    ZBEditorDocumentView* view = server.GetHost().GetEditorDocumentView();
    // Without a view, or when it shows another document, the step is taken on the document's
    // history directly.
    const bool throughView = view != nullptr && view->GetDocument() == document.get();
    if (forward)
        throughView ? view->Redo() : history.Redo();
    else
        throughView ? view->Undo() : history.Undo();
    return ZBMCPForms::UndoStateToJSON(*document);
}

} // namespace

// --- Documents, mode, history

Var ZBMCPApplicationTools::SetActiveDocument(ZBMCPServer& server, const ZBDocument::Ptr&, const Args& args) {
    ZBMCPHost& host = server.GetHost();
    const bool byIndex = S::HasArgument(args, "index");
    // Both flags are equal when both arguments are present or both are missing, so this one test
    // refuses either case.
    if (byIndex == S::HasArgument(args, "name"))
        throw ZBMCPError("Either 'index' or 'name' is required");
    const std::vector<ZBDocument::Ptr> documents = host.GetDocuments();
    int32_t index = 0;
    if (byIndex) {
        index = S::GetIndex(args, "index", static_cast<int32_t>(documents.size()));
    } else {
        const std::string name = ZBMCPForms::TrimBlanks(S::ToString(args->get("name"), "name"));
        // Names need not be unique, so the matches are all collected before choosing. With
        // documents "Live", "Test" and "live", the name "LIVE" matches the indices 0 and 2, and
        // the error lists them so that the caller can retry with one.
        Poco::JSON::Array::Ptr matches(new Poco::JSON::Array());
        for (size_t i = 0; i < documents.size(); ++i) {
            if (EqualIgnoringCase(ZBDocument::Ptr(documents[i])->GetName(), name))
                matches->add(static_cast<int32_t>(i));
        }
        if (matches->size() == 0)
            throw ZBMCPError("Document not found: '" + name + "', open documents: " +
                             S::ToJSONText(ZBMCPForms::DocumentListToJSON(documents, host.GetActiveIndex())));
        if (matches->size() > 1)
            throw ZBMCPError("More than one document is named '" + name +
                             "', use 'index' instead: " + S::ToJSONText(matches));
        index = matches->getElement<int32_t>(0);
    }
    // This comes after the arguments are resolved, so a wrong name is reported as such even while
    // a dialog shows. It also refuses a request for the document that is already active.
    if (host.IsDialogShown())
        throw ZBMCPError(
            "Sondrell is showing a dialog, the user needs to close it before switching documents.");
    if (static_cast<size_t>(index) != host.GetActiveIndex())
        host.SetActiveDocument(static_cast<size_t>(index));
    // The list and the active index are fetched again, so the answer reflects the switch.
    return ZBMCPForms::DocumentListToJSON(host.GetDocuments(), host.GetActiveIndex());
}

Var ZBMCPApplicationTools::SetMode(ZBMCPServer& server, const ZBDocument::Ptr&, const Args& args) {
    ZBMCPHost& host = server.GetHost();
    const std::string mode = Poco::toUpper(S::ToString(S::GetArgument(args, "mode"), "mode"));
    if (mode != "EDITOR" && mode != "CONTROL_SURFACE")
        throw ZBMCPError("Invalid value for 'mode': '" + mode + "'");
    const bool toEditor = mode == "EDITOR";
    Object result = S::NewObject();
    // Asking for the current mode is not an error: the dialog and network checks are skipped and
    // the mode is simply reported.
    if (toEditor != host.IsEditorMode()) {
        if (host.IsDialogShown())
            throw ZBMCPError(
                "Sondrell is showing a dialog, the user needs to close it before the mode can be switched.");
        // Remembered before the network is turned off, because the note at the end depends on how
        // things stood before the switch.
        const bool leavesClient = toEditor && host.IsEditorNetworkClient();
        if (leavesClient && host.IsEditorNetworkConnected()) {
            // A missing 'disconnect' counts as false, so a live connection is dropped only on an
            // explicit request.
            if (!S::GetBool(args, "disconnect", false))
                throw ZBMCPError("Sondrell is connected to an editor server as an editor network client. "
                                 "Switching to the editor disconnects it from the server. Ask the user to "
                                 "confirm, then call set_mode again with 'disconnect': true.");
            host.TurnEditorNetworkOff();
        }
        host.ToggleEditor();
        // The toggle reports nothing itself, so the mode is read back to see whether it took
        // effect. On failure nothing here turns the network on again.
        if (host.IsEditorMode() != toEditor)
            throw ZBMCPError(
                "Sondrell could not switch modes right now, it is waiting for the user in a dialog.");
        if (leavesClient)
            result->set("note", std::string("Editor network client mode was turned off."));
    }
    result->set("mode", std::string(host.IsEditorMode() ? "EDITOR" : "CONTROL_SURFACE"));
    return result;
}

Var ZBMCPApplicationTools::Undo(ZBMCPServer& server, const ZBDocument::Ptr& document, const Args&) {
    return WalkHistory(server, document, false);
}

Var ZBMCPApplicationTools::Redo(ZBMCPServer& server, const ZBDocument::Ptr& document, const Args&) {
    return WalkHistory(server, document, true);
}

// --- Log view

ZBLogView& ZBMCPApplicationTools::GetLogView(ZBMCPHost& host) {
    // The view exists only while it is open, so callers fetch it again after a toggle instead of
    // keeping the reference.
    ZBLogView* view = host.GetLogView();
    if (view == nullptr)
        throw ZBMCPError("The log view is not open, open it with set_log_view first");
    return *view;
}

v::GUITabPanel& ZBMCPApplicationTools::GetLogTabPanel(const ZBLogView& view) {
    // Looks at direct children only and takes the first tab panel among them.
    for (v::GUIView* child : view.GetChildren()) {
        if (auto* panel = dynamic_cast<v::GUITabPanel*>(child))
            return *panel;
    }
    throw ZBMCPError("The log view has no tabs");
}

int ZBMCPApplicationTools::FindLogTab(const v::GUITabPanel& panel, const std::string& name) {
    const std::string wanted = ZBMCPForms::TrimBlanks(name);
    for (size_t i = 0; i < panel.GetTabCount(); ++i) {
        if (EqualIgnoringCase(TabLabel(panel, i), wanted))
            return static_cast<int>(i);
    }
    // The error carries the labels, so a caller can pick a valid one without another request.
    throw ZBMCPError("Log tab not found: '" + name +
                     "', available tabs: " + S::ToJSONText(LogTabsToJSON(panel)));
}

Poco::JSON::Array::Ptr ZBMCPApplicationTools::LogTabsToJSON(const v::GUITabPanel& panel) {
    Poco::JSON::Array::Ptr tabs(new Poco::JSON::Array());
    for (size_t i = 0; i < panel.GetTabCount(); ++i)
        tabs->add(TabLabel(panel, i));
    return tabs;
}

Object ZBMCPApplicationTools::LogViewStateToJSON(ZBMCPHost& host) {
    Object state = S::NewObject();
    ZBLogView* view = host.GetLogView();
    state->set("visible", view != nullptr);
    if (view == nullptr)
        return state;
    const v::GUITabPanel& panel = GetLogTabPanel(*view);
    const int selected = panel.GetSelectedIndex();
    state->set("tabs", LogTabsToJSON(panel));
    // With no tab selected the index is negative and the label is an empty string; the test must
    // come before the cast to an unsigned index.
    state->set("tab", selected < 0 ? std::string() : TabLabel(panel, static_cast<size_t>(selected)));
    state->set("logging", !view->IsPaused());
    state->set("timestamps", Timestamps(host.GetConfig()));
    return state;
}

std::vector<std::string> ZBMCPApplicationTools::SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // "a", line feed, "b", line feed gives two lines, and an empty text gives none. An empty line
    // in the middle is kept.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

Var ZBMCPApplicationTools::GetLogViewState(ZBMCPServer& server, const ZBDocument::Ptr&, const Args&) {
    return LogViewStateToJSON(server.GetHost());
}

Var ZBMCPApplicationTools::SetLogView(ZBMCPServer& server, const ZBDocument::Ptr&, const Args& args) {
    ZBMCPHost& host = server.GetHost();
    const bool wasOpen = host.GetLogView() != nullptr;
    const bool hasVisible = S::HasArgument(args, "visible");
    // Without 'visible' the view is meant to stay as it is, open or closed.
    const bool want = hasVisible ? S::ToBool(args->get("visible"), "visible") : wasOpen;
    const bool hasTab = S::HasArgument(args, "tab");
    const bool hasTimestamps = S::HasArgument(args, "timestamps");
    const bool needsView = hasTab || hasTimestamps;
    if (!hasVisible && !needsView)
        throw ZBMCPError("Nothing to change");
    // Also refuses 'visible': false together with a tab or time stamps, since those settings need
    // an open view.
    if (needsView && !want)
        throw ZBMCPError("The log view is not open, pass 'visible': true to open it");
    // Both values are converted before the view is toggled, so an argument of the wrong type is
    // refused while nothing has changed yet.
    const bool timestamps = hasTimestamps && S::ToBool(args->get("timestamps"), "timestamps");
    const std::string tab = hasTab ? S::ToString(args->get("tab"), "tab") : std::string();
    if (want != wasOpen)
        host.ToggleLogView();
    if (needsView) {
        ZBLogView& view = GetLogView(host);
        if (hasTab) {
            v::GUITabPanel& panel = GetLogTabPanel(view);
            int index = -1;
            // The labels can be read only from an open view, so this check has to follow the
            // toggle, unlike the others.
            try {
                index = FindLogTab(panel, tab);
            } catch (const ZBMCPError&) {
                // A view opened for this call closes again when its tab is refused.
                if (!wasOpen)
                    host.ToggleLogView();
                throw;
            }
            SelectLogTab(view, panel, index);
        }
        // Comes after the tab is accepted, so a refused tab leaves the setting untouched. Without
        // a settings store the value is dropped, and the answer reports false.
        if (hasTimestamps) {
            if (v::Config* config = host.GetConfig())
                config->SetBool(kTimestampsKey, timestamps);
        }
    }
    return LogViewStateToJSON(server.GetHost());
}

Var ZBMCPApplicationTools::GetLog(ZBMCPServer& server, const ZBDocument::Ptr&, const Args& args) {
    ZBLogView& view = GetLogView(server.GetHost());
    const v::GUITabPanel& panel = GetLogTabPanel(view);
    const int32_t wanted = S::HasArgument(args, "lines") ? S::ToInt(args->get("lines"), "lines") : 100;
    if (wanted < 1)
        throw ZBMCPError("Invalid value for 'lines', needs to be at least 1");
    // Without 'tab' the log on screen is read; naming another tab reads it without selecting it.
    const int index = S::HasArgument(args, "tab") ? FindLogTab(panel, S::ToString(args->get("tab"), "tab"))
                                                  : panel.GetSelectedIndex();
    if (index < 0)
        throw ZBMCPError("No log tab selected");
    const std::string label = TabLabel(panel, static_cast<size_t>(index));
    const int log = LogOfTab(view, panel, static_cast<size_t>(index));
    if (log < 0)
        throw ZBMCPError("Reading log tab '" + label + "' is not supported");
    // The text area ends its text with a line break of its own, also when it is empty: the log's
    // own count says how many of the lines are log lines.
    const v::GUILogView& text = *view.GetTextView(log);
    std::vector<std::string> lines = SplitLines(text.GetText());
    // An empty log has the text of a single line break, which splits into one empty line; its
    // count of 0 cuts that away. The minimum keeps resize from adding empty lines if the count is
    // the larger number.
    lines.resize(std::min(lines.size(), text.GetLineCount()));
    // With 250 lines and 100 wanted, reading starts at 150 and ends at 249. With 30 lines the
    // minimum is 30 and the start 0; without it the unsigned subtraction would wrap around.
    const size_t first = lines.size() - std::min(lines.size(), static_cast<size_t>(wanted));
    Poco::JSON::Array::Ptr newest(new Poco::JSON::Array());
    for (size_t i = first; i < lines.size(); ++i)
        newest->add(lines[i]);
    Object result = S::NewObject();
    result->set("tab", label);
    result->set("logging", !view.IsPaused());
    // Counts the lines the log holds, not those returned, so a caller can tell that older ones
    // were left out.
    result->set("totalLines", static_cast<int32_t>(lines.size()));
    result->set("lines", newest);
    return result;
}

Var ZBMCPApplicationTools::ClearLog(ZBMCPServer& server, const ZBDocument::Ptr&, const Args&) {
    // There is no tab argument: the request goes to the view as a whole, and a closed view is
    // refused by GetLogView before anything is cleared.
    GetLogView(server.GetHost()).Clear();
    return LogViewStateToJSON(server.GetHost());
}

Var ZBMCPApplicationTools::InsertLogMarker(ZBMCPServer& server, const ZBDocument::Ptr&, const Args&) {
    // As with clearing, the view must already be open; it is not opened for the marker.
    GetLogView(server.GetHost()).InsertMarker();
    return LogViewStateToJSON(server.GetHost());
}
