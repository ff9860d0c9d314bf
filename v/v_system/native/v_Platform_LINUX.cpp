// Platform services on Linux: zenity for the file dialogs and the message box,
// xdg-open for addresses, GLFW for the clipboard, XDG folders, uname and the
// locale variables for the platform facts. Helper programs always run with an
// argument vector, never through a shell.

#include "v_system/v_Platform.h"

#include "v_settings/v_Log.h"

#include <Poco/Environment.h>
#include <Poco/File.h>
#include <Poco/LineEndingConverter.h>
#include <Poco/Path.h>
#include <Poco/StreamCopier.h>
#include <Poco/String.h>

#include <GLFW/glfw3.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define SONDRELL_LEAK_CHECKER 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define SONDRELL_LEAK_CHECKER 1
#endif
#if SONDRELL_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <pwd.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace v {
namespace {

Poco::Logger& Log() {
    return GetLogger("v");
}

std::string GetEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool HasDisplay() {
    return !GetEnv("DISPLAY").empty() || !GetEnv("WAYLAND_DISPLAY").empty();
}

// The full path of an executable program found on PATH; empty when there is none.
std::string FindProgram(const std::string& name) {
    std::string path = GetEnv("PATH");
    if (path.empty())
        path = "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        std::string dir = path.substr(start, end - start);
        // Appended, not assigned: GCC 12 at -O3 warns falsely (-Wrestrict) on assigning a literal.
        if (dir.empty())
            dir.push_back('.');
        std::string candidate = dir + "/" + name;
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

std::vector<char*> MakeArgv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

// Runs the program (args[0] is its full path) and waits for it. The standard
// output is collected into output when given. Answers the exit status, or -1
// when the program could not be started or did not exit normally.
int RunProgram(std::vector<std::string> args, std::string* output) {
    int fds[2] = {-1, -1};
    if (output && ::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output)
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<char*> argv = MakeArgv(args);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output)
        ::close(fds[1]);
    if (rc != 0) {
        if (output)
            ::close(fds[0]);
        poco_error_f2(Log(), "Cannot start '%s': %s", args[0], std::string(std::strerror(rc)));
        return -1;
    }
    if (output) {
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
            if (n > 0)
                output->append(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
        ::close(fds[0]);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the program (args[0] is its full path) without waiting for it: a
// short-lived child starts it as a grandchild and exits at once, so nothing is
// left to reap and no SIGCHLD handling is needed.
bool SpawnDetached(std::vector<std::string> args) {
    std::vector<char*> argv = MakeArgv(args);
    pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            int null = ::open("/dev/null", O_RDWR);
            if (null >= 0)
                ::dup2(null, 0);
            ::execve(argv[0], argv.data(), environ);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string JoinDefaultPath(const FileDialogOptions& options) {
    if (options.fileName.empty())
        return options.folder;
    if (options.folder.empty())
        return options.fileName;
    return WithSeparator(options.folder) + options.fileName;
}

std::string RunFileDialog(const FileDialogOptions& options, bool save) {
    std::string zenity = HasDisplay() ? FindProgram("zenity") : std::string();
    if (zenity.empty()) {
        poco_warning(Log(), "File dialog not available: it needs zenity and a display");
        return {};
    }
    std::vector<std::string> args{zenity, "--file-selection",
                                  save ? "--title=Save File" : "--title=Open File"};
    if (save) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    }
    std::string defaultPath = JoinDefaultPath(options);
    if (!defaultPath.empty()) {
        // A folder must end in a separator, else the dialog takes its last piece for a file name.
        struct stat st;
        if (::stat(defaultPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            defaultPath = WithSeparator(defaultPath);
        args.push_back("--filename=" + defaultPath);
    }
    if (!options.filters.empty()) {
        std::string patterns;
        std::string description;
        for (const auto& [extension, label] : options.filters) {
            if (!patterns.empty())
                patterns += ' ';
            patterns += "*." + extension;
            if (description.empty())
                description = label;
        }
        if (save && !description.empty())
            args.push_back("--file-filter=" + description + " | " + patterns);
        else
            args.push_back("--file-filter=" + patterns);
    }
    std::string output;
    int status = RunProgram(std::move(args), &output);
    if (status != 0)
        return {};
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

// Clipboard of the process while the window system is not initialised.
std::mutex gClipboardMutex;
std::string gClipboardFallback;
bool gClipboardFallbackSet = false;
// Set once text of ours went to the window system's clipboard.
std::atomic<bool> gClipboardPublished{false};

// The files OpenTempFile made, removed when the process ends: by EndProcess, or by this list's
// destructor when the process ends through exit().
class TempFiles {
public:
    ~TempFiles() { RemoveAll(); }

    void Add(const std::string& path) {
        std::lock_guard<std::mutex> lock(mMutex);
        mPaths.push_back(path);
    }

    void RemoveAll() {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const std::string& path : mPaths)
            ::unlink(path.c_str());
        mPaths.clear();
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mPaths;
};

TempFiles& GetTempFiles() {
    static TempFiles files;
    return files;
}

// Calls fn with the window system's error callback silenced; answers the error code it raised.
template <typename Fn>
int CallGLFWQuietly(Fn fn) {
    GLFWerrorfun previous = glfwSetErrorCallback(nullptr);
    glfwGetError(nullptr);
    fn();
    int error = glfwGetError(nullptr);
    glfwSetErrorCallback(previous);
    return error;
}

bool IsPlainFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

// A temporary folder of this user only (mode 0700, owned by the user); empty when it cannot be made safe.
std::string PrivateTempFolder() {
    std::string folder = Poco::Path::temp() + SONDRELL_PRODUCT_NAME + "-" + std::to_string(::getuid()) + "/";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return folder;
}

std::string HomeFolder() {
    std::string home = GetEnv("HOME");
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            home = pw->pw_dir;
    }
    return home;
}

// The documents folder named in the XDG user-dirs file, for example
// XDG_DOCUMENTS_DIR="$HOME/Documents"; empty when not named there.
std::string DocumentsFromUserDirs(const std::string& configFolder, const std::string& home) {
    if (configFolder.empty())
        return {};
    FILE* file = std::fopen((configFolder + "user-dirs.dirs").c_str(), "r");
    if (!file)
        return {};
    std::string result;
    char line[4096];
    while (std::fgets(line, sizeof(line), file)) {
        std::string text = Poco::trim(std::string(line));
        static const std::string prefix = "XDG_DOCUMENTS_DIR=";
        if (text.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string value = text.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 6, "$HOME/") == 0)
            value = home.empty() ? std::string() : WithSeparator(home) + value.substr(6);
        else if (value == "$HOME")
            value = home;
        if (!value.empty() && value.front() == '/')
            result = value;
    }
    std::fclose(file);
    return result;
}

} // namespace

std::string OpenFileDialog(const FileDialogOptions& options) {
    return RunFileDialog(options, false);
}

std::string SaveFileDialog(const FileDialogOptions& options) {
    return RunFileDialog(options, true);
}

namespace {

// Logs the box and gives zenity's arguments for it; none when no zenity can show it (the text then
// went to the standard error stream).
std::vector<std::string> MessageBoxArguments(const std::string& title, const std::string& text) {
    poco_information(Log(), title);
    poco_information(Log(), text);
    std::string zenity = HasDisplay() ? FindProgram("zenity") : std::string();
    if (zenity.empty()) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        std::fflush(stderr);
        return {};
    }
    std::string kind = "--info";
    if (Poco::icompare(title, "Error") == 0)
        kind = "--error";
    else if (Poco::icompare(title, "Warning") == 0)
        kind = "--warning";
    return {zenity, kind, "--no-markup", "--title=" + title, "--text=" + text};
}

} // namespace

void ShowMessageBox(const std::string& title, const std::string& text) {
    std::vector<std::string> args = MessageBoxArguments(title, text);
    if (!args.empty() && RunProgram(std::move(args), nullptr) < 0) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        std::fflush(stderr);
    }
}

void ShowAlert(const std::string& title, const std::string& text) {
    std::vector<std::string> args = MessageBoxArguments(title, text);
    if (!args.empty() && !SpawnDetached(std::move(args))) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        std::fflush(stderr);
    }
}

void OpenURL(const std::string& address) {
    std::string scheme;
    size_t colon = address.find(':');
    if (colon != std::string::npos && colon > 0)
        scheme = Poco::toLower(address.substr(0, colon));
    std::string target = address;
    bool allowed = false;
    if (scheme == "http" || scheme == "https")
        allowed = address.compare(colon, 3, "://") == 0 && address.size() > colon + 3;
    else if (scheme == "mailto")
        allowed = address.size() > colon + 1;
    else if (scheme == "file")
        allowed = address.compare(colon, 3, "://") == 0 && IsPlainFile(address.substr(colon + 3));
    else if (!address.empty() && IsPlainFile(address)) {
        allowed = true;
        // A relative path that looks like an option is made explicit.
        if (address.front() == '-')
            target = "./" + address;
    }
    for (char c : address) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            allowed = false;
    }
    if (!allowed) {
        std::string shown = address;
        for (char& c : shown) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = '?'; // one log record per line
        }
        poco_warning_f1(Log(), "OpenURL: refused '%s'", shown);
        return;
    }
    std::string xdgOpen = FindProgram("xdg-open");
    if (xdgOpen.empty()) {
        poco_warning_f1(Log(), "OpenURL: xdg-open not found, cannot open '%s'", address);
        return;
    }
    if (!SpawnDetached({xdgOpen, target})) {
        poco_warning_f1(Log(), "OpenURL: cannot start xdg-open for '%s'", address);
    }
}

