#pragma once

// The Editor Network dialog: a client page that connects to a server found by zero-conf or entered
// by hand, and a server page whose check box runs the server. The pages change nothing in the link
// themselves: they set the client address and the state of ZBEditorNetworkState, and ask the
// link's host for a new document, the switch to play mode and the dialog's reopening. A connect or
// start that failed is shown beside its row. Browsing runs only while the dialog is shown. Main
// thread only.

#include "network/ZBEditorNetworkState.h"

#include "v_gui/v_GUIDialog.h"
#include "v_zeroconf/v_ZeroConf.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace v {
class GUIButton;
class GUICheckbox;
class GUILabel;
class GUISection;
class GUITextField;
} // namespace v
class ZBControlEnvironment;

// Each page's help text follows its setting in the environment it is handed (null: none), which
// the caller keeps for the page's life.
class ZBEditorNetworkClientView : public v::GUIView {
public:
    ZBEditorNetworkClientView(ZBEditorNetworkState& state, const ZBControlEnvironment* environment);
    ~ZBEditorNetworkClientView() override;

    v::GUITextField* GetHostField() const { return mHostField; }
    v::GUITextField* GetPortField() const { return mPortField; }
    v::GUIButton* GetManualButton() const { return mManualButton; }
    /// Why the last connect failed, beside the manual row; hidden when it did not.
    v::GUILabel* GetErrorLabel() const { return mErrorLabel; }
    v::GUISection* GetServerSection() const { return mServerSection; }
    /// The list of found servers inside the section.
    v::GUIView* GetServerList() const;
    v::GUIDialogAlert* GetConnectWarning() { return mConnectWarning.get(); }
    v::ZeroConfBrowser& GetBrowser() { return mBrowser; }

    void StartBrowsing();
    void StopBrowsing();
    /// Rebuilds the list from the browser's services.
    void RefreshServers();
    /// Releases the rows the refreshes since the last frame took out, then draws.
    void Draw(v::Graphics2D& g) override;

private:
    bool OnButton(void* sender, bool& down);
    bool OnServicesChanged(void* sender, v::ZeroConfServiceInfo& service);
    bool OnConnectWarning(void* sender, v::GUIDialogButton::Type& button);
    /// Stores the address; connects at once, or after the warning while this instance is the server.
    void Connect(const std::string& host, int port);
    void BecomeClient();
    /// A button at the end of the row whose presses this view handles, held in subscriptions;
    /// build finishes it before it is linked.
    v::GUIButton& MakeButton(v::GUIView& row, v::Subscriptions& subscriptions, const std::string& text,
                             const std::string& name, float width,
                             const std::function<void(v::GUIButton&)>& build = {});

    ZBEditorNetworkState& mState;
    v::GUITextField* mHostField = nullptr;
    v::GUITextField* mPortField = nullptr;
    v::GUIButton* mManualButton = nullptr;
    v::GUILabel* mErrorLabel = nullptr;
    v::GUISection* mServerSection = nullptr;
    v::ZeroConfBrowser mBrowser;
    std::string mExpanded;
    /// The rows the refreshes since the last frame took out, released when the next frame draws:
    /// a refresh runs inside a button's click or a browser event, under the lock that event holds
    /// while its handlers run. Destroying a row's button there (the clicked one among them) would
    /// take that button's lock under another's, against the order in which a refresh takes a new
    /// button's lock under the clicking one's.
    std::vector<v::GUIView::Ptr> mRetiredRows;
    v::GUIDialogAlert::Ptr mConnectWarning;
    /// The browser, the manual button and the warning, for the view's life.
    v::Subscriptions mSubscriptions;
    /// The buttons of the rows in the list; a refresh retires them with the rows.
    v::Subscriptions mRowSubscriptions;
    std::vector<v::Subscriptions> mRetiredRowSubscriptions;
};

class ZBEditorNetworkServerView : public v::GUIView {
public:
    ZBEditorNetworkServerView(ZBEditorNetworkState& state, const ZBControlEnvironment* environment);
    ~ZBEditorNetworkServerView() override;

    v::GUICheckbox* GetEnabledBox() const { return mEnabledBox; }
    /// Why the server could not start, beside the check box; hidden while it runs.
    v::GUILabel* GetErrorLabel() const { return mErrorLabel; }
    v::GUIDialogAlert* GetStopWarning() { return mStopWarning.get(); }

private:
    bool OnEnabledChanged(void* sender, v::VoidEventArg& argument);
    bool OnStopWarning(void* sender, v::GUIDialogButton::Type& button);
    bool OnStateChanged(void* sender, ZBEditorNetworkState::Type& state);
    /// The box and the failure text as the state has them.
    void Show();

    ZBEditorNetworkState& mState;
    v::GUICheckbox* mEnabledBox = nullptr;
    v::GUILabel* mErrorLabel = nullptr;
    v::GUIDialogAlert::Ptr mStopWarning;
    bool mShowing = false;
    /// The box, the state and the warning, for the view's life.
    v::Subscriptions mSubscriptions;
};

class ZBEditorNetworkView : public v::GUIDialogPreferences {
public:
    using Ptr = v::RefPtr<ZBEditorNetworkView>;

    /// Titled "Editor Network" with the one button "Close"; the client page first and selected.
    /// The pages read their settings through the environment (null: none).
    ZBEditorNetworkView(ZBEditorNetworkState& state, const ZBControlEnvironment* environment);
    ~ZBEditorNetworkView() override;

    /// Shown: browsing starts with an empty, hidden list. Closed: browsing stops.
    void OnAdded() override;
    void OnRemoved() override;

    ZBEditorNetworkClientView* GetClientView() const { return mClient; }
    ZBEditorNetworkServerView* GetServerView() const { return mServer; }

private:
    ZBEditorNetworkServerView* mServer = nullptr;
    ZBEditorNetworkClientView* mClient = nullptr;
};
