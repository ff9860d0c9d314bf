#pragma once

// A help block of the option and connection pages: a paragraph of explanatory text beside an
// information button "ℹ". The paragraph is shown while a bool setting (a "help." key) is on; a
// click on the button flips that setting, and every view bound to the same key follows the store's
// change notification, on every page. A key absent from the store reads false, so the text starts
// hidden unless the application's defaults give the key. With an empty key the text always shows
// and the button does nothing. The settings store and its queue are the ones the application
// installs in ZBControlEnvironment; without them the setting reads false and nothing is stored.
// Main thread only: the button event and the queued notification both arrive there. Nothing here
// fails.

#include "v_events/v_Event.h"
#include "v_gui/v_GUIView.h"
#include "v_settings/v_Notification.h"

#include <string>

namespace v {
class GUIButton;
class GUITextArea;
} // namespace v

class ZBControlEnvironment;

class ZBInfoTextView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBInfoTextView>;

    /// The label of the information button, U+2139 in UTF-8.
    static constexpr const char* kButtonLabel = "\xE2\x84\xB9";

    /// The text area fills the width and the button sits at its end; the text is shown when the
    /// key is empty, else as the setting of the environment says (null: none, the setting off),
    /// followed through its queue. The caller keeps the environment for the view's life.
    ZBInfoTextView(const ZBControlEnvironment* environment, const std::string& key, const std::string& text);
    ~ZBInfoTextView() override;

    const std::string& GetSettingsKey() const { return mSettingsKey; }
    v::GUIButton* GetToggleButton() const { return mToggleButton; }
    v::GUITextArea* GetTextArea() const { return mTextArea; }

    /// Sizes the text area to its whole text (content height and padding), so it never scrolls.
    void DrawContent(v::Graphics2D& g) override;

private:
    /// A release inside the button flips the setting; the press and an empty key do nothing.
    bool OnToggle(void* sender, bool& pressed);
    /// A change of this view's key shows or hides the text as the setting now says.
    void OnConfigChanged(v::ConfigNotification* notification);
    /// The setting, false when it or the store is absent.
    bool ReadSetting() const;

    const ZBControlEnvironment* mEnvironment;
    std::string mSettingsKey;
    v::GUIPart<v::GUIButton> mToggleButton;
    v::GUIPart<v::GUITextArea> mTextArea;
    v::Subscriptions mSubscriptions;
};
