# Run by CTest (through the include file that sondrell_add_tests writes) whenever a test binary is
# newer than its list: asks the binary for its tests and writes one CTest test per test suite, so a
# run starts each binary once per suite rather than once per test. Tests whose name holds "RealX"
# send X input: they form a test of their own per suite, labelled own_x. The suites named ISOLATED
# check what a fresh process holds: each of their tests runs in a process of its own. The own_x
# tests run on a virtual X server each (scripts/own_x_server.sh), so they may run side by side.
#
# sondrell_suites_add_tests(EXECUTABLE path PREFIX text OWN_X ON|OFF CTEST_FILE path
#                           WORKING_DIR path ISOLATED suite... PROPERTIES key;value...)
get_filename_component(SONDRELL_OWN_X_SERVER "${CMAKE_CURRENT_LIST_DIR}/../scripts/own_x_server.sh" ABSOLUTE)
include("${CMAKE_CURRENT_LIST_DIR}/SondrellTestCosts.cmake")

function(sondrell_suites_add_tests)
  cmake_parse_arguments(ARG "" "EXECUTABLE;PREFIX;OWN_X;CTEST_FILE;WORKING_DIR" "ISOLATED;PROPERTIES" ${ARGN})
  get_filename_component(binary "${ARG_EXECUTABLE}" NAME)
  execute_process(COMMAND "${ARG_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${ARG_WORKING_DIR}" TIMEOUT 60
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${ARG_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
  endif()

  # The listing names a suite on a line of its own ("Suite." or "Prefix/Suite/0.", perhaps with a
  # "# TypeParam = ..." comment), then its tests indented by two blanks.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line ${lines})
    if(line MATCHES "^  ([^ #]+)")
      set(test "${CMAKE_MATCH_1}")
      if(suite STREQUAL "")
        continue()
      endif()
      list(APPEND tests_${suite_id} "${test}")
      if("${suite}${test}" MATCHES "RealX")
        set(has_x_${suite_id} ON)
      else()
        set(has_plain_${suite_id} ON)
      endif()
    elseif(line MATCHES "^([^ #]+)\\.")
      set(suite "${CMAKE_MATCH_1}")
      string(MAKE_C_IDENTIFIER "${suite}" suite_id)
      list(APPEND suites "${suite}")
    endif()
  endforeach()

  # CTest keeps one test of a name: a suite name that another binary uses too stops the run.
  set(script "foreach(name IN ITEMS")
  foreach(suite ${suites})
    string(APPEND script " [==[${ARG_PREFIX}${suite}]==]")
  endforeach()
  string(APPEND script ")\n"
    "  list(FIND SONDRELL_SUITE_NAMES \"\${name}\" seen)\n"
    "  if(NOT seen EQUAL -1)\n"
    "    message(FATAL_ERROR \"Two test binaries have a test suite named \${name}: rename one.\")\n"
    "  endif()\n"
    "  list(APPEND SONDRELL_SUITE_NAMES \"\${name}\")\n"
    "endforeach()\n")
  foreach(suite ${suites})
    string(MAKE_C_IDENTIFIER "${suite}" suite_id)
    # A suite's tests run one after another: its time limit grows with their number. Its cost, by
    # which CTest starts the longest first, is its time in the kept table, or a second per test for a
    # suite the table does not list yet.
    list(LENGTH tests_${suite_id} count)
    math(EXPR timeout "300 + 20 * ${count}")
    set(parts "")
    if(has_plain_${suite_id})
      list(APPEND parts plain)
    endif()
    if(has_x_${suite_id})
      list(APPEND parts x)
    endif()
    list(FIND ARG_ISOLATED "${suite}" isolated)
    if(NOT isolated EQUAL -1)
      set(parts "")
      foreach(test ${tests_${suite_id}})
        list(APPEND parts "test:${test}")
      endforeach()
    endif()
    foreach(part ${parts})
      set(name "${ARG_PREFIX}${suite}")
      set(labels "")
      set(cost ${count})
      if(part MATCHES "^test:(.*)$")
        set(cost 1)
        set(test "${CMAKE_MATCH_1}")
        set(filter "${suite}.${test}")
        string(APPEND name ".${test}")
        if(ARG_OWN_X OR "${suite}${test}" MATCHES "RealX")
          set(labels own_x)
        endif()
      elseif(part STREQUAL "plain")
        set(filter "${suite}.*-*RealX*")
        if(ARG_OWN_X)
          set(labels own_x)
        endif()
      else()
        if(suite MATCHES "RealX")
          set(filter "${suite}.*")
        else()
          set(filter "${suite}.*RealX*")
        endif()
        set(labels own_x)
        if(has_plain_${suite_id})
          string(APPEND name ".RealX")
        endif()
      endif()
      set(command "[==[${ARG_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==]")
      if(labels)
        set(command "[==[${SONDRELL_OWN_X_SERVER}]==] ${command}")
      endif()
      sondrell_test_cost("${name}" ${cost} cost)
      string(APPEND script "add_test([==[${name}]==] ${command})\n")
      # Every test also carries its binary's name as a label, by which a run can pick binaries.
      set(all_labels ${binary} ${labels})
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY "
        "[==[${ARG_WORKING_DIR}]==] TIMEOUT ${timeout} COST ${cost} LABELS [==[${all_labels}]==]")
      set(properties ${ARG_PROPERTIES})
      while(properties)
        list(POP_FRONT properties key value)
        string(APPEND script " ${key} [==[${value}]==]")
      endwhile()
      string(APPEND script ")\n")
    endforeach()
  endforeach()
  file(WRITE "${ARG_CTEST_FILE}" "${script}")
endfunction()
