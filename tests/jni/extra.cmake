# The JNI test loads a shared library of the bridge into a real JVM.
find_package(Java COMPONENTS Development REQUIRED)
# jni.h of the JDK that javac belongs to; no AWT or libjvm needed at build time.
get_filename_component(kel_javac_real "${Java_JAVAC_EXECUTABLE}" REALPATH)
get_filename_component(kel_jdk_bin "${kel_javac_real}" DIRECTORY)
get_filename_component(kel_jdk_home "${kel_jdk_bin}" DIRECTORY)
set(JNI_INCLUDE_DIRS "${kel_jdk_home}/include" "${kel_jdk_home}/include/linux")
set(kel_java "${kel_jdk_bin}/java")
add_library(kelbridge_test SHARED "${CMAKE_SOURCE_DIR}/app/jni/JniBridge.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/jni/native/TestNatives.cpp")
target_include_directories(kelbridge_test PRIVATE "${CMAKE_SOURCE_DIR}" ${JNI_INCLUDE_DIRS})
target_compile_options(kelbridge_test PRIVATE ${KEL_WARNINGS})
target_link_libraries(kelbridge_test PRIVATE kel engine)
add_dependencies(test_jni kelbridge_test)
target_compile_definitions(test_jni PRIVATE
  KEL_JAVAC="${Java_JAVAC_EXECUTABLE}" KEL_JAVA="${kel_java}"
  KEL_JNI_JAVA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/jni"
  KEL_JNI_LIBRARY="$<TARGET_FILE:kelbridge_test>")