void OpenTempFile(const std::string& fileName, const std::string& bytes) {
    // Only the name's last piece is used, so the file stays inside the temporary folder.
    std::string name = Poco::Path(fileName).getFileName();
    std::string folder = PrivateTempFolder();
    if (name.empty() || name == "." || name == ".." || folder.empty()) {
        poco_warning_f1(Log(), "OpenTempFile: cannot create '%s'", fileName);
        return;
    }
    std::string path = folder + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        GetTempFiles().Add(path);
        size_t written = 0;
        while (written < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += static_cast<size_t>(n);
        }
        ::close(fd);
        if (written < bytes.size()) {
            poco_warning_f1(Log(), "OpenTempFile: cannot write '%s'", path);
            return;
        }
    } else if (errno != EEXIST) {
        poco_warning_f2(Log(), "OpenTempFile: cannot create '%s': %s", path,
                        std::string(std::strerror(errno)));
        return;
    }
    OpenURL(path);
}

bool GetClipboardText(std::string& text) {
    const char* clip = nullptr;
    int error = CallGLFWQuietly([&] { clip = glfwGetClipboardString(nullptr); });
    if (error == GLFW_NOT_INITIALIZED) {
        std::lock_guard<std::mutex> lock(gClipboardMutex);
        if (!gClipboardFallbackSet)
            return false;
        clip = gClipboardFallback.c_str();
        std::istringstream in(clip);
        Poco::InputLineEndingConverter converter(in, Poco::LineEnding::NEWLINE_LF);
        text.clear();
        Poco::StreamCopier::copyToString(converter, text);
        return true;
    }
    if (!clip)
        return false;
    std::istringstream in{std::string(clip)};
    Poco::InputLineEndingConverter converter(in, Poco::LineEnding::NEWLINE_LF);
    std::string result;
    Poco::StreamCopier::copyToString(converter, result);
    text = std::move(result);
    return true;
}

