/*
 * Builds, edits, routes, loads and saves one document, with everything hanging off a root control
 * that is never null while the document lives. Setters compare with the current state, write to
 * the root, router or container, then notify. Loading reads bytes into a detached tree, swaps it
 * in and leaves the router empty, so RebuildRoutes has to follow before messages can be routed
 * from the new tree. Init raises the counters that MakeControlName draws on, so it belongs between
 * loading and creating controls. Saving and change detection share one packing routine, which
 * makes a byte comparison meaningful.
 */
#include "document/ZBDocument.h"

#include "document/ZBControlCodec.h"
#include "document/ZBDocumentLimits.h"
#include "model/ZBControlEnvironment.h"
#include "v_base/v_Text.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_Log.h"

#include <Poco/Exception.h>
#include <Poco/NumberParser.h>
#include <Poco/Path.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Only the starting size of the buffer in StoreSnapshot; msgpack's sbuffer grows past it when a
// document needs more.
constexpr size_t kScratchCapacity = 8192;

const v::ColorRGBA kRootColor(0.0f, 0.0f, 0.0f, 1.0f);

// Reads a size setting and falls back when there is no configuration or the value cannot be read.
// The floor of 10 applies to the fallback as well: a setting of 3 or -5 gives 10, while 640 stays
// 640.
float SettingSize(const ZBControlEnvironment& environment, const char* key, int32_t fallback) {
    int32_t size = fallback;
    if (v::Config* config = environment.GetConfig()) {
        try {
            size = config->GetInt(key, fallback);
        } catch (const Poco::Exception&) {
            size = fallback;
        }
    }
    return static_cast<float>(std::max(size, 10));
}

// MakeControlName writes this spelling and InitNameCounters searches for it, so both must keep
// using the same function or generated names would no longer be recognised.
std::string LowerTypeName(uint32_t type) {
    return v::ToLowerASCII(ZBControlType::ToString(type));
}

} // namespace

ZBDocument::ZBDocument(const ZBDocumentEnvironment& environment)
    : mEnvironment(environment), mRouter(environment, environment.GetConnections()),
      mLogger(v::GetLogger("zb.Document")) {
    // Done in the body because the text room is itself constructed from the undo manager: the two
    // refer to each other, and both exist only once the member initialisers have run.
    mUndoManager.SetKeeper(&mTextRoom);
    mRequires.rehash(8);
    mRequires.max_load_factor(1.0f);
    // Every type from 0 to 102 gets an entry up front, so GetNameCounters lists them before any
    // control is named. A type outside that range gets its entry, also starting at 0, when it is
    // first used.
    for (int32_t type = 0; type <= 102; ++type)
        mNameCounters[type] = 0;
    poco_debug(mLogger, "CONSTRUCTOR");

    const float width = SettingSize(mEnvironment, "editor.document.new.width", 640);
    const float height = SettingSize(mEnvironment, "editor.document.new.height", 860);
    mRoot = ZBControl::Ptr(
        new ZBControl(ZBControlType::GROUP, v::Rectangle<float>(0.0f, 0.0f, width, height), kRootColor));
    mRoot->SetName(std::string());
    mRoot->SetEnvironment(&mEnvironment);
    mCurrentContainer = mRoot;
    // The router takes a plain pointer, not a reference of its own, so whoever replaces mRoot must
    // pass it the new one, as SetRoot does.
    mRouter.SetRoot(mRoot.get());

    // The document's own script needs a control to run on. This one is kept outside the tree, so
    // it is neither saved in a snapshot nor found by FindControlByID. It gets its environment
    // before the script is created on it.
    mScriptHost = std::make_unique<ZBControl>(ZBControlType::BOX, v::Rectangle<float>(), kRootColor);
    mScriptHost->SetName(std::string());
    mScriptHost->SetEnvironment(&mEnvironment);
    mScript = std::make_unique<ZBScript>(mScriptHost.get(), false);
}

ZBDocument::~ZBDocument() {
    poco_debug(mLogger, "DESTRUCTOR");
    // The script was built with a plain pointer to its host, so it must go first. Left to the
    // reverse order of declaration, the host would be destroyed before the script.
    mScript.reset();
    mScriptHost.reset();
    std::vector<char>().swap(mSavedSnapshot);
    mPickMessage = nullptr;
    mPickSource = nullptr;
    mNameCounters.clear();
    mRequires.clear();
    mIncludes.clear();
    mCurrentContainer = nullptr;
    // The root may outlive the document; its tree then answers as without an application.
    mRoot->SetEnvironment(nullptr);
    mRoot = nullptr;
}

