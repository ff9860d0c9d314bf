#pragma once

// The application's context as a view reaches it, built per fixture: one object that is both the
// editor host and the document environment, as the application's is. A view is handed it, or a
// window's GUI carries it (v::GUI::SetContext) for the views it shows. Nothing is installed.

#include "document/ZBTestEnvironment_testutil.h"
#include "editor/ZBEditorHost.h"
#include "routing/ZBLocalLogSink.h"
#include "scriptapi/ZBScriptAPI.h"
#include "v_settings/v_Notification.h"

#include <functional>
#include <string>
#include <vector>

namespace editortest {

// The environment of ZBTestEnvironment (a settings store announcing on the context's own queue,
// the active document and the mode it is given), where the context also posts the commands of
// the views. It records what the commands would show: the errors and the side panel's refreshes.
// The main GUI is the one a test sets, none by default. As the application's, its documents' scripts
// get the script API; they and their routers write to the log pages a test gives it (none by
// default), and the log view it opens is the one openLog answers (none without it).
class TestContext : public ZBTestEnvironment, public ZBEditorHost, public ZBLocalLogSource {
public:
    explicit TestContext(ZBDocument* activeDocument = nullptr, bool editorShown = true)
        : ZBTestEnvironment(activeDocument, editorShown),
          ZBEditorHost(static_cast<const ZBDocumentEnvironment&>(*this)) {}

    void ShowErrorDialog(const std::string& text) override { errors.push_back(text); }
    void RefreshPanel() override { ++refreshes; }
    v::GUI* GetMainGUI() override { return gui; }
    void PostNotification(v::Notification* notification) override {
        if (notification != nullptr)
            Queue().Post(notification);
    }

    ZBScriptAPIBinder GetScriptAPI() const override { return &ZBBindScriptAPI; }
    ZBScriptLogSink* GetScriptLog() const override { return scriptLog; }
    ZBLocalLogSink* GetLocalLog() const override { return localLog; }
    v::GUIView* OpenLogView() override { return openLog ? openLog() : nullptr; }

    std::vector<std::string> errors;
    int refreshes = 0;
    v::GUI* gui = nullptr;
    ZBScriptLogSink* scriptLog = nullptr;
    ZBLocalLogSink* localLog = nullptr;
    std::function<v::GUIView*()> openLog;
};

} // namespace editortest
