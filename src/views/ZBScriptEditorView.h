#pragma once

// The application's Lua code editor: a code text area set up for Lua (colours, completion, comment
// toggling with "--", two-space indentation), the area's find-and-replace bar and a status bar
// with the last script error and three buttons: the log button opens the log view of the
// application whose window shows the editor (ZBEditorHost::OpenLogView) at its SCRIPT tab, and
// does nothing outside such a window; the search button opens and closes the bar, and the action button is
// its owner's. The editor stores no script: its owner puts the text in (SetSource), listens to the area's
// change event and to the action button, and reports compile results (SetError, SetErrorLine).
//
// Settings followed for the editor's whole life, through the notification queue of the
// application's environment: "editor.script.font.size" (clamped to 8..48),
// "editor.script.wordWrap", "editor.script.code.highlight" and "editor.script.code.complete".
// The highlighter and the completion words are the editor's; the area refers to them only while
// their setting is on.
//
// Nothing here fails. Main thread only.

#include "v_events/v_Event.h"
#include "v_gui/text/v_SyntaxHighlighters.h"
#include "v_gui/v_GUIView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace v {
class CompletionTree;
class ConfigNotification;
class GUIButton;
class GUILabel;
class GUITextArea;
class GUITextAreaSearchView;
} // namespace v
class ZBControlEnvironment;
class ZBResizeView;
class ZBSyntaxHighlightingScriptLog;

/// Lua as the script editor colours it: keywords yellow, the API's names pink, numbers violet,
/// calls of the library and API functions light blue (the character after the name uncoloured),
/// comments and strings green. Comments are cut out before strings, so a "--" inside quotes starts
/// a comment.
class ZBSyntaxHighlightingLua : public v::RuleHighlighting {
public:
    ZBSyntaxHighlightingLua();
};

class ZBScriptEditorView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBScriptEditorView>;

    /// The font size range of "editor.script.font.size".
    static constexpr int kMinimumFontSize = 8;
    static constexpr int kMaximumFontSize = 48;
    /// The height of an editor of the side panel before any drag.
    static constexpr float kSidePanelHeight = 155.0f;

    /// Builds the area, the bar and the status bar, their glyphs in the icon face (a font id), and
    /// reads the four settings of the environment, which follow through its queue. The environment
    /// (null: none, every setting at its default) is kept by the caller for the view's life.
    ZBScriptEditorView(const ZBControlEnvironment* environment, int32_t iconFont);
    ~ZBScriptEditorView() override;

    /// Replaces the text: undo history cleared, cursor at the start.
    void SetSource(const std::string& text);
    /// Shows the text, coloured as the script log colours it; the empty text clears the status.
    void SetError(const std::string& text);
    /// Marks a 0-based line of the text as the error line; a negative line hides the mark.
    void SetErrorLine(int line);
    /// Empty text, empty status, no mark.
    void Clear();
    /// The text without the ASCII white space at its end (blank, tab, line feed, vertical tab,
    /// form feed, carriage return), as edited scripts are stored.
    static std::string TrimEnd(const std::string& text);
    /// Appends an editor to the parent as the side panel shows one: a column named
    /// "script_editor", 155 high, over a drag handle 10 high that changes that height.
    static std::pair<ZBScriptEditorView*, ZBResizeView*>
    AddWithHandle(v::GUIView& parent, const ZBControlEnvironment* environment, int32_t iconFont);

    v::GUITextArea* GetTextArea() const { return mTextArea; }
    v::GUITextAreaSearchView* GetSearchView() const { return mSearchView; }
    v::GUILabel* GetStatusLabel() const { return mStatusLabel; }
    v::GUIButton* GetLogButton() const { return mLogButton; }
    v::GUIButton* GetSearchButton() const { return mSearchButton; }
    v::GUIButton* GetActionButton() const { return mActionButton; }
    ZBSyntaxHighlightingLua* GetLuaHighlighter() const { return mLuaHighlighter.get(); }
    v::CompletionTree* GetCompletionWords() const { return mCompletionWords.get(); }

    /// The log and search buttons' events; acts on a click (payload false).
    bool OnButton(void* sender, bool& pressed);
    void OnConfigNotification(v::ConfigNotification* notification);

private:
    void ApplySetting(const std::string& key);

    std::unique_ptr<ZBSyntaxHighlightingScriptLog> mErrorHighlighter;
    std::unique_ptr<ZBSyntaxHighlightingLua> mLuaHighlighter;
    std::unique_ptr<v::CompletionTree> mCompletionWords;
    v::GUIPart<v::GUITextArea> mTextArea;
    v::GUIPart<v::GUITextAreaSearchView> mSearchView;
    v::GUIPart<v::GUILabel> mStatusLabel;
    v::GUIPart<v::GUIButton> mLogButton;
    v::GUIPart<v::GUIButton> mSearchButton;
    v::GUIPart<v::GUIButton> mActionButton;
    const ZBControlEnvironment* mEnvironment;
    v::Subscriptions mSubscriptions;
};
