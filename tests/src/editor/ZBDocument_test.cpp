/*
 * Exercises a document object from construction to byte-level storage. The tests build a small
 * control tree in memory, act on the document, then check its state, its events and the bytes it
 * writes. Controls enter through the root, and RebuildRoutes then turns stored routing text and
 * pending target IDs into live routes. Snapshots are the other half: WriteSnapshot yields msgpack
 * bytes, ReadSnapshot replaces the content or refuses and leaves it alone, and HasChanges compares
 * the present state with the one StoreSnapshot kept. The helpers at the top and the hand-written
 * packers further down are shared by the tests.
 */
#include "document/ZBDocument.h"

#include "TestSupport.h"
#include "document/ZBControlCodec.h"
#include "document/ZBControl_testutil.h"
#include "document/ZBTestEnvironment_testutil.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBLargeDocument_testutil.h"
#include "editor/undo/ZBUAControlProperty.h"
#include "editor/undo/ZBUAControlValues.h"

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

using S = ZBMessagePartSource;
using Bytes = std::vector<uint8_t>;

// Event sink that counts how often it was called. On returns false, and the arguments are ignored
// because these tests only care whether and how often an event fired.
struct Counter {
    int fired = 0;
    bool On(void*, v::VoidEventArg&) {
        ++fired;
        return false;
    }
};

// Subscribes the counter to an event of any type that accepts a VoidEventArg handler. The handler
// keeps the counter's address, so the counter has to stay alive and in place while the event can
// still fire. Subscribe after the setup calls, or their events are counted too.
template <typename E>
Counter* Count(E& event, Counter& counter) {
    event.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::On));
    return &counter;
}

// Turns bytes into spaced hex pairs, so a failed comparison prints two readable strings instead of
// raw containers. The high four bits come first: 0xA2 gives digits[10] and digits[2], hence "A2 ".
std::string Hex(const Bytes& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
        text += ' ';
    }
    return text;
}

