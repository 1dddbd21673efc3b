# The Jet 4 engine and its tests without Qt (TOLVANE_ENGINE_ONLY): the
# configuration of the Windows cross-build (cmake/mingw-w64-x86_64.cmake),
# whose tests run under Wine. Tests that call outside programs (tolvane-cli,
# mdbtools, Node) are left out here by the test folders' own lists; the
# cross-system test (tests/jet/windows) takes their place.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

if(WIN32)
  # Windows' headers: no min/max macros; the APIs of Windows 7 and later.
  add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601)
endif()

include(${PROJECT_SOURCE_DIR}/cmake/WineRun.cmake)

add_subdirectory(src/jet)
add_subdirectory(src/regfile/template)

if(NOT TOLVANE_BUILD_TESTS)
  return()
endif()
enable_testing()

include(${PROJECT_SOURCE_DIR}/cmake/GTestFromSource.cmake)

# Where the tests find their material, as the test programs see paths:
# Wine shows this machine's root folder as drive Z:.
set(TOLVANE_SHARED_DIR "${PROJECT_SOURCE_DIR}/../shared" CACHE PATH "The shared material beside the repository (fixtures)")
get_filename_component(TOLVANE_SHARED_DIR "${TOLVANE_SHARED_DIR}" ABSOLUTE)
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(seen_from_tests "Z:")
else()
  set(seen_from_tests "")
endif()
set(engine_support ${CMAKE_BINARY_DIR}/engine-test-support)
file(GENERATE OUTPUT ${engine_support}/TestConfig.h CONTENT
"#pragma once
#define TOLVANE_FIXTURES_DIR \"${seen_from_tests}${TOLVANE_SHARED_DIR}/fixtures\"
#define TOLVANE_SOURCE_DIR \"${seen_from_tests}${PROJECT_SOURCE_DIR}\"
#define TOLVANE_BINARY_DIR \"${seen_from_tests}${PROJECT_BINARY_DIR}\"
#define TOLVANE_CLI_PATH \"\"
")
add_library(tolvane_engine_test_support STATIC
    tests/support/TestFiles.cpp tests/support/TestPaths.h tests/support/EngineTestMain.cpp)
target_include_directories(tolvane_engine_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests ${engine_support})
target_link_libraries(tolvane_engine_test_support PUBLIC tolvane_jet GTest::gtest)
tolvane_warnings(tolvane_engine_test_support)

# tolvane_test() as tests/CMakeLists.txt has it, without Qt. Each test
# program is asked for its tests when CTest runs (under Wine, once per
# program), and each test is then one run of the program.
function(tolvane_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE tolvane_engine_test_support ${T_LIBS} GTest::gtest GTest::gmock)
  tolvane_warnings(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(CMAKE_CROSSCOMPILING)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")  # each file operation is a round trip to the Wine server
  endif()
  gtest_discover_tests(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
endfunction()

foreach(dir cache check file read write windows)
  add_subdirectory(tests/jet/${dir})
endforeach()
