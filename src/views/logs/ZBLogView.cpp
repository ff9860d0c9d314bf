/*
 * Builds five log tabs with a toolbar at the tab bar's end and keeps the logs in step. Incoming
 * traffic goes to the page of its kind, while pausing, clearing, markers and settings run over all
 * five. A time stamp click travels through the settings store: the button writes it, and the
 * store's notification then updates both logs and button. Each draw works out anew which activity
 * dots are lit. Construction order matters: the pages must exist before the tabs, settings and
 * pause state that use them.
 */
#include "views/logs/ZBLogView.h"

#include "editor/ZBNotifications.h"
#include "model/ZBControlEnvironment.h"
#include "surface/ZBControlRenderer.h"
#include "v_base/v_Role.h"
#include "v_base/v_Time.h"
#include "v_display/v_Redraw.h"
#include "v_gui/text/v_GUIMIDILogView.h"
#include "v_gui/text/v_GUIOSCLogView.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUIStyle.h"
#include "v_gui/v_GUITabPanel.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_NotificationQueue.h"
#include "views/logs/ZBGamePadLogView.h"
#include "views/logs/ZBLocalLogView.h"
#include "views/logs/ZBScriptLogView.h"

#include <Poco/Timestamp.h>

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kLogFontSizeKey = "log.font.size";
constexpr const char* kLinesKey = "log.lines";
constexpr const char* kTimestampsKey = "log.timestamps";
constexpr int kLogDefaultFontSize = 12;
constexpr int kDefaultLines = 100;

constexpr const char* kTabTitles[ZBLogView::TAB_COUNT] = {"MIDI", "OSC", "LOCAL", "GAMEPAD", "SCRIPT"};

// A table entry's position is its Button value, so the entries must keep that enum's order. The
// icon flag selects the icon font, and state makes the button a toggle with its own colours when
// on.
struct ButtonLook {
    const char* label;
    bool icon;
    bool state;
};
// Pause, clock, tag, bin (icon font) and a cross mark (text font).
constexpr ButtonLook kButtonLooks[ZBLogView::BUTTON_COUNT] = {{"\uEA1D", true, true},
                                                              {"\uE94E", true, true},
                                                              {"\uE935", true, false},
                                                              {"\uE9AD", true, false},
                                                              {"\u274C", false, false}};
constexpr float kLogButtonWidth = 30.0f;
constexpr float kDotSize = 4.0f;
constexpr float kDotRightMargin = 8.0f;

// Gives null both without an environment and for an environment without a store; the readers below
// then return their fallback, or false.
v::Config* LogSettings(const ZBControlEnvironment* environment) {
    return environment != nullptr ? environment->GetConfig() : nullptr;
}

int ReadInt(const ZBControlEnvironment* environment, const char* key, int fallback) {
    v::Config* config = LogSettings(environment);
    return config != nullptr ? config->GetInt(key, fallback) : fallback;
}

bool ReadBool(const ZBControlEnvironment* environment, const char* key) {
    v::Config* config = LogSettings(environment);
    return config != nullptr && config->GetBool(key, false);
}

// A view the part alone keeps until it is handed on.
template <class T, class... A>
void Make(v::GUIPart<T>& part, A&&... arguments) {
    // The local reference keeps the new view alive until the part holds it, and goes away at the
    // end of the function.
    v::RefPtr<T> made(new T(std::forward<A>(arguments)...));
    part = made.get();
}

} // namespace

