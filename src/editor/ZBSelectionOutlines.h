#pragma once

#include "document/ZBSelection.h"
#include "v_base/v_Rectangle.h"

#include <cstdint>
#include <vector>

/// What the canvas draws of a selection every frame, read from the controls once and kept while
/// nothing changes: the distinct frames of the listed controls, in the order of their first
/// entries, and the block's frame (ZBSelection::GetFrame), in the container's units.
///
/// The canvas draws the selection over its kept picture in every frame, and asks for the block's
/// frame again for the pointer's cursor; read from each control's properties that was three
/// searches of 10,000 controls' names per frame after a selection of all. Equal frames are kept
/// once: an outline drawn again over an equal one, in the same opaque colour, changes no pixel.
///
/// Read answers from what it kept while it is given the same selection, the reader was not told
/// of a change of it (Forget) and no control took a new revision (ZBControl::GetLatestRevision)
/// since; otherwise it reads the controls again. Main thread only, as the selection.
class ZBSelectionOutlines {
public:
    /// Up to date for the selection: read again only after Forget or a change of any control.
    void Read(const ZBSelection& selection);
    /// The selection changed, or another selection is shown: the next Read reads the controls.
    void Forget() { mKept = false; }

    /// As of the last Read: the distinct frames, and the block's frame ((0, 0, 0, 0) when empty).
    const std::vector<v::Rectangle<float>>& GetFrames() const { return mFrames; }
    const v::Rectangle<float>& GetBlock() const { return mBlock; }
    /// How often Read read the controls, for tests.
    std::uint64_t GetReads() const { return mReads; }

private:
    bool mKept = false;
    std::uint64_t mRevision = 0;
    /// Only compared, never followed.
    const ZBSelection* mSelection = nullptr;
    std::vector<v::Rectangle<float>> mFrames;
    v::Rectangle<float> mBlock{0.0f, 0.0f, 0.0f, 0.0f};
    std::uint64_t mReads = 0;
};
