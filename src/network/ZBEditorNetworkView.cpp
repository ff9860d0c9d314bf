/*
 * Builds the Editor Network dialog from a client page and a server page and turns their clicks
 * into state changes. The client page lists the servers its browser finds and connects to one of
 * them or to a typed address; the server page's checkbox starts and stops the server. Where an
 * action would stop the server, a warning can take the dialog's place first, and its answer
 * decides what follows. The server list is rebuilt whole on a change, and the old rows are kept
 * until the next draw because a click on one of them may still be running.
 */
#include "network/ZBEditorNetworkView.h"

#include "model/ZBUIText.h"
#include "network/ZBEditorNetworkProtocol.h"
#include "v_base/v_GUISizing.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUISection.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUITabPanel.h"
#include "views/ZBInfoTextView.h"

#include <Poco/NumberParser.h>

#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr v::ColorRGBA kClear{0.0f, 0.0f, 0.0f, 0.0f};
constexpr v::ColorRGBA kErrorColor{1.0f, 0.45f, 0.4f, 1.0f};
constexpr float kRowHeight = 30.0f;
constexpr float kExpandSize = 23.0f;

const char* const kClientHelp =
    "The editor network feature allows to broadcast an editing session from one server to "
    "multiple clients.\nSelect a discovered server below or manually enter a server host "
    "address to connect.";
const char* const kServerHelp =
    "The editor network feature allows to broadcast an editing session from one server to "
    "multiple clients.\nEnable the server below to start broadcasting and let clients "
    "connect.";
const char* const kConnectWarning = "This action will stop the editor network server.\nDo you want to "
                                    "continue and connect to another editor server?";
const char* const kStopWarning = "This action will stop the editor network server.\nDo you want to continue "
                                 "and disconnect all connected clients?";

// A page: the width of its parent, as tall as its content, children one under the other.
void MakePage(v::GUIView& page, const ZBControlEnvironment* environment, const char* settingsKey,
              const char* help) {
    page.SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    auto* layout = new v::GUILayoutVertical();
    layout->SetSpacing(0.0f, 15.0f);
    layout->SetPadding(v::GUIInsets{10.0f, 20.0f, 20.0f, 20.0f});
    layout->SetDefaultSizing(v::GUISizing{v::GUISizing::FILL, v::GUISizing::DEFAULT, 1.0f, 1.0f});
    page.SetLayout(layout);
    page.Add<ZBInfoTextView>(environment, settingsKey, help);
}

// The helpers below also build rows when the list is refreshed, once the page may be scaled:
// each child is set up before it is linked.

// A row of a section: children side by side, centred vertically.
v::GUIView* MakeRow(v::GUIView& parent, float height) {
    // The width of 100 is only a start value, since FILL stretches the row to its parent; the
    // height passed in is the one that FIXED keeps.
    return &parent.AddBuilt<v::GUIView>(
        [](v::GUIView& row) {
            row.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
            auto* layout = new v::GUILayoutHorizontal();
            layout->SetPadding(v::GUIInsets{3.0f, 3.0f, 3.0f, 3.0f});
            layout->SetSpacing(10.0f, 0.0f);
            layout->SetDefaultSizing(v::GUISizing{v::GUISizing::DEFAULT, v::GUISizing::FILL, 1.0f, 1.0f});
            layout->SetDefaultAlignment(v::GUIAlign{v::GUIAlign::START, v::GUIAlign::CENTER});
            row.SetLayout(layout);
        },
        v::Rectangle<float>(0, 0, 100, height), kClear);
}

// The label fills the width its row has left, which pushes the buttons added after it to the right
// edge. A caller that wants a fixed column sets the sizing again, as the server page does.
v::GUILabel* MakeLabel(v::GUIView& row, const std::string& text) {
    return &row.AddBuilt<v::GUILabel>([&](v::GUILabel& label) {
        label.SetText(text);
        label.SetBackgroundColor(kClear);
        label.SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    });
}

// Where a failure of the row above it is shown; hidden until there is one.
v::GUILabel* MakeErrorLabel(v::GUIView& parent) {
    return &parent.AddBuilt<v::GUILabel>([](v::GUILabel& label) {
        label.SetBackgroundColor(kClear);
        label.SetForegroundColor(kErrorColor);
        label.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
        label.SetHeight(20.0f);
        label.SetVisible(false);
    });
}