ZBLogView::ZBLogView(const ZBControlEnvironment* environment, int32_t iconFont) : mEnvironment(environment) {
    SetName("logView");
    auto* stack = new v::GUILayoutStack();
    stack->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    SetLayout(stack);

    auto* tabs = &Add<v::GUITabPanel>();
    mTabPanel = tabs;

    // The connection set hands these two their traffic: they listen to no port of their own.
    Make(mMIDILog, false);
    Make(mOSCLog, false);
    Make(mLocalLog);
    Make(mGamePadLog);
    Make(mScriptLog, environment);
    const int32_t monospaced =
        ZBControlFontSource::FontsOf(v::FindRole<const ZBControlFontSource>(environment)).monospacedFont;
    for (int tab = 0; tab < TAB_COUNT; ++tab) {
        v::GUILogView* text = GetTextView(tab);
        // With no usable font id (0 or less) the log keeps the font it was made with.
        if (monospaced > 0)
            text->SetFont(monospaced);
        // GetTextView gives the inner text view, but the tab must show the whole page, which is
        // its parent. Going through the parent lets one loop handle five different page types.
        v::GUIView* log = text->GetParent();
        tabs->AddTab(kTabTitles[tab], log);
    }
    ApplySettings();
    // The LOCAL, GAMEPAD and SCRIPT pages are created inactive and would drop their lines without
    // this call.
    SetPaused(false);

    v::GUITabBar* bar = tabs->GetTabBar();
    // As the editor's document tabs: the bar is black where no tab is.
    bar->SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    for (int tab = 0; tab < TAB_COUNT; ++tab) {
        auto& dot = bar->GetButton(static_cast<std::size_t>(tab))
                        ->Add<v::GUIStandardIcon>(v::GUIStandardIcon::CIRCLE_FILLED);
        dot.SetName("activity");
        dot.SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
        dot.SetSize(kDotSize, kDotSize);
        dot.SetAlignment(v::GUIAlign::END, v::GUIAlign::CENTER);
        dot.SetMargins(0.0f, 0.0f, 0.0f, kDotRightMargin);
        dot.SetVisible(false);
        // The dot is kept by tab number, as DrawContent looks it up by the same number to show or
        // hide it.
        mDots[static_cast<std::size_t>(tab)] = &dot;
    }
    tabs->SelectTab(MIDI_TAB);

    auto* toolbar = &Add<v::GUIView>();
    toolbar->SetName("toolbar");
    toolbar->SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    toolbar->SetSizing(v::GUISizing::WRAP, v::GUISizing::FIXED, 1.0f, 1.0f);
    // The bar's height is copied once, here, so the toolbar does not follow a later change of it.
    toolbar->SetHeight(bar->GetFrame().h);
    toolbar->SetAlignment(v::GUIAlign::END, v::GUIAlign::START);
    auto* row = new v::GUILayoutHorizontal();
    row->SetSpacing(1.0f, 0.0f);
    row->SetDefaultSizing({v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f});
    toolbar->SetLayout(row);
    mToolbar = toolbar;

    const int32_t icons = iconFont;
    v::GUIStyle& colours = v::GUIStyle::Get();
    for (int index = 0; index < BUTTON_COUNT; ++index) {
        const ButtonLook& look = kButtonLooks[index];
        auto* button = &toolbar->Add<v::GUIButton>();
        button->SetWidth(kLogButtonWidth);
        button->GetLabel()->SetText(look.label);
        // The close button's cross stays in the label's own font, and so does each glyph when no
        // icon font id is given.
        if (look.icon && icons > 0)
            button->GetLabel()->SetFont(icons);
        if (look.state) {
            button->SetToggleMode(true);
            button->SetBackgroundOn(colours.GetColor("tabPanel.header.background.on"));
            button->SetForegroundOn(colours.GetColor("tabPanel.header.text.on"));
            button->UpdateColors();
        }
        mSubscriptions += button->Pressed.Connect(this, &ZBLogView::OnButton);
        mButtons[static_cast<std::size_t>(index)] = button;
    }
    // ApplySettings ran before the buttons existed and reached only the logs, so the button's
    // first state is read separately.
    mButtons[TIMESTAMPS]->SetOn(ReadBool(mEnvironment, kTimestampsKey));

    mQueue = environment != nullptr ? environment->GetNotificationQueue() : nullptr;
    // Without a queue the settings keep the values read above, and the close button posts nothing.
    if (mQueue != nullptr)
        mSubscriptions += mQueue->Connect(this, &ZBLogView::OnConfigNotification);
}

