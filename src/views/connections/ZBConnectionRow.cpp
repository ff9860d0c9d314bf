/*
 * Builds the rows and menus that the connection pages share. A row creates its section first,
 * since AddLine puts each line into that section's content, the header line included.
 * ToggleOnExpand changes only the expanded flag, and ShowState brings the chevron in line with it.
 * ZBServiceMenu copies the browser's services under the browser's lock and turns them into items
 * whose properties hold the host and port; ChosenHost and ChosenPort read these back from the
 * highlighted item. Its submenus come from a pool that only grows and is reused in order by each
 * rebuild.
 */
#include "views/connections/ZBConnectionRow.h"

#include "model/ZBUIText.h"
#include "v_base/v_GUISizing.h"
#include "v_display/v_Display.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUISection.h"
#include "v_gui/v_GUIStandardIcon.h"

#include <Poco/Format.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace {

// Rows of the interface text table.

constexpr v::ColorRGBA kRowClear{0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kLineHeight = 23.0f;
constexpr float kLabelWidth = 100.0f;
constexpr int32_t kRowWaitingIcon = 23;

} // namespace

// --- Row

ZBConnectionRow::ZBConnectionRow(std::size_t index, bool collapsible) : mIndex(index), mExpanded(index == 0) {
    // Row 0 starts expanded and the others collapsed, as set in the initializer list.
    SetBackgroundColor(kRowClear);
    SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    auto* layout = new v::GUILayoutVertical();
    layout->SetDefaultSizing(v::GUISizing{v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f});
    SetLayout(layout);

    mSection = &Add<v::GUISection>();
    mSection->SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    mSection->GetHeader()->SetVisible(false);

    // AddLine reaches through mSection, so the section has to exist before this call.
    mHeader = AddLine("header");
    mCheckbox = &mHeader->Add<v::GUICheckbox>();
    mCheckbox->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    mCheckbox->SetSize(100.0f, 18.0f);
    // The shown number starts at 1: index 0 reads as the translated word followed by " 1". The
    // "%?d" format accepts an integer of whatever type, which suits std::size_t, whose width
    // depends on the platform.
    mCheckbox->SetText(ZBUIText::Get(ZBUITextRow::CONNECTION) + Poco::format(" %?d", index + 1));
    if (!collapsible)
        return;
    // The check box, then the space before the button.
    AddSpace(*mHeader.Get());
    mExpandButton = &mHeader->Add<v::GUIButton>();
    mExpandButton->SetName("expand");
    mExpandButton->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    mExpandButton->SetSize(kLineHeight, kLineHeight);
    // The chevron takes the place of the text, centred by its own alignment in the stack layout.
    mExpandButton->GetLabel()->SetVisible(false);
    mExpandButton->SetLayout(new v::GUILayoutStack());
    // The icon starts as the collapsed chevron even in row 0, which begins expanded; the first
    // ShowState call sets the matching one.
    mChevron = &mExpandButton->Add<v::GUIStandardIcon>(kChevronDown);
    mChevron->SetName("icon");
    mChevron->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    mChevron->SetSize(8.0f, 8.0f);
    mChevron->SetAlignment(v::GUIAlign::CENTER, v::GUIAlign::CENTER);
    mChevron->SetBackgroundColor(kRowClear);
}

ZBConnectionRow::~ZBConnectionRow() = default;

v::GUIView* ZBConnectionRow::AddLine(const std::string& name) {
    auto& line = mSection->GetContent()->Add<v::GUIView>(v::Rectangle<float>(0.0f, 0.0f, 100.0f, kLineHeight),
                                                         kRowClear);
    line.SetName(name);
    line.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    auto* layout = new v::GUILayoutHorizontal();
    layout->SetSpacing(10.0f, 0.0f);
    layout->SetDefaultSizing(v::GUISizing{v::GUISizing::DEFAULT, v::GUISizing::FILL, 1.0f, 1.0f});
    layout->SetDefaultAlignment(v::GUIAlign{v::GUIAlign::START, v::GUIAlign::CENTER});
    line.SetLayout(layout);
    return &line;
}

v::GUILabel* ZBConnectionRow::AddLineLabel(v::GUIView& line, const std::string& text) {
    auto* label = &line.Add<v::GUILabel>(text);
    label->SetBackgroundColor(kRowClear);
    label->SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
    label->SetWidth(kLabelWidth);
    label->SetTextAlignment(v::GUIAlign{v::GUIAlign::END, v::GUIAlign::CENTER});
    return label;
}

v::GUITextField* ZBConnectionRow::AddField(v::GUIView& line, float width) {
    auto* field = &line.Add<v::GUITextField>();
    field->SetFlag(v::GUIViewFlag::ROUNDED, true);
    // A negative width fills the line as well, not just 0.
    if (width > 0.0f) {
        field->SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
        field->SetWidth(width);
    } else {
        field->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    }
    return field;
}