// --- Lifecycle

void ZBDocument::Clear() {
    poco_debug(mLogger, "Clear");
    // Router, history and selection are emptied while the controls still exist. The router was
    // filled with plain control pointers, which must not outlast the removal below.
    mRouter.Clear();
    mUndoManager.Clear();
    mSelection.Clear();
    // The last child first, taken by its place: nothing shifts and nothing is looked for.
    while (!mRoot->GetChildren().empty())
        mRoot->RemoveChildAt(mRoot->GetChildren().size() - 1);
    mIncludes.clear();
    mRequires.clear();
}

void ZBDocument::Init() {
    poco_debug(mLogger, "Init");
    InitNameCounters(*mRoot);
    mRoot->Reset();
}

void ZBDocument::PreFlight() {
    poco_debug(mLogger, "PreFlight");
    mRoot->PreFlight();
}

// Any one of three causes is enough: the last walk reported more to do, some control has a newer
// revision, or the script callback generation moved. Revision and generation are read through
// static functions, so they are not tied to this document and a change in another one can cause a
// walk here too.
bool ZBDocument::HasUpdateWork() const {
    return mUpdateWork || mUpdatedRevision != ZBControl::GetLatestRevision() ||
           mUpdatedScripts != ZBScript::GetCallbackGeneration();
}

bool ZBDocument::Update() {
    if (!HasUpdateWork())
        return false;
    // The root is held for the walk: a script may replace it.
    ZBControl::Ptr root = mRoot;
    mUpdateWork = root->Update();
    // Both marks are taken after the walk, so changes made during it count as seen. Whether the
    // next frame continues then depends on what root->Update() returned.
    mUpdatedRevision = ZBControl::GetLatestRevision();
    mUpdatedScripts = ZBScript::GetCallbackGeneration();
    return true;
}

void ZBDocument::RebuildRoutes() {
    poco_debug(mLogger, "RebuildRoutes");
    mRouter.Clear();
    ZBControl::Ptr root = mRoot;
    // The tree is registered before the routing text is parsed, so a refused text still leaves the
    // routes filled.
    RegisterRoutes(*root);

    RoutingWords words;
    // Groups the text does not cover keep 15, all four bits set. The 16-character default fills
    // four words and leaves the fifth at 15; a text shorter than 4 characters leaves all five at
    // 15.
    words.fill(15);
    const std::string text = root->GetPropertyString("routing", "1111111111111111");
    if (text.size() >= 4) {
        // Only complete groups of four are read. With 18 characters, groups 0 to 3 are used and
        // the last two characters are neither read nor checked.
        for (size_t group = 0; group < words.size() && (group + 1) * 4 <= text.size(); ++group) {
            uint32_t word = 0;
            for (size_t i = 0; i < 4; ++i) {
                const size_t at = group * 4 + i;
                const char c = text[at];
                if (c != '0' && c != '1') {
                    // The whole text is refused: the matrix and the property stay as they are.
                    poco_warning_f3(mLogger,
                                    "Invalid routing text '%s': character '%c' at %z is not 0 or 1; "
                                    "the routing stays as it was",
                                    text, c, at + 1);
                    return;
                }
                // The leftmost character becomes the highest bit: "1010" runs through 1, 2, 5 and
                // ends at 10. SetRouting writes bits in the same order, so the text survives a
                // round trip.
                word = (word << 1) | (c == '1' ? 1u : 0u);
            }
            words[group] = word;
        }
    }
    SetRouting(words);
}

// Registers a control and then its subtree, parents first. Message targets stored as ids are
// turned into pointers on the way; the search starts at the document root, so a target may lie
// anywhere in the tree, even in a part not registered yet.
void ZBDocument::RegisterRoutes(ZBControl& control) {
    for (auto& message : control.GetLocalMessages()) {
        if (message->GetTarget() == nullptr && !message->GetDstID().empty()) {
            ZBControl::Ptr target = FindControlByID(message->GetDstID());
            message->SetTarget(target.get());
            // The id is dropped after one search, whatever it found, so later rebuilds do not
            // search for it again.
            message->SetDstID(std::string());
        }
    }
    const uint32_t type = control.GetType();
    // A changed grid or pager is brought up to date before its dependencies are rebuilt and its
    // children are visited, so the walk below sees the children as UpdateGrid leaves them.
    if (control.IsChanged() && (type == ZBControlType::GRID || type == ZBControlType::PAGER))
        control.UpdateGrid();
    control.RebuildRouteDependencies();
    mRouter.AddControl(&control);
    for (size_t i = 0; i < control.GetChildren().size(); ++i) {
        // The size is read again on each pass and the child is held by a reference for the
        // duration of its own registration.
        ZBControl::Ptr child = control.GetChildren()[i];
        RegisterRoutes(*child);
    }
}

