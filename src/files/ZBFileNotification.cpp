/*
 * Adds a file kind, fixed at construction, to the base notification's action and path.
 */
#include "files/ZBFileNotification.h"

ZBFileNotification::ZBFileNotification(int32_t action, const std::string& path, int32_t fileKind)
    : v::FileNotification(action, path), mFileKind(fileKind) {}

ZBFileNotification::~ZBFileNotification() = default;
