/*
 * Builds a Lua editor out of a text area, a search view and a status bar with an error label and
 * three buttons, and keeps the area in step with four settings. ApplySetting is where a setting
 * reaches the area: the constructor runs it for each key, and later each change notification runs
 * it for its own. The editor owns the highlighter and the completion words, which the area only
 * borrows and must forget before the editor dies. AddWithHandle puts an editor and its drag handle
 * into a side panel.
 */
#include "views/ZBScriptEditorView.h"

#include "editor/ZBEditorHost.h"
#include "model/ZBControlEnvironment.h"
#include "surface/ZBControlRenderer.h"
#include "v_base/v_Role.h"
#include "v_gui/text/v_CompletionTree.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextAreaSearchView.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIPropertyRows.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_NotificationQueue.h"
#include "views/ZBResizeView.h"
#include "views/logs/ZBLogView.h"
#include "views/logs/ZBScriptLogView.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr const char* kFontSizeKey = "editor.script.font.size";
constexpr const char* kWordWrapKey = "editor.script.wordWrap";
constexpr const char* kHighlightKey = "editor.script.code.highlight";
constexpr const char* kCompleteKey = "editor.script.code.complete";
// The settings applied at construction. A new one needs an entry here and a branch in
// ApplySetting; without the entry its stored value would wait for the next change.
constexpr const char* kKeys[] = {kFontSizeKey, kWordWrapKey, kHighlightKey, kCompleteKey};
constexpr int kDefaultFontSize = 12;
constexpr int kIndentWidth = 2;
constexpr float kStatusHeight = 24.0f;
constexpr float kButtonWidth = 24.0f;
constexpr float kSearchIconInset = 8.0f;
// The side panel's editors and their drag handles.
constexpr float kHandleHeight = 10.0f;
const v::ColorRGBA kHandleBackground{0.21f, 0.21f, 0.21f, 1.0f};

// --- Lua's colours

constexpr std::string_view kKeywords =
    R"re(\b(local|function|end|do|for|while|break|if|else|elseif|then|return|not|or|and|repeat|until)\b)re";
constexpr std::string_view kNames =
    R"re(\b(true|false|nil|self|root|Color|Colors|Rectangle|ControlType|Shape|OutlineStyle|ButtonType|RadioType|Response|Orientation|AlignH|AlignV|PointerState|ValueType|ValueField|ValueProperty|MIDIMessageType|Font|GamepadInput|Vec[234])\b)re";
constexpr std::string_view kComments = R"re((--.*)$)re";
// The shortest match is taken, so "a" .. "b" is two strings and not one long one.
constexpr std::string_view kStrings = R"re((\'.*?\'|\".*?\"))re";
// The form with a point comes first, so 12.5 is matched whole instead of stopping at 12.
constexpr std::string_view kNumbers = R"re(\b([0-9]*\.[0-9]+|[0-9]+)\b)re";
// No word boundary before the name; one non-word character after it, put back uncoloured.
constexpr std::string_view kFunctions =
    R"re((print|tonumber|tostring|type|ipairs|pairs|next|select|unpack|error|require|getVersion|getMillis|getDate|getTime|hasAccelerometer|getAccelerometer|hasGyroscope|getGyroscope|getBatteryLevel|bytesToInt|bytesToFloat|vibrate|sendMIDI|sendOSC|sendOSCBundle|math\..*?|table\..*?|string\..*?|bit32\..*?|utf8\..*?|json\..*?)(\W))re";

// The words of the completion menu: Lua's keywords and library, the script API and its types.
constexpr std::string_view kCompletionWords =
    "local|nil|function|end|do|for|while|break|if|else|elseif|then|true|false|return|not|or|and|repeat|"
    "until|print|tonumber|tostring|type|error|ipairs|pairs|next|select|unpack|table|concat|insert|maxn|"
    "remove|sort|pack|unpack|math|abs|acos|asin|atan|atan2|ceil|cos|cosh|deg|exp|floor|fmod|frexp|huge|"
    "ldexp|log|log10|max|min|modf|pi|pow|rad|random|randomseed|sin|sinh|sqrt|tan|tanh|clamp|string|byte|"
    "char|dump|find|format|gmatch|gsub|len|lower|match|rep|reverse|sub|upper|bit32|arshift|band|bnot|bor|"
    "btest|bxor|extract|lrotate|lshift|replace|rrotate|rshift|utf8|charpattern|codes|codepoint|offset|"
    "getVersion|getMillis|getDate|getTime|hasAccelerometer|getAccelerometer|hasGyroscope|getGyroscope|"
    "getBatteryLevel|bytesToInt|bytesToFloat|sendMIDI|sendOSC|sendOSCBundle|json|Colors|clear|black|white|"
    "red|green|blue|orange|yellow|cyan|purple|violet|gray|darkGray|lightGray|Vec2|Vec3|Vec4|Color|"
    "Rectangle|ControlType|Shape|OutlineStyle|ButtonType|RadioType|Response|Orientation|AlignH|AlignV|"
    "PointerState|ValueType|ValueField|ValueProperty|MIDIMessageType|Font|GamepadInput|init|update|"
    "onValueChanged|onPointer|onReceiveMIDI|onReceiveOSC|onReceiveNotify|onReceiveGamepad|notify";

