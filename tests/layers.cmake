# The layer rules, proved by compiling: each probe (cmake/layer-probes/<layer>_<what>.cpp) includes a header
# its layer may use and then one it may not, and must fail on the second with the layer's include path.
function(velyn_layer_probe target probe forbidden)
  add_test(NAME layers.${probe}
    COMMAND ${CMAKE_COMMAND}
      -DCOMPILER=${CMAKE_CXX_COMPILER}
      "-DINCLUDES=$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,|>"
      -DPROBE=${PROJECT_SOURCE_DIR}/cmake/layer-probes/${probe}.cpp
      -DFORBIDDEN=${forbidden}
      -P ${PROJECT_SOURCE_DIR}/cmake/check_layer_probe.cmake)
endfunction()
velyn_layer_probe(velyn_toolkit toolkit_controller controller.h)
velyn_layer_probe(velyn_toolkit toolkit_controller_family controller_setup.h)
velyn_layer_probe(velyn_toolkit toolkit_state state.h)
velyn_layer_probe(velyn_toolkit toolkit_providers providers/state_container.h)
velyn_layer_probe(velyn_views views_pages pages/top_level_pages.h)
velyn_layer_probe(velyn_views views_controller controller.h)
velyn_layer_probe(velyn_views views_controller_family controller_common.h)
velyn_layer_probe(velyn_pages pages_controller controller.h)

# The controller's families depend on one another only through AppController, at run time: each family's
# header compiles with the headers below the controller and no other controller header in reach.
file(GLOB VELYN_FAMILY_HEADERS RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/controller*.h)
foreach(header IN LISTS VELYN_FAMILY_HEADERS)
  get_filename_component(family ${header} NAME_WE)
  set(root ${CMAKE_CURRENT_BINARY_DIR}/layer-probes/${family})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/alone)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${header} ${root}/alone/${header} SYMBOLIC)
  file(WRITE ${root}/probe.cpp "#include \"${header}\"\n")
  add_test(NAME layers.family_${family}_alone
    COMMAND ${CMAKE_COMMAND}
      -DCOMPILER=${CMAKE_CXX_COMPILER}
      "-DINCLUDES=${root}/alone|$<JOIN:$<TARGET_PROPERTY:velyn_views,INCLUDE_DIRECTORIES>,|>"
      -DPROBE=${root}/probe.cpp
      -P ${PROJECT_SOURCE_DIR}/cmake/check_layer_probe.cmake)
endforeach()
