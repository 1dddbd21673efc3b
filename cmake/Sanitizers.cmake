# Two sanitizer builds: AddressSanitizer with UndefinedBehaviorSanitizer
# (TOLVANE_SANITIZE, the whole project), and ThreadSanitizer
# (TOLVANE_SANITIZE_THREAD, for the tests of the threads that write pages
# and of writers meeting on one file; `make test-tsan`). The two cannot share
# a build.
option(TOLVANE_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
if(TOLVANE_SANITIZE AND TOLVANE_SANITIZE_THREAD)
  message(FATAL_ERROR "TOLVANE_SANITIZE and TOLVANE_SANITIZE_THREAD need separate builds")
endif()
if(TOLVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TOLVANE_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
endif()
# Sanitizer builds are Debug builds (assertions and the debug checks on) but
# optimised a little, as is usual for them: -O1 runs the engine's tests
# about five times faster than -O0, and with frame pointers and without tail calls the sanitizers'
# stack traces stay whole. These options come after the build
# type's own flags, so -O1 wins over Debug's default of none.
if(TOLVANE_SANITIZE OR TOLVANE_SANITIZE_THREAD)
  add_compile_options(-O1 -g -fno-omit-frame-pointer -fno-optimize-sibling-calls)
endif()

# With the fuzzers on, all our code carries libFuzzer's coverage
# instrumentation, so the fuzzers see into the libraries they call.
if(TOLVANE_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(TOLVANE_FUZZ_SECONDS 600 CACHE STRING "Seconds per target for the long fuzz runs")
if(TOLVANE_FUZZ)
  add_custom_target(fuzz)
endif()

# libFuzzer targets: built only with clang and TOLVANE_FUZZ=ON.
function(tolvane_fuzzer name)
  if(NOT TOLVANE_FUZZ)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TOLVANE_FUZZ needs clang")
  endif()
  cmake_parse_arguments(F "" "RUNS" "SOURCES;LIBS;CORPUS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 3000)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  # A short smoke run from the seed corpus; new inputs go to a scratch folder of
  # the build, never into the seed folders of the source tree. The seed and run
  # count are fixed so that a run here repeats exactly on another machine
  # (RUNS is set low enough for a slow target to finish well before the time
  # limit, which is only a backstop); longer runs with fresh seeds are for
  # `make fuzz`.
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${work})
  add_test(NAME fuzz_smoke_${name}
           COMMAND ${name} -seed=1 -runs=${F_RUNS} -max_total_time=90 -max_len=65536 -timeout=5 ${work} ${F_CORPUS})
  set_tests_properties(fuzz_smoke_${name} PROPERTIES LABELS fuzz TIMEOUT 120)
  # The long run behind `make fuzz`: a fresh seed each time; a finding is
  # written to fuzz-findings/ in the build folder and fails the target.
  set(findings ${CMAKE_BINARY_DIR}/fuzz-findings)
  add_custom_target(fuzz_${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${findings}
    COMMAND ${name} -max_total_time=${TOLVANE_FUZZ_SECONDS} -max_len=65536 -timeout=5
            -artifact_prefix=${findings}/ ${work} ${F_CORPUS}
    DEPENDS ${name} USES_TERMINAL)
  add_dependencies(fuzz fuzz_${name})
endfunction()
