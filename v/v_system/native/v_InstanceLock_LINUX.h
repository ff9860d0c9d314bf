#pragma once

// One running instance per user: an exclusive lock on a file named after the
// product. The kernel drops the lock when the process ends, however it ends.

#include <string>

namespace v {

class PdrInstanceLock {
public:
    explicit PdrInstanceLock(const std::string& path);
    ~PdrInstanceLock();

    PdrInstanceLock(const PdrInstanceLock&) = delete;
    PdrInstanceLock& operator=(const PdrInstanceLock&) = delete;

    /// The folder of the lock: $XDG_RUNTIME_DIR, else the user's configuration folder (made when
    /// missing), else /tmp; with a trailing separator.
    static std::string GetDefaultFolder();
    /// "<name>.lock" in the default folder.
    static std::string GetDefaultPath(const std::string& productName);

    /// Takes the lock without waiting. False only when another process holds it;
    /// a lock file that cannot be opened counts as free (the run goes on).
    bool TryLock();
    bool IsHeld() const { return mHeld; }
    const std::string& GetPath() const { return mPath; }

private:
    std::string mPath;
    int mFd = -1;
    bool mHeld = false;
};

} // namespace v