// Null when there is no environment or it has no store; the settings then take their defaults.
v::Config* Settings(const ZBControlEnvironment* environment) {
    return environment != nullptr ? environment->GetConfig() : nullptr;
}

// The three switches are on unless set off.
bool IsOn(const v::Config* config, const std::string& key) {
    return config == nullptr || config->GetBool(key, true);
}

v::GUIButton* MakeButton(v::GUIView& bar) {
    auto& button = bar.Add<v::GUIButton>();
    button.SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
    button.SetWidth(kButtonWidth);
    return &button;
}

} // namespace

// Comments and strings go to the base class in a list of their own, the other patterns each with a
// colour. In math.floor(x) the function pattern runs up to the first character that is not part of
// a word, so it takes math.floor as the name and the bracket as its second group.
ZBSyntaxHighlightingLua::ZBSyntaxHighlightingLua()
    : v::RuleHighlighting("Lua", {kComments, kStrings},
                          {{kNumbers, v::highlight::kNumber},
                           {kKeywords, v::highlight::kKeyword},
                           {kNames, v::highlight::kType},
                           {kFunctions, v::highlight::kLuaFunction}}) {}

// The order matters: the highlighters and words exist before the area that borrows them, mTextArea
// is set before ApplySetting uses it, and the queue is connected last, when everything a
// notification touches is in place.
ZBScriptEditorView::ZBScriptEditorView(const ZBControlEnvironment* environment, int32_t iconFont)
    : mErrorHighlighter(std::make_unique<ZBSyntaxHighlightingScriptLog>()),
      mLuaHighlighter(std::make_unique<ZBSyntaxHighlightingLua>()),
      mCompletionWords(std::make_unique<v::CompletionTree>("Lua")), mEnvironment(environment) {
    SetName("scriptEditor");
    std::size_t start = 0;
    // The last word has no bar after it, so the end of the text stands in for one. For "if|or", of
    // length 5, the words are cut at 0 to 2 and 3 to 5; then start becomes 6 and the loop ends.
    while (start <= kCompletionWords.size()) {
        std::size_t end = kCompletionWords.find('|', start);
        if (end == std::string_view::npos)
            end = kCompletionWords.size();
        mCompletionWords->Insert(std::string(kCompletionWords.substr(start, end - start)));
        start = end + 1;
    }

    auto* area = &Add<v::GUITextArea>();
    area->SetAutoIndent(true);
    area->SetSmartHome(true);
    area->SetTabWidth(kIndentWidth);
    area->SetCommentToggleEnabled(true);
    area->SetCommentPrefix("--");
    area->SetDuplicateEnabled(true);
    area->SetHighlightCurrentLine(true);
    area->SetPulseCurrentLine(true);
    area->SetShowLineNumbers(true);
    // A font id of 0 or less leaves the area and the status label with their own font.
    const int32_t monospaced =
        ZBControlFontSource::FontsOf(v::FindRole<const ZBControlFontSource>(environment)).monospacedFont;
    if (monospaced > 0)
        area->SetFont(monospaced);
    area->SetFlag(v::GUIViewFlag::USER_16, true);
    area->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    area->SetSearchEnabled(true);
    mTextArea = area;
    for (const char* key : kKeys)
        ApplySetting(key);

    mSearchView = &Add<v::GUITextAreaSearchView>(area);

    auto* status = &Add<v::GUIView>();
    status->SetName("status");
    status->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    status->SetHeight(kStatusHeight);
    auto* row = new v::GUILayoutHorizontal();
    row->SetSpacing(1.0f, 0.0f);
    // Filling is the row's default, so the label takes the width left over by the buttons, which
    // set a fixed one.
    row->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    status->SetLayout(row);

    auto& label = status->Add<v::GUILabel>();
    if (monospaced > 0)
        label.SetFont(monospaced);
    label.SetTextAlignment(v::GUIAlign{v::GUIAlign::START, v::GUIAlign::CENTER});
    mStatusLabel = &label;

    const int32_t icons = iconFont;
    mLogButton = MakeButton(*status);
    // This glyph and the action button's are private-use characters, which have a picture only in
    // a font that defines them, hence the icon font set below.
    mLogButton->GetLabel()->SetText("\uE9BD");
    mSearchButton = MakeButton(*status);
    mSearchButton->Add<v::GUIStandardIcon>(v::GUIStandardIcon::SEARCH)
        .SetInsets(v::GUIInsets{kSearchIconInset, kSearchIconInset, kSearchIconInset, kSearchIconInset});
    mActionButton = MakeButton(*status);
    mActionButton->GetLabel()->SetText("\uEA1C");
    if (icons > 0) {
        mLogButton->GetLabel()->SetFont(icons);
        mActionButton->GetLabel()->SetFont(icons);
    }
    // Only the log and search buttons are connected here; OnButton tells them apart by the sender.
    mSubscriptions += mLogButton->Pressed.Connect(this, &ZBScriptEditorView::OnButton);
    mSubscriptions += mSearchButton->Pressed.Connect(this, &ZBScriptEditorView::OnButton);
    if (v::NotificationQueue* queue = environment != nullptr ? environment->GetNotificationQueue() : nullptr)
        mSubscriptions += queue->Connect(this, &ZBScriptEditorView::OnConfigNotification);
}

