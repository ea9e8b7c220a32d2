# The desktop tests run the stand-ins for the macOS tools and a second client start.
add_dependencies(test_desktop fake-macos velyn-second-start)
target_compile_definitions(test_desktop PRIVATE
  VELYN_FAKE_MACOS="$<TARGET_FILE:fake-macos>"
  VELYN_SECOND_START="$<TARGET_FILE:velyn-second-start>")
