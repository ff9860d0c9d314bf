# The seconds each CTest test took in a run pinned to two busy cores (tests/test_costs.txt), read
# when the tests are listed. CTest starts the costliest test first, so that a long one does not end
# a parallel run alone on one core; its own times (Testing/Temporary/CTestCostData.txt) count only
# for tests without a cost, and a fresh clone has none. scripts/test_costs.py writes the table from
# such a run.
get_filename_component(SONDRELL_TEST_COSTS "${CMAKE_CURRENT_LIST_DIR}/../tests/test_costs.txt" ABSOLUTE)

# sondrell_test_cost(name fallback out): the test's seconds in the table, or the fallback for a test
# it does not list yet (a new one), as a whole number of at least one.
function(sondrell_test_cost name fallback out)
  get_property(read GLOBAL PROPERTY SONDRELL_TEST_COSTS_READ)
  if(NOT read)
    file(READ "${SONDRELL_TEST_COSTS}" text)
    string(REGEX MATCHALL "[^\n]+" lines "${text}")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ #]+) +([0-9]+)$")
        set_property(GLOBAL PROPERTY "SONDRELL_TEST_COST_${CMAKE_MATCH_1}" ${CMAKE_MATCH_2})
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY SONDRELL_TEST_COSTS_READ ON)
  endif()
  get_property(cost GLOBAL PROPERTY "SONDRELL_TEST_COST_${name}")
  if("${cost}" STREQUAL "")
    set(cost ${fallback})
  endif()
  if(cost LESS 1)
    set(cost 1)
  endif()
  set(${out} ${cost} PARENT_SCOPE)
endfunction()
