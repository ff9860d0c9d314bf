#pragma once

// The editor's view of one document (one per document tab): it carries the editing commands and
// the editor's undo and redo. Every command acts on the view's own document (its current
// container, selection and history) and records exactly one undo step, or nothing at all when its
// precondition fails or nothing would change. Undo and redo which restore the container, page and selection
// recorded in a control group before the history steps. It keeps a weak link to its document, so a closed
// document is simply gone for it. It follows the setting "editor.auto.copy.name" through a handler
// on the application's notification queue (see ZBControlEnvironment; none without one). As a view it
// holds one child, its canvas, which fills it. Main thread only.

#include "document/ZBDocument.h"
#include "document/ZBDocumentLimits.h"
#include "editor/ZBEditorControlSurfaceView.h"
#include "model/ZBControl.h"
#include "model/ZBControlShape.h"
#include "model/ZBControlType.h"
#include "model/ZBGamePadMessageDesc.h"
#include "model/ZBLocalMessageDesc.h"
#include "model/ZBMIDIMessageDesc.h"
#include "model/ZBOSCMessageDesc.h"
#include "v_base/v_Align.h"
#include "v_base/v_Color.h"
#include "v_base/v_RefCounted.h"
#include "v_events/v_Link.h"
#include "v_gui/v_GUIView.h"
#include "v_settings/v_Notification.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace v {
class NotificationQueue;
}
class ZBEditorHost;
class ZBUAControlGroup;

