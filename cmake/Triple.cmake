# The host target triple names the helper programs the shell starts,
# for example clipforge-x86_64-unknown-linux-gnu.
string(TOLOWER "${CMAKE_HOST_SYSTEM_PROCESSOR}" _arch)
if(_arch STREQUAL "amd64")
  set(_arch x86_64)
elseif(_arch STREQUAL "arm64")
  set(_arch aarch64)
endif()
set(PRAVELIN_HOST_TRIPLE "${_arch}-unknown-linux-gnu")

# Copies a built program to shell/binaries/<name>-<triple> after each build, and
# on every build puts it back if the copy there differs (another build wrote it).
function(pravelin_sidecar target)
  set(copy ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}>
           ${PRAVELIN_BINARIES_DIR}/${target}-${PRAVELIN_HOST_TRIPLE})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PRAVELIN_BINARIES_DIR}
    COMMAND ${copy}
    VERBATIM)
  add_custom_target(${target}-sidecar ALL COMMAND ${copy} DEPENDS ${target} VERBATIM)
endfunction()
