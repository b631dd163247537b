// The GLSL of the distance tools (sRGB encoding, mip tints, hex-tiling break-up) and its uniforms.
#include "app/preview/DistantView.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cstring>

#include "app/preview/PreviewGL.h"
#include "texture/CompressedUpload.h"

// The break-up, the tints and the encoding are chosen by defines (BREAK_UP,
// TINT_LEVELS, FRAME_IN_LIGHT; see DistantViewDefines) rather than uniforms:
// a lookup inside a branch is sampled pixel by pixel by a software renderer,
// several times the cost, and the arithmetic of a branch not taken is done
// all the same.
const char DistantViewSource[] = R"(
// FRAME_IN_LIGHT (a define): texels arrive as light, the frame encodes them
// in sRGB.
uniform vec2 TexelsPerTile;
uniform float Anisotropy;

// The sRGB curve from light to values.
vec3 EncodeSrgb(vec3 c)
{
    c = clamp(c, 0.0, 1.0);
    vec3 curve = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;
    return mix(c * 12.92, curve, step(0.0031308, c));
}

// The level GL samples at st, as its rule picks it: the footprint's longer
// side divided by the anisotropy it spreads over, log 2.
float MipLevel(vec2 st)
{
    vec2 x = dFdx(st * TexelsPerTile), y = dFdy(st * TexelsPerTile);
    float a = length(x), b = length(y);
    float longer = max(a, b), shorter = max(min(a, b), 1e-8);
    float spread = clamp(ceil(longer / shorter), 1.0, Anisotropy);
    return max(log2(max(longer / spread, 1e-8)), 0.0);
}

// A pseudo-random pair in 0 .. 1 for a vertex of the triangle grid; the
// same vertex gives the same pair in every frame.
vec2 Hash(vec2 p)
{
    vec2 r = vec2(dot(p, vec2(127.1, 311.7)), dot(p, vec2(269.5, 183.3)));
    return fract(sin(r) * 43758.5453);
}

// The turn of the copy that grid vertex v places: its texture coordinates
// are turn * st + CopyOffset(v).
mat2 CopyTurn(vec2 v)
{
    float angle = 6.2831853 * Hash(v).x;
    return mat2(cos(angle), sin(angle), -sin(angle), cos(angle));
}

vec2 CopyOffset(vec2 v)
{
    vec2 h = Hash(v);
    return vec2(h.y, fract(h.y * 7.31 + h.x));
}

// Hex tiling (Mikkelsen, JCGT 2022): a triangle grid over the plane; each
// vertex carries its own copy of the picture, and a point blends the copies
// of its triangle's three vertices (v1 to v3) with barycentric weights w,
// sharpened so that most of the plane shows one copy. The material's maps
// follow the same copies.
void HexCell(vec2 st, out vec2 v1, out vec2 v2, out vec2 v3, out vec3 w)
{
    vec2 grid = st * 1.5 * 3.4641016;
    vec2 skewed = vec2(grid.x - 0.57735027 * grid.y, 1.15470054 * grid.y);
    vec2 base = floor(skewed);
    vec3 f = vec3(fract(skewed), 0.0);
    f.z = 1.0 - f.x - f.y;
    float s = step(0.0, -f.z), s2 = 2.0 * s - 1.0;
    w = vec3(-f.z * s2, s - f.y * s2, s - f.x * s2);
    v1 = base + vec2(s, s);
    v2 = base + vec2(s, 1.0 - s);
    v3 = base + vec2(1.0 - s, s);
    w = pow(max(w, 0.0), vec3(7.0));
    w /= max(w.x + w.y + w.z, 1e-6);
}

vec4 CopyAt(vec2 v, vec2 st) { return texture2D(Picture, CopyTurn(v) * st + CopyOffset(v)); }

// The picture hex-tiled. A blend of several copies is flatter than each of
// them; the variance correction (Heitz and Neyret) scales the blend's
// distance from the picture's mean colour by 1 / sqrt(sum of the squared
// weights), so that contrast, and with it the histogram, stays as the
// picture's own.
vec4 HexTiled(vec2 st)
{
    vec2 v1, v2, v3;
    vec3 w;
    HexCell(st, v1, v2, v3, w);
    vec4 mean = texture2D(Picture, vec2(0.5), 20.0);
    vec4 blend = w.x * CopyAt(v1, st) + w.y * CopyAt(v2, st) + w.z * CopyAt(v3, st);
    vec4 corrected = mean + (blend - mean) / sqrt(dot(w, w));
    return clamp(corrected, 0.0, 1.0);
}

