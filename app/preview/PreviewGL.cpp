// The preview's GL entry points, looked up by name for the current context.
#include "app/preview/PreviewGL.h"

#include <cstring>

#include "gl/EntryPoints.h"

namespace {

// The cast gives the address the type of the member it fills. Nothing checks that Name belongs to
// that type, so a mismatched pair still compiles.
template <typename TPointer> void Get(TPointer &Pointer, const char *Name)
{
    Pointer = reinterpret_cast<TPointer>(GetGLProcAddress(Name));
}

} // namespace

// Each call overwrites every pointer, so none is carried over from an earlier context. The Has
// functions only test these members, and so must come after it.
void TPreviewGL::Load()
{
    Get(CreateShader, "glCreateShader");
    Get(ShaderSource, "glShaderSource");
    Get(CompileShader, "glCompileShader");
    Get(GetShaderiv, "glGetShaderiv");
    Get(DeleteShader, "glDeleteShader");
    Get(CreateProgram, "glCreateProgram");
    Get(AttachShader, "glAttachShader");
    Get(LinkProgram, "glLinkProgram");
    Get(GetProgramiv, "glGetProgramiv");
    Get(DeleteProgram, "glDeleteProgram");
    Get(IsProgram, "glIsProgram");
    Get(UseProgram, "glUseProgram");
    Get(GetUniformLocation, "glGetUniformLocation");
    Get(Uniform1i, "glUniform1i");
    Get(Uniform1f, "glUniform1f");
    Get(Uniform2f, "glUniform2f");
    Get(Uniform3f, "glUniform3f");
    Get(Uniform4f, "glUniform4f");
    Get(ActiveTexture, "glActiveTexture");
    Get(GenFramebuffers, "glGenFramebuffers");
    Get(DeleteFramebuffers, "glDeleteFramebuffers");
    Get(BindFramebuffer, "glBindFramebuffer");
    Get(FramebufferTexture2D, "glFramebufferTexture2D");
    Get(CheckFramebufferStatus, "glCheckFramebufferStatus");
    Get(GenerateMipmap, "glGenerateMipmap");
    Get(DrawBuffers, "glDrawBuffers");
    Get(ObjectLabel, "glObjectLabel");
    Get(GetObjectLabel, "glGetObjectLabel");
    // The name may resolve where the extension is missing.
    const auto *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    // Cleared first, so that a context without the extension does not keep a pointer loaded for
    // another one. It also stays null when the extension string itself is null.
    TexStorage2D = nullptr;
    if (extensions && std::strstr(extensions, "GL_ARB_texture_storage"))
        Get(TexStorage2D, "glTexStorage2D");
}

// Includes the uniform group, so one test covers building a program and setting it up. The label
// functions are left out: without them programs still work, and their users test those pointers
// separately.
bool TPreviewGL::HasPrograms() const
{
    return CreateShader && ShaderSource && CompileShader && GetShaderiv && DeleteShader && CreateProgram &&
           AttachShader && LinkProgram && GetProgramiv && DeleteProgram && IsProgram && UseProgram && HasUniforms();
}

bool TPreviewGL::HasUniforms() const
{
    return GetUniformLocation && Uniform1i && Uniform1f && Uniform2f && Uniform3f && Uniform4f && ActiveTexture;
}

// DrawBuffers belongs here because a surface bake writes two colour outputs in one pass.
// TexStorage2D does not count, being optional.
bool TPreviewGL::HasFramebuffers() const
{
    return GenFramebuffers && DeleteFramebuffers && BindFramebuffer && FramebufferTexture2D &&
           CheckFramebufferStatus && GenerateMipmap && DrawBuffers && ActiveTexture;
}
