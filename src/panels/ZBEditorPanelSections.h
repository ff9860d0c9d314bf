#pragma once

// The side panel's sections whose rows are not built yet: the two page lists, values, messages,
// shared scripts and the control script. Each is an empty section whose Update does nothing, so the side
// panel can show, title and open them already. The script section holds the script editor that the side panel
// can show full size. Main thread only.

#include "panels/ZBEditorPanelBase.h"

class ZBScriptEditorView;

#define ZB_EMPTY_SECTION(Name)                                                                               \
    class Name : public ZBEditorPanelBase {                                                                  \
    public:                                                                                                  \
        explicit Name(ZBDocumentViewSource source) : ZBEditorPanelBase(std::move(source)) {}                 \
        void Update() override {}                                                                            \
    };
ZB_EMPTY_SECTION(ZBPanelControlPages)
ZB_EMPTY_SECTION(ZBEditorPanelValues)
ZB_EMPTY_SECTION(ZBEditorPanelMapping)
ZB_EMPTY_SECTION(ZBEditorPanelScriptInclude)
#undef ZB_EMPTY_SECTION

class ZBEditorPanelScript : public ZBEditorPanelBase {
public:
    explicit ZBEditorPanelScript(ZBDocumentViewSource source);
    void Update() override {}
    /// The script editor, a child of the section until the side panel shows it full size.
    ZBScriptEditorView* GetEditorView() const { return mEditor; }

private:
    v::GUIPart<ZBScriptEditorView> mEditor;
};
