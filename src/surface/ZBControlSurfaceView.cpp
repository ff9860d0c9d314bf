/*
 * Draws the active document into an offscreen square texture and shows that texture fitted, turned
 * and optionally filtered inside a GUI view, with a small button that calls the editor toggle.
 * RenderDocument must run first: it settles the orientation, sizes the texture and redraws either
 * all of it or just the rectangles changed since the last revision drawn. DrawContent then puts
 * the texture on the window, while TakeWindowDamage turns the accumulated texture changes into
 * window rectangles. Drawing, damage and pointer mapping each derive their geometry afresh from
 * ComputePlacement with the same frame, document size and orientation, so they agree as long as
 * none of these changes in between. Screenshot borrows the same texture and restores the view's
 * frame and orientation afterwards.
 */
#include "surface/ZBControlSurfaceView.h"

#include "document/ZBDocument.h"
#include "document/ZBDocumentEnvironment.h"
#include "surface/ZBControlRenderer.h"

#include "v_base/v_Align.h"
#include "v_base/v_Role.h"
#include "v_display/v_Display.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_graphics2d/v_TextureUtil.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_render/v_RenderContext.h"
#include "v_render/v_RenderDevice.h"
#include "v_render/v_RenderTarget.h"
#include "v_render/v_Resource.h"
#include "v_render/v_Shader.h"
#include "v_render/v_ShaderBuiltins.h"
#include "v_render/v_Texture.h"
#include "v_render/v_TextureResource.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_Log.h"
#include "v_settings/v_Notification.h"
#include "v_settings/v_NotificationQueue.h"

#include <Poco/Buffer.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The order gives the filter numbers: entry i is loaded into mFilterShaders[i + 1], so filter 1 is
// the first name here and filter 0 stays without a shader.
const char* const kFilterShaderIds[] = {
    "Zub.Internal.Shader.Fragment.Image.Invert",
    "Zub.Internal.Shader.Fragment.Image.Grayscale",
    "Zub.Internal.Shader.Fragment.Image.HighContrast",
};

constexpr int kInitialTextureSide = 2048;
// The render texture never grows past this side, whatever the device allows.
constexpr int kTextureSideCap = 8192;

// ReadPadding reads these by index as top, bottom, left, right, so the order must not change.
// OnConfigNotification searches the same array to recognise a padding change.
const char* const kPaddingKeys[] = {"controlsurface.padding.top", "controlsurface.padding.bottom",
                                    "controlsurface.padding.left", "controlsurface.padding.right"};

int ReadInt(const v::Config* config, const char* key, int def) {
    return config != nullptr ? config->GetInt(key, def) : def;
}

bool ReadBool(const v::Config* config, const char* key, bool def) {
    return config != nullptr ? config->GetBool(key, def) : def;
}

std::string ReadString(const v::Config* config, const char* key, const char* def) {
    return config != nullptr ? config->GetString(key, def) : std::string(def);
}

// The clamp keeps the result a valid index into mFilterShaders: a configured 7 becomes 3, and -1
// becomes 0, which means no filter.
int ReadFilter(const v::Config* config) {
    return std::clamp(ReadInt(config, "controlsurface.filter", 0), 0, 3);
}

// OnPointers compares the click count for equality, so the clamp keeps a configured 0 or 5 from
// asking for a count outside one or two taps.
int ReadTapCount(const v::Config* config) {
    return std::clamp(ReadInt(config, "controlsurface.button.tap", 1), 1, 2);
}

// The smallest power of two not below n (n >= 1).
int NextPowerOfTwo(int n) {
    int side = 1;
    // The second condition stops the doubling at 2^30, before a further shift could overflow an
    // int. For n = 2049 the loop ends at 4096, for n = 2048 at 2048.
    while (side < n && side < (1 << 30))
        side <<= 1;
    return side;
}

// The largest texture side the device of the context allows, capped.
int TextureSideCap(v::RenderContext* context) {
    int cap = kTextureSideCap;
    if (context != nullptr) {
        // A device that reports zero or less is taken as not knowing its limit, and the fixed cap
        // stands alone.
        const int device = context->GetCapabilities().maxTextureSize;
        if (device > 0)
            cap = std::min(cap, device);
    }
    return cap;
}

} // namespace

// Tells DrawContent whether to flip the vertical texture coordinate. rfind with position 0 matches
// only at the start of the name, so this is a prefix test for "GL" or "ES"; without a device the
// answer is false.
bool ZBControlSurfaceView::RenderTexturesBottomUp() {
    v::RenderDevice* device = v::RenderDevice::GetDefaultRenderDevice(false);
    if (device == nullptr)
        return false;
    const std::string& name = device->GetName();
    return name.rfind("GL", 0) == 0 || name.rfind("ES", 0) == 0;
}

// --- The toggle button

ZBControlSurfaceToggleButton::ZBControlSurfaceToggleButton() = default;

