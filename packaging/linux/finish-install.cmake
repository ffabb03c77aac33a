# Runs at install time (after the files are copied): the version links, the
# desktop entry with the final path of the program, and database refreshes.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

file(MAKE_DIRECTORY "${root}/bin" "${root}/share/applications")
file(CREATE_LINK "${PRAVELIN_VERSION}" "${root}/lib/pravelin/current" SYMBOLIC)
foreach(program pravelin acervo)
  file(CREATE_LINK "../lib/pravelin/current/bin/${program}" "${root}/bin/${program}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/bin/${program}")
endforeach()
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/lib/pravelin/current")

set(EXEC "${CMAKE_INSTALL_PREFIX}/bin/pravelin")
set(desktop "${root}/share/applications/${PRAVELIN_APP_ID}.desktop")
configure_file("${PRAVELIN_DESKTOP_IN}" "${desktop}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/share/applications/${PRAVELIN_APP_ID}.desktop")
message(STATUS "Installing: ${desktop}")

# What `make uninstall` removes: the list lives with the installed copy, so
# installing elsewhere (tests, packages) never changes which one it removes.
# A package has its own list (dpkg's).
if("$ENV{DESTDIR}" STREQUAL "")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/lib/pravelin/installed-files.txt")
  list(JOIN CMAKE_INSTALL_MANIFEST_FILES "\n" listed)
  file(WRITE "${root}/lib/pravelin/installed-files.txt" "${listed}\n")
endif()

# A staged install (DESTDIR, the Debian package) leaves this to the system's triggers.
if("$ENV{DESTDIR}" STREQUAL "")
  include("${CMAKE_CURRENT_LIST_DIR}/refresh-databases.cmake")
  pravelin_refresh_databases("${root}")
endif()
