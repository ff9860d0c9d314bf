#pragma once

// The play-mode view: shows the active document in CONTROL_SURFACE mode and turns the pointers it
// receives into control behaviour. Main thread only.
//
// The view owns its pointer handler (GetPointerHandler), which its owner's environment answers
// the scripts of the view's documents as their pointer source (ZBPointerSourceOwner), and its renderer, which
// draws texts in the faces its owner hands it. Settings, the queue and the active document come through the
// environment its owner hands it (document/ZBDocumentEnvironment.h).

#include "document/ZBDocumentEnvironment.h"
#include "model/ZBControl.h"
#include "scriptapi/ZBPointerSource.h"
#include "surface/ZBControlPointerHandler.h"
#include "surface/ZBControlRenderer.h"
#include "v_display/v_Pointer.h"
#include "v_events/v_Event.h"
#include "v_events/v_Link.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIView.h"

#include <Poco/Logger.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace v {
class ConfigNotification;
class Graphics2D;
class NotificationQueue;
class RenderContext;
class RenderTarget;
class Shader;
class Texture2D;
} // namespace v

class ZBDocument;

/// The small "•" button of the play-mode view that returns to the editor. It marks the release
/// whose click count equals its tap count (1 or 2) while its Pressed event runs.
class ZBControlSurfaceToggleButton : public v::GUIButton {
public:
    ZBControlSurfaceToggleButton();

    void OnPointers(const std::vector<v::Pointer>& pointers) override;

    void SetTapCount(int count) { mTapCount = count; }
    int GetTapCount() const { return mTapCount; }
    /// True only while the release that completes the taps is being handled.
    bool IsTapped() const { return mTapped.load(); }

private:
    int mTapCount = 1;
    std::atomic<bool> mTapped{false};
};

class ZBControlSurfaceView : public v::GUIView, public ZBPointerSource {
public:
    /// The view reads its settings, the queue and the active document through the environment,
    /// which its owner keeps for the view's life (the application's outlives every window).
    explicit ZBControlSurfaceView(const ZBDocumentEnvironment& environment);
    ~ZBControlSurfaceView() override;

    // --- Pointer pass
    //
    // Samples are queued as they arrive, latest per pointer id; a press keeps its phase until a
    // pass has seen it, and what follows it in the same frame (its release, a next press) waits
    // for the next passes, one step each, so a quick tap is a press and then a release like a
    // slow one. Once per frame the pass maps them to document coordinates, binds each pointer (in ascending
    // id order) to the topmost interactive control under it, kept while a control or one of its ancestors
    // grabs the focus, and hands each control's samples to ZBControlPointerHandler. The per-control lists
    // stay until the next pass: they are the records scripts read as `pointers`.

    /// Queues the pointer samples for the next update.
    void OnPointers(const std::vector<v::Pointer>& pointers) override;
    /// The per-frame pointer pass.
    void Update();
    /// Whether a pointer is queued, deferred to a later pass or holds a control: the passes go on
    /// every turn until none is.
    bool HasPointerWork() const {
        return !mPendingPointers.empty() || !mLaterPointers.empty() || !mPointerCaptures.empty();
    }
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
    /// The pointer behaviour of this view, whose records are this view's lists (nothing in
    /// EDITOR mode): what the view's owner answers its scripts as their pointer source.
    const ZBControlPointerHandler& GetPointerHandler() const { return mPointerHandler; }
    // --- Placement, drawing and screenshots

    /// Where the document lies in the view: `scale` view units per document unit and the content
    /// rectangle (offset, width x height) relative to the view's origin.
    struct Placement {
        float scale = 1.0f;
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };
    /// The placement of a document of docWidth x docHeight fitted into a view of viewWidth x
    /// viewHeight and turned by the orientation (NORTH 0, EAST 1, SOUTH 2, WEST 3).
    static Placement ComputePlacement(float viewWidth, float viewHeight, float docWidth, float docHeight,
                                      int orientation);
    /// The document point at (px, py) relative to the content rectangle's top-left corner.
    /// Whether the render device the program runs on stores render textures bottom-up (the
    /// OpenGL family, whose names begin with "GL" or "ES"): a view drawing one flips its rows.
    static bool RenderTexturesBottomUp();
    static ZBControl::Point MapToDocument(const Placement& placement, int orientation, float px, float py);
    /// The document point under a GUI point (as pointers carry it), with the placement of the current
    /// frame, document size and orientation. Points outside the content map outside the document;
    /// without a document the point is (0, 0).
    ZBControl::Point ViewToDocument(float x, float y) const;

