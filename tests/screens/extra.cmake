# The root-view tests run the application controller against the stand-ins: the stand-in core (never
# started by these tests, but named by the controller harness) and the stand-ins for the macOS tools.
add_dependencies(test_screens velyn-fake-core fake-macos)
target_compile_definitions(test_screens PRIVATE
  VELYN_FAKE_CORE_PATH="$<TARGET_FILE:velyn-fake-core>"
  VELYN_FAKE_MACOS="$<TARGET_FILE:fake-macos>")
