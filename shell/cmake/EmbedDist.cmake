# cmake -DDIST=<ui/dist> -DOUT=<file.c> -DWORK=<folder> -P EmbedDist.cmake
#
# Compiles every file under DIST into a GResource bundle (prefix /app) as C
# source. The bundle registers itself when the program starts. Runs on every
# build but rewrites OUT only when the set of files or their contents changed.
file(MAKE_DIRECTORY ${WORK})
set(files "")
if(IS_DIRECTORY ${DIST})
  file(GLOB_RECURSE files RELATIVE ${DIST} LIST_DIRECTORIES false ${DIST}/*)
  list(SORT files)
endif()

set(manifest "")
foreach(f IN LISTS files)
  file(SHA256 ${DIST}/${f} digest)
  string(APPEND manifest "${f} ${digest}\n")
endforeach()
if(EXISTS ${OUT} AND EXISTS ${WORK}/manifest.txt)
  file(READ ${WORK}/manifest.txt previous)
  if(previous STREQUAL manifest)
    return()
  endif()
endif()

set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/app\">\n")
foreach(f IN LISTS files)
  string(REPLACE "&" "&amp;" escaped "${f}")
  string(REPLACE "<" "&lt;" escaped "${escaped}")
  string(APPEND xml "    <file>${escaped}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
file(WRITE ${WORK}/ui.gresource.xml "${xml}")

set(source_dir ${DIST})
if(NOT IS_DIRECTORY ${DIST})
  set(source_dir ${WORK})
endif()
execute_process(
  COMMAND glib-compile-resources --sourcedir=${source_dir} --generate-source
          --c-name=pravelin_ui --target=${OUT}.tmp ${WORK}/ui.gresource.xml
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "glib-compile-resources failed for ${DIST}")
endif()
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
file(WRITE ${WORK}/manifest.txt "${manifest}")