void ZBControlSurfaceToggleButton::OnPointers(const std::vector<v::Pointer>& pointers) {
    // With a tap count of 2, the release of the first tap has clickCount 1 and leaves the flag
    // unset; the release of the second sets it.
    if (!pointers.empty() && pointers.front().phase == v::Pointer::UP &&
        pointers.front().clickCount == mTapCount)
        mTapped.store(true);
    // The flag is up only while the base class handles the pointers, so a Pressed handler that
    // runs inside this call can read it through IsTapped. Clearing it afterwards keeps a later
    // state change from passing as a tap.
    v::GUIButton::OnPointers(pointers);
    mTapped.store(false);
}

// --- Construction

ZBControlSurfaceView::ZBControlSurfaceView(const ZBDocumentEnvironment& environment)
    : mLogger(v::GetLogger("zb.ControlSurfaceView")), mEnvironment(environment) {
    poco_debug(mLogger, "CONSTRUCT");

    const v::EmbeddedDocument filters = v::GetApplicationShaderDocument();
    v::Resources& resources = v::Resources::GetInstance();
    // The shader document has to be loaded before CreateShader can find the filters by their ids.
    resources.LoadFromMemory(filters.data, filters.size);
    for (int i = 0; i < 3; ++i)
        mFilterShaders[i + 1].reset(resources.CreateShader(kFilterShaderIds[i]));
    mFilter = ReadFilter(mEnvironment.GetConfig());

    SetFlag(v::GUIViewFlag::TAKES_POINTERS, true);
    SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));

    // The orientation is read before OnActiveDocumentChanged below, which computes a first layout
    // from it.
    ReadOrientation();
    SetLayout(new v::GUILayoutStack());

    mButton = &Add<ZBControlSurfaceToggleButton>();
    mButton->SetTapCount(ReadTapCount(mEnvironment.GetConfig()));
    mButton->SetSize(28.0f, 28.0f);
    mButton->SetFlag(v::GUIViewFlag::ROUNDED, true);
    mButton->SetFlag(v::GUIViewFlag::SHADING, false);
    const v::ColorRGBA clear(0.0f, 0.0f, 0.0f, 0.0f);
    const v::ColorRGBA grey(0.5f, 0.5f, 0.5f, 1.0f);
    // Both background states are clear and both foreground states the same grey, so the button
    // looks alike whether it is on or off.
    mButton->SetBackgroundOff(clear);
    mButton->SetBackgroundOn(clear);
    mButton->SetForegroundColor(grey);
    mButton->SetForegroundOn(grey);
    mButton->UpdateColors();
    if (v::GUILabel* label = mButton->GetLabel()) {
        label->SetText("\xE2\x80\xA2");
        label->SetFontSize(28);
        label->SetPadding(v::GUIInsets{0.0f, 0.0f, 0.0f, 2.0f});
    }
    // These two need the button to exist already: without it the alignment is skipped, and the
    // padding reaches only the view and not the button's opposite margins.
    ReadButtonAlignment();
    ReadPadding();
    mSubscriptions += mButton->Pressed.Connect(this, &ZBControlSurfaceView::OnToggleButton);

    char id[40];
    // The object's own address makes the resource id unique among live views. Sixteen hex digits,
    // the suffix and the terminator take 21 of the 40 bytes.
    std::snprintf(id, sizeof(id), "%016" PRIXPTR ".tmp", reinterpret_cast<uintptr_t>(this));
    mTextureId = id;
    // CreateTexture uses the render target at once, so the target has to be made first.
    mRenderTarget = std::make_unique<v::RenderTarget>();
    CreateTexture(kInitialTextureSide);

    v::VoidEventArg none;
    // Called directly so that a document which is already active is taken up without waiting for a
    // change event.
    OnActiveDocumentChanged(nullptr, none);
    if (v::NotificationQueue* queue = mEnvironment.GetNotificationQueue())
        mSubscriptions += queue->Connect(this, &ZBControlSurfaceView::OnConfigNotification);
}

ZBControlSurfaceView::~ZBControlSurfaceView() {
    poco_debug(mLogger, "DESTRUCT");
    // Subscriptions go first so that no event reaches the view while its members are being torn
    // down. The render target is dropped before the texture because it may still have that texture
    // attached, and the shared resource goes last, once neither refers to it.
    mSubscriptions.Clear();
    mDocumentSubscriptions.Clear();
    mDocument.Set(nullptr);
    mRenderTarget.reset();
    mTexture.reset();
    // The texture's resource goes with the view, so its memory does not outlive it.
    v::Resources::GetInstance().RemoveResource(mTextureId);
}

// --- Settings

void ZBControlSurfaceView::ReadPadding() {
    const v::Config* config = mEnvironment.GetConfig();
    const float top = static_cast<float>(ReadInt(config, kPaddingKeys[0], 0));
    const float bottom = static_cast<float>(ReadInt(config, kPaddingKeys[1], 0));
    const float left = static_cast<float>(ReadInt(config, kPaddingKeys[2], 0));
    const float right = static_cast<float>(ReadInt(config, kPaddingKeys[3], 0));
    SetMargins(top, bottom, left, right);
    // The button keeps to the window's edge while the view is inset.
    if (mButton)
        mButton->SetMargins(-top, -bottom, -left, -right);
}

