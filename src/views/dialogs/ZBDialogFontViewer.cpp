/*
 * Pages through the characters a font can draw and copies the one pressed. ZBFontView::SetFont
 * builds a list of code points padded to whole pages; mFirst is the index of the first entry
 * shown, and every way of paging moves it by whole pages before UpdateCells rewrites the 25 cells.
 * Bar and page follow each other: ShowPagePosition turns mFirst into a bar position, OnScrollbar
 * does the reverse. The dialog collects tab changes, cell presses and the check box in OnChange.
 * The check box only writes the setting; the pages are rebuilt when the notification of that
 * change comes back through the queue.
 */
#include "views/dialogs/ZBDialogFontViewer.h"

#include "model/ZBControlEnvironment.h"
#include "model/ZBUIText.h"
#include "v_base/v_GUISizing.h"
#include "v_display/v_Display.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_graphics2d/v_Graphics2DResources.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIScrollPanel.h"
#include "v_gui/v_GUITabPanel.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_NotificationQueue.h"
#include "v_system/v_Platform.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace {

// One key for reading, for writing and for filtering notifications; the three must agree or the
// pages stop following the check box.
constexpr const char* kFallbackKey = "general.fontviewer.fallback";
constexpr int kGlyphSize = 28;
constexpr float kCodeHeight = 13.0f;
constexpr float kColumnWidth = 15.0f;
// Taken off the alpha of "Copied!" at each draw: from 1 it is down to 0.01 after 66 draws, and the
// 67th ends it at 0.
constexpr float kFade = 0.015f;
constexpr std::uint32_t kFirstCodePoint = 0x20;
constexpr std::uint32_t kLastCodePoint = 0x10FFFE;

// Reads as off without an environment or a config, so callers may pass null.
bool ReadFallback(const ZBControlEnvironment* environment) {
    const v::Config* config = environment != nullptr ? environment->GetConfig() : nullptr;
    return config != nullptr && config->GetBool(kFallbackKey, false);
}

// Gives 0 when the font or its size record is missing; a cell then asks only for the height of its
// code label before showing it.
float LineHeight(int size, std::int32_t font) {
    // The line height of the face at that size at scale 1, as the 2D layer measures it.
    v::Graphics2DResources& resources = v::Graphics2DResources::GetInstance();
    v::Graphics2DFont* face = resources.GetFont(font);
    const v::Graphics2DFontSize* record = face != nullptr ? resources.GetFontSize(face, size) : nullptr;
    return record != nullptr ? static_cast<float>(record->lineHeight) : 0.0f;
}

// Writes one code point as one to four bytes: the lead byte carries the length and the top bits,
// each further byte six more bits. U+25B2 takes the three-byte branch: 0xE0 | 0x2, 0x80 | 0x16,
// 0x80 | 0x32, which is E2 96 B2. The value is not checked here; ListCodePoints has already
// dropped surrogates and anything above its upper limit.
std::string EncodeUTF8(std::uint32_t c) {
    std::string text;
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Four bytes from U+10000 up: U+1F600 becomes F0 9F 98 80.
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

// The arrow is not focusable, so that the keyboard stays with the page, whose OnKey does the
// paging. The column holds the button; the pointer returned is only borrowed.
v::GUIButton* MakeArrow(v::GUIView& column, const char* glyph) {
    auto& button = column.Add<v::GUIButton>();
    button.GetLabel()->SetText(glyph);
    button.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    button.SetHeight(kColumnWidth);
    button.SetFlag(v::GUIViewFlag::FOCUSABLE, false);
    return &button;
}

} // namespace

// --- One cell