v::GUISection* MakeSection(v::GUIView& page, const std::string& title) {
    return &page.AddBuilt<v::GUISection>([&](v::GUISection& section) {
        section.GetTitle()->SetText(title);
        section.SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    });
}

// Shows a warning in the place of the dialog: the warning is queued as the modal view and the
// dialog closed.
void ShowInstead(ZBEditorNetworkHost& host, v::GUIDialogAlert& warning) {
    // Without a GUI no warning appears and no answer comes, so the action that waits for the
    // answer does not take place.
    v::GUI* gui = host.GetGUI();
    if (gui == nullptr)
        return;
    // Read before ShowModal, because afterwards the modal view may be the warning itself.
    v::GUIView* dialog = gui->GetModalView();
    gui->ShowModal(&warning, false, true);
    // If the warning was already the modal view, closing it here would take away the question just
    // asked.
    if (dialog != nullptr && dialog != &warning)
        gui->CloseModal(dialog);
}

// A button's property as text; empty when it is missing.
std::string PropertyText(const v::GUIView& view, const std::string& key) {
    // A key that is present without a value is treated like a missing one, so nothing empty is
    // ever converted.
    const auto found = view.Properties.find(key);
    return found != view.Properties.end() && !found->second.isEmpty() ? found->second.convert<std::string>()
                                                                      : std::string();
}

// Hides the third button, which leaves OK and Cancel. The handlers carry the action out on OK and
// take any other button as a refusal.
v::GUIDialogAlert::Ptr MakeWarning(const char* text) {
    v::GUIDialogAlert::Ptr warning(new v::GUIDialogAlert());
    warning->SetTitle("Warning");
    warning->GetOtherButton()->SetVisible(false);
    warning->GetMessageView()->SetText(text);
    return warning;
}

} // namespace

// --- Client page

ZBEditorNetworkClientView::ZBEditorNetworkClientView(ZBEditorNetworkState& state,
                                                     const ZBControlEnvironment* environment)
    : mState(state), mBrowser(ZBEditorNetwork::kServiceType) {
    MakePage(*this, environment, "help.editor.network.client.general", kClientHelp);

    v::GUISection* manual = MakeSection(*this, ZBUIText::Get(ZBUITextRow::MANUAL_CONNECT));
    v::GUIView* row = MakeRow(*manual->GetContent(), kRowHeight);
    mHostField = &row->Add<v::GUITextField>();
    mHostField->SetFlag(v::GUIViewFlag::ROUNDED, true);
    mHostField->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    mHostField->SetTextAlignment(v::GUIAlign{v::GUIAlign::END, v::GUIAlign::CENTER});
    mHostField->SetPlaceholder(ZBUIText::Get(ZBUITextRow::HOST));
    mPortField = &row->Add<v::GUITextField>();
    mPortField->SetFlag(v::GUIViewFlag::ROUNDED, true);
    mPortField->SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
    mPortField->SetWidth(50.0f);
    mPortField->SetTextAlignment(v::GUIAlign{v::GUIAlign::CENTER, v::GUIAlign::CENTER});
    mPortField->SetPlaceholder(ZBUIText::Get(ZBUITextRow::PORT));
    // The same number as kFirstPort, so for a server that got the first port it tried only the
    // host has to be typed.
    mPortField->SetText("6666");
    // This button lives as long as the page, so its subscription goes into mSubscriptions and not
    // into the set that RefreshServers replaces.
    mManualButton = &MakeButton(*row, mSubscriptions, ZBUIText::Get(ZBUITextRow::CONNECT), "manual", 80.0f);
    // An empty view of the expand button's size, which leaves the same space to the right of this
    // Connect button as a collapsed server row has.
    row->Add<v::GUIView>(v::Rectangle<float>(0, 0, kExpandSize, kExpandSize), kClear)
        .SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    // BecomeClient fills this label, so it also shows the failure of a connect started from the
    // server list.
    mErrorLabel = MakeErrorLabel(*manual->GetContent());

    mServerSection = MakeSection(*this, ZBUIText::Get(ZBUITextRow::AVAILABLE_SERVERS));
    auto& activity = mServerSection->GetHeader()->AddFirst<v::GUIStandardIcon>(v::GUIStandardIcon::ACTIVITY);
    activity.SetName("icon");
    activity.SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    activity.SetSize(15.0f, 15.0f);
    activity.SetBackgroundColor(kClear);
    // The list stays hidden until RefreshServers finds at least one service.
    mServerSection->GetContent()->SetVisible(false);

    // One handler is enough for the three events, as each of them leads to a complete rebuild of
    // the list.
    for (auto* event : {&mBrowser.mServiceAdded, &mBrowser.mServiceUpdated, &mBrowser.mServiceRemoved})
        mSubscriptions += event->Connect(this, &ZBEditorNetworkClientView::OnServicesChanged);
}

