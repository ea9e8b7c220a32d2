# The account tests talk to the stand-in backend, started as a child process.
add_dependencies(test_account velyn-fake-backend)
target_compile_definitions(test_account PRIVATE VELYN_FAKE_BACKEND="$<TARGET_FILE:velyn-fake-backend>")
