/*
 * Answers sensor requests from a fixed table of two entries, checking the index before it is used.
 * No code here writes a reading or an availability flag, so callers get the defaults, while a
 * request with a valid index stamps its time.
 */
#include "scriptapi/ZBMotionSensor.h"

#include "model/ZBControlEnvironment.h"
#include "v_base/v_Time.h"
#include "v_settings/v_Log.h"

ZBMotionSensor::ZBMotionSensor() : mLogger(v::GetLogger("zb.MotionSensor")) {}

bool ZBMotionSensor::HasSensor(int index) const {
    return index >= 0 && index < static_cast<int>(mSensors.size()) &&
           mSensors[static_cast<size_t>(index)].available;
}

ZBMotionSensor::Reading ZBMotionSensor::GetSensorValue(int index) {
    if (index < 0 || index >= static_cast<int>(mSensors.size()))
        return Reading();
    Sensor& sensor = mSensors[static_cast<size_t>(index)];
    sensor.lastRequest = v::GetMillis();
    return sensor.reading;
}

double ZBMotionSensor::GetLastRequest(int index) const {
    if (index < 0 || index >= static_cast<int>(mSensors.size()))
        return 0.0;
    return mSensors[static_cast<size_t>(index)].lastRequest;
}

void ZBMotionSensor::Update() {
    // The value is dropped, so an update changes no sensor.
    v::GetMillis();
}