ZBEditorNetworkClientView::~ZBEditorNetworkClientView() {
    // The subscriptions go first, so that an event the browser sends while it stops no longer
    // reaches a page being destroyed.
    mSubscriptions.Clear();
    mBrowser.Stop();
}

v::GUIView* ZBEditorNetworkClientView::GetServerList() const {
    return mServerSection->GetContent();
}

// The name chooses the action in OnButton, and `subscriptions` decides how long the button is
// listened to: the page's life or until the next refresh. `build` runs after the defaults and
// before the button is linked, so it can override them, as the expand button does with its size.
v::GUIButton& ZBEditorNetworkClientView::MakeButton(v::GUIView& row, v::Subscriptions& subscriptions,
                                                    const std::string& text, const std::string& name,
                                                    float width,
                                                    const std::function<void(v::GUIButton&)>& build) {
    auto& button = row.AddBuilt<v::GUIButton>([&](v::GUIButton& made) {
        made.SetName(name);
        made.GetLabel()->SetText(text);
        made.SetFlag(v::GUIViewFlag::ROUNDED, true);
        made.SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
        made.SetWidth(width);
        if (build)
            build(made);
    });
    subscriptions += button.Pressed.Connect(this, &ZBEditorNetworkClientView::OnButton);
    return button;
}

void ZBEditorNetworkClientView::StartBrowsing() {
    // Rows from an earlier search stay out of sight until the browser reports a service and the
    // list is rebuilt.
    GetServerList()->SetVisible(false);
    mBrowser.Start();
}

void ZBEditorNetworkClientView::StopBrowsing() {
    GetServerList()->SetVisible(false);
    mBrowser.Stop();
}

bool ZBEditorNetworkClientView::OnServicesChanged(void* /*sender*/, v::ZeroConfServiceInfo& /*service*/) {
    RefreshServers();
    return false;
}