// Serialises the document into an owned byte vector. The defaults write the children but leave
// current values out; tests that compare live values as well pass true for current.
Bytes Snapshot(const ZBDocument& document, bool children = true, bool current = false) {
    msgpack::sbuffer buffer;
    document.WriteSnapshot(buffer, children, current);
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// Loads bytes and drops the reported result, so it suits input expected to be good. Tests about
// refused input call ReadSnapshot directly and check what it returns.
void Read(ZBDocument& document, const Bytes& bytes) {
    document.ReadSnapshot(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Packs a value written with the library's own packer (for hand-made snapshots).
template <typename Write>
Bytes Pack(Write write) {
    // The packer writes straight into the buffer, so the bytes are copied out only after the
    // callback has finished. The callback has to keep array headers and element counts in
    // agreement itself, since pack_array writes just the header.
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    write(packer);
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// --- Construction and lifecycle

TEST(ZBDocument, AFreshDocument) {
    ZBDocument::Ptr document(new ZBDocument());
    const ZBControl& root = *document->GetRoot();
    EXPECT_EQ(root.GetType(), ZBControlType::GROUP);
    EXPECT_EQ(root.GetFrame(), v::Rectangle<float>(0, 0, 640, 860));
    EXPECT_EQ(root.GetColor(), v::ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(root.GetName(), "");
    // A fresh root carries no routing text even though the router already holds a matrix. The five
    // words of 15 (binary 1111) are the defaults, and the property appears only once routing is
    // set or rewritten.
    EXPECT_FALSE(root.HasProperty("routing"));
    EXPECT_TRUE(root.GetChildren().empty());
    EXPECT_EQ(document->GetCurrentContainer().get(), &root);
    EXPECT_TRUE(document->GetIncludes().empty());
    EXPECT_EQ(document->GetZoom(), 1.0f);
    EXPECT_EQ(document->GetRouter().GetRouting(), (ZBDocument::RoutingWords{15, 15, 15, 15, 15}));
    EXPECT_EQ(document->GetNameCounters().size(), 103u);
    EXPECT_EQ(document->GetName(), "Untitled");
    EXPECT_TRUE(document->HasChanges());
    // The script host is a control of its own with no parent, so it is not part of the tree below
    // the root.
    EXPECT_EQ(document->GetScriptHost().GetType(), ZBControlType::BOX);
    EXPECT_EQ(document->GetScriptHost().GetParent(), nullptr);
    EXPECT_FALSE(document->GetScript().IsRequireAllowed());

    // Only the directory and the last extension are removed: "mixer.v2.sndr" becomes "mixer.v2",
    // and the inner dot stays.
    document->SetFilePath("/home/user/Layouts/mixer.v2.sndr");
    EXPECT_EQ(document->GetName(), "mixer.v2");
}

// A new document takes its size from the settings the environment offers; sizes below 10 are
// raised to 10, and an unreadable value counts as absent.
TEST(ZBDocument, ANewDocumentTakesItsSizeFromTheSettings) {
    // One environment serves all cases, so each pass overwrites both settings before it constructs
    // its document. In the last case the width "wide" cannot be read and falls back to 640, while
    // the height 900 is still taken: each setting is judged on its own.
    ZBTestEnvironment settings;
    const struct {
        const char* width;
        const char* height;
        v::Rectangle<float> frame;
    } cases[] = {
        {"300", "200", {0, 0, 300, 200}},
        {"4", "-7", {0, 0, 10, 10}},
        {"wide", "900", {0, 0, 640, 900}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        settings.Config().SetString("editor.document.new.width", c.width);
        settings.Config().SetString("editor.document.new.height", c.height);
        ZBDocument::Ptr document(new ZBDocument(settings));
        EXPECT_EQ(document->GetRoot()->GetFrame(), c.frame);
    }
}

// Init derives the next free number per type from the names in the tree. The highest number wins,
// so fader7 and fader3 lead to fader8, whatever their order. Matching is case-sensitive and tied
// to the control's own type, so "Fader3" or a BUTTON called "fader9" does not advance the FADER
// count.
TEST(ZBDocument, NameCounters) {
    struct Case {
        // Controls to place under the root before Init, as type and name. An empty list shows the
        // starting number 1.
        std::vector<std::pair<uint32_t, std::string>> controls;
        // Type to ask a name for. It need not be a known one: 500 gets the name "box1".
        uint32_t type;
        // The odd rows follow from what is left once the type name is taken out. "fader1fader2"
        // leaves 12, so 13 is next; "fader1,000" counts as 1000, so 1001 is next; "radio-4" gives
        // no usable number and the count starts at 1.
        std::string next;
    } cases[] = {
        {{}, ZBControlType::FADER, "fader1"},
        {{{ZBControlType::FADER, "fader7"}, {ZBControlType::FADER, "fader3"}},
         ZBControlType::FADER,
         "fader8"},
        {{{ZBControlType::FADER, "Fader3"}}, ZBControlType::FADER, "fader1"},
        {{{ZBControlType::FADER, "my fader 3"}}, ZBControlType::FADER, "fader1"},
        {{{ZBControlType::FADER, "fader1fader2"}}, ZBControlType::FADER, "fader13"},
        {{{ZBControlType::FADER, "fader1,000"}}, ZBControlType::FADER, "fader1001"},
        {{{ZBControlType::BUTTON, "fader9"}}, ZBControlType::FADER, "fader1"},
        {{{ZBControlType::GRID, "grid5\xc3\xa9"}}, ZBControlType::GRID, "grid6"},
        {{{ZBControlType::RADIO, "radio-4"}}, ZBControlType::RADIO, "radio1"},
        {{}, 500, "box1"},
    };
    for (const auto& c : cases) {
        ZBDocument::Ptr document(new ZBDocument());
        for (const auto& [type, name] : c.controls) {
            ZBControl::Ptr control(new ZBControl(static_cast<ZBControlType::Type>(type), {}, {}));
            control->SetName(name);
            document->GetRoot()->AddChild(control);
        }
        // The controls were added directly to the tree, so the counters are built from their names
        // here, before a name is requested.
        document->Init();
        EXPECT_EQ(document->MakeControlName(static_cast<int32_t>(c.type)), c.next) << c.next;
    }
}

TEST(ZBDocument, InitResetsTheTree) {
    ZBDocument::Ptr document(new ZBDocument());
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
    document->GetRoot()->AddChild(fader);
    fader->SetValue("x", 0.8f, ZBValueSource::TOUCH);
    // Init puts current values back to their defaults, so the touched 0.8 becomes 0.0 again.
    document->Init();
    EXPECT_EQ(fader->GetValueFloat("x"), 0.0f);

    // Update runs one frame: the pull toward the default.
    fader->GetValueMap().at("x").SetDefaultPull(100);
    // With a pull of 100 a single Update covers the whole way from 0.8 to 0.0. Smaller pulls need
    // several frames, as the idle-document test shows with 50.
    fader->SetValue("x", 0.8f, ZBValueSource::TOUCH);
    document->Update();
    EXPECT_EQ(fader->GetValueFloat("x"), 0.0f);
    document->PreFlight();
}

// The frames of a playing document walk its tree only while it has per-frame work (a value pulled
// toward its default, a script's update) or after a change; an idle one of a thousand controls is
// not walked at all, and what the walks do is what they did.
TEST(ZBDocument, AnIdleDocumentIsNotWalkedEachFrame) {
    ZBTestEnvironment environment(nullptr, false);
    ZBDocument::Ptr document = environment.MakeDocument();
    // The returned list holds the created controls, so the indices used below, 300, 700 and 999,
    // pick controls far apart in a tree of a thousand.
    ZBControl::ControlList faders = FillLargeDocument(*document, 1000, true);
    document->PreFlight();
    // The frames, of at most `most`, until one that does not walk the tree; -1 when all walked.
    const auto walkedFrames = [&](int most) {
        // Update returns whether it walked the tree. The index of the first frame that did not
        // walk equals the number of frames that did: if frames 0 to 8 walk and frame 9 does not,
        // the result is 9.
        for (int frame = 0; frame < most; ++frame) {
            if (!document->Update())
                return frame;
        }
        return -1;
    };
    // After PreFlight one walk is still due. It finds no per-frame work, so the following frame is
    // idle and the count is 1; the second call starts idle and returns 0.
    EXPECT_EQ(walkedFrames(10), 1);
    EXPECT_EQ(walkedFrames(100), 0);

    // A change anywhere: one walk, which finds nothing to do.
    faders[700]->SetValue("x", 0.5f, ZBValueSource::OSC);
    EXPECT_EQ(walkedFrames(10), 1);
    EXPECT_EQ(faders[700]->GetValueFloat("x"), 0.5f);

    // A value pulled toward its default: a walk each frame until it arrives, then one more.
    ZBControl& pulled = *faders[300];
    pulled.GetValueMap().at("x").SetDefaultPull(50);
    pulled.SetValue("x", 1.0f, ZBValueSource::TOUCH);
    // A pull of 50 moves 0.125 a frame: eight frames to the default.
    EXPECT_EQ(walkedFrames(100), 9);
    EXPECT_EQ(pulled.GetValueFloat("x"), 0.0f);
    // Held while touched, pulled again once let go.
    pulled.SetValue("x", 1.0f, ZBValueSource::TOUCH);
    // A touch count above zero suspends the pull. The change itself still costs one walk, but a
    // held value does not keep the document busy, so the count is 1 and x stays at 1.0.
    pulled.SetTouchCount(1);
    EXPECT_EQ(walkedFrames(10), 1);
    EXPECT_EQ(pulled.GetValueFloat("x"), 1.0f);
    // Dropping the count to zero has to wake the walks again without a new value being set;
    // otherwise x would stay at 1.0. The full nine frames follow.
    pulled.SetTouchCount(0);
    EXPECT_EQ(walkedFrames(100), 9);
    EXPECT_EQ(pulled.GetValueFloat("x"), 0.0f);

    // A script with an update callback: every frame walks and runs it, until its error ends it.
    ZBControl& scripted = *faders[999];
    scripted.SetProperty("script", std::string("n = 0\nfunction update()\n  n = n + 1\n  if n == 5 then "
                                               "error('fifth') end\nend"));
    // PreFlight gets the script that was just assigned running. Its update raises n by one per
    // frame and fails when n is 5, so five frames run the callback, a sixth walk finds no work
    // left, and the result is 6.
    document->PreFlight();
    EXPECT_EQ(walkedFrames(100), 6);
    EXPECT_NE(scripted.GetScriptRuntime().GetErrorText().find("fifth"), std::string::npos)
        << scripted.GetScriptRuntime().GetErrorText();
    // A script whose update failed is not called again, so it no longer keeps the document awake.
    EXPECT_EQ(walkedFrames(100), 0);
    document->Clear();
}

// Clear empties the document but keeps the same root object, together with its script, colour and
// routing. Children, includes, the require table and the selection go, and listeners hear of it
// through one selection event and one CLEAR from the undo manager.
TEST(ZBDocument, ClearKeepsTheRootItself) {
    ZBDocument::Ptr document(new ZBDocument());
    ZBControl::Ptr root = document->GetRoot();
    root->SetProperty("script", std::string("-- doc"));
    document->SetColor(v::ColorRGBA(0.1f, 0.2f, 0.3f, 1));
    document->SetRouting({1, 2, 3, 4, 5});
    ZBControl::Ptr child = ZBControlFactory::CreateControl(ZBControlType::FADER);
    root->AddChild(child);
    document->GetIncludes().emplace_back(new ZBScriptInclude("lib", "x = 1"));
    document->AddRequire("lib", child->GetID());
    document->GetSelection().Add(child);
    Counter selection;
    // Subscribed after the child was selected, so the expected count of 1 belongs to Clear alone.
    Count(document->GetSelection(), selection);
    // Records the action types the undo manager announces, in order, so the test can show that
    // CLEAR is the only one sent.
    struct Undo {
        std::vector<ZBUndoAction::Type> seen;
        bool On(void*, ZBUndoAction::Type& type) {
            seen.push_back(type);
            return false;
        }
    } undo;
    document->GetUndoManager().AddHandler(v::EventHandler<Undo, ZBUndoAction::Type>(&undo, &Undo::On));

    document->Clear();
    EXPECT_EQ(document->GetRoot().get(), root.get());
    EXPECT_TRUE(root->GetChildren().empty());
    // The child outlives the clear through the reference held here. Its parent link has to be
    // reset, or it would go on pointing at a root that no longer lists it.
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_TRUE(document->GetIncludes().empty());
    EXPECT_TRUE(document->GetRequireTable().empty());
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    EXPECT_EQ(selection.fired, 1);
    EXPECT_EQ(undo.seen, (std::vector<ZBUndoAction::Type>{ZBUndoAction::CLEAR}));
    EXPECT_EQ(root->GetScript(), "-- doc");
    EXPECT_EQ(document->GetColor(), v::ColorRGBA(0.1f, 0.2f, 0.3f, 1));
    // The routing words are stored as four binary digits each: 1, 2, 3, 4, 5 become 0001 0010 0011
    // 0100 0101 without the spaces.
    EXPECT_EQ(root->GetPropertyString("routing", ""), "00010010001101000101");
}

// --- View state, size, colour and routing

TEST(ZBDocument, ZoomSizeAndColour) {
    ZBDocument::Ptr document(new ZBDocument());
    Counter zoom, size, color;
    Count(document->ZoomChanged, zoom);
    Count(document->SizeChanged, size);
    Count(document->ColorChanged, color);

    // Zoom is clamped to 0.1 through 10 before it is compared with the present value. The first 20
    // becomes 10 and fires; the second also becomes 10 and is silent; 0.01 becomes 0.1 and fires;
    // NaN is ignored. That makes two events for four calls.
    document->SetZoom(20);
    EXPECT_EQ(document->GetZoom(), 10.0f);
    document->SetZoom(20);
    document->SetZoom(0.01f);
    EXPECT_EQ(document->GetZoom(), 0.1f);
    document->SetZoom(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(document->GetZoom(), 0.1f);
    EXPECT_EQ(zoom.fired, 2);

    // This is the size a new document already has, so nothing fires.
    document->SetSize(640, 860);
    EXPECT_EQ(size.fired, 0);
    // Sizes are rounded to whole units and raised to at least 10: 3.4 ends at 10 and 1000.6 at
    // 1001. Width and height change together but cause a single event.
    document->SetSize(3.4f, 1000.6f);
    EXPECT_EQ(document->GetRoot()->GetFrame(), v::Rectangle<float>(0, 0, 10, 1001));
    EXPECT_EQ(size.fired, 1);

    document->SetColor(v::ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(color.fired, 0);
    // Only alpha differs here, and that alone counts as a colour change.
    document->SetColor(v::ColorRGBA(0, 0, 0, 0.5f));
    EXPECT_EQ(document->GetColor().a, 0.5f);
    EXPECT_EQ(color.fired, 1);
}

// The routing text is read as groups of four binary digits, one group per word. Words the text
// does not reach keep the value they had, here the default 15, and when the matrix changes the
// property is rewritten as the full 20 digits.
TEST(ZBDocument, RoutingMatrixAndItsText) {
    struct Case {
        const char* text; // null: no property
        // "1010" sets the first word to 10 and leaves the other four. In "000111" the first group
        // gives 1, and the incomplete rest "11" is dropped, so the second word stays 15. In the
        // 28-digit text only the first 20 digits count, giving 0, 1, 2, 3, 4.
        ZBDocument::RoutingWords words;
        const char* after; // null: still absent / unchanged
    } cases[] = {
        {nullptr, {15, 15, 15, 15, 15}, nullptr},
        {"1111111111111111", {15, 15, 15, 15, 15}, "1111111111111111"},
        {"1010", {10, 15, 15, 15, 15}, "10101111111111111111"},
        {"10", {15, 15, 15, 15, 15}, "10"},
        {"0000000100100011010001010110", {0, 1, 2, 3, 4}, "00000001001000110100"},
        {"000111", {1, 15, 15, 15, 15}, "00011111111111111111"},
    };
    for (const Case& c : cases) {
        ZBDocument::Ptr document(new ZBDocument());
        if (c.text != nullptr)
            document->GetRoot()->SetProperty("routing", std::string(c.text));
        Counter routing;
        Count(document->RoutingChanged, routing);
        document->RebuildRoutes();
        EXPECT_EQ(document->GetRouter().GetRouting(), c.words) << (c.text ? c.text : "none");
        // Without the property the rebuild must neither create one nor raise an event. In the rows
        // that expect a text, "10" is too short for a single word and stays as written.
        if (c.after == nullptr) {
            EXPECT_FALSE(document->GetRoot()->HasProperty("routing"));
            EXPECT_EQ(routing.fired, 0);
        } else {
            EXPECT_EQ(document->GetRoot()->GetPropertyString("routing", ""), c.after);
        }
    }
}

// One bad character rejects the whole text, wherever it stands. "1111 111" shows this best: its
// first group is a valid 15, yet the first word stays 1, so no part of a faulty text is applied.
TEST(ZBDocument, AnInvalidRoutingTextKeepsThePreviousMatrixAndTheTextAsWritten) {
    const char* texts[] = {"0001x111", "00010010001101000102", "1111 111", "2222"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Capturing has to begin before RebuildRoutes runs, since the warning is logged during
        // that call.
        testsupport::LogCapture log("zb.Document");
        ZBDocument::Ptr document(new ZBDocument());
        document->SetRouting({1, 2, 3, 4, 5});
        // SetRouting has just stored its own text in this property, so the faulty text must be
        // written after it and is only looked at by RebuildRoutes.
        document->GetRoot()->SetProperty("routing", std::string(text));
        Counter routing;
        Count(document->RoutingChanged, routing);
        document->RebuildRoutes();
        EXPECT_EQ(document->GetRouter().GetRouting(), (ZBDocument::RoutingWords{1, 2, 3, 4, 5}));
        EXPECT_EQ(document->GetRoot()->GetPropertyString("routing", ""), text);
        EXPECT_EQ(routing.fired, 0);
        EXPECT_TRUE(log.Mentions(std::string("Invalid routing text '") + text + "'"));
    }
}

TEST(ZBDocument, CurrentContainerAndRoot) {
    ZBDocument::Ptr document(new ZBDocument());
    ZBControl::Ptr group = ZBControlFactory::CreateControl(ZBControlType::GROUP);
    document->GetRoot()->AddChild(group);
    Counter container;
    Count(document->ContainerChanged, container);
    document->SetCurrentContainer(group);
    // Setting the same container again is silent, which keeps the event count at 1.
    document->SetCurrentContainer(group);
    EXPECT_EQ(container.fired, 1);
    document->GetSelection().Add(group);
    // A null container means the root. Moving to another container also drops the selection,
    // because the selected group was chosen in the container being left.
    document->SetCurrentContainer(ZBControl::Ptr());
    EXPECT_EQ(document->GetCurrentContainer(), document->GetRoot());
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    EXPECT_EQ(container.fired, 2);

    ZBControl::Ptr root(new ZBControl(ZBControlType::GROUP, {0, 0, 100, 100}, {}));
    // Replacing the root moves the current container to the new root and fires once. Setting the
    // same root again does nothing, and null is rejected with an exception, since a document is
    // never without a root.
    document->SetRoot(root);
    EXPECT_EQ(document->GetRoot(), root);
    EXPECT_EQ(document->GetCurrentContainer(), root);
    EXPECT_EQ(container.fired, 3);
    document->SetRoot(root);
    EXPECT_EQ(container.fired, 3);
    EXPECT_THROW(document->SetRoot(ZBControl::Ptr()), Poco::NullPointerException);
}

// --- Scripts

TEST(ZBDocument, RequiresAndIncludes) {
    ZBDocument::Ptr document(new ZBDocument());
    // The request is recorded even though no include of that name exists: the caller gets an empty
    // optional, and the table still remembers which control asked.
    EXPECT_FALSE(document->AddRequire("missing", "id-1").has_value());
    EXPECT_EQ(document->GetRequireTable().at("missing"), (std::vector<std::string>{"id-1"}));

    document->GetIncludes().emplace_back(new ZBScriptInclude("lib", "x = 1"));
    document->GetIncludes().emplace_back(new ZBScriptInclude("lib", "shadowed"));
    // With two includes of the same name the first in the list wins, so "shadowed" is never
    // returned. Names are compared with their case, so "LIB" finds nothing.
    EXPECT_EQ(document->AddRequire("lib", "a"), std::optional<std::string>("x = 1"));
    document->AddRequire("lib", "a");
    document->AddRequire("lib", "b");
    document->AddRequire("lib", "a");
    // Only an immediate repeat is folded. The calls a, a, b, a leave a, b, a, so an ID can occur
    // more than once in the list.
    EXPECT_EQ(document->GetRequireTable().at("lib"), (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(ZBDocument::FindScriptInclude(document->GetIncludes(), "lib")->GetSource(), "x = 1");
    EXPECT_TRUE(ZBDocument::FindScriptInclude(document->GetIncludes(), "LIB").isNull());

    ZBScriptInclude::Ptr include = document->GetIncludes()[0];
    include->SetError("old", 7);
    // Compiling an include hands its source to the document's own script and, on success, wipes
    // the earlier error: the line returns to -1 and the text to empty.
    document->CompileScriptInclude(include, true);
    EXPECT_EQ(document->GetScript().GetSource(), "x = 1");
    EXPECT_EQ(include->GetErrorLine(), -1);
    EXPECT_EQ(include->GetLastError(), "");
}

// --- Routes

TEST(ZBDocument, RebuildRoutesResolvesLocalTargets) {
    ZBDocument::Ptr document(new ZBDocument());
    ZBControl::Ptr source = ZBControlFactory::CreateControl(ZBControlType::BUTTON);
    ZBControl::Ptr target = ZBControlFactory::CreateControl(ZBControlType::FADER);
    document->GetRoot()->AddChild(source);
    document->GetRoot()->AddChild(target);
    // Three targets are tried: an ordinary control, an ID that exists nowhere, and the root
    // itself, which a search through children alone would miss.
    v::RefPtr<ZBLocalMessageDesc> found(new ZBLocalMessageDesc());
    v::RefPtr<ZBLocalMessageDesc> lost(new ZBLocalMessageDesc());
    v::RefPtr<ZBLocalMessageDesc> toRoot(new ZBLocalMessageDesc());
    found->SetDstID(target->GetID());
    lost->SetDstID("no-such-id");
    toRoot->SetDstID(document->GetRoot()->GetID());
    source->GetLocalMessages() = {found, lost, toRoot};
    // Until this call a message knows its target only by ID. The rebuild swaps the ID for a
    // pointer and clears the ID in each case, also when nothing was found, so the lost message
    // ends up with neither.
    document->RebuildRoutes();
    EXPECT_EQ(found->GetTarget(), target.get());
    EXPECT_EQ(lost->GetTarget(), nullptr);
    EXPECT_EQ(toRoot->GetTarget(), document->GetRoot().get());
    EXPECT_TRUE(found->GetDstID().empty() && lost->GetDstID().empty() && toRoot->GetDstID().empty());
    EXPECT_EQ(document->FindControlByID(target->GetID()), target);
    EXPECT_TRUE(document->FindControlByID("nothing").isNull());
}

// The control is held outside the scope on purpose, so it is still alive when the document and its
// router are gone. The router must have taken its handler off the control by then, or the final
// SetValue would call into a destroyed object.
TEST(ZBDocument, TheRouterLetsGoOfControlsThatOutliveIt) {
    ZBControl::Ptr fader;
    {
        TestEnvironment environment;
        ZBDocument::Ptr document = environment.MakeDocument();
        fader = ZBControlFactory::CreateControl(ZBControlType::FADER, document.get());
        ZBControlFactory::AddOSCMessage(fader);
        ZBControlFactory::AddMIDIMessages(fader);
        document->GetRoot()->AddChild(fader);
        document->RebuildRoutes();
        // The fader has both OSC and MIDI messages, yet the router attaches a single handler to
        // its value event.
        EXPECT_EQ(fader->GetValueEvent().CountHandlers(), 1u);
        EXPECT_EQ(document->GetRouter().GetOSCTree().GetNodeCount(), 1u);
        // The control leaves the tree without the routes being rebuilt, so the router cannot rely
        // on walking the tree to find the handlers it has to remove.
        document->GetRoot()->RemoveChild(fader.get());
    }
    EXPECT_EQ(fader->GetValueEvent().CountHandlers(), 0u);
    fader->SetValue("x", 1.0f, ZBValueSource::TOUCH);
}

// --- Local message target pick

TEST(ZBDocument, LocalMessageTargetPick) {
    ZBDocument::Ptr document(new ZBDocument());
    ZBControl::Ptr source = ZBControlFactory::CreateControl(ZBControlType::BUTTON);
    ZBControl::Ptr label = ZBControlFactory::CreateControl(ZBControlType::LABEL);
    document->GetRoot()->AddChild(source);
    document->GetRoot()->AddChild(label);
    v::RefPtr<ZBLocalMessageDesc> message(new ZBLocalMessageDesc());
    // The pick starts from a destination the label cannot satisfy, which makes the fallback
    // visible: the variable changes from "x" to "text", while the type stays VALUE.
    message->SetDstType(S::VALUE);
    message->SetDstVar("x"); // a LABEL has no value x
    source->GetLocalMessages().push_back(message);

    document->SetLocalMessageTarget(label); // no pick under way: nothing
    EXPECT_EQ(source->GetLocalMessages()[0].get(), message.get());

    // Begin remembers the control and which of its messages is meant; the next
    // SetLocalMessageTarget completes the pick and ends it.
    document->BeginLocalMessageTarget(source, message);
    EXPECT_TRUE(document->IsPickingLocalTarget());
    document->SetLocalMessageTarget(label);
    EXPECT_FALSE(document->IsPickingLocalTarget());
    // The pick puts a changed copy in the list in place of the message. Code that held the old
    // message still sees it without a target, so the message has to be fetched again from the list
    // afterwards.
    const ZBLocalMessageDesc& picked = *source->GetLocalMessages()[0];
    EXPECT_NE(&picked, message.get());
    EXPECT_EQ(picked.GetTarget(), label.get());
    EXPECT_EQ(picked.GetDstType(), S::VALUE);
    EXPECT_EQ(picked.GetDstVar(), "text");
    EXPECT_EQ(message->GetTarget(), nullptr); // the original stays as it was

    // A property the target has is kept; null only ends the pick.
    v::RefPtr<ZBLocalMessageDesc> property(new ZBLocalMessageDesc());
    property->SetDstType(S::PROPERTY);
    property->SetDstVar("textSize");
    source->GetLocalMessages().push_back(property);
    document->BeginLocalMessageTarget(source, property);
    document->BeginLocalMessageTarget(source, property); // a second start ends the first
    document->SetLocalMessageTarget(label);
    EXPECT_EQ(source->GetLocalMessages()[1]->GetDstVar(), "textSize");
    EXPECT_EQ(source->GetLocalMessages()[1]->GetDstType(), S::PROPERTY);
    // The list now holds the copy made by the previous pick, so the message is fetched from there
    // and not taken from the earlier variable.
    document->BeginLocalMessageTarget(source, source->GetLocalMessages()[1]);
    document->SetLocalMessageTarget(ZBControl::Ptr());
    EXPECT_FALSE(document->IsPickingLocalTarget());
    EXPECT_EQ(source->GetLocalMessages()[1]->GetTarget(), label.get());
}

// --- Snapshot

// A document small enough to write out by hand.
ZBDocument::Ptr SmallDocument() {
    ZBDocument::Ptr document(new ZBDocument());
    ZBControl::Ptr root(new ZBControl(ZBControlType::GROUP, {0, 0, 100, 100}, {}, "r"));
    // Default properties and values of the type are removed so that the snapshot holds exactly
    // what is set here. Any default left in place would add records to the expected bytes.
    root->GetProperties().clear();
    root->GetValueMap().clear();
    root->SetProperty("name", std::string("R"));
    root->SetProperty("n", int32_t{-2});
    // The tree root is replaced, not edited, because the ID "r" has to be short and known; a fresh
    // root's ID is different text each time and 36 characters long.
    document->SetRoot(root);

    ZBControl::Ptr box(new ZBControl(ZBControlType::BOX, {}, {}, "c"));
    box->GetProperties().clear();
    box->GetValueMap().clear();
    // The properties are set in the order on, tint, level, area, but are written sorted by name:
    // area, level, on, tint. Together with the root's integer and text they cover six property
    // kinds, with the tags b, c, f, r, i and s.
    box->SetProperty("on", true);
    box->SetProperty("tint", v::ColorRGBA(1, 0, 0, 1));
    box->SetProperty("level", 0.5f);
    box->SetProperty("area", v::Rectangle<float>(1, 2, 3, 4));
    ZBControlValue value(ValueType::FLOAT);
    // Default and current differ, so the bytes show which of them was written: 0.25 is always
    // there, 0.75 only when current values are asked for.
    value.Set(0.25f, ValueField::DEFAULT);
    value.Set(0.75f);
    value.SetDefaultPull(3);
    box->GetValueMap().emplace("v", value);
    v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
    midi->GetTriggers()["v"] = ZBTriggerCondition::RISE;
    // The data byte 200 is beyond the one-byte range of msgpack's small integers (up to 127), so
    // it appears as CC C8 among the constants 02 07 CC C8.
    midi->SetMessage(v::MIDIMessage(2, v::MIDIMessage::CONTROLCHANGE, 7, 200));
    // 16383 is 0x3FFF and needs a 16-bit integer, written as CD 3F FF at the end of the third
    // slot.
    midi->GetValues()[2] = ZBMIDIMessageValue{S::VALUE, "v", 0, 16383};
    box->GetMIDIMessages().push_back(midi);
    v::RefPtr<ZBGamePadMessageDesc> pad(new ZBGamePadMessageDesc());
    pad->SetConnections(ZBConnectionBits<4>::FromString("0101"));
    pad->SetTargetVar("v");
    box->GetGamePadMessages().push_back(pad);
    root->AddChild(box);
    document->GetIncludes().emplace_back(new ZBScriptInclude("lib", "x=1"));
    return document;
}

// Pins the stored format byte for byte. The outer array holds four elements: tag, version, root
// and includes. A control is an array of six: ID, type, properties, values, messages and children.
// A change in field order, number width or sorting shows up here, and documents already stored
// depend on it.
TEST(ZBDocumentSnapshot, ExactBytesOfASmallDocument) {
    // In msgpack 0x9n opens an array of n elements and 0xAn a text of n bytes, 0xCA precedes a
    // 32-bit float, and 0xC2 and 0xC3 are false and true. So 0x93 0xA1 'i' 0xA1 'n' 0xFE reads as
    // an array of three: "i", "n", -2.
    const Bytes expected = {
        0x94, 0xA2, 'z',  'b',  0x05, 0x96, 0xA1, 'r',  0x64,      // root: id, GROUP
        0x92,                                                      // two properties
        0x93, 0xA1, 'i',  0xA1, 'n',  0xFE,                        //   ["i", "n", -2]
        0x93, 0xA1, 's',  0xA4, 'n',  'a',  'm',  'e',  0xA1, 'R', //   ["s", "name", "R"]
        0x90,                                                      // no values
        0x94, 0x90, 0x90, 0x90, 0x90,                              // no messages
        0x91,                                                      // one child
        0x96, 0xA1, 'c',  0x00,                                    //   id, BOX
        0x94,                                                      //   four properties, by name
        0x93, 0xA1, 'r',  0xA4, 'a',  'r',  'e',  'a',  0x94,      //     ["r", "area", [1, 2, 3, 4]]
        0xCA, 0x3F, 0x80, 0,    0,    0xCA, 0x40, 0,    0,    0,    0xCA, 0x40, 0x40,
        0,    0,    0xCA, 0x40, 0x80, 0,    0,    0x93, 0xA1, 'f',  0xA5, 'l',  'e',
        'v',  'e',  'l',  0xCA, 0x3F, 0,    0,    0,          // ["f", "level", 0.5]
        0x93, 0xA1, 'b',  0xA2, 'o',  'n',  0xC3,             //     ["b", "on", true]
        0x93, 0xA1, 'c',  0xA4, 't',  'i',  'n',  't',  0x94, //     ["c", "tint", [1, 0, 0, 1]]
        0xCA, 0x3F, 0x80, 0,    0,    0xCA, 0,    0,    0,    0,    0xCA, 0,    0,
        0,    0,    0xCA, 0x3F, 0x80, 0,    0,    0x91, 0x96, 0xA1, 'v',  0xC2, 0xC2,
        0xA4, '0',  '.',  '2',  '5',  0xA1, '0',  0x03,                   // value, no current
        0x94,                                                             //   messages
        0x91, 0x9A, 0xC3, 0xC3, 0xC3, 0xC2, 0xC2,                         //     MIDI: flags
        0xAA, '1',  '1',  '1',  '1',  '1',  '1',  '1',  '1',  '1',  '1',  //       connections
        0x91, 0x92, 0xA1, 'v',  0x01,                                     //       triggers
        0xCC, 0xB0, 0x93, 0x02, 0x07, 0xCC, 0xC8,                         //       type, constants
        0x93, 0x94, 0x00, 0xA0, 0x00, 0x0F, 0x94, 0x00, 0xA0, 0x00, 0x7F, // slots
        0x94, 0x01, 0xA1, 'v',  0x00, 0xCD, 0x3F, 0xFF, 0x90, 0x90,       //     no OSC, no local
        0x91, 0x98, 0xC3, 0xA4, '0',  '1',  '0',  '1',  0x0A, 0x02,       //     gamepad
        0xCA, 0,    0,    0,    0,    0xCA, 0x3F, 0x80, 0,    0,    0x01, 0xA1, 'v',
        0x90,                                                      //   no children
        0x91, 0x92, 0xA3, 'l',  'i',  'b',  0xA3, 'x',  '=',  '1', // includes
    };
    const ZBDocument::Ptr document = SmallDocument();
    EXPECT_EQ(Hex(Snapshot(*document)), Hex(expected));

    // Without children the root's element 5 is empty; with current values the CURRENT text.
    const Bytes bare = Snapshot(*document, false);
    const Bytes withCurrent = Snapshot(*document, true, true);
    // The 43 bytes add up as 5 for the outer header, tag and version, 4 for the root's header, ID
    // and type, 17 for its properties, 1 for no values, 5 for no messages, 1 for no children and
    // 10 for the includes. The children byte is therefore at index 32.
    EXPECT_EQ(bare.size(), 43u);
    EXPECT_EQ(bare[32], 0x90);
    const std::string current(withCurrent.begin(), withCurrent.end());
    // The literal is split because a hex escape takes in as many hex digits as follow: "\xA40"
    // would be read as one escape. 0xA4 announces a text of four bytes, so this looks for the
    // default, the current value and the pull of 3 side by side.
    EXPECT_NE(current.find(std::string("\xA4"
                                       "0.25\xA4"
                                       "0.75\x03")),
              std::string::npos);

    // Reading it back: the controls get their type's defaults and then what the records hold.
    ZBDocument::Ptr copy(new ZBDocument());
    Read(*copy, expected);
    EXPECT_EQ(copy->GetRoot()->GetID(), "r");
    EXPECT_EQ(copy->GetRoot()->GetPropertyInt("n", 0), -2);
    EXPECT_EQ(copy->GetRoot()->GetName(), "R");
    ASSERT_EQ(copy->GetRoot()->GetChildren().size(), 1u);
    const ZBControl& box = *copy->GetRoot()->GetChildren()[0];
    const ZBControl& original = *document->GetRoot()->GetChildren()[0];
    EXPECT_EQ(box.GetID(), "c");
    EXPECT_EQ(box.GetType(), ZBControlType::BOX);
    // Only the original's properties are compared, because the copy also has the defaults of a BOX
    // that the small document had removed.
    for (const auto& property : original.GetProperties())
        EXPECT_EQ(box.GetProperty(property.first), property.second) << property.first;
    EXPECT_EQ(box.GetName(), "box"); // a default of the type
    // A BOX has no value "v": the reader never adds a value.
    EXPECT_EQ(box.GetValueMap().count("v"), 0u);
    ASSERT_EQ(box.GetMIDIMessages().size(), 1u);
    EXPECT_EQ(*box.GetMIDIMessages()[0], *original.GetMIDIMessages()[0]);
    ASSERT_EQ(box.GetGamePadMessages().size(), 1u);
    EXPECT_EQ(*box.GetGamePadMessages()[0], *original.GetGamePadMessages()[0]);
    ASSERT_EQ(copy->GetIncludes().size(), 1u);
    EXPECT_EQ(copy->GetIncludes()[0]->GetName(), "lib");
    EXPECT_EQ(copy->GetIncludes()[0]->GetSource(), "x=1");
}

TEST(ZBDocumentSnapshot, AFreshDocumentStartsWithItsTagVersionAndRootID) {
    ZBDocument::Ptr document(new ZBDocument());
    const Bytes bytes = Snapshot(*document);
    const std::string& id = document->GetRoot()->GetID();
    // The ID has 36 characters, more than the 31 a one-byte text header can express, so msgpack
    // writes D9 followed by the length 0x24.
    Bytes prefix = {0x94, 0xA2, 'z', 'b', 0x05, 0x96, 0xD9, 0x24};
    prefix.insert(prefix.end(), id.begin(), id.end());
    ASSERT_GE(bytes.size(), prefix.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(prefix.size())), prefix);
}

TEST(ZBDocumentSnapshot, ChangeDetection) {
    ZBDocument::Ptr document(new ZBDocument());
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
    ZBControl::Ptr group = ZBControlFactory::CreateControl(ZBControlType::GROUP);
    document->GetRoot()->AddChild(fader);
    document->GetRoot()->AddChild(group);
    EXPECT_TRUE(document->HasChanges());
    // Stores the present state as the saved one. A document never stored counts as changed, which
    // is why the check just above expects true.
    document->StoreSnapshot(false);
    EXPECT_FALSE(document->HasChanges());

    // Not changes: current values, zoom, container, selection, routes.
    fader->SetValue("x", 0.7f, ZBValueSource::TOUCH);
    document->SetZoom(2);
    document->SetCurrentContainer(group);
    document->GetSelection().Add(fader);
    document->RebuildRoutes();
    EXPECT_FALSE(document->HasChanges());

    // One edit and the label to print if it goes unnoticed. The edits run in order on the same
    // document and build on each other: "message field" needs the message added before it, and the
    // two removals need the include and the child added earlier.
    struct Edit {
        const char* what;
        std::function<void()> apply;
    } edits[] = {
        {"property", [&] { fader->SetProperty("cornerRadius", 3.0f); }},
        {"default", [&] { fader->GetValueMap().at("x").Set(0.5f, ValueField::DEFAULT); }},
        {"pull", [&] { fader->GetValueMap().at("x").SetDefaultPull(1); }},
        {"lock", [&] { fader->GetValueMap().at("x").SetLocked(true); }},
        {"message", [&] { ZBControlFactory::AddMIDIMessages(fader); }},
        {"message field", [&] { fader->GetMIDIMessages()[0]->SetFeedback(true); }},
        {"child", [&] { group->AddChild(ZBControlFactory::CreateControl(ZBControlType::BOX)); }},
        {"include", [&] { document->GetIncludes().emplace_back(new ZBScriptInclude("a", "")); }},
        {"include text", [&] { document->GetIncludes()[0]->SetSource("b = 1"); }},
        // Shorter than the saved state: the comparison must not stop at the end of what is written.
        {"include removed", [&] { document->GetIncludes().pop_back(); }},
        {"child removed", [&] { group->RemoveChild(group->GetChildren().back().get()); }},
        {"text shortened", [&] { fader->SetProperty("name", std::string()); }},
    };
    for (const Edit& edit : edits) {
        edit.apply();
        EXPECT_TRUE(document->HasChanges()) << edit.what;
        // Storing after each edit makes that state the new baseline, so the next edit has to be
        // noticed by itself.
        document->StoreSnapshot(false);
        EXPECT_FALSE(document->HasChanges()) << edit.what;
    }

    // A zeroed saved state never matches.
    const size_t length = document->GetSavedSnapshot().size();
    // Passing true keeps the length but fills the saved bytes with zeros. A real snapshot starts
    // with 0x94, so the comparison fails at the first byte and the document counts as changed.
    document->StoreSnapshot(true);
    EXPECT_EQ(document->GetSavedSnapshot().size(), length);
    EXPECT_EQ(std::count(document->GetSavedSnapshot().begin(), document->GetSavedSnapshot().end(), 0),
              static_cast<long>(length));
    EXPECT_TRUE(document->HasChanges());
}

TEST(ZBDocumentSnapshot, UndoneStepsLeaveNoChanges) {
    ZBDocument::Ptr document(new ZBDocument());
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
    document->GetRoot()->AddChild(fader);
    document->StoreSnapshot(false);

    // A property step is a change until it is undone; a current-value step never is one.
    struct Step {
        const char* what;
        v::UndoableAction::Ptr action;
        bool changes;
    } steps[] = {
        {"property",
         new ZBUAControlProperty<float>(fader, "cornerRadius", fader->GetPropertyFloat("cornerRadius", 0),
                                        4.0f),
         true},
        {"current value", new ZBUAControlValueCurrentEdit(fader, "x", "0.9"), false},
    };
    for (Step& step : steps) {
        // The action is carried out first and then pushed, so the undo manager has a finished step
        // to take back.
        step.action->Redo();
        document->GetUndoManager().Push(step.action);
        EXPECT_EQ(document->HasChanges(), step.changes) << step.what;
        document->GetUndoManager().Undo();
        // Undo has to restore the earlier state exactly, since the comparison works on written
        // bytes; a property left behind with a default value would still count as a change.
        EXPECT_FALSE(document->HasChanges()) << step.what;
    }
}

TEST(ZBDocumentSnapshot, EveryKindOfContentSurvivesARoundTrip) {
    ZBDocument::Ptr document(new ZBDocument());
    ZBControl::Ptr root = document->GetRoot();
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
    ZBControl::Ptr button = ZBControlFactory::CreateControl(ZBControlType::BUTTON);
    ZBControl::Ptr radar = ZBControlFactory::CreateControl(ZBControlType::RADAR);
    ZBControl::Ptr pager = ZBControlFactory::CreateControl(ZBControlType::PAGER);
    ZBControl::Ptr grid = ZBControlFactory::CreateControl(ZBControlType::GRID);
    for (auto* c : {&fader, &button, &radar, &grid}) {
        ZBControlFactory::AddMIDIMessages(*c);
        ZBControlFactory::AddOSCMessage(*c);
    }
    root->AddChild(fader);
    root->AddChild(pager);
    // The button and the radar sit one level deeper, inside two different pages, so the round trip
    // also covers nested controls.
    Child(pager, 1)->AddChild(button);
    Child(pager, 2)->AddChild(radar);
    root->AddChild(grid);
    grid->SetChanged(true);
    fader->SetValue("x", 0.7f, ZBValueSource::TOUCH);
    fader->GetValueMap().at("x").SetLocked(true);
    fader->SetProperty("label", std::string("with \"quotes\" and \xE2\x9C\x93"));

    v::RefPtr<ZBMIDIMessageDesc> sysex(new ZBMIDIMessageDesc(v::MIDIMessage::SYSTEMEXCLUSIVE));
    sysex->SetMessage(v::MIDIMessage::FromHexString("F0 7E 00 09 01 F7"));
    // A zero byte is appended through a std::string of length 1, because a plain literal would end
    // at it. The comparison near the end of the test then fails if the data is cut at the first
    // zero.
    sysex->GetMessage().SetSysex(sysex->GetMessage().GetSysex() +
                                 std::string(1, '\0')); // carried as bytes, whatever they are
    button->GetMIDIMessages().push_back(sysex);
    v::RefPtr<ZBLocalMessageDesc> local(new ZBLocalMessageDesc());
    local->SetValue("x");
    // The target is set as a pointer, while a snapshot can hold only an ID. The copy below
    // therefore has to show the fader's ID as still pending.
    local->SetTarget(fader.get());
    local->SetDstType(S::PROPERTY);
    local->SetDstVar("color.a");
    local->GetTriggers()["x"] = ZBTriggerCondition::FALL;
    local->SetScaleMax(0.5f);
    button->GetLocalMessages().push_back(local);
    v::RefPtr<ZBGamePadMessageDesc> pad(new ZBGamePadMessageDesc());
    pad->SetType(v::GamePadInput::BUTTON_A);
    pad->SetConnections(ZBConnectionBits<4>::FromString("1010"));
    radar->GetGamePadMessages().push_back(pad);
    document->GetIncludes().emplace_back(new ZBScriptInclude("lib", "return {}"));
    document->RebuildRoutes();

    const Bytes bytes = Snapshot(*document, true, true);
    ZBDocument::Ptr copy(new ZBDocument());
    {
        // The switch is a scoped object: current values are applied by reads made while it lives,
        // and the setting is off again once the block ends. The object needs a name, since a
        // temporary would be gone before Read runs.
        const auto apply = ZBControlCodec::ApplyCurrentValues();
        EXPECT_TRUE(ZBControlCodec::GetApplyCurrentValues());
        Read(*copy, bytes);
    }
    EXPECT_FALSE(ZBControlCodec::GetApplyCurrentValues());

    ZBControl::Ptr copiedButton = copy->FindControlByID(button->GetID());
    ASSERT_FALSE(copiedButton.isNull());
    ASSERT_EQ(copiedButton->GetLocalMessages().size(), 1u);
    EXPECT_EQ(copiedButton->GetLocalMessages()[0]->GetDstID(),
              fader->GetID()); // pending until routes are built
    // The pending ID is resolved within the copy, so the message has to point at the copy's own
    // fader and not at the original's.
    copy->RebuildRoutes();
    EXPECT_EQ(copiedButton->GetLocalMessages()[0]->GetTarget(), copy->FindControlByID(fader->GetID()).get());
    // Writing the copy again and comparing the bytes covers content the single checks do not name,
    // as far as the format carries it.
    EXPECT_EQ(Hex(Snapshot(*copy, true, true)), Hex(bytes));
    EXPECT_EQ(copy->GetRoot()->GetID(), document->GetRoot()->GetID());
    ASSERT_EQ(copy->GetIncludes().size(), 1u);
    EXPECT_EQ(copy->GetIncludes()[0]->GetErrorLine(), -1);
    // The sysex message was added after the factory's messages, so it is the last in the list, and
    // the order has to survive the trip.
    const ZBMIDIMessageDesc& copiedSysex = *copiedButton->GetMIDIMessages().back();
    EXPECT_EQ(copiedSysex.GetMessage().GetType(), v::MIDIMessage::SYSTEMEXCLUSIVE);
    EXPECT_EQ(copiedSysex.GetMessage().GetSysex(), sysex->GetMessage().GetSysex());
    EXPECT_EQ(copy->FindControlByID(fader->GetID())->GetValueFloat("x"), 0.7f);

    // Without the apply switch the current values stay at their defaults.
    ZBDocument::Ptr plain(new ZBDocument());
    Read(*plain, bytes);
    EXPECT_EQ(plain->FindControlByID(fader->GetID())->GetValueFloat("x"), 0.0f);
}

// Writers for hand-made snapshots.
using Packer = msgpack::packer<msgpack::sbuffer>;

// Writes the messages element of a control with nothing in it: an array of four empty lists, in
// the order MIDI, OSC, local and gamepad.
void PackEmptyMessages(Packer& p) {
    p.pack_array(4);
    for (int i = 0; i < 4; ++i)
        p.pack_array(0);
}

// ["zb", 5, root with the given children, []].
template <typename Children>
Bytes SnapshotWith(uint32_t count, Children children) {
    // The count is written before the callback runs, so the callback has to write exactly that
    // many records. One too few and the reader would take the includes array for a child; one too
    // many and it would take a child for the includes.
    return Pack([&](Packer& p) {
        p.pack_array(4);
        p.pack(std::string("zb"));
        p.pack(5);
        p.pack_array(6);
        p.pack(std::string("root"));
        p.pack(100);
        p.pack_array(0);
        p.pack_array(0);
        PackEmptyMessages(p);
        p.pack_array(count);
        children(p);
        p.pack_array(0);
    });
}

TEST(ZBDocumentSnapshot, ALargeDocumentReadsBackInItsOrderAndClearsWhole) {
    // The target document has the opposite layout each time, so flat content replaces groups and
    // groups replace flat content.
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "in groups" : "flat");
        const LargeDocument large(300, nested);
        const Bytes bytes = Snapshot(*large.document, true, true);
        // Read over a document holding other controls: every one of them leaves it.
        LargeDocument other(60, !nested);
        // These references keep the old controls alive past the read, so their parent links can
        // still be inspected afterwards.
        const ZBControl::ControlList old = other.TopLevel();
        Read(*other.document, bytes);
        EXPECT_TRUE(Snapshot(*other.document, true, true) == bytes);
        for (const ZBControl::Ptr& control : old)
            EXPECT_EQ(control->GetParent(), nullptr);
        const ZBControl::ControlList read = other.TopLevel();
        const ZBControl::ControlList written = large.TopLevel();
        ASSERT_EQ(read.size(), written.size());
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i]->GetID(), written[i]->GetID()) << i;
            EXPECT_EQ(read[i]->GetParent(), other.document->GetRoot().get()) << i;
        }
        // Clear lets go of every top-level control; what lies below them stays theirs.
        other.document->Clear();
        EXPECT_TRUE(other.document->GetRoot()->GetChildren().empty());
        for (const ZBControl::Ptr& control : read) {
            EXPECT_EQ(control->GetParent(), nullptr);
            for (const ZBControl::Ptr& child : control->GetChildren())
                EXPECT_EQ(child->GetParent(), control.get());
        }
        if (nested) {
            EXPECT_EQ(read.front()->GetChildren().size(), static_cast<size_t>(kLargeDocumentGroupSize));
        }
    }
}

// Each payload is either read in full or refused without a trace. Three things are tolerated:
// bytes after the first msgpack object, a newer version number and a tag stored as binary. A
// control record with too few fields is skipped, but a broken message or property inside a valid
// control fails the whole read.
TEST(ZBDocumentSnapshot, WhatTheReaderAccepts) {
    const Bytes valid = Snapshot(*SmallDocument());
    // One payload and its expected outcome. The child count matters only for payloads that are
    // read. The "truncated" row keeps 40 bytes and so ends right after the header of the box's
    // first property tag, before the letter itself.
    struct Case {
        const char* what;
        Bytes bytes;
        bool read;       // reported as read; otherwise the document stays exactly as it was
        size_t children; // of the root after a read
    } cases[] = {
        {"valid", valid, true, 1},
        {"trailing bytes",
         [&] {
             Bytes b = valid;
             // 0xC1 is the one byte msgpack never assigns, so the read succeeds only if parsing
             // stops after the first complete object.
             b.push_back(0xC1);
             b.push_back(0x00);
             return b;
         }(),
         true, 1},
        {"version 7",
         [&] {
             Bytes b = valid;
             // Index 4 is the version byte, after the array header, the text header and the two
             // letters of the tag.
             b[4] = 0x07;
             return b;
         }(),
         true, 1},
        {"tag as bin",
         [&] {
             Bytes b = valid;
             // Replaces the three bytes A2 'z' 'b' with C4 02 'z' 'b', the same two letters in
             // msgpack's binary form, which has a length byte of its own.
             b.erase(b.begin() + 1, b.begin() + 4);
             b.insert(b.begin() + 1, {0xC4, 0x02, 'z', 'b'});
             return b;
         }(),
         true, 1},
        {"other tag",
         [&] {
             Bytes b = valid;
             b[3] = 'x';
             return b;
         }(),
         false, 0},
        {"version as text",
         [&] {
             Bytes b = valid;
             b[4] = 0xA1;
             // 0xA1 announces a text of one byte, so the character '5' has to be inserted after
             // it; without it the header would swallow the start of the root record and test
             // something else.
             b.insert(b.begin() + 5, '5');
             return b;
         }(),
         false, 0},
        {"version out of range", Pack([](Packer& p) {
             p.pack_array(4);
             p.pack(std::string("zb"));
             // Two to the power of 40 is a valid msgpack integer but does not fit 32 bits, so it
             // has to be refused rather than cut down to a small number.
             p.pack(int64_t{1} << 40);
             p.pack_array(0);
             p.pack_array(0);
         }),
         false, 0},
        {"not an array", Pack([](Packer& p) { p.pack(42); }), false, 0},
        {"array of three", Pack([](Packer& p) {
             p.pack_array(3);
             p.pack(std::string("zb"));
             p.pack(5);
             p.pack_array(0);
         }),
         false, 0},
        {"root not a record", Pack([](Packer& p) {
             p.pack_array(4);
             p.pack(std::string("zb"));
             p.pack(5);
             p.pack_array(2);
             p.pack(1);
             p.pack(2);
             p.pack_array(0);
         }),
         false, 0},
        {"includes not an array", Pack([](Packer& p) {
             p.pack_array(4);
             p.pack(std::string("zb"));
             p.pack(5);
             p.pack_array(0);
             p.pack(3);
         }),
         false, 0},
        {"include too short", Pack([](Packer& p) {
             p.pack_array(4);
             p.pack(std::string("zb"));
             p.pack(5);
             p.pack_array(0);
             p.pack_array(1);
             p.pack_array(1);
             p.pack(std::string("a"));
         }),
         false, 0},
        {"empty", {}, false, 0},
        {"truncated", Bytes(valid.begin(), valid.begin() + 40), false, 0},
        {"reserved byte", {0xC1}, false, 0},
        {"huge array header", {0x94, 0xA2, 'z', 'b', 0x05, 0xDD, 0xFF, 0xFF, 0xFF, 0xFF}, false, 0},
        {"huge string header", {0x94, 0xDB, 0xFF, 0xFF, 0xFF, 0xF0, 'z'}, false, 0},
        {"deep nesting", Bytes(100000, 0x91), false, 0},
        {"control record of five is skipped",
         SnapshotWith(2,
                      [](Packer& p) {
                          // Five fields where a control has six. The record is well-formed
                          // msgpack, so the reader can step over it and still take the next one,
                          // which leaves one child out of two.
                          p.pack_array(5);
                          for (int i = 0; i < 5; ++i)
                              p.pack(i);
                          p.pack_array(6);
                          p.pack(std::string("kept"));
                          p.pack(4);
                          p.pack_array(0);
                          p.pack_array(0);
                          PackEmptyMessages(p);
                          p.pack_array(0);
                      }),
         true, 1},
        {"short MIDI record",
         SnapshotWith(1,
                      [](Packer& p) {
                          p.pack_array(6);
                          p.pack(std::string("m"));
                          p.pack(1);
                          p.pack_array(0);
                          p.pack_array(0);
                          p.pack_array(4);
                          p.pack_array(1);
                          // A MIDI record has ten fields, as the exact-bytes test shows; this one
                          // stops after the five flags. Unlike the short control record it is not
                          // skipped: the read fails as a whole.
                          p.pack_array(5);
                          for (int i = 0; i < 5; ++i)
                              p.pack(true);
                          p.pack_array(0);
                          p.pack_array(0);
                          p.pack_array(0);
                          p.pack_array(0);
                      }),
         false, 1},
        {"property of the wrong type",
         SnapshotWith(1,
                      [](Packer& p) {
                          p.pack_array(6);
                          p.pack(std::string("p"));
                          p.pack(0);
                          p.pack_array(1);
                          p.pack_array(3);
                          p.pack(std::string("i"));
                          p.pack(std::string("big"));
                          // The tag "i" stands for a 32-bit integer, and two to the power of 33 is
                          // too large for it. The failure lies deep inside a child, so the root
                          // must not have been touched by the time it is found.
                          p.pack(int64_t{1} << 33);
                          p.pack_array(0);
                          PackEmptyMessages(p);
                          p.pack_array(0);
                      }),
         false, 1},
    };
    // Each payload meets a new document with known content, so one case cannot influence the next.
    // The state before is written with current values included, which makes a partly applied read
    // visible even in a live value.
    for (const Case& c : cases) {
        // The document a bad payload must leave alone: one fader, one include, a root property.
        ZBDocument::Ptr document(new ZBDocument());
        ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
        fader->SetName("kept");
        document->GetRoot()->AddChild(fader);
        document->GetRoot()->SetProperty("name", std::string("before"));
        document->GetIncludes().emplace_back(new ZBScriptInclude("old", "return 1"));
        const Bytes before = Snapshot(*document, true, true);
        const bool read =
            document->ReadSnapshot(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(read, c.read) << c.what;
        // A successful read replaces the includes as well as the tree, so the old include has to
        // be gone in each of these cases.
        if (read) {
            EXPECT_EQ(document->GetRoot()->GetChildren().size(), c.children) << c.what;
            for (const auto& include : document->GetIncludes())
                EXPECT_NE(include->GetName(), "old") << c.what;
            if (c.bytes == valid) {
                EXPECT_EQ(document->GetRoot()->GetID(), "r");
            }
        } else {
            EXPECT_EQ(Hex(Snapshot(*document, true, true)), Hex(before)) << c.what;
            ASSERT_EQ(document->GetRoot()->GetChildren().size(), 1u) << c.what;
            // The pointer is compared, not just the content: a refused read must leave the very
            // same control object in place, since others may hold references to it.
            EXPECT_EQ(document->GetRoot()->GetChildren()[0].get(), fader.get()) << c.what;
            ASSERT_EQ(document->GetIncludes().size(), 1u) << c.what;
            EXPECT_EQ(document->GetIncludes()[0]->GetName(), "old") << c.what;
            EXPECT_EQ(document->GetRoot()->GetName(), "before") << c.what;
        }
    }
}

TEST(ZBDocumentSnapshot, NestingIsCappedAt64Controls) {
    // A chain of groups `levels` deep below the root.
    const auto chain = [](int levels) {
        // No closing step is needed, because children are the last element of a record: the next
        // group simply follows the header of the one before. With two levels, g0 announces one
        // child, g1 follows and announces none.
        return SnapshotWith(1, [levels](Packer& p) {
            for (int i = 0; i < levels; ++i) {
                p.pack_array(6);
                p.pack(std::string("g") + std::to_string(i));
                p.pack(static_cast<int>(ZBControlType::GROUP));
                p.pack_array(0);
                p.pack_array(0);
                PackEmptyMessages(p);
                // The innermost group announces no children. An extra 1 here would make the reader
                // take the includes array for another control.
                p.pack_array(i + 1 < levels ? 1 : 0);
            }
        });
    };
    // 64 and 65 stand on both sides of the limit, and the root itself is not counted. A chain that
    // is too deep is refused as a whole and not cut at the limit.
    struct Case {
        int levels;
        bool read;
    } cases[] = {{1, true}, {64, true}, {65, false}, {200, false}};
    for (const auto& c : cases) {
        ZBDocument::Ptr document(new ZBDocument());
        document->GetRoot()->AddChild(ZBControlFactory::CreateControl(ZBControlType::FADER));
        const Bytes bytes = chain(c.levels);
        // The document starts with a FADER as its only child, so the type found afterwards tells
        // which tree is in place: GROUP after a read, FADER after a refusal.
        EXPECT_EQ(document->ReadSnapshot(reinterpret_cast<const char*>(bytes.data()), bytes.size()), c.read)
            << c.levels;
        ASSERT_EQ(document->GetRoot()->GetChildren().size(), 1u);
        EXPECT_EQ(document->GetRoot()->GetChildren()[0]->GetType(),
                  c.read ? ZBControlType::GROUP : ZBControlType::FADER)
            << c.levels;
    }
}

TEST(ZBDocumentSnapshot, ValueAndPropertyRecords) {
    ZBDocument::Ptr document(new ZBDocument());
    // A tuple is packed as an array, which makes each line one record. The element counts given
    // before them, three properties and five values, have to match the lines that follow.
    const Bytes fixed = SnapshotWith(1, [](Packer& p) {
        p.pack_array(6);
        p.pack(std::string("f"));
        p.pack(static_cast<int>(ZBControlType::FADER));
        p.pack_array(3);
        // The tag "z" is not one the reader knows. The property is left out, and the rest of the
        // record is still read.
        p.pack(std::make_tuple(std::string("z"), std::string("odd"), 1));
        // An integer where the tag promises a float is accepted, and the value is brought into the
        // property's range: 50 is stored as 10.
        p.pack(std::make_tuple(std::string("f"), std::string("cornerRadius"), 50));
        p.pack_array(3);
        p.pack(std::string("c"));
        p.pack(std::string("glow"));
        // The colour parts are 64-bit doubles here, while the writer uses 32-bit floats; the
        // reader takes both.
        p.pack(std::vector<double>{0.5, 1, 0, 1});
        p.pack_array(5);
        // The fields are name, locked, default-and-current locked, default, current and pull. The
        // pull of 250 is limited to 100, the default 0.5 is taken, and the current 0.9 is ignored
        // because the apply switch is off.
        p.pack(std::make_tuple(std::string("x"), false, true, std::string("0.5"), std::string("0.9"), 250));
        p.pack(std::make_tuple(std::string("y"), true, false, std::string("1"), std::string("0"), -3));
        p.pack(std::make_tuple(std::string(""), true, true, std::string("1"), std::string("1"), 1));
        // Values travel as text whatever their type, and "true" is understood as a boolean
        // default.
        p.pack(std::make_tuple(std::string("touch"), false, false, std::string("true"), std::string("0"), 0));
        // A seventh field follows the usual six. The fader has no value named "z" in any case, and
        // the record must not cause the read to fail.
        p.pack(
            std::make_tuple(std::string("z"), false, false, std::string("x"), std::string("0"), 7, "extra"));
        PackEmptyMessages(p);
        p.pack_array(0);
    });
    Read(*document, fixed);
    ASSERT_EQ(document->GetRoot()->GetChildren().size(), 1u);
    const ZBControl& fader = *document->GetRoot()->GetChildren()[0];
    EXPECT_EQ(fader.GetID(), "f");
    EXPECT_FALSE(fader.HasProperty("odd"));
    EXPECT_EQ(fader.GetPropertyFloat("cornerRadius", 0), 10.0f);
    EXPECT_EQ(fader.GetPropertyColor("glow", {}), v::ColorRGBA(0.5f, 1, 0, 1));
    const ZBControl::ValueMap& values = fader.GetValueMap();
    // x and touch, the fader's own; y and z, which it lacks, and the nameless record are skipped.
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(values.count("y"), 0u);
    EXPECT_EQ(values.count("z"), 0u);
    EXPECT_EQ(values.at("x").GetDefaultPull(), 100);
    EXPECT_TRUE(values.at("x").IsLockedDefaultCurrent());
    EXPECT_EQ(values.at("x").GetFloat(ValueField::DEFAULT), 0.5f);
    EXPECT_EQ(values.at("x").GetFloat(), 0.0f); // CURRENT is not applied
    EXPECT_TRUE(values.at("touch").GetBool(ValueField::DEFAULT));
}

} // namespace
