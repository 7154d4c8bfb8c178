// Builds the test programs' precompiled header (tests/CMakeLists.txt, kel_test_pch); no code of its own.
