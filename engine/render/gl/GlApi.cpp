/*
 * Fills the function table through a caller's loader, searches the context's extension string, and
 * keeps one record of which owner holds the current context and how to make it let go.
 */
#include "engine/render/gl/GlApi.h"

#include <cstring>

namespace engine {
namespace gl {

bool Api::load(GetProc getProc, std::string* error) {
    if (!getProc) {
        if (error) *error = "no function loader";
        return false;
    }
#define KEL_GL_LOAD(name, upper)                                                          \
    name = reinterpret_cast<PFNGL##upper##PROC>(getProc("gl" #name));                     \
    if (!name) {                                                                          \
        if (error) *error = "no gl" #name;                                                \
        return false;                                                                     \
    }
    KEL_GL_FUNCTIONS(KEL_GL_LOAD)
#undef KEL_GL_LOAD
    return true;
}

bool Api::hasExtension(const char* name) const {
    const char* all = GetString ? reinterpret_cast<const char*>(GetString(GL_EXTENSIONS)) : nullptr;
    if (!all || !name || !*name) return false;
    const size_t n = std::strlen(name);
    // Only whole space-separated words count, so a name that is merely the prefix of a longer
    // extension is passed over and the search goes on.
    for (const char* p = all; (p = std::strstr(p, name)) != nullptr; p += n) {
        bool startsWord = p == all || p[-1] == ' ';
        bool endsWord = p[n] == ' ' || p[n] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

namespace {
const void* g_currentOwner = nullptr;
std::function<void()> g_release;
}  // namespace

void claimCurrent(const void* owner, std::function<void()> release) {
    if (g_currentOwner == owner) return;
    // The old owner lets go before the record changes hands. A repeated claim by the same owner
    // returned above, keeping its first callback.
    if (g_currentOwner && g_release) g_release();
    g_currentOwner = owner;
    g_release = std::move(release);
}

void forgetCurrent(const void* owner) {
    if (g_currentOwner != owner) return;
    g_currentOwner = nullptr;
    g_release = nullptr;
}

}  // namespace gl
}  // namespace engine
