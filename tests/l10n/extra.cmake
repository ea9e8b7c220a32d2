# The catalogue's C++ sources are generated from its data files; CI fails when they drift apart.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
add_test(NAME l10n_generated_sources_in_sync
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/l10n-gen/generate.py --check)
