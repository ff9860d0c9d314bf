#pragma once

// Small pieces every fuzz target shares.

#include <Poco/Logger.h>
#include <Poco/Message.h>

#include <cstdio>
#include <cstdlib>

// Ends the run as a crash the fuzzer reports and keeps the input of, when an invariant fails,
// saying which check it was.
inline void FuzzCheck(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s:%d\n", file, line);
        std::abort();
    }
}

// Lets only fatal log records through, so refused input does not flood the fuzzer's output: the
// loggers made so far (a singleton's, made before the first input) and every one made later.
// Cheap after the first call.
inline void FuzzQuietLogs() {
    static const bool quiet = [] {
        Poco::Logger::root().setLevel(Poco::Message::PRIO_FATAL);
        Poco::Logger::setLevel("", Poco::Message::PRIO_FATAL);
        return true;
    }();
    (void)quiet;
}
