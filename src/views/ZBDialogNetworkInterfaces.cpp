/*
 * Fills an alert dialog with a text list of the machine's addresses. The constructor hides the
 * other buttons and the warning icon, and each showing replaces the message with a new result of
 * DescribeInterfaces.
 */
#include "views/ZBDialogNetworkInterfaces.h"

#include "v/v_Log.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIStandardIcon.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetworkInterface.h>

ZBDialogNetworkInterfaces::ZBDialogNetworkInterfaces() {
    SetTitle("Network Interfaces");
    // Only the OK button closes it.
    if (GetCancelButton() != nullptr)
        GetCancelButton()->SetVisible(false);
    if (GetOtherButton() != nullptr)
        GetOtherButton()->SetVisible(false);
    if (GetWarningIcon() != nullptr)
        GetWarningIcon()->SetVisible(false);
}

void ZBDialogNetworkInterfaces::OnAdded() {
    v::GUIDialogAlert::OnAdded();
    if (GetMessageView() != nullptr)
        GetMessageView()->SetText(DescribeInterfaces());
}

std::string ZBDialogNetworkInterfaces::DescribeInterfaces() {
    std::string text;
    try {
        // The two false arguments also let in interfaces that have no IP address or are down. One
        // with an empty address list adds no line.
        for (const Poco::Net::NetworkInterface& networkInterface :
             Poco::Net::NetworkInterface::list(false, false)) {
            for (const auto& address : networkInterface.addressList()) {
                const Poco::Net::IPAddress& ip = address.get<Poco::Net::NetworkInterface::IP_ADDRESS>();
                text += networkInterface.name() + ": " + ip.toString() + "\n";
            }
        }
    } catch (const Poco::Exception& e) {
        // The failure is only logged: lines gathered before it are still returned, or an empty
        // text if the listing itself failed.
        poco_error_f1(v::GetLogger("zb"), "Cannot list the network interfaces: %s", e.displayText());
    }
    return text;
}
