// The picture's fragment program: GLSL 1.20 over the fixed vertex pipeline, made once a context and
// recognised again by its label, with the alpha mode, exposure and checker given as uniforms.
#include "app/preview/PictureShading.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/preview/CutoutShading.h"
#include "app/preview/DistantView.h"
#include "app/preview/MaterialLighting.h"
#include "app/preview/PreviewGL.h"
#include "gl/EntryPoints.h"

namespace {

// The programs' label, followed by their defines: a program of this name
// in the current context is that one, made there by an earlier frame.
constexpr char Label[] = "tessellon picture shading";

constexpr char FragmentSource[] = R"(#version 120
// ALPHA_MODE (a define): 0 checker, 1 cutout, 2 opaque, 3 alpha channel.
uniform sampler2D Picture;
uniform float Gain;          // 2^exposure
uniform bool OnSurface;      // the checker's squares in texels, else in pixels
uniform vec2 SquaresPerTile; // texture size / square side
uniform float Square;        // square side in pixels
uniform vec2 Greys;          // light, dark
#ifdef BAKE_SURFACE
vec4 SurfacePacked = vec4(0.0); // written by MaterialColour
#endif
vec4 SamplePicture(vec2 st);
vec3 FinishColour(vec3 colour, vec2 st);
vec3 MaterialColour(vec3 albedo, vec2 st);
void main()
{
    vec4 texel = SamplePicture(gl_TexCoord[0].st);
    texel.rgb = MaterialColour(texel.rgb, gl_TexCoord[0].st);
#ifdef BAKE
    // The lit colour kept in a texture: as values, with the picture's alpha;
    // beside it, for the perspective views, what their highlight needs.
#ifdef BAKE_SURFACE
    gl_FragData[0] = texel;
    gl_FragData[1] = SurfacePacked;
#else
    gl_FragColor = texel;
#endif
#else
    vec3 colour = clamp(texel.rgb * Gain, 0.0, 1.0);
#if ALPHA_MODE == 0 || ALPHA_MODE == 1
    vec2 cell = OnSurface ? floor(gl_TexCoord[0].st * SquaresPerTile) : floor(gl_FragCoord.xy / Square);
    float checker = mod(cell.x + cell.y, 2.0) < 0.5 ? Greys.x : Greys.y;
#endif
    // Written out rather than mix(): exact at alpha 0 and 1, so that an
    // opaque texel shows exactly as the fixed pipeline shows it.
#if ALPHA_MODE == 0
    colour = colour * texel.a + vec3(checker) * (1.0 - texel.a);
#elif ALPHA_MODE == 1
    colour = texel.a >= CutoutThreshold(gl_TexCoord[0].st) ? colour : vec3(checker);
#elif ALPHA_MODE == 3
    colour = vec3(texel.a);
#endif
    gl_FragColor = vec4(FinishColour(colour, gl_TexCoord[0].st), 1.0);
#endif
}
)";

// The program made last for each set of defines, in whichever context
// that was. A frame's features choose among a few dozen sets at most.
std::map<std::string, GLuint> Made;

std::string LabelOf(const std::string &defines) { return std::string(Label) + "\n" + defines; }

bool Labelled(const TPreviewGL &gl, GLuint program, const std::string &wanted)
{
    if (program == 0 || !gl.IsProgram(program))
        return false;
    // Without labels, a program of that name is taken to be this one.
    if (!gl.GetObjectLabel)
        return true;
    std::vector<char> label(wanted.size() + 2);
    GLsizei length = 0;
    gl.GetObjectLabel(GL_PROGRAM, program, GLsizei(label.size()), &length, label.data());
    return length == GLsizei(wanted.size()) && std::memcmp(label.data(), wanted.data(), wanted.size()) == 0;
}

// The program with these defines (lines of #define) before the rest of its
// source.
GLuint MakeProgram(const TPreviewGL &gl, const std::string &defines)
{
    const GLuint shader = gl.CreateShader(GL_FRAGMENT_SHADER);
    if (shader == 0)
        return 0;
    // The functions main() calls go after the version line; the distant
    // view's and the material's follow as sources of their own.
    std::string full = FragmentSource;
    full.insert(full.find('\n') + 1, defines + CutoutShadingSource);
    const GLchar *sources[] = {full.c_str(), DistantViewSource, MaterialLightingSource};
    gl.ShaderSource(shader, GLsizei(std::size(sources)), sources, nullptr);
    gl.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    GLuint program = compiled == GL_TRUE ? gl.CreateProgram() : 0;
    if (program != 0) {
        gl.AttachShader(program, shader);
        gl.LinkProgram(program);
        GLint linked = GL_FALSE;
        gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            gl.DeleteProgram(program);
            program = 0;
        }
    }
    // The program keeps the shader while it lives.
    gl.DeleteShader(shader);
    if (program != 0 && gl.ObjectLabel)
        gl.ObjectLabel(GL_PROGRAM, program, -1, LabelOf(defines).c_str());
    return program;
}

