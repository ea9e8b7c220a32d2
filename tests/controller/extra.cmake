# The controller tests run the program's start, core and exit against the stand-ins: the core, the macOS
# tools, the backend and the program itself (whose folder holds the stand-in core as VelynCore).
add_dependencies(test_controller velyn-fake-core fake-macos velyn-fake-backend Velyn)
target_compile_definitions(test_controller PRIVATE
  VELYN_FAKE_CORE_PATH="$<TARGET_FILE:velyn-fake-core>"
  VELYN_FAKE_MACOS="$<TARGET_FILE:fake-macos>"
  VELYN_FAKE_BACKEND="$<TARGET_FILE:velyn-fake-backend>"
  VELYN_PROGRAM_PATH="$<TARGET_FILE:Velyn>")
