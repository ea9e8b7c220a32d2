# The stand-in services it shares with the still pictures.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/screenshots)