// The program of Defines in the current context, made at its first use
// there; 0 when it cannot be made. A program of an earlier context may be
// gone, or its name taken by another object: only one labelled as this one
// is used again.
GLuint ProgramFor(const TPreviewGL &gl, const std::string &defines)
{
    GLuint &made = Made[defines];
    if (!Labelled(gl, made, LabelOf(defines)))
        made = MakeProgram(gl, defines);
    return made;
}

} // namespace

bool NeedsPictureShading(const TPreviewState &State, const TShadedTexture &Texture)
{
    return (Texture.HasAlpha && State.Alpha != amOpaque) || State.Exposure != 0.0f ||
           NeedsDistantView(State) || MaterialLit(State);
}

bool BeginPictureShading(const TPreviewState &State, const TShadedTexture &Texture)
{
    if (!NeedsPictureShading(State, Texture))
        return false;
    TPreviewGL gl;
    gl.Load();
    if (!gl.HasPrograms())
        return false;
    // Each set of features has its program, so that nothing the frame does
    // not show is worked out (or sampled) for it. The alpha display too: a
    // software renderer works out both sides of a branch on a uniform,
    // and the checker's arithmetic made a lit wall a quarter slower.
    const int mode = Texture.HasAlpha ? int(State.Alpha) : int(amOpaque);
    const std::string defines = "#define ALPHA_MODE " + std::to_string(mode) + "\n" + DistantViewDefines(State) +
                                MaterialDefines(State, Texture.Material);
    const GLuint made = ProgramFor(gl, defines);
    if (made == 0)
        return false;
    gl.UseProgram(made);
    const auto at = [&](const char *name) { return gl.GetUniformLocation(made, name); };
    gl.Uniform1i(at("Picture"), 0);
    gl.Uniform1f(at("Gain"), std::exp2(State.Exposure));
    gl.Uniform1i(at("OnSurface"), State.TileMode != tmTile2D);
    gl.Uniform2f(at("SquaresPerTile"), float(Texture.Width) / CheckerSquare, float(Texture.Height) / CheckerSquare);
    gl.Uniform1f(at("Square"), float(CheckerSquare));
    gl.Uniform2f(at("Greys"), CheckerLight, CheckerDark);
    SetDistantViewUniforms(State, Texture.Width, Texture.Height);
    SetCutoutUniforms(made, Texture.Width, Texture.Height, Texture.Cutout);
    SetMaterialLighting(made, State, Texture.Width, Texture.Height, Texture.Material);
    return true;
}

bool BeginLitBake(const TPreviewState &State, const TShadedTexture &Texture, bool Surface)
{
    if (!MaterialLit(State))
        return false;
    TPreviewGL gl;
    gl.Load();
    if (!gl.HasPrograms())
        return false;
    // Nothing but the light: the break-up, tints, exposure and alpha display
    // apply to the baked colour as they do to any picture.
    std::string defines = "#define BAKE\n#define ALPHA_MODE 2\n";
    if (Surface)
        defines += "#define BAKE_SURFACE\n";
    defines += MaterialDefines(State, Texture.Material);
    const GLuint made = ProgramFor(gl, defines);
    if (made == 0)
        return false;
    gl.UseProgram(made);
    gl.Uniform1i(gl.GetUniformLocation(made, "Picture"), 0);
    // The texels arrive as stored (sRGB decoding skipped; no FRAME_IN_LIGHT)
    // and are written as they are: the bake holds values, as the picture does.
    SetMaterialLighting(made, State, Texture.Width, Texture.Height, Texture.Material);
    return true;
}

void EndPictureShading()
{
    const auto useProgram = reinterpret_cast<PFNGLUSEPROGRAMPROC>(GetGLProcAddress("glUseProgram"));
    if (useProgram)
        useProgram(0);
}
