#pragma once

// The font viewer: every character the program's two interface fonts can draw, 25 to a page in a
// 5 x 5 grid of cells, each the character large over its code point. "Default" shows the interface
// font, filled when the dialog is built; "Monospaced" the monospaced font, filled the first time its
// tab is selected. Pages turn by the arrow buttons, the scroll bar, the arrow and page keys and the
// wheel. A press on a cell copies its character at once and shows "Copied!", which fades while the
// dialog is drawn. "Include fallback fonts" mirrors the setting "general.fontviewer.fallback" (the
// characters only the fallback fonts have); a change of the setting rebuilds the filled pages and
// sends them back to their first page. The lists come from FreeType's walk of each face's charmap.
// A font with no character, or with a single page, pages nothing. Main thread only; nothing is
// reported.

#include "v_events/v_Event.h"
#include "v_gui/v_GUIDialog.h"
#include "v_gui/v_GUIView.h"
#include "v_settings/v_Notification.h"

#include <array>
#include <cstdint>
#include <vector>

namespace v {
class GUIButton;
class GUICheckbox;
class GUILabel;
class GUIScrollbar;
} // namespace v

/// One page of the font viewer: the grid of 25 cells, and a column with the up button, the scroll
/// bar and the down button.
class ZBControlEnvironment;

class ZBFontView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBFontView>;
    static constexpr std::size_t kPageSize = 25;

    /// One cell: a button showing the character, the code point under it.
    class SingleCharView : public v::GUIView {
    public:
        using Ptr = v::RefPtr<SingleCharView>;

        SingleCharView();
        ~SingleCharView() override;

        /// Fired with the cell as sender after a press has copied the character.
        v::Event<v::VoidEventArg> Pressed;

        /// Shows the code label only where the cell is tall enough for it under the glyph.
        void OnLayout() override;
        /// The press copies the button's text.
        bool OnButton(void* sender, bool& pressed);

        void SetGlyphFont(std::int32_t font, float lineHeight);
        v::GUIButton* GetButton() const { return mButton; }
        v::GUILabel* GetCodeLabel() const { return mCode; }

    private:
        v::GUIButton* mButton = nullptr;
        v::GUILabel* mCode = nullptr;
        float mGlyphLineHeight = 0.0f;
        v::Subscription mSubscription;
    };

    /// Reads "general.fontviewer.fallback" from the environment (null: none, the setting off),
    /// which the caller keeps for the view's life.
    explicit ZBFontView(const ZBControlEnvironment* environment);
    ~ZBFontView() override;

    /// A negative wheel turn pages down, a positive one up.
    void OnScroll(float x, float y, float dx, float dy) override;
    /// Five rows fill the page's height.
    void OnLayout() override;
    /// Down and Page Down page down, Up and Page Up page up, on presses and repeats.
    bool OnKey(const v::Display::KeyEventData& key) override;

    /// Shows the font (-1 empties the page) and lists its characters from U+0020 up, with those of
    /// the fallback fonts when "general.fontviewer.fallback" is on; back to the first page.
    void SetFont(std::int32_t font);
    std::int32_t GetFont() const { return mFont; }
    /// Writes the 25 entries of the page into the cells.
    void UpdateCells();
    void NextPage();
    void PreviousPage();

    /// The characters, ascending, filled up with 0 to whole pages.
    const std::vector<std::uint32_t>& GetCodePoints() const { return mCodePoints; }
    std::uint32_t GetFirstIndex() const { return mFirst; }
    SingleCharView* GetCell(std::size_t index) const;
    v::GUIScrollbar* GetScrollbar() const { return mScrollbar; }
    v::GUIButton* GetUpButton() const { return mUp; }
    v::GUIButton* GetDownButton() const { return mDown; }

    /// The list SetFont makes: the characters of the font (and of every fallback font other than it)
    /// from U+0020 to U+10FFFE, ascending, filled up with 0 to a multiple of 25.
    static std::vector<std::uint32_t> ListCodePoints(std::int32_t font, bool fallback);

private:
    bool OnButton(void* sender, bool& pressed);
    bool OnScrollbar(void* sender, v::VoidEventArg& arg);
    // The last page's number: max(L / 25 - 1, 0).
    std::size_t LastPage() const;
    void ShowPagePosition();

    v::GUIView* mGrid = nullptr;
    v::GUIScrollbar* mScrollbar = nullptr;
    v::GUIButton* mUp = nullptr;
    v::GUIButton* mDown = nullptr;
    std::array<SingleCharView*, kPageSize> mCells{};
    const ZBControlEnvironment* mEnvironment;
    std::uint32_t mFirst = 0;
    std::int32_t mFont = -1;
    std::vector<std::uint32_t> mCodePoints;
    v::Subscriptions mSubscriptions;
};

class ZBDialogFontViewer : public v::GUIDialogPreferences {
public:
    using Ptr = v::RefPtr<ZBDialogFontViewer>;

    /// The interface font and the monospaced font to show; the first fills the default page now.
    /// The fallback setting is the environment's (null: none), followed through its queue; the
    /// caller keeps the environment for the dialog's life.
    explicit ZBDialogFontViewer(const ZBControlEnvironment* environment, std::int32_t defaultFont = -1,
                                std::int32_t monospacedFont = -1);
    ~ZBDialogFontViewer() override;

    /// Hides "Copied!" and gives the keyboard to the page shown.
    void OnAdded() override;
    /// Fades "Copied!" by 0.015 a frame.
    void DrawContent(v::Graphics2D& g) override;

    /// Gives the keyboard focus to the page of the selected tab.
    void FocusCurrentPage();

    ZBFontView* GetDefaultPage() const { return mDefaultPage; }
    ZBFontView* GetMonospacedPage() const { return mMonospacedPage; }
    v::GUICheckbox* GetFallbackCheckbox() const { return mCheckbox; }
    v::GUILabel* GetCopiedLabel() const { return mCopied; }

private:
    bool OnChange(void* sender, v::VoidEventArg& arg);
    void OnConfigNotification(v::ConfigNotification* notification);

    const ZBControlEnvironment* mEnvironment;
    std::int32_t mDefaultFont;
    std::int32_t mMonospacedFont;
    ZBFontView* mDefaultPage = nullptr;
    ZBFontView* mMonospacedPage = nullptr;
    v::GUICheckbox* mCheckbox = nullptr;
    v::GUILabel* mCopied = nullptr;
    v::Subscriptions mSubscriptions;
};
