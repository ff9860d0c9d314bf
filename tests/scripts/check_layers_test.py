#!/usr/bin/env python3
"""The layering check on scratch trees: a copy of the checkout's build files and sources with one
file planted or one line changed, which the check must refuse with the line given here.

Usage: tests/scripts/check_layers_test.py CASE    (exit status 0 when the check does as the case says)
"""

import os
import shutil
import subprocess
import sys
import tempfile

CHECKOUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CHECKER = os.path.join(CHECKOUT, "scripts", "check_layers.py")
# What the check reads: the build files and the sources they list.
COPIED = ("CMakeLists.txt", "cmake", "src", "v", "tests", "app", "benchmarks", "fuzz")
SKIPPED = shutil.ignore_patterns("build", "data", "corpus", "*.png", "*.xml", "*.json")

# Each case: files to plant (path -> text), lines to change (path -> (old, new)) and the line the
# check must print (None: the check must pass).
CASES = {
    "RelativeUpwardInclude": (
        {"src/model/ZBScratch.cpp": '#include "../shell/Zub.h"\n'}, {},
        'src/model/ZBScratch.cpp: includes "../shell/Zub.h" (src/shell/Zub.h, of zb_shell), '
        "which zb_model does not link"),
    "ModelIncludesShell": (
        {"src/model/ZBScratch.h": '#pragma once\n#include "shell/Zub.h"\n'}, {},
        'src/model/ZBScratch.h: includes "shell/Zub.h" (src/shell/Zub.h, of zb_shell), '
        "which zb_model does not link"),
    "FrameworkIncludesToolkit": (
        {"v/v_app/v_Scratch.cpp": '#include "v_gui/v_GUILabel.h"\n'}, {},
        'v/v_app/v_Scratch.cpp: includes "v_gui/v_GUILabel.h" (v/v_gui/v_GUILabel.h, of v_gui), '
        "which v_app does not link"),
    # The framework's folders are layers as src's are: v/layers.txt gives their order.
    "FrameworkIncludesLaterFolder": (
        {"v/v_base/v_Scratch.cpp": '#include "v_settings/v_Log.h"\n'}, {},
        'v/v_base/v_Scratch.cpp: includes "v_settings/v_Log.h" (v/v_settings/v_Log.h, of v_settings), '
        "which v_base does not link"),
    "FrameworkNativeIncludesLaterFolder": (
        {"v/v_audio/native/v_Scratch.cpp": '#include "v_midi/v_MIDI.h"\n'}, {},
        'v/v_audio/native/v_Scratch.cpp: includes "v_midi/v_MIDI.h" (v/v_midi/v_MIDI.h, of v_midi), '
        "which v_audio does not link"),
    "FrameworkLayerOrderReadFromTheLayerFile": (
        {}, {"v/layers.txt": ("v_app\nv_zeroconf\n", "v_zeroconf\nv_app\n")},
        'v/v_zeroconf/v_ZeroConf.cpp: includes "v_app/v_App.h" (v/v_app/v_App.h, of v_app), '
        "which v_zeroconf does not link"),
    "FrameworkUnlistedFolder": (
        {"v/v_scratch/v_Scratch.cpp": '#include "v_base/v_Text.h"\n'}, {},
        "v/v_scratch: folder is not a layer of v/layers.txt"),
    "FrameworkLayerWithoutLibrary": (
        {}, {"v/layers.txt": ("v_base\n", "v_base\nv_scratch\n")},
        "v/layers.txt: layer v_scratch has no library"),
    "LayerIncludesToolkitUndeclared": (
        {"src/document/ZBScratch.cpp": '#include "v_gui/v_GUITextView.h"\n'}, {},
        'src/document/ZBScratch.cpp: includes "v_gui/v_GUITextView.h" (v/v_gui/v_GUITextView.h, '
        "of v_gui), which zb_document does not link"),
    "LinkListReadFromTheBuildFiles": (
        {}, {"src/CMakeLists.txt": ("target_link_libraries(zb_surface PUBLIC v_graphics2d v_gui)",
                                    "target_link_libraries(zb_surface PUBLIC v_graphics2d)")},
        'src/surface/ZBControlSurfaceView.h: includes "v_gui/v_GUIView.h" (v/v_gui/v_GUIView.h, '
        "of v_gui), which zb_surface does not link"),
    "LayerOrderReadFromTheLayerFile": (
        {}, {"src/layers.txt": ("surface\neditor\n", "editor\nsurface\n")},
        'src/editor/ZBEditorControlSurfaceViewInput.cpp: includes "surface/ZBControlSurfaceView.h" '
        "(src/surface/ZBControlSurfaceView.h, of zb_surface), which zb_editor does not link"),
    "UnlistedFolder": (
        {"src/scratch/ZBScratch.cpp": '#include "model/ZBControl.h"\n'}, {},
        "src/scratch: folder is not a layer of src/layers.txt"),
    "PlatformBackEnd": (
        {"src/connections/ZBScratch.cpp": '#include "v_midi/native/v_MIDI_LOOPBACK.h"\n'}, {},
        'src/connections/ZBScratch.cpp: includes the platform back end "v_midi/native/v_MIDI_LOOPBACK.h", '
        "private to the framework and the composition root"),
    "ApplicationObjectBelowTheShell": (
        {"src/routing/ZBScratch.cpp": '#include "v_app/v_App.h"\n\n// Not v::App::GetInstance() here.\n'
                                      "void Scratch() {\n    v::App::GetInstance()->Quit();\n}\n"}, {},
        "src/routing/ZBScratch.cpp:5: asks for the application object (v::App::GetInstance()), "
        "which only the shell may"),
    "RetiredSlotBelowTheShell": (
        {"src/panels/ZBScratch.cpp": '#include "editor/ZBEditorHost.h"\n\n'
                                     "void Scratch() {\n    ZBEditorHost::Get().RefreshPanel();\n}\n"}, {},
        "src/panels/ZBScratch.cpp:4: reaches the editor host through its process-wide slot "
        "(ZBEditorHost::Get), which this layer no longer may"),
    "RetiredSlotInTheEditor": (
        {"src/editor/ZBScratch.cpp": '#include "editor/ZBEditorHost.h"\n\n'
                                     "ZBEditorHost& Scratch() {\n    return ZBEditorHost::Get();\n}\n"}, {},
        "src/editor/ZBScratch.cpp:4: reaches the editor host through its process-wide slot "
        "(ZBEditorHost::Get), which this layer no longer may"),
    "RetiredEnvironmentGet": (
        {"src/routing/ZBScratch.cpp": '#include "model/ZBControlEnvironment.h"\n\n'
                                      "bool Scratch() {\n    return ZBControlEnvironment::Get().IsLoading();\n}\n"}, {},
        "src/routing/ZBScratch.cpp:4: reaches the application's environment through its process-wide slot "
        "(ZBControlEnvironment::Get), which this layer no longer may"),
    # The slot brought back where it was defined is refused as its calls are.
    "RetiredEnvironmentInstall": (
        {"src/model/ZBScratch.cpp": '#include "model/ZBControlEnvironment.h"\n\n'
                                    "void ZBControlEnvironment::Install(const ZBControlEnvironment* environment) {\n"
                                    "    (void)environment;\n}\n"}, {},
        "src/model/ZBScratch.cpp:3: reaches the application's environment through its process-wide slot "
        "(ZBControlEnvironment::Install), which this layer no longer may"),
    "RetiredActiveDocument": (
        {"src/views/ZBScratch.cpp": '#include "document/ZBDocumentEnvironment.h"\n\n'
                                    "ZBDocument* Scratch() {\n    return ZBDocumentEnvironment::GetActive();\n}\n"}, {},
        "src/views/ZBScratch.cpp:4: reaches the active document through its process-wide slot "
        "(ZBDocumentEnvironment::GetActive), which this layer no longer may"),
    "RetiredSingletonInTheSurface": (
        {"src/surface/ZBScratch.cpp": '#include "surface/ZBControlPointerHandler.h"\n\n'
                                      "void Scratch() {\n    ZBControlPointerHandler::GetInstance().SetPlayView(nullptr);\n}\n"},
        {},
        "src/surface/ZBScratch.cpp:4: reaches the pointer handler through its process-wide slot "
        "(ZBControlPointerHandler::GetInstance), which this layer no longer may"),
    # A loader object brought back where it was defined, and the alerts slot called.
    "RetiredLoaderDefinition": (
        {"src/files/ZBScratch.cpp": '#include "files/ZBDocumentLoader.h"\n\n'
                                    "ZBDocumentLoader& ZBDocumentLoader::GetInstance() {\n"
                                    "    static ZBDocumentLoader loader;\n    return loader;\n}\n"}, {},
        "src/files/ZBScratch.cpp:3: reaches a document loader through its process-wide slot "
        "(ZBDocumentLoader::GetInstance), which this layer no longer may"),
    "RetiredLoaderAlerts": (
        {"src/panels/ZBScratch.cpp": '#include "files/ZBDocumentLoader.h"\n\n'
                                     "void Scratch() {\n    ZBDocumentLoader::InstallAlerts(nullptr);\n}\n"}, {},
        "src/panels/ZBScratch.cpp:4: reaches the document loader's alerts through its process-wide slot "
        "(ZBDocumentLoader::InstallAlerts), which this layer no longer may"),
    # The message menus' slot called where it was.
    "RetiredMessageMenusInThePanels": (
        {"src/panels/ZBScratch.cpp": '#include "panels/ZBMessageMenus.h"\n\n'
                                     "void Scratch() {\n    ZBMessageMenus::Install(nullptr, nullptr);\n}\n"}, {},
        "src/panels/ZBScratch.cpp:4: reaches the message menus through its process-wide slot "
        "(ZBMessageMenus::Install), which this layer no longer may"),
    # The pointer source's slot brought back where it was defined.
    "RetiredPointerSourceInTheScriptAPI": (
        {"src/scriptapi/ZBScratch.cpp": '#include "scriptapi/ZBPointerSource.h"\n\n'
                                        "const ZBPointerSource* ZBPointerSource::Get() {\n    return nullptr;\n}\n"},
        {},
        "src/scriptapi/ZBScratch.cpp:3: reaches the pointer source through its process-wide slot "
        "(ZBPointerSource::Get), which this layer no longer may"),
    "RetiredLogPageInTheViews": (
        {"src/views/ZBScratch.cpp": '#include "views/logs/ZBScriptLogView.h"\n\n'
                                    "void Scratch(ZBScriptLogView* page) {\n    ZBScriptLogView::SetOpen(page);\n}\n"},
        {},
        "src/views/ZBScratch.cpp:4: reaches the open log view's pages through its process-wide slot "
        "(ZBScriptLogView::SetOpen), which this layer no longer may"),
    "AngleBracketInclude": (
        {"src/model/ZBScratch.cpp": "#include <vector>\n#include <editor/ZBEditorView.h>\n"}, {},
        "src/model/ZBScratch.cpp: includes <editor/ZBEditorView.h> (src/editor/ZBEditorView.h, "
        "of zb_editor), which zb_model does not link"),
    "UnownedFolder": (
        {"src/model/detail/ZBScratch.h": '#pragma once\n#include "editor/ZBEditorView.h"\n'}, {},
        'src/model/detail/ZBScratch.h: includes "editor/ZBEditorView.h" (src/editor/ZBEditorView.h, '
        "of zb_editor), which zb_model does not link"),
    # System and dependency headers in angle brackets are none of ours: the check passes.
    "SystemHeaders": (
        {"src/model/ZBScratch.cpp": "#include <vector>\n#include <GLFW/glfw3.h>\n#include <epoxy/gl.h>\n"
                                    "#include <gtest/gtest.h>\n#include <lua.hpp>\n"}, {},
        None),
    "BackEndBelowTheProgram": (
        {"src/lua/ZBScratch.cpp": '#include "v_renderer_dx9/d3d9/v_D3D9.h"\n'}, {},
        'src/lua/ZBScratch.cpp: includes "v_renderer_dx9/d3d9/v_D3D9.h" (v/v_renderer_dx9/d3d9/v_D3D9.h, '
        "of v_d3d9), which zb_lua does not link"),
    # A file no target owns or builds fails wherever it lies: directly in src/, in a new top-level
    # folder, or a test source the test binaries do not take.
    "HeaderDirectlyInSrc": (
        {"src/ZBScratch.h": '#pragma once\n#include "shell/Zub.h"\n'}, {},
        "src/ZBScratch.h: no target owns this file"),
    "NewTopLevelFolder": (
        {"extra/ZBScratch.cpp": '#include "model/ZBControl.h"\n'}, {},
        "extra/ZBScratch.cpp: no target builds this file"),
    "TestSourceNoBinaryTakes": (
        {"tests/src/model/ZBScratch.cpp": '#include "model/ZBControl.h"\n'}, {},
        "tests/src/model/ZBScratch.cpp: no target builds this file"),
    # Lifetimes by hand: a reference released, a handler removed, in any layer including the shell.
    "ReleaseByHand": (
        {"src/panels/ZBScratch.cpp": '#include "v_gui/v_GUILabel.h"\n\n'
                                     "void Scratch(v::GUIView& parent) {\n    auto* label = new v::GUILabel();\n"
                                     "    parent.AddView(label);\n    label->Release();\n}\n"}, {},
        "src/panels/ZBScratch.cpp:6: releases a reference by hand (Release()); let the parent own the view "
        "(Add) or hold it in a RefPtr"),
    "RemoveHandlerByHand": (
        {"src/shell/ZBScratch.cpp": '#include "v_events/v_Event.h"\n\n'
                                    "struct Scratch {\n    bool On(void*, int&) { return false; }\n"
                                    "    void Detach(v::Event<int>& event) {\n"
                                    "        event.RemoveHandler(v::EventHandler<Scratch, int>(this, &Scratch::On));\n"
                                    "    }\n};\n"}, {},
        "src/shell/ZBScratch.cpp:6: removes a handler by hand (RemoveHandler); hold the Subscription that "
        "Connect answers"),
    "TestCode": (
        {"src/editor/ZBScratch.cpp": '#include "document/ZBControl_testutil.h"\n'}, {},
        'src/editor/ZBScratch.cpp: includes test code "document/ZBControl_testutil.h"'),
}


