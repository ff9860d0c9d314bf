/*
 * Holds an ordered list of controls and treats them as one block for queries, colours and frames.
 * Operations on the list change mControls first and notify afterwards, so a listener that reads
 * the selection finds the new state; colour and frame operations work on the controls and leave
 * the selection's own event silent. The common-message and type queries measure the later controls
 * against the first. SetFrame and MoveTo take the bounding block from GetFrame and derive one
 * offset or scale from it for all controls.
 */
#include "document/ZBSelection.h"

#include "document/ZBDocument.h"

#include <algorithm>
#include <cmath>

namespace {

// The descriptions of the first control's list that every other control's list holds an equal of.
template <typename List>
List CommonMessages(const ZBSelection::ControlList& controls, const List& (ZBControl::*get)() const) {
    if (controls.empty())
        return List();
    // A copy of the first list that shrinks with each further control: with A, B, C on the first,
    // B, C on the second and C on the third it goes from A, B, C to B, C to C.
    List common = ((*controls.front()).*get)();
    for (size_t i = 1; i < controls.size() && !common.empty(); ++i) {
        const List& other = ((*controls[i]).*get)();
        common.erase(std::remove_if(common.begin(), common.end(),
                                    [&other](const auto& description) {
                                        // Compares the descriptions themselves, not their
                                        // pointers, as each control holds its own objects. Each
                                        // entry is tested alone, so equal descriptions within the
                                        // first list all stay.
                                        return std::none_of(other.begin(), other.end(),
                                                            [&](const auto& candidate) {
                                                                return *candidate == *description;
                                                            });
                                    }),
                     common.end());
    }
    return common;
}

void MoveBy(ZBControl::Ptr control, float dx, float dy) {
    v::Rectangle<float> frame = control->GetFrame();
    frame.x += dx;
    frame.y += dy;
    control->SetFrame(frame);
}

} // namespace

// The event base is built afresh instead of being copied, which is what leaves the listeners
// behind.
ZBSelection::ZBSelection(const ZBSelection& other)
    : v::Event<v::VoidEventArg>(), mControls(other.mControls) {}

ZBSelection& ZBSelection::operator=(const ZBSelection& other) {
    // The base is left out of the assignment on purpose of the rule above: this selection's
    // listeners stay attached, and they are not told of the new list.
    if (this != &other)
        mControls = other.mControls;
    return *this;
}

ZBSelection::~ZBSelection() {
    mControls.clear();
}

// --- Changes

void ZBSelection::Add(const ZBControl::Ptr& control) {
    if (control.isNull())
        return;
    mControls.push_back(control);
    Notify(this);
}

void ZBSelection::AddAll(const ControlList& controls) {
    // The list passed must not be this selection's own, because appending to it during the walk
    // would invalidate the iterators.
    for (const auto& control : controls) {
        if (!control.isNull())
            mControls.push_back(control);
    }
    Notify(this);
}

void ZBSelection::InsertFirst(const ZBControl::Ptr& control) {
    Insert(control, 0);
}

void ZBSelection::Insert(const ZBControl::Ptr& control, size_t index) {
    // With 3 controls listed, index 3 appends and index 4 is ignored.
    if (control.isNull() || index > mControls.size())
        return;
    mControls.insert(mControls.begin() + static_cast<std::ptrdiff_t>(index), control);
    Notify(this);
}

void ZBSelection::Remove(const ZBControl::Ptr& control) {
    // Only the first match goes, so a control listed twice is still contained afterwards.
    const auto it = std::find(mControls.begin(), mControls.end(), control);
    if (it == mControls.end())
        return;
    mControls.erase(it);
    Notify(this);
}

void ZBSelection::Clear() {
    mControls.clear();
    Notify(this);
}

// --- Queries

bool ZBSelection::Contains(const ZBControl::Ptr& control) const {
    return IndexOf(control) >= 0;
}

int ZBSelection::IndexOf(const ZBControl::Ptr& control) const {
    const auto it = std::find(mControls.begin(), mControls.end(), control);
    return it == mControls.end() ? -1 : static_cast<int>(it - mControls.begin());
}

ZBSelection ZBSelection::Clone() const {
    // The list is filled directly, not through Add, which would notify for each control.
    ZBSelection copy;
    for (const auto& control : mControls)
        copy.mControls.emplace_back(new ZBControl(*control));
    return copy;
}

bool ZBSelection::AllSameType() const {
    // For an empty list the lambda does not run, so front is not reached and the answer is true.
    return std::all_of(mControls.begin(), mControls.end(), [this](const ZBControl::Ptr& control) {
        return control->GetType() == mControls.front()->GetType();
    });
}

bool ZBSelection::AllHaveProperty(const std::string& name) const {
    // Without this test an empty selection would answer true, as all_of does for an empty range.
    if (mControls.empty())
        return false;
    return std::all_of(mControls.begin(), mControls.end(),
                       [&name](const ZBControl::Ptr& control) { return control->HasProperty(name); });
}

ZBControlType::Type ZBSelection::GetCommonType() const {
    // BOX stands for an empty list, for mixed types and for a selection of boxes alike; a caller
    // that must tell them apart needs IsEmpty and AllSameType too.
    if (mControls.empty())
        return ZBControlType::BOX;
    const ZBControlType::Type type = mControls.front()->GetType();
    for (const auto& control : mControls)
        if (control->GetType() != type)
            return ZBControlType::BOX;
    return type;
}

std::vector<v::ColorRGBA> ZBSelection::GetPropertyColors(const std::string& name) const {
    std::vector<v::ColorRGBA> colors;
    colors.reserve(mControls.size());
    // Colour i belongs to control i, also for controls without the property, so the result can be
    // handed to SetPropertyColors while the list is unchanged.
    for (const auto& control : mControls)
        colors.push_back(ReadProperty<v::ColorRGBA>(*control, name));
    return colors;
}

