// Random command sequences on a text area holding random bytes, drawn now and then on a render
// context without a driver so that wrapping and unwrapping reshape the lines between commands.
// The first three bytes pick the settings (wrap, tab width, auto-indent, smart Home, the width),
// the fourth how many of the following bytes are the starting text; every byte after that is one
// command, some taking the next byte as their argument. After every command: the area keeps at
// least one line, the last one hard, each line's length counts its code points of valid UTF-8
// without a line feed, offsets and positions convert back and forth inside the text, and the
// cursor lies inside it. At the end, undoing every step gives back the text the area started
// with, and redoing them all the text it ended with.

#include "FuzzDrawing.h"

#include <v_base/v_Text.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/text/v_GUITextArea.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// The commands stop once the text holds this many bytes. A text that doubles with every command
// (select all and duplicate, or a replacement longer than what it replaces) is the user's to make:
// what matters here is that each command's work grows with the text no faster than the text, which
// a text of this size shows.
constexpr std::size_t kLargestText = 256 * 1024;

std::size_t CheckInvariants(const v::GUITextArea& area) {
    const auto& lines = area.GetLines();
    FuzzCheck(!lines.empty());
    FuzzCheck(!lines.back().softBreak);
    std::size_t end = 0;
    std::size_t bytes = 0;
    for (const v::GUITextArea::Line& line : lines) {
        bytes += line.text.size() + 1;
        FuzzCheck(v::IsValidUTF8(line.text));
        FuzzCheck(line.text.find('\n') == std::string::npos);
        FuzzCheck(line.length == v::UTF8Length(line.text));
        end += line.length + (line.softBreak ? 0 : 1);
    }
    // The end of the text: the end of the last line, before its newline.
    end -= 1;
    // Conversions walk the lines: a sample of some 64 offsets and columns keeps long runs fast.
    const std::size_t step = end / 64 + 1;
    for (std::size_t offset = 0; offset <= end + step; offset += step)
        FuzzCheck(area.GetOffsetFromPos(area.GetPosFromOffset(std::min(offset, end))) ==
                  std::min(offset, end));
    for (std::size_t i = 0; i < lines.size(); i += step) {
        for (std::size_t column = 0; column <= lines[i].length; column += step) {
            const std::size_t offset = area.GetOffsetFromPos({column, i});
            FuzzCheck(offset <= end);
            FuzzCheck(area.GetOffsetFromPos(area.GetPosFromOffset(offset)) == offset);
        }
    }
    FuzzCheck(area.GetCursorOffset() <= end);
    FuzzCheck(area.GetCursorPosition().line < lines.size());
    const v::GUITextSelection s = area.GetSelection();
    FuzzCheck(area.GetOffsetFromPos(s.start) <= area.GetOffsetFromPos(s.end));
    // The text's size in bytes, line ends included.
    return bytes;
}

