#pragma once

// The node of the retained-mode view tree. A view owns its children (one reference each) and its
// layout, keeps a frame in its parent's content space, six colours, the sizing and alignment its
// parent's layout reads, a scale, eighteen flag bits and a free-form property map. It draws itself
// through v::Graphics2D and receives pointer, scroll, key, text and focus calls from the GUI root.
// Setters compare before they store and only invalidate layouts; layouts run when the tree is laid
// out or drawn. Main thread only, no locking.

#include "v_base/v_Color.h"
#include "v_base/v_GUISizing.h"
#include "v_base/v_Rectangle.h"
#include "v_base/v_RefCounted.h"
#include "v_display/v_Display.h"
#include "v_display/v_Pointer.h"
#include "v_events/v_Event.h"
#include "v_events/v_Link.h"

#include <Poco/Dynamic/Var.h>
#include <glm/vec2.hpp>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace v {

class GUI;
class GUIContext;
class GUILayout;
class GUIView;
class Graphics2D;
class RenderContext;
class Texture2D;

/// What a view link points at. Each view makes one when it is first linked to and destroys it
/// first thing in the view base's destructor, so every link to the view is empty before the view
/// lets go of its children and its memory is freed.
class GUIViewLinkTarget : public LinkTarget<GUIViewLinkTarget> {
public:
    explicit GUIViewLinkTarget(GUIView* view) : mView(view) {}
    GUIView* GetView() const { return mView; }

private:
    GUIView* mView;
};

/// The flag bits of a view.
struct GUIViewFlag {
    enum Type {
        VISIBLE = 0,           // drawn, laid out, hit-testable
        ENABLED = 1,           // hit-testable; background at full alpha (half when clear)
        OUTLINE = 2,           // the outline colour is stroked around the frame
        ROUNDED = 3,           // background, outline and highlights use corner radius 3
        SHADING = 4,           // a vertical gradient over the view
        SHADING_REVERSED = 5,  // the gradient runs the other way
        HIGHLIGHT = 6,         // the highlight colour is filled over the view
        HIGHLIGHT_OUTLINE = 7, // the highlight outline colour is stroked around the frame
        CLIP = 8,              // content and children are clipped to the frame
        TAKES_POINTERS = 9,    // found by the GUI's pointer hit test
        TAKES_SCROLL = 10,     // found by the GUI's scroll hit test
        FOCUSABLE = 11,        // the GUI accepts it as the focused view
        KEYBOARD_FOCUS = 12,   // when focused, receives text input and takes part in Tab navigation
        HOVER_TRACKING = 13,   // found by the GUI's hover hit test
        HOVER_COLOR = 14,      // drawn with the hover colour while hovered
        TAB_SCOPE = 15,        // Tab navigation stays inside the nearest ancestor with this bit
        USER_16 = 16,          // stored only
        USER_17 = 17,          // stored only
        COUNT = 18,            // as a hit-test flag: any view
    };
};

class GUIView : public RefCounted {
public:
    using Ptr = RefPtr<GUIView>;
    using PropertyMap = std::unordered_map<std::string, Poco::Dynamic::Var>;

    /// Frame {0, 0, 100, 10}, background from "default.background".
    GUIView();
    GUIView(const Rectangle<float>& frame, const ColorRGBA& background);
    ~GUIView() override;

    GUIView(const GUIView&) = delete;
    GUIView& operator=(const GUIView&) = delete;

    /// Free-form data of the view's owner; keys compared byte for byte.
    PropertyMap Properties;
    /// Raised with the view as sender when its frame changes size or place through SetFrame,
    /// SetSize, SetWidth, SetHeight, SetScale or an animation.
    Event<VoidEventArg> FrameChanged;

    // --- Virtual operations

