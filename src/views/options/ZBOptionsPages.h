#pragma once

// The pages of the options dialog. Each page edits a group of settings and writes every change at
// once through the store's typed setter (an equal value posts nothing); there is no Apply and no
// Cancel. Each page follows the store's change notifications for its own keys only, also while the
// dialog is closed, and shows a changed key without raising its widget's change event. A value a
// widget cannot show (an index out of range, a number out of range) is shown as the widget shows
// it and kept in the store until the user changes that widget. The store and its queue are the
// ones installed in ZBControlEnvironment; without them every widget shows its default and nothing
// is written. Main thread only; nothing is reported.

#include "v_events/v_Event.h"
#include "v_gui/v_GUIView.h"
#include "v_settings/v_Notification.h"

#include <string>
#include <vector>

namespace v {
class Config;
class GUIAlignmentPicker;
class GUIButton;
class GUICheckbox;
class GUIColorChooser;
class GUIHyperlink;
class GUILabel;
class GUIPopup;
class GUISection;
class GUITextArea;
class GUITextField;
template <typename T>
class GUIStepper;
} // namespace v

class ZBControlEnvironment;
class ZBOptionsHost;

/// The frame and the bindings every page shares: a filling, content-high view with a vertical
/// layout, sections of rows, and widgets bound to keys that write on change and follow the store.
class ZBOptionsPage : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBOptionsPage>;

    ~ZBOptionsPage() override;

    /// The change handler of every bound widget: writes the sender's key. Other senders are
    /// ignored. Answers true.
    bool OnChange(void* sender, v::VoidEventArg& arg);
    /// Shows the notification's key in its widget when the key is one of the page's.
    void OnConfigNotification(v::ConfigNotification* notification);

    /// The widget bound to a key, or null.
    v::GUIView* GetWidget(const std::string& key) const;

protected:
    /// How a widget shows and stores its key.
    enum class Kind { CHECKBOX, INT_STEPPER, DOUBLE_STEPPER, INDEX_POPUP, CUSTOM };

    /// The page's settings are the environment's (null: none, each at its default), followed
    /// through its queue; the caller keeps the environment for the page's life.
    explicit ZBOptionsPage(const ZBControlEnvironment* environment);
    /// Registers the notification handler; the last step of a page's constructor.
    void Follow();

    /// A section with a title, or with its header hidden when the title is empty.
    v::GUISection* AddSection(const std::string& title, v::GUIView* parent = nullptr);
    /// A row with a horizontal layout: children at the start, centred vertically; a label of that
    /// width (right-aligned) first unless the text is empty.
    v::GUIView* AddRow(v::GUIView* parent, const std::string& label, float labelWidth, float spacing);

    v::GUICheckbox* AddCheckbox(v::GUIView* parent, const std::string& key, const std::string& text,
                                float width = 0.0f);
    v::GUIStepper<int>* AddIntStepper(v::GUIView* parent, const std::string& key, int min, int max,
                                      float width);
    v::GUIPopup* AddIndexPopup(v::GUIView* parent, const std::string& key,
                               const std::vector<std::string>& items, float width, float height);
    /// Binds a widget the page made and shows/writes itself (WriteCustom, ShowCustom).
    void Bind(v::GUIView* widget, const std::string& key, Kind kind);

    /// A widget of kind CUSTOM changed: write its keys.
    virtual void WriteCustom(v::GUIView* /*widget*/) {}
    /// A key of a CUSTOM widget changed: show it.
    virtual void ShowCustom(v::GUIView* /*widget*/, const std::string& /*key*/) {}

    v::Config* GetConfig() const;
    const ZBControlEnvironment* GetEnvironment() const { return mEnvironment; }

private:
    struct Binding {
        v::GUIPart<v::GUIView> widget;
        std::string key;
        Kind kind;
    };
    void Show(const Binding& binding);
    void Write(const Binding& binding);

    const ZBControlEnvironment* mEnvironment;
    std::vector<Binding> mBindings;
    /// The widgets' change events and the store's notifications.
    v::Subscriptions mSubscriptions;
};

