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
#include <vector>

namespace {

using ButtonHandler = v::EventHandler<ZBEditorNetworkClientView, bool>;
using ServiceHandler = v::EventHandler<ZBEditorNetworkClientView, v::ZeroConfServiceInfo>;
using DialogHandler = v::EventHandler<ZBEditorNetworkClientView, v::GUIDialogButton::Type>;
using BoxHandler = v::EventHandler<ZBEditorNetworkServerView, v::VoidEventArg>;
using StopHandler = v::EventHandler<ZBEditorNetworkServerView, v::GUIDialogButton::Type>;
using StateHandler = v::EventHandler<ZBEditorNetworkServerView, ZBEditorNetworkState::Type>;

// Rows of the interface text table.
enum Row : std::size_t {
    TITLE = 76,
    CLIENT = 77,
    SERVER = 78,
    HOST = 79,
    PORT = 80,
    MANUAL_CONNECT = 81,
    AVAILABLE_SERVERS = 82,
    CONNECT = 90,
    ENABLED = 111,
    CLOSE = 203,
};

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
    auto* info = new ZBInfoTextView(environment, settingsKey, help);
    page.AddView(info);
    info->Release();
}

// A row of a section: children side by side, centred vertically.
v::GUIView* MakeRow(v::GUIView& parent, float height) {
    auto* row = new v::GUIView(v::Rectangle<float>(0, 0, 100, height), kClear);
    row->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    auto* layout = new v::GUILayoutHorizontal();
    layout->SetPadding(v::GUIInsets{3.0f, 3.0f, 3.0f, 3.0f});
    layout->SetSpacing(10.0f, 0.0f);
    layout->SetDefaultSizing(v::GUISizing{v::GUISizing::DEFAULT, v::GUISizing::FILL, 1.0f, 1.0f});
    layout->SetDefaultAlignment(v::GUIAlign{v::GUIAlign::START, v::GUIAlign::CENTER});
    row->SetLayout(layout);
    parent.AddView(row);
    row->Release();
    return row;
}

v::GUILabel* MakeLabel(v::GUIView& row, const std::string& text) {
    auto* label = new v::GUILabel();
    label->SetText(text);
    label->SetBackgroundColor(kClear);
    label->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    row.AddView(label);
    label->Release();
    return label;
}

// Where a failure of the row above it is shown; hidden until there is one.
v::GUILabel* MakeErrorLabel(v::GUIView& parent) {
    auto* label = new v::GUILabel();
    label->SetBackgroundColor(kClear);
    label->SetForegroundColor(kErrorColor);
    label->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    label->SetHeight(20.0f);
    label->SetVisible(false);
    parent.AddView(label);
    label->Release();
    return label;
}

v::GUISection* MakeSection(v::GUIView& page, const std::string& title) {
    auto* section = new v::GUISection();
    section->GetTitle()->SetText(title);
    section->SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    page.AddView(section);
    section->Release();
    return section;
}

// Shows a warning in the place of the dialog: the warning is queued as the modal view and the
// dialog closed.
void ShowInstead(ZBEditorNetworkHost& host, v::GUIDialogAlert& warning) {
    v::GUI* gui = host.GetGUI();
    if (gui == nullptr)
        return;
    v::GUIView* dialog = gui->GetModalView();
    gui->ShowModal(&warning, false, true);
    if (dialog != nullptr && dialog != &warning)
        gui->CloseModal(dialog);
}

