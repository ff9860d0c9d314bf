/*
 * Lists, as constant data, the tools the MCP server offers when its constructor is given no other
 * table. Each entry ties a public tool name to the texts a client sees, to a kind and to a static
 * handler function declared in one of the included tool headers. There is no dispatch or argument
 * checking here: a server receives the table as a span, finds the entry for a call and runs its
 * handler on the main thread. The schemas are plain text to the compiler, so a handler that gains,
 * loses or renames an argument still builds with its old schema, and both must be changed
 * together.
 */
#include "mcp/ZBMCPTool.h"

#include "mcp/ZBMCPApplicationTools.h"
#include "mcp/ZBMCPControlTools.h"
#include "mcp/ZBMCPDocumentTools.h"
#include "mcp/ZBMCPLayoutTools.h"
#include "mcp/ZBMCPMessageTools.h"
#include "mcp/ZBMCPPageTools.h"
#include "mcp/ZBMCPScriptIncludeTools.h"
#include "mcp/ZBMCPServer.h"

// The tool table: each entry's handler lives with the tools of its subject.

namespace {

// Entries are filled by position: name, description, schema, kind, handler. The first three are
// all const char*, so swapping two still compiles. Descriptions join adjacent literals, so each
// piece but the last ends with its own space. A schema's raw literal ends at the first closing
// parenthesis directly followed by a double quote, so no text inside a schema may end in a
// parenthesis. Kind follows the mode rule, not just what is changed: set_active_document is EDIT,
// which limits it to EDITOR mode, while set_mode must be APPLICATION, or it could not lead back
// from CONTROL_SURFACE.
const ZBMCPTool kTools[] = {
    {"get_document",
     "Get the active document: size, color, routing, shared scripts, undo state and the control tree (id, "
     "name, type, frame and children of every control).",
     R"({"type":"object","properties":{"depth":{"type":"integer","description":"Maximum depth of the control tree, -1 (default) for all levels"}}})",
     ZBMCPTool::READ, &ZBMCPDocumentTools::GetDocument},
    {"get_control",
     "Get all details of a control: its properties (with types), values, and MIDI, OSC, local and gamepad "
     "messages.",
     R"({"type":"object","properties":{"id":{"type":"string"}},"required":["id"]})", ZBMCPTool::READ,
     &ZBMCPDocumentTools::GetControl},
    {"find_controls", "Find all controls by name and/or type.",
     R"({"type":"object","properties":{"name":{"type":"string"},"type":{"type":"string","enum":["BOX","BUTTON","LABEL","TEXT","FADER","XY","RADIAL","ENCODER","RADAR","RADIO","GROUP","PAGER","GRID"]}}})",
     ZBMCPTool::READ, &ZBMCPDocumentTools::FindControls},
    {"get_selection", "Get the controls currently selected by the user in the editor.",
     R"({"type":"object","properties":{}})", ZBMCPTool::READ, &ZBMCPDocumentTools::GetSelection},
    {"get_script_include", "Get the Lua source of a shared script.",
     R"({"type":"object","properties":{"name":{"type":"string"}},"required":["name"]})", ZBMCPTool::READ,
     &ZBMCPDocumentTools::GetScriptInclude},
    {"set_document_size", "Set the document size in pixels.",
     R"({"type":"object","properties":{"width":{"type":"number"},"height":{"type":"number"}},"required":["width","height"]})",
     ZBMCPTool::EDIT, &ZBMCPDocumentTools::SetDocumentSize},
    {"set_document_color", "Set the document background color.",
     R"({"type":"object","properties":{"color":{"type":"object","properties":{"r":{"type":"number"},"g":{"type":"number"},"b":{"type":"number"},"a":{"type":"number"}},"required":["r","g","b"]}},"required":["color"]})",
     ZBMCPTool::EDIT, &ZBMCPDocumentTools::SetDocumentColor},
    {"set_document_routing",
     "Set which message sources are routed to which targets. For every given source the list of targets is "
     "replaced, sources that are not given stay unchanged.",
     R"({"type":"object","properties":{"routing":{"type":"object","additionalProperties":{"type":"array","items":{"type":"string","enum":["midi","osc","local"]}},"description":"Maps a source to its list of targets. Sources: touch, midi, osc, local, gamepad. Targets: midi, osc, local"}},"required":["routing"]})",
     ZBMCPTool::EDIT, &ZBMCPDocumentTools::SetDocumentRouting},
    {"set_document_meta",
     "Set the document's creator and/or comments, same as the Comments dialog in the editor. Unlike other "
     "edits this is not part of the undo history (same as in the editor).",
     R"({"type":"object","properties":{"creator":{"type":"string"},"comments":{"type":"string"}}})",
     ZBMCPTool::EDIT, &ZBMCPDocumentTools::SetDocumentMeta},
    {"add_script_include", "Add a shared Lua script that controls can include by name.",
     R"({"type":"object","properties":{"name":{"type":"string","description":"Unique name, generated if omitted"},"source":{"type":"string"},"index":{"type":"integer","description":"Position in the list, appended if omitted"}}})",
     ZBMCPTool::EDIT, &ZBMCPScriptIncludeTools::AddScriptInclude},
    {"delete_script_include", "Delete a shared script.",
     R"({"type":"object","properties":{"name":{"type":"string"}},"required":["name"]})", ZBMCPTool::EDIT,
     &ZBMCPScriptIncludeTools::DeleteScriptInclude},
    {"move_script_include", "Move a shared script to a different position in the list.",
     R"({"type":"object","properties":{"from":{"type":"integer"},"to":{"type":"integer"}},"required":["from","to"]})",
     ZBMCPTool::EDIT, &ZBMCPScriptIncludeTools::MoveScriptInclude},
    {"rename_script_include", "Rename a shared script.",
     R"({"type":"object","properties":{"name":{"type":"string"},"newName":{"type":"string"}},"required":["name","newName"]})",
     ZBMCPTool::EDIT, &ZBMCPScriptIncludeTools::RenameScriptInclude},
    {"set_script_include_source", "Replace the Lua source of a shared script.",
     R"({"type":"object","properties":{"name":{"type":"string"},"source":{"type":"string"}},"required":["name","source"]})",
     ZBMCPTool::EDIT, &ZBMCPScriptIncludeTools::SetScriptIncludeSource},
    {"create_control",
     "Create a new control inside a GROUP (the document root by default). The control is created with the "
     "same defaults as in the editor. Returns the new control's id.",
     R"({"type":"object","properties":{"type":{"type":"string","enum":["BOX","BUTTON","LABEL","TEXT","FADER","XY","RADIAL","ENCODER","RADAR","RADIO","GROUP","PAGER","GRID"]},"parentID":{"type":"string","description":"Id of the parent GROUP, document root if omitted"},"index":{"type":"integer","description":"Position among the parent's children, on top if omitted"},"name":{"type":"string"},"frame":{"type":"object","properties":{"x":{"type":"number"},"y":{"type":"number"},"w":{"type":"number"},"h":{"type":"number"}}},"properties":{"type":"object","description":"Additional properties to set, same as set_control_properties"}},"required":["type"]})",
     ZBMCPTool::EDIT, &ZBMCPControlTools::CreateControl},
    {"delete_controls", "Delete controls (and all their children).",
     R"({"type":"object","properties":{"ids":{"type":"array","items":{"type":"string"}}},"required":["ids"]})",
     ZBMCPTool::EDIT, &ZBMCPControlTools::DeleteControls},
    {"move_control",
     "Move a control to a different position among its siblings (z-order) and/or into a different GROUP. The "
     "frame stays unchanged and is relative to the new parent.",
     R"({"type":"object","properties":{"id":{"type":"string"},"parentID":{"type":"string","description":"Id of the new parent GROUP, unchanged if omitted"},"index":{"type":"integer","description":"New position among the parent's children, on top if omitted"}},"required":["id"]})",
     ZBMCPTool::EDIT, &ZBMCPControlTools::MoveControl},
    {"group_controls",
     "Put controls into a new GROUP, same as Group in the editor. The controls must have the same parent. "
     "They keep their position on screen, the group is sized to fit them with 5px padding. Returns the new "
     "group's id.",
     R"({"type":"object","properties":{"ids":{"type":"array","items":{"type":"string"}},"name":{"type":"string","description":"Name of the new group"}},"required":["ids"]})",
     ZBMCPTool::EDIT, &ZBMCPControlTools::GroupControls},
    {"ungroup_controls",
     "Move the children of containers (GROUP, PAGER, GRID) into the container's parent and delete the "
     "containers, same as Ungroup in the editor. The children keep their position on screen.",
     R"({"type":"object","properties":{"ids":{"type":"array","items":{"type":"string"},"description":"Containers with the same parent"}},"required":["ids"]})",
     ZBMCPTool::EDIT, &ZBMCPControlTools::UngroupControls},
    {"align_controls",
     "Align controls with the same parent, same as Align in the editor. Multiple controls are aligned to "
     "each other (to their combined bounds), a single control is aligned within its parent.",
     R"({"type":"object","properties":{"ids":{"type":"array","items":{"type":"string"}},"horizontal":{"type":"string","enum":["LEFT","CENTER","RIGHT"]},"vertical":{"type":"string","enum":["TOP","MIDDLE","BOTTOM"]},"toParent":{"type":"boolean","description":"Align within the parent instead, default true for a single control"}},"required":["ids"]})",
     ZBMCPTool::EDIT, &ZBMCPLayoutTools::AlignControls},
    {"distribute_controls",
     "Space at least 3 controls with the same parent evenly, same as Distribute in the editor. The outermost "
     "controls stay in place, the centers of the others are spaced evenly between them.",
     R"({"type":"object","properties":{"ids":{"type":"array","items":{"type":"string"}},"direction":{"type":"string","enum":["HORIZONTAL","VERTICAL"]}},"required":["ids","direction"]})",
     ZBMCPTool::EDIT, &ZBMCPLayoutTools::DistributeControls},
    {"set_control_properties",
     "Set one or more properties of a control, eg. name, frame, color, visible, outline, cornerRadius, "
     "textSize... Use get_control to see the available properties and their types. Values: "
     "BOOLEAN/INTEGER/FLOAT/STRING as JSON values, COLOR as {r,g,b,a} (0-1), RECTANGLE as {x,y,w,h}. A "
     "control's Lua script is its 'script' property (the full source code). Setting it compiles the script "
     "like the editor's script panel, compile errors are returned in 'scriptStatus'. Shared scripts that "
     "control scripts can require are managed with the *_script_include tools.",
     R"({"type":"object","properties":{"id":{"type":"string"},"properties":{"type":"object","description":"Property name to new value"}},"required":["id","properties"]})",
     ZBMCPTool::EDIT, &ZBMCPLayoutTools::SetControlProperties},
    {"set_control_frame",
     "Set the position and/or size of a control in pixels, relative to its parent. Omitted components stay "
     "unchanged.",
     R"({"type":"object","properties":{"id":{"type":"string"},"x":{"type":"number"},"y":{"type":"number"},"w":{"type":"number"},"h":{"type":"number"}},"required":["id"]})",
     ZBMCPTool::EDIT, &ZBMCPLayoutTools::SetControlFrame},
    {"set_control_value", "Edit a control's value (eg. 'x', 'touch', 'text', 'page'): its current and default value and flags. Only the given fields are changed.", R"({"type":"object","properties":{"id":{"type":"string"},"key":{"type":"string"},"current":{"type":["boolean","number","string"]},"default":{"type":["boolean","number","string"]},"locked":{"type":"boolean"},"lockedDefaultCurrent":{"type":"boolean","description":"Keep current and default value in sync"},"pullDefault":{"type":"integer","description":"0-100"}},"required":["id","key"]})",
     ZBMCPTool::EDIT, &ZBMCPLayoutTools::SetControlValue},
    {"add_page", "Add a new page (a GROUP) to a PAGER. Returns the new page's id.",
     R"({"type":"object","properties":{"pagerID":{"type":"string"}},"required":["pagerID"]})",
     ZBMCPTool::EDIT, &ZBMCPPageTools::AddPage},
    {"delete_page", "Delete a page from a PAGER.",
     R"({"type":"object","properties":{"pagerID":{"type":"string"},"index":{"type":"integer"}},"required":["pagerID","index"]})",
     ZBMCPTool::EDIT, &ZBMCPPageTools::DeletePage},
    {"move_page", "Move a page of a PAGER to a different position.",
     R"({"type":"object","properties":{"pagerID":{"type":"string"},"from":{"type":"integer"},"to":{"type":"integer"}},"required":["pagerID","from","to"]})",
     ZBMCPTool::EDIT, &ZBMCPPageTools::MovePage},
    {"add_message",
     "Add a MIDI, OSC, local or gamepad message to a control. Starts from the same defaults as the editor, "
     "fields given in 'message' (same format as returned by get_control) override them.",
     R"({"type":"object","properties":{"id":{"type":"string"},"kind":{"type":"string","enum":["midi","osc","local","gamepad"]},"message":{"type":"object"},"index":{"type":"integer","description":"Position in the list, appended if omitted"}},"required":["id","kind"]})",
     ZBMCPTool::EDIT, &ZBMCPMessageTools::AddMessage},
    {"update_message",
     "Change fields of an existing message of a control, fields that are not given stay unchanged. "
     "'triggers', 'connections', 'path' and 'arguments' are replaced as a whole.",
     R"({"type":"object","properties":{"id":{"type":"string"},"kind":{"type":"string","enum":["midi","osc","local","gamepad"]},"index":{"type":"integer"},"message":{"type":"object"}},"required":["id","kind","index","message"]})",
     ZBMCPTool::EDIT, &ZBMCPMessageTools::UpdateMessage},
    {"remove_message", "Remove a message from a control.",
     R"({"type":"object","properties":{"id":{"type":"string"},"kind":{"type":"string","enum":["midi","osc","local","gamepad"]},"index":{"type":"integer"}},"required":["id","kind","index"]})",
     ZBMCPTool::EDIT, &ZBMCPMessageTools::RemoveMessage},
    {"move_message", "Move a message of a control to a different position in its list.",
     R"({"type":"object","properties":{"id":{"type":"string"},"kind":{"type":"string","enum":["midi","osc","local","gamepad"]},"from":{"type":"integer"},"to":{"type":"integer"}},"required":["id","kind","from","to"]})",
     ZBMCPTool::EDIT, &ZBMCPMessageTools::MoveMessage},
    {"undo", "Undo the last edit in the document's undo history (which is shared with the user's edits).",
     R"({"type":"object","properties":{}})", ZBMCPTool::EDIT, &ZBMCPApplicationTools::Undo},
    {"redo", "Redo the last undone edit.", R"({"type":"object","properties":{}})", ZBMCPTool::EDIT,
     &ZBMCPApplicationTools::Redo},
    {"get_log_view",
     "Get the state of the log view: whether it is open and, if so, the available tabs, the selected tab and "
     "whether logging and timestamps are enabled.",
     R"({"type":"object","properties":{}})", ZBMCPTool::READ, &ZBMCPApplicationTools::GetLogViewState},
    {"set_log_view",
     "Open or close the log view, and change the log view's selected tab and timestamps. Only the given "
     "fields are changed. The tab and timestamp options require the log view to be open (or opened in the "
     "same call). Closing the log view discards its contents, reopening it starts with logging enabled.",
     R"({"type":"object","properties":{"visible":{"type":"boolean","description":"Open or close the log view"},"tab":{"type":"string","description":"Name of the tab as listed by get_log_view, eg. SCRIPT"},"timestamps":{"type":"boolean","description":"Show timestamps"}}})",
     ZBMCPTool::APPLICATION, &ZBMCPApplicationTools::SetLogView},
    {"get_log",
     "Read the most recent lines of a log view tab, eg. the SCRIPT tab for print output and script errors, "
     "or MIDI/OSC to check which messages were sent and received. Requires the log view to be open, only "
     "messages logged while it is open (and logging is enabled) are recorded.",
     R"({"type":"object","properties":{"tab":{"type":"string","description":"Name of the tab as listed by get_log_view, eg. SCRIPT. Defaults to the selected tab"},"lines":{"type":"integer","description":"Maximum number of most recent lines, default 100"}}})",
     ZBMCPTool::READ, &ZBMCPApplicationTools::GetLog},
    {"clear_log", "Clear all tabs of the log view. Requires the log view to be open.",
     R"({"type":"object","properties":{}})", ZBMCPTool::APPLICATION, &ZBMCPApplicationTools::ClearLog},
    {"insert_log_marker",
     "Insert a marker line into all tabs of the log view, eg. to separate test runs. Requires the log view "
     "to be open.",
     R"({"type":"object","properties":{}})", ZBMCPTool::APPLICATION, &ZBMCPApplicationTools::InsertLogMarker},
    {"set_mode",
     "Switch Sondrell between EDITOR mode (the document can be edited) and CONTROL_SURFACE mode (the "
     "document runs: scripts are started and MIDI/OSC messages are sent and received). Only switch when the "
     "user asked for it or agreed to it. When Sondrell is connected to an editor server as an editor network "
     "client, switching to EDITOR disconnects it: this requires 'disconnect': true, only pass it after the "
     "user confirmed.",
     R"({"type":"object","properties":{"mode":{"type":"string","enum":["EDITOR","CONTROL_SURFACE"]},"disconnect":{"type":"boolean","description":"Confirms disconnecting from the editor server, only after the user agreed"}},"required":["mode"]})",
     ZBMCPTool::APPLICATION, &ZBMCPApplicationTools::SetMode},
    {"list_documents",
     "List the documents open in Sondrell with their index, name, file, modified state and which one is "
     "active. All other tools work on the active document.",
     R"({"type":"object","properties":{}})", ZBMCPTool::READ, &ZBMCPDocumentTools::ListDocuments},
    {"set_active_document",
     "Switch to another open document by index or by name (see list_documents), same as selecting its tab in "
     "the editor. All other tools then work on that document. Editor mode only.",
     R"({"type":"object","properties":{"index":{"type":"integer"},"name":{"type":"string","description":"Document name as listed by list_documents"}}})",
     ZBMCPTool::EDIT, &ZBMCPApplicationTools::SetActiveDocument},
};

} // namespace

// The array has internal linkage, so other files reach it only through this function. The span it
// returns owns nothing, yet stays valid for the whole run because the array and its string
// literals have static storage; that meets the server's demand that the table outlive it. The
// entries hold only literals, enumerators and function addresses, so the table is
// constant-initialized and can be read even while another file's globals are being constructed.
std::span<const ZBMCPTool> ZBMCPTool::Catalogue() {
    // The span takes its length from the array's type and copies no entry, so a tool added to the
    // table is included without a count to update.
    return kTools;
}
