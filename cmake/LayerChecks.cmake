# One-way layers, checked by the build: each library exposes only its own
# include folder, so a source file can include the headers of the layers below
# it and nothing above. Every probe below is one translation unit that includes
# one header through one target's include folders; a probe marked "refused" must
# fail to compile (ctest runs the build of it and expects the failure), and the
# "allowed" ones show the probe itself compiles when the include is fine.
#
#   pravelin_common (native/common)  <-  pravelin_join, pravelin_batch, acervo_core,
#                                        pravelin_core (the shell)
set(layer_probe_dir ${CMAKE_BINARY_DIR}/layer_probes)

function(pravelin_layer_probe name target header expectation)
  set(source ${layer_probe_dir}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\nint ${name}_probe() { return 0; }\n")
  add_library(layer_probe_${name} OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(layer_probe_${name} PRIVATE ${target})
  add_test(NAME layers_${name}
           COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target layer_probe_${name})
  set_tests_properties(layers_${name} PROPERTIES LABELS unit RUN_SERIAL TRUE)
  if(expectation STREQUAL "refused")
    set_tests_properties(layers_${name} PROPERTIES WILL_FAIL TRUE)
  endif()
endfunction()

# The shared library sees nothing of the programs built on it.
pravelin_layer_probe(common_sees_common pravelin_common "common/version.hpp" allowed)
pravelin_layer_probe(common_not_shell pravelin_common "lib/text.hpp" refused)
pravelin_layer_probe(common_not_batch pravelin_common "jobs.hpp" refused)
pravelin_layer_probe(common_not_join pravelin_common "join/join.hpp" refused)
# The joiner and the batch program see the shared library, never the shell.
pravelin_layer_probe(join_sees_common pravelin_join "common/result.hpp" allowed)
pravelin_layer_probe(batch_sees_join pravelin_batch "join/join.hpp" allowed)
pravelin_layer_probe(batch_not_shell pravelin_batch "lib/text.hpp" refused)
if(TARGET pravelin_core)
  pravelin_layer_probe(shell_sees_common pravelin_core "common/fd.hpp" allowed)
endif()
# acervo shares version order through the shared library, not the shell's sources.
if(TARGET acervo_core)
  pravelin_layer_probe(acervo_sees_version acervo_core "common/version.hpp" allowed)
  pravelin_layer_probe(acervo_not_shell acervo_core "updater/feed.hpp" refused)
endif()
