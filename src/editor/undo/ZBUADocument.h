#pragma once

// The document-wide actions: colour, routing matrix, size and the shared scripts. Each holds the
// document, so it lives while the history can step it; the document's clear empties the history
// and ends that hold. They are pushed alone, without a control group, so the editor's undo
// restores no container, page or selection for them. Every Undo and Redo returns true.
//
// The shared-script steps reload, after they change the list, a name or a source, every control
// recorded as requiring the script under its old or its new name, so running scripts never keep
// code from a source that was undone; the require records themselves are left alone. Main thread
// only.

#include "document/ZBDocument.h"
#include "editor/undo/ZBUAKeptProperty.h"
#include "editor/undo/ZBUAStep.h"

#include <cstddef>
#include <string>
#include <utility>

/// Base of the document actions: the document. They answer DOCUMENT, the shared-script actions
/// INCLUDE.
class ZBUADocumentRoot : public ZBUAStep {
public:
    explicit ZBUADocumentRoot(const ZBDocument::Ptr& document) : mDocument(document) {}

    const ZBDocument::Ptr& GetDocument() const { return mDocument; }
    StepKind GetKind() const override { return StepKind::DOCUMENT; }

protected:
    ZBDocument::Ptr mDocument;
};

class ZBUADocumentColor : public ZBUADocumentRoot {
public:
    ZBUADocumentColor(const ZBDocument::Ptr& document, const v::ColorRGBA& color);

    bool Redo() override;
    bool Undo() override;

private:
    v::ColorRGBA mOld;
    v::ColorRGBA mNew;
};

class ZBUADocumentRouting : public ZBUADocumentRoot {
public:
    ZBUADocumentRouting(const ZBDocument::Ptr& document, const ZBDocument::RoutingWords& routing);

    bool Redo() override;
    /// Also gives the root its routing text back as it was written, byte for byte (a short text,
    /// one the document refused, or none at all), not the matrix's own text form.
    bool Undo() override;

private:
    ZBDocument::RoutingWords mOld;
    ZBDocument::RoutingWords mNew;
    ZBUAKeptProperty mOldText{"routing"};
};

class ZBUADocumentSize : public ZBUADocumentRoot {
public:
    ZBUADocumentSize(const ZBDocument::Ptr& document, float width, float height);

    bool Redo() override;
    bool Undo() override;

private:
    ZBControl::Point mOld;
    ZBControl::Point mNew;
};

/// Base of the shared-script actions: reloads the controls that require a script by name.
class ZBUADocumentScriptIncludeRoot : public ZBUADocumentRoot {
public:
    using ZBUADocumentRoot::ZBUADocumentRoot;

    StepKind GetKind() const override { return StepKind::INCLUDE; }

protected:
    /// Every control recorded under either name, once each, reloads and runs its script.
    void ReloadRequirers(const std::string& name, const std::string& otherName = std::string());
};

/// Base of the actions that put one shared script into the list at an index or take it out.
class ZBUADocumentScriptIncludeEntry : public ZBUADocumentScriptIncludeRoot {
public:
    ZBUADocumentScriptIncludeEntry(const ZBDocument::Ptr& document, const ZBScriptInclude::Ptr& include,
                                   size_t index);

    const ZBScriptInclude::Ptr& GetInclude() const { return mInclude; }

protected:
    /// Inserts the script at its index, or removes the entry there; both reload its requirers.
    bool Put();
    bool Take();

private:
    ZBScriptInclude::Ptr mInclude;
    size_t mIndex;
};

/// Inserts a shared script at an index; undo removes the entry there.
class ZBUADocumentScriptIncludeInsert : public ZBUADocumentScriptIncludeEntry {
public:
    using ZBUADocumentScriptIncludeEntry::ZBUADocumentScriptIncludeEntry;

    bool Redo() override { return Put(); }
    bool Undo() override { return Take(); }
};

/// Removes the shared script at an index; undo puts it back there.
class ZBUADocumentScriptIncludeDelete : public ZBUADocumentScriptIncludeEntry {
public:
    using ZBUADocumentScriptIncludeEntry::ZBUADocumentScriptIncludeEntry;

    bool Redo() override { return Take(); }
    bool Undo() override { return Put(); }
};

/// Moves the shared script at one index to another; undo moves it back.
class ZBUADocumentScriptIncludeSwap : public ZBUADocumentRoot {
public:
    ZBUADocumentScriptIncludeSwap(const ZBDocument::Ptr& document, size_t from, size_t to);

    bool Redo() override;
    bool Undo() override;
    StepKind GetKind() const override { return StepKind::INCLUDE; }

private:
    size_t mFrom;
    size_t mTo;
};

/// Base of the two text edits of a shared script: one of its strings set to a new or the old text.
class ZBUADocumentScriptIncludeText : public ZBUADocumentScriptIncludeRoot {
public:
    /// Which text of the script the action sets.
    enum class Field { NAME, SOURCE };

    ZBUADocumentScriptIncludeText(const ZBDocument::Ptr& document, const ZBScriptInclude::Ptr& include,
                                  Field field, std::string text);

    bool Redo() override;
    bool Undo() override;

    const ZBScriptInclude::Ptr& GetInclude() const { return mInclude; }

private:
    void Apply(const std::string& text, const std::string& previous);

    ZBScriptInclude::Ptr mInclude;
    Field mField;
    std::string mOld;
    std::string mNew;
};

/// Renames a shared script; the object stays the same.
class ZBUADocumentScriptIncludeName : public ZBUADocumentScriptIncludeText {
public:
    ZBUADocumentScriptIncludeName(const ZBDocument::Ptr& document, const ZBScriptInclude::Ptr& include,
                                  std::string name)
        : ZBUADocumentScriptIncludeText(document, include, Field::NAME, std::move(name)) {}
};

/// Gives a shared script a new source and compiles it (without running it), redone or undone.
class ZBUADocumentScriptIncludeSource : public ZBUADocumentScriptIncludeText {
public:
    ZBUADocumentScriptIncludeSource(const ZBDocument::Ptr& document, const ZBScriptInclude::Ptr& include,
                                    std::string source)
        : ZBUADocumentScriptIncludeText(document, include, Field::SOURCE, std::move(source)) {}
};
