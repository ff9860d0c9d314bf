#pragma once

#include "v_app/v_Updateable.h"

#include <Poco/Logger.h>

#include <array>

class ZBControlEnvironment;

/// The device's motion sensors as scripts see them: index 0 the accelerometer, index 1 the
/// gyroscope. This desktop has neither: both report no sensor and their readings stay zero; a
/// request only records its time. The application owns one and hands it to its scripts through
/// the environment of their documents (ZBMotionSensorOwner).
class ZBMotionSensor : public v::Updateable {
public:
    static constexpr int ACCELEROMETER = 0;
    static constexpr int GYROSCOPE = 1;

    struct Reading {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
    };

    ZBMotionSensor();
    ZBMotionSensor(const ZBMotionSensor&) = delete;
    ZBMotionSensor& operator=(const ZBMotionSensor&) = delete;

    /// False for both sensors here (and for any other index).
    bool HasSensor(int index) const;
    /// Records the time of the request and answers the last reading (zeros here; zeros for an
    /// index that names no sensor).
    Reading GetSensorValue(int index);
    /// The time of the last request, milliseconds of v::GetMillis (0 before any).
    double GetLastRequest(int index) const;

    /// Reads the clock; there is nothing to poll here.
    void Update() override;

private:
    struct Sensor {
        bool available = false;
        double lastRequest = 0.0;
        Reading reading;
    };

    std::array<Sensor, 2> mSensors;
    Poco::Logger& mLogger;
};

/// How a script reaches the sensor: the environment its control's root carries implements this
/// interface as well when its owner has a sensor (the application's environment does). Main
/// thread only.
class ZBMotionSensorOwner {
public:
    virtual ~ZBMotionSensorOwner() = default;

    /// The owner's sensor; it lives as long as the owner.
    virtual ZBMotionSensor& GetMotionSensor() const = 0;
};
