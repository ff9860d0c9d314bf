#pragma once

// A tab panel shows one of several content views and a bar of tab buttons to choose it. The tab
// bar is a row of toggle buttons that scrolls, animated, when the tabs do not fit, with a back and
// a forward scroll button that repeat while held (after 300 ms, then every 80 ms, on the
// monotonic clock v::GetMicros). It reports clicks and close requests (a middle-button click) by
// index; the panel keeps its content views in the same order as the buttons, with one selected
// index. Events are immediate: handlers run inside the pointer handling. Out-of-range indexes make
// getters return null, false or empty text and setters do nothing; nothing fails. Main thread
// only.

#include "v_base/v_Color.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIView.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace v {

class GUIStandardIcon;

/// A tab: a toggle button with a centred title whose middle-button click asks to close the tab.
class GUITabBarButton : public GUIButton {
public:
    using Ptr = RefPtr<GUITabBarButton>;

    GUITabBarButton();
    ~GUITabBarButton() override = default;

    /// Notified with the button as sender after a middle-button release.
    Event<VoidEventArg> CloseRequested;

    void OnPointerUp(uint32_t id, int32_t button, float x, float y) override;
};

class GUITabBar : public GUIView {
public:
    using Ptr = RefPtr<GUITabBar>;

    GUITabBar();
    ~GUITabBar() override;

    /// The index of a clicked tab, with the bar as sender.
    Event<std::uint64_t> TabSelected;
    /// The index of a tab that asked to be closed; nothing is removed.
    Event<std::uint64_t> TabClose;

    /// The scroll buttons are tried first, so they win over a tab scrolled under them.
    GUIView* HitTest(const glm::vec2& point, int flag) override;
    /// A wheel step scrolls back for a positive delta.
    void OnScroll(float x, float y, float dx, float dy) override;
    void OnLayout() override;
    /// Draws nothing; advances the scroll buttons' repeat once per frame.
    void DrawContent(Graphics2D& g) override;

    /// Inserts a tab at the index; at or past the count appends.
    void AddButton(std::size_t index, const std::string& title);
    void AddTab(const std::string& title);
    std::size_t GetCount() const;
    GUITabBarButton* GetButton(std::size_t index) const;
    const std::vector<GUIView*>& GetButtons() const;
    std::string GetTabTitle(std::size_t index) const;
    bool IsTabVisible(std::size_t index) const;
    void SetTabVisible(std::size_t index, bool visible);
    /// Turns the old tab off and the new one on; fires nothing.
    void SetSelected(int index);
    int GetSelected() const { return mSelected; }
    void RemoveTab(std::size_t index);
    void RemoveAllTabs();
    void SwapTabs(std::size_t a, std::size_t b);
    void SetTabWidth(float width);
    void SetTabHeight(float height);
    float GetTabWidth() const { return mTabWidth; }
    float GetTabHeight() const { return mTabHeight; }
    void SetBackgroundOffColor(const ColorRGBA& colour);
    void SetBackgroundOnColor(const ColorRGBA& colour);
    void SetTextOffColor(const ColorRGBA& colour);
    void SetTextOnColor(const ColorRGBA& colour);
    /// 0 scroll buttons when needed, 1 always, any other value never.
    void SetScrollButtonMode(int mode);
    int GetScrollButtonMode() const { return mScrollButtonMode; }
    /// The side of the panel: 0 top, 1 right, 2 bottom, 3 left; 1 and 3 make a vertical bar.
    void SetPosition(int position);
    int GetPosition() const { return mPosition; }
    /// Moves the row by three quarters of a tab.
    void Scroll(bool backward);
    float GetScrollPosition() const { return mScrollPosition; }

    GUIView* GetClipView() const { return mClip; }
    GUIView* GetRowView() const { return mRow; }
    GUIButton* GetBackButton() const { return mBack; }
    GUIButton* GetForwardButton() const { return mForward; }

private:
    bool IsVertical() const { return mPosition == 1 || mPosition == 3; }
    void UpdateScroll();
    void ApplyColors(GUITabBarButton& button) const;
    bool OnRowFrameChanged(void* sender, VoidEventArg& arg);
    bool OnScrollButton(void* sender, bool& pressed);
    bool OnTabPressed(void* sender, bool& pressed);
    bool OnTabClose(void* sender, VoidEventArg& arg);

    int mSelected = -1;
    float mTabWidth = 110.0f;
    float mTabHeight = 30.0f;
    GUIPart<GUIView> mClip;
    GUIPart<GUIView> mRow;
    GUIPart<GUIButton> mBack;
    GUIPart<GUIButton> mForward;
    GUIPart<GUIStandardIcon> mBackIcon;
    GUIPart<GUIStandardIcon> mForwardIcon;
    float mScrollPosition = 0.0f;
    /// Where the running slide of the row ends.
    float mSlideTarget = 0.0f;
    int mScrollButtonMode = 0;
    int mPosition = 0;
    double mRepeatTime;
    bool mHeld = false;
    bool mRepeating = false;
    ColorRGBA mBackgroundOff;
    ColorRGBA mBackgroundOn;
    ColorRGBA mTextOff;
    ColorRGBA mTextOn;
    /// The scroll buttons' and the row's events.
    Subscriptions mSubscriptions;
    /// Each tab button's events, ended with its tab.
    std::map<const GUIView*, Subscriptions> mTabSubscriptions;
};

class GUITabPanel : public GUIView {
public:
    using Ptr = RefPtr<GUITabPanel>;

    /// The bar on top, 25 high, over an empty content container; no tab selected.
    GUITabPanel();
    ~GUITabPanel() override;

    /// Fired after the user selected another tab.
    Event<VoidEventArg> SelectionChanged;
    /// The index of a tab whose button asked to be closed; the owner decides.
    Event<std::uint64_t> TabClose;

    /// Children are tried first to last; the first hit wins.
    GUIView* HitTest(const glm::vec2& point, int flag) override;

    /// Appends a tab; its view is hidden until selected. The selection stays.
    void AddTab(const std::string& title, GUIView* view);
    /// Inserts a tab; at or before the selected index the same tab stays selected.
    void InsertTab(std::size_t index, const std::string& title, GUIView* view);
    /// Removing the selected tab selects the one before it (-1 for the first).
    void RemoveTab(std::size_t index);
    void RemoveAllTabs();
    /// Shows the tab's view (when its button is visible) and hides the old one; fires nothing.
    void SelectTab(int index);
    int GetSelectedIndex() const { return mSelected; }
    GUIView* GetTabView(std::size_t index) const;
    std::size_t GetTabCount() const;
    void SetTabTitle(std::size_t index, const std::string& title);
    bool IsTabVisible(std::size_t index) const;
    void SetTabVisible(std::size_t index, bool visible);
    void SwapTabs(std::size_t a, std::size_t b);
    /// 0 top, 1 right, 2 bottom, 3 left; other values are stored and change nothing.
    void SetTabBarPosition(int position);
    int GetTabBarPosition() const { return mBarPosition; }
    GUITabBar* GetTabBar() const { return mBar; }
    GUIView* GetContentContainer() const { return mContent; }

private:
    bool OnTabSelected(void* sender, std::uint64_t& index);
    bool OnTabClose(void* sender, std::uint64_t& index);

    int mSelected = -1;
    int mBarPosition = 0;
    GUIPart<GUITabBar> mBar;
    GUIPart<GUIView> mContent;
    Subscriptions mSubscriptions;
};

} // namespace v
