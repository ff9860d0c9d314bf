/*
 * Edits the document's ordered list of shared scripts. Delete, rename and set source find their
 * script by name through GetScriptInclude, while move works on positions. After the checks a tool
 * passes one action to ZBMCPEditScope::ApplyAndPush, with no scope object of its own, and then
 * builds its answer from the document as it stands.
 */
#include "mcp/ZBMCPScriptIncludeTools.h"

#include "editor/undo/ZBUADocument.h"
#include "mcp/ZBMCPEditScope.h"
#include "mcp/ZBMCPError.h"
#include "mcp/ZBMCPForms.h"
#include "mcp/ZBMCPServer.h"

#include <Poco/JSON/Array.h>

namespace {

using S = ZBMCPServer;
using Var = Poco::Dynamic::Var;

int32_t Count(const ZBDocument& document) {
    return static_cast<int32_t>(document.GetIncludes().size());
}

// Reads a required text: a missing or null argument is refused, but an empty text passes. Callers
// for which empty is wrong must check it themselves, as CheckScriptIncludeName does for a new
// name.
std::string ReadText(const ZBMCPScriptIncludeTools::Args& args, const std::string& name) {
    return S::ToString(S::GetArgument(args, name), name);
}

} // namespace

ZBScriptInclude::Ptr ZBMCPScriptIncludeTools::GetScriptInclude(const ZBDocument& document,
                                                               const std::string& name) {
    ZBScriptInclude::Ptr include = ZBDocument::FindScriptInclude(document.GetIncludes(), name);
    if (!include)
        throw ZBMCPError("Shared script not found: '" + name + "'");
    return include;
}

// Looks through the whole list, the script being renamed included, so a rename to the same name
// must be sorted out before this is called.
void ZBMCPScriptIncludeTools::CheckScriptIncludeName(const ZBDocument& document, const std::string& name) {
    if (name.empty())
        throw ZBMCPError("Shared script names cannot be empty");
    if (ZBDocument::FindScriptInclude(document.GetIncludes(), name))
        throw ZBMCPError("Shared script name already exists: '" + name + "'");
}

Var ZBMCPScriptIncludeTools::AddScriptInclude(ZBMCPServer&, const ZBDocument::Ptr& active, const Args& args) {
    ZBDocument::Ptr document(active);
    const int32_t count = Count(*document);
    std::string name;
    // A null "name" counts as absent and gets a generated name; an empty one is given, and is
    // refused by the check.
    if (S::HasArgument(args, "name")) {
        name = S::ToString(args->get("name"), "name");
        CheckScriptIncludeName(*document, name);
    } else {
        // With 2 scripts the first try is "Shared Script 3", then 4 if that is taken. The loop
        // ends because a list of that many scripts can't hold more taken names than it has
        // entries, so one of the first count + 1 tries is free.
        for (int64_t n = count + 1;; ++n) {
            name = "Shared Script " + std::to_string(n);
            if (!ZBDocument::FindScriptInclude(document->GetIncludes(), name))
                break;
        }
    }
    const std::string source =
        S::HasArgument(args, "source") ? S::ToString(args->get("source"), "source") : "";
    // Defaults to the end of the list: with 2 scripts, 0 to 2 are accepted and 2 appends. It is
    // the last argument read, so the script object is made after the checks have passed.
    const int32_t index = S::GetInsertIndex(args, "index", count);
    const ZBScriptInclude::Ptr include(new ZBScriptInclude(name, source));
    ZBMCPEditScope::ApplyAndPush(
        document, new ZBUADocumentScriptIncludeInsert(document, include, static_cast<size_t>(index)));
    return ZBMCPForms::ScriptIncludeToJSON(*document, *include, false);
}

Var ZBMCPScriptIncludeTools::DeleteScriptInclude(ZBMCPServer&, const ZBDocument::Ptr& active,
                                                 const Args& args) {
    ZBDocument::Ptr document(active);
    // The counted pointer keeps the script alive for the rest of the call, also once the list no
    // longer holds it.
    const ZBScriptInclude::Ptr include = GetScriptInclude(*document, ReadText(args, "name"));
    const size_t index = ZBMCPForms::GetScriptIncludeIndex(*document, *include);
    ZBMCPEditScope::ApplyAndPush(document, new ZBUADocumentScriptIncludeDelete(document, include, index));
    return ZBMCPForms::UndoStateToJSON(*document);
}

Var ZBMCPScriptIncludeTools::MoveScriptInclude(ZBMCPServer&, const ZBDocument::Ptr& active,
                                               const Args& args) {
    ZBDocument::Ptr document(active);
    const int32_t count = Count(*document);
    const int32_t from = S::GetIndex(args, "from", count);
    const int32_t to = S::GetIndex(args, "to", count);
    if (from != to)
        ZBMCPEditScope::ApplyAndPush(
            document,
            new ZBUADocumentScriptIncludeSwap(document, static_cast<size_t>(from), static_cast<size_t>(to)));
    // Collected after the step, so the names come in the new order; when both positions are equal
    // this is simply the present order.
    Poco::JSON::Array::Ptr names(new Poco::JSON::Array());
    for (const ZBScriptInclude::Ptr& include : document->GetIncludes())
        names->add(include->GetName());
    return names;
}

Var ZBMCPScriptIncludeTools::RenameScriptInclude(ZBMCPServer&, const ZBDocument::Ptr& active,
                                                 const Args& args) {
    ZBDocument::Ptr document(active);
    const ZBScriptInclude::Ptr include = GetScriptInclude(*document, ReadText(args, "name"));
    const std::string newName = ReadText(args, "newName");
    // Guards the name check, which would otherwise find this very script and report its own name
    // as taken. A change of case alone, "main" to "Main", counts as a new name and goes through
    // the check.
    if (newName != include->GetName()) {
        CheckScriptIncludeName(*document, newName);
        ZBMCPEditScope::ApplyAndPush(document, new ZBUADocumentScriptIncludeName(document, include, newName));
    }
    return ZBMCPForms::ScriptIncludeToJSON(*document, *include, false);
}

Var ZBMCPScriptIncludeTools::SetScriptIncludeSource(ZBMCPServer&, const ZBDocument::Ptr& active,
                                                    const Args& args) {
    ZBDocument::Ptr document(active);
    const ZBScriptInclude::Ptr include = GetScriptInclude(*document, ReadText(args, "name"));
    // An empty text is accepted and clears the source; leaving the argument out is an error, not a
    // way to clear it.
    const std::string source = ReadText(args, "source");
    if (source != include->GetSource())
        ZBMCPEditScope::ApplyAndPush(document,
                                     new ZBUADocumentScriptIncludeSource(document, include, source));
    return ZBMCPForms::ScriptIncludeToJSON(*document, *include, false);
}
