target_compile_definitions(test_e2e_game PRIVATE KEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(test_e2e_game kelpoker kelserver)
