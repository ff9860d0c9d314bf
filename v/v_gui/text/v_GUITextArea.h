#pragma once

// The multi-line text area: the editor of scripts and the viewer of logs. The text is kept as
// visual lines: a line cut by word wrap carries a soft break and continues its paragraph on the
// next line; a hard line ends its paragraph. Columns and offsets count code points, and an offset
// counts one more for every hard line end before it. The lines, the cursor, the selection and the
// undo history are the editing core it shares with the text field (GUITextEditView); the area adds
// wrapping, indenting, comments, search and completion.
//
// Every command that changes text records small undo actions while it runs and pushes them, when
// it ends, as one group on the area's undo stack; undo and redo replay them through the same
// commands with recording off. Nothing is measured when the text changes: commands raise dirty
// flags and each draw runs the font metrics, the relayout (wrapped or not), the scroll bars and
// the cursor passes in that order. Text entering the area with invalid UTF-8 has its bad bytes
// replaced first, so every column names a code point.
//
// Events (TextChanged, EditingBegan, EditingEnded, SearchRequested, SearchClosed) fire at once on
// the main thread with the area as sender. Commands never fail: positions out of range are
// clamped, moves at the ends of the text stop, and the few odd states found while drawing (no
// lines, a cursor past the last line) are repaired with a debug record on the logger "v". Main
// thread only.

#include "v_base/v_Color.h"
#include "v_base/v_GUISizing.h"
#include "v_base/v_Rectangle.h"
#include "v_events/v_Event.h"
#include "v_gui/text/v_GUITextEditView.h"

#include <glm/vec2.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace v {

class CompletionTree;
class GUIMenu;
class GUIScrollbar;
class SyntaxHighlighting;

class GUITextArea : public GUITextEditView {
public:
    using Ptr = RefPtr<GUITextArea>;

    /// One visual line: its text, whether word wrap cut it, its length in code points and its
    /// last measured width.
    using Line = GUITextEditCore::Line;

    /// When each bar is shown: 0 when the text overflows, 1 always, any other value never.
    struct ScrollbarPolicy {
        int vertical = 0;
        int horizontal = 0;
    };

    /// One empty line, word wrap on, both bars hidden, the toolkit's default font and size.
    GUITextArea();
    ~GUITextArea() override;

    /// The area lost the focus after an edit or a SetText (every such focus loss fires it).
    Event<VoidEventArg> TextChanged;
    Event<VoidEventArg> EditingBegan;
    /// After any TextChanged.
    Event<VoidEventArg> EditingEnded;
    /// Ctrl+F (false) or Ctrl+H (true: with the replace row) while search is enabled.
    Event<bool> SearchRequested;
    /// Escape while search is enabled.
    Event<VoidEventArg> SearchClosed;

    // --- Responder: text

    /// Every line's text, each followed by "\n" unless it has a soft break.
    std::string GetText() const override;
    /// Replaces the whole text: tabs expanded, split at "\n", a final empty piece dropped. Clears
    /// the undo history, leaves the cursor at the start without a selection and fires nothing.
    void SetText(const std::string& text) override;
    /// Replaces the selection by the text, tabs expanded to spaces.
    void InsertText(const std::string& text) override;
    /// Splits the line at the cursor; with auto-indent the new line takes the paragraph's indent.
    void InsertNewline() override;
    /// Spaces up to the next tab stop.
    void InsertTab() override;
    void DeleteBackward() override;
    void DeleteForward() override;
    void DeleteToBeginningOfLine(bool paragraph) override;
    void DeleteToEndOfLine(bool paragraph) override;
    void DeleteWordBackward() override;
    void DeleteWordForward() override;
    /// Adds one indent level in front of every paragraph the selection (or the cursor) touches.
    void IncreaseIndent() override;
    /// Removes one indent level, only when every touched paragraph has one.
    void DecreaseIndent() override;
    void ToggleComment() override;
    void CommentLines() override;
    void UncommentLines() override;

    // --- Responder: moves

