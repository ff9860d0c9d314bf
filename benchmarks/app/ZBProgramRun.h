#pragma once

// What the benchmarks that play the program itself share: an X server of their own (Xvfb, which
// picks a free display number), starting a program by argument vector with its output into a file,
// stopping it, and reading the processor time it spent from /proc. Main thread of the benchmark
// only; nothing here throws, a program or server that does not start gives -1.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace zbbench {

// The smoke run of a sanitized build (SONDRELL_BENCH_SMOKE, set by CTest), which only shows that
// every case runs: the cases measure for a shorter time, on smaller documents where they offer them.
inline bool Smoke() {
    return std::getenv("SONDRELL_BENCH_SMOKE") != nullptr;
}

// Starts a program with the arguments and environment, its output into the file; -1 when it does
// not start.
inline pid_t Spawn(std::vector<std::string> arguments, std::vector<std::string> environment,
                   const std::string& output) {
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

inline void Stop(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Processor time of one thread (the main thread's id is the process's), in seconds.
inline double ThreadSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    double nanos = 0;
    in >> nanos;
    return nanos / 1e9;
}

// Processor time of the whole process, in seconds.
inline double ProcessSeconds(pid_t pid) {
    const std::string text = ReadText("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i >= 12)
            ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The environment of a program run in the folder root (its home, settings and runtime folders
// "home", "config" and "runtime" there) on the X display of that number, with the caller's PATH.
inline std::vector<std::string> ProgramEnvironment(const std::string& root, int display) {
    const char* path = std::getenv("PATH");
    return {"DISPLAY=:" + std::to_string(display),
            "HOME=" + root + "/home",
            "XDG_CONFIG_HOME=" + root + "/config",
            "XDG_RUNTIME_DIR=" + root + "/runtime",
            "XDG_DATA_HOME=" + root + "/home",
            "PATH=" + std::string(path != nullptr ? path : "/usr/bin:/bin")};
}

// The program a benchmark plays: SONDRELL_PROGRAM when set (another build, to compare two), else
// the one built beside it.
inline std::string ProgramBinary(const char* built) {
    const char* other = std::getenv("SONDRELL_PROGRAM");
    return other != nullptr ? std::string(other) : std::string(built);
}

// An Xvfb of width x height at 24 bits, its error output into the file; Display() is -1 when it
// did not start.
class XServer {
public:
    XServer(int width, int height, const std::string& output) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> arguments = {
            "Xvfb",      "-displayfd", "3",
            "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
            "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&mServer, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
            mServer = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        std::string number;
        char c = 0;
        while (read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeEnds[0]);
        mDisplay = number.empty() ? -1 : std::stoi(number);
    }
    ~XServer() { Stop(mServer); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    int Display() const { return mDisplay; }

private:
    pid_t mServer = -1;
    int mDisplay = -1;
};

} // namespace zbbench