    /// Recomputes the placement from the frame, the document size and the orientation.
    void UpdateLayout();
    void OnLayout() override;
    /// Scrolling does nothing in play mode.
    void OnScroll(float x, float y, float dx, float dy) override;
    /// Draws the render texture into the content rectangle, turned and filtered.
    void DrawContent(v::Graphics2D& graphics) override;

    /// Brings the view's texture up to the active document. The texture keeps what it holds
    /// between calls: when only values (or touches) of drawn controls changed since, only their
    /// frames are drawn anew, each cleared and redrawn with whatever overlaps it; when nothing
    /// changed nothing is drawn. A change of a property or a child list, of a container (a
    /// page switch), of the document, its size or the pixel scale, a control drawn outside its
    /// frame, or many changed frames draw the whole texture.
    void RenderDocument(v::RenderContext* context, v::Graphics2D& graphics);
    /// What the window must show anew of this view since the last call, for a frame that keeps
    /// the rest of the window: the rectangles (GUI space, whole units) over which RenderDocument
    /// redrew parts of the texture, or false when the view's whole picture may have changed (a
    /// whole texture drawn, a new placement, orientation, filter or texture, no document, too many
    /// rectangles, the first call). Each call starts the next count.
    bool TakeWindowDamage(const v::Graphics2D& graphics, std::vector<v::Rectangle<int>>& rects);
    /// Whether drawing the view's picture now replaces every pixel of the rectangle (GUI space,
    /// whole units) whatever lay beneath: the picture is opaque, so drawn without blending, and
    /// covers the rectangle's pixels (at a scale other than one, with a pixel to spare on each
    /// side).
    bool ReplacesBeneath(const v::Graphics2D& graphics, const v::Rectangle<int>& rect) const;
    /// The active document drawn at the factor as RGBA rows, on the application's main display;
    /// empty when it cannot be read back.
    std::vector<uint8_t> Screenshot(float factor, v::Display* display);
    /// The same with the render context, graphics and content scale of a display.
    std::vector<uint8_t> Screenshot(float factor, v::RenderContext* context, v::Graphics2D& graphics,
                                    float contentScale);
    /// Follows a change of the active document.
    bool OnActiveDocumentChanged(void* sender, v::VoidEventArg& argument);
    /// Follows a change of the followed document's size.
    bool OnDocumentSizeChanged(void* sender, v::VoidEventArg& argument);
    /// Follows the control-surface settings.
    void OnConfigNotification(v::ConfigNotification* notification);
    /// A release of the toggle button that completes its taps asks for the editor.
    bool OnToggleButton(void* sender, bool& pressed);
    /// What the toggle button calls to switch to the editor (the application posts its command).
    void SetToggleEditorHandler(std::function<void()> handler) { mToggleEditor = std::move(handler); }

    float GetScale() const { return mScale; }
    float GetOffsetX() const { return mOffsetX; }
    float GetOffsetY() const { return mOffsetY; }
    int GetOrientation() const { return mOrientation; }
    bool IsOrientationAuto() const { return mOrientationAuto; }
    int GetFilter() const { return mFilter; }
    /// The filter shader of an index 1..3; null for 0 and outside.
    v::Shader* GetFilterShader(int index) const;
    v::Texture2D* GetTexture() const { return mTexture.get(); }
    /// The side of the square render texture in pixels.
    int GetTextureSide() const;
    /// The resource id of the render texture: the view's address as 16 hexadecimal digits and ".tmp".
    const std::string& GetTextureId() const { return mTextureId; }
    ZBControlSurfaceToggleButton* GetButton() { return mButton; }
    /// The followed document, or null.
    ZBDocument* GetDocument() const;

private:
    // --- Pointer pass

    /// Adds a sample with document coordinates to the control's lists, in its parent's space.
    void AddControlPointer(const ZBControl::Ptr& control, const v::Pointer& sample);
    /// The window point in document coordinates.
    ZBControl::Point PointerToDocument(float x, float y) const;