void ZBControlSurfaceView::ReadButtonAlignment() {
    if (!mButton)
        return;
    const v::Config* config = mEnvironment.GetConfig();
    mButton->SetAlignment(
        v::AlignH::FromString(ReadString(config, "controlsurface.button.position.h", "RIGHT")),
        v::AlignV::FromString(ReadString(config, "controlsurface.button.position.v", "TOP")));
}

void ZBControlSurfaceView::ReadOrientation() {
    const v::Config* config = mEnvironment.GetConfig();
    // In automatic mode mOrientation keeps its old value here; RenderDocument picks the new one
    // when it next draws, since the choice depends on the frame and the document size.
    mOrientationAuto = ReadBool(config, "controlsurface.orientation.auto", false);
    if (!mOrientationAuto)
        mOrientation = v::Orientation::FromString(ReadString(config, "controlsurface.orientation", ""));
}

// The key only selects what to re-read; the value itself comes from the config again, so defaults
// and clamps apply just as at construction. Keys that match no branch are ignored.
void ZBControlSurfaceView::OnConfigNotification(v::ConfigNotification* notification) {
    if (notification == nullptr)
        return;
    const std::string& key = notification->GetKey();
    if (std::find(std::begin(kPaddingKeys), std::end(kPaddingKeys), key) != std::end(kPaddingKeys)) {
        ReadPadding();
    } else if (key == "controlsurface.button.position.h" || key == "controlsurface.button.position.v") {
        ReadButtonAlignment();
    } else if (key == "controlsurface.button.tap") {
        if (mButton)
            mButton->SetTapCount(ReadTapCount(mEnvironment.GetConfig()));
    } else if (key == "controlsurface.orientation" || key == "controlsurface.orientation.auto") {
        ReadOrientation();
    } else if (key == "controlsurface.filter") {
        mFilter = ReadFilter(mEnvironment.GetConfig());
    }
}

// --- Following the document

ZBDocument* ZBControlSurfaceView::GetDocument() const {
    return mDocument.Get();
}

bool ZBControlSurfaceView::OnActiveDocumentChanged(void* /*sender*/, v::VoidEventArg& /*argument*/) {
    ZBDocument* document = mEnvironment.GetActiveDocument();
    mDocument.Set(document);
    // Assigning replaces the previous document's subscriptions, so size changes are followed for
    // the active document alone. Without a document the set is left empty.
    mDocumentSubscriptions = document == nullptr ? v::Subscriptions()
                                                 : v::Subscriptions(document->SizeChanged.Connect(
                                                       this, &ZBControlSurfaceView::OnDocumentSizeChanged));
    UpdateLayout();
    return false;
}

bool ZBControlSurfaceView::OnDocumentSizeChanged(void* /*sender*/, v::VoidEventArg& /*argument*/) {
    UpdateLayout();
    return false;
}

bool ZBControlSurfaceView::OnToggleButton(void* /*sender*/, bool& pressed) {
    // Acts on the change to the unpressed state and only while OnPointers has the tap flag raised,
    // so a state change made by code rather than by a tap does not toggle the editor.
    if (!pressed && mButton && mButton->IsTapped() && mToggleEditor)
        mToggleEditor();
    return true;
}

// --- Placement

ZBControlSurfaceView::Placement ZBControlSurfaceView::ComputePlacement(float viewWidth, float viewHeight,
                                                                       float docWidth, float docHeight,
                                                                       int orientation) {
    // For a quarter turn the document's height runs along the view's width, so the two sides swap
    // before fitting. A 400 x 200 document in an 800 x 600 view gets scale 2 upright, 800 x 400 at
    // offset (0, 100); turned it gets scale 1.5, 300 x 600 at offset (250, 0).
    const bool turned = orientation == v::Orientation::EAST || orientation == v::Orientation::WEST;
    const float a = turned ? docHeight : docWidth;
    const float b = turned ? docWidth : docHeight;
    Placement placement;
    const float s = std::min(viewHeight / b, viewWidth / a);
    // An empty document or view places nothing at scale 0 rather than at an infinite one.
    placement.scale = std::isfinite(s) && s > 0.0f ? s : 0.0f;
    // Sizes round up so that a fractional last row or column is still covered, and offsets round
    // down to whole units. DrawContent relies on whole values here for its cheaper sampling.
    placement.width = std::ceil(placement.scale * a);
    placement.height = std::ceil(placement.scale * b);
    placement.offsetX = std::floor((viewWidth - placement.width) / 2.0f);
    placement.offsetY = std::floor((viewHeight - placement.height) / 2.0f);
    return placement;
}

// Doubles as the test for whether there is anything to show: it fails without a document or
// without a root control, and then leaves both outputs untouched.
bool ZBControlSurfaceView::GetDocumentSize(float& width, float& height) const {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || !document->GetRoot())
        return false;
    const ZBControl::Point size = document->GetSize();
    width = size.x;
    height = size.y;
    return true;
}

// Caches scale and offsets for the current frame. If there is no document the earlier values
// remain, so they mean something only while GetDocumentSize succeeds.
void ZBControlSurfaceView::UpdateLayout() {
    float w = 0.0f;
    float h = 0.0f;
    if (!GetDocumentSize(w, h))
        return;
    const v::Rectangle<float>& frame = GetFrame();
    const Placement placement = ComputePlacement(frame.w, frame.h, w, h, mOrientation);
    mScale = placement.scale;
    mOffsetX = placement.offsetX;
    mOffsetY = placement.offsetY;
}