// Small texts the insert command picks from: line breaks, tabs, blanks, comments, a bad byte.
const char* const kInserts[] = {"a", "word ", "\n", "\t", "  ", "x\ny", "//", "\xC3\xA9", "\xFF", "\r\n", ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzDrawingContext context;
    if (size < 4)
        return 0;
    v::Graphics2D& g = *context.graphics;
    v::RefPtr<v::GUITextArea> area(new v::GUITextArea());
    area->SetWordWrap((data[0] & 1) != 0);
    area->SetTabWidth(1 + (data[0] >> 1) % 8);
    area->SetAutoIndent((data[0] & 0x10) != 0);
    area->SetSmartHome((data[0] & 0x20) != 0);
    area->SetDuplicateEnabled(true);
    area->SetCommentPrefix((data[0] & 0x40) != 0 ? "--" : "//");
    area->SetFrame({0, 0, 8.0f + static_cast<float>(data[1]) * 2.0f, 100.0f + static_cast<float>(data[2])});
    area->OnLayout();
    const std::size_t textLength = std::min<std::size_t>(data[3], size - 4);
    area->SetText(std::string(reinterpret_cast<const char*>(data + 4), textLength));
    const std::string first = area->GetText();
    CheckInvariants(*area);

    for (std::size_t i = 4 + textLength; i < size; ++i) {
        const std::uint8_t op = data[i];
        const std::uint8_t arg = i + 1 < size ? data[i + 1] : 0;
        switch (op % 32) {
        case 0:
            area->InsertText(kInserts[arg % (sizeof(kInserts) / sizeof(kInserts[0]))]);
            ++i;
            break;
        case 1:
            area->InsertNewline();
            break;
        case 2:
            area->InsertTab();
            break;
        case 3:
            area->DeleteBackward();
            break;
        case 4:
            area->DeleteForward();
            break;
        case 5:
            area->DeleteToBeginningOfLine((arg & 1) != 0);
            ++i;
            break;
        case 6:
            area->DeleteToEndOfLine((arg & 1) != 0);
            ++i;
            break;
        case 7:
            area->DeleteWordBackward();
            break;
        case 8:
            area->DeleteWordForward();
            break;
        case 9:
            area->IncreaseIndent();
            break;
        case 10:
            area->DecreaseIndent();
            break;
        case 11:
            area->ToggleComment();
            break;
        case 12:
            (arg & 1) != 0 ? area->CommentLines() : area->UncommentLines();
            ++i;
            break;
        case 13:
            area->DuplicateLines();
            break;
        case 14:
            (arg & 1) != 0 ? area->MoveRight() : area->MoveLeft();
            ++i;
            break;
        case 15:
            (arg & 1) != 0 ? area->MoveUp() : area->MoveDown();
            ++i;
            break;
        case 16:
            (arg & 1) != 0 ? area->MoveWordRight() : area->MoveWordLeft();
            ++i;
            break;
        case 17:
            (arg & 1) != 0 ? area->MoveToEndOfLine((arg & 2) != 0)
                           : area->MoveToBeginningOfLine((arg & 2) != 0);
            ++i;
            break;
        case 18:
            (arg & 1) != 0 ? area->MoveRightAndModifySelection() : area->MoveLeftAndModifySelection();
            ++i;
            break;
        case 19:
            (arg & 1) != 0 ? area->MoveUpAndModifySelection() : area->MoveDownAndModifySelection();
            ++i;
            break;
        case 20:
            (arg & 1) != 0 ? area->MoveWordRightAndModifySelection() : area->MoveWordLeftAndModifySelection();
            ++i;
            break;
        case 21:
            (arg & 1) != 0 ? area->MoveToEndOfLineAndModifySelection((arg & 2) != 0)
                           : area->MoveToBeginningOfLineAndModifySelection((arg & 2) != 0);
            ++i;
            break;
        case 22:
            area->SetCursorOffset(arg, (arg & 1) != 0);
            ++i;
            break;
        case 23:
            area->SetSelectionRange(arg % 16, arg / 16);
            ++i;
            break;
        case 24:
            area->SelectAll();
            break;
        case 25:
            area->Select();
            break;
        case 26:
            area->Undo();
            break;
        case 27:
            area->Redo();
            break;
        case 28: {
            // Find or replace what the argument names, overlapping matches and all.
            const std::string sought = kInserts[arg % 8];
            if ((arg & 0x80) != 0)
                area->ReplaceAll(sought, kInserts[(arg >> 3) % 8]);
            else if ((arg & 0x40) != 0)
                area->ReplaceCurrent(sought, kInserts[(arg >> 3) % 8]);
            else
                area->FindAll(sought);
            ++i;
            break;
        }
        case 29: {
            // An input method composes two steps, then commits.
            v::Display::TextEditEventData edit;
            edit.text = "k";
            area->OnTextEdit(edit, 1, 0);
            edit.text = kInserts[arg % 8];
            area->OnTextEdit(edit, 1, 0);
            area->OnTextInput("\xE3\x81\x8B");
            edit.text.clear();
            area->OnTextEdit(edit, 0, 0);
            ++i;
            break;
        }
        case 30:
            area->SetWordWrap((arg & 1) != 0);
            ++i;
            break;
        default:
            g.Begin();
            area->Draw(g);
            FuzzCheck(!g.IsClipEnabled());
            g.Flush();
            break;
        }
        if (CheckInvariants(*area) > kLargestText)
            break;
    }

    // Every step taken back gives the first text, and every step made again the last one.
    const std::string last = area->GetText();
    const std::int32_t index = area->GetUndoStack().GetIndex();
    int undone = 0;
    for (; area->GetUndoStack().GetIndex() >= 0 && undone < 100000; ++undone)
        area->Undo();
    CheckInvariants(*area);
    FuzzCheck(area->GetText() == first);
    for (int step = 0; step < undone; ++step)
        area->Redo();
    CheckInvariants(*area);
    FuzzCheck(area->GetUndoStack().GetIndex() == index);
    FuzzCheck(area->GetText() == last);
    return 0;
}
