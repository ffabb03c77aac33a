# Warnings are errors for the project's own targets.
function(pravelin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()