// Rebuilds the whole list from the browser's present services: retire the old rows, copy the
// services, then make a row for each, with address rows under the expanded one. It is called for
// browser events and from OnButton, in the second case while a button of an old row is still
// handling its click.
void ZBEditorNetworkClientView::RefreshServers() {
    v::GUIView* list = GetServerList();
    list->SetVisible(false);
    // The rows are held here before RemoveAllViews lets go of them; otherwise the expand button
    // that led here could be destroyed in the middle of its own event.
    for (v::GUIView* row : list->GetChildren())
        mRetiredRows.emplace_back(row, true);
    list->RemoveAllViews();
    // The old rows' buttons are let go with the rows, for the reason the rows are kept.
    mRetiredRowSubscriptions.push_back(std::exchange(mRowSubscriptions, v::Subscriptions()));
    std::vector<v::ZeroConfServiceInfo> services;
    {
        // The lock covers just the copy. The rows are built from the copy, so the browser is not
        // held up meanwhile and cannot change the list under the loop.
        std::lock_guard<std::recursive_mutex> guard(mBrowser.GetLock());
        services = mBrowser.GetServices();
    }
    for (size_t i = 0; i < services.size(); ++i) {
        const v::ZeroConfServiceInfo& service = services[i];
        // The expanded server is remembered by name, since its place in the list may change
        // between refreshes. At a refresh without that server the name is kept, so it comes back
        // expanded.
        const bool expanded = service.name == mExpanded;
        v::GUIView* row = MakeRow(*list, kRowHeight);
        MakeLabel(*row, service.name);
        // The browser keeps a service's IPv4 addresses first: a collapsed row connects over IPv4
        // when the server has both.
        if (!expanded && !service.addresses.empty()) {
            v::GUIButton& connect = MakeButton(*row, mRowSubscriptions, "Connect", "connect", 80.0f);
            // OnButton reads the target from these properties, so the click does not depend on the
            // service list still being the same.
            connect.Properties["host"] = service.addresses.front().host().toString();
            connect.Properties["port"] = static_cast<int>(service.addresses.front().port());
        }
        v::GUIButton& expand =
            MakeButton(*row, mRowSubscriptions, "", "expand", kExpandSize, [&](v::GUIButton& button) {
                // MakeButton's sizing would stretch the button to the height of the row; this
                // makes it a square of 23 by 23.
                button.SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
                button.SetSize(kExpandSize, kExpandSize);
                button.GetLabel()->SetVisible(false);
                button.SetLayout(new v::GUILayoutStack());
                // The arrow points down while the server is collapsed and up while its addresses
                // show.
                auto& icon = button.Add<v::GUIStandardIcon>(expanded ? v::GUIStandardIcon::CHEVRON_UP
                                                                     : v::GUIStandardIcon::CHEVRON_DOWN);
                icon.SetName("icon");
                icon.SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
                icon.SetSize(8.0f, 8.0f);
                icon.SetAlignment(v::GUIAlign::CENTER, v::GUIAlign::CENTER);
                icon.SetBackgroundColor(kClear);
            });
        // OnButton compares this name with mExpanded to decide between opening and closing.
        expand.Properties["name"] = service.name;
        if (expanded) {
            // The expanded server's own row has no Connect button; each address gets one instead,
            // so the user can choose, for example, IPv6.
            for (const Poco::Net::SocketAddress& address : service.addresses) {
                v::GUIView* addressRow = MakeRow(*list, kRowHeight);
                v::GUILabel* label = MakeLabel(*addressRow, address.toString());
                label->SetTextAlignment(v::GUIAlign{v::GUIAlign::END, v::GUIAlign::CENTER});
                v::GUIButton& connect =
                    MakeButton(*addressRow, mRowSubscriptions, "Connect", "connect", 80.0f);
                // The host text of an IPv6 address has no brackets, unlike the label above;
                // ClientEndpoint adds them when the endpoint is built.
                connect.Properties["host"] = address.host().toString();
                connect.Properties["port"] = static_cast<int>(address.port());
            }
        }
        // Lines stand only between servers: with three services the first two are followed by one
        // and the last is not.
        if (i + 1 < services.size()) {
            list->AddBuilt<v::GUIView>(
                [](v::GUIView& separator) {
                    separator.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
                },
                v::Rectangle<float>(0, 0, 100, 1), v::ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
        }
    }
    list->SetVisible(!services.empty());
}

void ZBEditorNetworkClientView::Draw(v::Graphics2D& g) {
    // The old rows are let go here and not in the refresh, where a click may still be using them.
    // The subscriptions go before the rows whose buttons they refer to. Several refreshes between
    // two draws simply add up in both lists.
    mRetiredRowSubscriptions.clear();
    mRetiredRows.clear();
    v::GUIView::Draw(g);
}

bool ZBEditorNetworkClientView::OnButton(void* sender, bool& down) {
    // The action runs on the event with `down` false, that is, when the button is let go and not
    // when it is pressed.
    if (down)
        return false;
    auto* button = static_cast<v::GUIButton*>(sender);
    const std::string& name = button->GetName();
    if (name == "expand") {
        const std::string service = PropertyText(*button, "name");
        // A click on the open server closes it, and a click on another opens that one and closes
        // the first, so one name is enough. With "A" open, clicking "B" stores "B"; clicking "B"
        // again stores an empty name.
        mExpanded = service == mExpanded ? std::string() : service;
        // The button and its row leave the list during this call but stay alive in mRetiredRows,
        // so returning into the button's event is still possible.
        RefreshServers();
    } else if (name == "connect") {
        const auto port = button->Properties.find("port");
        Connect(PropertyText(*button, "host"),
                port != button->Properties.end() ? port->second.convert<int>() : 0);
    } else if (name == "manual") {
        const std::string host = mHostField->GetText();
        int port = 0;
        // The comma is the thousands separator, so "6666" and "6,666" both give 6666. An empty
        // host or a port that is not a number leaves the state and the present connection alone.
        if (host.empty() || !Poco::NumberParser::tryParse(mPortField->GetText(), port, ','))
            return false;
        Connect(host, port);
    }
    return false;
}

void ZBEditorNetworkClientView::Connect(const std::string& host, int port) {
    // Stored before any question is asked: the warning's handler receives only a button, and
    // BecomeClient relies on the address already being in the state.
    mState.SetClientAddress(host, port);
    if (mState.GetState() != ZBEditorNetworkState::SERVER) {
        BecomeClient();
        return;
    }
    // The warning is made and subscribed once and then shown again as needed. Subscribing at each
    // use would make one OK call BecomeClient several times.
    if (!mConnectWarning) {
        mConnectWarning = MakeWarning(kConnectWarning);
        mSubscriptions +=
            mConnectWarning->ButtonPressed.Connect(this, &ZBEditorNetworkClientView::OnConnectWarning);
    }
    ShowInstead(mState.GetHost(), *mConnectWarning);
}

void ZBEditorNetworkClientView::BecomeClient() {
    // Comes before the state change, so that the client starts on an empty document and not on the
    // one the user had open.
    mState.GetHost().NewDocument();
    mState.SetState(ZBEditorNetworkState::CLIENT);
    // SetState has tried to connect by the time it returns, so a failure can be read at once. An
    // empty text hides the label and with it the error of an earlier try.
    const std::string error = mState.GetClientError();
    mErrorLabel->SetText(error);
    mErrorLabel->SetVisible(!error.empty());
    mState.GetHost().ToggleEditor();
}

// OK goes on with the address that Connect stored. Any other answer leaves the server running and
// opens the dialog again, which ShowInstead had closed.
bool ZBEditorNetworkClientView::OnConnectWarning(void* /*sender*/, v::GUIDialogButton::Type& button) {
    if (button == v::GUIDialogButton::OK)
        BecomeClient();
    else
        mState.GetHost().ShowNetworkDialog();
    return false;
}

// --- Server page

ZBEditorNetworkServerView::ZBEditorNetworkServerView(ZBEditorNetworkState& state,
                                                     const ZBControlEnvironment* environment)
    : mState(state) {
    MakePage(*this, environment, "help.editor.network.server.general", kServerHelp);
    v::GUISection* section = MakeSection(*this, std::string());
    // The section serves only as a frame for the row, so its header with the empty title is
    // hidden.
    section->GetHeader()->SetVisible(false);
    v::GUIView* row = MakeRow(*section->GetContent(), 23.0f);
    v::GUILabel* label = MakeLabel(*row, ZBUIText::Get(ZBUITextRow::ENABLED) + ":");
    label->SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
    label->SetWidth(120.0f);
    label->SetTextAlignment(v::GUIAlign{v::GUIAlign::END, v::GUIAlign::CENTER});
    mEnabledBox = &row->Add<v::GUICheckbox>();
    mEnabledBox->SetFlag(v::GUIViewFlag::ROUNDED, true);
    mEnabledBox->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    mEnabledBox->SetHeight(18.0f);
    mErrorLabel = MakeErrorLabel(*section->GetContent());
    // The box gets its first value before Changed is connected, so setting it up cannot start or
    // stop anything.
    Show();
    mSubscriptions += mEnabledBox->Changed.Connect(this, &ZBEditorNetworkServerView::OnEnabledChanged);
    // The application may destroy the state first: the subscription then ends with nothing to do.
    mSubscriptions += mState.StateChanged.Connect(this, &ZBEditorNetworkServerView::OnStateChanged);
}

ZBEditorNetworkServerView::~ZBEditorNetworkServerView() = default;

// Brings the box and the error in line with the state. The box shows what was asked for, so a
// server that failed to start has the box on and the reason below it.
void ZBEditorNetworkServerView::Show() {
    // Marks the change of the box as the page's own. Without it, a switch from SERVER to CLIENT
    // would clear the box, OnEnabledChanged would take that for a click, and its SetState(OFF)
    // would end the client just started.
    mShowing = true;
    mEnabledBox->SetChecked(mState.GetState() == ZBEditorNetworkState::SERVER);
    mShowing = false;
    const std::string error = mState.GetServerError();
    mErrorLabel->SetText(error);
    mErrorLabel->SetVisible(!error.empty());
}

bool ZBEditorNetworkServerView::OnEnabledChanged(void* sender, v::VoidEventArg& /*argument*/) {
    if (sender != mEnabledBox || mShowing)
        return false;
    const bool checked = mEnabledBox->IsChecked();
    // No question is needed when the server is being turned on, when it is not the present state,
    // or when no client is connected. Only switching off a server with clients goes on to the
    // warning.
    if (checked || mState.GetState() != ZBEditorNetworkState::SERVER || !mState.HasClients()) {
        // StateChanged fires inside this call and runs Show, so a failed start is already on the
        // page when it returns.
        mState.SetState(checked ? ZBEditorNetworkState::SERVER : ZBEditorNetworkState::OFF);
        return false;
    }
    // Clients would lose the server: asked first, with the box back on.
    Show();
    if (!mStopWarning) {
        mStopWarning = MakeWarning(kStopWarning);
        mSubscriptions +=
            mStopWarning->ButtonPressed.Connect(this, &ZBEditorNetworkServerView::OnStopWarning);
    }
    ShowInstead(mState.GetHost(), *mStopWarning);
    return false;
}

bool ZBEditorNetworkServerView::OnStopWarning(void* /*sender*/, v::GUIDialogButton::Type& button) {
    if (button == v::GUIDialogButton::OK)
        mState.SetState(ZBEditorNetworkState::OFF);
    // The dialog opens again after either answer, since the warning took its place. After OK its
    // box is off; otherwise the server was never touched and the box is still on.
    mState.GetHost().ShowNetworkDialog();
    return false;
}

bool ZBEditorNetworkServerView::OnStateChanged(void* /*sender*/, ZBEditorNetworkState::Type& /*state*/) {
    // Also follows changes made elsewhere, such as the client page connecting and so ending the
    // server.
    Show();
    return false;
}

// --- The dialog

ZBEditorNetworkView::ZBEditorNetworkView(ZBEditorNetworkState& state,
                                         const ZBControlEnvironment* environment) {
    SetTitle(ZBUIText::Get(ZBUITextRow::EDITOR_NETWORK));
    GetOKButton()->GetLabel()->SetText(ZBUIText::Get(ZBUITextRow::CLOSE_BUTTON));
    // Changes on the pages take effect at once, so there is nothing to cancel and the OK button,
    // relabelled, just closes the dialog.
    GetCancelButton()->SetVisible(false);
    GetOtherButton()->SetVisible(false);
    // These local references hold both pages until AddPage has put them into the dialog; the
    // members serve the later calls.
    v::RefPtr<ZBEditorNetworkServerView> server(new ZBEditorNetworkServerView(state, environment));
    v::RefPtr<ZBEditorNetworkClientView> client(new ZBEditorNetworkClientView(state, environment));
    mServer = server.get();
    mClient = client.get();
    AddPage(ZBUIText::Get(ZBUITextRow::CLIENT), mClient);
    AddPage(ZBUIText::Get(ZBUITextRow::SERVER), mServer);
    // Tab 0 is the client page, because it is added first.
    GetTabPanel()->SelectTab(0);
}

ZBEditorNetworkView::~ZBEditorNetworkView() = default;

void ZBEditorNetworkView::OnAdded() {
    v::GUIDialogPreferences::OnAdded();
    // Browsing is tied to the dialog being shown, so no search for servers runs while it is
    // closed.
    mClient->StartBrowsing();
}

void ZBEditorNetworkView::OnRemoved() {
    // The reverse of OnAdded: the search ends before the base class takes the dialog down.
    mClient->StopBrowsing();
    v::GUIDialogPreferences::OnRemoved();
}