void ZBSelection::SetPropertyColor(const std::string& name, const v::ColorRGBA& color) {
    for (ZBControl::Ptr control : mControls)
        control->SetProperty(name, color);
}

void ZBSelection::SetPropertyColors(const std::string& name, const std::vector<v::ColorRGBA>& colors) {
    for (size_t i = 0; i < mControls.size() && i < colors.size(); ++i)
        ZBControl::Ptr(mControls[i])->SetProperty(name, colors[i]);
}

ZBControl::MIDIMessageList ZBSelection::GetCommonMIDIMessages() const {
    return CommonMessages<ZBControl::MIDIMessageList>(mControls, &ZBControl::GetMIDIMessages);
}

ZBControl::OSCMessageList ZBSelection::GetCommonOSCMessages() const {
    return CommonMessages<ZBControl::OSCMessageList>(mControls, &ZBControl::GetOSCMessages);
}

ZBControl::LocalMessageList ZBSelection::GetCommonLocalMessages() const {
    return CommonMessages<ZBControl::LocalMessageList>(mControls, &ZBControl::GetLocalMessages);
}

// --- Frames

v::Rectangle<float> ZBSelection::GetFrame() const {
    return Bounds(mControls, [](const ZBControl::Ptr& control) { return control->GetFrame(); });
}

void ZBSelection::SetFrame(const v::Rectangle<float>& target) {
    if (mControls.empty())
        return;
    // A single control takes the rectangle as given, fractions included; the whole-unit rule below
    // is for several.
    if (mControls.size() == 1) {
        ZBControl::Ptr control = mControls.front();
        control->SetFrame(target);
        return;
    }
    // Taken once before any control changes, since every offset and scale below is relative to the
    // old block.
    const v::Rectangle<float> block = GetFrame();
    // An exact comparison: the slightest difference in size leads to scaling, where positions are
    // not cut to whole units.
    if (target.w == block.w && target.h == block.h) {
        // Cut towards zero, so 10.7 becomes 10 and -10.7 becomes -10. All controls share the
        // offset, which keeps the gaps between them.
        const float dx = std::trunc(target.x - block.x), dy = std::trunc(target.y - block.y);
        for (const auto& control : mControls)
            MoveBy(control, dx, dy);
        return;
    }
    // A block without extent in a direction keeps its scale there.
    const float sx = block.w > 0 ? std::max(0.0f, target.w) / block.w : 1.0f;
    // A negative target height counts as 0, so the frames collapse instead of turning over.
    const float sy = block.h > 0 ? std::max(0.0f, target.h) / block.h : 1.0f;
    for (ZBControl::Ptr control : mControls) {
        const v::Rectangle<float> frame = control->GetFrame();
        // With a block at x 100 of width 200 and a target at x 0 of width 100, sx is 0.5: a
        // control at x 150 of width 40 lands at x 25 with width 20.
        control->SetFrame(v::Rectangle<float>(target.x + (frame.x - block.x) * sx,
                                              target.y + (frame.y - block.y) * sy, frame.w * sx,
                                              frame.h * sy));
    }
}

void ZBSelection::MoveTo(const ZBControl::Point& point) {
    if (mControls.empty())
        return;
    if (mControls.size() == 1) {
        ZBControl::Ptr control = mControls.front();
        const v::Rectangle<float> frame = control->GetFrame();
        control->SetFrame(v::Rectangle<float>(point.x, point.y, frame.w, frame.h));
        return;
    }
    const v::Rectangle<float> block = GetFrame();
    // The dropped fraction can leave the block less than one unit short of the point: from x 10 to
    // 25.8 the offset is 15 and the block starts at 25.
    const float dx = std::trunc(point.x - block.x), dy = std::trunc(point.y - block.y);
    for (const auto& control : mControls)
        MoveBy(control, dx, dy);
}

std::vector<v::Rectangle<float>> ZBSelection::GetFrames() const {
    std::vector<v::Rectangle<float>> frames;
    frames.reserve(mControls.size());
    for (const auto& control : mControls)
        frames.push_back(control->GetFrame());
    return frames;
}

void ZBSelection::SetFrames(const std::vector<v::Rectangle<float>>& frames) {
    // Surplus frames or controls are left alone, so lists of different lengths do no harm.
    const size_t count = std::min(frames.size(), mControls.size());
    for (size_t i = 0; i < count; ++i) {
        ZBControl::Ptr control = mControls[i];
        // Written as the property instead of through SetFrame, so that frames read by GetFrames
        // can be put back exactly.
        control->SetProperty("frame", frames[i]);
    }
}

ZBSelection ZBSelection::GetEditTargets() const {
    ZBSelection targets;
    const ControlList& controls = mControls;
    // The empty test must come first: AllSameType is true for an empty list, and front would then
    // be read.
    if (controls.empty() || !AllSameType() || controls.front()->GetType() != ZBControlType::GRID) {
        targets.mControls = controls;
        return targets;
    }
    for (ZBControl::Ptr grid : controls) {
        // A changed grid has to be laid out before its children are read, or the cells taken would
        // be those of the old layout.
        if (grid->IsChanged())
            grid->UpdateGrid();
        const ZBControl::ChildList& cells = grid->GetChildren();
        // Cells follow in the order of their grids, and the grids themselves are not listed: grids
        // of 4 and 6 cells give 10 targets.
        targets.mControls.insert(targets.mControls.end(), cells.begin(), cells.end());
    }
    return targets;
}
