// The cut-out thresholds in the picture program: the level of detail worked out from the texture
// coordinates' derivatives as GL does, with anisotropy, and the threshold taken between levels.
#include "app/preview/CutoutShading.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cstring>

#include "gl/EntryPoints.h"

// The level follows GL's choice: rho the longer screen-space step in
// texels, divided by the anisotropic samples taken (up to the texture's
// limit); between levels (trilinear) their tests are blended as the levels'
// alphas are. The dither is a 4 x 4 ordered one in screen pixels, so a far
// cut-out's share is drawn as an even pattern that stays put while the
// picture is still. A texture without mipmaps samples level 0 only.
const char CutoutShadingSource[] = R"(
uniform float CutoutLow[16];
uniform float CutoutSpread[16];
uniform int CutoutLevelCount;  // 0: the plain test at one half
uniform int CutoutSampling;    // 0 level 0 only, 1 nearest level, 2 between two levels
uniform float CutoutAnisotropy;
uniform vec2 CutoutTexels;
float CutoutBayer2(vec2 p)
{
    return mod(2.0 * p.x + 3.0 * p.y, 4.0);
}
float CutoutThreshold(vec2 st)
{
    if (CutoutLevelCount < 2 || CutoutSampling == 0)
        return 0.5;
    vec2 texels = st * CutoutTexels;
    float px = length(dFdx(texels)), py = length(dFdy(texels));
    float longer = max(px, py), shorter = max(min(px, py), 1e-8);
    float samples = clamp(ceil(longer / shorter), 1.0, max(CutoutAnisotropy, 1.0));
    float lod = clamp(log2(max(longer / samples, 1e-8)), 0.0, float(CutoutLevelCount - 1));
    float low, spread;
    if (CutoutSampling == 1) {
        int level = lod <= 0.5 ? 0 : int(ceil(lod + 0.5)) - 1;
        low = CutoutLow[level];
        spread = CutoutSpread[level];
    } else {
        int below = int(floor(lod));
        int above = min(below + 1, CutoutLevelCount - 1);
        low = mix(CutoutLow[below], CutoutLow[above], lod - float(below));
        spread = mix(CutoutSpread[below], CutoutSpread[above], lod - float(below));
    }
    vec2 pixel = mod(floor(gl_FragCoord.xy), 4.0);
    float dither = (4.0 * CutoutBayer2(mod(pixel, 2.0)) + CutoutBayer2(floor(pixel / 2.0)) + 0.5) / 16.0;
    return low + spread * dither;
}
)";

void SetCutoutUniforms(uint32_t Program, uint32_t Width, uint32_t Height, const TCutoutLevels &Levels)
{
    const auto location = reinterpret_cast<PFNGLGETUNIFORMLOCATIONPROC>(GetGLProcAddress("glGetUniformLocation"));
    const auto uniform1i = reinterpret_cast<PFNGLUNIFORM1IPROC>(GetGLProcAddress("glUniform1i"));
    const auto uniform1f = reinterpret_cast<PFNGLUNIFORM1FPROC>(GetGLProcAddress("glUniform1f"));
    const auto uniform2f = reinterpret_cast<PFNGLUNIFORM2FPROC>(GetGLProcAddress("glUniform2f"));
    const auto uniform1fv = reinterpret_cast<PFNGLUNIFORM1FVPROC>(GetGLProcAddress("glUniform1fv"));
    if (!location || !uniform1i || !uniform1f || !uniform2f || !uniform1fv)
        return;
    // The sampling the frame set on the texture decides which levels a
    // fragment sees.
    GLint minFilter = GL_LINEAR;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    int sampling = 0;
    if (minFilter == GL_NEAREST_MIPMAP_NEAREST || minFilter == GL_LINEAR_MIPMAP_NEAREST)
        sampling = 1;
    else if (minFilter == GL_NEAREST_MIPMAP_LINEAR || minFilter == GL_LINEAR_MIPMAP_LINEAR)
        sampling = 2;
    GLfloat anisotropy = 1.0f;
    const auto *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    if (extensions && std::strstr(extensions, "GL_EXT_texture_filter_anisotropic"))
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    const int count = std::min(Levels.Count, TCutoutLevels::MaxLevels);
    uniform1fv(location(Program, "CutoutLow"), TCutoutLevels::MaxLevels, Levels.Low.data());
    uniform1fv(location(Program, "CutoutSpread"), TCutoutLevels::MaxLevels, Levels.Spread.data());
    uniform1i(location(Program, "CutoutLevelCount"), count);
    uniform1i(location(Program, "CutoutSampling"), sampling);
    uniform1f(location(Program, "CutoutAnisotropy"), anisotropy);
    uniform2f(location(Program, "CutoutTexels"), float(Width), float(Height));
}
