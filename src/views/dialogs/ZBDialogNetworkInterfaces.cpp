/*
 * Prints interface names and addresses into a read-only text area and ties a check box to one
 * configuration key. Data runs from ListInterfaces through Format into mListText and the text
 * area, with Refresh driving that path. A click on the box only writes the key; the notification
 * that follows reads it back into mIncludeIPv6, sets the box and refreshes, so clicks here and
 * changes made elsewhere take the same route.
 */
#include "views/dialogs/ZBDialogNetworkInterfaces.h"

#include "model/ZBControlEnvironment.h"
#include "v_graphics2d/v_Graphics2DResources.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_Log.h"
#include "v_settings/v_NotificationQueue.h"

#include <Poco/Net/NetworkInterface.h>

#include <algorithm>
#include <exception>

namespace {

/// U+2139, the information sign.
constexpr const char* kInfoGlyph = "\xE2\x84\xB9";

// Both passes of Format ask this, so the column width and the printed lines agree on which entries
// count.
bool Shown(const ZBDialogNetworkInterfaces::Entry& entry, bool includeIPv6) {
    return includeIPv6 || entry.second.family() != Poco::Net::AddressFamily::IPv6;
}

} // namespace

ZBDialogNetworkInterfaces::ZBDialogNetworkInterfaces(const ZBControlEnvironment* environment)
    : mEnvironment(environment) {
    SetSizing(v::GUISizing::DEFAULT, v::GUISizing::FIXED, 1.0f, 1.0f);
    SetSize(400.0f, 280.0f);
    if (auto* layout = GetLayout())
        layout->SetSpacing(0.0f, 15.0f);
    SetTitle("Network Info");
    auto& mark = GetTitleBar()->AddFirst<v::GUILabel>(kInfoGlyph);
    mark.SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    mark.SetAutoWidth(true);
    GetOKButton()->GetLabel()->SetText("Close");
    GetCancelButton()->SetVisible(false);
    GetOtherButton()->GetLabel()->SetText("Refresh");

    GetContent()->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    // Handed to the dialog, which keeps it.
    v::GUIView::Ptr container(new v::GUIView());
    container->SetName("container");
    container->SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    container->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    auto* layout = new v::GUILayoutVertical();
    layout->SetSpacing(20.0f, 5.0f);
    layout->SetDefaultSizing(v::GUISizing{v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    layout->SetDefaultAlignment(v::GUIAlign{v::GUIAlign::CENTER, v::GUIAlign::START});
    container->SetLayout(layout);
    SetContent(container.get());

    mTextArea = &container->Add<v::GUITextArea>();
    mTextArea->SetEditable(false);
    // Wrapping would break a long entry over two lines and spoil the columns.
    mTextArea->SetWordWrap(false);
    // The blanks that Format pads with line up only in a fixed-pitch face; on a negative id the
    // area keeps the font it has.
    const int32_t mono = v::Graphics2DResources::GetInstance().FindFont("DejaVuSansMono");
    if (mono >= 0)
        mTextArea->SetFont(mono);

    // Read before the box is built, which takes the value as its initial state. OnChange is
    // connected only afterwards, so that initial state is not written back to the configuration.
    mIncludeIPv6 = ReadSetting();
    mCheckbox = &GetButtonBar()->AddFirst<v::GUICheckbox>(mIncludeIPv6);
    mCheckbox->SetText("Include IPv6");
    mCheckbox->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    mCheckbox->SetAlignment(v::GUIAlign::START, v::GUIAlign::CENTER);
    mCheckbox->SetMargins(5.0f, 5.0f, 0.0f, 0.0f);
    mSubscriptions += mCheckbox->Changed.Connect(this, &ZBDialogNetworkInterfaces::OnChange);

    // Connected last, because the handler uses both the text area and the box.
    if (v::NotificationQueue* queue = environment != nullptr ? environment->GetNotificationQueue() : nullptr)
        mSubscriptions += queue->Connect(this, &ZBDialogNetworkInterfaces::OnConfigNotification);
}

ZBDialogNetworkInterfaces::~ZBDialogNetworkInterfaces() = default;

void ZBDialogNetworkInterfaces::OnAdded() {
    v::GUIDialog::OnAdded();
    Refresh();
}

bool ZBDialogNetworkInterfaces::OnButton(void* sender, bool& pressed) {
    if (sender != GetOtherButton())
        return v::GUIDialog::OnButton(sender, pressed);
    // Only the press refreshes; the release ends here too and does not reach the base class.
    if (pressed)
        Refresh();
    return false;
}

// The first pass finds the longest shown name, the second pads to it. With "lo" and "eth0" the
// width is 4, so "lo" gets two blanks before its tab and "eth0" none. A hidden entry does not
// widen the column.
std::string ZBDialogNetworkInterfaces::Format(const std::vector<Entry>& entries, bool includeIPv6) {
    std::size_t width = 0;
    for (const Entry& entry : entries) {
        if (Shown(entry, includeIPv6))
            width = std::max(width, entry.first.size());
    }
    std::string text;
    for (const Entry& entry : entries) {
        if (!Shown(entry, includeIPv6))
            continue;
        text += entry.first;
        // The sizes are unsigned; the minimum keeps the subtraction from wrapping.
        text.append(width - std::min(width, entry.first.size()), ' ');
        text += '\t';
        text += entry.second.toString();
        text += '\n';
    }
    return text;
}

std::vector<ZBDialogNetworkInterfaces::Entry> ZBDialogNetworkInterfaces::ListInterfaces() {
    std::vector<Entry> entries;
    for (const Poco::Net::NetworkInterface& networkInterface :
         Poco::Net::NetworkInterface::list(true, true)) {
        // One entry per (interface, address); an entry without an address throws here.
        const Poco::Net::NetworkInterface::AddressList& addresses = networkInterface.addressList();
        entries.emplace_back(networkInterface.name(),
                             addresses.at(0).get<Poco::Net::NetworkInterface::IP_ADDRESS>());
    }
    return entries;
}

void ZBDialogNetworkInterfaces::Refresh() {
    std::string text;
    // A throw anywhere in the query skips the assignment, so the text stays empty and the area is
    // cleared instead of keeping the previous list.
    try {
        text = Format(ListInterfaces(), mIncludeIPv6);
    } catch (const std::exception& e) {
        poco_debug(v::GetLogger("v"), std::string("ZBDialogNetworkInterfaces::Refresh: ") + e.what());
    }
    mListText = text;
    mTextArea->SetText(mListText);
}

bool ZBDialogNetworkInterfaces::OnChange(void* sender, v::VoidEventArg& /*arg*/) {
    if (sender != mCheckbox.Get())
        return true;
    // The member and the list follow through the store's notification.
    if (v::Config* config = mEnvironment != nullptr ? mEnvironment->GetConfig() : nullptr)
        config->SetBool(kIPv6Key, mCheckbox->IsChecked());
    return true;
}

void ZBDialogNetworkInterfaces::OnConfigNotification(v::ConfigNotification* notification) {
    if (notification == nullptr || notification->GetKey() != kIPv6Key)
        return;
    // Taken from the store, not from the notification, and before Refresh, which filters by this
    // member.
    mIncludeIPv6 = ReadSetting();
    mCheckbox->SetChecked(mIncludeIPv6);
    Refresh();
}

bool ZBDialogNetworkInterfaces::ReadSetting() const {
    const v::Config* config = mEnvironment != nullptr ? mEnvironment->GetConfig() : nullptr;
    return config != nullptr && config->GetBool(kIPv6Key, false);
}
