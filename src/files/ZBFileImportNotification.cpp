/*
 * Carries the requested file kind, fixed at construction, to its handler.
 */
#include "files/ZBFileImportNotification.h"

ZBFileImportNotification::ZBFileImportNotification(int32_t fileKind) : mFileKind(fileKind) {}

ZBFileImportNotification::~ZBFileImportNotification() = default;