ZBFontView::SingleCharView::SingleCharView() {
    SetBackgroundColor(v::ColorRGBA(0, 0));
    auto* stack = new v::GUILayoutStack();
    // The button fills the whole cell, and the code label, of fixed height, lies over its lower
    // end.
    stack->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    SetLayout(stack);
    mButton = &Add<v::GUIButton>();
    mButton->GetLabel()->SetFontSize(kGlyphSize);
    mButton->SetFlag(v::GUIViewFlag::FOCUSABLE, false);
    mSubscription = mButton->Pressed.Connect(this, &SingleCharView::OnButton);
    mCode = &Add<v::GUILabel>();
    mCode->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    mCode->SetHeight(kCodeHeight);
    mCode->SetAlignment(v::GUIAlign::CENTER, v::GUIAlign::END);
    mCode->SetFontSize(10);
    mCode->SetTextAlignment({v::GUIAlign::CENTER, v::GUIAlign::CENTER});
    mCode->SetForegroundColor(v::ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    mCode->SetBackgroundColor(v::ColorRGBA(0, 0));
    // The label covers part of the button, so it has to let pointers through for a press on the
    // number to count as a press on the cell.
    mCode->SetFlag(v::GUIViewFlag::TAKES_POINTERS, false);
    // Holds for the default font until SetGlyphFont brings the values of the page's font.
    mGlyphLineHeight = LineHeight(kGlyphSize, v::GUIDefaultFont);
}

ZBFontView::SingleCharView::~SingleCharView() = default;

// The line height comes from the caller, which measures it once for all 25 cells. OnLayout depends
// on it, hence the new layout pass.
void ZBFontView::SingleCharView::SetGlyphFont(std::int32_t font, float lineHeight) {
    mButton->GetLabel()->SetFont(font);
    mGlyphLineHeight = lineHeight;
    InvalidateLayouts();
}

void ZBFontView::SingleCharView::OnLayout() {
    // The glyph's line height was measured at scale 1 and is scaled here, while the label's frame
    // is used as it is. With a line height of 33, a scale of 2 and a label frame of 26, the code
    // shows from a cell height of 92.
    mCode->SetVisible(GetFrame().h >= mGlyphLineHeight * GetScale() + mCode->GetFrame().h);
}

bool ZBFontView::SingleCharView::OnButton(void* /*sender*/, bool& pressed) {
    if (!pressed)
        return true;
    // The cell may lose its last other reference in a handler.
    const Ptr self(this, true);
    v::SetClipboardText(mButton->GetLabel()->GetText());
    v::VoidEventArg arg;
    Pressed.Notify(this, arg);
    return true;
}

// --- One page

ZBFontView::ZBFontView(const ZBControlEnvironment* environment) : mEnvironment(environment) {
    SetBackgroundColor(v::ColorRGBA(0, 0));
    SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    // These flags belong to the overrides below: OnScroll needs the wheel, and OnKey needs the
    // focus that the dialog gives to the page.
    SetFlag(v::GUIViewFlag::TAKES_SCROLL, true);
    SetFlag(v::GUIViewFlag::TAKES_POINTERS, true);
    SetFlag(v::GUIViewFlag::FOCUSABLE, true);
    auto* layout = new v::GUILayoutHorizontal();
    layout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    layout->SetPadding({0.0f, 0.0f, 0.0f, 1.0f});
    layout->SetSpacing(1.0f, 1.0f);
    SetLayout(layout);

    mGrid = &Add<v::GUIView>();
    mGrid->SetBackgroundColor(v::ColorRGBA(0, 0));
    auto* gridLayout = new v::GUILayoutGrid();
    // Five columns make five rows of the 25 cells. OnLayout divides the height by the same five,
    // so a change of kPageSize or of the columns has to reach all three places.
    gridLayout->SetColumns(5);
    gridLayout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    mGrid->SetLayout(gridLayout);
    for (std::size_t i = 0; i < kPageSize; ++i)
        mCells[i] = &mGrid->Add<SingleCharView>();

    auto& column = Add<v::GUIView>();
    column.SetBackgroundColor(v::ColorRGBA(0, 0));
    column.SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
    column.SetWidth(kColumnWidth);
    auto* columnLayout = new v::GUILayoutVertical();
    columnLayout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    columnLayout->SetSpacing(1.0f, 1.0f);
    column.SetLayout(columnLayout);
    // The order of adding is the order in the column: up arrow, bar, down arrow. Only the bar
    // fills what height the two fixed arrows leave.
    mUp = MakeArrow(column, "\xE2\x96\xB2"); // U+25B2
    mScrollbar = &column.Add<v::GUIScrollbar>();
    mScrollbar->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    mScrollbar->SetFlag(v::GUIViewFlag::FOCUSABLE, false);
    mDown = MakeArrow(column, "\xE2\x96\xBC"); // U+25BC

    mSubscriptions = v::Subscriptions(mUp->Pressed.Connect(this, &ZBFontView::OnButton),
                                      mDown->Pressed.Connect(this, &ZBFontView::OnButton),
                                      mScrollbar->Changed.Connect(this, &ZBFontView::OnScrollbar));
}

ZBFontView::~ZBFontView() = default;

// An index of 25 or more gives null.
ZBFontView::SingleCharView* ZBFontView::GetCell(std::size_t index) const {
    return index < kPageSize ? mCells[index] : nullptr;
}

// Joins the characters of the font with those of the fallback fonts into one ascending list. A
// font that is not known gives an empty list, even with the fallback on.
std::vector<std::uint32_t> ZBFontView::ListCodePoints(std::int32_t font, bool fallback) {
    v::Graphics2DResources& resources = v::Graphics2DResources::GetInstance();
    if (resources.GetFont(font) == nullptr)
        return {};
    // Each face's list is ascending and without repeats, so the lists are joined by merging.
    const auto shown = [&resources](std::int32_t id) {
        std::vector<std::uint32_t> list = resources.GetCodePoints(resources.GetFont(id));
        // Surrogates never have a glyph; U+10FFFF is not shown.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](std::uint32_t c) {
                                      return c < kFirstCodePoint || c > kLastCodePoint ||
                                             (c >= 0xD800 && c <= 0xDFFF);
                                  }),
                   list.end());
        return list;
    };
    std::vector<std::uint32_t> list = shown(font);
    if (fallback) {
        std::vector<std::uint32_t> joined;
        for (const std::int32_t id : v::Graphics2D::GetFallbackFonts()) {
            // The font's own characters are already in the list, so merging them again would
            // change nothing.
            if (id == font)
                continue;
            const std::vector<std::uint32_t> more = shown(id);
            // After the swap below, this buffer holds the previous list; without clearing it the
            // union would be appended to old entries.
            joined.clear();
            joined.reserve(list.size() + more.size());
            // A character found in both lists is kept once: {65, 66} and {66, 67} give {65, 66,
            // 67}. Both inputs have to be sorted, and the result is sorted again for the next
            // font.
            std::set_union(list.begin(), list.end(), more.begin(), more.end(), std::back_inserter(joined));
            list.swap(joined);
        }
    }
    // Rounds up to whole pages: 60 characters become 75 entries, 50 stay 50, and none stay none.
    // Zero can mark an unused cell because real entries start at 0x20.
    list.resize((list.size() + kPageSize - 1) / kPageSize * kPageSize, 0u);
    return list;
}

