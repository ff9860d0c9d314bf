#include "v_system/v_HandOff.h"

#include "v_base/v_File.h"
#include "v_base/v_Scope.h"
#include "v_base/v_Text.h"
#include "v_settings/v_Log.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace v {

namespace {

/// The pause between two tries of a hand-off that waits for the running instance.
constexpr int kRetryMillis = 20;

std::string ErrorText(int error) {
    return std::string(std::strerror(error));
}

// Opens the folder that holds the socket file. It must be a folder of this user that neither group
// nor others may write: otherwise another user could put a socket of theirs in place of ours. -1,
// with the reason, when it is not.
int OpenPrivateFolder(const std::string& folder, std::string& reason) {
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        reason = ErrorText(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        reason = ErrorText(errno);
    } else if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        reason = "the folder is not private to this user";
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

// A local socket address for the path; false when the path does not fit one.
bool AddressOf(const std::string& path, sockaddr_un& address, socklen_t& length) {
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

bool IsSocketName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos;
}

// The socket file's address through the opened folder: the folder that was checked is the one used,
// and a long folder path still fits the address.
bool AddressIn(int folderFd, const std::string& name, sockaddr_un& address, socklen_t& length) {
    return IsSocketName(name) &&
           AddressOf("/proc/self/fd/" + std::to_string(folderFd) + "/" + name, address, length);
}

// Whether the two names lead to the same file.
bool SameFile(const std::string& path, int folderFd, const std::string& name) {
    struct stat atPath {};
    struct stat inFolder {};
    return ::lstat(path.c_str(), &atPath) == 0 &&
           ::fstatat(folderFd, name.c_str(), &inFolder, AT_SYMLINK_NOFOLLOW) == 0 &&
           atPath.st_dev == inFolder.st_dev && atPath.st_ino == inFolder.st_ino;
}

} // namespace

bool SendHandOff(const std::string& folder, const std::string& name, const std::string& text,
                 int waitMillis) {
    Poco::Logger& logger = GetLogger("v");
    const std::string path = JoinPath(folder, name);
    std::string reason;
    const int folderFd = OpenPrivateFolder(folder, reason);
    if (folderFd < 0) {
        poco_warning_f2(logger, "Cannot hand over to '%s': %s", path, reason);
        return false;
    }
    const ScopeExit closeFolder([folderFd] { ::close(folderFd); });
    sockaddr_un address{};
    socklen_t length = 0;
    if (!AddressIn(folderFd, name, address, length)) {
        poco_warning_f1(logger, "Cannot hand over to '%s': not a socket name", path);
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        poco_warning_f2(logger, "Cannot hand over to '%s': %s", path, ErrorText(errno));
        return false;
    }
    const ScopeExit closeSocket([fd] { ::close(fd); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMillis);
    for (bool said = false;; said = true) {
        // Each try returns at once; a running instance that is not there yet or takes nothing is
        // waited for in short steps up to the deadline.
        const ssize_t sent = ::sendto(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&address), length);
        if (sent == static_cast<ssize_t>(text.size())) {
            return true;
        }
        const int error = sent < 0 ? errno : 0;
        // No socket yet, one an earlier run left that the starting instance has not replaced yet,
        // or a full queue.
        const bool notYet = error == ENOENT || error == ECONNREFUSED || error == EAGAIN ||
                            error == EWOULDBLOCK || error == ENOBUFS;
        if (!notYet || std::chrono::steady_clock::now() >= deadline) {
            poco_warning_f2(logger, "Cannot hand over to '%s': %s", path,
                            sent < 0 ? ErrorText(error) : std::string("sent in part"));
            return false;
        }
        if (!said) {
            poco_information_f2(logger, "Waiting for the running instance to take the hand-off at '%s' (%s)",
                                path, ErrorText(error));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMillis));
    }
}

bool IsAcceptableHandOffPath(const std::string& bytes) {
    if (bytes.empty() || !IsValidUTF8(bytes)) {
        return false;
    }
    for (unsigned char c : bytes) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    try {
        Poco::File file(bytes);
        return file.exists() && file.isFile();
    } catch (const Poco::Exception&) {
        return false;
    }
}

HandOffReceiver::HandOffReceiver() : mSender(::getuid()), mLogger(GetLogger("v")) {}

HandOffReceiver::~HandOffReceiver() {
    Close();
}