class ZBEditorDocumentView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBEditorDocumentView>;

    /// A view of the document (null: an unlinked view); the copy-name flag is read from the
    /// settings, false when the key is absent. The host (the clipboards, the main window, the side
    /// panel) and its environment (settings, queue, active document) are kept by the caller for the
    /// view's life; a host that is no environment leaves the view without settings and queue.
    ZBEditorDocumentView(const ZBDocument::Ptr& document, ZBEditorHost& host);
    ZBEditorDocumentView(const ZBEditorDocumentView&) = delete;
    ZBEditorDocumentView& operator=(const ZBEditorDocumentView&) = delete;
    ~ZBEditorDocumentView() override;

    /// Takes the newest step of the document's history back: nothing at all when there is none;
    /// otherwise the selection is cleared and, for a control group, its container, page and
    /// selection are restored first.
    void Undo();
    /// Applies the next undone step again, restoring like Undo, except that the selection is not
    /// restored for a group flagged no-restore-on-redo.
    void Redo();

    ZBDocument* GetDocument() const { return mDocument.Get(); }
    /// Moves the view to another document and hands it to the canvas.
    void SetDocument(const ZBDocument::Ptr& document);
    ZBEditorControlSurfaceView& GetCanvas() { return *mCanvas; }
    bool IsCopyName() const { return mCopyName; }
    ZBControl::Point GetCopyContainerSize() const { return mCopyContainerSize; }

    // --- Structure

    /// A new control of the type at the position (the current container's coordinates), on top of
    /// its siblings and then selected alone. A PAGER takes only GROUP pages; controls other than
    /// containers take nothing. The default MIDI and OSC messages follow the settings
    /// "editor.auto.create.midi" and "editor.auto.create.osc" and are made once the control is in
    /// place, so its OSC address sees its parent.
    void InsertNewControl(ZBControlType::Type type, const ZBControl::Point& position);
    /// Removes the selected controls from the current container.
    void Delete();
    /// Deep copies of the selection, in child order, into the control clipboard; local messages
    /// among the copied controls point at the copies. No undo step.
    void Copy();
    /// Copy, then Delete.
    void Cut();
    /// Fresh copies of the clipboard on top of the current container, at the copied positions
    /// (scaled toward the origin when the container is smaller both ways than the one copied
    /// from), renamed when "editor.auto.copy.name" is on, then selected last first. Copies the
    /// container refuses are left out; when it takes none nothing is recorded.
    void Paste();
    /// Re-points the local messages of d (a structural copy of s, which lies in the list S) whose
    /// targets lie inside S at the corresponding controls of D (a copy of S); targets outside S
    /// stay. Recurses into groups and pagers, not into grids.
    static void RemapCopiedLocalMessages(const ZBControl::ControlList& S, const ZBControl::Ptr& s,
                                         const ZBControl::ControlList& D, const ZBControl::Ptr& d);
    /// A new GROUP, where the topmost selected control was, holding the selection at unchanged
    /// on-screen positions; its frame is their bounds grown by 5. Needs two controls.
    void Group();
    /// Replaces each selected container by its children at unchanged on-screen positions. Nothing
    /// when any selected control is not a container.
    void Ungroup();
    /// Gives every selected GRID a new template cell of the type (all selected controls must be
    /// GRIDs). Records a step also when no grid needed a change.
    void SetGridChildType(ZBControlType::Type type);
    /// Page commands of a PAGER; nothing for other controls or pages out of range.
    void AddPage(const ZBControl::Ptr& pager);
    void DeletePage(const ZBControl::Ptr& pager, size_t index);
    void SwapPages(const ZBControl::Ptr& pager, size_t from, size_t to);

    // --- Selection (no undo steps)

    /// Every unlocked child of the current container.
    void SelectAll();
    /// The child after the last selected one, wrapping around; the first child when none is.
    void SelectNext();
    /// The child before the first selected one, wrapping around; the last child when none is.
    void SelectPrevious();
    void ClearSelection();
    /// Shows the control with the id: its container becomes current (a page's PAGER switched to
    /// it) and the control is selected unless it is locked or a page. The root's id makes the root
    /// current with nothing selected.
    void SelectControlByID(const std::string& id);
    /// The selection in the current container's child order, others after; no event.
    void SortSelection();

    // --- Arrangement

    void BringToFront();
    void MoveForward();
    void MoveBackward();
    void SendToBack();
    /// 1 left, 2 centre, 3 right: one control against the container, several against each other.
    void AlignHorizontal(int kind);
    /// 1 top, 2 middle, 3 bottom.
    void AlignVertical(int kind);
    /// 0 horizontal, 1 vertical: even spacing of the centres of three or more controls, the
    /// selection left in centre order.
    void Distribute(int direction);
    void MoveSelectionTo(const ZBControl::Point& point);
    void SetSelectionX(float x);
    void SetSelectionY(float y);
    void SetSelectionWidth(float width);
    void SetSelectionHeight(float height);
    /// One frame per selected control, in selection order.
    void SetSelectionFrames(const std::vector<v::Rectangle<float>>& frames);
    void SetDocumentColor(const v::ColorRGBA& color);
    void SetDocumentRouting(const ZBDocument::RoutingWords& routing);
    void SetDocumentSize(float width, float height);
    /// Zooms so that the current container fits the canvas with 40 units to spare on each side of
    /// the limiting axis, and centres the canvas on it. No undo step.
    void ZoomToFit();

    // --- Properties

    /// The property edits leave alone a listed control that is no longer in the view's document
    /// (an edit that ends after its control was deleted, or its document closed).
    ///
    /// The bool property of the name on every listed control, as one step. Nothing for an empty
    /// list, nor for one control that already has the value; several controls always record a
    /// step.
    void SetBoolProperty(const ZBControl::ControlList& controls, const std::string& name, bool value);
    /// The same for an int property.
    void SetIntProperty(const ZBControl::ControlList& controls, const std::string& name, int32_t value);
    /// The property of the name on every listed control, as one step, recorded when any listed
    /// control (zero default) differs from the value: also an edit to the empty string, clear black
    /// or NONE over controls that disagree. Every control gets an action, also one that already
    /// holds the value.
    void SetStringProperty(const ZBControl::ControlList& controls, const std::string& name,
                           const std::string& text);
    void SetColorProperty(const ZBControl::ControlList& controls, const std::string& name,
                          const v::ColorRGBA& color);
    void SetAlignHProperty(const ZBControl::ControlList& controls, const std::string& name,
                           v::AlignH::Type value);
    void SetAlignVProperty(const ZBControl::ControlList& controls, const std::string& name,
                           v::AlignV::Type value);
    void SetShapeProperty(const ZBControl::ControlList& controls, const std::string& name,
                          ZBControlShape::Type value);
    /// SetIntProperty and SetBoolProperty on the document's own selection.
    void SetSelectionIntProperty(const std::string& name, int32_t value);
    void SetSelectionBoolProperty(const std::string& name, bool value);
    /// One control that need not be selected, as one step; nothing when its value (zero default)
    /// already equals the new one.
    void SetControlStringProperty(const ZBControl::Ptr& control, const std::string& name,
                                  const std::string& text);
    void SetControlColorProperty(const ZBControl::Ptr& control, const std::string& name,
                                 const v::ColorRGBA& color);
    void SetControlBoolProperty(const ZBControl::Ptr& control, const std::string& name, bool value);

    // --- Messages

    void AddMIDIMessage(const v::RefPtr<ZBMIDIMessageDesc>& description);
    void AddOSCMessage(const v::RefPtr<ZBOSCMessageDesc>& description);
    void AddLocalMessage(const v::RefPtr<ZBLocalMessageDesc>& description);
    /// Nothing for a GRID.
    void AddLocalMessageToControl(const ZBControl::Ptr& control,
                                  const v::RefPtr<ZBLocalMessageDesc>& description);
    void AddGamePadMessage(const v::RefPtr<ZBGamePadMessageDesc>& description);
    void AddGamePadMessageToControl(const ZBControl::Ptr& control,
                                    const v::RefPtr<ZBGamePadMessageDesc>& description);
    /// Gives the listed description new contents in place; nothing when they are equal.
    void ChangeMIDIMessage(const v::RefPtr<ZBMIDIMessageDesc>& live, const ZBMIDIMessageDesc& content);
    void ReplaceMIDIMessage(const ZBControl::Ptr& control, const v::RefPtr<ZBMIDIMessageDesc>& live,
                            const ZBMIDIMessageDesc& content);
    void ChangeOSCMessage(const v::RefPtr<ZBOSCMessageDesc>& live, const ZBOSCMessageDesc& content);
    void ReplaceOSCMessage(const ZBControl::Ptr& control, const v::RefPtr<ZBOSCMessageDesc>& live,
                           const ZBOSCMessageDesc& content);
    void ChangeLocalMessage(const v::RefPtr<ZBLocalMessageDesc>& live, const ZBLocalMessageDesc& content);
    void ReplaceLocalMessage(const ZBControl::Ptr& control, const v::RefPtr<ZBLocalMessageDesc>& live,
                             const ZBLocalMessageDesc& content);
    /// Ends the document's pending pick of a local message's target with the control picked on the
    /// canvas (null: cancelled): the message, aimed at it, is one step of its control; the message
    /// object stays the one its editors show.
    void CompleteLocalMessagePick(const ZBControl::Ptr& picked);
    void ChangeGamePadMessage(const v::RefPtr<ZBGamePadMessageDesc>& live,
                              const ZBGamePadMessageDesc& content);
    void ReplaceGamePadMessage(const ZBControl::Ptr& control, const v::RefPtr<ZBGamePadMessageDesc>& live,
                               const ZBGamePadMessageDesc& content);
    /// Nothing for an index beyond the list.
    void RemoveMIDIMessage(size_t index);
    void RemoveOSCMessage(size_t index);
    void RemoveLocalMessage(size_t index);
    void RemoveLocalMessageFromControl(const ZBControl::Ptr& control, size_t index);
    void RemoveGamePadMessage(size_t index);
    void RemoveGamePadMessageFromControl(const ZBControl::Ptr& control, size_t index);
    /// Takes the message at from out and puts it in at to; nothing for equal or out-of-range
    /// indices.
    void SwapMIDIMessages(const ZBControl::Ptr& control, size_t from, size_t to);
    void SwapOSCMessages(const ZBControl::Ptr& control, size_t from, size_t to);
    void SwapLocalMessages(const ZBControl::Ptr& control, size_t from, size_t to);
    void SwapGamePadMessages(const ZBControl::Ptr& control, size_t from, size_t to);

    /// Message kinds of the clipboard commands: 0 all four, 1 MIDI, 2 OSC, 3 local, 4 gamepad;
    /// other values none.
    void CopyMessages(int kind);
    void CutMessages(int kind);
    void DeleteMessages(int kind);
    void PasteMessages(int kind);

    // --- Values (the value must exist on the control)

    void SetValueCurrent(const ZBControl::Ptr& control, const std::string& name, const std::string& text);
    void SetValueDefault(const ZBControl::Ptr& control, const std::string& name, const std::string& text);
    void SetValueLocked(const ZBControl::Ptr& control, const std::string& name, bool locked);
    void SetValueLockedDefaultCurrent(const ZBControl::Ptr& control, const std::string& name, bool locked);
    void SetValuePullDefault(const ZBControl::Ptr& control, const std::string& name, int32_t pull);

    // --- Shared scripts

    /// An empty shared script named "Shared Script n", n the first free number from the count
    /// plus one.
    void AddScriptInclude();
    void DeleteScriptInclude(size_t index);
    /// Refuses an empty name and one that another shared script has, with an error dialog and a
    /// rebuilt panel.
    void RenameScriptInclude(const ZBScriptInclude::Ptr& include, const std::string& name);
    void SetScriptIncludeSource(const ZBScriptInclude::Ptr& include, const std::string& source);
    void SwapScriptIncludes(size_t from, size_t to);

    /// Follows "editor.auto.copy.name"; other keys are ignored.
    void OnConfigNotification(v::ConfigNotification* notification);

    // --- List orderings (in place; controls with equal keys end in any order)

    /// By position in the reference list; controls absent from it after all present ones.
    static void SortByChildOrder(ZBControl::ControlList& list, const ZBControl::ControlList& reference);
    /// By the horizontal centre of the frame.
    static void SortByCenterX(ZBControl::ControlList& list);
    /// By the vertical centre of the frame.
    static void SortByCenterY(ZBControl::ControlList& list);

