#pragma once

// The network information dialog: the machine's network interfaces with their addresses, read each
// time it is shown. Main thread only.

#include "v_gui/v_GUIDialog.h"

#include <string>

class ZBDialogNetworkInterfaces : public v::GUIDialogAlert {
public:
    using Ptr = v::RefPtr<ZBDialogNetworkInterfaces>;

    ZBDialogNetworkInterfaces();
    ~ZBDialogNetworkInterfaces() override = default;

    /// Reads the interfaces again.
    void OnAdded() override;

    /// One line per address: the interface name and the address.
    static std::string DescribeInterfaces();
};
