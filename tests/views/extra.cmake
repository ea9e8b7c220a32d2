# The view tests render the screenshot tool's scenes.
target_link_libraries(test_views PRIVATE velyn_scenes)
