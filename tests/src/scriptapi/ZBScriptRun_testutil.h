#pragma once

// Runs script text in the script runtime of a BOX and reads what it left in its globals. The BOX's
// root answers to an environment without an application, with the script API and this runner's
// script log, until the test hands it another.

#include "lua/ZBLua.h"
#include "model/ZBControl.h"
#include "model/ZBScript.h"
#include "model/ZBScriptLog_testutil.h"
#include "scriptapi/ZBScriptAPI_testutil.h"

#include <memory>
#include <string>
#include <vector>

namespace zbtest {

class ScriptRunner {
public:
    ScriptRunner()
        : mRoot(new ZBControl(ZBControlType::GROUP, v::Rectangle<float>(0, 0, 10, 10), v::ColorRGBA())),
          mBox(new ZBControl(ZBControlType::BOX, v::Rectangle<float>(0, 0, 10, 10), v::ColorRGBA())) {
        mBox->SetName("box");
        mRoot->AddChild(mBox);
        SetEnvironment(&mEnvironment);
    }
    ~ScriptRunner() { ZBScript::InvalidAccessAction = ZBScript::InvalidAccess::WARN; }
    // Makes the scripts' control answer to the environment (kept by the caller) from now on, with
    // this runner's log as its script log.
    template <class Base>
    void SetEnvironment(WithScriptAPI<Base>* environment) {
        environment->scriptLog = &mLog;
        mRoot->SetEnvironment(environment);
    }
    // The same with an environment the test made up whole; null: the control is in none, and its
    // scripts see neither the script API nor a log.
    void SetEnvironment(const ZBControlEnvironment* environment) { mRoot->SetEnvironment(environment); }
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Loads and runs the text in a new state; answers the error text ("" when it ran cleanly).
    std::string Run(const std::string& source) {
        mScript = std::make_unique<ZBScript>(mBox.get(), false);
        mScript->SetSource(source);
        mScript->Compile(true);
        return mScript->GetErrorText();
    }

    // The global "result" of the last run as text: strings as they are, other values through
    // tostring.
    std::string Result() {
        lua_State* L = mScript->GetLuaState();
        if (L == nullptr)
            return "<no state>";
        std::string text;
        ZBLua::Protect(L, [&](lua_State* S) {
            lua_getfield(S, LUA_GLOBALSINDEX, "tostring");
            lua_pushliteral(S, "result");
            lua_rawget(S, LUA_GLOBALSINDEX);
            lua_call(S, 1, 1);
            text = ZBLua::ToText(S, -1);
            lua_pop(S, 1);
        });
        return text;
    }

    // Runs "result = <expression>" and answers the result, or "error: <text>".
    std::string Eval(const std::string& expression) {
        const std::string error = Run("result = " + expression);
        return error.empty() ? Result() : "error: " + error;
    }

    // Script-log lines since the last call.
    std::vector<std::string> TakeLog() {
        std::vector<std::string> lines(mLog.GetLines().begin(), mLog.GetLines().end());
        mLog.Clear();
        return lines;
    }

private:
    RecordingScriptLog mLog;
    ScriptAPIEnvironment mEnvironment;
    ZBControl::Ptr mRoot;
    ZBControl::Ptr mBox;
    std::unique_ptr<ZBScript> mScript;
};

} // namespace zbtest
