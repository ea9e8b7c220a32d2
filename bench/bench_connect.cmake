# The process-wide core is "VelynCore" beside the program: here the stand-in core.
add_dependencies(${name} velyn-fake-core)
add_custom_command(TARGET ${name} POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:velyn-fake-core> $<TARGET_FILE_DIR:${name}>/VelynCore)
