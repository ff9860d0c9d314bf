/*
 * Shows a paragraph that a small button can hide. A click does not touch the text: OnToggle only
 * writes the setting, and the change notification then leads through OnConfigChanged and
 * ReadSetting to the visibility. The text area's height depends on its content, so DrawContent
 * sets it anew at each draw.
 */
#include "views/ZBInfoTextView.h"

#include "model/ZBControlEnvironment.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_NotificationQueue.h"

namespace {

constexpr v::ColorRGBA kClear{0.0f, 0.0f, 0.0f, 0.0f};
// The button's side; the text keeps this much space below it inside the view.
constexpr float kButtonSize = 20.0f;
constexpr float kTextBottomMargin = 10.0f;

} // namespace

ZBInfoTextView::ZBInfoTextView(const ZBControlEnvironment* environment, const std::string& key,
                               const std::string& text)
    : mEnvironment(environment), mSettingsKey(key) {
    SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    // The text's bottom margin would leave a gap under the block: the view gives it back.
    SetMargins(0.0f, -kTextBottomMargin, 0.0f, 0.0f);
    auto* row = new v::GUILayoutHorizontal();
    row->SetSpacing(2.0f, 0.0f);
    row->SetDefaultAlignment(v::GUIAlign{v::GUIAlign::END, v::GUIAlign::START});
    SetLayout(row);

    mTextArea = &Add<v::GUITextArea>();
    mTextArea->SetEnabled(false);
    // The width follows the view; the height is fixed because DrawContent computes it.
    mTextArea->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    mTextArea->SetMargins(0.0f, kTextBottomMargin, 0.0f, 0.0f);
    mTextArea->SetBackgroundColor(kClear);
    mTextArea->SetTextColor(v::ColorRGBA::lightGray);
    // Never shown: the area is sized to its text instead (DrawContent).
    mTextArea->SetScrollbarPolicy(v::GUITextArea::ScrollbarPolicy{2, 2});

    mToggleButton = &Add<v::GUIButton>();
    mToggleButton->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    mToggleButton->SetSize(kButtonSize, kButtonSize);
    mToggleButton->SetMargins(1.0f, 0.0f, 0.0f, 0.0f);
    mToggleButton->SetBackgroundOff(kClear);
    mToggleButton->SetBackgroundOn(kClear);
    mToggleButton->SetForegroundColor(v::ColorRGBA::lightGray);
    mToggleButton->SetForegroundOn(v::ColorRGBA::white);
    mToggleButton->SetFlag(v::GUIViewFlag::SHADING, false);
    mToggleButton->SetFlag(v::GUIViewFlag::HOVER_TRACKING, false);
    mToggleButton->GetLabel()->SetText(kButtonLabel);
    mToggleButton->UpdateColors();

    // With an empty key the visibility is left alone, so no missing setting can hide the text.
    if (!mSettingsKey.empty())
        mTextArea->SetVisible(ReadSetting());
    mTextArea->SetText(text);
    mSubscriptions += mToggleButton->Pressed.Connect(this, &ZBInfoTextView::OnToggle);
    if (v::NotificationQueue* queue = environment != nullptr ? environment->GetNotificationQueue() : nullptr)
        mSubscriptions += queue->Connect(this, &ZBInfoTextView::OnConfigChanged);
}

ZBInfoTextView::~ZBInfoTextView() = default;

void ZBInfoTextView::DrawContent(v::Graphics2D& /*g*/) {
    const v::GUIInsets& padding = mTextArea->GetTextPadding();
    // A content height of 40 with a padding of 5 above and below gives 50.
    mTextArea->SetHeight(mTextArea->GetContentSize().y + padding.top + padding.bottom);
}

bool ZBInfoTextView::OnToggle(void* /*sender*/, bool& pressed) {
    // The event comes for the press and the release; acting on the release alone makes one click
    // flip the setting once.
    if (pressed || mSettingsKey.empty())
        return true;
    // The text follows through OnConfigChanged, as in every other view with this key.
    if (v::Config* config = mEnvironment != nullptr ? mEnvironment->GetConfig() : nullptr)
        config->SetBool(mSettingsKey, !config->GetBool(mSettingsKey, false));
    return true;
}

void ZBInfoTextView::OnConfigChanged(v::ConfigNotification* notification) {
    // The queue carries changes of other keys too, and those are ignored.
    if (notification == nullptr || mSettingsKey.empty() || notification->GetKey() != mSettingsKey)
        return;
    // Reads the store again instead of the notification, so the text follows the current value
    // even when several changes were queued.
    mTextArea->SetVisible(ReadSetting());
}

// False is also the default OnToggle uses, and the two must agree: for an absent key the text is
// hidden, and the first click stores true and shows it. With different defaults that click could
// store the state already on view.
bool ZBInfoTextView::ReadSetting() const {
    const v::Config* config = mEnvironment != nullptr ? mEnvironment->GetConfig() : nullptr;
    return config != nullptr && config->GetBool(mSettingsKey, false);
}
