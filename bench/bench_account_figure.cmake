# The stand-in backend and the account rig of the tests (the backend's controller is added by bench_shop).
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/account)
