target_compile_definitions(test_${area} PRIVATE VELYN_MODELS_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