/// "General": interface scale, updates, comments, usage statistics, debug logging.
class ZBOptionsGeneralView : public ZBOptionsPage {
public:
    using Ptr = v::RefPtr<ZBOptionsGeneralView>;

    ZBOptionsGeneralView(const ZBControlEnvironment* environment, ZBOptionsHost& host);
    ~ZBOptionsGeneralView() override;

    /// A release inside the update button asks for a check that reports; a press does nothing.
    bool OnButton(void* sender, bool& pressed);

    v::GUIStepper<double>* GetScaleStepper() const { return mScale; }
    v::GUIPopup* GetChannelPopup() const { return mChannel; }
    v::GUIButton* GetUpdateButton() const { return mUpdateButton; }
    v::GUIHyperlink* GetPrivacyLink() const { return mPrivacyLink; }
    v::GUIHyperlink* GetLogLink() const { return mLogLink; }

private:
    void WriteCustom(v::GUIView* widget) override;
    void ShowCustom(v::GUIView* widget, const std::string& key) override;

    ZBOptionsHost& mHost;
    v::GUIPart<v::GUIStepper<double>> mScale;
    v::GUIPart<v::GUIPopup> mChannel;
    v::GUIPart<v::GUIButton> mUpdateButton;
    v::GUIPart<v::GUIHyperlink> mPrivacyLink;
    v::GUIPart<v::GUIHyperlink> mLogLink;
    v::Subscriptions mButtonSubscriptions;
};

/// "Editor": the canvas grid, rulers, new documents, what the editor creates, the script editor.
class ZBOptionsEditorView : public ZBOptionsPage {
public:
    using Ptr = v::RefPtr<ZBOptionsEditorView>;

    explicit ZBOptionsEditorView(const ZBControlEnvironment* environment);
    ~ZBOptionsEditorView() override;

    v::GUIColorChooser* GetColorChooser() const { return mColor; }

private:
    void WriteCustom(v::GUIView* widget) override;
    void ShowCustom(v::GUIView* widget, const std::string& key) override;

    v::GUIPart<v::GUIColorChooser> mColor;
};

/// "Control Surface": orientation, filter, padding and the back button of play mode.
class ZBOptionsControlSurfaceView : public ZBOptionsPage {
public:
    using Ptr = v::RefPtr<ZBOptionsControlSurfaceView>;

    explicit ZBOptionsControlSurfaceView(const ZBControlEnvironment* environment);
    ~ZBOptionsControlSurfaceView() override;

    v::GUIPopup* GetOrientationPopup() const { return mOrientation; }
    v::GUIPopup* GetFilterPopup() const { return mFilter; }
    v::GUICheckbox* GetTapCheckbox() const { return mTap; }
    v::GUIAlignmentPicker* GetPositionPicker() const { return mPosition; }

private:
    void WriteCustom(v::GUIView* widget) override;
    void ShowCustom(v::GUIView* widget, const std::string& key) override;

    v::GUIPart<v::GUIPopup> mOrientation;
    v::GUIPart<v::GUIPopup> mFilter;
    v::GUIPart<v::GUICheckbox> mTap;
    v::GUIPart<v::GUIAlignmentPicker> mPosition;
};

/// "Script": the play-mode time limit and the action on wrong API use, each explained above it.
class ZBOptionsScriptView : public ZBOptionsPage {
public:
    using Ptr = v::RefPtr<ZBOptionsScriptView>;

    explicit ZBOptionsScriptView(const ZBControlEnvironment* environment);
    ~ZBOptionsScriptView() override;

    /// Sizes each explanation to its whole wrapped text before the page draws.
    void DrawContent(v::Graphics2D& g) override;

    v::GUIPopup* GetTimeoutPopup() const { return mTimeout; }
    v::GUIPopup* GetActionPopup() const { return mAction; }
    v::GUITextArea* GetTimeoutText() const { return mTimeoutText; }
    v::GUITextArea* GetActionText() const { return mActionText; }

private:
    void WriteCustom(v::GUIView* widget) override;
    void ShowCustom(v::GUIView* widget, const std::string& key) override;