bool SetClipboardText(const std::string& text) {
    // Text on the X11 clipboard ends its lines with LF.
    std::istringstream in(text);
    Poco::InputLineEndingConverter converter(in, Poco::LineEnding::NEWLINE_LF);
    std::string converted;
    Poco::StreamCopier::copyToString(converter, converted);
    int error = CallGLFWQuietly([&] { glfwSetClipboardString(nullptr, converted.c_str()); });
    if (error == GLFW_NO_ERROR)
        gClipboardPublished.store(true);
    if (error == GLFW_NOT_INITIALIZED) {
        std::lock_guard<std::mutex> lock(gClipboardMutex);
        gClipboardFallback = converted.c_str(); // like the system clipboard, the text ends at a NUL byte
        gClipboardFallbackSet = true;
    }
    return true;
}

bool ClipboardNeedsHandOver() {
    return gClipboardPublished.load();
}

void EndProcess(int code) {
    GetTempFiles().RemoveAll();
    std::fflush(nullptr);
#if SONDRELL_LEAK_CHECKER
    __lsan_do_leak_check();
#endif
    ::_exit(code);
}

std::string GetOSName() {
    return "Linux";
}

std::string GetOSVersion() {
    std::string version;
    struct utsname info;
    if (::uname(&info) == 0) {
        // The kernel release, for example 6.1.0-18-amd64: its first three numbers.
        const char* p = info.release;
        unsigned numbers[3] = {0, 0, 0};
        int count = 0;
        while (count < 3 && *p >= '0' && *p <= '9') {
            unsigned long n = 0;
            while (*p >= '0' && *p <= '9' && n < 100000000)
                n = n * 10 + static_cast<unsigned>(*p++ - '0');
            numbers[count++] = static_cast<unsigned>(n);
            if (*p != '.')
                break;
            ++p;
        }
        if (count > 0)
            version = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
                      std::to_string(numbers[2]);
    }
    if (version.empty())
        version = Poco::Environment::osVersion();
    if (version.empty())
        version = "Unknown";
    return Poco::trim(version);
}

