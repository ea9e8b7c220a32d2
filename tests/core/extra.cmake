# The transport tests run against the stand-in core.
add_dependencies(test_core velyn-fake-core)
target_compile_definitions(test_core PRIVATE VELYN_FAKE_CORE_PATH="$<TARGET_FILE:velyn-fake-core>")
target_link_libraries(test_core PRIVATE Qt6::Network)
# The stand-in core's own YAML reading is tested as a library.
target_link_libraries(test_core PRIVATE velyn-fake-core-yaml)
