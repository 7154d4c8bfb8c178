/*
 * Holds a table of OpenGL ES function pointers and the declarations for handing the current
 * context from one owner to another. One macro list drives the table: it is expanded here into
 * members and in GlApi.cpp into the lookups, so the two cannot drift apart. A user claims the
 * thread, makes its context current, calls load with that context's loader, and calls GL through
 * the members only once load has returned true. The claim is a single record shared by all Api
 * objects, not part of any one table.
 */
#pragma once

#include <GLES2/gl2.h>

#include <functional>
#include <string>

namespace engine {
namespace gl {

// The OpenGL ES 2.0 functions the GL backend calls, looked up at run time from whoever made the context
// (EGL for headless frames, SDL for a window), so that nothing links a GL library and a machine without
// one still runs the software backend.
struct Api {
// Each entry gives the name twice because the preprocessor cannot change case. The first spelling
// makes the member and the lookup string, the second the pointer type: Clear and CLEAR become the
// member Clear, the string "glClear" and the type PFNGLCLEARPROC. Adding a function takes one line
// here and nothing in load. Every entry is mandatory, since load fails on the first one it cannot
// find, so a function that some contexts lack does not belong in the list. Each line but the last
// needs its backslash.
#define KEL_GL_FUNCTIONS(X)                                                                          \
    X(ActiveTexture, ACTIVETEXTURE)                                                                  \
    X(AttachShader, ATTACHSHADER)                                                                    \
    X(BindAttribLocation, BINDATTRIBLOCATION)                                                        \
    X(BindBuffer, BINDBUFFER)                                                                        \
    X(BindFramebuffer, BINDFRAMEBUFFER)                                                              \
    X(BindRenderbuffer, BINDRENDERBUFFER)                                                            \
    X(BindTexture, BINDTEXTURE)                                                                      \
    X(BlendEquation, BLENDEQUATION)                                                                  \
    X(BlendFuncSeparate, BLENDFUNCSEPARATE)                                                          \
    X(BufferData, BUFFERDATA)                                                                        \
    X(CheckFramebufferStatus, CHECKFRAMEBUFFERSTATUS)                                                \
    X(Clear, CLEAR)                                                                                  \
    X(ClearColor, CLEARCOLOR)                                                                        \
    X(ClearStencil, CLEARSTENCIL)                                                                    \
    X(ColorMask, COLORMASK)                                                                          \
    X(CompileShader, COMPILESHADER)                                                                  \
    X(CreateProgram, CREATEPROGRAM)                                                                  \
    X(CreateShader, CREATESHADER)                                                                    \
    X(DeleteBuffers, DELETEBUFFERS)                                                                  \
    X(DeleteFramebuffers, DELETEFRAMEBUFFERS)                                                        \
    X(DeleteProgram, DELETEPROGRAM)                                                                  \
    X(DeleteRenderbuffers, DELETERENDERBUFFERS)                                                      \
    X(DeleteShader, DELETESHADER)                                                                    \
    X(DeleteTextures, DELETETEXTURES)                                                                \
    X(Disable, DISABLE)                                                                              \
    X(DrawArrays, DRAWARRAYS)                                                                        \
    X(Enable, ENABLE)                                                                                \
    X(EnableVertexAttribArray, ENABLEVERTEXATTRIBARRAY)                                              \
    X(Finish, FINISH)                                                                                \
    X(FramebufferRenderbuffer, FRAMEBUFFERRENDERBUFFER)                                              \
    X(GenBuffers, GENBUFFERS)                                                                        \
    X(GenFramebuffers, GENFRAMEBUFFERS)                                                              \
    X(GenRenderbuffers, GENRENDERBUFFERS)                                                            \
    X(GenTextures, GENTEXTURES)                                                                      \
    X(GetError, GETERROR)                                                                            \
    X(GetIntegerv, GETINTEGERV)                                                                      \
    X(GetProgramInfoLog, GETPROGRAMINFOLOG)                                                          \
    X(GetProgramiv, GETPROGRAMIV)                                                                    \
    X(GetShaderInfoLog, GETSHADERINFOLOG)                                                            \
    X(GetShaderiv, GETSHADERIV)                                                                      \
    X(GetString, GETSTRING)                                                                          \
    X(GetUniformLocation, GETUNIFORMLOCATION)                                                        \
    X(LinkProgram, LINKPROGRAM)                                                                      \
    X(PixelStorei, PIXELSTOREI)                                                                      \
    X(ReadPixels, READPIXELS)                                                                        \
    X(RenderbufferStorage, RENDERBUFFERSTORAGE)                                                      \
    X(Scissor, SCISSOR)                                                                              \
    X(ShaderSource, SHADERSOURCE)                                                                    \
    X(StencilFunc, STENCILFUNC)                                                                      \
    X(StencilMask, STENCILMASK)                                                                      \
    X(StencilOp, STENCILOP)                                                                          \
    X(TexImage2D, TEXIMAGE2D)                                                                        \
    X(TexParameteri, TEXPARAMETERI)                                                                  \
    X(TexSubImage2D, TEXSUBIMAGE2D)                                                                  \
    X(Uniform1f, UNIFORM1F)                                                                          \
    X(Uniform1i, UNIFORM1I)                                                                          \
    X(Uniform2f, UNIFORM2F)                                                                          \
    X(Uniform4f, UNIFORM4F)                                                                          \
    X(UseProgram, USEPROGRAM)                                                                        \
    X(VertexAttribPointer, VERTEXATTRIBPOINTER)                                                      \
    X(Viewport, VIEWPORT)

// Every pointer starts null and is set by load in list order. When load fails, the entries before
// the missing one are already set, the missing one is null and the later ones keep their former
// value, so a false result means the table must not be used. hasExtension checks GetString itself
// and answers false on an unloaded table. The macro supplies the semicolon, so the expansion below
// has none; KEL_GL_FUNCTIONS stays defined because GlApi.cpp expands it again.
#define KEL_GL_MEMBER(name, upper) PFNGL##upper##PROC name = nullptr;
    KEL_GL_FUNCTIONS(KEL_GL_MEMBER)
#undef KEL_GL_MEMBER

    using GetProc = void* (*)(const char* name);
    // Looks every function up; false (with the first missing name in `error`) when one is missing.
    bool load(GetProc getProc, std::string* error);
    // Whether the current context lists the extension.
    bool hasExtension(const char* name) const;
};

// Contexts of different window-system APIs (the headless EGL context, SDL's GLX or EGL window context) are
// not to be current on one thread together: before one is made current, the owner of the other releases
// it. Each owner claims the thread before making its context current and names how to release it;
// `forget` when the owner goes.
void claimCurrent(const void* owner, std::function<void()> release);
// Clears the record without running the release callback, and does nothing unless `owner` is the
// one recorded. If A claims, then B claims, A's callback runs at B's claim, and a later forget by
// A leaves B's record alone. An owner has to call this before it is destroyed when its callback
// refers to itself, because the next claim by another owner would otherwise run that callback on a
// dead object. After a forget, the next claim finds no owner and releases nothing.
void forgetCurrent(const void* owner);

}  // namespace gl
}  // namespace engine
