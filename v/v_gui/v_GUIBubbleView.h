#pragma once

// Short texts shown as rounded bubbles flowing in rows. A press selects a bubble (yellow) or, on
// empty space, clears the selection; with reordering allowed the primary button drags a bubble to
// another place, the others flowing around where it will land. Releasing Delete or Backspace, or
// choosing "OK" in the menu a secondary click opens, asks for the selected bubble's deletion. The
// view only reports: its owner changes the list in answer to the events. Indexes out of range are
// ignored. Main thread only; nothing fails.

#include "v_events/v_Event.h"
#include "v_gui/v_GUIView.h"

#include <string>
#include <utility>
#include <vector>

namespace v {

class GUILabel;
class GUIMenu;

class GUIBubbleView : public GUIView {
public:
    using Ptr = RefPtr<GUIBubbleView>;

    GUIBubbleView();
    ~GUIBubbleView() override;

    /// The pointer changed the selection.
    Event<VoidEventArg> SelectionChanged;
    /// The user asked for the deletion of the bubble at this index.
    Event<int> DeleteRequested;
    /// A drag moved a bubble from the first index to the second.
    Event<std::pair<int, int>> BubbleMoved;

    /// The primary button drags bubbles.
    void SetReorderable(bool on) { mReorderable = on; }
    bool IsReorderable() const { return mReorderable; }

    void OnPointerDown(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerMove(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerUp(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerCancel(uint32_t id, int32_t button, float x, float y) override;
    bool OnKey(const Display::KeyEventData& key) override;
    void DrawChildren(Graphics2D& g) override;

    /// Replaces the texts in place, adding or removing bubbles at the end. A selection that no
    /// longer names a bubble is cleared (without an event).
    void SetBubbles(const std::vector<std::string>& texts);
    void AddBubble(const std::string& text);
    std::vector<std::string> GetBubbles() const;
    void RemoveAllBubbles();
    void SetBubbleText(int index, const std::string& text);
    /// The bubble's background and the colour it returns to when deselected.
    void SetBubbleColor(int index, const ColorRGBA& colour);
    void SetBubbleTextColor(int index, const ColorRGBA& colour);
    void SetBubbleHeight(float height);
    float GetBubbleHeight() const { return mBubbleHeight; }
    /// Fires nothing; an index past the last bubble is ignored.
    void SetSelectedIndex(int index);
    int GetSelectedIndex() const { return mSelected; }
    /// The dragged bubble's top left within the view, kept inside it.
    glm::vec2 GetDragPosition() const;
    bool IsDragging() const { return mDragged != nullptr; }
    GUILabel* GetBubble(int index) const;
    GUIMenu* GetMenu() const { return const_cast<GUIMenu*>(mMenu.get()); }

private:
    bool OnMenuItemSelected(void* sender, VoidEventArg& arg);
    /// Ends a drag where the bubble is now; answers whether one was running.
    bool EndDrag();

    bool mReorderable = false;
    float mBubbleHeight = 20.0f;
    int mSelected = -1;
    GUIView::Ptr mDragged;
    int mDragStart = -1;
    glm::vec2 mPointer{0.0f, 0.0f};
    glm::vec2 mGrab{0.0f, 0.0f};
    RefPtr<GUIMenu> mMenu;
    Subscription mMenuSubscription;
};

} // namespace v