void HandOffReceiver::Close() {
    if (mFd >= 0) {
        ::close(mFd);
        ::unlinkat(mFolderFd, mName.c_str(), 0);
        mFd = -1;
    }
    if (mFolderFd >= 0) {
        ::close(mFolderFd);
        mFolderFd = -1;
    }
    mPath.clear();
    mName.clear();
}

bool HandOffReceiver::Bind(const std::string& folder, const std::string& name) {
    Close();
    const std::string path = JoinPath(folder, name);
    std::string reason;
    mFolderFd = OpenPrivateFolder(folder, reason);
    sockaddr_un address{};
    socklen_t length = 0;
    // Bound under its real path where that fits an address, so that the system's tools (ss, lsof)
    // show where it lies; a longer one through the opened folder.
    const bool direct =
        mFolderFd >= 0 && IsSocketName(name) && path.front() == '/' && AddressOf(path, address, length);
    if (mFolderFd >= 0 && !direct && !AddressIn(mFolderFd, name, address, length)) {
        reason = "not a socket name";
    }
    if (reason.empty()) {
        // A socket file left by an earlier run that ended without removing it; anything else at
        // the name stays, and the bind below fails on it.
        struct stat info {};
        if (::fstatat(mFolderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(info.st_mode)) {
            ::unlinkat(mFolderFd, name.c_str(), 0);
        }
        mFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int on = 1;
        if (mFd < 0 || ::setsockopt(mFd, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) != 0 ||
            ::bind(mFd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
            reason = ErrorText(errno);
        } else if (direct && !SameFile(path, mFolderFd, name)) {
            // The path led elsewhere than to the folder that was checked (it was moved meanwhile).
            reason = "the folder was replaced while binding";
        } else {
            // The user alone may send to it.
            ::fchmodat(mFolderFd, name.c_str(), S_IRUSR | S_IWUSR, 0);
        }
    }
    if (!reason.empty()) {
        poco_error_f2(mLogger, "Cannot bind hand-off socket '%s': %s", path, reason);
        if (mFd >= 0) {
            ::close(mFd);
            mFd = -1;
        }
        if (mFolderFd >= 0) {
            ::close(mFolderFd);
            mFolderFd = -1;
        }
        return false;
    }
    mPath = path;
    mName = name;
    return true;
}

bool HandOffReceiver::Receive(std::string& path) {
    if (mFd < 0) {
        return false;
    }
    // Asked every loop turn and nearly always empty: one call that does not wait.
    char buffer[kBufferSize];
    iovec io{buffer, sizeof(buffer)};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(4 * sizeof(int))];
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    // MSG_TRUNC makes the call answer the datagram's real length.
    const ssize_t length = ::recvmsg(mFd, &message, MSG_DONTWAIT | MSG_TRUNC | MSG_CMSG_CLOEXEC);
    if (length < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            poco_warning_f1(mLogger, "Hand-off receive failed: %s", ErrorText(errno));
        }
        return false;
    }
    bool known = false;
    ucred sender{};
    for (cmsghdr* entry = CMSG_FIRSTHDR(&message); entry != nullptr; entry = CMSG_NXTHDR(&message, entry)) {
        if (entry->cmsg_level != SOL_SOCKET) {
            continue;
        }
        if (entry->cmsg_type == SCM_CREDENTIALS && entry->cmsg_len == CMSG_LEN(sizeof(ucred))) {
            std::memcpy(&sender, CMSG_DATA(entry), sizeof(sender));
            known = true;
        } else if (entry->cmsg_type == SCM_RIGHTS) {
            // Descriptors sent along are not wanted.
            const std::size_t count = (entry->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(entry) + i * sizeof(int), sizeof(int));
                ::close(fd);
            }
        }
    }
    if (!known || sender.uid != mSender) {
        poco_warning_f2(mLogger, "Dropping hand-off from another user (user %?d, process %?d)",
                        known ? static_cast<long>(sender.uid) : -1L,
                        known ? static_cast<long>(sender.pid) : -1L);
        return false;
    }
    if (static_cast<std::size_t>(length) > kBufferSize || (message.msg_flags & MSG_TRUNC) != 0) {
        poco_warning_f1(mLogger, "Dropping hand-off of %?d bytes", static_cast<long>(length));
        return false;
    }
    const std::string text(buffer, static_cast<std::size_t>(length));
    if (!IsAcceptableHandOffPath(text)) {
        poco_warning_f1(mLogger, "Dropping hand-off that names no file: %s", QuoteString(text));
        return false;
    }
    path = text;
    return true;
}

} // namespace v