// Setting the font already shown does nothing, not even when the fallback setting has changed. To
// rebuild the list, a caller has to go through -1 first, as OnConfigNotification does.
void ZBFontView::SetFont(std::int32_t font) {
    if (font == mFont)
        return;
    mFont = font;
    const float lineHeight = LineHeight(kGlyphSize, font);
    for (SingleCharView* cell : mCells)
        cell->SetGlyphFont(font, lineHeight);
    mCodePoints =
        font == -1 ? std::vector<std::uint32_t>() : ListCodePoints(font, ReadFallback(mEnvironment));
    // The index goes back before the bar does, so that a change reported by the bar would find the
    // first page already current.
    mFirst = 0;
    mScrollbar->SetPosition(0.0f);
    UpdateCells();
}

void ZBFontView::UpdateCells() {
    if (mFont == -1)
        return;
    for (std::size_t i = 0; i < kPageSize; ++i) {
        const std::size_t at = mFirst + i;
        // An index past the list counts as an unused entry, so a font without characters gives 25
        // blank cells.
        const std::uint32_t c = at < mCodePoints.size() ? mCodePoints[at] : 0u;
        mCells[i]->GetButton()->GetLabel()->SetText(c != 0 ? EncodeUTF8(c) : std::string());
        // The code point is written in decimal: "A" shows 65, not 41.
        mCells[i]->GetCodeLabel()->SetText(c != 0 ? std::to_string(c) : std::string());
    }
}

// The list is always whole pages, so the division is exact: 75 entries give 3 pages and the last
// number 2. The test for zero keeps the unsigned subtraction from wrapping on an empty list.
std::size_t ZBFontView::LastPage() const {
    const std::size_t pages = mCodePoints.size() / kPageSize;
    return pages > 0 ? pages - 1 : 0;
}

void ZBFontView::ShowPagePosition() {
    // With one page or none the bar stays at its start.
    const std::size_t last = LastPage();
    // Pages are spread evenly from 0 to 1: with 75 entries and mFirst at 25, page 1 of last page 2
    // puts the bar at 0.5.
    mScrollbar->SetPosition(last == 0 ? 0.0f
                                      : static_cast<float>(mFirst / kPageSize) / static_cast<float>(last));
}

void ZBFontView::NextPage() {
    // Turns only when another page starts inside the list: with 75 entries, mFirst stops at 50,
    // since 75 is not below 75.
    if (mFirst + kPageSize < mCodePoints.size()) {
        mFirst += kPageSize;
        UpdateCells();
    }
    // Also runs when no page was turned, which brings a bar left between two positions back to
    // that of the page shown.
    ShowPagePosition();
}