    void MoveRight() override;
    void MoveLeft() override;
    void MoveUp() override;
    void MoveDown() override;
    void MoveToEndOfLine(bool paragraph) override;
    void MoveToBeginningOfLine(bool paragraph) override;
    void MoveToEndOfDocument() override;
    void MoveToBeginningOfDocument() override;
    void MoveWordRight() override;
    void MoveWordLeft() override;
    void PageUp() override;
    void PageDown() override;
    void PageUpAndModifySelection() override;
    void PageDownAndModifySelection() override;

    // --- Responder: cursor and selection

    void SetCursorOffset(std::size_t offset, bool scroll) override;
    void SetCursorPosition(const GUITextPosition& position, bool scroll) override;
    void SelectAll() override;
    /// Leaves the cursor at the end of the range.
    void SetSelectionRange(std::size_t offset, std::size_t length) override;
    void SetSelection(const GUITextSelection& selection) override;
    bool WantsTab() const override { return true; }

    // --- View

    void OnPointers(const std::vector<Pointer>& pointers) override;
    void OnPointerDown(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerMove(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerUp(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerCancel(uint32_t id, int32_t button, float x, float y) override;
    /// The wheel scrolls the overflowing direction.
    void OnScroll(float x, float y, float dx, float dy) override;
    /// The text rectangle: the frame inside the padding, less the gutter and the visible bars.
    void OnLayout() override;
    /// Key bindings; always reports the key handled.
    bool OnKey(const Display::KeyEventData& key) override;
    /// Shows an input-method composition inserted and selected, without recording it.
    void OnTextEdit(const Display::TextEditEventData& edit, int32_t cursor, int32_t length) override;
    void OnFocus() override;
    void OnUnfocus() override;
    /// Runs the pending passes, then draws gutter, current line, selection, text and cursor.
    void DrawContent(Graphics2D& g) override;
    void SetScale(float scale) override;

    // --- Conversions

    GUITextPosition GetPosFromOffset(std::size_t offset) const;
    std::size_t GetOffsetFromPos(const GUITextPosition& position) const;
    /// The position under a point in GUI space.
    GUITextPosition GetPosFromPoint(const glm::vec2& point);

    // --- Search

    /// False when the text equals the one sought (case-blind unless matching case); otherwise
    /// stores it and drops the matches.
    bool SetSearchText(const std::string& text);
    /// Lists every match (overlapping ones too) and selects the first at or after the search
    /// start; with the same text and known matches, selects the next one.
    void FindAll(const std::string& text);
    void FindNext();
    void FindPrevious();
    void SelectCurrentMatch();
    /// Replaces the current match and selects the next one.
    void ReplaceCurrent(const std::string& text, const std::string& replacement);
    /// Replaces every match that does not overlap an earlier replaced one, as one edit: it is
    /// undone as replacing one match is. Tabs in the replacement are expanded where they land.
    void ReplaceAll(const std::string& text, const std::string& replacement);
    const std::vector<std::size_t>& GetMatches() const { return mMatches; }
    std::size_t GetMatchIndex() const { return mMatchIndex; }
    const std::string& GetSearchText() const { return mSearchText; }
    void SetSearchStart(std::size_t offset) { mSearchStart = offset; }
    void SetMatchCase(bool on) { mMatchCase = on; }
    bool GetMatchCase() const { return mMatchCase; }
    void SetSearchEnabled(bool on) { mSearchEnabled = on; }
    bool GetSearchEnabled() const { return mSearchEnabled; }

    // --- Other commands

    /// Inserts a copy of the cursor line below it, or of the selection after it (selected).
    void DuplicateLines();
    /// The word being typed before the cursor; all zero with a selection.
    GUITextSelection GetCompletionPrefixRange() const;
    std::string GetCompletionPrefix() const;
    /// Shows the words of the completion tree that begin with the prefix being typed, the first
    /// highlighted; hides the menu without a tree, while replaying, with a selection, after a
    /// non-word character or when no word matches.
    void UpdateCompletionMenu();
    /// Replaces the prefix being typed by the highlighted item of the open completion menu.
    void AcceptCompletion();
    void HideCompletionMenu();
    GUIMenu* GetCompletionMenu() const { return mCompletionMenu; }
    /// Not owned; the owner keeps it alive as long as the area. Null: no completion.
    void SetCompletionTree(CompletionTree* tree);
    CompletionTree* GetCompletionTree() const { return mCompletionTree; }

    // --- Settings

    void SetFont(int32_t font);
    int32_t GetFont() const { return mFont; }
    /// Unscaled size; stored multiplied by the view scale.
    void SetFontSize(int32_t size);
    int32_t GetFontSize() const { return mFontSize; }
    void SetTextPadding(const GUIInsets& padding);
    const GUIInsets& GetTextPadding() const { return mPadding; }
    void SetWordWrap(bool on);
    bool GetWordWrap() const { return mWordWrap; }
    void SetShowLineNumbers(bool on);
    bool GetShowLineNumbers() const { return mShowLineNumbers; }
    void SetTextColor(const ColorRGBA& colour) { mTextColor = colour; }
    const ColorRGBA& GetTextColor() const { return mTextColor; }
    void SetPlaceholder(const std::string& text) { mPlaceholder = text; }
    /// Spaces per tab and per indent level.
    void SetTabWidth(int width) { mTabWidth = width < 1 ? 1 : width; }
    int GetTabWidth() const { return mTabWidth; }
    /// Read at the next scrollbar pass.
    void SetScrollbarPolicy(const ScrollbarPolicy& policy) { mScrollbarPolicy = policy; }
    const ScrollbarPolicy& GetScrollbarPolicy() const { return mScrollbarPolicy; }
    void SetCommentPrefix(const std::string& prefix) { mCommentPrefix = prefix; }
    const std::string& GetCommentPrefix() const { return mCommentPrefix; }
    /// Ctrl+/ toggles line comments only when set.
    void SetCommentToggleEnabled(bool on) { mCommentToggleEnabled = on; }
    /// Enter copies the indentation; Backspace and Delete remove whole indent levels.
    void SetAutoIndent(bool on) { mAutoIndent = on; }
    bool GetAutoIndent() const { return mAutoIndent; }
    /// DuplicateLines (Ctrl+D) works only when set.
    void SetDuplicateEnabled(bool on) { mDuplicateEnabled = on; }
    /// Home and End stop at the indentation and before trailing blanks first.
    void SetSmartHome(bool on) { mSmartHome = on; }
    void SetHighlightCurrentLine(bool on) { mHighlightCurrentLine = on; }
    void SetPulseCurrentLine(bool on) { mPulseCurrentLine = on; }
    void SetCurrentLineColor(const ColorRGBA& colour) { mCurrentLineColor = colour; }
    void SetShowErrorLine(bool on) { mShowErrorLine = on; }
    bool GetShowErrorLine() const { return mShowErrorLine; }
    /// The paragraph marked in the gutter, -1 for none.
    void SetErrorLine(int paragraph) { mErrorLine = paragraph; }
    int GetErrorLine() const { return mErrorLine; }
    /// Not owned; the owner keeps it alive as long as the area. The area keeps each drawn line's
    /// coloured copy until the line's text changes; another highlighter colours every line anew.
    void SetHighlighter(SyntaxHighlighting* highlighter);
    SyntaxHighlighting* GetHighlighter() const { return mHighlighter; }
    /// Off: the history is cleared and the commands record nothing (logs keep no history).
    void SetUndoEnabled(bool on);

    // --- Layout passes, run by each draw in this order while their flag is set

    void UpdateFontMetrics(Graphics2D& g);
    void RelayoutWrapped(Graphics2D& g);
    void RelayoutUnwrapped(Graphics2D& g);
    void UpdateScrollbars();
    void UpdateCursor(Graphics2D& g);
    /// All pending passes, as at the start of a draw.
    void RunPendingPasses(Graphics2D& g);

    // --- Reading the state

    const std::vector<Line>& GetLines() const { return Edit().GetLines(); }
    const Rectangle<float>& GetTextRect() const { return mTextRect; }
    const glm::vec2& GetContentSize() const { return mContentSize; }
    const glm::vec2& GetScrollOffset() const { return mScrollOffset; }
    float GetLinePitch() const { return mMetrics.linePitch; }
    float GetLineHeight() const { return mMetrics.lineHeight; }
    float GetGutterWidth() const { return mGutterWidth; }
    glm::vec2 GetCursorPoint() const { return {mCursorX, mCursorY}; }
    float GetPreferredX() const { return mPreferredX; }
    int GetVisibleLineCount() const { return mVisibleLineCount; }
    bool IsFocused() const { return mFocused; }
    bool IsEdited() const { return mEdited; }
    GUIScrollbar* GetVerticalScrollbar() const { return mScrollbarV; }
    GUIScrollbar* GetHorizontalScrollbar() const { return mScrollbarH; }
    GUIView* GetScrollCorner() const { return mScrollCorner; }
    /// The cursor's blink factor at this moment: 1 for 0.6 s after the last input, then pulsing
    /// between 0.33 and 0.99.
    float GetBlinkFactor() const;
    /// The current line's colour factor at this moment: 1, or while focused with pulsing on and
    /// 0.6 s after the last input, between 0.8 and 1 with a period of about 2 s.
    float GetLinePulseFactor() const;

private:
    std::vector<Line>& Lines() { return Edit().GetLines(); }
    const std::vector<Line>& Lines() const { return Edit().GetLines(); }
    bool IsMenuOpen() const;
    bool OnScrollbarChanged(void* sender, VoidEventArg& arg);
    bool OnCompletionChosen(void* sender, VoidEventArg& arg);
    void RestoreCursor(std::size_t cursorOffset, std::size_t anchorOffset);
    /// Cuts a paragraph wider than the width into soft pieces and a last hard one.
    void WrapParagraph(Graphics2D& g, const std::string& paragraph, float width, std::vector<Line>& out);
    void SetContentSize(const glm::vec2& size);
    /// The cursor column clamped to its line, and the cursor's place marked for the next draw.
    void ClampCursor();
    /// Hides the menu, clamps the cursor and asks for the preferred x to follow it.
    void BeginCommand();
    /// Drops emptied wrapped pieces, marks the text changed, drops the matches and pushes the
    /// recorded actions as one step.
    void EndEdit();
    void BeforeExtend() override;
    void HidePopups() override { HideCompletionMenu(); }
    /// Moves to a line at the remembered x.
    void MoveVertically(std::size_t line);
    enum class BlockKind { INDENT, OUTDENT, COMMENT, UNCOMMENT, TOGGLE };
    void BlockCommand(BlockKind kind);
    /// The wrapped or the unwrapped layout pass, as word wrap is set.
    void Relayout(Graphics2D& g);
    /// Without matches, finds the text sought from the cursor on and answers true; with matches,
    /// false.
    bool FindFromCursorWithoutMatches();
    /// Runs a block command of an undo step on the selection it recorded, over the same lines: a
    /// selection that a block command made end at a line start still covers that line.
    friend class GUITextUndoBlock;
    void ReplayBlock(std::size_t start, std::size_t length, std::size_t lastLine,
                     void (GUITextArea::*command)());
    void DrawGutter(Graphics2D& g);
    /// The visual line with the highlighter's colour escapes: the kept copy of the same text, else
    /// a copy coloured now. Needs a highlighter.
    const std::string& ColouredLineText(std::size_t index);

    /// Set by a layout that found every line a whole paragraph, cleared when a soft break can
    /// appear: while set, an edit need not look for emptied wrapped pieces.
    bool mNoSoftBreaks = false;
    bool mFocused = false;
    bool mEdited = false;
    Rectangle<float> mTextRect;
    GUIInsets mPadding{4.0f, 4.0f, 4.0f, 4.0f};
    glm::vec2 mContentSize{0.0f, 0.0f};
    glm::vec2 mScrollOffset{0.0f, 0.0f};
    GUIPart<GUIScrollbar> mScrollbarH;
    GUIPart<GUIScrollbar> mScrollbarV;
    GUIPart<GUIView> mScrollCorner;
    bool mWordWrap = true;
    bool mHighlightCurrentLine = false;
    ColorRGBA mCurrentLineColor{1.0f, 1.0f, 1.0f, 0.25f};
    bool mPulseCurrentLine = false;
    bool mShowLineNumbers = false;
    float mGutterWidth = 30.0f;
    ColorRGBA mGutterColor{0.0f, 0.0f, 0.0f, 0.75f};
    ColorRGBA mLineNumberColor{0.5f, 0.5f, 0.5f, 1.0f};
    ColorRGBA mCurrentLineNumberColor{0.8f, 0.8f, 0.8f, 1.0f};
    bool mShowErrorLine = false;
    ColorRGBA mErrorLineColor{1.0f, 0.0f, 0.0f, 0.5f};
    int mErrorLine = -1;
    SyntaxHighlighting* mHighlighter = nullptr;
    /// The coloured copies of the lines the last draw showed, by their text, so that a line keeps
    /// its colours while its text is unchanged, wherever it moves (a log drops its first line at
    /// every append); the draw in progress moves the copies it uses into the second map.
    std::unordered_map<std::string, std::string> mColouredLines;
    std::unordered_map<std::string, std::string> mColouredDrawn;
    CompletionTree* mCompletionTree = nullptr;
    int mTabWidth = 4;
    bool mCommentToggleEnabled = false;
    std::string mCommentPrefix = "//";
    ScrollbarPolicy mScrollbarPolicy;
    bool mAutoIndent = false;
    bool mDuplicateEnabled = false;
    bool mSmartHome = false;
    bool mMetricsDirty = true;
    bool mLayoutDirty = true;
    bool mScrollbarsDirty = true;
    bool mCursorDirty = true;
    bool mScrollToCursor = false;
    bool mResetPreferredX = false;
    int32_t mFont;
    int32_t mFontSize;
    GUITextFontMetrics mMetrics;
    float mCursorX = 0.0f;
    float mCursorY = 0.0f;
    float mPreferredX = 0.0f;
    GUIPart<GUIMenu> mCompletionMenu;
    int mVisibleLineCount = 0;
    bool mSearchEnabled = false;
    std::string mSearchText;
    std::size_t mSearchStart = 0;
    std::size_t mMatchIndex = 0;
    std::vector<std::size_t> mMatches;
    bool mMatchCase = false;
    ColorRGBA mOutlineColor;
    ColorRGBA mTextColor;
    ColorRGBA mCursorColor;
    float mCursorWidth = 1.0f;
    ColorRGBA mSelectionColor;
    std::string mPlaceholder;
    /// The pieces of the paragraphs the last wrap cut, by the paragraph's text; they hold for the
    /// width, font and size they were cut at.
    std::unordered_map<std::string, std::vector<Line>> mWrapCache;
    float mWrapWidth = -1.0f;
    int32_t mWrapFont = -1;
    int32_t mWrapFontSize = -1;
    /// While an undo step replays a block command: the offset of the last line it covers.
    std::size_t mBlockLastLine = std::string::npos;
    /// The scroll bars' and the completion menu's events.
    Subscriptions mSubscriptions;
};

/// Undo actions of the area's own edits. Each holds a plain pointer to the area, which owns the
/// undo stack that holds the action.

/// A line break inserted after offset (a line split) or removed at offset (two lines joined):
/// each is undone by the other.
class GUITextUndoLineBreak : public UndoableAction {
public:
    GUITextUndoLineBreak(GUITextArea* area, std::size_t offset, bool inserted)
        : mArea(area), mOffset(offset), mInserted(inserted) {}
    bool Undo() override;
    bool Redo() override;

private:
    /// Inserts the line break after the offset, or deletes it.
    void Apply(bool insert);

    GUITextArea* mArea;
    std::size_t mOffset;
    bool mInserted;
};

/// A block command (indent, outdent, comment, uncomment): the selection (start offset and length)
/// before and after it, the command and its inverse. Undone by the inverse over the selection
/// after, redone by the command over the selection before. Comments are undone by removing (or
/// adding) them again, so a line that held the prefix twice comes back as it was.
class GUITextUndoBlock : public UndoableAction {
public:
    struct Range {
        std::size_t start = 0;
        std::size_t length = 0;
        /// The offset of the start of the last line the command covered.
        std::size_t lastLine = 0;
    };
    using Command = void (GUITextArea::*)();
    GUITextUndoBlock(GUITextArea* area, const Range& before, const Range& after, Command command,
                     Command inverse)
        : mArea(area), mBefore(before), mAfter(after), mCommand(command), mInverse(inverse) {}
    bool Undo() override;
    bool Redo() override;

private:
    GUITextArea* mArea;
    Range mBefore;
    Range mAfter;
    Command mCommand;
    Command mInverse;
};

} // namespace v
