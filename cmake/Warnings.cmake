# Warnings are errors in our own code; third-party headers come in as system headers.
# GCC 12's flow-based buffer warnings fire on standard-library code inlined at
# -O2 (known false positives); they stay warnings, not errors.
function(tolvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE
        -Wno-error=stringop-overread -Wno-error=stringop-overflow -Wno-error=array-bounds
        -Wno-error=format-truncation -Wno-error=restrict)
  endif()
endfunction()
