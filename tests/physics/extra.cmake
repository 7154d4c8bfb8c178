# The dump test runs the real kelview binary on a physics layout.
add_dependencies(test_physics kelview)
target_compile_definitions(test_physics PRIVATE KELVIEW="$<TARGET_FILE:kelview>")
