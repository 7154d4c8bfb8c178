#pragma once

#include <string>

#include "engine/render/gl/GlApi.h"

namespace engine {
namespace gl {

// An OpenGL ES 2 context with no window and no display: EGL's surfaceless platform (Mesa's llvmpipe
// draws it on the CPU, so no GPU is needed), for `shot`, `kelview render` and the tests. libEGL is opened
// at run time; without it, or without a surfaceless EGL, `shared()` is null and `unavailableReason()` says
// why. The context is made on first use and stays current on the thread that asked for it (the main thread).
class HeadlessContext {
  public:
    static HeadlessContext* shared();
    static const std::string& unavailableReason();

    const Api& api() const { return m_api; }
    // Makes the context current again (after another context was used on this thread).
    bool makeCurrent();

  private:
    HeadlessContext() = default;
    bool open(std::string& error);

    Api m_api;
    void* m_library = nullptr;
    void* m_display = nullptr;
    void* m_context = nullptr;
    void* m_makeCurrent = nullptr;
};

}  // namespace gl
}  // namespace engine