void ZBControlSurfaceView::OnLayout() {
    UpdateLayout();
}

// Scrolling has no effect, as ComputePlacement fits the whole document into the view and leaves
// nothing outside to scroll to.
void ZBControlSurfaceView::OnScroll(float /*x*/, float /*y*/, float /*dx*/, float /*dy*/) {}

// Converts from GUI coordinates to the view's own, removes the frame and centring offsets, then
// undoes turn and scale. Points beside the picture are not clamped and map outside the document;
// without a document or at scale 0 an empty point is returned.
ZBControl::Point ZBControlSurfaceView::ViewToDocument(float x, float y) const {
    float w = 0.0f;
    float h = 0.0f;
    if (!GetDocumentSize(w, h))
        return {};
    const v::Rectangle<float>& frame = GetFrame();
    const Placement p = ComputePlacement(frame.w, frame.h, w, h, mOrientation);
    if (p.scale <= 0.0f)
        return {};
    const glm::vec2 local = ConvertFromGUI({x, y});
    return MapToDocument(p, mOrientation, local.x - frame.x - p.offsetX, local.y - frame.y - p.offsetY);
}

ZBControl::Point ZBControlSurfaceView::MapToDocument(const Placement& placement, int orientation, float px,
                                                     float py) {
    const float s = placement.scale;
    if (s <= 0.0f)
        return {};
    // Each case inverts the turn made in DrawContent, and the two must change together. With WEST,
    // scale 1.5 and a 300 x 600 placement, the bottom left point (0, 600) gives document (0, 0),
    // and the top right point (300, 0) gives (400, 200).
    switch (orientation) {
    case v::Orientation::EAST:
        return {py / s, (placement.width - px) / s};
    case v::Orientation::SOUTH:
        return {(placement.width - px) / s, (placement.height - py) / s};
    case v::Orientation::WEST:
        return {(placement.height - py) / s, px / s};
    default:
        return {px / s, py / s};
    }
}

// --- Drawing

v::Shader* ZBControlSurfaceView::GetFilterShader(int index) const {
    // Index 0 and anything out of range give null, which DrawContent passes on as no filter
    // shader.
    return index >= 1 && index <= 3 ? mFilterShaders[index].get() : nullptr;
}

int ZBControlSurfaceView::GetTextureSide() const {
    // The width alone is enough because CreateTexture makes the texture square.
    return mTexture ? mTexture->GetWidth() : 0;
}

void ZBControlSurfaceView::CreateTexture(int side) {
    v::Resources& resources = v::Resources::GetInstance();
    // The old texture is detached from the target and released before its resource is removed,
    // because the new resource takes over the same id. The old picture is lost, and RenderDocument
    // attaches the new texture again before drawing.
    mRenderTarget->SetColorTexture(0, nullptr, false);
    mTexture.reset();
    resources.RemoveResource(mTextureId);
    resources.AddTextureResource(mTextureId, 0, v::TextureFormat::RGBA8, side, side, 4, 1, false, 0);
    mTexture.reset(resources.GetTexture2D(mTextureId));
}

