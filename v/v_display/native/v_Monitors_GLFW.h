#pragma once

// The monitor list over GLFW's monitors.

#include "v_display/v_Monitors.h"

#include <Poco/Logger.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct GLFWmonitor;

namespace v {

class PdrMonitors : public Monitors {
public:
    /// What the window system reports about its monitors.
    class Source {
    public:
        virtual ~Source() = default;
        virtual std::vector<GLFWmonitor*> GetMonitors() = 0;
        /// Empty when the system has no name for the monitor.
        virtual std::string GetName(GLFWmonitor* monitor) = 0;
        virtual void GetPosition(GLFWmonitor* monitor, int& x, int& y) = 0;
        /// False when the current video mode cannot be read.
        virtual bool GetVideoMode(GLFWmonitor* monitor, int& width, int& height) = 0;
    };

    /// Over GLFW (the window system must be initialised); the events are bound to the queue.
    explicit PdrMonitors(EventQueue* queue);
    /// Over another source of monitors.
    PdrMonitors(std::unique_ptr<Source> source, EventQueue* queue);
    ~PdrMonitors() override;

    void Refresh() override;

private:
    /// FNV-1a over the eight bytes of the handle, lowest byte first.
    struct HandleHash {
        std::size_t operator()(GLFWmonitor* handle) const;
    };

    std::unique_ptr<Source> mSource;
    std::unordered_map<GLFWmonitor*, Monitor*, HandleHash> mByHandle;
    Poco::Logger& mLogger;
};

} // namespace v
