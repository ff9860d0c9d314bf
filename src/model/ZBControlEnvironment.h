#pragma once

// The application's environment is no slot: its owner hands it down (a document sets it on its
// root, where its controls find it; a window's GUI carries it for the views).
//
// The model layer's process-wide slots. The application fills them at start; until then each
// answers as without an application. A test sets those it needs and restores them:
//   ZBUIText::SetLanguage           the language of the interface texts
//   ZBScript::TimeLimitMs, InvalidAccessAction, MemoryLimit   the scripts' limits

#include "v_base/v_Version.h"

#include <optional>
#include <string>

namespace v {
class Config;
class NotificationQueue;
} // namespace v
class ZBRouteIndex;
class ZBScriptLogSink;
struct lua_State;

/// Registers the application's part of the script API (its globals and control bindings) in a
/// new script state.
using ZBScriptAPIBinder = void (*)(lua_State*);

/// What the document model reads of the application's state while it works: whether the editor
/// is shown, whether a document is being loaded, whether this instance is an editor network client,
/// the route index that follows route changes, and the shared scripts that `require` loads (the
/// active document they come from is the document layer's, see ZBDocumentEnvironment). It is also
/// how every layer below the application object reaches the application's settings store, the
/// queue that carries the store's change notifications and the application's commands, and the
/// program's version. The controls of a document reach it through their root (ZBControl::
/// GetEnvironment), where the document sets the one its owner handed it; the application hangs
/// the same object on each window's GUI, where a view finds it (v::FindRole), and hands it to a view
/// that needs it while it is built. There is no process-wide one. Without one, the
/// model works as without an application: the editor is shown, nothing is loading, there is no
/// route index and no shared script, no settings store (every setting reads its default) and no
/// queue, and the version is 0.0.0.1. Main thread only.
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
    /// True while this instance is a client of the editor network.
    virtual bool IsEditorNetworkClient() const = 0;
    /// The route index of the active document, or null when none is open.
    virtual ZBRouteIndex* GetLiveRouteIndex() const = 0;
    /// The source of the shared script `name` required by the control with the ID `requester`,
    /// recorded as that control's dependency; nothing when there is no such script.
    virtual std::optional<std::string> ResolveRequire(const std::string& name,
                                                      const std::string& requester) const = 0;

    /// The application's settings store; none by default.
    virtual v::Config* GetConfig() const { return nullptr; }
    /// The application's notification queue, where the settings store announces each change and
    /// commands are posted; none by default.
    virtual v::NotificationQueue* GetNotificationQueue() const { return nullptr; }
    /// The program's version; 0.0.0.1 (a default-made version) by default.
    virtual v::Version GetAppVersion() const { return v::Version(); }
    /// The open log view's SCRIPT page, where the scripts of this environment's controls write
    /// their errors and print output besides the log; none by default (nothing is written there).
    virtual ZBScriptLogSink* GetScriptLog() const { return nullptr; }
    /// The application's part of the script API, bound into each script state made in this
    /// environment after the vector and framework bindings; none by default (a script then sees
    /// only those).
    virtual ZBScriptAPIBinder GetScriptAPI() const { return nullptr; }
};

/// The answers of working without an application: the editor is shown, nothing is loading, there is
/// no route index and no shared script. What a control in no document reads, and a base for
/// environments that answer only some of the questions.
class ZBNoApplicationEnvironment : public ZBControlEnvironment {
public:
    bool IsEditorShown() const override { return true; }
    bool IsLoading() const override { return false; }
    bool IsEditorNetworkClient() const override { return false; }
    ZBRouteIndex* GetLiveRouteIndex() const override { return nullptr; }
    std::optional<std::string> ResolveRequire(const std::string&, const std::string&) const override {
        return std::nullopt;
    }

    /// One environment with these answers, for whatever has no application to ask (a control in
    /// no document); it lives as long as the process.
    static const ZBNoApplicationEnvironment& Shared();
};