void ZBFontView::PreviousPage() {
    // mFirst is unsigned, so it has to be tested before the subtraction.
    if (mFirst >= kPageSize) {
        mFirst -= kPageSize;
        UpdateCells();
    }
    ShowPagePosition();
}

bool ZBFontView::OnButton(void* sender, bool& pressed) {
    // The arrows act on the release, unlike the cells, which act on the press.
    if (pressed)
        return true;
    if (sender == mUp)
        PreviousPage();
    else if (sender == mDown)
        NextPage();
    return true;
}

bool ZBFontView::OnScrollbar(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    // Rounds down, so a page is reached only at its own position: with last page 2, positions
    // below 0.5 show page 0, those from 0.5 to below 1 page 1, and only 1 shows page 2.
    const auto page =
        static_cast<std::size_t>(std::floor(static_cast<double>(LastPage()) * mScrollbar->GetPosition()));
    const auto first = static_cast<std::uint32_t>(std::min(page, LastPage()) * kPageSize);
    // Moving the bar within the range of one page leaves the cells alone. The bar itself is not
    // moved from here, so it stays where the user put it.
    if (first != mFirst) {
        mFirst = first;
        UpdateCells();
    }
    return true;
}

// A paging key counts as handled even at the first or last page, where nothing turns.
bool ZBFontView::OnKey(const v::Display::KeyEventData& key) {
    if (key.action != v::Display::kKeyDown)
        return false;
    switch (key.key) {
    case v::Key::DOWN:
    case v::Key::PAGE_DOWN:
        NextPage();
        return true;
    case v::Key::UP:
    case v::Key::PAGE_UP:
        PreviousPage();
        return true;
    default:
        return false;
    }
}

// Only the sign of dy counts: each event turns one page, however large the step, and 0 turns none.
void ZBFontView::OnScroll(float /*x*/, float /*y*/, float /*dx*/, float dy) {
    if (dy < 0.0f)
        NextPage();
    else if (dy > 0.0f)
        PreviousPage();
}

void ZBFontView::OnLayout() {
    // The cast relies on the constructor having given mGrid a GUILayoutGrid.
    auto* grid = static_cast<v::GUILayoutGrid*>(mGrid->GetLayout());
    // At scale 1, a height of 505 gives rows of 100.
    grid->SetRowHeight(std::round((GetFrame().h - 5.0f * GetScale()) / 5.0f));
}

// --- The dialog

ZBDialogFontViewer::ZBDialogFontViewer(const ZBControlEnvironment* environment, std::int32_t defaultFont,
                                       std::int32_t monospacedFont)
    : mEnvironment(environment), mDefaultFont(defaultFont), mMonospacedFont(monospacedFont) {
    SetTitle(ZBUIText::Get(ZBUITextRow::FONT_VIEWER));
    v::GUITabPanel* panel = GetTabPanel();
    panel->SetTabBarPosition(0);
    mSubscriptions += panel->SelectionChanged.Connect(this, &ZBDialogFontViewer::OnChange);

    // This reference ends with the constructor, so the raw pointer kept in mDefaultPage relies on
    // the panel holding the page.
    ZBFontView::Ptr defaultPage(new ZBFontView(environment));
    defaultPage->SetFont(mDefaultFont);
    AddPage(ZBUIText::Get(ZBUITextRow::DEFAULT), defaultPage.get());
    mDefaultPage = defaultPage.get();
    // Left without a font on purpose: -1 marks the page as not yet filled, which both OnChange and
    // OnConfigNotification test.
    ZBFontView::Ptr monospacedPage(new ZBFontView(environment));
    AddPage(ZBUIText::Get(ZBUITextRow::MONOSPACED), monospacedPage.get());
    mMonospacedPage = monospacedPage.get();
    for (ZBFontView* page : {mDefaultPage, mMonospacedPage}) {
        for (std::size_t i = 0; i < ZBFontView::kPageSize; ++i)
            mSubscriptions += page->GetCell(i)->Pressed.Connect(this, &ZBDialogFontViewer::OnChange);
    }
    panel->SelectTab(0);
    FocusCurrentPage();

    // The bar goes beside the tab panel, not into a page, so both tabs share the one check box.
    auto& bar = panel->GetParent()->Add<v::GUIView>();
    bar.SetBackgroundColor(v::ColorRGBA(0, 0));
    bar.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    bar.SetHeight(18.0f);
    bar.SetMargins(5.0f, 0.0f, 5.0f, 5.0f);
    bar.SetLayout(new v::GUILayoutHorizontal());
    mCheckbox = &bar.Add<v::GUICheckbox>(ReadFallback(environment));
    mCheckbox->SetText("Include fallback fonts");
    mCheckbox->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    mSubscriptions += mCheckbox->Changed.Connect(this, &ZBDialogFontViewer::OnChange);
    mCopied = &bar.Add<v::GUILabel>("Copied!");
    mCopied->SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
    mCopied->SetWidth(100.0f);
    mCopied->SetBackgroundColor(v::ColorRGBA(0, 0));
    // "Copied!" is hidden through its alpha, not its visibility. The alpha is the whole state of
    // the fade: 0 means there is nothing left to do.
    v::ColorRGBA hidden = mCopied->GetForegroundColor();
    hidden.a = 0.0f;
    mCopied->SetForegroundColor(hidden);

    // Without a queue the check box still writes the setting, but the pages do not follow it.
    if (v::NotificationQueue* queue = environment != nullptr ? environment->GetNotificationQueue() : nullptr)
        mSubscriptions += queue->Connect(this, &ZBDialogFontViewer::OnConfigNotification);
}

