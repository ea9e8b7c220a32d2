# yaml-cpp reads the encoder's output back in the tests; the program itself never links it.
find_package(yaml-cpp REQUIRED)
target_link_libraries(test_${area} PRIVATE yaml-cpp)
