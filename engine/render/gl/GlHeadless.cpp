/*
 * Builds one windowless OpenGL ES 2 context for the whole process, loading libEGL by hand so that
 * the program can start without it. The first call of shared() runs open(), which looks up the EGL
 * functions, finds a display and a config, creates the context, makes it current and then fills
 * the GL function table. The result is kept, null included, with the reason for a failure in
 * g_reason. makeCurrent() registers with claimCurrent a closure that gives the context up, then
 * binds it.
 */
#include "engine/render/gl/GlHeadless.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include "engine/base/Log.h"

namespace engine {
namespace gl {

namespace {

std::string g_reason;

// open() sets this before the first eglProc() call. It is a global because eglProc() has no object
// through which to reach the library.
PFNEGLGETPROCADDRESSPROC g_getProcAddress = nullptr;

void* eglProc(const char* name) {
    return g_getProcAddress ? reinterpret_cast<void*>(g_getProcAddress(name)) : nullptr;
}

}  // namespace

// The static's initialiser runs once, so a failed open is not tried again. A context that opened
// is not deleted here, and its pointer stays good until the process ends.
HeadlessContext* HeadlessContext::shared() {
    static HeadlessContext* context = [] {
        auto* c = new HeadlessContext();
        std::string error;
        if (!c->open(error)) {
            g_reason = error;
            log("GlRenderer: no headless GL context: %s", error.c_str());
            delete c;
            return static_cast<HeadlessContext*>(nullptr);
        }
        return c;
    }();
    return context;
}

// Calls shared() first, so the reason is filled in even if nobody has asked for the context yet.
const std::string& HeadlessContext::unavailableReason() {
    shared();
    return g_reason;
}

bool HeadlessContext::open(std::string& error) {
    // RTLD_NOW makes unresolved functions fail here and not at a later call; RTLD_LOCAL keeps the
    // library's symbols out of the lookups of others.
    m_library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!m_library) {
        error = "can't open libEGL.so.1 (install libegl1, libegl-mesa0 and libgl1-mesa-dri)";
        return false;
    }
    g_getProcAddress = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(m_library, "eglGetProcAddress"));
    if (!g_getProcAddress) {
        error = "libEGL has no eglGetProcAddress";
        return false;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglProc("eglGetPlatformDisplayEXT"));
    auto initialize = reinterpret_cast<PFNEGLINITIALIZEPROC>(eglProc("eglInitialize"));
    auto bindApi = reinterpret_cast<PFNEGLBINDAPIPROC>(eglProc("eglBindAPI"));
    auto chooseConfig = reinterpret_cast<PFNEGLCHOOSECONFIGPROC>(eglProc("eglChooseConfig"));
    auto createContext = reinterpret_cast<PFNEGLCREATECONTEXTPROC>(eglProc("eglCreateContext"));
    auto makeCurrent = reinterpret_cast<PFNEGLMAKECURRENTPROC>(eglProc("eglMakeCurrent"));
    auto queryString = reinterpret_cast<PFNEGLQUERYSTRINGPROC>(eglProc("eglQueryString"));
    if (!getPlatformDisplay || !initialize || !bindApi || !chooseConfig || !createContext || !makeCurrent ||
        !queryString) {
        error = "libEGL lacks the surfaceless platform's functions";
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !initialize(display, &major, &minor)) {
        error = "no surfaceless EGL display (install libegl-mesa0 and libgl1-mesa-dri)";
        return false;
    }
    const char* extensions = queryString(display, EGL_EXTENSIONS);
    const std::string ext = extensions ? extensions : "";
    // This extension lets makeCurrent() bind the context with EGL_NO_SURFACE for both drawing and
    // reading.
    if (ext.find("EGL_KHR_surfaceless_context") == std::string::npos) {
        error = "EGL has no surfaceless contexts";
        return false;
    }
    // The bound API decides which kind of context createContext makes, so this has to come before
    // it.
    if (!bindApi(EGL_OPENGL_ES_API)) {
        error = "EGL has no OpenGL ES";
        return false;
    }
    // A context with no config draws only into framebuffer objects, which is all the renderer needs.
    EGLConfig config = nullptr;
    EGLint count = 0;
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    if (!chooseConfig(display, wanted, &config, 1, &count) || count < 1) {
        // No config is not yet a failure: either of the two extensions below allows a context to
        // be created without one.
        config = nullptr;
        if (ext.find("EGL_KHR_no_config_context") == std::string::npos &&
            ext.find("EGL_MESA_configless_context") == std::string::npos) {
            error = "EGL has no OpenGL ES 2 config";
            return false;
        }
    }
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = createContext(display, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        error = "can't create an OpenGL ES 2 context";
        return false;
    }
    // makeCurrent() reads these three members, so they are stored before it is called.
    m_display = display;
    m_context = context;
    m_makeCurrent = reinterpret_cast<void*>(makeCurrent);
    if (!this->makeCurrent()) {
        // makeCurrent() has already registered this object, which shared() deletes after a
        // failure, so the claim is withdrawn first.
        forgetCurrent(this);
        error = "can't make the context current";
        return false;
    }
    // Comes after the context is made current, as GetString below needs a current context to
    // answer.
    if (!m_api.load(eglProc, &error)) return false;
    const char* renderer = reinterpret_cast<const char*>(m_api.GetString(GL_RENDERER));
    log("GlRenderer: headless EGL %d.%d context on %s", major, minor, renderer ? renderer : "?");
    return true;
}

// The closure points into this object, so the object must outlive the claim. Finish is tested
// because open() calls this before m_api is loaded.
bool HeadlessContext::makeCurrent() {
    auto f = reinterpret_cast<PFNEGLMAKECURRENTPROC>(m_makeCurrent);
    if (!f) return false;
    EGLDisplay display = m_display;
    const Api* api = &m_api;
    claimCurrent(this, [f, display, api] {
        if (api->Finish) api->Finish();
        f(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    });
    return f(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
}

}  // namespace gl
}  // namespace engine