private:
    enum class Direction { UNDO, REDO };
    void Step(Direction direction);

    /// A new control group recording the document's editing context now.
    v::RefPtr<ZBUAControlGroup> MakeGroup(ZBDocument& document, bool noRestoreOnRedo) const;
    /// Pushes the group when it holds an action; answers whether it did.
    static bool PushIfAny(ZBDocument& document, const v::RefPtr<ZBUAControlGroup>& group);
    /// Applies one control action, then records it alone in a group of the context after it.
    void RecordAction(ZBDocument& document, v::UndoableAction::Ptr action);
    /// RecordAction for an action that adds to the document (a page, a message): past the
    /// document's limits it is taken back and refused as KeepsLimits says.
    void RecordGrowingAction(ZBDocument& document, v::UndoableAction::Ptr action);
    /// RecordAction for an action that changes only texts (a property, a message's parts): one
    /// that takes the saved text past its limit is taken back and refused as KeepsTextLimits says.
    void RecordTextAction(ZBDocument& document, v::UndoableAction::Ptr action,
                          const std::optional<ZBDocumentLimits::Growth>& grown = std::nullopt);
    /// What a text step may add, made or taken back, with the controls' latest revision before it.
    struct TextStep {
        ZBDocumentLimits::Growth grown;
        std::uint64_t since = 0;
    };
    /// Whether the applied step left the document within its limits where it grew (the tally
    /// before it given), its saved text included. If not, the step is undone and the error
    /// dialog says which limit.
    bool KeepsLimits(ZBDocument& document, const ZBDocumentLimits::Tally& before, v::UndoableAction& applied);
    /// KeepsLimits for a step that changed only texts, by at most the growth when it is known.
    bool KeepsTextLimits(ZBDocument& document, v::UndoableAction& applied,
                         const std::optional<TextStep>& step = std::nullopt);
    /// Whether the refusal is empty; if not, the applied step is undone and the error dialog
    /// shows the refusal.
    bool Accepts(v::UndoableAction& applied, const std::string& refusal);
    /// Applies one document action and records it alone; past the saved text's limit (a shared
    /// script) it is taken back and refused as KeepsTextLimits says.
    void RecordDocumentAction(ZBDocument& document, v::UndoableAction::Ptr action);
    /// The first selected control, null when nothing is selected.
    ZBControl::Ptr FirstSelected() const;
    /// Gives the selection a new order of its controls without firing its event.
    static void ReorderSelection(ZBSelection& selection, const ZBControl::ControlList& controls);
    /// Replaces the selection by one child of the current container.
    void SelectOnly(const ZBControl::Ptr& control);
    /// Following or preceding child of the current container, wrapping around.
    void SelectNeighbour(bool next);
    /// A focused text field or text area of the main window loses and regains the focus, which
    /// commits its pending edit.
    void CommitFocusedText();
    /// The selection to the front (the end of the child list) or the back, in one step.
    void MoveBlock(bool toFront);
    void Align(int kind, bool vertical);
    void SetSelectionExtent(float length, bool vertical);
    /// Which lists a property edit records for.
    enum class Recording {
        /// Several controls always; one only when it differs from the value.
        SEVERAL_ALWAYS,
        /// When any listed control differs from the value.
        ANY_DIFFERS,
    };
    /// Whether the control is in the view's document: a control deleted meanwhile, or one of
    /// another document, is not.
    bool Holds(const ZBControl& control) const;
    template <typename T>
    void RecordProperty(const ZBControl::ControlList& controls, const std::string& name, const T& value,
                        Recording recording);
    template <typename T>
    void RecordControlProperty(const ZBControl::Ptr& control, const std::string& name, const T& value);
    template <typename Kind>
    void AddMessage(const ZBControl::Ptr& control, const v::RefPtr<typename Kind::Description>& description);
    template <typename Kind>
    void ChangeMessage(const ZBControl::Ptr& control, const v::RefPtr<typename Kind::Description>& live,
                       const typename Kind::Description& content);
    template <typename Kind>
    void RemoveMessage(const ZBControl::Ptr& control, size_t index);
    template <typename Kind>
    void SwapMessages(const ZBControl::Ptr& control, size_t from, size_t to);

    ZBEditorHost& mHost;
    v::Link<ZBDocument> mDocument;
    /// The only child; the view's child list holds it.
    ZBEditorControlSurfaceView* mCanvas = nullptr;
    ZBControl::Point mCopyContainerSize;
    bool mCopyName = true;
    v::Subscription mConfigSubscription;
};