ZBScriptEditorView::~ZBScriptEditorView() {
    // No setting may bring back what is let go of below.
    mSubscriptions.Clear();
    // The area may outlive the editor in someone else's hands: it must not keep what dies here.
    mTextArea->SetHighlighter(nullptr);
    // The highlighter and the tree are members, destroyed after this body, so they are still alive
    // while the area lets go of them.
    mTextArea->SetCompletionTree(nullptr);
}

void ZBScriptEditorView::SetSource(const std::string& text) {
    mTextArea->SetText(text);
}

// Highlight changes its argument in place, so it works on a copy of the text.
void ZBScriptEditorView::SetError(const std::string& text) {
    std::string coloured = text;
    mErrorHighlighter->Highlight(coloured);
    mStatusLabel->SetText(coloured);
}

void ZBScriptEditorView::SetErrorLine(int line) {
    mTextArea->SetShowErrorLine(line >= 0);
    mTextArea->SetErrorLine(line);
}

void ZBScriptEditorView::Clear() {
    SetSource(std::string());
    SetError(std::string());
    SetErrorLine(-1);
}

std::string ZBScriptEditorView::TrimEnd(const std::string& text) {
    // Leading and inner spaces stay: "  a = 1 " becomes "  a = 1". A text that is empty or all
    // white space gives an empty string.
    const std::size_t end = text.find_last_not_of(" \t\n\v\f\r");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The editor is added first, because the handle needs it as its target and follows it in the
// parent. The returned pointers refer to views inside the parent and carry no ownership.
std::pair<ZBScriptEditorView*, ZBResizeView*>
ZBScriptEditorView::AddWithHandle(v::GUIView& parent, const ZBControlEnvironment* environment,
                                  int32_t iconFont) {
    auto& editor = parent.AddBuilt<ZBScriptEditorView>(
        [](ZBScriptEditorView& view) {
            v::GUIPropertyRows::MakeColumn(&view);
            view.SetName("script_editor");
            view.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
            // Only a starting height: dragging the handle sets a new one, which works because the
            // vertical sizing is fixed.
            view.SetHeight(kSidePanelHeight);
        },
        environment, iconFont);
    auto& handle = parent.AddBuilt<ZBResizeView>(
        [](ZBResizeView& view) {
            view.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
            view.SetHeight(kHandleHeight);
            view.SetBackgroundColor(kHandleBackground);
        },
        &editor);
    return {&editor, &handle};
}

bool ZBScriptEditorView::OnButton(void* sender, bool& pressed) {
    // The event comes for the press and the release; the work is done on the release.
    if (pressed)
        return true;
    if (sender == mSearchButton.Get()) {
        v::GUITextArea* area = mTextArea;
        // The button toggles the search: it closes a visible one and asks for a hidden one with
        // replacing on. Both ways go through the area's events, so the editor does not show or
        // hide the search view itself.
        if (mSearchView->IsVisibleInTree()) {
            v::VoidEventArg arg;
            area->SearchClosed.Notify(area, arg);
        } else {
            bool replace = true;
            area->SearchRequested.Notify(area, replace);
        }
    } else if (sender == mLogButton.Get()) {
        // The log of the application whose window shows the editor.
        ZBEditorHost* host = v::FindRole<ZBEditorHost>(this);
        // The cast gives null for a missing host, a null view or a view of another type, and then
        // no tab is selected.
        if (auto* log = dynamic_cast<ZBLogView*>(host != nullptr ? host->OpenLogView() : nullptr))
            log->ShowScriptTab();
    }
    return true;
}

void ZBScriptEditorView::OnConfigNotification(v::ConfigNotification* notification) {
    if (notification != nullptr)
        ApplySetting(notification->GetKey());
}

// Takes the value from the store and not from the caller, so the constructor and the notifications
// can share it. A key that matches no branch changes nothing, which is why OnConfigNotification
// can pass on each key unfiltered.
void ZBScriptEditorView::ApplySetting(const std::string& key) {
    v::Config* config = Settings(mEnvironment);
    v::GUITextArea* area = mTextArea;
    if (key == kFontSizeKey) {
        const int size = config != nullptr ? config->GetInt(key, kDefaultFontSize) : kDefaultFontSize;
        // A stored size outside the range is limited for the area only; the store keeps its value.
        area->SetFontSize(std::clamp(size, kMinimumFontSize, kMaximumFontSize));
    } else if (key == kWordWrapKey) {
        area->SetWordWrap(IsOn(config, key));
    } else if (key == kHighlightKey) {
        // Null turns the colouring off. The highlighter stays with the editor, ready to be
        // switched on again.
        area->SetHighlighter(IsOn(config, key) ? mLuaHighlighter.get() : nullptr);
    } else if (key == kCompleteKey) {
        area->SetCompletionTree(IsOn(config, key) ? mCompletionWords.get() : nullptr);
    }
}
