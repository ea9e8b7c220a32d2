# The runner's pieces are a library of their own beside the program library.
target_link_libraries(test_runner PRIVATE velyn_runner)
