/*
 * Builds a tree of timed sections: Begin steps mCurrent down to a named child, End adds the
 * elapsed time and steps back up, and Report prints the tree. The same name under two parents
 * gives two rows. A section still open is already counted, but its running time is not yet in the
 * total.
 */
#include "v_base/v_Profiler.h"

#include "v_base/v_Time.h"

#include <cstdio>

namespace v {

Profiler& Profiler::GetInstance() {
    static Profiler instance;
    return instance;
}

Profiler::Profiler() : mRoot(std::make_unique<Section>()), mCurrent(mRoot.get()) {
    mRoot->name = "Root";
}

double Profiler::Begin(const std::string& name) {
    Section* section = nullptr;
    for (const auto& child : mCurrent->children) {
        if (child->name == name) {
            section = child.get();
            break;
        }
    }
    if (!section) {
        auto child = std::make_unique<Section>();
        child->parent = mCurrent;
        child->name = name;
        section = child.get();
        mCurrent->children.push_back(std::move(child));
    }
    mCurrent = section;
    // Read after the lookup, so that searching and allocating are not charged to this section.
    section->start = GetMicros();
    ++section->count;
    return section->start;
}

void Profiler::End() {
    // The root has no parent; stepping up from it would leave mCurrent null.
    if (mCurrent == mRoot.get()) {
        return;
    }
    mCurrent->total += GetMicros() - mCurrent->start;
    mCurrent = mCurrent->parent;
}

namespace {

void ReportSection(const Profiler::Section& section, int depth, std::string& out) {
    std::string line(static_cast<size_t>(depth), '-');
    line += section.name;
    // Dashes plus padded name fill 48 columns: at depth 2, a 5-letter name gets 41 spaces.
    const size_t nameWidth = static_cast<size_t>(48 - depth > 0 ? 48 - depth : 0);
    if (section.name.size() < nameWidth) {
        line.append(nameWidth - section.name.size(), ' ');
    }
    // Microseconds to milliseconds: a total of 6000 over 3 calls gives 2.0.
    const double average = section.count ? section.total / section.count / 1000.0 : 0.0;
    char numbers[64];
    std::snprintf(numbers, sizeof(numbers), "%5u %15.3f %15.3f\n", section.count, average,
                  section.total / 1000.0);
    line += numbers;
    out += line;
    for (const auto& child : section.children) {
        ReportSection(*child, depth + 1, out);
    }
}

} // namespace

std::string Profiler::Report() const {
    std::string out = "\n";
    out += "Section                                         Count         Average           Total\n";
    out += std::string(85, '-') + "\n";
    for (const auto& child : mRoot->children) {
        ReportSection(*child, 0, out);
    }
    return out;
}

} // namespace v
