# Quick connect and the latency test run against the stand-in core.
add_dependencies(test_services velyn-fake-core)
target_compile_definitions(test_services PRIVATE VELYN_FAKE_CORE_PATH="$<TARGET_FILE:velyn-fake-core>")
target_link_libraries(test_services PRIVATE Qt6::Network)
