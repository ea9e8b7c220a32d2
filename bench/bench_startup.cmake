# The program looks for its core beside its executable: here the stand-in core, as "VelynCore".
add_dependencies(${name} velyn-fake-core)
add_custom_command(TARGET ${name} POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:velyn-fake-core> $<TARGET_FILE_DIR:${name}>/VelynCore)
# The child starts as the application executable does, runner included.
target_link_libraries(${name} PRIVATE velyn_runner)