// A button's property as text; empty when it is missing.
std::string PropertyText(const v::GUIView& view, const std::string& key) {
    const auto found = view.Properties.find(key);
    return found != view.Properties.end() && !found->second.isEmpty() ? found->second.convert<std::string>()
                                                                      : std::string();
}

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

    v::GUISection* manual = MakeSection(*this, ZBUIText::Get(MANUAL_CONNECT));
    v::GUIView* row = MakeRow(*manual->GetContent(), kRowHeight);
    mHostField = new v::GUITextField();
    mHostField->SetFlag(v::GUIViewFlag::ROUNDED, true);
    mHostField->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    mHostField->SetTextAlignment(v::GUIAlign{v::GUIAlign::END, v::GUIAlign::CENTER});
    mHostField->SetPlaceholder(ZBUIText::Get(HOST));
    row->AddView(mHostField);
    mHostField->Release();
    mPortField = new v::GUITextField();
    mPortField->SetFlag(v::GUIViewFlag::ROUNDED, true);
    mPortField->SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
    mPortField->SetWidth(50.0f);
    mPortField->SetTextAlignment(v::GUIAlign{v::GUIAlign::CENTER, v::GUIAlign::CENTER});
    mPortField->SetPlaceholder(ZBUIText::Get(PORT));
    mPortField->SetText("6666");
    row->AddView(mPortField);
    mPortField->Release();
    mManualButton = MakeButton(ZBUIText::Get(CONNECT), "manual", 80.0f);
    row->AddView(mManualButton);
    mManualButton->Release();
    auto* spacer = new v::GUIView(v::Rectangle<float>(0, 0, kExpandSize, kExpandSize), kClear);
    spacer->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    row->AddView(spacer);
    spacer->Release();
    mErrorLabel = MakeErrorLabel(*manual->GetContent());

    mServerSection = MakeSection(*this, ZBUIText::Get(AVAILABLE_SERVERS));
    auto* activity = new v::GUIStandardIcon(v::GUIStandardIcon::ACTIVITY);
    activity->SetName("icon");
    activity->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    activity->SetSize(15.0f, 15.0f);
    activity->SetBackgroundColor(kClear);
    mServerSection->GetHeader()->AddViewFirst(activity);
    activity->Release();
    mServerSection->GetContent()->SetVisible(false);

    for (auto* event : {&mBrowser.mServiceAdded, &mBrowser.mServiceUpdated, &mBrowser.mServiceRemoved})
        event->AddHandler(ServiceHandler(this, &ZBEditorNetworkClientView::OnServicesChanged));
}

ZBEditorNetworkClientView::~ZBEditorNetworkClientView() {
    for (auto* event : {&mBrowser.mServiceAdded, &mBrowser.mServiceUpdated, &mBrowser.mServiceRemoved})
        event->RemoveHandler(ServiceHandler(this, &ZBEditorNetworkClientView::OnServicesChanged));
    mBrowser.Stop();
    if (mConnectWarning)
        mConnectWarning->ButtonPressed.RemoveHandler(
            DialogHandler(this, &ZBEditorNetworkClientView::OnConnectWarning));
}

v::GUIView* ZBEditorNetworkClientView::GetServerList() const {
    return mServerSection->GetContent();
}

v::GUIButton* ZBEditorNetworkClientView::MakeButton(const std::string& text, const std::string& name,
                                                    float width) {
    auto* button = new v::GUIButton();
    button->SetName(name);
    button->GetLabel()->SetText(text);
    button->SetFlag(v::GUIViewFlag::ROUNDED, true);
    button->SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
    button->SetWidth(width);
    button->Pressed.AddHandler(ButtonHandler(this, &ZBEditorNetworkClientView::OnButton));
    return button;
}

