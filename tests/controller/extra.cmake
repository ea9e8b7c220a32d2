# The controller tests drive the process-wide core, which is the executable "VelynCore" beside the
# program: here the stand-in core, linked into a folder of the controller tests' own. The system proxy goes
# through the stand-ins for the macOS tools, the account through the stand-in backend; some tests run the
# program itself (whose folder holds the stand-in core as VelynCore).
add_dependencies(test_controller velyn-fake-core velyn-fake-backend fake-macos Velyn)
set_target_properties(test_controller PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/controller)
add_custom_command(TARGET test_controller POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:velyn-fake-core> $<TARGET_FILE_DIR:test_controller>/VelynCore)
target_compile_definitions(test_controller PRIVATE
  VELYN_FAKE_CORE_PATH="$<TARGET_FILE:velyn-fake-core>"
  VELYN_FAKE_MACOS="$<TARGET_FILE:fake-macos>"
  VELYN_FAKE_BACKEND="$<TARGET_FILE:velyn-fake-backend>"
  VELYN_PROGRAM_PATH="$<TARGET_FILE:Velyn>")
target_sources(test_controller PRIVATE ${CMAKE_SOURCE_DIR}/tests/account/fake_backend.cpp)
target_link_libraries(test_controller PRIVATE Qt6::Network velyn_runner)