// --- Names and look-ups

std::string ZBDocument::MakeControlName(int32_t type) {
    int32_t& counter = mNameCounters[type];
    // The counter stops at the largest int32 instead of overflowing; from there on the same name
    // is returned again. Normally a counter at 2 becomes 3 and yields "fader3".
    if (counter < std::numeric_limits<int32_t>::max())
        ++counter;
    return LowerTypeName(static_cast<uint32_t>(type)) + std::to_string(counter);
}

// Raises each type's counter to the highest number found in names of that type, so new default
// names continue after the existing ones. Counters are never lowered here, so running it again on
// the same tree changes nothing.
void ZBDocument::InitNameCounters(const ZBControl& control) {
    std::string name = v::StripNonASCII(control.GetPropertyString("name", ""));
    const std::string typeName = LowerTypeName(control.GetType());
    // Every occurrence of the type name is cut out and the rest must parse as a number. "fader12"
    // on a fader leaves "12", so the next default is "fader13"; "volume" does not parse and counts
    // for nothing.
    for (size_t at = name.find(typeName); at != std::string::npos; at = name.find(typeName, at))
        name.erase(at, typeName.size());
    int number = 0;
    if (Poco::NumberParser::tryParse(name, number, ',')) {
        int32_t& counter = mNameCounters[static_cast<int32_t>(control.GetType())];
        counter = std::max(counter, static_cast<int32_t>(number));
    }
    for (const auto& child : control.GetChildren())
        InitNameCounters(*child);
}

ZBControl::Ptr ZBDocument::FindControlByID(const std::string& id) const {
    if (mRoot->GetID() == id)
        return mRoot;
    return mRoot->FindByID(id, true);
}

// Climbs to the topmost ancestor and compares identity, so the cost is the control's depth and not
// the size of the tree. A removed subtree ends at its own top and answers false.
bool ZBDocument::Holds(const ZBControl& control) const {
    const ZBControl* top = &control;
    while (top->GetParent() != nullptr)
        top = top->GetParent();
    return top == mRoot.get();
}

ZBScriptInclude::Ptr ZBDocument::FindScriptInclude(const IncludeList& includes, const std::string& name) {
    for (const auto& include : includes) {
        if (include->GetName() == name)
            return include;
    }
    return ZBScriptInclude::Ptr();
}

std::string ZBDocument::GetName() const {
    if (mFilePath.empty())
        return "Untitled";
    try {
        return Poco::Path(mFilePath).getBaseName();
    } catch (const Poco::Exception&) {
        // A path that Poco cannot parse is shown whole instead of raising from a getter.
        return mFilePath;
    }
}

// --- Root, container and view state

void ZBDocument::SetRoot(const ZBControl::Ptr& root) {
    // The root is dereferenced throughout without a test, so null is refused here before anything
    // has changed.
    if (root.isNull())
        throw Poco::NullPointerException("ZBDocument::SetRoot");
    if (root == mRoot)
        return;
    // The old root may still be referenced elsewhere, so it is cut off from this document's
    // environment before the new one is attached.
    mRoot->SetEnvironment(nullptr);
    mRoot = root;
    mRoot->SetEnvironment(&mEnvironment);
    mRouter.SetRoot(mRoot.get());
    if (mCurrentContainer != mRoot) {
        mCurrentContainer = mRoot;
        mSelection.Clear();
        ContainerChanged.Notify(this);
    }
}

void ZBDocument::SetCurrentContainer(const ZBControl::Ptr& container) {
    const ZBControl::Ptr next = container.isNull() ? mRoot : container;
    if (next == mCurrentContainer)
        return;
    mCurrentContainer = next;
    // Cleared before the event, so listeners see the new container together with an empty
    // selection.
    mSelection.Clear();
    ContainerChanged.Notify(this);
}

void ZBDocument::SetZoom(float zoom) {
    // NaN would pass through std::clamp unchanged and, being unequal to everything, would be
    // stored and announced on each call. Infinities need no such test: they clamp to 0.1 or 10.
    if (std::isnan(zoom))
        return;
    zoom = std::clamp(zoom, 0.1f, 10.0f);
    // Compared after clamping, so asking for 50 while already at 10 fires no event.
    if (zoom == mZoom)
        return;
    mZoom = zoom;
    ZoomChanged.Notify(this);
}

