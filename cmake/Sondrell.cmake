# Common settings for the project's own targets.

function(sondrell_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(SONDRELL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PUBLIC
    SONDRELL_PRODUCT_NAME="${SONDRELL_PRODUCT_NAME}"
    SONDRELL_VERSION="${PROJECT_VERSION}"
    SONDRELL_ANALYTICS_APP_KEY="${SONDRELL_ANALYTICS_APP_KEY}")
endfunction()

# The headers that most files of every target include. A precompiled header must be built with
# its target's own flags, so each target parses them once for itself rather than once per file.
set(SONDRELL_PCH_COMMON <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <map> <memory> <mutex>
  <string> <unordered_map> <utility> <vector> <Poco/Format.h> <Poco/Logger.h>)
# The test and benchmark frameworks.
set(SONDRELL_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h>)
set(SONDRELL_PCH_BENCHMARKS <benchmark/benchmark.h>)

# Our own headers keep their warnings when they come through the precompiled header: it is not
# marked a system header.
set(CMAKE_PCH_PROLOGUE "")
if(SONDRELL_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Without file times in it, a precompiled header made again from the same files is the same file,
  # and the compiler cache can serve the objects that use it.
  list(APPEND CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH -Xclang -fno-pch-timestamp)
endif()

# sondrell_precompile(target [HEADER...]): the common headers and the given ones (the target's own, or
# those of what it links) go into the target's precompiled header; its files then see them as if each
# had included them first. Dependants read the list through sondrell_precompile_for. A target of
# fewer than four files gains nothing from it and is built without.
function(sondrell_precompile target)
  set_property(TARGET ${target} PROPERTY SONDRELL_PCH_HEADERS ${ARGN})
  get_target_property(type ${target} TYPE)
  if(NOT SONDRELL_PCH OR type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count GREATER_EQUAL 4)
    target_precompile_headers(${target} PRIVATE ${SONDRELL_PCH_COMMON} ${ARGN})
  endif()
endfunction()

# sondrell_precompile_for(target LIBS lib... [HEADERS header...]): the precompiled header of a target
# built on the given libraries: their headers and the given ones.
function(sondrell_precompile_for target)
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS" ${ARGN})
  set(headers "")
  foreach(lib ${ARG_LIBS})
    if(TARGET ${lib})
      get_target_property(lib_headers ${lib} SONDRELL_PCH_HEADERS)
      if(lib_headers)
        list(APPEND headers ${lib_headers})
      endif()
    endif()
  endforeach()
  list(APPEND headers ${ARG_HEADERS})
  list(REMOVE_DUPLICATES headers)
  sondrell_precompile(${target} ${headers})
endfunction()

# Tests and benchmarks are not fuzzed: their own code goes without the fuzzers' coverage, which only
# the libraries they link need.
function(sondrell_without_fuzz_coverage target)
  if(SONDRELL_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()

# sondrell_test_code(target LIBS lib...): how test code is compiled, in a test binary or in test
# objects that binaries share: against the given libraries and the test frameworks, seeing the
# tests' shared helpers and the checkout's path (only tests know it, so library objects do not
# depend on where it lies).
function(sondrell_test_code target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  sondrell_target_defaults(${target})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/src)
  target_compile_definitions(${target} PRIVATE SONDRELL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  sondrell_without_fuzz_coverage(${target})
  # The code under test keeps the build's optimisation; the tests' own code is not optimised, which
  # compiles it in half the time (its assertion macros and fixtures are most of the build).
  target_compile_options(${target} PRIVATE -O0)
  sondrell_precompile_for(${target} LIBS ${ARG_LIBS} HEADERS ${SONDRELL_PCH_TESTS})
endfunction()

# One test executable per folder of tests: every *_test.cpp in the given folders, linked with the
# given libraries only. Tests are discovered when ctest runs, so a build does not run them. OWN_X
# marks a binary all of whose tests need the X server to themselves; PREFIX goes before the names
# of its tests (a binary that runs another's tests once more names them with a prefix of its own).
# SOURCES adds files (or objects) beside those of the folders. ISOLATED names the suites whose
# tests check what a fresh process holds: each of their tests runs in a process of its own. ONLY,
# when given, keeps only the test files of those names.
function(sondrell_add_tests name)
  cmake_parse_arguments(ARG "OWN_X" "PREFIX" "DIRS;SOURCES;LIBS;ISOLATED;ONLY" ${ARGN})
  set(test_sources ${ARG_SOURCES})
  foreach(dir ${ARG_DIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    list(APPEND test_sources ${dir_sources})
  endforeach()
  if(ARG_ONLY)
    list(JOIN ARG_ONLY "|" only)
    string(REPLACE "." "\\." only "${only}")
    list(FILTER test_sources INCLUDE REGEX "/(${only})$")
  endif()
  if(NOT test_sources)
    return()
  endif()
  add_executable(${name} ${test_sources})
  sondrell_test_code(${name} LIBS ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE GTest::gtest_main)
  # CTest starts the binary once per test, about two thousand times a run: as a fixed-address
  # executable it starts without applying a million and a half relocations each time, a quarter of
  # the start-up time under the sanitizers.
  target_link_options(${name} PRIVATE -no-pie)
  # Tests that send X input need the X server to themselves: every test of an OWN_X binary, and in
  # the others each test whose name holds "RealX" (the X input helper of the tests fails any other
  # that sends it). They carry the label own_x, and each runs on an X server of its own
  # (scripts/own_x_server.sh), apart from the other tests' windows. CTest runs the binary once per
  # test suite (see SondrellSuitesAddTests.cmake), listing the suites when it runs, as the binary
  # may be newer than the last list.
  set(own_x OFF)
  if(ARG_OWN_X)
    set(own_x ON)
  endif()
  set(exe ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS [==[${exe}]==])\n"
    "  if(NOT EXISTS [==[${list_file}]==] OR NOT [==[${list_file}]==] IS_NEWER_THAN [==[${exe}]==] OR\n"
    "     NOT [==[${list_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    include([==[${PROJECT_SOURCE_DIR}/cmake/SondrellSuitesAddTests.cmake]==])\n"
    "    sondrell_suites_add_tests(EXECUTABLE [==[${exe}]==] PREFIX [==[${ARG_PREFIX}]==] OWN_X ${own_x}\n"
    "      CTEST_FILE [==[${list_file}]==] WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
    "      ISOLATED ${ARG_ISOLATED}\n"
    "      PROPERTIES ENVIRONMENT [==[SONDRELL_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data]==])\n"
    "  endif()\n"
    "  include([==[${list_file}]==])\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Embeds whole files in a target through an assembler stub: each SYMBOL=path pair becomes the
# read-only bytes SYMBOL .. SYMBOL_end (C linkage), rebuilt when the file changes.
function(sondrell_incbin target stub)
  set(text "// Generated by sondrell_incbin: the bytes of whole files, embedded by the assembler.\n")
  set(files "")
  foreach(pair ${ARGN})
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 symbol)
    list(GET parts 1 path)
    list(APPEND files ${path})
    string(APPEND text "__asm__(\".section .rodata\\n\"\n"
      "        \".global ${symbol}\\n.hidden ${symbol}\\n.balign 16\\n${symbol}:\\n\"\n"
      "        \".incbin \\\"${path}\\\"\\n\"\n"
      "        \".global ${symbol}_end\\n.hidden ${symbol}_end\\n${symbol}_end:\\n.byte 0\\n.previous\\n\");\n")
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${stub}.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}")
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS "${files}")
  target_sources(${target} PRIVATE ${out})
endfunction()
