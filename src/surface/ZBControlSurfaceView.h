#pragma once

// The play-mode view: shows the active document in CONTROL_SURFACE mode and turns the pointers it
// receives into control behaviour. Main thread only.

#include "model/ZBControl.h"
#include "scriptapi/ZBPointerSource.h"
#include "surface/ZBControlPointerHandler.h"
#include "v/v_Event.h"
#include "v/v_Pointer.h"
#include "v_gui/v_GUIView.h"

#include <cstdint>
#include <map>
#include <vector>

namespace v {
class Graphics2D;
class RenderContext;
} // namespace v

class ZBDocument;

class ZBControlSurfaceView : public v::GUIView, public ZBPointerSource {
public:
    ZBControlSurfaceView();
    ~ZBControlSurfaceView() override;

    // --- Pointer pass
    //
    // Samples are queued as they arrive, latest per pointer id. Once per frame the pass maps them
    // to document coordinates, binds each pointer (in ascending id order) to the topmost
    // interactive control under it, kept while a control or one of its ancestors grabs the focus,
    // and hands each control's samples to ZBControlPointerHandler. The per-control lists stay
    // until the next pass: they are the records scripts read as `pointers`.

    /// Queues the pointer samples for the next update.
    void OnPointers(const std::vector<v::Pointer>& pointers) override;
    /// The per-frame pointer pass.
    void Update();
    /// Forgets every queued and bound pointer; creation times, touch counts and `touch` values
    /// stay.
    void ResetPointers();
    /// Binds the queued samples and dispatches them; nothing (the queue kept) without a document.
    void ProcessPointers();
    /// Drops every binding to the control; it receives no sample for that.
    void ReleaseControlPointers(const ZBControl* control);
    /// The topmost control of the siblings (and their descendants) under the point, given in the
    /// siblings' parent space; hidden controls and their subtrees are skipped, a PAGER searches
    /// only its current page. With interactiveOnly, only interactive controls are found.
    static ZBControl::Ptr FindControlsAt(const ZBControl::ChildList& controls, const ZBControl::Point& point,
                                         bool interactiveOnly);
    /// Whether a point in the control's parent space, inside its frame, hits its visible shape
    /// (the rings of radials and encoders, the disc of radars, the button shapes).
    static bool HitTestShape(const ZBControl& control, const ZBControl::Point& point);
    /// The records of one control's lists of this frame: began, continuing, ended, each newest
    /// first; none for a control without pointers.
    PointerList GetPointers(const ZBControl& control) const override;
    /// The lists of one control in this frame, null when it has none.
    const ZBControlPointerLists* GetControlPointers(const ZBControl& control) const;
    /// The time the pointer was last bound, 0 when unknown.
    double GetPointerCreationTime(int id) const;
    // --- Placement, drawing and screenshots

    /// Draws the active document into the view's texture.
    void RenderDocument(v::RenderContext* context, v::Graphics2D& graphics);
    /// The active document drawn at the factor as RGBA rows; empty when it cannot be read back.
    std::vector<uint8_t> Screenshot(float factor);
    /// Follows a change of the active document.
    bool OnActiveDocumentChanged(void* sender, v::VoidEventArg& argument);

private:
    // --- Pointer pass

    /// Adds a sample with document coordinates to the control's lists, in its parent's space.
    void AddControlPointer(const ZBControl::Ptr& control, const v::Pointer& sample);
    /// The window point in document coordinates.
    ZBControl::Point PointerToDocument(float x, float y) const;

    /// Pointer id -> latest sample, in window coordinates.
    std::map<int, v::Pointer> mPendingPointers;
    ZBPointerCreationTimes mPointerCreationTimes;
    /// Pointer id -> the control it is bound to.
    std::map<int, ZBControl::Ptr> mPointerCaptures;
    ZBControlPointerTable mControlPointers;
    /// Makes the view's lists the records of the pointer handler while the view lives.
    class PlayViewRegistration {
    public:
        explicit PlayViewRegistration(const ZBPointerSource* view) : mView(view) {
            ZBControlPointerHandler::GetInstance().SetPlayView(view);
        }
        ~PlayViewRegistration() {
            ZBControlPointerHandler& handler = ZBControlPointerHandler::GetInstance();
            if (handler.GetPlayView() == mView)
                handler.SetPlayView(nullptr);
        }
        PlayViewRegistration(const PlayViewRegistration&) = delete;
        PlayViewRegistration& operator=(const PlayViewRegistration&) = delete;

    private:
        const ZBPointerSource* mView;
    };
    PlayViewRegistration mPlayViewRegistration{this};

    // --- Placement, drawing and screenshots
};
