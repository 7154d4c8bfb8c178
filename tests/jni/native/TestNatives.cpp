// Native functions the JVM test calls through the bridge.
#include <string>

#include "framework/bridge/FunctionFactory.h"

namespace {
// Rooms passed to "joinRoom", each closed by a semicolon: joining "a" and then "b" makes "joined"
// answer "a;b;".
std::string g_joined;

// The constructor of the static object below does the registering, so the functions are in place
// once the library has loaded.
struct Registrations {
    Registrations() {
        auto* f = fn::FunctionFactory::getInstance();
        f->addFunction("echo", [](std::string arg) { return "echo:" + arg; });
        f->addFunction("has",
                       [f](std::string arg) { return std::string(f->containsFunction(arg) ? "yes" : "no"); });
        f->addFunction("viaJava",
                       [f](std::string arg) { return "native(" + f->invoke("javaEcho", arg) + ")"; });
        // Registers "joinRoom" when called and not at load time, so the caller decides when the
        // delayed function appears.
        f->addFunction("registerJoin", [f](std::string) {
            f->addDelayFunction("joinRoom", [](std::string room) {
                g_joined += room + ";";
                return std::string();
            });
            return std::string();
        });
        f->addFunction("joined", [](std::string) { return g_joined; });
    }
} g_registrations;
}  // namespace
