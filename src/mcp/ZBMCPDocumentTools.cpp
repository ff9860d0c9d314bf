/*
 * Answers questions about the open documents and changes the settings of the active one. The read
 * tools gather values from the document and the host and leave their JSON shape to ZBMCPForms. The
 * tools for size, colour and routing parse the request, compare it with the current value and only
 * on a difference hand an undo action to ZBMCPEditScope::ApplyAndPush. Meta data takes another
 * path, through ZBDocumentLoader and a change notification. The changing tools answer with values
 * read back from the document, not with the request.
 */
#include "mcp/ZBMCPDocumentTools.h"

#include "editor/undo/ZBUADocument.h"
#include "files/ZBDocumentLoader.h"
#include "mcp/ZBMCPEditScope.h"
#include "mcp/ZBMCPError.h"
#include "mcp/ZBMCPForms.h"
#include "mcp/ZBMCPHost.h"
#include "mcp/ZBMCPServer.h"

#include <algorithm>

namespace {

using S = ZBMCPServer;
using Var = Poco::Dynamic::Var;

std::string TrimTrailingSpace(std::string text) {
    // Text of nothing but white space gives npos and is emptied. For "ab" followed by two spaces,
    // end is 1 and everything from position 2 is erased. Leading space stays.
    const size_t end = text.find_last_not_of(" \t\n\v\f\r");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

// Writes one meta member of the root when the trimmed text differs; true when it did.
bool ApplyMeta(ZBDocument& document, const ZBMCPDocumentTools::Args& args, const std::string& key,
               const std::string& property) {
    // An absent member is left alone; to clear one, the caller has to send an empty text.
    if (!S::HasArgument(args, key))
        return false;
    // Trimmed before the comparison, so a text that differs from the stored one only by added
    // trailing space counts as unchanged and causes no notification.
    const std::string text = TrimTrailingSpace(S::ToString(args->get(key), key));
    if (text == document.GetRoot()->GetPropertyString(property, ""))
        return false;
    // An empty answer means the text was written; anything else is the reason for the refusal and
    // becomes the error text.
    const std::string refusal = ZBDocumentLoader::SetRootText(document, property, text);
    if (!refusal.empty())
        throw ZBMCPError(refusal);
    return true;
}

} // namespace

// --- Read tools

Var ZBMCPDocumentTools::ListDocuments(ZBMCPServer& server, const ZBDocument::Ptr&, const Args&) {
    return ZBMCPForms::DocumentListToJSON(server.GetHost().GetDocuments(), server.GetHost().GetActiveIndex());
}

Var ZBMCPDocumentTools::GetDocument(ZBMCPServer& server, const ZBDocument::Ptr& active, const Args& args) {
    ZBDocument::Ptr document(active);
    const int32_t depth = S::GetInt(args, "depth", -1);
    const ZBControl::Ptr root = document->GetRoot();
    const v::Rectangle<float> frame = root->GetFrame();
    Poco::JSON::Object::Ptr result = S::NewObject();
    result->set("index", static_cast<int32_t>(server.GetHost().GetActiveIndex()));
    result->set("name", document->GetName());
    result->set("file", document->GetFilePath());
    result->set("modified", document->HasChanges());
    result->set("mode", std::string(server.GetHost().IsEditorMode() ? "EDITOR" : "CONTROL_SURFACE"));
    // The root's position is dropped: a document size is always reported at 0, 0.
    result->set("size", ZBMCPForms::RectangleToJSON(v::Rectangle<float>(0, 0, frame.w, frame.h)));
    result->set("color", ZBMCPForms::ColorToJSON(document->GetColor()));
    result->set("creator", root->GetPropertyString("metaCreator", ""));
    result->set("comments", root->GetPropertyString("metaComments", ""));
    result->set("routing", ZBMCPForms::RoutingToJSON(document->GetRouter().GetRouting()));
    Poco::JSON::Array::Ptr includes(new Poco::JSON::Array());
    for (const ZBScriptInclude::Ptr& include : document->GetIncludes())
        includes->add(ZBMCPForms::ScriptIncludeToJSON(*document, *include, false));
    result->set("scriptIncludes", includes);
    const ZBControl::Ptr container = document->GetCurrentContainer();
    // Without a current container the root's id is given, so the member is present either way.
    result->set("topLevelControlID", container ? container->GetID() : root->GetID());
    result->set("history", ZBMCPForms::UndoStateToJSON(*document));
    // The tree, the answer's last member and nearly all of it, is written as text after the rest.
    std::string text = S::ToJSONText(result);
    // Takes off the closing brace so that one more member can follow. The text {"index":0} would
    // become {"index":0,"root": and then the tree and a new brace. The leading comma is valid only
    // because the object already has members, and the text must end in its brace with nothing
    // after it.
    text.pop_back();
    text += R"(,"root":)";
    ZBMCPForms::AppendControlTree(text, *root, depth);
    text += '}';
    return S::WrittenJSON{std::move(text)};
}

Var ZBMCPDocumentTools::GetControl(ZBMCPServer&, const ZBDocument::Ptr& document, const Args& args) {
    const std::string id = S::ToString(S::GetArgument(args, "id"), "id");
    return ZBMCPForms::ControlToJSON(*S::FindControl(document, id));
}

Var ZBMCPDocumentTools::FindControls(ZBMCPServer&, const ZBDocument::Ptr& document, const Args& args) {
    // Name and type narrow each other when both are given: the search goes by name and the type
    // then filters its result. No match is an empty list, not an error.
    const bool byName = S::HasArgument(args, "name");
    const bool byType = S::HasArgument(args, "type");
    if (!byName && !byType)
        throw ZBMCPError("Either 'name' or 'type' is required");
    const ZBControl::Ptr root = document->GetRoot();
    ZBControl::ControlList found;
    if (byName) {
        found = root->FindAllByName(S::ToString(args->get("name"), "name"), true);
        if (byType) {
            const ZBControlType::Type type = ZBMCPForms::ParseControlType(args->get("type"), "type");
            // Only the local list shrinks; the controls themselves stay in the tree.
            std::erase_if(found,
                          [type](const ZBControl::Ptr& control) { return control->GetType() != type; });
        }
    } else {
        found = root->FindAllByType(ZBMCPForms::ParseControlType(args->get("type"), "type"), true);
    }
    return ZBMCPForms::ControlListToJSON(found);
}

Var ZBMCPDocumentTools::GetSelection(ZBMCPServer&, const ZBDocument::Ptr& document, const Args&) {
    return ZBMCPForms::ControlListToJSON(ZBDocument::Ptr(document)->GetSelection().GetControls());
}

Var ZBMCPDocumentTools::GetScriptInclude(ZBMCPServer&, const ZBDocument::Ptr& document, const Args& args) {
    const std::string name = S::ToString(S::GetArgument(args, "name"), "name");
    const ZBScriptInclude::Ptr include = ZBDocument::FindScriptInclude(document->GetIncludes(), name);
    if (!include)
        throw ZBMCPError("Shared script not found: '" + name + "'");
    return ZBMCPForms::ScriptIncludeToJSON(*document, *include, true);
}

// --- Document tools

Var ZBMCPDocumentTools::SetDocumentSize(ZBMCPServer&, const ZBDocument::Ptr& document, const Args& args) {
    const float height = ZBMCPServer::ToFloat(S::GetArgument(args, "height"), "height");
    const float width = ZBMCPServer::ToFloat(S::GetArgument(args, "width"), "width");
    // Checked before the comparison and the action, so a side below 1 never reaches the document.
    // Exactly 1 is accepted.
    if (width < 1.0f || height < 1.0f)
        throw ZBMCPError("Invalid document size");
    const v::Rectangle<float> frame = document->GetRoot()->GetFrame();
    // ApplyAndPush records whatever it is given, so the test for a real change has to be made
    // here. Changing one side is enough for a step.
    if (frame.w != width || frame.h != height)
        ZBMCPEditScope::ApplyAndPush(document, new ZBUADocumentSize(document, width, height));
    // Read again after the action, so the answer shows the size the document now holds even if it
    // differs from the one asked for.
    const v::Rectangle<float> stored = document->GetRoot()->GetFrame();
    return ZBMCPForms::RectangleToJSON(v::Rectangle<float>(0, 0, stored.w, stored.h));
}

Var ZBMCPDocumentTools::SetDocumentColor(ZBMCPServer&, const ZBDocument::Ptr& document, const Args& args) {
    const v::ColorRGBA color = ZBMCPForms::ParseColor(S::GetArgument(args, "color"), "color");
    const v::ColorRGBA current = document->GetColor();
    // All four channels have to match exactly for the call to count as no change; a different
    // alpha alone makes a step.
    if (!(color.r == current.r && color.g == current.g && color.b == current.b && color.a == current.a))
        ZBMCPEditScope::ApplyAndPush(document, new ZBUADocumentColor(document, color));
    return ZBMCPForms::ColorToJSON(document->GetColor());
}

Var ZBMCPDocumentTools::SetDocumentRouting(ZBMCPServer&, const ZBDocument::Ptr& active, const Args& args) {
    ZBDocument::Ptr document(active);
    // Starts from the current routing, so whatever ParseRouting does not overwrite keeps its
    // value. Parsing works on this local value, and a refusal there leaves the router untouched.
    ZBDocument::RoutingWords masks = document->GetRouter().GetRouting();
    ZBMCPForms::ParseRouting(S::GetObject(args, "routing"), masks);
    // Compared as a whole after parsing: a request that names only values already in force records
    // nothing.
    if (masks != document->GetRouter().GetRouting())
        ZBMCPEditScope::ApplyAndPush(document, new ZBUADocumentRouting(document, masks));
    return ZBMCPForms::RoutingToJSON(document->GetRouter().GetRouting());
}

Var ZBMCPDocumentTools::SetDocumentMeta(ZBMCPServer&, const ZBDocument::Ptr& active, const Args& args) {
    ZBDocument::Ptr document(active);
    // Tested before either member is written. One of the two is enough, and ApplyMeta skips the
    // absent one.
    if (!S::HasArgument(args, "creator") && !S::HasArgument(args, "comments"))
        throw ZBMCPError("Either 'creator' or 'comments' is required");
    // Each member is announced as it is written: a refused comment leaves the new creator.
    if (ApplyMeta(*document, args, "creator", "metaCreator"))
        document->MetaChanged.Notify(document.get());
    // A notification is sent only for a member that was really written, so a call that changes
    // both sends two and a call that repeats the stored texts sends none.
    if (ApplyMeta(*document, args, "comments", "metaComments"))
        document->MetaChanged.Notify(document.get());
    // Both members are answered, including one the call did not mention.
    Poco::JSON::Object::Ptr result = S::NewObject();
    result->set("creator", document->GetRoot()->GetPropertyString("metaCreator", ""));
    result->set("comments", document->GetRoot()->GetPropertyString("metaComments", ""));
    return result;
}
