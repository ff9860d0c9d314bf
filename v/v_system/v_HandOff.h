#pragma once

// The single-instance hand-off: a later instance of the program sends the document path it was
// started with as one datagram to the running instance, which binds its socket as soon as it holds
// the instance lock and polls it once per main-loop turn (what arrives before waits in the socket). Only the
// user's own instances take part: the datagram travels over a local (Unix) socket in a folder that belongs to
// the user and that no other user may write (the user's runtime folder, where the instance lock lies), the
// socket file is the user's alone, and the running instance takes a datagram only when the system names the
// user as its sender. A folder that does not meet this leaves the program without a hand-off: it says so once
// and runs on.
//
// Main thread only. Failures are logged on the logger "v" and answered with false.

#include <Poco/Logger.h>

#include <cstddef>
#include <string>

#include <sys/types.h>

namespace v {

/// Sends the text as one datagram to the socket of that name in the folder; false when the folder
/// is not private to the user or nothing could be sent. While no instance is bound there yet (the
/// running one is starting) or its queue is full, it tries again for up to waitMillis, saying once
/// that it waits.
bool SendHandOff(const std::string& folder, const std::string& name, const std::string& text,
                 int waitMillis = 0);

/// True for a path that may be opened: valid UTF-8 without control bytes that names an existing
/// regular file.
bool IsAcceptableHandOffPath(const std::string& bytes);

/// The running instance's end.
class HandOffReceiver {
public:
    /// Longest datagram taken whole; longer ones are dropped.
    static constexpr std::size_t kBufferSize = 255;

    HandOffReceiver();
    /// Closes the socket and removes its file.
    ~HandOffReceiver();

    HandOffReceiver(const HandOffReceiver&) = delete;
    HandOffReceiver& operator=(const HandOffReceiver&) = delete;

    /// Binds a datagram socket of that name in the folder, replacing the file an earlier run left
    /// (the caller holds the instance lock, so no running instance owns it), readable and
    /// writable by the user alone; false, logged, when the folder is not private to the user or
    /// the socket cannot be made.
    bool Bind(const std::string& folder, const std::string& name);
    bool IsBound() const { return mFd >= 0; }
    /// The socket, readable when a datagram waits; -1 while not bound.
    int GetDescriptor() const { return mFd; }
    /// The socket file's path; empty while not bound.
    const std::string& GetPath() const { return mPath; }
    /// The user whose datagrams are taken: by default the process's own.
    void SetSender(uid_t user) { mSender = user; }

    /// Takes at most one waiting datagram. True when it held an acceptable path, which is
    /// returned; datagrams from another user, too long or not naming a file are logged and
    /// dropped.
    bool Receive(std::string& path);
    /// Closes the socket and removes its file; nothing when not bound.
    void Close();

private:
    int mFd = -1;
    int mFolderFd = -1;
    std::string mPath;
    std::string mName;
    uid_t mSender;
    Poco::Logger& mLogger;
};

} // namespace v
