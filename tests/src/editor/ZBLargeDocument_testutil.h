#pragma once

// Large documents for the tests and benchmarks that watch how editing grows with the document:
// a number of faders, each with its default MIDI and OSC messages and a name, either all on the
// root (flat) or in groups of 20 on the root (nested).

#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

constexpr int kLargeDocumentGroupSize = 20;

/// Fills the document's root with that many faders, flat or in groups of 20 (a last group holds
/// the rest), and returns the faders in document order.
inline ZBControl::ControlList FillLargeDocument(ZBDocument& document, int faders, bool nested) {
    ZBControl::ControlList made;
    made.reserve(static_cast<size_t>(faders));
    ZBControl::Ptr group;
    for (int i = 0; i < faders; ++i) {
        ZBControl::Ptr parent = document.GetRoot();
        if (nested) {
            if (i % kLargeDocumentGroupSize == 0) {
                group = ZBControlFactory::CreateControl(ZBControlType::GROUP);
                group->SetName("group" + std::to_string(i / kLargeDocumentGroupSize));
                document.GetRoot()->AddChild(group);
            }
            parent = group;
        }
        ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
        fader->SetName("fader" + std::to_string(i));
        fader->SetFrame(v::Rectangle<float>(static_cast<float>(i % 40) * 25.0f,
                                            static_cast<float>(i / 40 % 10) * 60.0f, 20.0f, 50.0f));
        parent->AddChild(fader);
        ZBControlFactory::AddMIDIMessages(fader);
        ZBControlFactory::AddOSCMessage(fader);
        made.push_back(fader);
    }
    document.SetCurrentContainer(document.GetRoot());
    return made;
}

/// The benchmarks' sizes of large documents: 1,000 to 10,000 faders. The smoke run of a benchmark
/// program (CTest's, which sets SONDRELL_BENCH_SMOKE) takes a tenth of each: it shows that every
/// benchmark runs, in seconds also in a sanitized build, not how fast.
inline std::vector<int64_t> LargeDocumentSizes() {
    if (std::getenv("SONDRELL_BENCH_SMOKE") != nullptr)
        return {100, 200, 500, 1000};
    return {1000, 2000, 5000, 10000};
}

/// The benchmarks' arguments for large documents: controls (LargeDocumentSizes) and nested (0, 1).
template <typename Benchmark>
void LargeDocumentArgs(Benchmark* b) {
    b->ArgsProduct({LargeDocumentSizes(), {0, 1}})->ArgNames({"controls", "nested"});
}

/// A document filled as above, cleared when it goes.
struct LargeDocument {
    LargeDocument(int count, bool nested) : faders(FillLargeDocument(*document, count, nested)) {}
    /// From a benchmark's arguments, as LargeDocumentArgs gives them.
    template <typename State>
    explicit LargeDocument(const State& state)
        : LargeDocument(static_cast<int>(state.range(0)), state.range(1) != 0) {}
    ~LargeDocument() { document->Clear(); }
    /// The root's children: the faders, or the groups.
    ZBControl::ControlList TopLevel() const {
        return ZBControl::ControlList(document->GetRoot()->GetChildren().begin(),
                                      document->GetRoot()->GetChildren().end());
    }

    ZBDocument::Ptr document{new ZBDocument()};
    ZBControl::ControlList faders;
};

/// The same, as the active document of an editor with a document view of it.
struct LargeEditedDocument : LargeDocument {
    using LargeDocument::LargeDocument;

    editortest::TestContext context{document.get()};
    ZBEditorDocumentView::Ptr view{new ZBEditorDocumentView(document, context)};
};
