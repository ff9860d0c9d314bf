# Common settings for the project's own targets.

function(sondrell_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_compile_definitions(${target} PUBLIC
    SONDRELL_PRODUCT_NAME="${SONDRELL_PRODUCT_NAME}"
    SONDRELL_VERSION="${PROJECT_VERSION}"
    SONDRELL_ANALYTICS_APP_KEY="${SONDRELL_ANALYTICS_APP_KEY}"
    SONDRELL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# One test executable per test source file; its name is the file's stem.
# Tests are discovered when ctest runs, so a build does not run them.
function(sondrell_add_tests dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(src ${test_sources})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    sondrell_target_defaults(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "SONDRELL_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
