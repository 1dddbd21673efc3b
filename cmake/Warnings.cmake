# Warnings are errors in our own code; third-party headers come in as system headers.
function(tolvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter)
endfunction()
