# The view tests render the screenshot tool's scenes.
target_link_libraries(test_views PRIVATE velyn_scenes)
# The dashboard's end-to-end test runs the application controller against the stand-in core and the
# stand-ins for the macOS tools.
add_dependencies(test_views velyn-fake-core fake-macos)
target_compile_definitions(test_views PRIVATE
  VELYN_FAKE_CORE_PATH="$<TARGET_FILE:velyn-fake-core>"
  VELYN_FAKE_MACOS="$<TARGET_FILE:fake-macos>")
# The accessibility gaps still open in the screenshot tool's scenes (a list that only shrinks).
target_compile_definitions(test_views PRIVATE VELYN_ACCESSIBILITY_GAPS="${dir}/accessibility_gaps.txt")
