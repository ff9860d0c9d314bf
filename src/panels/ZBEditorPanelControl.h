#pragma once

// The side panel's "Control" section: the properties every control type has (type, name, tag,
// bounding frame, colour, locked, visible, interactive, background, outline and its style, grab
// focus, pointer priority, corner radius, orientation), shown for the active document's selection
// and edited on all selected controls at once, each edit one undo step. Where the selected
// controls disagree a row shows its fallback: empty texts, opaque black, locked, visible and
// interactive ticked, the other boxes unticked, and no item in a pop-up, so that any item, also
// the first, can be picked for all of them.
//
// The colour chooser previews its colour on the edited controls while its dialog is open (not
// recorded) and records one step, back from the colours before the dialog, when it closes; the
// controls it started on stay its targets even if the selection changes meanwhile. Main thread
// only; without an active document view nothing is shown or edited.

#include "document/ZBCommonProperties.h"
#include "document/ZBSelection.h"
#include "panels/ZBEditorPanelBase.h"
#include "v_base/v_Color.h"

#include <memory>
#include <vector>

namespace v {
class GUICheckbox;
class GUIColorChooser;
class GUILabel;
class GUIPopup;
class GUITextField;
} // namespace v

class ZBEditorPanelControl : public ZBEditorPanelBase {
public:
    using Ptr = v::RefPtr<ZBEditorPanelControl>;

    explicit ZBEditorPanelControl(ZBDocumentViewSource source);
    ~ZBEditorPanelControl() override;

    void Update() override;
    /// Reads the selection through the reader, which other sections showing the same controls
    /// share: a second read of the same controls answers from the first.
    void ShareReader(std::shared_ptr<ZBCommonProperties> reader);

    /// Every widget but the colour chooser: one edit of the sender's property, then Update.
    bool OnEdit(void* sender, v::VoidEventArg& arg);
    /// The chooser's live change and its dialog's close.
    bool OnColorChanged(void* sender, v::VoidEventArg& arg);
    bool OnColorFinished(void* sender, v::VoidEventArg& arg);

private:
    /// One step setting the property on every listed control, when any of them differs.
    template <typename T>
    void RecordChange(const ZBControl::ControlList& controls, const std::string& name, const T& value);

    v::GUIPart<v::GUILabel> mType;
    v::GUIPart<v::GUITextField> mName;
    v::GUIPart<v::GUITextField> mTag;
    v::GUIPart<v::GUIColorChooser> mColor;
    /// The controls of a live colour edit and their colours before it; empty between edits.
    ZBSelection mLiveTargets;
    std::vector<v::ColorRGBA> mSavedColors;
    v::GUIPart<v::GUIStepper<int>> mX, mY, mW, mH;
    v::GUIPart<v::GUICheckbox> mLocked, mVisible, mInteractive, mOutline, mBackground, mGrabFocus;
    v::GUIPart<v::GUIPopup> mOutlineStyle, mPointer;
    v::GUIPart<v::GUIStepper<int>> mCorner;
    v::GUIPart<v::GUIPopup> mOrientation;
    /// The controls the fields show, as of the last Update.
    ZBControl::ControlList mShown;
    /// Asks the reader for the properties the rows show.
    static void AskRows(ZBCommonProperties& reader);
    /// The properties the rows show, read over the selection at each Update; its own until the
    /// panel shares one.
    std::shared_ptr<ZBCommonProperties> mCommon = std::make_shared<ZBCommonProperties>();
};
