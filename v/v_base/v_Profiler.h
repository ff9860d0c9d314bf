#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace v {

/// Sums the time spent in named, nested sections and prints a table of them.
/// Sections are opened with Begin and closed with End in pairs. Meant for the main thread: no lock.
class Profiler {
public:
    struct Section {
        Section* parent = nullptr;
        std::string name;
        double start = 0.0; // microseconds
        double total = 0.0; // microseconds
        uint32_t count = 0;
        std::vector<std::unique_ptr<Section>> children;
    };

    static Profiler& GetInstance();

    /// Enters the child section of that name below the current one (made on first use) and
    /// returns its start time in microseconds.
    double Begin(const std::string& name);

    /// Leaves the current section; nothing when no section is open.
    void End();

    /// The table of all sections, depth first, the root left out.
    std::string Report() const;

    Profiler();
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

private:
    std::unique_ptr<Section> mRoot;
    Section* mCurrent;
};

} // namespace v
