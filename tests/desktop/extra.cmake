# The desktop tests run the stand-ins for the macOS tools and a second client start.
add_dependencies(test_desktop fake-macos velyn-second-start)
target_compile_definitions(test_desktop PRIVATE
  VELYN_FAKE_MACOS="$<TARGET_FILE:fake-macos>"
  VELYN_SECOND_START="$<TARGET_FILE:velyn-second-start>")
# The X hotkey test presses keys through the X test extension when its client library is present.
pkg_check_modules(XCB_XTEST IMPORTED_TARGET xcb-xtest)
if(XCB_XTEST_FOUND)
  target_link_libraries(test_desktop PRIVATE PkgConfig::XCB_XTEST)
  target_compile_definitions(test_desktop PRIVATE VELYN_HAVE_XCB_XTEST)
endif()
