/*
 * Writes a crash report from inside a signal handler, using only what was prepared beforehand.
 * Init fills the static header and folder buffers, registers the alternate stack and installs the
 * handler last, so a signal never finds them half prepared. The handler then builds a file name,
 * writes the header, the signal and a backtrace, and raises the signal again. Text is assembled in
 * fixed buffers by Append, because allocating memory in a handler could hang or crash again.
 */
#include "v_system/native/v_CrashReport_LINUX.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace v {

namespace {

// Everything the handler needs is prepared here, so that it only calls
// async-signal-safe functions.
constexpr std::size_t kTextSize = 1024;
char gHeader[kTextSize]; // identity lines
char gFolder[kTextSize]; // report folder, ending in '/'
char gAltStack[1 << 16]; // the handler's own stack, for stack overflows
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// Appends text to a fixed buffer, truncating when full.
void Append(char* buffer, std::size_t size, std::size_t& used, const char* text) {
    // One byte is kept for the terminator, so a buffer of 1024 holds at most 1023 characters. The
    // caller's used count carries over, letting the next call continue where this one stopped.
    while (*text != '\0' && used + 1 < size) {
        buffer[used++] = *text++;
    }
    buffer[used] = '\0';
}

void AppendNumber(char* buffer, std::size_t size, std::size_t& used, unsigned long long value) {
    // The largest 64-bit value has 20 digits, which fits with room for the terminator.
    char digits[24];
    int count = 0;
    // Digits come out lowest first, so 405 is stored as 5, 0, 4 and reversed below. Testing at the
    // end makes zero give "0" instead of nothing.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < 23);
    char text[24];
    for (int i = 0; i < count; ++i) {
        text[i] = digits[count - 1 - i];
    }
    text[count] = '\0';
    Append(buffer, size, used, text);
}

void WriteAll(int fd, const char* text, std::size_t length) {
    // A single write may accept only part of the text, so the loop goes on from where it stopped.
    // An error or a zero result abandons the rest.
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

// The signal is blocked while its own handler runs, so the final raise leaves it pending, and the
// default action ends the process once the handler returns.
void OnFatalSignal(int sig, siginfo_t* /*info*/, void* /*context*/) {
    // The folder takes up to 1023 characters and the file name at most 51 (6 + 20 + 1 + 20 + 4),
    // so the name is never cut.
    char path[kTextSize + 64];
    std::size_t used = 0;
    path[0] = '\0';
    Append(path, sizeof(path), used, gFolder);
    Append(path, sizeof(path), used, "crash-");
    AppendNumber(path, sizeof(path), used, static_cast<unsigned long long>(std::time(nullptr)));
    Append(path, sizeof(path), used, "-");
    AppendNumber(path, sizeof(path), used, static_cast<unsigned long long>(::getpid()));
    Append(path, sizeof(path), used, ".txt");

    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Without a file the report is skipped, but the signal is still raised below.
    if (fd >= 0) {
        char line[256];
        std::size_t lineUsed = 0;
        line[0] = '\0';
        Append(line, sizeof(line), lineUsed, "signal: ");
        AppendNumber(line, sizeof(line), lineUsed, static_cast<unsigned long long>(sig));
        Append(line, sizeof(line), lineUsed, " (");
        Append(line, sizeof(line), lineUsed, SignalName(sig));
        Append(line, sizeof(line), lineUsed, ")\npid: ");
        AppendNumber(line, sizeof(line), lineUsed, static_cast<unsigned long long>(::getpid()));
        Append(line, sizeof(line), lineUsed, "\nbacktrace:\n");
        WriteAll(fd, gHeader, std::strlen(gHeader));
        WriteAll(fd, line, lineUsed);
        // backtrace_symbols_fd writes straight to the descriptor and, unlike backtrace_symbols,
        // does not call malloc.
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    // The handler was installed for one delivery; the signal now takes its default course.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

bool PdrCrashReport::Init(const std::string& database, const std::string& appName, const std::string& version,
                          const std::string& folder) {
    std::size_t used = 0;
    gHeader[0] = '\0';
    Append(gHeader, kTextSize, used, "crash report\ndatabase: ");
    Append(gHeader, kTextSize, used, database.c_str());
    Append(gHeader, kTextSize, used, "\napplication: ");
    Append(gHeader, kTextSize, used, appName.c_str());
    Append(gHeader, kTextSize, used, "\nversion: ");
    Append(gHeader, kTextSize, used, version.c_str());
    Append(gHeader, kTextSize, used, "\n");

    used = 0;
    gFolder[0] = '\0';
    Append(gFolder, kTextSize, used, folder.empty() ? "./" : folder.c_str());
    if (used > 0 && gFolder[used - 1] != '/') {
        Append(gFolder, kTextSize, used, "/");
    }

    // The first backtrace loads the unwinder; doing it now keeps the handler free of that.
    void* frames[4];
    ::backtrace(frames, 4);

    // An alternate stack belongs to the calling thread alone, while the handlers installed below
    // serve the whole process.
    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = sizeof(gAltStack);
    stack.ss_flags = 0;
    ::sigaltstack(&stack, nullptr);

    bool ok = true;
    for (int sig : kSignals) {
        struct sigaction action {};
        action.sa_sigaction = &OnFatalSignal;
        sigemptyset(&action.sa_mask);
        // SA_ONSTACK lets the handler run when the normal stack is exhausted. SA_RESETHAND
        // restores the default action on entry, so the handler cannot be entered twice for the
        // same signal.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
        if (::sigaction(sig, &action, nullptr) != 0) {
            ok = false;
        }
    }
    return ok;
}

} // namespace v