v::GUIButton* ZBConnectionRow::AddBrowseButton(v::GUIView& line, const std::string& name) {
    auto* button = &line.Add<v::GUIButton>();
    button->SetName(name);
    button->GetLabel()->SetText(ZBUIText::Get(ZBUITextRow::BROWSE));
    button->SetFlag(v::GUIViewFlag::ROUNDED, true);
    button->SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
    button->SetWidth(55.0f);
    button->SetMargins(0.0f, 0.0f, -5.0f, 0.0f);
    // Stored as uint64_t, the type ReadIndex converts to, so that writer and reader agree whatever
    // the size of std::size_t is.
    button->Properties[kIndexProperty] = static_cast<uint64_t>(mIndex);
    return button;
}

v::GUILabel* ZBConnectionRow::AddPortIcon(v::GUIView& line, int32_t iconFont) {
    auto* icon = &line.Add<v::GUILabel>(kPortGlyph);
    icon->SetBackgroundColor(kRowClear);
    icon->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    icon->SetSize(18.0f, 18.0f);
    icon->SetTextAlignment(v::GUIAlign{v::GUIAlign::CENTER, v::GUIAlign::CENTER});
    icon->SetFont(iconFont);
    return icon;
}

v::GUILabel* ZBConnectionRow::AddFillLabel(v::GUIView& line, int32_t alignment) {
    auto* label = &line.Add<v::GUILabel>();
    label->SetBackgroundColor(kRowClear);
    label->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    // The parameter sets the horizontal alignment only; vertically the text stays centred.
    label->SetTextAlignment(v::GUIAlign{alignment, v::GUIAlign::CENTER});
    return label;
}

void ZBConnectionRow::AddSpace(v::GUIView& line) {
    // The 1 x 1 frame is only a starting size. Filling the width is what pushes the next child,
    // such as the expand button, to the end of the line.
    line.Add<v::GUIView>(v::Rectangle<float>(0.0f, 0.0f, 1.0f, 1.0f), kRowClear)
        .SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
}

void ZBConnectionRow::ShowState(bool complete) {
    mSection->GetContent()->SetBackgroundColor(complete ? kComplete : kIncomplete);
    // A row that is not collapsible has no chevron, so only its colour changes.
    if (mChevron)
        mChevron->SetType(mExpanded ? kChevronUp : kChevronDown);
}

// Acting only on the release makes one click toggle once. The null test on the sender matters in a
// row that is not collapsible: its mExpandButton is null too, and a null sender would otherwise
// match it. On true the caller still has to update what is shown.
bool ZBConnectionRow::ToggleOnExpand(const v::GUIView* sender, bool pressed) {
    if (pressed || sender == nullptr || sender != mExpandButton.Get())
        return false;
    mExpanded = !mExpanded;
    return true;
}

// A property that is missing, empty or not convertible, such as the text "abc", gives 0. That is
// also the index of the first row, so the result alone does not tell the two cases apart.
std::size_t ZBConnectionRow::ReadIndex(const v::GUIView& button) {
    const auto found = button.Properties.find(kIndexProperty);
    if (found == button.Properties.end() || found->second.isEmpty())
        return 0;
    try {
        return found->second.convert<uint64_t>();
    } catch (const Poco::Exception&) {
        return 0;
    }
}

void ZBConnectionRow::ShowMenuBelow(v::GUIMenu& menu, v::GUIView& anchor) {
    // A modal view hangs from no parent: its GUI is the current display's.
    v::Display* display = v::Display::GetCurrent();
    // The anchor's own GUI is used only when there is no current display. A display without a GUI
    // ends the call.
    v::GUI* gui = display != nullptr ? display->GetGUI() : anchor.GetGUI();
    if (gui == nullptr)
        return;
    const float scale = anchor.GetScale();
    menu.SetScale(scale);
    const v::Rectangle<float>& frame = anchor.GetFrame();
    // The frame's width is compared unscaled with the scaled minimum: at scale 2 an anchor 300
    // wide gets a menu 400 wide, and one 500 wide gets 500.
    menu.SetWidth(std::max(frame.w, 200.0f * scale));
    // The frame is relative to the anchor's parent, so the parent converts its corner to GUI
    // coordinates. Without a parent the corner is used as it is.
    const glm::vec2 origin = anchor.GetParent() != nullptr
                                 ? anchor.GetParent()->ConvertToGUI({frame.x, frame.y})
                                 : glm::vec2(frame.x, frame.y);
    gui->ShowPopup(&menu, &anchor, v::Rectangle<float>(origin.x, origin.y, frame.w, frame.h), 1, false);
}

void ZBConnectionRow::AddWaitingItem(v::GUIMenu& menu, const std::string& text) {
    menu.AddItem(text, nullptr, "");
    // The item was just appended, so it is the last one.
    const int index = menu.GetItemCount() - 1;
    menu.SetItemEnabled(index, false);
    menu.SetItemChecked(index, true, kRowWaitingIcon);
}

// --- Page

