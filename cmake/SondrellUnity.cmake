# Batched compiles of a target's files (sondrell_unity, called for every target of the project).

# Files batched apart from the other files of their target, because a name of theirs with internal
# linkage (a helper in an anonymous namespace, a static constant) is also one of another file of the
# target: in one compile the second definition is refused. The files of one target on one of the sets
# below compile together, in batches of their own (each set was tried so, its files in the target's
# order); those on the last list compile alone. Renaming one of the two names takes a file off them;
# the two files left alone each define a benchmark function of the same name as another file's,
# and a benchmark is listed and compared by its function's name.
set(SONDRELL_UNITY_SET_1
  src/panels/ZBEditorPanelControl.cpp
  src/panels/ZBMappingLocalView.cpp
  src/panels/ZBMessageHeaderRows.cpp
  src/views/ZBInfoTextView.cpp
  src/views/dialogs/ZBDialogNetworkInterfaces.cpp
  src/views/dialogs/ZBDialogRouting.cpp
  tests/src/editor/ZBEditorCanvasDrawing_test.cpp
  tests/src/editor/ZBEditorMessages_test.cpp
  tests/src/editor/ZBEditorStructure_test.cpp
  tests/src/editor/ZBUAControlStructure_test.cpp
  tests/src/scriptapi/ZBScriptJSON_test.cpp
  tests/src/scriptapi/ZBScriptSend_test.cpp
  tests/src/surface/ZBControlRenderer_test.cpp
  tests/src/surface/ZBControlSurfaceViewPointers_test.cpp
  tests/src/surface/ZBControlSurfaceView_test.cpp
  tests/src/views/dialogs/ZBDialogRouting_test.cpp
  tests/src/views/logs/ZBRouterOut_test.cpp
  tests/v/v_events/v_Event_test.cpp
  tests/v/v_gui/text/v_GUITextAreaSearchView_test.cpp
  tests/v/v_gui/text/v_GUITextArea_test.cpp
  tests/v/v_gui/text/v_GUITextResponder_test.cpp
  tests/v/v_gui/text/v_SyntaxHighlighting_test.cpp
  tests/v/v_gui/v_GUIViewScene_test.cpp
  tests/v/v_midi/native/v_VirtualMIDI_test.cpp
  tests/v/v_render/v_ShaderResource_test.cpp
  tests/v/v_settings/v_Config_test.cpp
  v/v_graphics2d/v_Graphics2DResources.cpp
  v/v_graphics2d/v_Graphics2DStroke.cpp
  v/v_graphics2d/v_TextureUtil.cpp
  v/v_gui/v_GUIColorChooser.cpp
  v/v_gui/v_GUIDialogAbout.cpp
  v/v_gui/v_GUIPanelList.cpp
  v/v_gui/v_GUISplitView.cpp
)
set(SONDRELL_UNITY_SET_2
  src/panels/ZBEditorPanelDocument.cpp
  src/panels/ZBMappingMIDIView.cpp
  tests/src/document/ZBDocumentEnvironment_test.cpp
  tests/src/document/ZBSelection_test.cpp
  v/v_gui/v_GUIMenu.cpp
  v/v_gui/v_GUITabPanel.cpp
  v/v_gui/v_GUIView.cpp
)
set(SONDRELL_UNITY_SET_3
  src/panels/ZBEditorPanelDocumentTree.cpp
  src/panels/ZBMappingOSCView.cpp
)
set(SONDRELL_UNITY_SETS 3)
set(SONDRELL_UNITY_ALONE
  benchmarks/v/v_base/v_Text_bench.cpp
  benchmarks/v/v_render/v_RenderDevice_bench.cpp
)

# sondrell_unity(target): the target's files are compiled in batches, each batch one compile of a
# generated file that includes them in turn, so the headers they share are parsed, and the inline
# functions and templates they share are optimised and compiled, once per batch rather than once per
# file (about a third of a cold build's time). The batches are made once the folder's build file has
# been read, so that the files' own properties are known. A file stays on its own when it has
# compile settings of its own, includes headers whose macros would reach the files after it (Xlib,
# the native window handles, D-Bus, JUCE), or is on the alone list above (names that clash with
# those of other files of its target); a file on a set above is batched with its set's files of the
# target only. A batch names its files relative to the checkout (found through an
# include folder of its own), as the compiles of single files do, so a clone at another path still
# hits the compiler cache and __FILE__ reads the same. SONDRELL_UNITY=OFF compiles every file alone.
function(sondrell_unity target)
  if(SONDRELL_UNITY)
    # A deferred call reads its arguments when it runs: the target's name is written into it now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL sondrell_unity_batches [[${target}]])")
  endif()
endfunction()

function(sondrell_unity_batches target)
  get_target_property(sources ${target} SOURCES)
  set(kept "")
  # batched_0: the target's main batches; batched_<n>: the files of its set n.
  set(batched_0 "")
  set(keys 0)
  foreach(source ${sources})
    if(source MATCHES "^\\$<")
      list(APPEND kept ${source})
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set(alone OFF)
    set(key 0)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${path} NORMALIZE in_checkout)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${path} NORMALIZE in_build)
    if(NOT path MATCHES "\\.cpp$" OR NOT in_checkout OR in_build)
      set(alone ON)
    else()
      foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES OBJECT_DEPENDS
          SKIP_PRECOMPILE_HEADERS)
        get_source_file_property(value ${path} ${property})
        if(value)
          set(alone ON)
        endif()
      endforeach()
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
      if(relative IN_LIST SONDRELL_UNITY_ALONE)
        set(alone ON)
      endif()
      set(set 1)
      while(set LESS_EQUAL SONDRELL_UNITY_SETS)
        if(relative IN_LIST SONDRELL_UNITY_SET_${set})
          set(key ${set})
        endif()
        math(EXPR set "${set} + 1")
      endwhile()
      if(NOT alone)
        file(STRINGS ${path} leaking REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](X11/|GLFW/glfw3native|dbus/|juce_)")
        if(leaking)
          set(alone ON)
        endif()
      endif()
    endif()
    if(alone)
      list(APPEND kept ${source})
    else()
      list(APPEND batched_${key} ${path})
      list(APPEND keys ${key})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES keys)
  set(unity_files "")
  set(index 0)
  foreach(key ${keys})
    set(batched ${batched_${key}})
    list(LENGTH batched count)
    while(count GREATER 1)
      set(text "// Generated by sondrell_unity: one compile for the files below.\n")
      set(taken 0)
      while(batched AND taken LESS SONDRELL_UNITY_BATCH)
        list(POP_FRONT batched path)
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
        string(APPEND text "#include \"${relative}\"\n")
        math(EXPR taken "${taken} + 1")
      endwhile()
      set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/unity_${index}.cpp)
      # Written only when its text changed, so configuring again recompiles nothing.
      file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
      list(APPEND unity_files ${out})
      math(EXPR index "${index} + 1")
      list(LENGTH batched count)
    endwhile()
    # A last file without company compiles alone.
    list(APPEND kept ${batched})
  endforeach()
  set_source_files_properties(${unity_files} PROPERTIES INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR})
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${unity_files})
endfunction()
