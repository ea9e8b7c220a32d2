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
velyn_layer_probe(velyn_records records_base core/core_service.h)
velyn_layer_probe(velyn_base base_toolkit widgets/overlay_host.h)
velyn_layer_probe(velyn_toolkit toolkit_controller app_controller.h)
velyn_layer_probe(velyn_toolkit toolkit_controller_family setup_controller_ext.h)
velyn_layer_probe(velyn_toolkit toolkit_state state/global_state.h)
velyn_layer_probe(velyn_toolkit toolkit_providers state/state_container.h)
velyn_layer_probe(velyn_controller controller_views home/home_style.h)
velyn_layer_probe(velyn_views views_pages top_level_pages.h)
velyn_layer_probe(velyn_views views_controller app_controller.h)
velyn_layer_probe(velyn_views views_controller_family common_controller_ext.h)
velyn_layer_probe(velyn_pages pages_controller app_controller.h)

# The controller's families depend on one another only through AppController, at run time: each family's
# header (and every other header of the controller's folder) compiles with the headers below the controller
# and no other controller header in reach.
file(GLOB VELYN_FAMILY_HEADERS RELATIVE ${PROJECT_SOURCE_DIR}/src/controller ${PROJECT_SOURCE_DIR}/src/controller/*.h)
foreach(header IN LISTS VELYN_FAMILY_HEADERS)
  get_filename_component(family ${header} NAME_WE)
  set(root ${CMAKE_CURRENT_BINARY_DIR}/layer-probes/${family})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/alone)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/controller/${header} ${root}/alone/${header} SYMBOLIC)
  file(WRITE ${root}/probe.cpp "#include \"${header}\"\n")
  add_test(NAME layers.family_${family}_alone
    COMMAND ${CMAKE_COMMAND}
      -DCOMPILER=${CMAKE_CXX_COMPILER}
      "-DINCLUDES=${root}/alone|$<JOIN:$<TARGET_PROPERTY:velyn_views,INCLUDE_DIRECTORIES>,|>"
      -DPROBE=${root}/probe.cpp
      -P ${PROJECT_SOURCE_DIR}/cmake/check_layer_probe.cmake)
endforeach()
