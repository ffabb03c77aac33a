# Removes what `make install` installed, listed in
# <prefix>/lib/pravelin/installed-files.txt (one path a line), the versions the
# updater added beside the installed one, and refreshes the desktop's databases.
#   cmake -DMANIFEST=<prefix>/lib/pravelin/installed-files.txt -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "nada instalado: ${MANIFEST} não existe")
endif()
file(STRINGS "${MANIFEST}" files)
set(prefix "")
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
  if(file MATCHES "^(.*)/lib/pravelin/current$")
    set(prefix "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(prefix STREQUAL "")
  return()
endif()
# Every version folder, installed or added by updates.
file(REMOVE_RECURSE "${prefix}/lib/pravelin")
include("${CMAKE_CURRENT_LIST_DIR}/refresh-databases.cmake")
pravelin_refresh_databases("${prefix}")
