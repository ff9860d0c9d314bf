#pragma once

#include <optional>
#include <string>

class ZBDocument;
class ZBRouteIndex;

/// What the document model reads of the application's state while it works: whether the editor
/// is shown, whether a document is being loaded, whether this instance is an editor network client,
/// the active document with the route index that follows route changes, and the shared scripts
/// that `require` loads. Until an environment is installed, the model works as without an
/// application: the editor is shown, nothing is loading and there is no document. The application
/// installs its environment at start; tests and tools may install one of their own.
class ZBControlEnvironment {
public:
    ZBControlEnvironment() = default;
    ZBControlEnvironment(const ZBControlEnvironment&) = delete;
    ZBControlEnvironment& operator=(const ZBControlEnvironment&) = delete;
    virtual ~ZBControlEnvironment() = default;

    /// True in EDITOR mode.
    virtual bool IsEditorShown() const = 0;
    /// True while a document is being loaded.
    virtual bool IsLoading() const = 0;
    /// True while this instance is a client of the editor network link.
    virtual bool IsEditorNetworkClient() const = 0;
    /// The active document, or null when none is open.
    virtual ZBDocument* GetActiveDocument() const = 0;
    /// The route index of the active document, or null when none is open.
    virtual ZBRouteIndex* GetLiveRouteIndex() const = 0;
    /// The source of the shared script `name` required by the control with the ID `requester`,
    /// recorded as that control's dependency; nothing when there is no such script.
    virtual std::optional<std::string> ResolveRequire(const std::string& name,
                                                      const std::string& requester) const = 0;

    /// The environment in use.
    static const ZBControlEnvironment& Get();
    /// Installs an environment (kept by the caller); null returns to working without an application.
    static void Install(const ZBControlEnvironment* environment);
};