void ZBDocument::SetSize(float width, float height) {
    const v::Rectangle<float> frame = mRoot->GetFrame();
    if (frame.w == width && frame.h == height)
        return;
    mRoot->SetFrame(v::Rectangle<float>(frame.x, frame.y, width, height));
    SizeChanged.Notify(this);
}

void ZBDocument::SetColor(const v::ColorRGBA& color) {
    const v::ColorRGBA current = mRoot->GetColor();
    if (current.r == color.r && current.g == color.g && current.b == color.b && current.a == color.a)
        return;
    mRoot->SetProperty("color", color);
    ColorChanged.Notify(this);
}

void ZBDocument::SetRouting(const RoutingWords& words) {
    // An unchanged matrix also leaves the property text alone, so a short text on the root is not
    // expanded to its full form.
    if (words == mRouter.GetRouting())
        return;
    mRouter.SetRouting(words);
    std::string text;
    text.reserve(20);
    for (const uint32_t word : words) {
        // Four digits per word, highest bit first: 10 becomes "1010", and five words give 20
        // characters. Only the low four bits reach the text, so words must stay within 0 to 15 to
        // be read back the same.
        for (int bit = 3; bit >= 0; --bit)
            text.push_back((word >> bit) & 1u ? '1' : '0');
    }
    mRoot->SetProperty("routing", text);
    RoutingChanged.Notify(this);
}

// --- Scripts

std::optional<std::string> ZBDocument::AddRequire(const std::string& name, const std::string& controlID) {
    std::vector<std::string>& ids = mRequires[name];
    ids.push_back(controlID);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const ZBScriptInclude::Ptr include = FindScriptInclude(mIncludes, name);
    // The requirement has been recorded by now even though no such include exists. The empty
    // optional lets a caller tell a missing include from one whose source is empty.
    if (include.isNull())
        return std::nullopt;
    return include->GetSource();
}

void ZBDocument::CompileScriptInclude(const ZBScriptInclude::Ptr& target, bool run) {
    // An own reference keeps the include alive until its error is stored: the parameter may refer
    // to an element of mIncludes, and a script run by Compile could change that list.
    ZBScriptInclude::Ptr include = target;
    mScript->SetSource(include->GetSource());
    mScript->Compile(run);
    include->SetError(mScript->GetErrorText(), mScript->GetErrorLine());
}

// --- Local-message target pick

void ZBDocument::BeginLocalMessageTarget(const ZBControl::Ptr& source,
                                         const v::RefPtr<ZBLocalMessageDesc>& message) {
    // A pick still pending is ended without a target first, which leaves its message untouched, so
    // there is at most one pick at a time.
    if (mPickingLocalTarget)
        SetLocalMessageTarget(ZBControl::Ptr());
    mPickingLocalTarget = true;
    mPickSource = source;
    mPickMessage = message;
}

v::RefPtr<ZBLocalMessageDesc> ZBDocument::AimLocalMessage(const ZBControl::Ptr& target) const {
    if (!mPickingLocalTarget || target.isNull() || mPickSource.isNull() || mPickMessage.isNull())
        return v::RefPtr<ZBLocalMessageDesc>();
    ZBControl::Ptr aimed = target;
    // Works on a copy, so the target can be tried out without altering the source's message; only
    // SetLocalMessageTarget puts a copy in place.
    v::RefPtr<ZBLocalMessageDesc> copy(new ZBLocalMessageDesc(*mPickMessage));
    copy->SetTarget(aimed.get());
    const bool missingProperty =
        copy->GetDstType() == ZBMessagePartSource::PROPERTY && !target->HasProperty(copy->GetDstVar());
    const bool missingValue =
        copy->GetDstType() == ZBMessagePartSource::VALUE && target->GetValues().count(copy->GetDstVar()) == 0;
    // A message that names a property or value the target lacks is redirected to the target's
    // primary value. Any other destination type is kept as it is.
    if (missingProperty || missingValue) {
        copy->SetDstType(ZBMessagePartSource::VALUE);
        copy->SetDstVar(target->GetPrimaryValueName());
    }
    return copy;
}