def run(case):
    planted, changed, expected = CASES[case]
    with tempfile.TemporaryDirectory(prefix="layers-") as scratch:
        for name in COPIED:
            source = os.path.join(CHECKOUT, name)
            if os.path.isdir(source):
                shutil.copytree(source, os.path.join(scratch, name), ignore=SKIPPED)
            else:
                shutil.copy(source, scratch)
        for path, text in planted.items():
            os.makedirs(os.path.dirname(os.path.join(scratch, path)), exist_ok=True)
            with open(os.path.join(scratch, path), "w", encoding="utf-8") as handle:
                handle.write(text)
        for path, (old, new) in changed.items():
            with open(os.path.join(scratch, path), encoding="utf-8") as handle:
                text = handle.read()
            if old not in text:
                print(f"{case}: {path} no longer holds {old!r}; update the case")
                return 1
            with open(os.path.join(scratch, path), "w", encoding="utf-8") as handle:
                handle.write(text.replace(old, new))
        result = subprocess.run([sys.executable, CHECKER, scratch], capture_output=True, text=True)
    return judge(case, result, expected, "layering")


def judge(case, result, expected, prefix):
    """0 when a check's run did as the case says: passed when nothing is expected, else failed with
    exit status 1 and the expected line after the check's prefix."""
    lines = result.stderr.splitlines()
    if expected is None:
        if result.returncode != 0:
            print(f"{case}: expected the check to pass, got exit status {result.returncode} and\n"
                  f"{result.stderr}")
            return 1
        print(f"{case}: passed")
        return 0
    if result.returncode != 1 or f"{prefix}: {expected}" not in lines:
        print(f"{case}: expected exit status 1 and the line\n  {prefix}: {expected}\n"
              f"got exit status {result.returncode} and\n{result.stderr}")
        return 1
    print(f"{case}: refused with: {expected}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        print(f"usage: {sys.argv[0]} {'|'.join(CASES)}", file=sys.stderr)
        sys.exit(2)
    sys.exit(run(sys.argv[1]))