std::string GetLocale() {
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        name = GetEnv(variable);
        if (!name.empty())
            break;
    }
    if (name.empty()) {
        try {
            name = std::locale("").name();
        } catch (const std::exception&) {
            name.clear();
        }
    }
    // de_DE.UTF-8@euro: the language comes first.
    size_t cut = name.find_first_of(".@");
    if (cut != std::string::npos)
        name.erase(cut);
    name = name.substr(0, 2);
    return Poco::toLower(name);
}

std::string GetUserConfigFolder() {
    std::string folder = GetEnv("XDG_CONFIG_HOME");
    if (!folder.empty() && folder.front() == '/')
        return WithSeparator(folder);
    std::string home = HomeFolder();
    return home.empty() ? std::string() : WithSeparator(home) + ".config/";
}

std::string GetUserDocumentsFolder() {
    std::string folder = GetEnv("XDG_DOCUMENTS_DIR");
    if (!folder.empty() && folder.front() == '/')
        return WithSeparator(folder);
    std::string home = HomeFolder();
    folder = DocumentsFromUserDirs(GetUserConfigFolder(), home);
    if (!folder.empty())
        return WithSeparator(folder);
    return home.empty() ? std::string() : WithSeparator(home) + "Documents/";
}

std::string GetExecutableFolder() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return {};
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string GetResourceFolder() {
    std::string folder = GetExecutableFolder();
    return folder.empty() ? std::string() : folder + "resources/";
}

void RetainFreedMemory() {
    // The heap's top is handed back only once this much of it lies free. Fixing it also stops the
    // allocator from raising the size above which a block gets pages of its own, which it does
    // after each such block is freed: left at its start value (128 KiB), every large block (a
    // compressor's window, a decoded image) would be mapped, faulted in and zeroed again at each
    // use. Blocks up to the largest size the allocator allows come from the heap instead and are
    // reused.
    constexpr int kTrimThreshold = 512 * 1024 * 1024;
    constexpr int kMapThreshold = 32 * 1024 * 1024;
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
}

} // namespace v