void ZBDocument::SetLocalMessageTarget(const ZBControl::Ptr& picked) {
    if (!mPickingLocalTarget)
        return;
    if (v::RefPtr<ZBLocalMessageDesc> copy = AimLocalMessage(picked); !copy.isNull()) {
        for (auto& message : mPickSource->GetLocalMessages()) {
            // Matched by identity and replaced in its slot, so the order of the messages stays. If
            // the message has left the source since the pick began, nothing is replaced and the
            // pick still ends.
            if (message == mPickMessage) {
                message = copy;
                break;
            }
        }
    }
    mPickingLocalTarget = false;
    mPickSource = nullptr;
    mPickMessage = nullptr;
}

// --- Snapshot

void ZBDocument::WriteSnapshot(msgpack::sbuffer& out, bool withChildren, bool withCurrentValues) const {
    ZBControlCodec::Packer packer(out);
    WriteSnapshot(packer, withChildren, withCurrentValues);
}

void ZBDocument::WriteSnapshot(ZBControlCodec::Packer& packer, bool withChildren,
                               bool withCurrentValues) const {
    // The announced counts must equal the elements packed after them: tag, number, root record and
    // include list here, name and source for each include. ReadSnapshot expects the same order.
    // Zoom, container, paths and required names are not written, so changing them does not count
    // as an unsaved change.
    packer.pack_array(4);
    packer.pack_text("zb");
    packer.pack_int32(5);
    ZBControlCodec::PackControl(packer, *mRoot, withChildren, withCurrentValues);
    packer.pack_array(static_cast<uint32_t>(mIncludes.size()));
    for (const auto& include : mIncludes) {
        packer.pack_array(2);
        packer.pack_text(include->GetName());
        packer.pack_text(include->GetSource());
    }
}

namespace {

constexpr int kSnapshotNestingLimit = ZBDocument::kSnapshotNestingLimit;

// The depth of the deepest control record below this one (0 for a record without children), or
// more than the limit as soon as that is exceeded.
int RecordDepth(const msgpack::object& record, int depth) {
    // Stops the recursion one level past the limit, so a payload nested far deeper cannot exhaust
    // the stack: a chain 70 levels below the root returns 65.
    if (depth > kSnapshotNestingLimit)
        return depth;
    // Anything not shaped like a control record, an array of six with its children last, counts as
    // a leaf. Its errors are left for the unpacking that follows.
    if (record.type != msgpack::type::ARRAY || record.via.array.size != 6)
        return depth;
    const msgpack::object& children = record.via.array.ptr[5];
    if (children.type != msgpack::type::ARRAY)
        return depth;
    int deepest = depth;
    for (uint32_t i = 0; i < children.via.array.size && deepest <= kSnapshotNestingLimit; ++i)
        deepest = std::max(deepest, RecordDepth(children.via.array.ptr[i], depth + 1));
    return deepest;
}

// The depth of the deepest control below this one (0 for one without children), or more than the
// limit as soon as that is exceeded.
int ControlDepth(const ZBControl& control, int depth) {
    int deepest = depth;
    for (const ZBControl::Ptr& child : control.GetChildren()) {
        // Once one branch is past the limit the remaining siblings no longer matter. A control at
        // depth 65 already starts above the limit and stops before its first child.
        if (deepest > kSnapshotNestingLimit)
            break;
        deepest = std::max(deepest, ControlDepth(*child, depth + 1));
    }
    return deepest;
}

} // namespace

bool ZBDocument::IsTooDeepForSnapshot() const {
    return ControlDepth(*mRoot, 0) > kSnapshotNestingLimit;
}

