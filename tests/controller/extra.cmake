# The controller tests run against the stand-in core.
add_dependencies(test_controller velyn-fake-core)
target_compile_definitions(test_controller PRIVATE VELYN_FAKE_CORE_PATH="$<TARGET_FILE:velyn-fake-core>")
target_link_libraries(test_controller PRIVATE Qt6::Network)
