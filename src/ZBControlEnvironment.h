#pragma once

class ZBDocument;

/// What the document model reads of the application's state while it works: whether the editor
/// is shown, whether a document is being loaded, whether this instance is an editor network client,
/// and the active document, whose router follows route changes. The application object answers
/// by default; tests and tools may install an environment of their own.
class ZBControlEnvironment {
public:
    ZBControlEnvironment() = default;
    ZBControlEnvironment(const ZBControlEnvironment&) = delete;
    ZBControlEnvironment& operator=(const ZBControlEnvironment&) = delete;
    virtual ~ZBControlEnvironment() = default;

    /// True in EDITOR mode, and when there is no application object.
    virtual bool IsEditorShown() const;
    /// True while a document is being loaded.
    virtual bool IsLoading() const;
    /// True while this instance is a client of the editor network link.
    virtual bool IsEditorNetworkClient() const;
    /// The active document, or null when none is open.
    virtual ZBDocument* GetActiveDocument() const;

    /// The environment in use.
    static const ZBControlEnvironment& Get();
    /// Installs an environment (kept by the caller); null returns to the application object's.
    static void Install(const ZBControlEnvironment* environment);
};
