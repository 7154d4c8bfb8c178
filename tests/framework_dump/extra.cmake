# The dump test also runs the real kelview binary once.
add_dependencies(test_framework_dump kelview)
target_compile_definitions(test_framework_dump PRIVATE KELVIEW="$<TARGET_FILE:kelview>")
