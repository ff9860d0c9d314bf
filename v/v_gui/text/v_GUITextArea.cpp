/*
 * Edits, searches, lays out and draws text held as lines, where a line with softBreak set is a
 * piece that word wrap cut from a paragraph and any other line ends in a newline. Commands change
 * the lines at once, record undo actions and mark metrics, layout, scrollbars or cursor as dirty;
 * RunPendingPasses catches up in that order before drawing or looking up a point. Positions shift
 * when the text is wrapped anew, so whatever must outlast a layout or an undo is kept as a
 * character offset. At least one line has to exist.
 */
#include "v_gui/text/v_GUITextArea.h"

#include "v_base/v_Align.h"
#include "v_base/v_Factory.h"
#include "v_base/v_Scope.h"
#include "v_base/v_Text.h"
#include "v_base/v_Time.h"
#include "v_display/v_Key.h"
#include "v_display/v_Redraw.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/text/v_CompletionTree.h"
#include "v_gui/text/v_GUITextWords.h"
#include "v_gui/text/v_SyntaxHighlighting.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIScale.h"
#include "v_gui/v_GUIScrollPanel.h"
#include "v_gui/v_GUIStyle.h"

#include <Poco/Logger.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace v {

namespace {

constexpr float kBarSize = 13.0f;
constexpr float kMinGutterWidth = 30.0f;

Poco::Logger& TextLogger() {
    return Poco::Logger::get("v");
}

bool Before(const GUITextPosition& a, const GUITextPosition& b) {
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// Columns are code points, so the area keeps only valid UTF-8.
std::string Mended(const std::string& text) {
    // Text that is already valid is returned as it is; the replacement runs only when something is
    // broken.
    return IsValidUTF8(text) ? text : ReplaceInvalidUTF8(text);
}

// Counts from the end and stops at the first other character: "ab  " gives 2, a text of spaces
// only gives its whole size, an empty text 0.
std::size_t TrailingSpaces(const std::string& text) {
    std::size_t count = 0;
    while (count < text.size() && text[text.size() - 1 - count] == ' ')
        ++count;
    return count;
}

// An empty prefix answers false, so a missing comment prefix never counts as present. A text
// shorter than the prefix compares as different.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

// The paragraph split into runs of non-space characters and single spaces.
std::vector<std::string> Tokens(const std::string& paragraph) {
    // Two spaces in a row stay two tokens: "ab  cd" gives "ab", " ", " ", "cd". Joining the tokens
    // gives the paragraph back, which WrapParagraph relies on to lose no character.
    std::vector<std::string> tokens;
    std::string word;
    for (const char c : paragraph) {
        if (c == ' ') {
            if (!word.empty())
                tokens.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before it collects
            // the next word.
            word.clear();
            tokens.emplace_back(" ");
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty())
        tokens.push_back(std::move(word));
    return tokens;
}

int ToInt(std::size_t n) {
    return static_cast<int>(std::min<std::size_t>(n, static_cast<std::size_t>(INT32_MAX)));
}

// The key code of a key named on the current layout, else the fallback.
int NamedKey(const char* name, int fallback) {
    return KeyFromString(name, fallback);
}

} // namespace

GUITextArea::GUITextArea() : mFont(GUIDefaultFont), mFontSize(GUIDefaultFontSize) {
    GUIStyle& style = GUIStyle::Get();
    mOutlineColor = style.GetColor("textArea.outline");
    mTextColor = style.GetColor("textArea.text");
    mCursorColor = style.GetColor("textArea.cursor");
    mSelectionColor = style.GetColor("textArea.selection");
    SetBackgroundColor(style.GetColor("textArea.background"));

    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    // Off until UpdateScrollbars finds that the content overflows, and set anew by each run of it.
    SetFlag(GUIViewFlag::TAKES_SCROLL, false);
    SetFlag(GUIViewFlag::FOCUSABLE, true);
    SetFlag(GUIViewFlag::KEYBOARD_FOCUS, true);
    SetFlag(GUIViewFlag::HOVER_TRACKING, true);
    SetFlag(GUIViewFlag::HOVER_COLOR, false);
    SetLayout(new GUILayoutStack());

    mScrollbarV = &Add<GUIScrollbar>();
    mScrollbarV->SetName("scrollV");
    mScrollbarV->SetSizing(GUISizing::DEFAULT, GUISizing::FILL, 1.0f, 1.0f);
    mScrollbarV->SetAlignment(GUIAlign::END, GUIAlign::START);
    mScrollbarV->SetWidth(kBarSize);
    mScrollbarV->SetVisible(false);
    mSubscriptions += mScrollbarV->Changed.Connect(this, &GUITextArea::OnScrollbarChanged);

    mScrollbarH = &Add<GUIScrollbar>();
    mScrollbarH->SetName("scrollH");
    mScrollbarH->SetSizing(GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f);
    mScrollbarH->SetAlignment(GUIAlign::START, GUIAlign::END);
    mScrollbarH->SetHeight(kBarSize);
    mScrollbarH->SetVisible(false);
    mSubscriptions += mScrollbarH->Changed.Connect(this, &GUITextArea::OnScrollbarChanged);
    // The knob touches the bar's long sides and keeps one unit from its ends.
    mScrollbarV->Insets = GUIInsets{1.0f, 1.0f, 0.0f, 0.0f};
    mScrollbarH->Insets = GUIInsets{0.0f, 0.0f, 1.0f, 1.0f};

    mScrollCorner = &Add<GUIView>();
    mScrollCorner->SetBackgroundColor(mScrollbarV->GetBackgroundColor());
    mScrollCorner->SetSizing(GUISizing::DEFAULT, GUISizing::DEFAULT, 1.0f, 1.0f);
    mScrollCorner->SetAlignment(GUIAlign::END, GUIAlign::END);
    mScrollCorner->SetSize(kBarSize, kBarSize);
    mScrollCorner->SetVisible(false);

    // The same rectangle OnLayout computes while there is no gutter and no visible bar, so the
    // text has a place before the first layout.
    const Rectangle<float>& f = GetFrame();
    mTextRect = {f.x + mPadding.left, f.y + mPadding.top, f.w - mPadding.left - mPadding.right,
                 f.h - mPadding.top - mPadding.bottom};

    mCompletionMenu = &Add<GUIMenu>();
    mCompletionMenu->SetName("completionMenu");
    // The menu takes no focus: the area keeps the keyboard and steers the list itself from OnKey,
    // MoveUp and MoveDown.
    mCompletionMenu->SetFlag(GUIViewFlag::FOCUSABLE, false);
    mCompletionMenu->SetSize(200.0f, 100.0f);
    mCompletionMenu->SetVisible(false);
    mCompletionMenu->SetFont(mFont);
    mSubscriptions += mCompletionMenu->ItemSelected.Connect(this, &GUITextArea::OnCompletionChosen);
}

GUITextArea::~GUITextArea() = default;

// Only marks the bars dirty. The scroll offset is derived from the bar positions in
// UpdateScrollbars, which the next run of RunPendingPasses calls.
bool GUITextArea::OnScrollbarChanged(void* /*sender*/, VoidEventArg& /*arg*/) {
    mScrollbarsDirty = true;
    return false;
}

bool GUITextArea::OnCompletionChosen(void* /*sender*/, VoidEventArg& /*arg*/) {
    AcceptCompletion();
    return false;
}

// --- Text

std::string GUITextArea::GetText() const {
    // Every paragraph gets a newline, also the last one: a single line "ab" gives "ab\n", and an
    // empty area gives "\n". Wrapped pieces are joined without one, so the result does not depend
    // on the width of the view.
    std::string text;
    for (const Line& line : Lines()) {
        text += line.text;
        if (!line.softBreak)
            text += '\n';
    }
    return text;
}

// Replaces everything, including the undo history, whose offsets belong to the old text. Selection
// and cursor are put back while the old lines still exist, so neither is left pointing at a line
// that is gone.
void GUITextArea::SetText(const std::string& text) {
    HideCompletionMenu();
    Edit().ClearHistory();
    Deselect();
    SetCursorPosition({0, 0}, false);
    Lines().clear();
    const std::string expanded = ExpandTabs(Mended(text), mTabWidth);
    // Every "\n" ends a piece, empty pieces kept; the piece after the last one is dropped when empty.
    std::size_t start = 0;
    for (;;) {
        // For example "a\n\nb" gives the lines "a", "" and "b", while "a\n" gives only "a".
        const std::size_t end = expanded.find('\n', start);
        if (end == std::string::npos) {
            if (start < expanded.size()) {
                std::string piece = expanded.substr(start);
                const std::size_t length = UTF8Length(piece);
                Lines().push_back(Line{std::move(piece), false, length});
            }
            break;
        }
        std::string piece = expanded.substr(start, end - start);
        const std::size_t length = UTF8Length(piece);
        Lines().push_back(Line{std::move(piece), false, length});
        start = end + 1;
    }
    // An empty text still needs one line, because the cursor and the commands index into the list
    // without asking whether it is empty.
    if (Lines().empty())
        Lines().push_back(Line());
    Edit().SetAnchor({0, 0});
    mLayoutDirty = true;
    mScrollbarsDirty = true;
    mCursorDirty = true;
    mEdited = true;
    mMatches.clear();
}

// --- Editing: common steps

void GUITextArea::ClampCursor() {
    // Only the column is pulled back to the line's length. A line index past the end is left alone
    // here and corrected by UpdateCursor.
    if (Cursor().line < Lines().size())
        Edit().SetCursor({std::min(Cursor().column, Lines()[Cursor().line].length), Cursor().line});
    mCursorDirty = true;
}

// Shared start of commands that move sideways or edit. It asks UpdateCursor to take the new cursor
// x as the preferred one, which MoveUp and MoveDown deliberately do not do, so that a run of
// vertical moves keeps its x.
void GUITextArea::BeginCommand() {
    HideCompletionMenu();
    ClampCursor();
    mResetPreferredX = true;
}

void GUITextArea::EndEdit() {
    // A wrapped piece that an edit emptied holds nothing and no line end: it goes, so that every
    // offset names one place at the start of a paragraph.
    const auto emptySoft = [](const Line& line) { return line.softBreak && line.length == 0; };
    // RelayoutWrapped sets mNoSoftBreaks when no line is wrapped, which saves this scan after each
    // edit. The offsets are taken before the erase because line numbers shift; they stay right
    // afterwards, since an empty soft piece adds nothing to any offset.
    if (!mNoSoftBreaks && std::any_of(Lines().begin(), Lines().end(), emptySoft)) {
        const std::size_t cursor = GetOffsetFromPos(Cursor());
        const std::size_t anchor = GetOffsetFromPos(Edit().GetAnchor());
        std::erase_if(Lines(), emptySoft);
        RestoreCursor(cursor, anchor);
    }
    mLayoutDirty = true;
    mEdited = true;
    // The matches are character offsets into the text before the edit, so they are dropped and
    // FindNext or FindPrevious searches again.
    mMatches.clear();
    Edit().FlushPendingActions();
}

void GUITextArea::SetUndoEnabled(bool on) {
    Edit().GetUndoStack().SetEnabled(on);
    // Cleared in both directions: edits made while recording is off would leave older actions with
    // offsets that no longer fit.
    Edit().ClearHistory();
}

// --- Editing commands

void GUITextArea::InsertText(const std::string& input) {
    // The menu is not hidden up front as BeginCommand would do, because UpdateCompletionMenu
    // decides at the end whether it stays.
    ClampCursor();
    mResetPreferredX = true;
    if (HasSelection())
        DeleteBackward();
    // Read after the deletion above, which moves the cursor. The column is handed to ExpandTabs
    // because the width of a tab depends on where it starts.
    const std::size_t column = Cursor().column;
    const std::size_t row = Cursor().line;
    const std::string text = ExpandTabs(Mended(input), mTabWidth, ToInt(column));
    if (text.empty()) {
        UpdateCompletionMenu();
        return;
    }
    // Recorded before the lines change, while the cursor offset still names the insertion point.
    // The length counts code points, not bytes.
    if (Edit().IsRecording())
        Edit().Record(new GUITextUndoInsertText(this, text, GetCursorOffset(), UTF8Length(text)));
    if (text.find('\n') == std::string::npos) {
        Edit().InsertInLine(row, column, text);
        SetCursorPosition({column + UTF8Length(text), row}, true);
    } else {
        // The first piece ends the current line, the last one is put before the text that followed
        // the cursor, and those between become lines of their own. Inserting "x\ny" into "ab" at
        // column 1 gives "ax" and "yb", with the cursor at column 1 of the second line.
        std::vector<std::string> pieces;
        std::size_t start = 0;
        for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
            pieces.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        pieces.push_back(text.substr(start));
        Line& line = Lines()[row];
        const std::size_t split = textwords::ByteOfColumn(line.text, column);
        const std::string tail = line.text.substr(split);
        // The tail keeps the old break: if the line continued into a wrapped piece, the last new
        // line now does, while the split line ends in a real newline.
        const bool soft = line.softBreak;
        line.text.resize(split);
        line.text += pieces.front();
        line.length = UTF8Length(line.text);
        // A negative width means not measured yet; RelayoutWrapped measures such a line when it
        // needs to.
        line.width = -1.0f;
        line.softBreak = false;
        std::vector<Line> added;
        for (std::size_t i = 1; i + 1 < pieces.size(); ++i)
            added.push_back(Line{pieces[i], false, UTF8Length(pieces[i])});
        // Taken before the tail is attached, because the cursor goes right behind the inserted
        // text. The line reference must not be used after the insertion below, which may move the
        // list's storage.
        const std::size_t lastLength = UTF8Length(pieces.back());
        std::string last = pieces.back() + tail;
        const std::size_t length = UTF8Length(last);
        added.push_back(Line{std::move(last), soft, length});
        Lines().insert(Lines().begin() + static_cast<std::ptrdiff_t>(row + 1), added.begin(), added.end());
        SetCursorPosition({lastLength, row + added.size()}, false);
    }
    EndEdit();
    UpdateCompletionMenu();
}

void GUITextArea::InsertTab() {
    ClampCursor();
    mResetPreferredX = true;
    if (HasSelection())
        DeleteBackward();
    // Fills up to the next tab stop: with a tab width of 4, column 6 gets two spaces and column 8
    // gets four. The selection is deleted beforehand so that the column is the one the spaces
    // start at. The tab width must not be 0.
    const auto width = static_cast<std::size_t>(mTabWidth);
    InsertText(std::string(width - Cursor().column % width, ' '));
}

void GUITextArea::InsertNewline() {
    BeginCommand();
    if (HasSelection())
        DeleteBackward();
    const std::size_t row = Cursor().line;
    const std::size_t column = Cursor().column;
    // The offset before the break identifies it for undo and redo, however the lines are wrapped
    // by then.
    if (Edit().IsRecording())
        Edit().Record(new GUITextUndoLineBreak(this, GetCursorOffset(), true));
    Line& line = Lines()[row];
    // At the end of a wrapped piece the following piece already is the rest of the text, so
    // turning the soft break into a real one is enough. At a real line end an empty line is added
    // below.
    if (column == line.length) {
        if (line.softBreak)
            line.softBreak = false;
        else
            Lines().insert(Lines().begin() + static_cast<std::ptrdiff_t>(row + 1), Line());
        SetCursorPosition({0, row + 1}, true);
    } else if (column > 0) {
        const std::size_t split = textwords::ByteOfColumn(line.text, column);
        // The rest takes over the break of the line it came from, so a wrapped paragraph still
        // continues into its next piece. Its length is the remaining number of code points.
        Line rest{line.text.substr(split), line.softBreak, line.length - column};
        line.text.resize(split);
        line.length = column;
        line.width = -1.0f;
        line.softBreak = false;
        Lines().insert(Lines().begin() + static_cast<std::ptrdiff_t>(row + 1), std::move(rest));
        SetCursorPosition({0, row + 1}, true);
    } else if (row > 0 && Lines()[row - 1].softBreak) {
        // The cursor stands at the start of a continued piece, the same offset as the end of the
        // piece above. Making that break real splits the paragraph here, and the cursor already
        // stands on the new line.
        Lines()[row - 1].softBreak = false;
    } else {
        // At the start of a paragraph the empty line goes above, and the cursor moves down with
        // its text.
        Lines().insert(Lines().begin() + static_cast<std::ptrdiff_t>(row), Line());
        SetCursorPosition({0, row + 1}, true);
    }
    EndEdit();
    // A replay must not indent on its own, because the indentation was recorded as an insertion
    // and comes back as a separate action.
    if (!mAutoIndent || column == 0 || Edit().IsReplaying())
        return;
    // The new line takes the indentation of the paragraph the split line belonged to.
    std::size_t first = row;
    while (mWordWrap && first > 0 && Lines()[first - 1].softBreak)
        --first;
    const std::size_t indent = CountLeading(Lines()[first].text, ' ');
    if (indent == 0)
        return;
    // Spaces that came along with the split text are removed first, or they would add to the
    // indentation. Splitting "  a  b" behind the "a" carries "  b" over; its two spaces go, two
    // are inserted, and the line stays "  b" instead of growing to four spaces.
    const std::size_t carried = CountLeading(Lines()[Cursor().line].text, ' ');
    if (carried > 0) {
        if (Edit().IsRecording())
            Edit().Record(
                new GUITextUndoDeleteBackward(this, std::string(carried, ' '), GetCursorOffset(), carried));
        Edit().EraseInLine(Cursor().line, 0, carried);
    }
    InsertText(std::string(indent, ' '));
}

void GUITextArea::DeleteBackward() {
    ClampCursor();
    mResetPreferredX = true;
    // Stays true unless the cursor is at the very start of the text, where nothing can be deleted
    // and the matches and the layout are worth keeping.
    bool changed = true;
    if (HasSelection()) {
        const GUITextSelection s = GetSelection();
        const std::size_t start = GetOffsetFromPos(s.start);
        const std::size_t end = GetOffsetFromPos(s.end);
        // The text has to be read before it is erased; the start offset and the length in code
        // points say where it goes back.
        if (Edit().IsRecording())
            Edit().Record(new GUITextUndoDeleteBackward(this, GetSelectedText(), start, end - start));
        if (s.start.line == s.end.line) {
            Edit().EraseInLine(s.start.line, s.start.column, s.end.column - s.start.column);
        } else {
            const Line& last = Lines()[s.end.line];
            // What remains is the text before the selection on its first line and behind it on its
            // last. The break of the last line is copied too, because the reference to that line
            // dies with the erase below.
            std::string joined = Edit().LineSlice(s.start.line, 0, s.start.column) +
                                 Edit().LineSlice(s.end.line, s.end.column, last.length);
            const bool soft = last.softBreak;
            const auto first = Lines().begin() + static_cast<std::ptrdiff_t>(s.start.line);
            const auto after = Lines().begin() + static_cast<std::ptrdiff_t>(s.end.line + 1);
            // Nothing is left and the last line continued into another piece, so that piece moves
            // up and becomes the start of the selection. Keeping an empty soft line instead would
            // give one offset two places.
            if (joined.empty() && soft) {
                Lines().erase(first, after);
            } else {
                Lines().erase(first + 1, after);
                const std::size_t length = UTF8Length(joined);
                Lines()[s.start.line] = Line{std::move(joined), soft, length};
            }
            if (Lines().empty())
                Lines().push_back(Line());
        }
        SetCursorPosition(s.start, false);
    } else {
        std::size_t row = Cursor().line;
        const std::size_t column = Cursor().column;
        // A wrap point that holds nothing is no character: drop it on the way.
        while (column == 0 && row > 0 && Lines()[row - 1].length == 0 && Lines()[row - 1].softBreak) {
            Lines().erase(Lines().begin() + static_cast<std::ptrdiff_t>(row - 1));
            --row;
            SetCursorPosition({0, row}, false);
        }
        const auto width = static_cast<std::size_t>(mTabWidth);
        const std::size_t indent = CountLeading(Lines()[row].text, ' ');
        if (column == 0 && row == 0) {
            changed = false;
        } else if (column == 0 && Lines()[row - 1].length == 0) {
            SetCursorPosition({0, row - 1}, true);
            Lines().erase(Lines().begin() + static_cast<std::ptrdiff_t>(row - 1));
            if (Edit().IsRecording())
                Edit().Record(new GUITextUndoLineBreak(this, GetCursorOffset(), false));
        } else if (column == 0 && Lines()[row - 1].softBreak) {
            // A soft break is no character, so the last character of the piece above goes: with
            // "abc" wrapped before "def" and the cursor before the "d", the "c" is deleted. The
            // length is at least 1 here, as empty pieces were dealt with above.
            SetCursorPosition({Lines()[row - 1].length - 1, row - 1}, true);
            if (Edit().IsRecording())
                Edit().Record(new GUITextUndoDeleteBackward(
                    this, Edit().LineSlice(row - 1, Cursor().column, Cursor().column + 1), GetCursorOffset(),
                    0));
            Edit().EraseInLine(row - 1, Cursor().column, 1);
        } else if (column == 0) {
            SetCursorPosition({Lines()[row - 1].length, row - 1}, true);
            // The newline is removed by marking it soft; the next layout joins the two lines. The
            // flag mNoSoftBreaks has to fall with it, since EndEdit and the layout would otherwise
            // be told that there is nothing to join.
            Lines()[row - 1].softBreak = true;
            mNoSoftBreaks = false;
            if (Edit().IsRecording())
                Edit().Record(new GUITextUndoLineBreak(this, GetCursorOffset(), false));
        } else if (mAutoIndent && !Edit().IsReplaying() && column % width == 0 && indent > 0 &&
                   indent % width == 0 && column == indent) {
            // A replayed deletion of one character deletes one: the indent level a recorded one
            // removed was recorded as a selection, and the lines may be cut otherwise by now.
            SetCursorPosition({column - width, row}, true);
            if (Edit().IsRecording())
                Edit().Record(
                    new GUITextUndoDeleteBackward(this, std::string(width, ' '), GetCursorOffset(), width));
            Edit().EraseInLine(row, Cursor().column, width);
        } else {
            SetCursorPosition({column - 1, row}, true);
            // The character is read before it is erased. The final 0 sets a plain deletion apart
            // from a selection or an indent level, which record their length.
            if (Edit().IsRecording())
                Edit().Record(new GUITextUndoDeleteBackward(this, Edit().LineSlice(row, column - 1, column),
                                                            GetCursorOffset(), 0));
            Edit().EraseInLine(row, column - 1, 1);
        }
    }
    Edit().SetAnchor(Cursor());
    Edit().SetSelectionEmpty(true);
    if (changed)
        EndEdit();
    else
        Edit().FlushPendingActions();
    UpdateCompletionMenu();
}

// Built on DeleteBackward: a selection is simply deleted, and otherwise the cursor steps over the
// next character and deletes it from behind. Stepping over a line end lands at column 0 of the
// next line, where the backward deletion joins the two.
void GUITextArea::DeleteForward() {
    if (HasSelection()) {
        DeleteBackward();
        UpdateCompletionMenu();
        return;
    }
    ClampCursor();
    // The end of a wrapped piece is the start of the next one: what follows lies there.
    while (Cursor().line + 1 < Lines().size() && Lines()[Cursor().line].softBreak &&
           Cursor().column >= Lines()[Cursor().line].length)
        SetCursorPosition({0, Cursor().line + 1}, false);
    const Line& line = Lines()[Cursor().line];
    // At the end of the last line nothing follows, so nothing is recorded or changed.
    if (Cursor().line + 1 == Lines().size() && Cursor().column == line.length) {
        UpdateCompletionMenu();
        return;
    }
    mResetPreferredX = true;
    const auto width = static_cast<std::size_t>(mTabWidth);
    const std::size_t column = Cursor().column;
    // At a tab stop followed by a full tab width of spaces the whole level goes at once: with a
    // width of 4 and the cursor at column 4, the spaces in columns 4 to 7.
    if (mAutoIndent && column % width == 0 && line.length >= column + width &&
        Edit().LineSlice(Cursor().line, column, column + width) == std::string(width, ' ')) {
        if (Edit().IsRecording())
            Edit().Record(
                new GUITextUndoDeleteBackward(this, std::string(width, ' '), GetCursorOffset(), width));
        Edit().EraseInLine(Cursor().line, column, width);
        Edit().SetAnchor(Cursor());
        Edit().SetSelectionEmpty(true);
        EndEdit();
        UpdateCompletionMenu();
        return;
    }
    MoveRight();
    DeleteBackward();
    UpdateCompletionMenu();
}

void GUITextArea::DeleteToBeginningOfLine(bool paragraph) {
    BeginCommand();
    if (!paragraph && Cursor().column == 0)
        return;
    if (HasSelection()) {
        DeleteBackward();
        return;
    }
    // Selects up to where the matching move command would go and deletes that. With mSmartHome the
    // first call therefore stops at the indentation and a second one goes on to column 0.
    MoveToBeginningOfLineAndModifySelection(paragraph);
    if (HasSelection())
        DeleteForward();
}

void GUITextArea::DeleteToEndOfLine(bool paragraph) {
    BeginCommand();
    if (!paragraph && Cursor().column == Lines()[Cursor().line].length)
        return;
    if (HasSelection()) {
        DeleteForward();
        return;
    }
    MoveToEndOfLineAndModifySelection(paragraph);
    if (HasSelection())
        DeleteForward();
}

void GUITextArea::DeleteWordBackward() {
    BeginCommand();
    // At column 0 there is no word to the left in this line, so the plain deletion takes the line
    // end, or an existing selection.
    if (!HasSelection() && Cursor().column > 0) {
        MoveWordLeftAndModifySelection();
        DeleteForward();
    } else {
        DeleteBackward();
    }
}

void GUITextArea::DeleteWordForward() {
    BeginCommand();
    // Without a word to select at the line's end, DeleteForward gets no selection and removes what
    // follows, which joins the next line.
    if (!HasSelection() && Cursor().column < Lines()[Cursor().line].length)
        MoveWordRightAndModifySelection();
    DeleteForward();
}

void GUITextArea::IncreaseIndent() {
    BlockCommand(BlockKind::INDENT);
}

void GUITextArea::DecreaseIndent() {
    BlockCommand(BlockKind::OUTDENT);
}

void GUITextArea::ToggleComment() {
    BlockCommand(BlockKind::TOGGLE);
}

void GUITextArea::CommentLines() {
    BlockCommand(BlockKind::COMMENT);
}

void GUITextArea::UncommentLines() {
    BlockCommand(BlockKind::UNCOMMENT);
}

// Works on whole paragraphs in three steps: find the paragraphs touched, decide whether to add or
// remove the piece, then change them and carry cursor, anchor and selection along. Adding and
// removing are exact opposites, which is what lets undo run the other command instead of storing
// text.
void GUITextArea::BlockCommand(BlockKind kind) {
    const bool indent = kind == BlockKind::INDENT || kind == BlockKind::OUTDENT;
    if (kind != BlockKind::INDENT && IsComposing())
        return;
    if (!indent && mCommentPrefix.empty())
        return;
    const GUITextSelection selection = GetSelection();
    const bool selected = HasSelection();
    std::size_t first = std::min(selection.start.line, Lines().size() - 1);
    std::size_t last = std::min(selection.end.line, Lines().size() - 1);
    // A selection that ends at the start of a line leaves that line alone.
    if (selected && last > first && selection.end.column == 0)
        --last;
    // Set during a replay only. The selection alone cannot always tell which line was last, for
    // example when its end has moved to the start of a line, so the recorded offset decides.
    if (mBlockLastLine != std::string::npos)
        last = std::max(first, GetPosFromOffset(mBlockLastLine).line);
    // Only the lines that start a paragraph change.
    while (first > 0 && Lines()[first - 1].softBreak)
        --first;
    const auto startsParagraph = [&](std::size_t i) { return i == 0 || !Lines()[i - 1].softBreak; };
    const std::string piece = indent ? std::string(static_cast<std::size_t>(mTabWidth), ' ') : mCommentPrefix;
    const std::size_t w = UTF8Length(piece);
    // A paragraph's first characters, across the pieces word wrap cut it into.
    const auto head = [&](std::size_t i) {
        std::string text = Lines()[i].text;
        // Wrapping may cut inside the indentation or the prefix, so pieces are added until the
        // text is long enough to compare or the paragraph ends.
        for (std::size_t j = i; text.size() < w && Lines()[j].softBreak && j + 1 < Lines().size(); ++j)
            text += Lines()[j + 1].text;
        return text;
    };
    const auto holds = [&](std::size_t i) {
        return indent ? CountLeading(head(i), ' ') >= w : StartsWith(head(i), piece);
    };
    // Removing needs the piece on each paragraph; if one lacks it, nothing is changed. Toggling
    // adds unless all have it: with the prefix "//" the lines "//a" and "b" become "////a" and
    // "//b", and the next toggle takes one prefix off each and restores them.
    bool all = true;
    for (std::size_t i = first; i <= last; ++i)
        if (startsParagraph(i) && !holds(i))
            all = false;
    bool adding = kind == BlockKind::INDENT || kind == BlockKind::COMMENT;
    if (kind == BlockKind::TOGGLE)
        adding = !all;
    if (!adding && !all)
        return;

    BeginCommand();
    // All places are turned into offsets before the text changes; the lambda moved maps them to
    // the text after it.
    const std::size_t oldLastLine = GetOffsetFromPos({0, last});
    const std::size_t oldStart = GetOffsetFromPos(selection.start);
    const std::size_t oldEnd = GetOffsetFromPos(selection.end);
    const std::size_t oldCursor = GetOffsetFromPos(Edit().Clamped(Cursor()));
    const std::size_t oldAnchor = GetOffsetFromPos(Edit().Clamped(Edit().GetAnchor()));
    // The changed paragraphs' starts, as offsets into the text before the change.
    std::vector<std::size_t> starts;
    for (std::size_t i = first; i <= last; ++i)
        if (startsParagraph(i))
            starts.push_back(GetOffsetFromPos({0, i}));
    for (std::size_t i = first; i <= last; ++i) {
        if (!startsParagraph(i))
            continue;
        if (adding) {
            // Inserting inside a line leaves the number of lines alone, so the index and the later
            // paragraph starts stay valid during the loop.
            Edit().InsertInLine(i, 0, piece);
            continue;
        }
        // The w characters may run on into the paragraph's next pieces.
        std::size_t left = w;
        for (std::size_t j = i; left > 0 && j < Lines().size(); ++j) {
            // With four characters to remove and pieces of three and five, three go from the first
            // and one from the second. The first is then empty, and EndEdit drops it.
            const std::size_t n = std::min(left, Lines()[j].length);
            Edit().EraseInLine(j, 0, n);
            left -= n;
            if (!Lines()[j].softBreak)
                break;
        }
    }
    // Every place keeps its character: places after a changed paragraph's start move by w, places
    // inside removed characters go to the paragraph's start.
    const auto moved = [&](std::size_t offset) {
        // With w = 2 and paragraphs starting at 0 and 5, offset 6 becomes 10 when adding. When
        // removing it loses 2 for the first paragraph and 1 for the second and becomes 3, the new
        // start of the second. An offset right at a start moves when adding, so the cursor stays
        // before the same character.
        std::size_t result = offset;
        for (const std::size_t start : starts) {
            if (adding && offset >= start)
                result += w;
            else if (!adding && offset > start)
                result -= std::min(w, offset - start);
        }
        return result;
    };
    SetCursorPosition(GetPosFromOffset(moved(oldCursor)), !selected);
    Edit().SetAnchor(GetPosFromOffset(moved(oldAnchor)));
    Edit().SetSelectionEmpty(!selected || Edit().CursorIsAtAnchor());
    // Undo needs the range as it lies after the change, redo the one before it, so both are
    // stored.
    const GUITextUndoBlock::Range before{oldStart, oldEnd - oldStart, oldLastLine};
    const GUITextUndoBlock::Range after{moved(oldStart), moved(oldEnd) - moved(oldStart), moved(oldLastLine)};
    // A toggle is recorded as the plain command it resolved to, because a replayed toggle would
    // decide anew from the text it finds.
    const GUITextUndoBlock::Command add = indent ? &GUITextArea::IncreaseIndent : &GUITextArea::CommentLines;
    const GUITextUndoBlock::Command remove =
        indent ? &GUITextArea::DecreaseIndent : &GUITextArea::UncommentLines;
    Edit().Record(new GUITextUndoBlock(this, before, after, adding ? add : remove, adding ? remove : add));
    EndEdit();
}

void GUITextArea::ReplayBlock(std::size_t start, std::size_t length, std::size_t lastLine,
                              void (GUITextArea::*command)()) {
    SetSelectionRange(start, length);
    // Holds the last line for the one command below and puts the old value back when the method
    // ends, so later commands use their selection again.
    const ScopedValue<std::size_t> last(mBlockLastLine, lastLine);
    (this->*command)();
}

// --- Moves

void GUITextArea::MoveRight() {
    BeginCommand();
    // With a selection, the key press is used up by collapsing it and the cursor goes no further.
    if (Edit().CollapseSelection(true))
        return;
    const GUITextPosition next = Edit().NextPosition(Cursor());
    if (next != Cursor())
        SetCursorPosition(next, true);
}

void GUITextArea::MoveLeft() {
    BeginCommand();
    if (Edit().CollapseSelection(false))
        return;
    const GUITextPosition previous = Edit().PreviousPosition(Cursor());
    if (previous != Cursor())
        SetCursorPosition(previous, true);
}

// A fixed-width font keeps the column number; for other fonts the column is looked up at
// mPreferredX, so passing through a short line does not lose the horizontal place. Without
// graphics the column number is kept as well. The fixed-width column is not checked against the
// target line here.
void GUITextArea::MoveVertically(std::size_t line) {
    std::size_t column = Cursor().column;
    if (!mMetrics.fixedWidth) {
        GUI* gui = GetGUI();
        Graphics2D* g = gui != nullptr ? gui->GetGraphics() : nullptr;
        if (g != nullptr) {
            std::int64_t count = 0;
            float width = 0.0f;
            bool truncated = false;
            g->FitText(mFontSize, Lines()[line].text, mPreferredX, count, width, truncated, 2, mFont);
            column = static_cast<std::size_t>(std::max<std::int64_t>(count, 0));
        }
    }
    SetCursorPosition({column, line}, true);
}

void GUITextArea::MoveUp() {
    // While the completion menu is open the key moves its highlight and leaves the text cursor
    // alone. Commands that use this method for the text therefore hide the menu first.
    if (IsMenuOpen()) {
        mCompletionMenu->SetHighlightedItem(std::max(mCompletionMenu->GetHighlightedItem() - 1, 0));
        return;
    }
    Deselect();
    Edit().SetCursor({Cursor().column, std::min(Cursor().line, Lines().size() - 1)});
    if (Cursor().line == 0)
        SetCursorPosition({0, 0}, true);
    else
        MoveVertically(Cursor().line - 1);
}

void GUITextArea::MoveDown() {
    if (IsMenuOpen()) {
        // Stops at the last item, as MoveUp stops at item 0; the highlight does not wrap around.
        const int last = mCompletionMenu->GetItemCount() - 1;
        mCompletionMenu->SetHighlightedItem(std::min(mCompletionMenu->GetHighlightedItem() + 1, last));
        return;
    }
    Deselect();
    Edit().SetCursor({Cursor().column, std::min(Cursor().line, Lines().size() - 1)});
    // On the last line the cursor goes to the end of the text, the counterpart of MoveUp going to
    // column 0 of the first.
    if (Cursor().line + 1 == Lines().size())
        SetCursorPosition({Lines().back().length, Cursor().line}, true);
    else
        MoveVertically(Cursor().line + 1);
}

void GUITextArea::MoveToBeginningOfLine(bool paragraph) {
    BeginCommand();
    Deselect();
    std::size_t line = Cursor().line;
    while (paragraph && line > 0 && Lines()[line - 1].softBreak)
        --line;
    std::size_t column = 0;
    // The first press goes to the end of the indentation, the next to column 0: with four leading
    // spaces, column 10 goes to 4, and columns 4 and 2 go to 0.
    if (mSmartHome) {
        const std::size_t indent = CountLeading(Lines()[line].text, ' ');
        if (indent < Cursor().column)
            column = indent;
    }
    SetCursorPosition({column, line}, true);
}

void GUITextArea::MoveToEndOfLine(bool paragraph) {
    BeginCommand();
    Deselect();
    std::size_t line = Cursor().line;
    while (paragraph && line + 1 < Lines().size() && Lines()[line].softBreak)
        ++line;
    const Line& l = Lines()[line];
    std::size_t column = l.length;
    // Trailing spaces are treated as the indentation is at the other end: in "ab  " column 1 goes
    // to 2 and column 2 goes to 4. When the move reached another piece of the paragraph it stops
    // before the spaces first.
    if (mSmartHome) {
        const std::size_t content = l.length - std::min(l.length, TrailingSpaces(l.text));
        if (Cursor().column < content || line != Cursor().line)
            column = content;
    }
    SetCursorPosition({column, line}, true);
}

void GUITextArea::MoveToEndOfDocument() {
    HideCompletionMenu();
    Deselect();
    mResetPreferredX = true;
    SetCursorPosition({Lines().back().length, Lines().size() - 1}, true);
}

void GUITextArea::MoveToBeginningOfDocument() {
    HideCompletionMenu();
    Deselect();
    mResetPreferredX = true;
    SetCursorPosition({0, 0}, true);
}

void GUITextArea::MoveWordRight() {
    BeginCommand();
    Deselect();
    const bool lastLine = Cursor().line + 1 == Lines().size();
    const Line& line = Lines()[Cursor().line];
    const std::size_t end = Cursor().column < line.length
                                ? textwords::EndOfNextWord(line.text, Cursor().column)
                                : std::string::npos;
    // No further word in this line: the cursor goes to the next line, or on the last line to its
    // end. BeginCommand has closed the menu, so MoveDown moves the cursor and not the highlight.
    if (end != std::string::npos) {
        SetCursorPosition({end, Cursor().line}, true);
    } else if (!lastLine) {
        MoveDown();
        MoveToBeginningOfLine(false);
    } else if (Cursor().column < line.length) {
        MoveToEndOfLine(false);
    }
}

void GUITextArea::MoveWordLeft() {
    BeginCommand();
    Deselect();
    // At column 0, or with only non-words before the cursor, there is no start to find and the
    // move goes on to the end of the line above.
    const std::size_t start =
        Cursor().column > 0 ? textwords::StartOfPreviousWord(Lines()[Cursor().line].text, Cursor().column)
                            : std::string::npos;
    if (start != std::string::npos) {
        SetCursorPosition({start, Cursor().line}, true);
    } else if (Cursor().line == 0) {
        MoveToBeginningOfLine(false);
    } else {
        MoveUp();
        MoveToEndOfLine(false);
    }
}

void GUITextArea::PageUp() {
    // Hidden first, because MoveUp would otherwise step through the menu. A page is the number of
    // lines the last DrawContent showed.
    HideCompletionMenu();
    for (int i = 0; i < mVisibleLineCount; ++i)
        MoveUp();
}

void GUITextArea::PageDown() {
    HideCompletionMenu();
    for (int i = 0; i < mVisibleLineCount; ++i)
        MoveDown();
}

void GUITextArea::BeforeExtend() {
    HideCompletionMenu();
    // The anchor is taken from a cursor inside its line.
    if (!HasSelection())
        ClampCursor();
}

void GUITextArea::PageUpAndModifySelection() {
    Extend([this] { PageUp(); });
}

void GUITextArea::PageDownAndModifySelection() {
    Extend([this] { PageDown(); });
}

// --- Positions

std::size_t GUITextArea::GetOffsetFromPos(const GUITextPosition& position) const {
    return Edit().GetOffsetFromPos(position);
}

GUITextPosition GUITextArea::GetPosFromOffset(std::size_t offset) const {
    return Edit().GetPosFromOffset(offset);
}

GUITextPosition GUITextArea::GetPosFromPoint(const glm::vec2& point) {
    GUI* gui = GetGUI();
    Graphics2D* g = gui != nullptr ? gui->GetGraphics() : nullptr;
    // The point refers to the text as it is laid out, so pending wraps and scroll changes have to
    // be done before it can be matched to a line.
    if (g != nullptr)
        RunPendingPasses(*g);
    const glm::vec2 p = ConvertFromGUI(point);
    const float y = std::max(p.y - mTextRect.y - mScrollOffset.y, 0.0f);
    std::size_t line =
        mMetrics.linePitch > 0.0f ? static_cast<std::size_t>(std::floor(y / mMetrics.linePitch)) : 0;
    line = std::min(line, Lines().size() - 1);
    // Text cannot be measured without graphics, so only the line is answered.
    if (g == nullptr)
        return {0, line};
    const float x = std::max(p.x - mTextRect.x - mScrollOffset.x, 0.0f);
    const std::int64_t index = g->GetCharacterIndexAtPosition(mFontSize, x, Lines()[line].text, mFont);
    return {std::min(static_cast<std::size_t>(std::max<std::int64_t>(index, 0)), Lines()[line].length), line};
}

void GUITextArea::SetCursorOffset(std::size_t offset, bool scroll) {
    SetCursorPosition(GetPosFromOffset(offset), scroll);
}

void GUITextArea::SetCursorPosition(const GUITextPosition& position, bool scroll) {
    // An unchanged position still goes on when scrolling is asked for, so that a cursor that was
    // scrolled out of sight is brought back. The scrolling itself happens in UpdateCursor.
    if (position == Cursor() && !scroll)
        return;
    Edit().PlaceCursor(position);
    mCursorDirty = true;
    if (scroll)
        mScrollToCursor = true;
}

// --- Selection

void GUITextArea::SelectAll() {
    if (IsComposing())
        return;
    HideCompletionMenu();
    Edit().SetAnchor({0, 0});
    MoveToEndOfDocument();
    Edit().SettleSelection();
}

void GUITextArea::SetSelectionRange(std::size_t offset, std::size_t length) {
    // Direction 2 leaves the cursor at the end of the range and the anchor at its start.
    SetSelection({GetPosFromOffset(offset), GetPosFromOffset(offset + length), 2});
}

// The ends may come in either order and outside the text; they are sorted and clamped. Directions
// 0 and 1 put the cursor at the lower end, 2 at the upper, and any other value leaves cursor and
// anchor where they are.
void GUITextArea::SetSelection(const GUITextSelection& selection) {
    HideCompletionMenu();
    GUITextPosition low = selection.start;
    GUITextPosition high = selection.end;
    if (Before(high, low))
        std::swap(low, high);
    low = Edit().Clamped(low);
    high = Edit().Clamped(high);
    if (selection.direction == 0 || selection.direction == 1) {
        SetCursorPosition(low, false);
        Edit().SetAnchor(high);
    } else if (selection.direction == 2) {
        SetCursorPosition(high, false);
        Edit().SetAnchor(low);
    }
    Edit().SettleSelection();
}

// --- Search

bool GUITextArea::SetSearchText(const std::string& text) {
    // Answers whether the search text changed, compared in the form it is searched in. Without
    // case matching, only ASCII letters are lowered, which keeps every byte in place, so positions
    // found in the lowered line are valid for the line itself.
    const std::string wanted = mMatchCase ? Mended(text) : ToLowerASCII(Mended(text));
    if (wanted == mSearchText)
        return false;
    mSearchText = wanted;
    mMatches.clear();
    return true;
}

void GUITextArea::FindAll(const std::string& text) {
    if (IsComposing() || text.empty())
        return;
    // The same text with its matches still at hand means the search was repeated, so it moves on
    // to the next match instead of starting over.
    if (!SetSearchText(text) && !mMatches.empty()) {
        FindNext();
        SelectCurrentMatch();
        return;
    }
    mMatchIndex = 0;
    mMatches.clear();
    poco_debug_f1(TextLogger(), "Starting search for '%s'", mSearchText);
    ClampCursor();
    mResetPreferredX = true;
    bool found = false;
    std::size_t lineOffset = 0;
    for (std::size_t i = 0; i < Lines().size(); ++i) {
        const Line& line = Lines()[i];
        const std::string haystack = mMatchCase ? line.text : ToLowerASCII(line.text);
        std::size_t column = 0;
        std::size_t byte = 0;
        for (std::size_t at = haystack.find(mSearchText); at != std::string::npos;
             at = haystack.find(mSearchText, byte)) {
            column += UTF8Length(haystack.substr(byte, at - byte));
            const std::size_t offset = lineOffset + column;
            // The first match at or after the start of the search becomes the current one. If all
            // lie before it, the index stays 0 and the search wraps to the top.
            if (!found && offset >= mSearchStart) {
                found = true;
                mMatchIndex = mMatches.size();
            }
            mMatches.push_back(offset);
            // The next search starts one code point after this match's start.
            byte = at + 1;
            // Bytes of the form 10xxxxxx continue a code point and are skipped. Moving on by one
            // code point and not by the match's length lists overlapping matches: "aa" is found in
            // "aaa" at 0 and 1.
            while (byte < haystack.size() && (static_cast<unsigned char>(haystack[byte]) & 0xC0) == 0x80)
                ++byte;
            ++column;
        }
        // A real line end counts as one character and a soft one as none, the same counting the
        // newlines in GetText follow.
        lineOffset += line.length + (line.softBreak ? 0 : 1);
    }
    poco_debug_f1(TextLogger(), "Found %?d results", mMatches.size());
    SelectCurrentMatch();
}

void GUITextArea::SelectCurrentMatch() {
    // With nothing found the cursor returns to where the search started.
    if (mMatches.empty()) {
        Deselect();
        SetCursorOffset(mSearchStart, true);
        return;
    }
    const std::size_t match = mMatches[std::min(mMatchIndex, mMatches.size() - 1)];
    // This call asks for the scrolling; the selection that follows places the cursor without it.
    SetCursorOffset(match, true);
    SetSelectionRange(match, UTF8Length(mSearchText));
}

bool GUITextArea::FindFromCursorWithoutMatches() {
    // After an edit the list is empty and has to be built again. FindAll then already selects the
    // match next to the cursor, so the true answer tells the callers not to step once more.
    if (!mMatches.empty())
        return false;
    mSearchStart = GetCursorOffset();
    // A copy, because FindAll may assign mSearchText while it still uses its argument.
    const std::string text = mSearchText;
    FindAll(text);
    return true;
}

void GUITextArea::FindNext() {
    if (mSearchText.empty() || FindFromCursorWithoutMatches())
        return;
    mMatchIndex = mMatchIndex + 1 >= mMatches.size() ? 0 : mMatchIndex + 1;
    SelectCurrentMatch();
}

void GUITextArea::FindPrevious() {
    if (mSearchText.empty() || FindFromCursorWithoutMatches())
        return;
    mMatchIndex = mMatchIndex == 0 ? mMatches.size() - 1 : mMatchIndex - 1;
    SelectCurrentMatch();
}

void GUITextArea::ReplaceCurrent(const std::string& text, const std::string& replacement) {
    if (IsComposing())
        return;
    SetSearchText(text);
    if (mSearchText.empty())
        return;
    if (mMatches.empty()) {
        mSearchStart = GetCursorOffset();
        FindAll(text);
        if (mMatches.empty())
            return;
    }
    // Selecting the match first makes the insertion or deletion below replace it.
    SelectCurrentMatch();
    if (!replacement.empty())
        InsertText(replacement);
    else
        DeleteBackward();
    HideCompletionMenu();
    // The next search starts behind the replacement, so text just put in is not matched at once:
    // replacing "a" by "aa" goes on to the next "a" of the old text.
    mSearchStart = GetCursorOffset();
    FindAll(text);
}

void GUITextArea::ReplaceAll(const std::string& text, const std::string& replacement) {
    if (IsComposing() || text.empty())
        return;
    // The matches replaced are those of the text given: every edit drops them, and a text that
    // changed since they were found (a search field edited without a search) makes them stale.
    if (SetSearchText(text) || mMatches.empty())
        FindAll(text);
    if (mMatches.empty() || mSearchText.empty())
        return;
    // Overlapping matches are listed, but only the first of each overlapping run is replaced.
    const std::size_t length = UTF8Length(mSearchText);
    // In "aaaa" the text "aa" matches at 0, 1 and 2; the ones at 0 and 2 are kept.
    std::vector<std::size_t> kept;
    for (const std::size_t match : mMatches)
        if (kept.empty() || match >= kept.back() + length)
            kept.push_back(match);
    // The stretch from the first match to the end of the last is written anew in one pass and put
    // in as one edit: an edit per match walks the text for each, which took seconds on a text of
    // many matches, and undoing it took as many steps as there were matches.
    const std::string whole = GetText();
    std::string stretch;
    // Each lookup goes on from the byte reached before, so the text is walked once. Replacing "-"
    // by "+" in "a-b-c" builds the stretch "+b+" for the characters 1 to 3, and that range is then
    // selected and replaced.
    std::size_t from = textwords::ByteOfColumn(whole, kept.front());
    std::size_t at = kept.front();
    for (const std::size_t match : kept) {
        const std::size_t start = textwords::ByteOfColumn(whole, match - at, from);
        stretch.append(whole, from, start - from);
        stretch += replacement;
        from = textwords::ByteOfColumn(whole, length, start);
        at = match + length;
    }
    SetCursorOffset(kept.front(), false);
    SetSelectionRange(kept.front(), at - kept.front());
    if (!stretch.empty())
        InsertText(stretch);
    else
        DeleteBackward();
    HideCompletionMenu();
}

// --- Duplicate and completion

void GUITextArea::DuplicateLines() {
    if (IsComposing() || !IsEditable() || !mDuplicateEnabled)
        return;
    const bool selected = HasSelection();
    ClampCursor();
    mResetPreferredX = true;
    const GUITextPosition remembered = Cursor();
    if (!selected) {
        // With mSmartHome the moves would stop at the indentation and before trailing spaces, and
        // the copy would lack both. The old setting returns at the end of the block.
        const ScopedValue<bool> plainHome(mSmartHome, false);
        MoveToBeginningOfLine(false);
        MoveToEndOfLineAndModifySelection(false);
    }
    const GUITextSelection selection = GetSelection();
    const std::string text = GetSelectedText();
    // Collapses the selection to its end, so that the insertion below adds the copy behind it and
    // does not replace it.
    MoveRight();
    if (!selected) {
        // The copied text brings its own indentation, which an automatic one would double.
        const ScopedValue<bool> noIndent(mAutoIndent, false);
        InsertNewline();
    }
    if (!text.empty())
        InsertText(text);
    if (selected) {
        // The copy of a selection directly follows it, so the range moves by its own length and
        // the copy ends up selected.
        const std::size_t length = UTF8Length(text);
        SetSelectionRange(GetOffsetFromPos(selection.start) + length, length);
    } else {
        SetCursorPosition({remembered.column, remembered.line + 1}, true);
    }
}

GUITextSelection GUITextArea::GetCompletionPrefixRange() const {
    if (HasSelection())
        return GUITextSelection();
    const GUITextPosition cursor = Edit().Clamped(Cursor());
    // The prefix reaches back from the cursor within this line only. With a selection there is no
    // prefix, and the default range is answered.
    const std::size_t start = textwords::PrefixStart(Lines()[cursor.line].text, cursor.column);
    return {{start, cursor.line}, cursor, 2};
}

std::string GUITextArea::GetCompletionPrefix() const {
    if (HasSelection())
        return std::string();
    const GUITextSelection range = GetCompletionPrefixRange();
    return Edit().LineSlice(range.start.line, range.start.column, range.end.column);
}

void GUITextArea::SetCompletionTree(CompletionTree* tree) {
    mCompletionTree = tree;
    HideCompletionMenu();
}

void GUITextArea::UpdateCompletionMenu() {
    if (mCompletionTree == nullptr || Edit().IsReplaying() || HasSelection()) {
        HideCompletionMenu();
        return;
    }
    const std::string prefix = GetCompletionPrefix();
    // The text must end in a word character, so typing a separator closes the menu even if the
    // prefix range would still hold characters.
    if (prefix.empty() || !textwords::IsWordByte(static_cast<unsigned char>(prefix.back()))) {
        HideCompletionMenu();
        return;
    }
    const std::vector<std::string>& words = mCompletionTree->Lookup(prefix);
    if (words.empty()) {
        HideCompletionMenu();
        return;
    }
    mCompletionMenu->RemoveAllItems();
    for (const std::string& word : words)
        mCompletionMenu->AddItem(word, nullptr, word);
    // Up to four rows fit; more scroll in a box of fixed height.
    const bool scrolls = words.size() >= 5;
    mCompletionMenu->SetFixedHeight(scrolls);
    // The height follows the unscaled font size: size 12 gives 100 units and 24 gives 200, each
    // times the scale.
    if (scrolls)
        mCompletionMenu->SetHeight(static_cast<float>(mCompletionMenu->GetFontSize()) / 12.0f * 100.0f *
                                   GetScale());
    mCompletionMenu->SetVisible(true);
    // The first word is highlighted at once, so ENTER or TAB accepts it without a further key.
    mCompletionMenu->SetHighlightedItem(0);
}

bool GUITextArea::IsMenuOpen() const {
    return mCompletionMenu->IsVisible();
}

void GUITextArea::HideCompletionMenu() {
    mCompletionMenu->SetVisible(false);
}

void GUITextArea::AcceptCompletion() {
    const int index = mCompletionMenu->GetHighlightedItem();
    if (!IsMenuOpen() || index < 0 || index >= mCompletionMenu->GetItemCount())
        return;
    // The word is copied before the insertion, because InsertText updates the menu and may remove
    // its items. For the same reason the menu is hidden again at the end: the accepted word can
    // itself be a prefix of others.
    const std::string word = mCompletionMenu->GetItemText(index);
    SetSelection(GetCompletionPrefixRange());
    InsertText(word);
    HideCompletionMenu();
}

// --- Input

bool GUITextArea::OnKey(const Display::KeyEventData& key) {
    if (!TakesKeyPress(key))
        return true;
    // A handler of the search events may release the area.
    const Ptr self(this, true);
    const bool shift = (key.modifiers & KeyModifier::SHIFT) != 0;
    const bool ctrl = (key.modifiers & KeyModifier::CTRL) != 0;
    const bool super = (key.modifiers & KeyModifier::CMD) != 0;
    // Each motion key has a plain and an extending command; shift picks between them, so both
    // always cover the same distance.
    const auto move = [&](void (GUITextArea::*plain)(), void (GUITextArea::*extend)()) {
        (this->*(shift ? extend : plain))();
    };
    const auto moveLine = [&](void (GUITextArea::*plain)(bool), void (GUITextArea::*extend)(bool),
                              bool paragraph) { (this->*(shift ? extend : plain))(paragraph); };
    switch (key.key) {
    case Key::ESCAPE:
        HideCompletionMenu();
        if (mSearchEnabled) {
            VoidEventArg arg;
            SearchClosed.Notify(this, arg);
        }
        return true;
    case Key::ENTER:
    case Key::KEYPAD_ENTER:
        if (IsMenuOpen())
            AcceptCompletion();
        else
            InsertNewline();
        return true;
    case Key::TAB:
        if (IsMenuOpen())
            AcceptCompletion();
        else if (shift)
            DecreaseIndent();
        else if (HasSelection())
            IncreaseIndent();
        else
            InsertTab();
        return true;
    case Key::BACKSPACE:
        ctrl ? DeleteWordBackward() : DeleteBackward();
        return true;
    case Key::DELETE:
        ctrl ? DeleteWordForward() : DeleteForward();
        return true;
    case Key::RIGHT:
        // The command key is asked before the control key and wins when both are held.
        if (super)
            moveLine(&GUITextArea::MoveToEndOfLine, &GUITextArea::MoveToEndOfLineAndModifySelection, false);
        else if (ctrl)
            move(&GUITextArea::MoveWordRight, &GUITextArea::MoveWordRightAndModifySelection);
        else
            move(&GUITextArea::MoveRight, &GUITextArea::MoveRightAndModifySelection);
        return true;
    case Key::LEFT:
        if (super)
            moveLine(&GUITextArea::MoveToBeginningOfLine,
                     &GUITextArea::MoveToBeginningOfLineAndModifySelection, false);
        else if (ctrl)
            move(&GUITextArea::MoveWordLeft, &GUITextArea::MoveWordLeftAndModifySelection);
        else
            move(&GUITextArea::MoveLeft, &GUITextArea::MoveLeftAndModifySelection);
        return true;
    case Key::DOWN:
        if (super)
            move(&GUITextArea::MoveToEndOfDocument, &GUITextArea::MoveToEndOfDocumentAndModifySelection);
        else
            move(&GUITextArea::MoveDown, &GUITextArea::MoveDownAndModifySelection);
        return true;
    case Key::UP:
        if (super)
            move(&GUITextArea::MoveToBeginningOfDocument,
                 &GUITextArea::MoveToBeginningOfDocumentAndModifySelection);
        else
            move(&GUITextArea::MoveUp, &GUITextArea::MoveUpAndModifySelection);
        return true;
    case Key::PAGE_UP:
        move(&GUITextArea::PageUp, &GUITextArea::PageUpAndModifySelection);
        return true;
    case Key::PAGE_DOWN:
        move(&GUITextArea::PageDown, &GUITextArea::PageDownAndModifySelection);
        return true;
    case Key::HOME:
        if (ctrl)
            move(&GUITextArea::MoveToBeginningOfDocument,
                 &GUITextArea::MoveToBeginningOfDocumentAndModifySelection);
        else
            moveLine(&GUITextArea::MoveToBeginningOfLine,
                     &GUITextArea::MoveToBeginningOfLineAndModifySelection, true);
        return true;
    case Key::END:
        if (ctrl)
            move(&GUITextArea::MoveToEndOfDocument, &GUITextArea::MoveToEndOfDocumentAndModifySelection);
        else
            moveLine(&GUITextArea::MoveToEndOfLine, &GUITextArea::MoveToEndOfLineAndModifySelection, true);
        return true;
    case Key::F3:
        if (mSearchEnabled)
            shift ? FindPrevious() : FindNext();
        return true;
    default:
        break;
    }
    if (!ctrl)
        return true;
    // The letter keys are found by their names on the current layout.
    if (key.key == NamedKey("/", Key::SLASH)) {
        if (mCommentToggleEnabled)
            ToggleComment();
    } else if (key.key == NamedKey("d", Key::D)) {
        DuplicateLines();
    } else if (mSearchEnabled && (key.key == NamedKey("f", Key::F) || key.key == NamedKey("h", Key::H))) {
        // The event passes its argument by reference, so it needs a variable: true asks for search
        // with replace, false for search alone.
        bool replace = key.key == NamedKey("h", Key::H);
        SearchRequested.Notify(this, replace);
    }
    return true;
}

void GUITextArea::OnTextEdit(const Display::TextEditEventData& edit, int32_t /*cursor*/, int32_t /*length*/) {
    Edit().Compose(Mended(edit.text));
}

void GUITextArea::OnPointers(const std::vector<Pointer>& pointers) {
    if (IsComposing())
        return;
    Edit().NoteInput();
    const Ptr self(this, true);
    // Goes first, so that the click counts below are judged with the cursor already where the
    // pointer put it.
    GUIView::OnPointers(pointers);
    if (IsMenuOpen() || pointers.empty())
        return;
    const Pointer& first = pointers.front();
    if (first.phase == Pointer::UP && first.clickCount == 2) {
        Select();
    } else if (first.phase == Pointer::UP && first.clickCount == 3) {
        // The whole paragraph under the pointer.
        std::size_t line = std::min(Cursor().line, Lines().size() - 1);
        while (line > 0 && Lines()[line - 1].softBreak)
            --line;
        SetCursorPosition({0, line}, true);
        MoveToBeginningOfLine(false);
        MoveToEndOfLineAndModifySelection(false);
        // Extends the selection piece by piece until the piece that ends in a real newline, so a
        // wrapped paragraph is selected as a whole.
        while (Lines()[Cursor().line].softBreak && Cursor().line + 1 < Lines().size()) {
            MoveDownAndModifySelection();
            MoveToEndOfLineAndModifySelection(false);
        }
    }
    mResetPreferredX = true;
}

void GUITextArea::OnPointerDown(uint32_t /*id*/, int32_t /*button*/, float x, float y) {
    HideCompletionMenu();
    Edit().PointerDown(GetPosFromPoint({x, y}));
}

void GUITextArea::OnPointerMove(uint32_t /*id*/, int32_t /*button*/, float x, float y) {
    Edit().PointerMove(GetPosFromPoint({x, y}));
}

void GUITextArea::OnPointerUp(uint32_t id, int32_t button, float x, float y) {
    OnPointerMove(id, button, x, y);
}

void GUITextArea::OnPointerCancel(uint32_t id, int32_t button, float x, float y) {
    OnPointerUp(id, button, x, y);
}

void GUITextArea::OnScroll(float /*x*/, float /*y*/, float /*dx*/, float dy) {
    if (IsComposing())
        return;
    // The vertical bar has priority; the wheel moves the text sideways only when its height fits.
    GUIScrollbar* bar = nullptr;
    if (mContentSize.y > mTextRect.h)
        bar = mScrollbarV;
    else if (mContentSize.x > mTextRect.w)
        bar = mScrollbarH;
    if (bar == nullptr)
        return;
    // The knob size is the visible share, so the step grows with it. With 200 of 1000 units
    // visible it is 0.2, and a dy of 1 moves the position by 0.2, which is 160 of the 800 hidden
    // units.
    bar->SetPosition(std::clamp(bar->GetPosition() - dy * bar->GetKnobSize(), 0.0f, 1.0f));
    mScrollbarsDirty = true;
}

void GUITextArea::OnFocus() {
    const Ptr self(this, true);
    mFocused = true;
    VoidEventArg arg;
    EditingBegan.Notify(this, arg);
}

void GUITextArea::OnUnfocus() {
    // The handlers of both events may release the area, and it is still used after the first one.
    // TextChanged comes before EditingEnded.
    const Ptr self(this, true);
    HideCompletionMenu();
    mFocused = false;
    VoidEventArg arg;
    if (mEdited)
        TextChanged.Notify(this, arg);
    EditingEnded.Notify(this, arg);
}

float GUITextArea::GetBlinkFactor() const {
    return mFocused ? Edit().GetBlinkFactor() : 1.0f;
}

float GUITextArea::GetLinePulseFactor() const {
    return mFocused && mPulseCurrentLine ? Edit().GetLinePulseFactor() : 1.0f;
}

// --- Settings

void GUITextArea::SetFont(int32_t font) {
    if (font == mFont)
        return;
    mFont = font;
    mCompletionMenu->SetFont(font);
    mMetricsDirty = mLayoutDirty = mScrollbarsDirty = mCursorDirty = true;
}

void GUITextArea::SetFontSize(int32_t size) {
    // The size comes unscaled and is stored scaled: 14 at a scale of 1.5 is kept as 21. The menu
    // gets the unscaled size, while its width is scaled here, 200 units for size 14.
    const int32_t scaled = TruncToInt(std::floor(static_cast<float>(size) * GetScale()));
    if (scaled == mFontSize)
        return;
    mFontSize = scaled;
    HideCompletionMenu();
    mCompletionMenu->SetFontSize(size);
    mCompletionMenu->SetWidth(static_cast<float>(size) / 14.0f * 200.0f * GetScale());
    mMetricsDirty = mLayoutDirty = mScrollbarsDirty = mCursorDirty = true;
}

void GUITextArea::SetTextPadding(const GUIInsets& padding) {
    mPadding = padding;
    OnLayout();
    mLayoutDirty = mScrollbarsDirty = mCursorDirty = true;
}

void GUITextArea::SetWordWrap(bool on) {
    if (on == mWordWrap)
        return;
    mWordWrap = on;
    mLayoutDirty = true;
}

void GUITextArea::SetShowLineNumbers(bool on) {
    if (on == mShowLineNumbers)
        return;
    mShowLineNumbers = on;
    OnLayout();
}

void GUITextArea::SetScale(float scale) {
    const float old = GetScale();
    // Font size and padding are stored scaled, so they change by the ratio: from 1 to 1.5 a
    // padding of 10 becomes 15. This has to happen before the base class takes the new scale,
    // which replaces the old one the ratio needs.
    if (IsUsableScale(scale) && scale != old) {
        const float k = scale / old;
        mFontSize = ScaleFontSize(mFontSize, k);
        mPadding = ScaleInsets(mPadding, k);
        mMetricsDirty = mLayoutDirty = mScrollbarsDirty = mCursorDirty = true;
    }
    GUIView::SetScale(scale);
}

// --- Layout

void GUITextArea::OnLayout() {
    const Rectangle<float>& f = GetFrame();
    const float gutter = mShowLineNumbers ? mGutterWidth : 0.0f;
    const float barW = mScrollbarV->IsVisible() ? mScrollbarV->GetFrame().w : 0.0f;
    const float barH = mScrollbarH->IsVisible() ? mScrollbarH->GetFrame().h : 0.0f;
    // The frame less padding, gutter and the bars that are visible now: 300 wide with 5 of padding
    // on each side, a gutter of 30 and a bar of 13 leaves 247. Only a changed rectangle asks for a
    // new wrap, which is the costly part.
    const Rectangle<float> rect(f.x + mPadding.left + gutter, f.y + mPadding.top,
                                f.w - mPadding.left - mPadding.right - gutter - barW,
                                f.h - mPadding.top - mPadding.bottom - barH);
    if (rect.x != mTextRect.x || rect.y != mTextRect.y || rect.w != mTextRect.w || rect.h != mTextRect.h) {
        mTextRect = rect;
        mLayoutDirty = true;
    }
    mScrollbarsDirty = true;
}

void GUITextArea::Relayout(Graphics2D& g) {
    if (mWordWrap)
        RelayoutWrapped(g);
    else
        RelayoutUnwrapped(g);
}

// Each pass may mark the ones after it, so the order matters: metrics invalidate the layout, the
// layout sets the content size the bars depend on, and the cursor needs all of them. The second
// layout is done once and not in a loop, because a bar that appears at one width and vanishes at
// the other would never settle.
void GUITextArea::RunPendingPasses(Graphics2D& g) {
    if (mMetricsDirty)
        UpdateFontMetrics(g);
    if (mLayoutDirty)
        Relayout(g);
    if (mScrollbarsDirty)
        UpdateScrollbars();
    // A changed text rectangle asks for one more wrap at the new width.
    if (mLayoutDirty) {
        Relayout(g);
        if (mScrollbarsDirty)
            UpdateScrollbars();
    }
    if (mCursorDirty || mScrollToCursor || mResetPreferredX)
        UpdateCursor(g);
}

void GUITextArea::UpdateFontMetrics(Graphics2D& g) {
    mMetricsDirty = false;
    mMetrics.Measure(g, mFontSize, mFont);
    // Widths measured with the old font are worthless, so every line is marked as not measured.
    for (Line& line : Lines())
        line.width = -1.0f;
    mLayoutDirty = mScrollbarsDirty = mCursorDirty = true;
}

void GUITextArea::SetContentSize(const glm::vec2& size) {
    if (size == mContentSize)
        return;
    mContentSize = size;
    mScrollbarsDirty = true;
}

void GUITextArea::RestoreCursor(std::size_t cursorOffset, std::size_t anchorOffset) {
    // Works from offsets taken before the lines were rebuilt, and never scrolls: a new wrap alone
    // should not move the view.
    SetCursorPosition(GetPosFromOffset(cursorOffset), false);
    Edit().SetAnchor(GetPosFromOffset(anchorOffset));
}

namespace {

// What Graphics2D::FitText in mode 0 answers for the rest of a token from byte from, read only as
// far as the answer needs: a growing front of the rest is measured until it no longer fits whole
// or is the whole rest, so a long token is measured about one line at a time, not to its end for
// every piece cut from it.
struct FrontFit {
    std::int64_t count = 0;
    float width = 0.0f;
    bool truncated = false;
};

FrontFit FitFront(Graphics2D& g, int32_t size, int32_t font, const std::string& token, std::size_t from,
                  float maxWidth) {
    FrontFit fit;
    // If about 80 characters of a long token fit, fronts of 64 and 128 are measured and the rest
    // is never looked at. A front that fits whole is an answer only when it reaches the token's
    // end.
    for (std::size_t columns = 64;; columns *= 2) {
        const std::size_t end = textwords::ByteOfColumn(token, columns, from);
        g.FitText(size, token.substr(from, end - from), maxWidth, fit.count, fit.width, fit.truncated, 0,
                  font);
        if (fit.truncated || end == token.size())
            return fit;
    }
}

} // namespace

void GUITextArea::WrapParagraph(Graphics2D& g, const std::string& paragraph, float width,
                                std::vector<Line>& out) {
    // Appends the pieces to out, all soft except the last. The piece being filled and its width
    // used so far go together, so emit resets both.
    std::string piece;
    float used = 0.0f;
    const auto emit = [&]() {
        out.push_back(Line{piece, true, UTF8Length(piece)});
        piece.clear();
        used = 0.0f;
    };
    for (const std::string& w : Tokens(paragraph)) {
        // What is left of the token starts at byte from.
        std::size_t from = 0;
        while (from < w.size()) {
            // The rest is narrower than a line when it fits the width whole and falls short of it
            // (the fitted width of a rest that fits whole is its width).
            float tw = mMetrics.spaceWidth;
            bool narrower = tw < width;
            if (w != " ") {
                const FrontFit whole = FitFront(g, mFontSize, mFont, w, from, width);
                tw = whole.width;
                narrower = !whole.truncated && tw < width;
            }
            if (narrower) {
                // A token that no longer fits ends the piece and is tried again on an empty one,
                // where it must fit because it is narrower than a line. At a width of 100, "aaaa"
                // with 60, a space with 10 and "bbbb" with 60 give "aaaa " and "bbbb".
                used += tw;
                if (used < width) {
                    piece.append(w, from, std::string::npos);
                    break;
                }
                emit();
                continue;
            }
            // A token no line can hold: cut it where the room left ends.
            const FrontFit room = FitFront(g, mFontSize, mFont, w, from, width - used);
            // No room left behind other text: start a new piece and try the cut there.
            if (room.count <= 0 && used > 0.0f) {
                emit();
                continue;
            }
            // At least one character is taken even when none fits, so the loop advances in a view
            // narrower than a letter.
            const auto take = static_cast<std::size_t>(std::max<std::int64_t>(room.count, 1));
            const std::size_t end = textwords::ByteOfColumn(w, take, from);
            piece.append(w, from, end - from);
            from = end;
            emit();
        }
    }
    // The last piece carries the paragraph's real line end. It is empty for an empty paragraph, or
    // when the text ended exactly at a cut.
    const std::size_t length = UTF8Length(piece);
    out.push_back(Line{std::move(piece), false, length});
}

void GUITextArea::RelayoutWrapped(Graphics2D& g) {
    mLayoutDirty = false;
    const float width = mTextRect.w;
    // Cut paragraphs are kept from one wrap to the next while the width and the font stay: an
    // edit then cuts only the paragraphs it changed.
    if (width != mWrapWidth || mFont != mWrapFont || mFontSize != mWrapFontSize) {
        // A new width leaves the measured widths valid; only another font or size makes them
        // useless. The cut pieces depend on all three.
        if (mFont != mWrapFont || mFontSize != mWrapFontSize) {
            for (Line& line : Lines())
                line.width = -1.0f;
        }
        mWrapCache.clear();
        mWrapWidth = width;
        mWrapFont = mFont;
        mWrapFontSize = mFontSize;
    }
    // Nothing to cut or join when every line is a whole paragraph narrower than the rectangle:
    // the lines stay as they are, and only those not measured yet are measured.
    bool unchanged = !Lines().empty();
    for (Line& line : Lines()) {
        if (line.softBreak) {
            unchanged = false;
            break;
        }
        // Measured at most once for each state of a line; the width stays with the line until an
        // edit or a new font resets it.
        if (line.width < 0.0f)
            line.width = line.text.empty() ? 0.0f : g.GetTextWidth(mFontSize, line.text, mFont);
        if (line.width >= width) {
            unchanged = false;
            break;
        }
    }
    if (unchanged) {
        // Lets EndEdit skip its scan. Since no line was replaced, cursor and anchor need no
        // restoring on this path.
        mNoSoftBreaks = true;
        mWrapCache.clear();
        SetContentSize({mTextRect.w, static_cast<float>(Lines().size()) * mMetrics.linePitch});
        return;
    }
    mNoSoftBreaks = false;
    // Taken now, because the loop below empties the old lines and the positions lose their
    // meaning.
    const std::size_t cursorOffset = GetOffsetFromPos(Cursor());
    const std::size_t anchorOffset = GetOffsetFromPos(Edit().GetAnchor());
    // Collects only the paragraphs used in this wrap and replaces the cache at the end, so texts
    // that no longer occur drop out by themselves.
    std::unordered_map<std::string, std::vector<Line>> cut;
    std::vector<Line> lines;
    lines.reserve(Lines().size());
    std::string paragraph;
    bool continued = false;
    // The old lines are moved from: they are replaced at the end.
    for (Line& line : Lines()) {
        // True for a line that neither continues the one above nor is continued below.
        const bool whole = !continued && !line.softBreak;
        continued = line.softBreak;
        // A whole paragraph measured at this font stays whole while it is narrower than the rectangle.
        if (whole && line.width >= 0.0f && line.width < width) {
            lines.push_back(std::move(line));
            continue;
        }
        // Text is put out only when the paragraph's real end is reached, so the last line must not
        // carry a soft break.
        paragraph += line.text;
        if (line.softBreak)
            continue;
        // A paragraph narrower than the rectangle stays whole: its pieces' widths add up to its own.
        const float measured = paragraph.empty() ? 0.0f : g.GetTextWidth(mFontSize, paragraph, mFont);
        if (measured < width) {
            const std::size_t length = UTF8Length(paragraph);
            lines.push_back(Line{std::move(paragraph), false, length, measured});
            paragraph.clear();
            continue;
        }
        // Equal paragraphs share one entry: first those cut in this run are asked, then the
        // previous cache, from which the entry moves over without a copy, and only then is the
        // text cut.
        auto known = cut.find(paragraph);
        if (known == cut.end()) {
            auto node = mWrapCache.extract(paragraph);
            if (node.empty()) {
                std::vector<Line> pieces;
                WrapParagraph(g, paragraph, width, pieces);
                known = cut.emplace(paragraph, std::move(pieces)).first;
            } else {
                known = cut.insert(std::move(node)).position;
            }
        }
        // Copied, because the cache keeps its pieces for the next wrap.
        lines.insert(lines.end(), known->second.begin(), known->second.end());
        paragraph.clear();
    }
    mWrapCache = std::move(cut);
    if (lines.empty())
        lines.push_back(Line());
    Lines() = std::move(lines);
    RestoreCursor(cursorOffset, anchorOffset);
    SetContentSize({mTextRect.w, static_cast<float>(Lines().size()) * mMetrics.linePitch});
}

void GUITextArea::RelayoutUnwrapped(Graphics2D& g) {
    mLayoutDirty = false;
    const std::size_t cursorOffset = GetOffsetFromPos(Cursor());
    const std::size_t anchorOffset = GetOffsetFromPos(Edit().GetAnchor());
    std::vector<Line> lines;
    std::string paragraph;
    float widest = 0.0f;
    // Joins the pieces of each paragraph back into one line. The widest line sets the content
    // width and thereby the range of the horizontal bar.
    for (const Line& line : Lines()) {
        paragraph += line.text;
        if (line.softBreak)
            continue;
        widest = std::max(widest, g.GetTextWidth(mFontSize, paragraph, mFont));
        lines.push_back(Line{paragraph, false, UTF8Length(paragraph)});
        paragraph.clear();
    }
    if (lines.empty())
        lines.push_back(Line());
    Lines() = std::move(lines);
    RestoreCursor(cursorOffset, anchorOffset);
    SetContentSize({widest, static_cast<float>(Lines().size()) * mMetrics.linePitch});
}

void GUITextArea::UpdateScrollbars() {
    mScrollbarsDirty = false;
    const auto shown = [](int policy, float content, float room) {
        // Policy 0 shows a bar while the content overflows, 1 shows it at all times, and any other
        // value hides it. A hidden bar still holds the scroll position.
        return policy == 0 ? content > room : policy == 1;
    };
    const bool showV = shown(mScrollbarPolicy.vertical, mContentSize.y, mTextRect.h);
    const bool showH = shown(mScrollbarPolicy.horizontal, mContentSize.x, mTextRect.w);
    mScrollbarV->SetVisible(showV);
    mScrollbarH->SetVisible(showH);
    mScrollCorner->SetVisible(showV && showH);
    // With both bars shown each one stops short of the other, and the corner view fills the square
    // between them.
    if (showV && showH) {
        mScrollbarV->SetMargins(0.0f, mScrollbarH->GetFrame().h, 0.0f, 0.0f);
        mScrollbarH->SetMargins(0.0f, 0.0f, 0.0f, mScrollbarV->GetFrame().w);
        mScrollCorner->SetSize(mScrollbarV->GetFrame().w, mScrollbarH->GetFrame().h);
    } else {
        mScrollbarV->SetMargins(0.0f, 0.0f, 0.0f, 0.0f);
        mScrollbarH->SetMargins(0.0f, 0.0f, 0.0f, 0.0f);
    }

    const Rectangle<float>& f = GetFrame();
    float availableW = f.w - mPadding.left - mPadding.right - (mShowLineNumbers ? mGutterWidth : 0.0f);
    float availableH = f.h - mPadding.top - mPadding.bottom;
    if (mContentSize.y > mTextRect.h) {
        if (showV)
            availableW -= mScrollbarV->GetFrame().w;
        // The offset runs from 0 at the top to the negative hidden height at the bottom: 1000
        // units of content in 200 at position 0.5 give -400. The knob shows the visible share,
        // here 0.2.
        mScrollOffset.y = std::round((mTextRect.h - mContentSize.y) * mScrollbarV->GetPosition());
        mScrollbarV->SetKnobSize(mTextRect.h / mContentSize.y);
    } else {
        mScrollOffset.y = 0.0f;
        mScrollbarV->SetPosition(0.0f);
        mScrollbarV->SetKnobSize(0.0f);
    }
    if (mContentSize.x > mTextRect.w) {
        if (showH)
            availableH -= mScrollbarH->GetFrame().h;
        mScrollOffset.x = std::round((mTextRect.w - mContentSize.x) * mScrollbarH->GetPosition());
        mScrollbarH->SetKnobSize(mTextRect.w / mContentSize.x);
    } else {
        mScrollOffset.x = 0.0f;
        mScrollbarH->SetPosition(0.0f);
        mScrollbarH->SetKnobSize(0.0f);
    }
    // Showing or hiding a bar changes the room for the text. Both flags are set again, and
    // RunPendingPasses wraps once more at the new size.
    if (availableW != mTextRect.w || availableH != mTextRect.h) {
        mTextRect.w = availableW;
        mTextRect.h = availableH;
        mLayoutDirty = true;
        mScrollbarsDirty = true;
    }
    SetFlag(GUIViewFlag::TAKES_SCROLL, mContentSize.y > mTextRect.h || mContentSize.x > mTextRect.w);
}

void GUITextArea::UpdateCursor(Graphics2D& g) {
    mCursorDirty = false;
    if (Lines().empty()) {
        poco_debug(TextLogger(), "GUITextArea::UpdateCursor: Lines() is empty");
        Lines().push_back(Line());
    }
    // Line numbers can fall behind an edit that removed lines, so the cursor is moved to the last
    // line before it is used as an index.
    if (Cursor().line >= Lines().size()) {
        poco_debug_f2(TextLogger(),
                      "GUITextArea::UpdateCursor: cursor line out of range (y: %z, "
                      "lines: %z)",
                      Cursor().line, Lines().size());
        Edit().SetCursor({Cursor().column, Lines().size() - 1});
    }
    const Line& line = Lines()[Cursor().line];
    mCursorY = static_cast<float>(Cursor().line) * mMetrics.linePitch;
    mCursorX = g.GetTextWidth(
        mFontSize, Edit().LineSlice(Cursor().line, 0, std::min(Cursor().column, line.length)), mFont);
    // Set by moves along the line and by edits, so the next vertical move aims at the place where
    // the cursor ended up.
    if (mResetPreferredX) {
        mResetPreferredX = false;
        mPreferredX = mCursorX;
    }
    if (!mScrollToCursor)
        return;
    mScrollToCursor = false;
    if (mContentSize.y > mTextRect.h) {
        // Negative, because the content is taller than the view; dividing by it turns an offset
        // into a position from 0 to 1. With 1000 units in 200, a cursor at 400 above the view gets
        // position 0.5 and lands at the top. One at 600 below it, with a pitch of 20, gets 0.525
        // and its line ends at the bottom edge.
        const float room = mTextRect.h - mContentSize.y;
        if (mCursorY + mScrollOffset.y < 0.0f) {
            mScrollbarV->SetPosition(-mCursorY / room);
            mScrollbarsDirty = true;
        } else if (mTextRect.h < mCursorY + mScrollOffset.y + mMetrics.linePitch) {
            mScrollbarV->SetPosition((mTextRect.h - (mCursorY + mMetrics.linePitch)) / room);
            mScrollbarsDirty = true;
        }
    }
    if (mContentSize.x > mTextRect.w) {
        float target = 0.0f;
        bool move = false;
        if (mScrollOffset.x + mCursorX < 0.0f) {
            target = -mCursorX;
            move = true;
        } else if (mScrollOffset.x + mCursorX > mTextRect.w) {
            // Brings the cursor to the right edge by scrolling just as far as needed; the branch
            // above does the same for the left edge.
            target = mTextRect.w - mCursorX;
            move = true;
        }
        if (move) {
            mScrollbarH->SetPosition(target / (mTextRect.w - mContentSize.x));
            mScrollbarsDirty = true;
        }
    }
}

// --- Drawing

void GUITextArea::DrawGutter(Graphics2D& g) {
    const int numberSize = TruncToInt(std::floor(static_cast<float>(mFontSize) * 0.75f));
    const Rectangle<float>& f = GetFrame();
    if (mShowLineNumbers)
        g.FillRect({f.x, f.y, mGutterWidth, f.h}, mGutterColor);
    const bool clip = mContentSize.y > mTextRect.h;
    if (clip) {
        const glm::vec2 origin = ConvertToGUI({f.x, f.y});
        g.PushClipRectAbsolute({static_cast<int>(origin.x), static_cast<int>(origin.y), static_cast<int>(f.w),
                                static_cast<int>(f.h)});
    }
    // Without line numbers the error mark is a narrow strip that stays inside the left padding and
    // does not cover the text.
    const float markWidth = mShowLineNumbers ? mGutterWidth : std::min(4.0f, mPadding.left);
    const bool current = mFocused && mHighlightCurrentLine;
    std::size_t paragraph = 0;
    std::size_t cursorParagraph = 0;
    // Numbers count paragraphs, not lines, so the cursor's paragraph is the number of real line
    // ends above it.
    for (std::size_t i = 0; i < Cursor().line && i < Lines().size(); ++i)
        if (!Lines()[i].softBreak)
            ++cursorParagraph;
    float y = mScrollOffset.y + mPadding.top;
    for (std::size_t i = 0; i < Lines().size(); ++i, y += mMetrics.linePitch) {
        const bool first = i == 0 || !Lines()[i - 1].softBreak;
        // Counted before the visibility check, since lines outside the view still raise the number
        // of those below.
        if (i > 0 && first)
            ++paragraph;
        if (y + mMetrics.linePitch < 0.0f || y > f.h)
            continue;
        // The error line is the index of a paragraph from 0, and a negative one marks nothing. All
        // wrapped pieces of the paragraph are marked, while the number is drawn only beside the
        // first.
        if (mShowErrorLine && mErrorLine >= 0 && static_cast<std::size_t>(mErrorLine) == paragraph)
            g.FillRect({f.x, f.y + y, markWidth, mMetrics.linePitch}, mErrorLineColor);
        if (mShowLineNumbers && first) {
            const ColorRGBA& colour =
                current && paragraph == cursorParagraph ? mCurrentLineNumberColor : mLineNumberColor;
            g.DrawText({f.x + mMetrics.spaceWidth, f.y + y, mGutterWidth - 2.0f * mMetrics.spaceWidth,
                        mMetrics.linePitch},
                       numberSize, colour, AlignH::RIGHT, AlignV::MIDDLE, std::to_string(paragraph + 1),
                       GUIDefaultFont);
        }
    }
    if (clip)
        g.PopClipRect();
}

void GUITextArea::SetHighlighter(SyntaxHighlighting* highlighter) {
    if (highlighter == mHighlighter)
        return;
    mHighlighter = highlighter;
    // The stored copies carry the colours of the previous highlighter.
    mColouredLines.clear();
    mColouredDrawn.clear();
}

const std::string& GUITextArea::ColouredLineText(std::size_t index) {
    // Copies are found by the text itself, so equal lines are coloured once and scrolling or
    // inserting lines does not colour them again. The copy comes from this draw, else from the
    // last one, else from the highlighter, which must not be null here.
    const std::string& text = Lines()[index].text;
    auto drawn = mColouredDrawn.find(text);
    if (drawn != mColouredDrawn.end())
        return drawn->second;
    auto kept = mColouredLines.extract(text);
    if (!kept.empty())
        return mColouredDrawn.insert(std::move(kept)).position->second;
    std::string coloured = text;
    mHighlighter->Highlight(coloured);
    return mColouredDrawn.emplace(text, std::move(coloured)).first->second;
}

void GUITextArea::DrawContent(Graphics2D& g) {
    // 1. Pending measuring and layout; a gutter that grows or shrinks with the number of lines
    // moves the text rectangle, which is laid out again at once.
    RunPendingPasses(g);
    if (mShowLineNumbers || mShowErrorLine) {
        const int numberSize = TruncToInt(std::floor(static_cast<float>(mFontSize) * 0.75f));
        const float width =
            std::max(g.GetTextWidth(numberSize, std::to_string(Lines().size()), GUIDefaultFont) +
                         2.0f * mMetrics.spaceWidth,
                     kMinGutterWidth);
        // A changed gutter moves the text rectangle, so the passes run again before anything is
        // drawn with the old one.
        if (width != mGutterWidth) {
            mGutterWidth = width;
            OnLayout();
            RunPendingPasses(g);
        }
    }
    // 2. Pulses of the cursor and the current line.
    const float blink = GetBlinkFactor();
    const float pulse = GetLinePulseFactor();
    // 3. Gutter.
    if (mShowLineNumbers || mShowErrorLine)
        DrawGutter(g);
    // 4. Text, clipped while it overflows.
    const Rectangle<float>& frame = GetFrame();
    const bool overflows = mContentSize.y > mTextRect.h || mContentSize.x > mTextRect.w;
    if (overflows) {
        const glm::vec2 origin = ConvertToGUI({mTextRect.x, mTextRect.y});
        g.PushClipRectAbsolute({static_cast<int>(origin.x), static_cast<int>(origin.y),
                                static_cast<int>(mTextRect.w), static_cast<int>(mTextRect.h)});
    }
    // Counted afresh in each draw; PageUp and PageDown use it as their page length.
    mVisibleLineCount = 0;
    const float x = mTextRect.x + mScrollOffset.x;
    const float firstBaseline = mTextRect.y + mScrollOffset.y + mMetrics.ascent;
    ColorRGBA textColour = mTextColor;
    if (!IsEnabled())
        textColour.a *= 0.5f;
    if (!mFocused && Lines().size() == 1 && Lines()[0].length == 0 && !mPlaceholder.empty()) {
        ColorRGBA faded = mTextColor;
        faded.a *= 0.5f;
        g.DrawTextAt({x, firstBaseline}, mFontSize, faded, mPlaceholder, mFont);
    }
    // 5. The visible lines.
    const bool selecting = !Edit().IsSelectionEmpty();
    const GUITextSelection selection = GetSelection();
    const float top = mTextRect.y;
    const float bottom = mTextRect.y + mTextRect.h;
    // A line starts left of the view by the amount scrolled, so it has to be drawn that much wider
    // than the frame to fill it.
    const float maxWidth = std::fabs(mScrollOffset.x) + frame.w;
    std::size_t firstLine = 0;
    if (mMetrics.linePitch > 0.0f && mScrollOffset.y < 0.0f)
        firstLine = static_cast<std::size_t>(
            std::max(std::floor(-mScrollOffset.y / mMetrics.linePitch) - 1.0f, 0.0f));
    for (std::size_t i = firstLine; i < Lines().size(); ++i) {
        const float baseline = firstBaseline + static_cast<float>(i) * mMetrics.linePitch;
        if (baseline + mMetrics.descent < top)
            continue;
        if (baseline - mMetrics.ascent > bottom)
            break;
        ++mVisibleLineCount;
        const Line& line = Lines()[i];
        if (mFocused && mHighlightCurrentLine && !selecting && i == Cursor().line) {
            const ColorRGBA c = mCurrentLineColor;
            g.FillRect({mTextRect.x, baseline - mMetrics.ascent, mTextRect.w, mMetrics.linePitch},
                       ColorRGBA(c.r * pulse, c.g * pulse, c.b * pulse, c.a * pulse));
        }
        if (line.text.empty())
            continue;
        if (selecting && selection.start.line <= i && i <= selection.end.line) {
            // The first line is selected from the start column, the last up to the end column, and
            // lines between them in full.
            const std::size_t from = i == selection.start.line ? selection.start.column : 0;
            const std::size_t to = i == selection.end.line ? selection.end.column : line.length;
            const float x0 =
                from == 0 ? 0.0f : g.GetTextWidth(mFontSize, Edit().LineSlice(i, 0, from), mFont);
            const float w = g.GetTextWidth(mFontSize, Edit().LineSlice(i, from, to), mFont);
            g.FillRect({x + x0, baseline - mMetrics.ascent, w, mMetrics.linePitch}, mSelectionColor);
        }
        if (mHighlighter != nullptr) {
            g.DrawTextAt({x, baseline}, mFontSize, textColour, ColouredLineText(i), mFont, 0, maxWidth);
        } else {
            g.DrawTextAt({x, baseline}, mFontSize, textColour, line.text, mFont, 0, maxWidth);
        }
    }
    // Only the copies of the lines shown now are kept for the next draw.
    mColouredLines.swap(mColouredDrawn);
    mColouredDrawn.clear();
    // 6. The cursor.
    float cx = mTextRect.x + mScrollOffset.x + mCursorX;
    // Behind the last column the cursor would lie outside the clip rectangle, so it is moved in by
    // one unit.
    if (cx + 1.0f >= mTextRect.x + mTextRect.w)
        cx -= 1.0f;
    const float cy = mTextRect.y + mScrollOffset.y + mCursorY;
    const bool editing = mFocused && IsEditable();
    if (editing) {
        const ColorRGBA c = mCursorColor;
        g.FillRect({cx, cy, std::max(mCursorWidth * GetScale(), 1.0f), mMetrics.lineHeight},
                   ColorRGBA(c.r * blink, c.g * blink, c.b * blink, c.a * blink));
        // The caret's look follows the clock: steady for a while after input, then pulsing.
        const double steadyLeft = Edit().GetSteadyMillisLeft();
        RequestRedrawWithin(std::max(steadyLeft, RedrawSchedule::kAnimationStepMillis));
    }
    // 7. The completion menu follows the cursor while it stays inside the view.
    const float localX = cx - frame.x;
    const float localY = cy - frame.y;
    if (IsMenuOpen()) {
        // The menu closes once the cursor line is scrolled out of the view, as it would have
        // nothing to point at.
        if (localX < 0.0f || localX > frame.w || localY < 0.0f || localY + mMetrics.lineHeight > frame.h) {
            HideCompletionMenu();
        } else {
            const float scale = GetScale();
            // Placed relative to the start of the prefix, so the menu keeps its place while the
            // word grows. It goes below the line, and above it only when it does not fit below and
            // there is room over the cursor.
            const float menuX =
                localX - 20.0f * scale - g.GetTextWidth(mFontSize, GetCompletionPrefix(), mFont);
            float menuY = localY + mMetrics.lineHeight + 2.0f * scale;
            const float menuH = mCompletionMenu->GetFrame().h;
            if (menuY + menuH > frame.h && localY > menuH)
                menuY = localY - menuH - 2.0f * scale;
            mCompletionMenu->SetPosition({menuX, menuY});
        }
    }
    // 8. Where an input method would place its window.
    if (editing) {
        const GUI* gui = GetGUI();
        if (Display* display = gui != nullptr ? gui->GetDisplay() : nullptr) {
            const glm::vec2 p = ConvertToGUI({cx, cy});
            display->SetTextInputRect(
                {static_cast<int>(p.x), static_cast<int>(p.y), 1, static_cast<int>(mMetrics.lineHeight)});
        }
    }
    // Uses the value from before the push, so push and pop match even if something changed the
    // sizes in between.
    if (overflows)
        g.PopClipRect();
}

// --- Undo actions

void GUITextUndoLineBreak::Apply(bool insert) {
    // A remaining selection would be deleted by either command in place of the single line break.
    mArea->Deselect();
    if (insert) {
        mArea->SetCursorOffset(mOffset, false);
        mArea->InsertNewline();
    } else {
        // The place behind the newline is one offset further, and deleting backward from there
        // removes exactly that newline.
        mArea->SetCursorOffset(mOffset + 1, false);
        mArea->DeleteBackward();
    }
}

bool GUITextUndoLineBreak::Undo() {
    Apply(!mInserted);
    return true;
}

bool GUITextUndoLineBreak::Redo() {
    Apply(mInserted);
    return true;
}

bool GUITextUndoBlock::Undo() {
    // Selects the range as the command left it and runs its opposite; redo takes the range from
    // before and the command itself.
    mArea->ReplayBlock(mAfter.start, mAfter.length, mAfter.lastLine, mInverse);
    return true;
}

bool GUITextUndoBlock::Redo() {
    mArea->ReplayBlock(mBefore.start, mBefore.length, mBefore.lastLine, mCommand);
    return true;
}

class textAreaViewFactory final : public RegisteredFactory<GUIView, GUITextArea> {
public:
    // The static instance below makes the view available from the factory under the name
    // "textArea".
    textAreaViewFactory() : RegisteredFactory("textArea") {}
};
static textAreaViewFactory sTextAreaFactory;

} // namespace v
