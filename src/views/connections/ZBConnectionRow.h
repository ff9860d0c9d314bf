#pragma once

// What the four connection pages of the connections dialog share: a row that edits one
// connection, inside a section without a title, its first line a check box "Connection N"; the
// status colour of the row; picker buttons that carry the row's index in the property
// "connectionIndex"; menus shown below a field; and the menus of services found by zero-conf.
// Main thread only; nothing here fails.

#include "v_base/v_Color.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIView.h"
#include "v_zeroconf/v_ZeroConf.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace v {
class GUIButton;
class GUICheckbox;
class GUILabel;
class GUISection;
class GUIStandardIcon;
class GUITextField;
} // namespace v

class ZBConnectionRow : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBConnectionRow>;

    /// The section content's colour while the working copy is enabled and complete, and otherwise.
    static constexpr v::ColorRGBA kComplete{0.3f, 0.34f, 0.3f, 1.0f};
    static constexpr v::ColorRGBA kIncomplete{0.34f, 0.3f, 0.3f, 1.0f};
    /// The picker buttons' property that holds the row's index.
    static constexpr const char* kIndexProperty = "connectionIndex";
    /// Chevron icon types of the expand button: collapsed, expanded.
    static constexpr int32_t kChevronDown = 32;
    static constexpr int32_t kChevronUp = 33;
    /// The glyph of the summary's port icons in the icon font (U+EA3C).
    static constexpr const char* kPortGlyph = "\xEE\xA8\xBC";

    ~ZBConnectionRow() override;

    std::size_t GetIndex() const { return mIndex; }
    v::GUISection* GetSection() const { return mSection; }
    v::GUICheckbox* GetCheckbox() const { return mCheckbox; }
    /// The "expand" button of a collapsible row, else null.
    v::GUIButton* GetExpandButton() const { return mExpandButton; }
    bool IsExpanded() const { return mExpanded; }
    void SetExpanded(bool expanded) { mExpanded = expanded; }

    /// The index a picker button carries; 0 when it carries none.
    static std::size_t ReadIndex(const v::GUIView& button);
    /// Gives the menu the anchor's scale and a width of at least 200 (scaled), and shows it as a
    /// popup of the anchor's GUI below the anchor. Nothing when the anchor is in no GUI.
    static void ShowMenuBelow(v::GUIMenu& menu, v::GUIView& anchor);
    /// Appends a disabled item marked with the activity indicator.
    static void AddWaitingItem(v::GUIMenu& menu, const std::string& text);

protected:
    /// The section with its hidden title and the header line with the check box; a collapsible row
    /// ends the header with the "expand" button.
    ZBConnectionRow(std::size_t index, bool collapsible);

    v::GUIView* GetHeader() const { return mHeader; }
    /// A line of the section, 23 high, children side by side 10 apart.
    v::GUIView* AddLine(const std::string& name);
    /// A label 100 wide, right-aligned and vertically centred.
    static v::GUILabel* AddLineLabel(v::GUIView& line, const std::string& text);
    /// A text field, of a fixed width or (width 0) filling the rest of the line.
    static v::GUITextField* AddField(v::GUIView& line, float width);
    /// The translated "Browse", 55 wide with a left margin of -5, carrying the row's index.
    v::GUIButton* AddBrowseButton(v::GUIView& line, const std::string& name);
    /// An 18 x 18 port icon of the summary line, in the icon face (a font id).
    static v::GUILabel* AddPortIcon(v::GUIView& line, int32_t iconFont);
    /// A label that takes the rest of the line, with its text aligned as given.
    static v::GUILabel* AddFillLabel(v::GUIView& line, int32_t alignment);
    /// An empty view that takes the rest of the line.
    static void AddSpace(v::GUIView& line);

    /// The status colour and the chevron.
    void ShowState(bool complete);
    /// A release of the "expand" button toggles the row and answers true.
    bool ToggleOnExpand(const v::GUIView* sender, bool pressed);

private:
    std::size_t mIndex;
    bool mExpanded = false;
    v::GUIPart<v::GUISection> mSection;
    v::GUIPart<v::GUIView> mHeader;
    v::GUIPart<v::GUICheckbox> mCheckbox;
    v::GUIPart<v::GUIButton> mExpandButton;
    v::GUIPart<v::GUIStandardIcon> mChevron;
};

/// What the four pages share: the page's own look, and loading and collecting the rows' copies.
class ZBConnectionsPage {
public:
    /// Fills its parent's width and fits its content, children one under the other 15 apart.
    static void SetUp(v::GUIView& page);

    /// Row i takes entry i of the list, while both exist.
    template <class Row, std::size_t N, class List>
    static void Load(const std::array<Row*, N>& rows, const List& list) {
        for (std::size_t i = 0; i < list.size() && i < N; ++i) {
            if (rows[i] != nullptr)
                rows[i]->SetConnection(list[i]);
        }
    }
    /// One description per row, in row order: always N of them.
    template <class List, class Row, std::size_t N>
    static List Collect(const std::array<Row*, N>& rows) {
        List list(N);
        for (std::size_t i = 0; i < N; ++i) {
            if (rows[i] != nullptr)
                list[i] = rows[i]->GetConnection();
        }
        return list;
    }
};

/// The popup menu of the services a zero-conf browser found, rebuilt from the browser's list:
/// first a disabled "Searching...", then one item per service that has an address (of the
/// wanted family), named after the service, or a submenu of its addresses when it has several.
/// Each chosen item carries the property "host" (the address) and, when asked, "port".
class ZBServiceMenu {
public:
    struct Options {
        bool ipv4Only = false;
        bool withPort = false;
    };

    /// The menu and its pool of submenus call the handler when an item is chosen.
    ZBServiceMenu(const Options& options, std::function<void(v::GUIMenu&)> subscribe);

    /// Empties the menu down to "Searching...", then lists the browser's services (none: only the
    /// waiting item).
    void Rebuild(const v::ZeroConfBrowser* browser);

    v::GUIMenu* GetMenu() const { return const_cast<v::GUIMenu*>(mMenu.get()); }
    /// The submenus made so far; three at construction, more when needed, never fewer.
    std::size_t GetPoolSize() const { return mPool.size(); }
    /// The submenu of the k-th service listed with several addresses; null past the pool.
    v::GUIMenu* GetSubmenu(std::size_t index) const {
        return index < mPool.size() ? const_cast<v::GUIMenu*>(mPool[index].get()) : nullptr;
    }

    /// The chosen item of a menu that fired (the menu or one of its submenus): its "host" and
    /// "port" properties; empty and 0 when absent.
    static std::string ChosenHost(const v::GUIMenu& menu);
    static int ChosenPort(const v::GUIMenu& menu);

    static constexpr const char* kSearching = "Searching...";
    static constexpr float kSubmenuWidth = 250.0f;

private:
    v::GUIMenu* PoolMenu(std::size_t index);

    Options mOptions;
    std::function<void(v::GUIMenu&)> mSubscribe;
    v::GUIMenu::Ptr mMenu;
    std::vector<v::GUIMenu::Ptr> mPool;
};
