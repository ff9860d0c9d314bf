#pragma once

#include "v_settings/v_Notification.h"

#include <cstdint>

/// A request to import a file of a kind: 0 any file, 3 image, 4 video.
class ZBFileImportNotification : public v::Notification {
public:
    explicit ZBFileImportNotification(int32_t fileKind = 0);
    ~ZBFileImportNotification() override;

    int32_t GetFileKind() const { return mFileKind; }

private:
    int32_t mFileKind;
};