ZBDialogFontViewer::~ZBDialogFontViewer() = default;

void ZBDialogFontViewer::FocusCurrentPage() {
    // A modal view has no parent: the GUI is that of the current display, which shows it.
    v::Display* display = v::Display::GetCurrent();
    // Without a display or a GUI nothing happens; OnAdded asks for the focus again once the dialog
    // is shown.
    if (v::GUI* gui = display != nullptr ? display->GetGUI() : nullptr)
        gui->SetFocus(GetPage(GetTabPanel()->GetSelectedIndex()));
}

void ZBDialogFontViewer::OnAdded() {
    v::GUIDialogPreferences::OnAdded();
    // The fade advances only while the dialog is drawn, so one closed halfway through would come
    // back with the text still partly visible.
    v::ColorRGBA colour = mCopied->GetForegroundColor();
    colour.a = 0.0f;
    mCopied->SetForegroundColor(colour);
    FocusCurrentPage();
}

void ZBDialogFontViewer::DrawContent(v::Graphics2D& g) {
    v::ColorRGBA colour = mCopied->GetForegroundColor();
    if (colour.a != 0.0f) {
        // Stopping at exactly 0 is what lets the test above end the fade. The step is per draw,
        // not per unit of time.
        colour.a = std::max(0.0f, colour.a - kFade);
        mCopied->SetForegroundColor(colour);
    }
    v::GUIDialogPreferences::DrawContent(g);
}

// Serves three kinds of sender: the tab panel, the check box and, as whatever remains, the cells
// of both pages. A new sender connected here needs its own branch, or it will show "Copied!".
bool ZBDialogFontViewer::OnChange(void* sender, v::VoidEventArg& /*arg*/) {
    // A click on a tab or the check box may take the focus, so it goes back to the page and the
    // paging keys keep working.
    FocusCurrentPage();
    if (sender == GetTabPanel()) {
        // The page is filled once; later visits find a font set and keep the page they were on.
        if (GetTabPanel()->GetSelectedIndex() == 1 && mMonospacedPage->GetFont() == -1)
            mMonospacedPage->SetFont(mMonospacedFont);
    } else if (sender == mCheckbox) {
        if (v::Config* config = mEnvironment != nullptr ? mEnvironment->GetConfig() : nullptr)
            config->SetBool(kFallbackKey, mCheckbox->IsChecked());
    } else {
        v::ColorRGBA colour = mCopied->GetForegroundColor();
        colour.a = 1.0f;
        mCopied->SetForegroundColor(colour);
    }
    return true;
}

void ZBDialogFontViewer::OnConfigNotification(v::ConfigNotification* notification) {
    if (notification == nullptr || notification->GetKey() != kFallbackKey)
        return;
    mCheckbox->SetChecked(ReadFallback(mEnvironment));
    const std::pair<ZBFontView*, std::int32_t> pages[] = {{mDefaultPage, mDefaultFont},
                                                          {mMonospacedPage, mMonospacedFont}};
    for (const auto& [page, font] : pages) {
        // A page not yet filled needs no rebuilding: it reads the setting when its font is first
        // set.
        if (page->GetFont() == -1)
            continue;
        // The step through -1 is needed because SetFont ignores the font it already has.
        page->SetFont(-1);
        page->SetFont(font);
    }
}
