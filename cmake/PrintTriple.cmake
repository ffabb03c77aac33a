# cmake -P cmake/PrintTriple.cmake prints the host target triple (for scripts).
set(CMAKE_HOST_SYSTEM_PROCESSOR ${CMAKE_HOST_SYSTEM_PROCESSOR})
if(NOT CMAKE_HOST_SYSTEM_PROCESSOR)
  execute_process(COMMAND uname -m OUTPUT_VARIABLE CMAKE_HOST_SYSTEM_PROCESSOR OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/Triple.cmake)
message("${PRAVELIN_HOST_TRIPLE}")
