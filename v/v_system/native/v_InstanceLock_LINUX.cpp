/*
 * Keeps a second instance from running by holding an exclusive flock on a file. The lock belongs
 * to the open descriptor, so mFd stays open for the object's lifetime and closing it in the
 * destructor frees the lock. The file itself is left in place.
 */
#include "v_system/native/v_InstanceLock_LINUX.h"

#include "v_base/v_File.h"
#include "v_settings/v_Log.h"
#include "v_system/v_Platform.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace v {

PdrInstanceLock::PdrInstanceLock(const std::string& path) : mPath(path) {}

PdrInstanceLock::~PdrInstanceLock() {
    if (mFd >= 0) {
        ::close(mFd);
    }
}

std::string PdrInstanceLock::GetDefaultFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (runtime != nullptr && runtime[0] == '/' && Poco::File(runtime).exists()) {
        folder = runtime;
    } else {
        folder = GetUserConfigFolder();
        if (!folder.empty()) {
            // A failure here is ignored: the folder is still returned, and TryLock then logs that
            // the file cannot be opened.
            try {
                Poco::File(folder).createDirectories();
            } catch (const Poco::Exception&) {
            }
        }
    }
    if (folder.empty()) {
        return "/tmp/";
    }
    return folder.back() == '/' ? folder : folder + "/";
}

std::string PdrInstanceLock::GetDefaultPath(const std::string& productName) {
    return JoinPath(GetDefaultFolder(), productName + ".lock");
}

bool PdrInstanceLock::TryLock() {
    if (mHeld) {
        return true;
    }
    if (mFd < 0) {
        // O_CLOEXEC keeps programs started by exec from inheriting the descriptor, which would
        // hold the lock after this process ends.
        mFd = ::open(mPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (mFd < 0) {
            poco_error_f(GetLogger("v"), "Cannot open lock file '%s': %s", mPath,
                         std::string(std::strerror(errno)));
            // mHeld stays false here, so IsHeld tells this case from a lock really taken.
            return true;
        }
    }
    if (::flock(mFd, LOCK_EX | LOCK_NB) == 0) {
        mHeld = true;
        return true;
    }
    // The descriptor stays open, so a later call retries only the flock.
    if (errno == EWOULDBLOCK) {
        return false;
    }
    poco_error_f(GetLogger("v"), "Cannot lock '%s': %s", mPath, std::string(std::strerror(errno)));
    return true;
}

} // namespace v