void ZBControlSurfaceView::RenderDocument(v::RenderContext* context, v::Graphics2D& graphics) {
    ZBDocument* document = mDocument.Get();
    float w = 0.0f;
    float h = 0.0f;
    if (document == nullptr || context == nullptr || !GetDocumentSize(w, h))
        return;
    const v::Rectangle<float>& frame = GetFrame();
    if (mOrientationAuto) {
        // Compares the fitting scale upright with that after a quarter turn and takes the larger,
        // a tie staying upright. A 400 x 200 document in a 600 x 800 frame fits at 1.5 upright but
        // at 2 turned, so WEST is chosen.
        const float upright = std::min(frame.h / h, frame.w / w);
        const float turned = std::min(frame.h / w, frame.w / h);
        mOrientation = upright >= turned || std::isnan(turned) ? v::Orientation::NORTH : v::Orientation::WEST;
    }
    const Placement placement = ComputePlacement(frame.w, frame.h, w, h, mOrientation);
    // Texels per document unit: the fitting scale times the window's pixels per GUI unit.
    float pixelScale = placement.scale * graphics.GetScale();
    if (!std::isfinite(pixelScale) || pixelScale < 0.0f)
        pixelScale = 0.0f;

    // A document larger than the largest texture is drawn at the largest scale that fits.
    const int cap = TextureSideCap(context);
    // Kept as a double so that a very large product can be compared with the cap before anything
    // is converted to an int.
    double needed = std::ceil(static_cast<double>(pixelScale) * std::max(w, h));
    mRenderScaleRatio = 1.0f;
    if (needed > cap) {
        const float fitted = static_cast<float>(cap) / std::max(w, h);
        if (!mCapWarned) {
            poco_warning_f(
                mLogger,
                "Document of %?d x %?d pixels exceeds the largest render texture (%?d); drawn scaled",
                static_cast<int>(std::ceil(pixelScale * w)), static_cast<int>(std::ceil(pixelScale * h)),
                cap);
            mCapWarned = true;
        }
        // DrawContent and TakeWindowDamage need this ratio to find the reduced picture in the
        // texture. A document 1000 units wide at scale 10 needs 10000 texels; with a cap of 8192
        // it is drawn at 8.192 and the ratio is 0.8192.
        mRenderScaleRatio = pixelScale > 0.0f ? fitted / pixelScale : 1.0f;
        pixelScale = fitted;
        needed = cap;
    } else {
        mCapWarned = false;
    }
    // The texture only grows, so shrinking and enlarging the view does not reallocate it each
    // time. A need of 5000 gives 8192, or 6000 where the device cap is 6000.
    if (needed > GetTextureSide()) {
        const int side = std::min(NextPowerOfTwo(static_cast<int>(needed)), cap);
        poco_debug_f(mLogger, "Extending render texture size to: %?d", side);
        CreateTexture(side);
    }
    const int side = GetTextureSide();
    if (!mTexture || side <= 0)
        return;

    const ZBControl::Ptr root = document->GetRoot();
    const v::ColorRGBA rootColour = root->GetColor();
    ZBControlRenderer& renderer = mRenderer;
    // Fonts are set before the font ids are read below, since those ids are part of the state that
    // decides whether the old picture can be kept.
    renderer.SetFonts(ZBControlFontSource::FontsOf(v::FindRole<const ZBControlFontSource>(&mEnvironment)));
    DrawnState now;
    now.root = root.get();
    now.pixelScale = pixelScale;
    now.side = side;
    now.fonts[0] = renderer.GetFontId(0);
    now.fonts[1] = renderer.GetFontId(1);
    const bool drawable = !root->GetChildren().empty() && pixelScale > 0.0f;
    // A different root, scale, texture side or font calls for a full redraw, and so does a newer
    // revision on the root itself, which the search through its children would not cover.
    bool whole = !now.SamePicture(mDrawn) || root->GetLayoutRevision() > mDrawn.revision;
    if (!whole && drawable) {
        renderer.FindDamage(root->GetChildren(), mDrawn.revision, mDamage);
        // DamagedRects comes last because it fills mDamagedRects as a side effect. When an earlier
        // condition already decides for a whole redraw the list stays stale, and it is then not
        // used. Spilling is checked for both the new and the last drawn state, as the old picture
        // may also reach beyond the changed frames.
        whole = mDamage.whole || (!mDamage.frames.empty() && (mDamage.spills || mDrawn.spills)) ||
                !DamagedRects(pixelScale, side);
        // The changes touch no texel, so the texture still holds. Moving the revision forward
        // keeps them from being looked at again on the next call.
        if (!whole && mDamagedRects.empty()) {
            mDrawn.revision = ZBControl::GetLatestRevision();
            return;
        }
    } else if (!whole) {
        // Nothing to draw over the cleared texture.
        return;
    }
    if (whole) {
        v::TextureUtil::GetInstance().Clear(mTexture.get(), rootColour);
        // Shapes blend their alpha additively (saturating), so an opaque clear stays opaque.
        mTextureOpaque = rootColour.a >= 1.0f;
    }

    mRenderTarget->SetColorTexture(0, mTexture.get(), true);
    context->PushRenderTarget(mRenderTarget.get());
    const std::int32_t* viewport = context->GetViewport();
    // The values are copied out because the pointer may refer to the context's live viewport,
    // which the next call changes.
    const std::int32_t savedViewport[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    context->SetViewport(0, 0, side, side);

    const v::Rectangle<int> savedTarget = graphics.GetViewport();
    const float savedScale = graphics.GetScale();
    graphics.Flush();
    graphics.Begin();
    graphics.SetViewport({0, 0, side, side});
    // The window's scale is already contained in pixelScale, so leaving it set here would apply it
    // twice.
    graphics.SetScale(1.0f);
    if (!drawable) {
        // The clear is the picture.
    } else if (whole) {
        renderer.DrawControls(root->GetChildren(), graphics, pixelScale, {0.0f, 0.0f},
                              v::Rectangle<float>(0.0f, 0.0f, 0.0f, 0.0f));
    } else {
        renderer.RedrawControls(root->GetChildren(), graphics, pixelScale, mDamage.reach, mDamagedRects,
                                rootColour);
    }
    // Flushed while the texture is still the target and its viewport and scale still hold, so that
    // batched shapes end up in the texture and not in the window.
    graphics.Flush();
    graphics.SetViewport(savedTarget);
    graphics.SetScale(savedScale);
    context->SetViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    context->PopRenderTarget();
    // Damage adds up over several renders until TakeWindowDamage collects it, so a window that
    // composes less often than the document is drawn misses nothing.
    if (whole || !drawable)
        mTextureDamageWhole = true;
    else
        mTextureDamage.insert(mTextureDamage.end(), mDamagedRects.begin(), mDamagedRects.end());

    bool spills = mDamage.spills;
    if (whole) {
        // Drawing lays out changed containers: what spills is read from what was drawn.
        spills = false;
        if (drawable) {
            // Revision 0 makes the search consider everything instead of just the latest changes.
            // It overwrites mDamage, so it must come after the drawing that used it.
            renderer.FindDamage(root->GetChildren(), 0, mDamage);
            spills = mDamage.spills;
        }
    }
    mDrawn = now;
    // Read after drawing, so that revisions raised by the layout done while drawing do not count
    // as new damage next time.
    mDrawn.revision = ZBControl::GetLatestRevision();
    mDrawn.spills = spills;
}

// Turns damaged document frames into texel rectangles clipped to the texture. False means there
// are too many to be worthwhile; true with an empty list means that nothing visible changed.
bool ZBControlSurfaceView::DamagedRects(float pixelScale, int side) {
    // Past this many frames one whole redraw costs less than redrawing each.
    constexpr std::size_t kMostRects = 32;
    mDamagedRects.clear();
    if (mDamage.frames.size() > kMostRects)
        return false;
    // The margin covers what is drawn outside a control's frame: a reach in document units, which
    // scales, plus a bleed in pixels, which does not. With a margin of 4 at scale 2, a frame from
    // x = 10 to 30 covers texels 16 to 64.
    const float grow = mDamage.reach * pixelScale + ZBControlRenderer::kBleedPixels;
    const auto edge = [side](float value) {
        return static_cast<int>(std::clamp(value, 0.0f, static_cast<float>(side)));
    };
    for (const v::Rectangle<float>& frame : mDamage.frames) {
        const int x0 = edge(std::floor(frame.x * pixelScale - grow));
        const int y0 = edge(std::floor(frame.y * pixelScale - grow));
        const int x1 = edge(std::ceil((frame.x + frame.w) * pixelScale + grow));
        const int y1 = edge(std::ceil((frame.y + frame.h) * pixelScale + grow));
        // Frames lying wholly outside the texture collapse to no width or height in the clamp and
        // are dropped.
        if (x1 > x0 && y1 > y0)
            mDamagedRects.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    return true;
}

ZBControlSurfaceView::WindowLook
ZBControlSurfaceView::CurrentWindowLook(const v::Graphics2D& graphics) const {
    WindowLook look;
    float w = 0.0f;
    float h = 0.0f;
    // Gathers what the composed picture depends on besides the texels, for comparison with the
    // previous composition. If nothing is shown the remaining fields keep their defaults.
    look.shown = IsVisible() && mTexture && GetDocumentSize(w, h);
    if (!look.shown)
        return look;
    const v::Rectangle<float>& frame = GetFrame();
    const Placement p = ComputePlacement(frame.w, frame.h, w, h, mOrientation);
    const glm::vec2 origin = ConvertToGUI({frame.x + p.offsetX, frame.y + p.offsetY});
    look.content = {origin.x, origin.y, p.width, p.height};
    look.orientation = mOrientation;
    look.filter = mFilter;
    look.opaque = mTextureOpaque;
    look.ratio = mRenderScaleRatio;
    look.graphicsScale = graphics.GetScale();
    look.texture = mTexture.get();
    return look;
}

// Tells whether this view covers every pixel of the rectangle with opaque content, so that
// whatever lies below it there need not be drawn. The test errs towards false: at scale 2 the
// margin is 0.5, so a rectangle starting at x = 10 needs content that starts at 9.5 or earlier.
bool ZBControlSurfaceView::ReplacesBeneath(const v::Graphics2D& graphics,
                                           const v::Rectangle<int>& rect) const {
    const WindowLook look = CurrentWindowLook(graphics);
    const float scale = graphics.GetScale();
    if (!look.shown || !look.opaque || !(scale > 0.0f) || rect.w <= 0 || rect.h <= 0)
        return false;
    // At one pixel a unit the rectangle's pixels are its own; at other scales they are rounded
    // either way, and a pixel's margin keeps each of them whole within the picture.
    const float margin = scale == 1.0f ? 0.0f : 1.0f / scale;
    const v::Rectangle<float>& c = look.content;
    return static_cast<float>(rect.x) - margin >= c.x && static_cast<float>(rect.y) - margin >= c.y &&
           static_cast<float>(rect.x + rect.w) + margin <= c.x + c.w &&
           static_cast<float>(rect.y + rect.h) + margin <= c.y + c.h;
}

// Hands over the damage gathered since the last call and forgets it, so each composition should
// call this once and act on the result. False means the rectangles cannot be relied on and the
// whole view has to be composed again; true with an empty list means nothing changed.
bool ZBControlSurfaceView::TakeWindowDamage(const v::Graphics2D& graphics,
                                            std::vector<v::Rectangle<int>>& rects) {
    // Past this many rectangles the whole window costs less than each one.
    constexpr std::size_t kMostRects = 32;
    // Linear filtering reads the neighbouring texels: a changed texel reaches about one unit
    // around its place.
    constexpr float kFilterReach = 2.0f;
    rects.clear();
    const WindowLook look = CurrentWindowLook(graphics);
    const bool same =
        look.shown && look == mComposedLook && !mTextureDamageWhole && mTextureDamage.size() <= kMostRects;
    // The look is stored and the damage reset even when the answer is false, since the full
    // composition that follows covers it all.
    mComposedLook = look;
    mTextureDamageWhole = false;
    std::vector<v::Rectangle<int>> damage = std::move(mTextureDamage);
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
    mTextureDamage.clear();
    if (!same)
        return false;
    // Texels per unit of the content rectangle, the same factor that DrawContent uses. At graphics
    // scale 2 and ratio 1, texel 100 lies 50 units into the picture.
    const float k = look.graphicsScale * look.ratio;
    if (!(k > 0.0f))
        return false;
    const float contentW = look.content.w;
    const float contentH = look.content.h;
    // A texture point (texels from the document's top left) in the content rectangle, turned as
    // DrawContent turns the texture.
    const auto place = [&](float tx, float ty) -> glm::vec2 {
        const float ux = tx / k;
        const float uy = ty / k;
        switch (look.orientation) {
        case v::Orientation::EAST:
            return {contentW - uy, ux};
        case v::Orientation::SOUTH:
            return {contentW - ux, contentH - uy};
        case v::Orientation::WEST:
            return {uy, contentH - ux};
        default:
            return {ux, uy};
        }
    };
    for (const v::Rectangle<int>& texels : damage) {
        const glm::vec2 a = place(static_cast<float>(texels.x), static_cast<float>(texels.y));
        const glm::vec2 b =
            place(static_cast<float>(texels.x + texels.w), static_cast<float>(texels.y + texels.h));
        // A turn can swap which corner is the smaller, hence the min and max. With EAST, k = 1 and
        // content 300 wide, texels (0, 0, 20, 10) map to corners (300, 0) and (290, 20), which
        // after the margin and clipping give x 288 to 300 and y 0 to 22.
        const float left = std::max(0.0f, std::min(a.x, b.x) - kFilterReach);
        const float top = std::max(0.0f, std::min(a.y, b.y) - kFilterReach);
        const float right = std::min(contentW, std::max(a.x, b.x) + kFilterReach);
        const float bottom = std::min(contentH, std::max(a.y, b.y) + kFilterReach);
        if (right <= left || bottom <= top)
            continue;
        // Rounded outwards so that partly covered units are included.
        const int x0 = static_cast<int>(std::floor(look.content.x + left));
        const int y0 = static_cast<int>(std::floor(look.content.y + top));
        const int x1 = static_cast<int>(std::ceil(look.content.x + right));
        const int y1 = static_cast<int>(std::ceil(look.content.y + bottom));
        rects.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    return true;
}

void ZBControlSurfaceView::DrawContent(v::Graphics2D& graphics) {
    float w = 0.0f;
    float h = 0.0f;
    if (!GetDocumentSize(w, h) || !mTexture)
        return;
    UpdateLayout();
    const v::Rectangle<float>& frame = GetFrame();
    const Placement p = ComputePlacement(frame.w, frame.h, w, h, mOrientation);
    const float side = static_cast<float>(GetTextureSide());
    if (side <= 0.0f || p.scale <= 0.0f)
        return;
    const float k = graphics.GetScale() * mRenderScaleRatio;
    // The picture fills only the top left part of the square texture, so the coordinates stop
    // where it ends: 800 units at k = 1 in a texture of side 2048 reach 0.390625.
    float tu = k * p.width / side;
    float tv = k * p.height / side;
    const bool turned = mOrientation == v::Orientation::EAST || mOrientation == v::Orientation::WEST;
    if (turned)
        std::swap(tu, tv);
    // Texture corners of the document: top-left, top-right, bottom-left, bottom-right.
    glm::vec2 dtl{0.0f, 0.0f}, dtr{tu, 0.0f}, dbl{0.0f, tv}, dbr{tu, tv};
    if (RenderTexturesBottomUp()) {
        for (glm::vec2* c : {&dtl, &dtr, &dbl, &dbr})
            c->y = 1.0f - c->y;
    }
    // Which document corner shows at each corner of the content rectangle.
    glm::vec2 tl = dtl, tr = dtr, bl = dbl, br = dbr;
    // The turn happens purely by assigning texture corners, not by rotating geometry. With WEST
    // the document's top right shows at the top left and its top left at the bottom left, matching
    // MapToDocument and TakeWindowDamage.
    switch (mOrientation) {
    case v::Orientation::EAST:
        tl = dbl, tr = dtl, bl = dbr, br = dtr;
        break;
    case v::Orientation::SOUTH:
        tl = dbr, tr = dbl, bl = dtr, br = dtl;
        break;
    case v::Orientation::WEST:
        tl = dtr, tr = dbr, bl = dtl, br = dbl;
        break;
    default:
        break;
    }
    // Texels that fall one to one on whole pixels are read alike by both filters; the nearest
    // one costs less.
    const glm::vec2 origin = graphics.GetOrigin() + glm::vec2(frame.x + p.offsetX, frame.y + p.offsetY);
    const auto whole = [](float value) { return std::trunc(value) == value; };
    const bool oneToOne = graphics.GetScale() == 1.0f && mRenderScaleRatio == 1.0f && whole(origin.x) &&
                          whole(origin.y) && whole(p.width) && whole(p.height);
    v::SamplerState& sampler = mTexture->GetSamplerState();
    sampler.minFilter = oneToOne ? v::TextureMinFilter::NEAREST : v::TextureMinFilter::LINEAR;
    sampler.magFilter = oneToOne ? v::TextureMagFilter::NEAREST : v::TextureMagFilter::LINEAR;
    const bool blending = graphics.IsBlending();
    // An opaque picture replaces what is below, so blending is switched off for it. The caller's
    // setting is restored after drawing.
    graphics.SetBlending(blending && !mTextureOpaque);
    graphics.PushTranslation();
    // The frame position is applied as a translation and the centring offset in the rectangle
    // below; together they make the origin tested above.
    graphics.Translate({frame.x, frame.y});
    graphics.DrawTexture({p.offsetX, p.offsetY, p.width, p.height}, v::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f),
                         mTexture.get(), tl, tr, bl, br, GetFilterShader(mFilter));
    graphics.PopTranslation();
    graphics.SetBlending(blending);
}

// --- Screenshots

std::vector<uint8_t> ZBControlSurfaceView::Screenshot(float factor, v::Display* display) {
    // Each step checks the one before, so a missing display, GUI or graphics object ends in a
    // single error and an empty result.
    v::GUI* gui = display != nullptr ? display->GetGUI() : nullptr;
    v::Graphics2D* graphics = gui != nullptr ? gui->GetGraphics() : nullptr;
    if (display == nullptr || graphics == nullptr || display->GetRenderContext() == nullptr) {
        poco_error(mLogger, "Cannot take a screenshot without a display");
        return {};
    }
    return Screenshot(factor, display->GetRenderContext(), *graphics, display->GetScale());
}

// Renders the document upright at the given factor and returns tightly packed rows of four bytes
// per pixel, or an empty vector on failure. The picture goes through the view's own texture, which
// therefore holds it until RenderDocument draws again.
std::vector<uint8_t> ZBControlSurfaceView::Screenshot(float factor, v::RenderContext* context,
                                                      v::Graphics2D& graphics, float contentScale) {
    float w = 0.0f;
    float h = 0.0f;
    if (context == nullptr || !GetDocumentSize(w, h))
        return {};
    // Truncated twice, first to whole GUI units and then to whole pixels: a width of 100.5 at
    // factor 2 gives 201 units, and at content scale 1.5 that is 301 pixels.
    const double wd = std::trunc(static_cast<double>(factor) * w);
    const double hd = std::trunc(static_cast<double>(factor) * h);
    const double wp = std::trunc(wd * contentScale);
    const double hp = std::trunc(hd * contentScale);
    const int cap = TextureSideCap(context);
    // Written as a negated conjunction so that NaN, for which every comparison is false, is
    // refused as well. The message clamps its numbers because converting a huge double to int is
    // undefined.
    if (!(wp >= 1.0 && hp >= 1.0 && wp <= cap && hp <= cap)) {
        poco_error_f(mLogger, "Cannot take a screenshot of %?d x %?d pixels (largest side %?d)",
                     static_cast<int>(std::clamp(wp, -1e9, 1e9)), static_cast<int>(std::clamp(hp, -1e9, 1e9)),
                     cap);
        return {};
    }
    const size_t width = static_cast<size_t>(wp);
    const size_t height = static_cast<size_t>(hp);
    std::vector<uint8_t> pixels;
    try {
        // Allocated before any view state is changed, so a failure here has nothing to restore.
        pixels.assign(width * height * 4, 0);
    } catch (const std::bad_alloc&) {
        poco_error_f(mLogger, "Cannot allocate a screenshot of %?d x %?d pixels", width, height);
        return {};
    }

    const v::Rectangle<float> savedFrame = GetFrame();
    const int savedOrientation = mOrientation;
    const bool savedAuto = mOrientationAuto;
    const float savedScale = graphics.GetScale();
    // Resizing the view makes ComputePlacement arrive at the wanted scale. Upright with automatic
    // turning off keeps the picture at width by height, as the copy below expects.
    SetSize(static_cast<float>(wd), static_cast<float>(hd));
    mOrientation = v::Orientation::NORTH;
    mOrientationAuto = false;
    graphics.SetScale(contentScale);
    RenderDocument(context, graphics);
    graphics.SetScale(savedScale);

    bool copied = false;
    if (mTexture && mTexture->GetResource() != nullptr) {
        // The returned buffer is owned here and freed at the end of the block. Its size is checked
        // against the full square before any row is read.
        std::unique_ptr<Poco::Buffer<unsigned char>> data(context->ReadTexture(mTexture->GetResource()));
        const size_t side = static_cast<size_t>(GetTextureSide());
        if (data && width <= side && height <= side && data->size() >= side * side * 4) {
            for (size_t row = 0; row < height; ++row)
                std::memcpy(pixels.data() + row * width * 4, data->begin() + row * side * 4, width * 4);
            copied = true;
        }
    }
    // Restored before the result is checked, so a failed copy also leaves the view as it was.
    SetFrame(savedFrame);
    mOrientation = savedOrientation;
    mOrientationAuto = savedAuto;
    UpdateLayout();
    if (!copied) {
        poco_error(mLogger, "Cannot retrieve texture data from render context!");
        return {};
    }
    return pixels;
}