// The picture filtered (and blended) as light, written back as sRGB values
// at once: from here on the program works on the values the picture holds,
// as it always did, so exposure, alpha display and tints are unchanged.
vec4 SamplePicture(vec2 st)
{
#ifdef BREAK_UP
    vec4 texel = HexTiled(st);
#else
    vec4 texel = texture2D(Picture, st);
#endif
#ifdef FRAME_IN_LIGHT
    texel.rgb = EncodeSrgb(texel.rgb);
#endif
    return texel;
}

vec3 FinishColour(vec3 colour, vec2 st)
{
#ifdef TINT_LEVELS
    // Level 0 as it is; then red, yellow, green, cyan, blue, magenta,
    // over again from the seventh.
    float level = floor(MipLevel(st) + 0.5);
    if (level >= 0.5) {
        float k = mod(level - 1.0, 6.0);
        vec3 tint = k < 0.5 ? vec3(1.0, 0.0, 0.0) : k < 1.5 ? vec3(1.0, 1.0, 0.0) : k < 2.5 ? vec3(0.0, 1.0, 0.0)
                  : k < 3.5 ? vec3(0.0, 1.0, 1.0) : k < 4.5 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 1.0);
        colour = mix(colour, tint, 0.5);
    }
#endif
    return colour;
}
)";

namespace {

// Whether the context draws in software, where programs and anisotropic
// filtering cost many times what they cost on a GPU.
bool SoftwareRenderer()
{
    const auto *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    return renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                        std::strstr(renderer, "Software Rasterizer"));
}

} // namespace

bool BoundTextureIsSrgb()
{
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    return SrgbInternalFormat(format);
}

bool SampleSrgbAsLight()
{
    const auto *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    // Without the decode switch an sRGB texture is always sampled as light.
    return !SoftwareRenderer() || !extensions || !std::strstr(extensions, "GL_EXT_texture_sRGB_decode");
}

std::string DistantViewDefines(const TPreviewState &State)
{
    return std::string(State.BreakUp ? "#define BREAK_UP\n" : "") + (State.MipLevels ? "#define TINT_LEVELS\n" : "") +
           (BoundTextureIsSrgb() && SampleSrgbAsLight() ? "#define FRAME_IN_LIGHT\n" : "");
}

bool NeedsDistantView(const TPreviewState &State)
{
    return State.MipLevels || State.BreakUp || (BoundTextureIsSrgb() && SampleSrgbAsLight());
}

void SetDistantViewUniforms(const TPreviewState &State, uint32_t Width, uint32_t Height)
{
    TPreviewGL gl;
    gl.Load();
    if (!gl.HasUniforms())
        return;
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (program == 0)
        return;
    const auto at = [&](const char *name) { return gl.GetUniformLocation(GLuint(program), name); };
    gl.Uniform2f(at("TexelsPerTile"), float(Width), float(Height));
    gl.Uniform1f(at("Anisotropy"), PreviewAnisotropy(State));
}

float LargestAnisotropy()
{
    const auto *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    if (!extensions || (!std::strstr(extensions, "GL_EXT_texture_filter_anisotropic") &&
                        !std::strstr(extensions, "GL_ARB_texture_filter_anisotropic")))
        return 1.0f;
    GLfloat largest = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    return std::max(largest, 1.0f);
}

float PreviewAnisotropy(const TPreviewState &State)
{
    if (State.TileMode == tmTile2D)
        return 1.0f;
    // llvmpipe's anisotropic filter over the break-up's turned copies takes
    // minutes for a single frame on the wall or floor, whatever their
    // footprints (explicit gradients change nothing), where isotropic
    // sampling takes half a second at full HD: a window that answers comes
    // before the sharper far rows.
    if (State.BreakUp && SoftwareRenderer())
        return 1.0f;
    const float largest = LargestAnisotropy();
    return State.Anisotropy > 0 ? std::min(float(State.Anisotropy), largest) : largest;
}
