# The dashboard's still stand-ins, shared with the screenshot tool.
target_link_libraries(${name} PRIVATE velyn_scenes)
