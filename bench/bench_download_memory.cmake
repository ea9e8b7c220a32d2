# The stand-in backend sends the endless body; its controller is the tests' own.
add_dependencies(${name} velyn-fake-backend)
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/account/fake_backend.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/account)
target_compile_definitions(${name} PRIVATE VELYN_FAKE_BACKEND="$<TARGET_FILE:velyn-fake-backend>")