    /// Sets or clears one flag bit; a bit outside 0..17 throws std::out_of_range.
    virtual void SetFlag(int bit, bool on);
    /// The topmost enabled, visible view at the point (parent's content space) whose flag bit is
    /// set (GUIViewFlag::COUNT: any view). Children are asked first, last to first, even when the
    /// point lies outside this view. A flag above 18 throws std::out_of_range.
    virtual GUIView* HitTest(const glm::vec2& point, int flag);
    virtual bool IsPopup() const { return false; }
    /// Hands each pointer to the slot of its phase.
    virtual void OnPointers(const std::vector<Pointer>& pointers);
    // Pointer and scroll positions are in GUI space.
    virtual void OnPointerDown(uint32_t /*id*/, int32_t /*button*/, float /*x*/, float /*y*/) {}
    virtual void OnPointerStationary(uint32_t /*id*/, int32_t /*button*/, float /*x*/, float /*y*/) {}
    virtual void OnPointerMove(uint32_t /*id*/, int32_t /*button*/, float /*x*/, float /*y*/) {}
    virtual void OnPointerUp(uint32_t /*id*/, int32_t /*button*/, float /*x*/, float /*y*/) {}
    virtual void OnPointerCancel(uint32_t /*id*/, int32_t /*button*/, float /*x*/, float /*y*/) {}
    virtual void OnScroll(float /*x*/, float /*y*/, float /*dx*/, float /*dy*/) {}
    virtual void OnHoverBegin() {}
    virtual void OnHoverEnd() {}
    /// The view left its parent, or a modal view was closed.
    virtual void OnRemoved() {}
    /// The view joined a parent, or became the modal view.
    virtual void OnAdded() {}
    /// The layout has just arranged the children.
    virtual void OnLayout() {}
    virtual bool OnKey(const Display::KeyEventData& /*key*/) { return false; }
    virtual void OnTextInput(const std::string& /*text*/) {}
    virtual void OnTextEdit(const Display::TextEditEventData& /*edit*/, int32_t /*cursor*/,
                            int32_t /*length*/) {}
    virtual void OnFocus() {}
    virtual void OnUnfocus() {}
    /// Lays out if needed, then draws background, content, children, shading, outline and
    /// highlights, in the parent's content space.
    virtual void Draw(Graphics2D& g);
    /// The widgets' hook between the background and the children.
    virtual void DrawContent(Graphics2D& /*g*/) {}
    /// Draws the children in this view's content space.
    virtual void DrawChildren(Graphics2D& g);
    /// Scales frame and margins by s / current scale, then passes s to the children and the
    /// layout in every case. A scale of 0 or less, or not finite, is ignored with a log line.
    virtual void SetScale(float scale);

    // --- Tree

    /// Makes a child of type T from the arguments and links it at the end: the parent owns it and
    /// the caller gets it to set up. How a view builds its own tree.
    template <class T, class... A>
    T& Add(A&&... arguments) {
        return MakeChild<T>(
            mChildren.size(), [](T&) {}, std::forward<A>(arguments)...);
    }
    /// Like Add, but build sets the child up before it is linked. Linking gives a child its parent's
    /// scale, so sizes, places and margins set here are unscaled ones, scaled with the child as a
    /// view made elsewhere is; set after Add, they would be taken as already scaled. For children
    /// added once the parent may be scaled (anywhere but the parent's own constructor).
    template <class T, class Build, class... A>
    T& AddBuilt(Build&& build, A&&... arguments) {
        return MakeChild<T>(mChildren.size(), std::forward<Build>(build), std::forward<A>(arguments)...);
    }
    /// Like Add, but the child goes before every other child.
    template <class T, class... A>
    T& AddFirst(A&&... arguments) {
        return MakeChild<T>(
            0, [](T&) {}, std::forward<A>(arguments)...);
    }
    /// Like Add, but the child goes before position index (at the end when past it).
    template <class T, class... A>
    T& Insert(std::size_t index, A&&... arguments) {
        return MakeChild<T>(
            index, [](T&) {}, std::forward<A>(arguments)...);
    }

    /// Links a child made elsewhere at the end; the parent takes a reference of its own. A child
    /// that already has a parent is left there (logged).
    void AddView(GUIView* child);
    void AddViewFirst(GUIView* child);
    /// Links a child before position index; an index at or past the end appends.
    void InsertView(std::size_t index, GUIView* child);
    /// Unlinks a direct child; the child may be destroyed here. Nothing for a non-child.
    void RemoveView(GUIView* child);
    void RemoveViewAt(std::size_t index);
    void RemoveAllViews();
    /// Puts the children in the given order, which must hold each child exactly once; any other
    /// sequence changes nothing and answers false. Nobody is added, removed or notified.
    bool ReorderViews(const std::vector<GUIView*>& order);
    /// The first direct child of that name, or null.
    GUIView* FindView(const std::string& name) const;
    /// The child's position among the direct children, or -1.
    int IndexOfView(const GUIView* child) const;
    /// Appends every descendant (never this view) whose properties hold the key, depth first.
    void CollectViewsWithProperty(std::vector<GUIView*>& out, const std::string& key) const;
    /// The GUI at the root of the tree, or null when the root is not a GUI.
    GUI* GetGUI() const;
    /// The GUI that shows this view: the GUI at the root of its tree, or the GUI whose modal view
    /// or popups hold it. Null while no GUI shows the view (it was never added, or it was removed,
    /// or its modal view was closed).
    GUI* GetShowingGUI() const;
    /// The application context of the GUI that shows this view (GetShowingGUI); null while no GUI
    /// shows it or that GUI carries none.
    GUIContext* GetGUIContext() const;
    /// True when this view and every ancestor are visible.
    bool IsVisibleInTree() const;
    GUIView* GetParent() const { return mParent; }
    const std::vector<GUIView*>& GetChildren() const { return mChildren; }
    std::size_t GetChildCount() const { return mChildren.size(); }
    GUIView* GetChild(std::size_t index) const {
        return index < mChildren.size() ? mChildren[index] : nullptr;
    }