void ZBEditorNetworkClientView::StartBrowsing() {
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

void ZBEditorNetworkClientView::RefreshServers() {
    v::GUIView* list = GetServerList();
    list->SetVisible(false);
    for (v::GUIView* row : list->GetChildren())
        mRetiredRows.emplace_back(row, true);
    list->RemoveAllViews();
    std::vector<v::ZeroConfServiceInfo> services;
    {
        std::lock_guard<std::recursive_mutex> guard(mBrowser.GetLock());
        services = mBrowser.GetServices();
    }
    for (size_t i = 0; i < services.size(); ++i) {
        const v::ZeroConfServiceInfo& service = services[i];
        const bool expanded = service.name == mExpanded;
        v::GUIView* row = MakeRow(*list, kRowHeight);
        MakeLabel(*row, service.name);
        // The browser keeps a service's IPv4 addresses first: a collapsed row connects over IPv4
        // when the server has both.
        if (!expanded && !service.addresses.empty()) {
            v::GUIButton* connect = MakeButton("Connect", "connect", 80.0f);
            connect->Properties["host"] = service.addresses.front().host().toString();
            connect->Properties["port"] = static_cast<int>(service.addresses.front().port());
            row->AddView(connect);
            connect->Release();
        }
        v::GUIButton* expand = MakeButton("", "expand", kExpandSize);
        expand->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
        expand->SetSize(kExpandSize, kExpandSize);
        expand->GetLabel()->SetVisible(false);
        expand->SetLayout(new v::GUILayoutStack());
        // The arrow points down while the server is collapsed and up while its addresses show.
        auto* icon = new v::GUIStandardIcon(expanded ? v::GUIStandardIcon::CHEVRON_UP
                                                     : v::GUIStandardIcon::CHEVRON_DOWN);
        icon->SetName("icon");
        icon->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
        icon->SetSize(8.0f, 8.0f);
        icon->SetAlignment(v::GUIAlign::CENTER, v::GUIAlign::CENTER);
        icon->SetBackgroundColor(kClear);
        expand->AddView(icon);
        icon->Release();
        expand->Properties["name"] = service.name;
        row->AddView(expand);
        expand->Release();
        if (expanded) {
            for (const Poco::Net::SocketAddress& address : service.addresses) {
                v::GUIView* addressRow = MakeRow(*list, kRowHeight);
                v::GUILabel* label = MakeLabel(*addressRow, address.toString());
                label->SetTextAlignment(v::GUIAlign{v::GUIAlign::END, v::GUIAlign::CENTER});
                v::GUIButton* connect = MakeButton("Connect", "connect", 80.0f);
                connect->Properties["host"] = address.host().toString();
                connect->Properties["port"] = static_cast<int>(address.port());
                addressRow->AddView(connect);
                connect->Release();
            }
        }
        if (i + 1 < services.size()) {
            auto* separator =
                new v::GUIView(v::Rectangle<float>(0, 0, 100, 1), v::ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
            separator->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
            list->AddView(separator);
            separator->Release();
        }
    }
    list->SetVisible(!services.empty());
}

void ZBEditorNetworkClientView::Draw(v::Graphics2D& g) {
    mRetiredRows.clear();
    v::GUIView::Draw(g);
}

bool ZBEditorNetworkClientView::OnButton(void* sender, bool& down) {
    if (down)
        return false;
    auto* button = static_cast<v::GUIButton*>(sender);
    const std::string& name = button->GetName();
    if (name == "expand") {
        const std::string service = PropertyText(*button, "name");
        mExpanded = service == mExpanded ? std::string() : service;
        RefreshServers();
    } else if (name == "connect") {
        const auto port = button->Properties.find("port");
        Connect(PropertyText(*button, "host"),
                port != button->Properties.end() ? port->second.convert<int>() : 0);
    } else if (name == "manual") {
        const std::string host = mHostField->GetText();
        int port = 0;
        if (host.empty() || !Poco::NumberParser::tryParse(mPortField->GetText(), port, ','))
            return false;
        Connect(host, port);
    }
    return false;
}

void ZBEditorNetworkClientView::Connect(const std::string& host, int port) {
    mState.SetClientAddress(host, port);
    if (mState.GetState() != ZBEditorNetworkState::SERVER) {
        BecomeClient();
        return;
    }
    if (!mConnectWarning) {
        mConnectWarning = MakeWarning(kConnectWarning);
        mConnectWarning->ButtonPressed.AddHandler(
            DialogHandler(this, &ZBEditorNetworkClientView::OnConnectWarning));
    }
    ShowInstead(mState.GetHost(), *mConnectWarning);
}

void ZBEditorNetworkClientView::BecomeClient() {
    mState.GetHost().NewDocument();
    mState.SetState(ZBEditorNetworkState::CLIENT);
    const std::string error = mState.GetClientError();
    mErrorLabel->SetText(error);
    mErrorLabel->SetVisible(!error.empty());
    mState.GetHost().ToggleEditor();
}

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
    : mState(state), mStateAlive(state.GetAliveToken()) {
    MakePage(*this, environment, "help.editor.network.server.general", kServerHelp);
    v::GUISection* section = MakeSection(*this, std::string());
    section->GetHeader()->SetVisible(false);
    v::GUIView* row = MakeRow(*section->GetContent(), 23.0f);
    v::GUILabel* label = MakeLabel(*row, ZBUIText::Get(ENABLED) + ":");
    label->SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
    label->SetWidth(120.0f);
    label->SetTextAlignment(v::GUIAlign{v::GUIAlign::END, v::GUIAlign::CENTER});
    mEnabledBox = new v::GUICheckbox();
    mEnabledBox->SetFlag(v::GUIViewFlag::ROUNDED, true);
    mEnabledBox->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    mEnabledBox->SetHeight(18.0f);
    row->AddView(mEnabledBox);
    mEnabledBox->Release();
    mErrorLabel = MakeErrorLabel(*section->GetContent());
    Show();
    mEnabledBox->Changed.AddHandler(BoxHandler(this, &ZBEditorNetworkServerView::OnEnabledChanged));
    mState.StateChanged.AddHandler(StateHandler(this, &ZBEditorNetworkServerView::OnStateChanged));
}

ZBEditorNetworkServerView::~ZBEditorNetworkServerView() {
    // The application may destroy the state first; its event then went with it.
    if (!mStateAlive.expired())
        mState.StateChanged.RemoveHandler(StateHandler(this, &ZBEditorNetworkServerView::OnStateChanged));
    mEnabledBox->Changed.RemoveHandler(BoxHandler(this, &ZBEditorNetworkServerView::OnEnabledChanged));
    if (mStopWarning)
        mStopWarning->ButtonPressed.RemoveHandler(
            StopHandler(this, &ZBEditorNetworkServerView::OnStopWarning));
}

void ZBEditorNetworkServerView::Show() {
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
    if (checked || mState.GetState() != ZBEditorNetworkState::SERVER || !mState.HasClients()) {
        mState.SetState(checked ? ZBEditorNetworkState::SERVER : ZBEditorNetworkState::OFF);
        return false;
    }
    // Clients would lose the server: asked first, with the box back on.
    Show();
    if (!mStopWarning) {
        mStopWarning = MakeWarning(kStopWarning);
        mStopWarning->ButtonPressed.AddHandler(StopHandler(this, &ZBEditorNetworkServerView::OnStopWarning));
    }
    ShowInstead(mState.GetHost(), *mStopWarning);
    return false;
}

bool ZBEditorNetworkServerView::OnStopWarning(void* /*sender*/, v::GUIDialogButton::Type& button) {
    if (button == v::GUIDialogButton::OK)
        mState.SetState(ZBEditorNetworkState::OFF);
    mState.GetHost().ShowNetworkDialog();
    return false;
}

bool ZBEditorNetworkServerView::OnStateChanged(void* /*sender*/, ZBEditorNetworkState::Type& /*state*/) {
    Show();
    return false;
}

// --- The dialog

ZBEditorNetworkView::ZBEditorNetworkView(ZBEditorNetworkState& state,
                                         const ZBControlEnvironment* environment) {
    SetTitle(ZBUIText::Get(TITLE));
    GetOKButton()->GetLabel()->SetText(ZBUIText::Get(CLOSE));
    GetCancelButton()->SetVisible(false);
    GetOtherButton()->SetVisible(false);
    v::RefPtr<ZBEditorNetworkServerView> server(new ZBEditorNetworkServerView(state, environment));
    v::RefPtr<ZBEditorNetworkClientView> client(new ZBEditorNetworkClientView(state, environment));
    mServer = server.get();
    mClient = client.get();
    AddPage(ZBUIText::Get(CLIENT), mClient);
    AddPage(ZBUIText::Get(SERVER), mServer);
    GetTabPanel()->SelectTab(0);
}

ZBEditorNetworkView::~ZBEditorNetworkView() = default;

void ZBEditorNetworkView::OnAdded() {
    v::GUIDialogPreferences::OnAdded();
    mClient->StartBrowsing();
}

void ZBEditorNetworkView::OnRemoved() {
    mClient->StopBrowsing();
    v::GUIDialogPreferences::OnRemoved();
}
