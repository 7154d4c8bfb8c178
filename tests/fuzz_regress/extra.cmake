# One replay program per fuzz target (the target's source with fuzz/ReplayMain.cpp in place of libFuzzer),
# built with the tests; test_fuzz_regress runs each over the target's seeds and kept crash inputs.
file(GLOB kel_fuzz_srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/fuzz/fuzz_*.cpp")
pkg_check_modules(KEL_REPLAY_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
foreach(src ${kel_fuzz_srcs})
  get_filename_component(name ${src} NAME_WE)
  set(replay replay_${name})
  add_executable(${replay} ${src} "${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp")
  target_compile_options(${replay} PRIVATE ${KEL_WARNINGS})
  target_include_directories(${replay} PRIVATE "${CMAKE_SOURCE_DIR}/fuzz" "${CMAKE_SOURCE_DIR}")
  kel_link_program(${replay})
  target_link_libraries(${replay} PRIVATE PkgConfig::KEL_REPLAY_HTTPLIB Threads::Threads)
  if(TARGET devserverlib)
    target_link_libraries(${replay} PRIVATE devserverlib)
  endif()
  add_dependencies(test_fuzz_regress ${replay})
endforeach()
target_compile_definitions(test_fuzz_regress PRIVATE KEL_REPLAY_BIN_DIR="${CMAKE_CURRENT_BINARY_DIR}"
  KEL_FUZZ_DIR="${CMAKE_SOURCE_DIR}/fuzz")
