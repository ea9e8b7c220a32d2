# yaml-cpp's emitter is the yardstick for the YAML encoder; the program itself never links it.
find_package(yaml-cpp REQUIRED)
target_link_libraries(${name} PRIVATE yaml-cpp)
