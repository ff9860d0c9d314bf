#pragma once

#include "document/ZBControlCodec.h"
#include "document/ZBDocumentEnvironment.h"
#include "document/ZBScriptInclude.h"
#include "document/ZBSelection.h"
#include "document/ZBTextRoom.h"
#include "document/ZBUndoManager.h"
#include "model/ZBControl.h"
#include "model/ZBLocalMessageDesc.h"
#include "model/ZBScript.h"
#include "routing/ZBRouter.h"
#include "v_base/v_Color.h"
#include "v_base/v_RefCounted.h"
#include "v_events/v_Event.h"
#include "v_events/v_Link.h"

#include <Poco/Logger.h>

#include <msgpack.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

/// One open document: the control tree under a root GROUP, the container being edited into, the
/// shared scripts, the document's own script, the editor selection and undo history, the router,
/// the counters behind new controls' default names, and the snapshot of the last load or save
/// that tells whether there are unsaved changes. Main thread only.
class ZBDocument : public v::RefCounted, public v::LinkTarget<ZBDocument> {
public:
    using Ptr = v::RefPtr<ZBDocument>;
    using IncludeList = std::vector<ZBScriptInclude::Ptr>;
    using RequireTable = std::unordered_map<std::string, std::vector<std::string>>;
    using RoutingWords = std::array<uint32_t, 5>;

    /// An empty document in the application's environment: a root GROUP sized by the settings
    /// editor.document.new.width and editor.document.new.height (640 by 860 without them, at least
    /// 10 each). The root carries the environment for the controls of the document and their
    /// scripts, and the router sends through the environment's connection set. The owner keeps
    /// the environment alive as long as the document. Made without one, the document works as
    /// without an application (ZBDocumentEnvironment::NoApplication).
    explicit ZBDocument(const ZBDocumentEnvironment& environment = ZBDocumentEnvironment::NoApplication());
    ZBDocument(const ZBDocument&) = delete;
    ZBDocument& operator=(const ZBDocument&) = delete;
    ~ZBDocument() override;

    /// Empties the router, the undo history, the selection, the root's children and the
    /// includes. The root itself, the current container, zoom, counters and saved snapshot stay.
    void Clear();
    /// Name counters from the names in the tree, then every control reset.
    void Init();
    /// Message duplicate state reset and every script's init called, parents first.
    void PreFlight();
    /// The router emptied and filled again from the tree; the routing matrix read from the root.
    void RebuildRoutes();
    /// One frame of the tree (ZBControl::Update). The tree is walked only when a frame may have
    /// work: the last walk found some, or a control changed or a script loaded since. An idle
    /// document of any size costs a frame two comparisons. True when the tree was walked.
    bool Update();
    /// Whether the next Update walks the tree: the two comparisons it makes.
    bool HasUpdateWork() const;

    /// The next default name for a new control of a type ("fader3").
    std::string MakeControlName(int32_t type);
    /// The root when its id matches, else the first match below it in depth-first order.
    ZBControl::Ptr FindControlByID(const std::string& id) const;
    /// Whether the control lies in this document's tree (the root included): a control deleted
    /// meanwhile, or one of another document, does not.
    bool Holds(const ZBControl& control) const;
    /// The first include with exactly that name.
    static ZBScriptInclude::Ptr FindScriptInclude(const IncludeList& includes, const std::string& name);
    /// The base name of the file path without extension; "Untitled" without a path.
    std::string GetName() const;

    const std::string& GetFilePath() const { return mFilePath; }
    void SetFilePath(const std::string& path) { mFilePath = path; }
    const std::string& GetSavedPath() const { return mSavedPath; }
    void SetSavedPath(const std::string& path) { mSavedPath = path; }

    ZBControl::Ptr GetRoot() const { return mRoot; }
    /// Replaces the root; the new root becomes the current container.
    void SetRoot(const ZBControl::Ptr& root);
    ZBControl::Ptr GetCurrentContainer() const { return mCurrentContainer; }
    /// Chooses the container being edited into (null: the root); clears the selection.
    void SetCurrentContainer(const ZBControl::Ptr& container);

    float GetZoom() const { return mZoom; }
    /// Clamps to 0.1 .. 10.
    void SetZoom(float zoom);
    ZBControl::Point GetSize() const { return mRoot->GetSize(); }
    /// Sets the root frame's size, keeping its origin.
    void SetSize(float width, float height);
    v::ColorRGBA GetColor() const { return mRoot->GetColor(); }
    /// Sets the root's colour.
    void SetColor(const v::ColorRGBA& color);
    /// Sets the routing matrix and its text, the root's property "routing".
    void SetRouting(const RoutingWords& words);

    /// Records that a control required an include and answers the include's source.
    std::optional<std::string> AddRequire(const std::string& name, const std::string& controlID);
    /// Compiles an include in the document script; the include keeps the error.
    void CompileScriptInclude(const ZBScriptInclude::Ptr& include, bool run);