bool ZBDocument::ReadSnapshot(const char* data, size_t length, bool* tooDeep, const TreeCheck& check) {
    if (tooDeep != nullptr)
        *tooDeep = false;
    // Everything is read into a detached root and a list of its own first; the document is
    // cleared and filled only once the whole payload has been read without a fault.
    ZBControl::Ptr scratch(new ZBControl(ZBControlType::GROUP, v::Rectangle<float>(), kRootColor));
    IncludeList includes;
    std::string rootID;
    // Declared outside the try block because the root's properties are unpacked from it a second
    // time after the checks, and the parsed objects live only as long as this handle.
    msgpack::object_handle handle;
    try {
        handle = ZBControlCodec::Unpack(data, length);
        const msgpack::object& top = handle.get();
        if (top.type != msgpack::type::ARRAY || top.via.array.size != 4)
            throw std::runtime_error("not an array of four");
        const msgpack::object* elements = top.via.array.ptr;
        if (ZBControlCodec::ReadText(elements[0]) != "zb")
            throw std::runtime_error("not tagged \"zb\"");
        // Read for its type only: any int32 is accepted, anything else raises and refuses the
        // snapshot.
        elements[1].as<int32_t>();

        const msgpack::object& root = elements[2];
        if (root.type != msgpack::type::ARRAY || root.via.array.size != 6)
            throw std::runtime_error("the root is not a control record");
        // Checked before the recursive unpacking starts. The exception type is the one msgpack
        // uses for its own nesting limit, so the handler below recognises both cases with a single
        // cast.
        if (RecordDepth(root, 0) > kSnapshotNestingLimit)
            throw msgpack::depth_size_overflow("controls nested too deeply");

        const msgpack::object& includeRecords = elements[3];
        if (includeRecords.type != msgpack::type::ARRAY)
            throw msgpack::type_error();
        for (uint32_t i = 0; i < includeRecords.via.array.size; ++i) {
            const msgpack::object& record = includeRecords.via.array.ptr[i];
            // More than two elements are tolerated and the extra ones ignored; fewer refuse the
            // whole snapshot.
            if (record.type != msgpack::type::ARRAY || record.via.array.size < 2)
                throw msgpack::type_error();
            includes.emplace_back(new ZBScriptInclude(ZBControlCodec::ReadText(record.via.array.ptr[0]),
                                                      ZBControlCodec::ReadText(record.via.array.ptr[1])));
        }

        const msgpack::object* fields = root.via.array.ptr;
        rootID = ZBControlCodec::ReadText(fields[0]);
        // As the document's root will be, for the check below.
        scratch->SetID(rootID);
        // Of the root record, elements 0, 2 and 5 are used: id, properties and children.
        ZBControlCodec::UnpackProperties(fields[2], *scratch);
        const msgpack::object& children = fields[5];
        if (children.type != msgpack::type::ARRAY)
            throw msgpack::type_error();
        for (uint32_t i = 0; i < children.via.array.size; ++i)
            ZBControlCodec::UnpackControl(children.via.array.ptr[i], scratch.get());
        // A document that could not be saved and opened again is not taken either.
        const std::string refusal = check
                                        ? check(*scratch, includes)
                                        : ZBDocumentLimits::CheckDocument(ZBDocumentLimits::Count(*scratch));
        // An empty text means accepted. A reason is thrown so that it takes the same path as a
        // malformed payload: logged, answered with false, document untouched.
        if (!refusal.empty())
            throw std::runtime_error(refusal);
    } catch (const std::exception& error) {
        // Nesting past the limit, whether the payload's containers or its control records.
        if (tooDeep != nullptr)
            *tooDeep = dynamic_cast<const msgpack::depth_size_overflow*>(&error) != nullptr;
        poco_warning_f1(mLogger, "Snapshot refused, the document stays as it was: %s",
                        std::string(error.what()));
        return false;
    }

    Clear();
    mRoot->SetID(rootID);
    // Read before, so it cannot fail now.
    ZBControlCodec::UnpackProperties(handle.get().via.array.ptr[2].via.array.ptr[2], *mRoot);
    // The read controls move over in their order; the scratch root lets go of them from its
    // last child, so its list never shifts.
    const ZBControl::ControlList read(scratch->GetChildren().begin(), scratch->GetChildren().end());
    // The controls stay alive because the list above holds references to them. They leave the
    // scratch root before being added to the real one, so none is listed under two parents.
    while (!scratch->GetChildren().empty())
        scratch->RemoveChildAt(scratch->GetChildren().size() - 1);
    for (const ZBControl::Ptr& child : read)
        mRoot->AddChild(child);
    mIncludes = std::move(includes);
    return true;
}

void ZBDocument::StoreSnapshot(bool zero) {
    if (zero) {
        // Zeroed in place with its size kept. A real snapshot opens with msgpack's marker for an
        // array of four, 0x94, so a run of zeros cannot equal one.
        std::fill(mSavedSnapshot.begin(), mSavedSnapshot.end(), 0);
        return;
    }
    msgpack::sbuffer scratch(kScratchCapacity);
    // Children are included and current values left out, so moving a control's value alone is not
    // meant to mark the document as changed. HasChanges must pass the same two flags, or the bytes
    // would differ without any edit.
    WriteSnapshot(scratch, true, false);
    mSavedSnapshot.assign(scratch.data(), scratch.data() + scratch.size());
}

bool ZBDocument::HasChanges() const {
    // The snapshot is compared as it is packed, never held: no buffer as large as the document.
    ZBControlCodec::Packer packer(mSavedSnapshot.data(), mSavedSnapshot.size());
    WriteSnapshot(packer, true, false);
    return !packer.Matches();
}
