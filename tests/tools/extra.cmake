# The resource pack must lint clean.
add_test(NAME lint_pack COMMAND kelview lint --pack ${CMAKE_SOURCE_DIR}/resources)