ZBLogView::~ZBLogView() {
    // Handlers are disconnected first, so that no event calls into the view while it is being
    // taken down. SetPaused then still finds the pages and the pause button, since members are
    // destroyed only after this body.
    mSubscriptions.Clear();
    SetPaused(true);
}

// Lets the loops over all tabs treat the different page types alike. They use the result
// unchecked, so each value below TAB_COUNT needs a case here; a number outside the tabs gives
// null, which other callers must expect.
v::GUILogView* ZBLogView::GetTextView(int tab) const {
    switch (tab) {
    case MIDI_TAB:
        return mMIDILog->GetLogView();
    case OSC_TAB:
        return mOSCLog->GetLogView();
    case LOCAL_TAB:
        return mLocalLog->GetLogView();
    case GAMEPAD_TAB:
        return mGamePadLog->GetLogView();
    case SCRIPT_TAB:
        return mScriptLog->GetLogView();
    default:
        return nullptr;
    }
}

bool ZBLogView::IsPaused() const {
    // The MIDI page answers for all five, which holds as long as the pages are switched together
    // through SetPaused.
    return !mMIDILog->IsActive();
}

void ZBLogView::SetPaused(bool paused) {
    mMIDILog->SetActive(!paused);
    mOSCLog->SetActive(!paused);
    mLocalLog->SetActive(!paused);
    mGamePadLog->SetActive(!paused);
    mScriptLog->SetActive(!paused);
    // The part is still empty when the constructor first calls this, before the toolbar is built.
    if (mButtons[PAUSE])
        mButtons[PAUSE]->SetOn(paused);
}

void ZBLogView::ApplySettings() {
    const int size = ReadInt(mEnvironment, kLogFontSizeKey, kLogDefaultFontSize);
    // A negative setting would become a huge count in the cast to size_t below, so it is raised to
    // 0: -5 gives 0, and 250 stays 250.
    const int lines = std::max(0, ReadInt(mEnvironment, kLinesKey, kDefaultLines));
    const bool stamps = ReadBool(mEnvironment, kTimestampsKey);
    for (int tab = 0; tab < TAB_COUNT; ++tab) {
        v::GUILogView* text = GetTextView(tab);
        text->SetFontSize(size);
        text->SetMaxLines(static_cast<std::size_t>(lines));
        text->SetShowTimestamps(stamps);
    }
}

void ZBLogView::SelectTab(int tab) {
    mTabPanel->SelectTab(tab);
}

void ZBLogView::Clear() {
    for (int tab = 0; tab < TAB_COUNT; ++tab)
        GetTextView(tab)->Clear();
}

void ZBLogView::InsertMarker() {
    // The time is taken once, so the markers carry the same stamp in all logs and can be matched
    // between tabs.
    const Poco::Timestamp now;
    for (int tab = 0; tab < TAB_COUNT; ++tab)
        GetTextView(tab)->AddLine("MARKER", now);
}

// --- The connection set's log

void ZBLogView::LogMIDIMessage(const std::string& endpoint, const v::MIDIMessage& message, bool received) {
    mMIDILog->LogMessage(endpoint, message, received);
}

void ZBLogView::AddMIDILine(const std::string& text, const Poco::Timestamp& time) {
    // Goes to the log view directly, past the page's active state, so the line appears while
    // paused too. It carries the caller's time, not the time of this call.
    mMIDILog->GetLogView()->AddLine(text, time);
}

void ZBLogView::LogOSCMessage(const v::OSCReceivedMessage& message, bool received) {
    mOSCLog->LogMessage(message, received);
}

void ZBLogView::LogOSCPacket(const Poco::Net::SocketAddress& address, const v::OSCOutboundPacket& packet,
                             bool received) {
    mOSCLog->LogPacket(address, packet, received);
}

void ZBLogView::AddOSCLine(const std::string& text, const Poco::Timestamp& time) {
    mOSCLog->GetLogView()->AddLine(text, time);
}

void ZBLogView::LogGamePadLine(const std::string& text) {
    // Takes the page's own route, where Append drops the line while paused and stamps it with the
    // current time.
    mGamePadLog->AddLine(text);
}

