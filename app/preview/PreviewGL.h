// The GL entry points beyond GL 1.1 that the preview's programs and bakes call, looked up in one
// place for the current context.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// The entry points for the context current at Load(): null where it has
// none. Looked up again for each frame that uses them, as the context may
// be another one than last time.
struct TPreviewGL {
    // Programs (GL 2.0).
    PFNGLCREATESHADERPROC CreateShader = nullptr;
    PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
    PFNGLCOMPILESHADERPROC CompileShader = nullptr;
    PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
    PFNGLDELETESHADERPROC DeleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
    PFNGLATTACHSHADERPROC AttachShader = nullptr;
    PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
    PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
    PFNGLISPROGRAMPROC IsProgram = nullptr;
    PFNGLUSEPROGRAMPROC UseProgram = nullptr;
    // Uniforms and texture units.
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
    PFNGLUNIFORM1IPROC Uniform1i = nullptr;
    PFNGLUNIFORM1FPROC Uniform1f = nullptr;
    PFNGLUNIFORM2FPROC Uniform2f = nullptr;
    PFNGLUNIFORM3FPROC Uniform3f = nullptr;
    PFNGLUNIFORM4FPROC Uniform4f = nullptr;
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    // Framebuffer objects (GL 3.0).
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLGENERATEMIPMAPPROC GenerateMipmap = nullptr;
    PFNGLDRAWBUFFERSPROC DrawBuffers = nullptr;
    // Optional: immutable storage (only with GL_ARB_texture_storage), and
    // labels (GL 4.3, KHR_debug), which tell an object of ours from another
    // of the same name in another context.
    PFNGLTEXSTORAGE2DPROC TexStorage2D = nullptr;
    PFNGLOBJECTLABELPROC ObjectLabel = nullptr;
    PFNGLGETOBJECTLABELPROC GetObjectLabel = nullptr;

    // Looks every one up. Needs a context current.
    void Load();
    // Whether the context has all of a group.
    bool HasPrograms() const;
    bool HasUniforms() const;
    bool HasFramebuffers() const;
};