    v::GUIPart<v::GUITextArea> mTimeoutText;
    v::GUIPart<v::GUIPopup> mTimeout;
    v::GUIPart<v::GUITextArea> mActionText;
    v::GUIPart<v::GUIPopup> mAction;
};

/// "Log View": the log view's font size, line count and what its lines show.
class ZBOptionsLogView : public ZBOptionsPage {
public:
    using Ptr = v::RefPtr<ZBOptionsLogView>;

    explicit ZBOptionsLogView(const ZBControlEnvironment* environment);
    ~ZBOptionsLogView() override;
};

/// "Import": the switches of the first-edition layout import, read when an import starts.
class ZBOptionsImportView : public ZBOptionsPage {
public:
    using Ptr = v::RefPtr<ZBOptionsImportView>;

    /// The ten keys, in the order of the boxes.
    static const std::vector<std::string>& GetKeys();

    explicit ZBOptionsImportView(const ZBControlEnvironment* environment);
    ~ZBOptionsImportView() override;
};

/// "MCP Server": switches the local MCP endpoint (mcp.enabled) and picks its port (mcp.port, the
/// stepper 1024 to 65535; a stored port outside shows clamped and stays stored), shows whether the
/// server runs ("Running", "Stopped", or "Not running: " and why its last start failed while
/// mcp.enabled is on), and offers the endpoint's address and the two assistants' registration
/// command lines, each with a button that copies it. The texts follow mcp.port as stored, not the
/// port the server last bound, and are refreshed on every change of the two keys and every event of
/// the host's server; starting and stopping the server is the application's reaction to the keys.
/// The host must outlive the page.
class ZBOptionsMCPView : public ZBOptionsPage {
public:
    using Ptr = v::RefPtr<ZBOptionsMCPView>;

    ZBOptionsMCPView(const ZBControlEnvironment* environment, ZBOptionsHost& host);
    ~ZBOptionsMCPView() override;

    /// A copy button's release inside it copies the text of its row's field. Answers true.
    bool OnButton(void* sender, bool& pressed);
    /// The server started or stopped: refreshes the texts. Answers false, so others still hear it.
    bool OnServerChanged(void* sender, v::VoidEventArg& arg);

    v::GUICheckbox* GetEnabledCheckbox() const { return mEnabled; }
    v::GUIStepper<int>* GetPortStepper() const { return mPort; }
    v::GUILabel* GetStatusLabel() const { return mStatus; }
    v::GUITextField* GetAddressField() const { return mAddress; }
    v::GUITextField* GetClaudeField() const { return mClaude; }
    v::GUITextField* GetCodexField() const { return mCodex; }
    v::GUIButton* GetAddressCopyButton() const { return mAddressCopy; }
    v::GUIButton* GetClaudeCopyButton() const { return mClaudeCopy; }
    v::GUIButton* GetCodexCopyButton() const { return mCodexCopy; }

private:
    void WriteCustom(v::GUIView* widget) override;
    void ShowCustom(v::GUIView* widget, const std::string& key) override;
    /// The status, the address and the two command lines from the settings and the server.
    void UpdateStatus();
    /// A row of the "Connect" section: a read-only field filling the width and its copy button.
    v::GUITextField* MakeCopyRow(v::GUIView* parent, const std::string& label,
                                 v::GUIPart<v::GUIButton>& button);

    ZBOptionsHost& mHost;
    v::GUIPart<v::GUICheckbox> mEnabled;
    v::GUIPart<v::GUIStepper<int>> mPort;
    v::GUIPart<v::GUILabel> mStatus;
    v::GUIPart<v::GUITextField> mAddress;
    v::GUIPart<v::GUITextField> mClaude;
    v::GUIPart<v::GUITextField> mCodex;
    v::GUIPart<v::GUIButton> mAddressCopy;
    v::GUIPart<v::GUIButton> mClaudeCopy;
    v::GUIPart<v::GUIButton> mCodexCopy;
    /// The copy buttons and the server's event.
    v::Subscriptions mMCPSubscriptions;
};