    /// Pointer id -> latest sample, in window coordinates.
    std::map<int, v::Pointer> mPendingPointers;
    /// Pointer id -> the samples that arrived after a press or release that no pass has seen yet,
    /// oldest first; the next passes take them one by one. Only ids with a pending sample.
    std::map<int, std::vector<v::Pointer>> mLaterPointers;
    ZBPointerCreationTimes mPointerCreationTimes;
    /// Pointer id -> the control it is bound to.
    std::map<int, ZBControl::Ptr> mPointerCaptures;
    ZBControlPointerTable mControlPointers;
    /// The pointer behaviour of this view's document, answering scripts from this view's lists.
    ZBControlPointerHandler mPointerHandler{this};

    // --- Placement, drawing and screenshots
    /// The document size, or nothing without a followed document.
    bool GetDocumentSize(float& width, float& height) const;
    void ReadPadding();
    void ReadButtonAlignment();
    void ReadOrientation();
    /// Replaces the render texture by one of that side under the same id.
    void CreateTexture(int side);
    /// The texture rectangles (pixels) of the damage's frames grown by their reach and bleed;
    /// false when they are too many to be worth drawing one by one.
    bool DamagedRects(float pixelScale, int side);

    /// What the texture holds: the root's controls with every change up to the revision, drawn
    /// at the pixel scale into a texture of the side with the renderer's fonts. A root of null
    /// means nothing usable.
    struct DrawnState {
        const ZBControl* root = nullptr;
        std::uint64_t revision = 0;
        float pixelScale = 0.0f;
        int side = 0;
        int32_t fonts[2] = {-1, -1};
        /// Whether a control drew outside its frame.
        bool spills = false;
        /// Whether the other state's picture is drawn alike, whatever changed since.
        bool SamePicture(const DrawnState& other) const {
            return root == other.root && pixelScale == other.pixelScale && side == other.side &&
                   fonts[0] == other.fonts[0] && fonts[1] == other.fonts[1];
        }
    };
    DrawnState mDrawn;
    ZBControlRenderer::Damage mDamage;
    std::vector<v::Rectangle<int>> mDamagedRects;

    /// What the view's picture in the window follows besides the texture's pixels.
    struct WindowLook {
        bool shown = false;
        v::Rectangle<float> content;
        int orientation = 0;
        int filter = 0;
        bool opaque = false;
        float ratio = 1.0f;
        float graphicsScale = 1.0f;
        const v::Texture2D* texture = nullptr;
        bool operator==(const WindowLook&) const = default;
    };
    /// The look as DrawContent would draw it now, with the content rectangle in GUI space.
    WindowLook CurrentWindowLook(const v::Graphics2D& graphics) const;
    /// The look of the last TakeWindowDamage.
    WindowLook mComposedLook;
    /// The texture rectangles redrawn since the last TakeWindowDamage, and whether the whole
    /// texture was (which the first call counts as).
    std::vector<v::Rectangle<int>> mTextureDamage;
    bool mTextureDamageWhole = true;

    Poco::Logger& mLogger;
    v::Link<ZBDocument> mDocument;
    float mScale = 1.0f;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    bool mOrientationAuto = false;
    int mOrientation = 0;
    int mFilter = 0;
    /// The drawn pixel scale over the wanted one: below 1 while a document larger than the largest
    /// texture is drawn scaled down.
    float mRenderScaleRatio = 1.0f;
    /// Set once the oversized-document warning was logged, until the document fits again.
    bool mCapWarned = false;
    /// Whether the last rendered texture is opaque (an opaque root colour cleared it): drawn over
    /// the window it then replaces what lies beneath, so it is drawn without blending.
    bool mTextureOpaque = false;
    std::array<std::unique_ptr<v::Shader>, 4> mFilterShaders;
    std::string mTextureId;
    std::unique_ptr<v::Texture2D> mTexture;
    std::unique_ptr<v::RenderTarget> mRenderTarget;
    /// Draws the document into the texture, in the faces the environment answers; what it keeps of
    /// the drawn controls is what this view's damage is found from.
    ZBControlRenderer mRenderer;
    ZBControlSurfaceToggleButton* mButton = nullptr;
    const ZBDocumentEnvironment& mEnvironment;
    std::function<void()> mToggleEditor;
    /// The settings and the button, for the view's life.
    v::Subscriptions mSubscriptions;
    /// The followed document's size; re-assigned when the active document changes.
    v::Subscriptions mDocumentSubscriptions;
};