void ZBConnectionsPage::SetUp(v::GUIView& page) {
    page.SetBackgroundColor(kRowClear);
    page.SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    auto* layout = new v::GUILayoutVertical();
    layout->SetSpacing(0.0f, 15.0f);
    layout->SetPadding(v::GUIInsets{10.0f, 20.0f, 20.0f, 20.0f});
    layout->SetDefaultSizing(v::GUISizing{v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f});
    page.SetLayout(layout);
}

// --- Service menu

ZBServiceMenu::ZBServiceMenu(const Options& options, std::function<void(v::GUIMenu&)> subscribe)
    : mOptions(options), mSubscribe(std::move(subscribe)), mMenu(new v::GUIMenu(), false) {
    // The handler is attached here for the main menu; PoolMenu does the same for each submenu it
    // creates, which needs mSubscribe to be set already.
    mSubscribe(*mMenu);
    // Asking for the index just past the end adds exactly one submenu, so the three rounds fill
    // indexes 0 to 2.
    for (int i = 0; i < 3; ++i)
        PoolMenu(mPool.size());
}

// Grows the pool until the index exists: index 4 with three submenus adds two. A submenu is
// subscribed once, when it is created, so reusing it in later rebuilds does not attach the handler
// again. Growth moves the pointers in the vector and not the menus, so pointers returned earlier
// stay valid.
v::GUIMenu* ZBServiceMenu::PoolMenu(std::size_t index) {
    while (mPool.size() <= index) {
        mPool.emplace_back(new v::GUIMenu(), false);
        mSubscribe(*mPool.back());
    }
    return mPool[index].get();
}

void ZBServiceMenu::Rebuild(const v::ZeroConfBrowser* browser) {
    mMenu->RemoveAllItems();
    ZBConnectionRow::AddWaitingItem(*mMenu, kSearching);
    if (browser == nullptr)
        return;
    std::vector<v::ZeroConfServiceInfo> services;
    {
        // The lock is held only for the copy. The menu is then built from the copy, whatever
        // happens to the browser's list meanwhile.
        std::lock_guard<std::recursive_mutex> guard(browser->GetLock());
        services = browser->GetServices();
    }
    // Counts only the services that get a submenu, so the k-th of them uses pool entry k, however
    // many single-address services come between.
    std::size_t submenus = 0;
    for (const v::ZeroConfServiceInfo& service : services) {
        std::vector<Poco::Net::SocketAddress> addresses;
        for (const Poco::Net::SocketAddress& address : service.addresses) {
            // The filter runs before the addresses are counted. A service with one IPv4 and one
            // IPv6 address becomes a plain item when ipv4Only is set, and a submenu of two items
            // otherwise.
            if (!mOptions.ipv4Only || address.family() == Poco::Net::AddressFamily::IPv4)
                addresses.push_back(address);
        }
        if (addresses.empty())
            continue;
        // Writes to the last item of the menu, so it has to be called directly after the AddItem
        // it belongs to.
        auto describe = [&](v::GUIMenu& menu, const Poco::Net::SocketAddress& address) {
            v::GUIView::PropertyMap* properties = menu.GetItemProperties(menu.GetItemCount() - 1);
            if (properties == nullptr)
                return;
            (*properties)["host"] = address.host().toString();
            if (mOptions.withPort)
                (*properties)["port"] = static_cast<uint16_t>(address.port());
        };
        if (addresses.size() == 1) {
            mMenu->AddItem(service.name, nullptr, "");
            describe(*mMenu, addresses[0]);
            continue;
        }
        v::GUIMenu* submenu = PoolMenu(submenus++);
        // A pooled submenu may still hold the items of an earlier rebuild. Entries that this
        // rebuild does not need keep theirs.
        submenu->RemoveAllItems();
        submenu->SetWidth(kSubmenuWidth);
        // This parent item gets no "host" of its own; the properties are on the submenu's items.
        mMenu->AddItem(service.name, submenu, "");
        for (const Poco::Net::SocketAddress& address : addresses) {
            // The item's text includes the port even when withPort is off; the option affects only
            // the property.
            submenu->AddItem(address.toString(), nullptr, "");
            describe(*submenu, address);
        }
    }
}

// Reads whichever item is highlighted at the time of the call, so the highlight must still be on
// the chosen item. An item without "host", such as the waiting one, gives the empty string.
std::string ZBServiceMenu::ChosenHost(const v::GUIMenu& menu) {
    const v::GUIView::PropertyMap* properties = menu.GetItemProperties(menu.GetHighlightedItem());
    if (properties == nullptr)
        return std::string();
    const auto found = properties->find("host");
    return found != properties->end() && !found->second.isEmpty() ? found->second.convert<std::string>()
                                                                  : std::string();
}

int ZBServiceMenu::ChosenPort(const v::GUIMenu& menu) {
    const v::GUIView::PropertyMap* properties = menu.GetItemProperties(menu.GetHighlightedItem());
    if (properties == nullptr)
        return 0;
    // Present only in menus built with withPort. It was stored as uint16_t, so the conversion to
    // int always fits.
    const auto found = properties->find("port");
    return found != properties->end() && !found->second.isEmpty() ? found->second.convert<int>() : 0;
}
