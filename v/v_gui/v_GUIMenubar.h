#pragma once

// A horizontal bar of menu titles. A press on a title opens that title's menu right below it;
// with a menu open, pressing or dragging over another title switches to its menu. The bar does
// nothing with chosen items: each menu's owner subscribes to the menu's ItemSelected. Pointers
// outside the bar or between titles are ignored. Main thread only.

#include "v_gui/v_GUIView.h"

#include <string>
#include <utility>
#include <vector>

namespace v {

class GUILabel;
class GUIMenu;

class GUIMenubar : public GUIView {
public:
    using Ptr = RefPtr<GUIMenubar>;

    /// 25 high, filling its parent's width; colours "menubar.background" and "menubar.foreground".
    GUIMenubar();
    ~GUIMenubar() override;

    /// Adds a title, its text width plus 20 on each side, that opens the menu. The caller keeps
    /// the menu alive; once it has died its title opens nothing.
    void AddMenu(const std::string& title, GUIMenu* menu);
    /// The first title whose span (bar coordinates, edges included) holds x, or -1.
    int TitleIndexAtX(float x) const;
    std::size_t GetMenuCount() const { return mEntries.size(); }
    GUILabel* GetTitle(std::size_t index) const;
    /// The menu of a title, or null when it has died.
    GUIMenu* GetMenu(std::size_t index) const;

    void OnPointerDown(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerMove(uint32_t id, int32_t button, float x, float y) override;

private:
    void Open(float x, float y);

    /// Each title label with its menu, which the caller keeps and which may die first.
    std::vector<std::pair<GUIPart<GUILabel>, GUIViewLink<GUIMenu>>> mEntries;
};

} // namespace v