    // --- Coordinates

    /// From the space this view's frame lives in to GUI space (adds the ancestors' origins).
    glm::vec2 ConvertToGUI(const glm::vec2& point) const;
    glm::vec2 ConvertFromGUI(const glm::vec2& point) const;
    /// From the parent's content space to this view's content space.
    glm::vec2 ConvertToLocal(const glm::vec2& point) const;
    glm::vec2 ConvertFromLocal(const glm::vec2& point) const;

    // --- Geometry and layout hints

    void SetFrame(const Rectangle<float>& frame);
    void SetPosition(const glm::vec2& position);
    void SetX(float x);
    void SetY(float y);
    void SetSize(float w, float h);
    void SetWidth(float w);
    void SetHeight(float h);
    void SetMargins(float top, float bottom, float left, float right);
    void SetSizing(int32_t widthMode, int32_t heightMode, float widthWeight, float heightWeight);
    void SetAlignment(int32_t horizontal, int32_t vertical);
    /// Adopts the caller's reference to the layout, releases the old one and invalidates the new.
    void SetLayout(GUILayout* layout);
    /// Lays out the visible subtree where invalid, children first.
    void LayoutIfNeeded();
    /// Invalidates this view's layout and its parent's.
    void InvalidateLayouts();

    const Rectangle<float>& GetFrame() const { return mFrame; }
    const GUIInsets& GetMargins() const { return mMargins; }
    const GUISizing& GetSizing() const { return mSizing; }
    const GUIAlign& GetAlignment() const { return mAlignment; }
    GUILayout* GetLayout() const { return mLayout; }
    float GetScale() const { return mScale; }

    // --- Flags

    void SetVisible(bool visible);
    /// Sets the enabled bit on this view and, through SetFlag, on every view of the subtree.
    void SetEnabled(bool enabled);
    /// The bits a new view has, keeping the highlight bits 6 and 7.
    void ResetFlags();
    bool GetFlag(int bit) const;
    bool IsVisible() const { return mFlags.test(GUIViewFlag::VISIBLE); }
    bool IsEnabled() const { return mFlags.test(GUIViewFlag::ENABLED); }
    const std::bitset<GUIViewFlag::COUNT>& GetFlags() const { return mFlags; }

    // --- Plain fields

    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }
    const ColorRGBA& GetBackgroundColor() const { return mBackground; }
    void SetBackgroundColor(const ColorRGBA& c) { mBackground = c; }
    const ColorRGBA& GetForegroundColor() const { return mForeground; }
    void SetForegroundColor(const ColorRGBA& c) { mForeground = c; }
    const ColorRGBA& GetHoverColor() const { return mHover; }
    void SetHoverColor(const ColorRGBA& c) { mHover = c; }
    const ColorRGBA& GetOutlineColor() const { return mOutline; }
    void SetOutlineColor(const ColorRGBA& c) { mOutline = c; }
    const ColorRGBA& GetHighlightColor() const { return mHighlight; }
    void SetHighlightColor(const ColorRGBA& c) { mHighlight = c; }
    const ColorRGBA& GetHighlightOutlineColor() const { return mHighlightOutline; }
    void SetHighlightOutlineColor(const ColorRGBA& c) { mHighlightOutline = c; }

    /// Stores a frame, fires FrameChanged and invalidates both layouts when it differs; used by
    /// the animator, which moves views without going through the setters' split by component.
    void ChangeFrame(const Rectangle<float>& frame);

    /// The target of the links to this view (see GUIViewLink), made on first use.
    GUIViewLinkTarget* GetLinkTarget();

