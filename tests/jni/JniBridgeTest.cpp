/*
 * Tests the native bridge from the Java side, in a separate JVM. A helper compiles one variant of
 * the Java class together with the test program, then starts it with the native library and a mode
 * word. The tests judge the run purely by the text it prints.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
// Returns standard output and standard error together, followed by a line such as "EXIT 0". If the
// pipe can't be opened the result is empty, and the missing marker makes runBridge report a failed
// compile.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int status = pclose(p);
    out += "\nEXIT " + std::to_string(WEXITSTATUS(status));
    return out;
}

// Compiles the Java side variant in `srcDir` with javac and runs BridgeTest against the native library.
std::string runBridge(const std::string& variant, const std::string& mode) {
    // Both variants compile the same class name, so a shared directory would let one overwrite the
    // other.
    std::string classes = std::string(KEL_TEST_BINARY_DIR) + "/jni-classes-" + variant;
    std::string src = std::string(KEL_JNI_JAVA_DIR);
    std::string compile = std::string(KEL_JAVAC) + " -encoding UTF-8 -d " + classes + " " + src + "/" +
                          variant + "/org/fun/FunctionFactory.java " + src + "/java/BridgeTest.java";
    std::string out = run(compile);
    // This text holds no "DONE 0", so the tests fail and print the compiler's messages.
    if (out.find("EXIT 0") == std::string::npos) return "javac failed: " + out;
    return run(std::string(KEL_JAVA) + " -Dfile.encoding=UTF-8 -cp " + classes + " BridgeTest " +
               KEL_JNI_LIBRARY + " " + mode);
}
}  // namespace

TEST(JniBridge, CallsCrossTheBoundaryBothWays) {
    std::string out = runBridge("java", "full");
    // The absence of "FAIL" proves nothing if the JVM did not start, hence the check for "DONE 0"
    // as well.
    EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
    EXPECT_NE(out.find("DONE 0"), std::string::npos) << out;
    EXPECT_NE(out.find("ok utf8 java"), std::string::npos) << out;
}

TEST(JniBridge, MissingJavaMethodsAnswerEmptyAndFalse) {
    std::string out = runBridge("java-missing", "missing");
    EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
    EXPECT_NE(out.find("DONE 0"), std::string::npos) << out;
}
