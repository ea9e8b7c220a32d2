# The controller tests run against the stand-in backend and the stand-in core. The stand-in core is put
# beside the test executable under the core's own name, where the program looks for its core.
add_dependencies(test_controller velyn-fake-backend velyn-fake-core)
target_compile_definitions(test_controller PRIVATE VELYN_FAKE_BACKEND="$<TARGET_FILE:velyn-fake-backend>")
target_sources(test_controller PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/account/fake_backend.cpp)
target_link_libraries(test_controller PRIVATE Qt6::Network)
add_custom_command(TARGET test_controller POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:velyn-fake-core>
          $<TARGET_FILE_DIR:test_controller>/VelynCore)
