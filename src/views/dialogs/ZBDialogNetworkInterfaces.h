#pragma once

// The network information dialog ("Network Info"): the computer's interfaces that are up, one
// line per address, the name padded with blanks to the longest shown name (in bytes), a tab and
// the address. IPv6 addresses are listed only while "Include IPv6" is on; the box mirrors the
// setting general.network.info.ipv6 and follows its change notification wherever it is changed.
// The list is read again each time the dialog is shown, on "Refresh" (the dialog stays open) and
// when the setting changes. A failed query ends the list where it failed and is logged at debug
// level; nothing else is shown. Main thread only.

#include "v_gui/v_GUIDialog.h"
#include "v_settings/v_Notification.h"

#include <Poco/Net/IPAddress.h>

#include <string>
#include <utility>
#include <vector>

namespace v {
class GUICheckbox;
} // namespace v

class ZBControlEnvironment;

class ZBDialogNetworkInterfaces : public v::GUIDialog {
public:
    using Ptr = v::RefPtr<ZBDialogNetworkInterfaces>;
    /// One interface address: the interface's name and the address.
    using Entry = std::pair<std::string, Poco::Net::IPAddress>;

    static constexpr const char* kIPv6Key = "general.network.info.ipv6";

    /// Reads the IPv6 setting of the environment (null: none, the setting off) and follows it
    /// through the environment's queue; the caller keeps the environment for the dialog's life.
    explicit ZBDialogNetworkInterfaces(const ZBControlEnvironment* environment);
    ~ZBDialogNetworkInterfaces() override;

    /// Lists the interfaces again.
    void OnAdded() override;
    /// "Refresh" lists the interfaces on its press and leaves the dialog open; the other buttons
    /// are the dialog's.
    bool OnButton(void* sender, bool& pressed) override;
    /// Rebuilds the list text.
    void Refresh();

    /// The text of the entries: shown entries (IPv4 always, IPv6 when asked) one a line; the empty
    /// text when none is shown.
    static std::string Format(const std::vector<Entry>& entries, bool includeIPv6);
    /// The system's interfaces that are up, one entry per address; throws the library's
    /// exception when they cannot be read.
    static std::vector<Entry> ListInterfaces();

    /// The list as last handed to the text area (which shows tabs as blanks to the next stop).
    const std::string& GetListText() const { return mListText; }
    v::GUITextArea* GetTextArea() const { return mTextArea; }
    v::GUICheckbox* GetCheckbox() const { return mCheckbox; }
    bool GetIncludeIPv6() const { return mIncludeIPv6; }

private:
    bool OnChange(void* sender, v::VoidEventArg& arg);
    void OnConfigNotification(v::ConfigNotification* notification);
    bool ReadSetting() const;

    v::GUIPart<v::GUITextArea> mTextArea;
    v::GUIPart<v::GUICheckbox> mCheckbox;
    const ZBControlEnvironment* mEnvironment;
    bool mIncludeIPv6 = true;
    std::string mListText;
    v::Subscriptions mSubscriptions;
};
