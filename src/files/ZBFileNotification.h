#pragma once

#include "v_settings/v_Notification.h"

#include <cstdint>
#include <string>

/// A file request or answer of the application: a v::FileNotification plus the file kind that selects
/// the file-type filter of a dialog (1 text and shader sources, 2 layouts, 3 images, 4 videos,
/// 5 3D models; other values: no filter).
class ZBFileNotification : public v::FileNotification {
public:
    ZBFileNotification(int32_t action = OPEN, const std::string& path = std::string(), int32_t fileKind = 0);
    ~ZBFileNotification() override;

    int32_t GetFileKind() const { return mFileKind; }

private:
    int32_t mFileKind;
};