private:
    friend class GUI;
    friend void RenderToTexture(GUIView* view, Texture2D* texture, bool fit, RenderContext* context,
                                Graphics2D* g);

    /// Stores a frame and fires FrameChanged when it differs, without touching any layout.
    void SwapFrameForDrawing(const Rectangle<float>& frame);
    void Link(std::size_t index, GUIView* child);
    void Unlink(std::size_t index);
    template <class T, class Build, class... A>
    T& MakeChild(std::size_t index, Build&& build, A&&... arguments) {
        static_assert(std::is_base_of_v<GUIView, T>, "a child is a view");
        RefPtr<T> child(new T(std::forward<A>(arguments)...)); // the one reference until linked
        std::forward<Build>(build)(*child.get());
        Link(std::min(index, mChildren.size()), child.get());
        return *child.get();
    }
    void InvalidateOwnLayout();
    void InvalidateParentLayout();
    void Reposition(float x, float y);
    void CollectInto(std::vector<GUIView*>& out, const std::string& key) const;

    Rectangle<float> mFrame{0.0f, 0.0f, 100.0f, 10.0f};
    GUIView* mParent = nullptr;
    /// The GUI that shows this view outside its tree: set on its modal view while shown and on
    /// its popup root, cleared before that GUI lets go of them.
    GUI* mShownBy = nullptr;
    std::vector<GUIView*> mChildren;
    std::string mName;
    ColorRGBA mBackground;
    ColorRGBA mForeground;
    ColorRGBA mHover;
    ColorRGBA mOutline;
    ColorRGBA mHighlight;
    ColorRGBA mHighlightOutline;
    GUILayout* mLayout = nullptr;
    GUIInsets mMargins;
    GUISizing mSizing;
    GUIAlign mAlignment;
    float mScale = 1.0f;
    std::bitset<GUIViewFlag::COUNT> mFlags;
    std::unique_ptr<GUIViewLinkTarget> mLinkTarget;
};

/// A view's reference to another view that it does not own and that may die first (a popup's
/// owner, a header's list). It never keeps the view alive and reads null from the moment the view
/// starts to be destroyed; every use checks it.
template <class T>
class GUIViewLink {
public:
    GUIViewLink() = default;
    explicit GUIViewLink(T* view) { Set(view); }

    void Set(T* view) { mLink.Set(view != nullptr ? static_cast<GUIView*>(view)->GetLinkTarget() : nullptr); }
    GUIViewLink& operator=(T* view) {
        Set(view);
        return *this;
    }
    /// The view, or null once it has died (or was never set).
    T* Get() const {
        const GUIViewLinkTarget* target = mLink.Get();
        return target != nullptr ? static_cast<T*>(target->GetView()) : nullptr;
    }
    explicit operator bool() const { return Get() != nullptr; }

private:
    v::Link<GUIViewLinkTarget> mLink;
};

/// A widget's counted reference to one of its own parts: a child or deeper descendant that it
/// made or was given. The part lives at least as long as the widget holds it, also when someone
/// else takes it out of the tree. Assigning takes a reference of its own, so a creator still
/// releases the one it got from new.
template <class T>
class GUIPart {
public:
    GUIPart() = default;
    explicit GUIPart(T* view) : mView(view, true) {}

    GUIPart& operator=(T* view) {
        mView.assign(view, true);
        return *this;
    }
    T* Get() const { return const_cast<T*>(mView.get()); }
    T* operator->() const { return Get(); }
    operator T*() const { return Get(); }

private:
    RefPtr<T> mView;
};

/// An event handler that reaches its view through a view link: once the view has died the handler
/// does nothing. For a view subscribed to an event of a view that may outlive it.
template <class C, class T>
class GUIViewEventHandler : public AbstractEventHandler<T> {
public:
    using Method = bool (C::*)(void* sender, T& payload);

    GUIViewEventHandler(C* view, Method method) : mView(view), mMethod(method) {}

    bool Invoke(void* sender, T& payload) const override {
        C* view = mView.Get();
        if (view == nullptr || mMethod == nullptr)
            return false;
        return (view->*mMethod)(sender, payload);
    }
    bool Equals(const AbstractEventHandler<T>& other) const override {
        const auto* handler = dynamic_cast<const GUIViewEventHandler*>(&other);
        return handler != nullptr && handler->mView.Get() == mView.Get() && handler->mMethod == mMethod;
    }
    AbstractEventHandler<T>* Clone() const override { return new GUIViewEventHandler(*this); }

private:
    GUIViewLink<C> mView;
    Method mMethod;
};

/// Draws a view tree into a texture through the render context (null: the current display's)
/// and the drawing context (null: the one of the current display's GUI): with fit, the view is
/// drawn at {0, 0, texture width, texture height} as if it had no parent and gets its frame back
/// afterwards. The contexts' viewports, the drawing scale and the render target are restored.
/// A null view or texture, or no context to draw with, draws nothing.
void RenderToTexture(GUIView* view, Texture2D* texture, bool fit, RenderContext* context, Graphics2D* g);

} // namespace v