void ZBLogView::AddGamePadLine(const std::string& text, const Poco::Timestamp& time) {
    // This route skips Append, so ForeignText must be applied here; otherwise a line break in a
    // device's name would split the line.
    mGamePadLog->GetLogView()->AddLine(v::GUILogView::ForeignText(text), time);
}

// --- Handlers

bool ZBLogView::OnButton(void* sender, bool& pressed) {
    // The payload true is answered without acting, so that one click does its work once.
    if (pressed)
        return true;
    if (sender == mButtons[PAUSE].Get()) {
        // The new state is derived from the logs and not from the button, whose look SetPaused
        // then sets to match.
        SetPaused(!IsPaused());
    } else if (sender == mButtons[TIMESTAMPS].Get()) {
        // The logs and the button follow the store's notification.
        if (v::Config* config = LogSettings(mEnvironment))
            config->SetBool(kTimestampsKey, !mMIDILog->GetLogView()->GetShowTimestamps());
    } else if (sender == mButtons[MARKER].Get()) {
        InsertMarker();
    } else if (sender == mButtons[CLEAR].Get()) {
        Clear();
    } else if (sender == mButtons[CLOSE].Get()) {
        // The view does not close itself; it only asks, and its owner decides what happens to it.
        if (mQueue != nullptr)
            mQueue->Post(new ZBToggleLogNotification());
    }
    return true;
}

void ZBLogView::OnConfigNotification(v::ConfigNotification* notification) {
    if (notification == nullptr)
        return;
    // Only the setting whose key changed is applied. Its value is read from the store again, with
    // the same defaults as in ApplySettings, and other keys fall through without effect.
    const std::string& key = notification->GetKey();
    if (key == kLogFontSizeKey) {
        const int size = ReadInt(mEnvironment, kLogFontSizeKey, kLogDefaultFontSize);
        for (int tab = 0; tab < TAB_COUNT; ++tab)
            GetTextView(tab)->SetFontSize(size);
    } else if (key == kLinesKey) {
        // Needs the same lower limit as ApplySettings, because the value is cast to an unsigned
        // type here too.
        const int lines = std::max(0, ReadInt(mEnvironment, kLinesKey, kDefaultLines));
        for (int tab = 0; tab < TAB_COUNT; ++tab)
            GetTextView(tab)->SetMaxLines(static_cast<std::size_t>(lines));
    } else if (key == kTimestampsKey) {
        const bool stamps = ReadBool(mEnvironment, kTimestampsKey);
        // Set from the stored value, so the button is right also when the setting was changed
        // elsewhere.
        mButtons[TIMESTAMPS]->SetOn(stamps);
        for (int tab = 0; tab < TAB_COUNT; ++tab)
            GetTextView(tab)->SetShowTimestamps(stamps);
    }
}

void ZBLogView::OnLayout() {
    // The toolbar wraps its buttons, so its width is taken at layout time and not fixed in the
    // constructor. Five buttons of 30 with four gaps of 1 make 154, which gives a right margin of
    // 155.
    mTabPanel->GetTabBar()->SetMargins(0.0f, 0.0f, 0.0f, mToolbar->GetFrame().w + 1.0f);
}

void ZBLogView::DrawContent(v::Graphics2D& /*g*/) {
    const double now = v::GetMillis();
    for (int tab = 0; tab < TAB_COUNT; ++tab) {
        const double last = GetTextView(tab)->GetLastLineTime();
        // A time of 0 counts as no line yet. With a last line at 1000, a draw at 1040 lights the
        // dot and asks for a redraw within 60 ms; at 1100 the difference is no longer below 100
        // and the dot is hidden. Both times must come from the same clock.
        const bool lit = last > 0.0 && now - last < kActivityMillis;
        mDots[static_cast<std::size_t>(tab)]->SetVisible(lit);
        // A lit dot goes out without further input.
        if (lit)
            v::RequestRedrawWithin(last + kActivityMillis - now);
    }
}
