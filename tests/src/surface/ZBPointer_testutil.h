#pragma once

// Pointer samples, controls and script probes for the pointer tests of the control surface.

#include "document/ZBControl_testutil.h"
#include "lua/ZBLua.h"
#include "model/ZBControl.h"
#include "model/ZBScript.h"
#include "v_base/v_Time.h"
#include "v_display/v_Pointer.h"

#include <gtest/gtest.h>

#include <string>

namespace pointertest {

using Rect = v::Rectangle<float>;

inline v::Pointer Sample(int id, float x, float y, int phase, double time = 0.0, int clicks = 1) {
    v::Pointer sample;
    sample.id = id;
    sample.x = x;
    sample.y = y;
    sample.phase = phase;
    sample.time = time;
    sample.clickCount = clicks;
    return sample;
}

inline ZBControl::Ptr Make(ZBControlType::Type type, const Rect& frame) {
    ZBControl::Ptr control(new ZBControl(type, Rect(0, 0, 50, 50), v::ColorRGBA(1, 1, 1, 1)));
    // Written as a property, so sizes below a control's minimum stay as given.
    control->SetProperty("frame", frame);
    return control;
}

inline ZBControl::Ptr Add(ZBControl::Ptr parent, ZBControlType::Type type, const Rect& frame) {
    ZBControl::Ptr control = Make(type, frame);
    parent->AddChild(control);
    return control;
}

inline void LoadScript(ZBControl& control, const std::string& source) {
    ZBScript& script = control.GetScriptRuntime();
    script.SetSource(source);
    script.Compile(true);
    ASSERT_TRUE(script.IsLoaded());
    ASSERT_EQ(script.GetErrorStatus(), -1) << script.GetErrorText();
}

// tostring of an expression evaluated in the control's script, or "error: " and the message.
inline std::string Eval(ZBControl& control, const std::string& expression) {
    ZBScript& script = control.GetScriptRuntime();
    std::string result;
    std::string message;
    ZBScriptScope scope(&script);
    ZBLua::Protect(script.GetLuaState(), [&](lua_State* S) {
        int status = ZBLua::Load(S, "return tostring(" + expression + ")");
        if (status == 0)
            status = ZBLua::PCall(S, 0, 1);
        if (status != 0)
            message = "error: " + ZBLua::ToText(S, -1);
        else
            result = ZBLua::ToText(S, -1);
        lua_pop(S, 1);
    });
    return message.empty() ? result : message;
}

// The framework clock, set by the test while the object lives.
class ScopedClock {
public:
    ScopedClock() : mPrevious(v::SetMicrosSource(&Now)) { Set(1000.0); }
    ~ScopedClock() { v::SetMicrosSource(mPrevious); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
    static void Set(double millis) { Micros() = millis * 1000.0; }

private:
    static double& Micros() {
        static double micros = 0.0;
        return micros;
    }
    static double Now() { return Micros(); }
    v::MicrosSource mPrevious;
};

} // namespace pointertest
