#pragma once

// Helpers of the traffic log tests: the lines a log holds and the states a log reports.

#include <v_events/v_Event.h>
#include <v_gui/text/v_GUILogView.h>

#include <string>
#include <vector>

namespace logtest {

// The log's lines; none for the one empty line of an empty log.
inline std::vector<std::string> Lines(const v::GUILogView& log) {
    std::vector<std::string> lines;
    for (const auto& line : log.GetLines())
        lines.push_back(line.text);
    if (lines.size() == 1 && lines.front().empty())
        lines.clear();
    return lines;
}

// Records every state an active-state event reports. Stop before it goes.
struct ActiveStates {
    void Watch(v::Event<bool>& event) {
        event.AddHandler(v::EventHandler<ActiveStates, bool>(this, &ActiveStates::On));
    }
    void Stop(v::Event<bool>& event) {
        event.RemoveHandler(v::EventHandler<ActiveStates, bool>(this, &ActiveStates::On));
    }
    bool On(void*, bool& active) {
        states.push_back(active);
        return false;
    }
    std::vector<bool> states;
};

} // namespace logtest
