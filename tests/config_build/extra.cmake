# yaml-cpp reads the encoder's output back in the tests; the program itself never links it.
find_package(yaml-cpp REQUIRED)
target_link_libraries(test_${area} PRIVATE yaml-cpp)
# The subscriptions' way through the patch step is read as the core reads it: the stand-in core's reader.
target_link_libraries(test_${area} PRIVATE velyn-fake-core-yaml)
