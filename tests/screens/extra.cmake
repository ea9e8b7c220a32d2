# The root-view tests run the application controller against the stand-ins: the stand-in core (never
# started by these tests, but named by the controller harness) and the stand-ins for the macOS tools.
add_dependencies(test_screens velyn-fake-core fake-macos)
target_compile_definitions(test_screens PRIVATE
  VELYN_FAKE_CORE_PATH="$<TARGET_FILE:velyn-fake-core>"
  VELYN_FAKE_MACOS="$<TARGET_FILE:fake-macos>")
# The purchase and invitation tests read their case tables and the stand-in backend's shop fixture.
target_compile_definitions(test_screens PRIVATE
  VELYN_SHOP_CASES="${CMAKE_SOURCE_DIR}/tests/screens/purchase/shop_cases.json"
  VELYN_SHOP_FIXTURE="${CMAKE_SOURCE_DIR}/tools/fake-backend/fixtures/shop.json")
