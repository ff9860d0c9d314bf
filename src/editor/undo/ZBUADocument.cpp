/*
 * Runs the undo steps that act on a whole document: colour, routing, size and the list of shared
 * scripts. The settings steps write a stored old or new value through the document's setters. The
 * script steps change the list or a script first and then, except for a move within the list, call
 * ReloadRequirers so that dependent controls run against the new state. Script steps address the
 * list by index, so they rely on being undone and redone in history order.
 */
#include "editor/undo/ZBUADocument.h"

#include "editor/undo/ZBUAList.h"

#include <set>
#include <utility>

// --- Settings

ZBUADocumentColor::ZBUADocumentColor(const ZBDocument::Ptr& document, const v::ColorRGBA& color)
    : ZBUADocumentRoot(document), mOld(document->GetColor()), mNew(color) {}

bool ZBUADocumentColor::Redo() {
    mDocument->SetColor(mNew);
    return true;
}

bool ZBUADocumentColor::Undo() {
    mDocument->SetColor(mOld);
    return true;
}

ZBUADocumentRouting::ZBUADocumentRouting(const ZBDocument::Ptr& document,
                                         const ZBDocument::RoutingWords& routing)
    : ZBUADocumentRoot(document), mOld(ZBDocument::Ptr(document)->GetRouter().GetRouting()), mNew(routing) {
    mOldText.Take(*document->GetRoot());
}

bool ZBUADocumentRouting::Redo() {
    // Has to be read before SetRouting, or undo would remember the text of the new matrix.
    mOldText.Take(*mDocument->GetRoot());
    mDocument->SetRouting(mNew);
    return true;
}

bool ZBUADocumentRouting::Undo() {
    mDocument->SetRouting(mOld);
    // Comes after SetRouting, which would otherwise replace the restored text with the matrix's
    // own form.
    mOldText.PutBack(*mDocument->GetRoot());
    return true;
}

ZBUADocumentSize::ZBUADocumentSize(const ZBDocument::Ptr& document, float width, float height)
    : ZBUADocumentRoot(document), mOld(document->GetSize()), mNew{width, height} {}

bool ZBUADocumentSize::Redo() {
    // The point holds the width in x and the height in y.
    mDocument->SetSize(mNew.x, mNew.y);
    return true;
}

bool ZBUADocumentSize::Undo() {
    mDocument->SetSize(mOld.x, mOld.y);
    return true;
}

// --- Shared scripts

void ZBUADocumentScriptIncludeRoot::ReloadRequirers(const std::string& name, const std::string& otherName) {
    const ZBDocument::RequireTable& table = mDocument->GetRequireTable();
    std::vector<std::string> ids;
    for (const std::string* key : {&name, &otherName}) {
        // Callers with a single name leave the other one empty, and it is skipped here.
        if (key->empty())
            continue;
        const auto found = table.find(*key);
        if (found != table.end())
            ids.insert(ids.end(), found->second.begin(), found->second.end());
    }
    std::set<std::string> done;
    // If c1 and c2 are recorded under the old name and c2 and c3 under the new one, the list is
    // c1, c2, c2, c3 and the set lets c2 reload once. An id whose control is no longer found is
    // passed over.
    for (const std::string& id : ids) {
        if (!done.insert(id).second)
            continue;
        // A reload runs script code, which may require again and so change the table: the ids
        // were copied first.
        if (ZBControl::Ptr control = mDocument->FindControlByID(id); !control.isNull())
            control->ReloadScript(true);
    }
}

ZBUADocumentScriptIncludeEntry::ZBUADocumentScriptIncludeEntry(const ZBDocument::Ptr& document,
                                                               const ZBScriptInclude::Ptr& include,
                                                               size_t index)
    : ZBUADocumentScriptIncludeRoot(document), mInclude(include), mIndex(index) {}

bool ZBUADocumentScriptIncludeEntry::Put() {
    ZBUAList::InsertAt(mDocument->GetIncludes(), mInclude, mIndex);
    // The script must be in the list by now, since the reloaded controls may require it at once.
    ReloadRequirers(mInclude->GetName());
    return true;
}

bool ZBUADocumentScriptIncludeEntry::Take() {
    // Removes by index without comparing the entry to mInclude. The step's own pointer keeps the
    // script alive, so its name can still be read below and undo can insert the same object.
    ZBUAList::RemoveAt(mDocument->GetIncludes(), mIndex);
    ReloadRequirers(mInclude->GetName());
    return true;
}

ZBUADocumentScriptIncludeSwap::ZBUADocumentScriptIncludeSwap(const ZBDocument::Ptr& document, size_t from,
                                                             size_t to)
    : ZBUADocumentRoot(document), mFrom(from), mTo(to) {}

bool ZBUADocumentScriptIncludeSwap::Redo() {
    // Changes only the order, not a name or source, so no control is reloaded.
    ZBUAList::Move(mDocument->GetIncludes(), mFrom, mTo);
    return true;
}

bool ZBUADocumentScriptIncludeSwap::Undo() {
    ZBUAList::Move(mDocument->GetIncludes(), mTo, mFrom);
    return true;
}

ZBUADocumentScriptIncludeText::ZBUADocumentScriptIncludeText(const ZBDocument::Ptr& document,
                                                             const ZBScriptInclude::Ptr& include, Field field,
                                                             std::string text)
    : ZBUADocumentScriptIncludeRoot(document), mInclude(include), mField(field),
      mOld(field == Field::NAME ? include->GetName() : include->GetSource()), mNew(std::move(text)) {}

bool ZBUADocumentScriptIncludeText::Redo() {
    Apply(mNew, mOld);
    return true;
}

bool ZBUADocumentScriptIncludeText::Undo() {
    Apply(mOld, mNew);
    return true;
}

void ZBUADocumentScriptIncludeText::Apply(const std::string& text, const std::string& previous) {
    // A renamed script is looked for under the name a control knows, old or new.
    if (mField == Field::NAME) {
        // Renaming "util" to "tools" reloads the controls recorded under either name. Undo swaps
        // the two arguments and so reaches the same controls.
        mInclude->SetName(text);
        ReloadRequirers(previous, text);
    } else {
        // The source is set and compiled before the reload, so that controls do not run with the
        // previous code. The previous text plays no part here, as the name stays the same.
        mInclude->SetSource(text);
        // The script's error is the one of the source it now holds, either way.
        mDocument->CompileScriptInclude(mInclude, false);
        ReloadRequirers(mInclude->GetName());
    }
}
