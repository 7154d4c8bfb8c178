target_compile_definitions(test_driver PRIVATE KEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(test_driver kelpoker)
