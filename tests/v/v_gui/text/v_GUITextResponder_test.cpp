#include <v_gui/text/v_GUITextResponder.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A one-byte-per-character responder with a cursor and a selection, enough to replay the undo
// actions through the command slots.
class ByteResponder : public v::GUITextResponder {
public:
    explicit ByteResponder(const std::string& text) : text(text) {}
    std::string GetText() const override { return text; }
    void InsertText(const std::string& s) override {
        if (length != 0)
            DeleteBackward();
        text.insert(cursor, s);
        cursor += s.size();
    }
    void DeleteBackward() override {
        if (length != 0) {
            text.erase(start, length);
            cursor = start;
            length = 0;
        } else if (cursor > 0) {
            text.erase(cursor - 1, 1);
            --cursor;
        }
    }
    std::size_t GetCursorOffset() const override { return cursor; }
    void SetCursorOffset(std::size_t offset, bool) override { cursor = std::min(offset, text.size()); }
    void Deselect() override { length = 0; }
    bool HasSelection() const override { return length != 0; }
    void SetSelectionRange(std::size_t offset, std::size_t count) override {
        start = std::min(offset, text.size());
        length = std::min(count, text.size() - start);
        cursor = start;
    }
    std::string GetSelectedText() const override { return text.substr(start, length); }

    std::string text;
    std::size_t cursor = 0;
    std::size_t start = 0;
    std::size_t length = 0;
};

TEST(GUITextUndo, InsertTextUndoSelectsAndDeletesRedoInsertsAgain) {
    v::RefPtr<ByteResponder> r(new ByteResponder("01234abc56789"));
    v::GUITextUndoInsertText action(r.get(), "abc", 5, 3);
    EXPECT_TRUE(action.Undo());
    EXPECT_EQ(r->text, "0123456789");
    EXPECT_EQ(r->cursor, 5u);
    EXPECT_TRUE(action.Redo());
    EXPECT_EQ(r->text, "01234abc56789");
    EXPECT_EQ(r->cursor, 8u);
    EXPECT_FALSE(r->HasSelection());
}

TEST(GUITextUndo, DeleteBackwardUndoRestoresAndReselects) {
    struct Row {
        const char* name;
        std::string after;    // the text after the deletion
        std::string deleted;  // what was deleted
        std::size_t offset;   // where it began
        std::size_t selected; // selection length, 0 for one character before the cursor
        std::string before;
        std::size_t undoCursor;
        std::string undoSelection;
    };
    const Row rows[] = {
        {"one character", "012345678abc", "x", 9, 0, "012345678xabc", 10, ""},
        {"a four-character selection", "01ghij", "abcd", 2, 4, "01abcdghij", 2, "abcd"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        v::RefPtr<ByteResponder> r(new ByteResponder(row.after));
        v::GUITextUndoDeleteBackward action(r.get(), row.deleted, row.offset, row.selected);
        EXPECT_TRUE(action.Undo());
        EXPECT_EQ(r->text, row.before);
        EXPECT_EQ(r->cursor, row.undoCursor);
        EXPECT_EQ(r->HasSelection() ? r->GetSelectedText() : std::string(), row.undoSelection);
        EXPECT_TRUE(action.Redo());
        EXPECT_EQ(r->text, row.after);
        EXPECT_EQ(r->cursor, row.offset);
    }
}

} // namespace
