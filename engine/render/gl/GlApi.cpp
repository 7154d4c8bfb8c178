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
    for (const char* p = all; (p = std::strstr(p, name)) != nullptr; p += n) {
        bool startsWord = p == all || p[-1] == ' ';
        bool endsWord = p[n] == ' ' || p[n] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

}  // namespace gl
}  // namespace engine
