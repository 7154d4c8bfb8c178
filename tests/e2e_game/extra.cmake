target_compile_definitions(test_e2e_game PRIVATE KEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(test_e2e_game kelpoker kelserver)
# The property test plays twenty hands at the server's pace, which takes minutes: a test-include file read
# after the discovered tests (deferred to the end of this directory) gives it a longer time-out.
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/e2e_game_timeouts.cmake"
     "set_tests_properties(GameProperty.ThreeClientsAndBotsKeepTheTableRightForTwentyHands PROPERTIES TIMEOUT 600)\n")
cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
               "${CMAKE_CURRENT_BINARY_DIR}/e2e_game_timeouts.cmake")