    /// Starts picking the target of a local message of a control.
    void BeginLocalMessageTarget(const ZBControl::Ptr& source, const v::RefPtr<ZBLocalMessageDesc>& message);
    /// Ends the pick: with a control, the source's message is replaced by a copy aimed at it.
    void SetLocalMessageTarget(const ZBControl::Ptr& target);
    /// A copy of the pending pick's message aimed at the target: its value or property kept when
    /// the target has it, else the target's primary value. Null without a pick or a target.
    v::RefPtr<ZBLocalMessageDesc> AimLocalMessage(const ZBControl::Ptr& target) const;
    /// The control and the message of the pending pick (empty without one).
    const ZBControl::Ptr& GetPickSource() const { return mPickSource; }
    const v::RefPtr<ZBLocalMessageDesc>& GetPickMessage() const { return mPickMessage; }
    bool IsPickingLocalTarget() const { return mPickingLocalTarget; }
    /// Whether the pending pick is for this message of this control.
    bool IsPickingLocalTargetFor(const ZBControl* source, const ZBLocalMessageDesc* message) const {
        return mPickingLocalTarget && mPickSource.get() == source && mPickMessage.get() == message;
    }

    /// Appends the snapshot ["zb", 5, root record, include records].
    void WriteSnapshot(msgpack::sbuffer& out, bool withChildren, bool withCurrentValues) const;
    /// How deep controls may nest below the root of a snapshot.
    static constexpr int kSnapshotNestingLimit = 64;
    /// Replaces the document's tree and includes with a snapshot's; true on success. The header,
    /// the tag and the whole payload are read before the document is touched: bytes that are not
    /// one complete snapshot, an element of the wrong type or controls nested more than
    /// kSnapshotNestingLimit deep leave the document exactly as it was, with a warning, and answer
    /// false; tooDeep, when given, then says whether the nesting was the reason. A snapshot past
    /// the document's limits (ZBDocumentLimits) is refused the same way; the check, when given,
    /// replaces the count limits with its own on the read tree (one that also measures the saved
    /// text) and refuses where it answers a reason. Never raises.
    using TreeCheck = std::function<std::string(const ZBControl& root, const IncludeList& includes)>;
    bool ReadSnapshot(const char* data, size_t length, bool* tooDeep = nullptr, const TreeCheck& check = {});
    /// Whether controls nest more than kSnapshotNestingLimit deep below the root, so that no
    /// snapshot of the document can be read. Walks no deeper than one level past the limit.
    bool IsTooDeepForSnapshot() const;
    /// Keeps the current content as the saved state; with zero set, a saved state that never matches.
    void StoreSnapshot(bool zero);
    /// True when the content differs from the saved state.
    bool HasChanges() const;
    const std::vector<char>& GetSavedSnapshot() const { return mSavedSnapshot; }

    IncludeList& GetIncludes() { return mIncludes; }
    const IncludeList& GetIncludes() const { return mIncludes; }
    const RequireTable& GetRequireTable() const { return mRequires; }
    const std::map<int32_t, int32_t>& GetNameCounters() const { return mNameCounters; }
    ZBRouter& GetRouter() { return mRouter; }
    /// The environment the document was made in.
    const ZBDocumentEnvironment& GetEnvironment() const { return mEnvironment; }
    ZBSelection& GetSelection() { return mSelection; }
    ZBUndoManager& GetUndoManager() { return mUndoManager; }
    const ZBUndoManager& GetUndoManager() const { return mUndoManager; }

    /// What the last count of the document's saved text against its limits found, carried across
    /// the history's steps (ZBTextRoom). Kept by the limits checks of the files layer; main thread
    /// only.
    ZBTextRoom& GetTextRoom() const { return mTextRoom; }
    ZBScript& GetScript() { return *mScript; }
    ZBControl& GetScriptHost() { return *mScriptHost; }

private:
    void WriteSnapshot(ZBControlCodec::Packer& packer, bool withChildren, bool withCurrentValues) const;
    void InitNameCounters(const ZBControl& control);
    void RegisterRoutes(ZBControl& control);

    std::string mFilePath;
    std::string mSavedPath;

public:
    /// Fired after the comments or creator change; by SetSize; by SetColor; by SetRoot and
    /// SetCurrentContainer; by SetZoom; by SetRouting.
    v::Event<v::VoidEventArg> MetaChanged;
    v::Event<v::VoidEventArg> SizeChanged;
    v::Event<v::VoidEventArg> ColorChanged;
    v::Event<v::VoidEventArg> ContainerChanged;
    v::Event<v::VoidEventArg> ZoomChanged;
    v::Event<v::VoidEventArg> RoutingChanged;

private:
    const ZBDocumentEnvironment& mEnvironment;
    ZBSelection mSelection;
    ZBUndoManager mUndoManager;
    ZBRouter mRouter;
    ZBControl::Ptr mRoot;
    ZBControl::Ptr mCurrentContainer;
    float mZoom = 1.0f;
    IncludeList mIncludes;
    RequireTable mRequires;
    std::unique_ptr<ZBScript> mScript;
    std::unique_ptr<ZBControl> mScriptHost;
    std::map<int32_t, int32_t> mNameCounters;
    bool mPickingLocalTarget = false;
    ZBControl::Ptr mPickSource;
    v::RefPtr<ZBLocalMessageDesc> mPickMessage;
    std::vector<char> mSavedSnapshot;
    mutable ZBTextRoom mTextRoom{mUndoManager};
    // What the last walk of Update found and when: whether it had work, the latest control
    // revision and the script callback generation after it.
    bool mUpdateWork = true;
    std::uint64_t mUpdatedRevision = 0;
    std::uint64_t mUpdatedScripts = 0;
    Poco::Logger& mLogger;
};
