// The material's light in the picture program: the GLSL function, and per frame its maps on
// units 1 to 4 and its uniforms (light, green convention, the eye of the perspective views).
#include "app/preview/MaterialLighting.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cmath>
#include <cstring>

#include "app/preview/PreviewGL.h"
#include "app/preview/TextureSampling.h"
#include "gl/EntryPoints.h"

// The maps the material has are told by the program's defines (LIT,
// HAS_NORMAL, HAS_HEIGHT, HAS_ROUGHNESS, HAS_OCCLUSION), not by uniforms:
// each set of maps has its program, with no branch around a lookup. (A
// software renderer samples a texture inside a branch pixel by pixel
// rather than four at a time, which made a lit frame several times the
// cost of an unlit one.)
const char *const MaterialLightingSource = R"(
uniform sampler2D NormalMap, RoughnessMap, HeightMap, OcclusionMap;
uniform bool NoAlbedo, GlossInverted;
uniform float GreenSign;     // 1: green points to the picture's top (OpenGL), -1 down (DirectX)
uniform vec3 LightDir;       // towards the light: x right, y to the top, z out of the surface
uniform vec2 HeightStep;     // one texel of the height map in texture coordinates
uniform float HeightSlope;   // the height map's full range over one texel, as a slope
uniform vec3 Eye;            // PERSPECTIVE: the eye in the quad's own coordinates
uniform vec2 TileSize;       // the quad's units along x and y, in the eye's units
uniform float TexOffset;     // what the half-tile offset adds to both coordinates
uniform vec4 Constants;      // ambient, missing albedo grey, missing roughness, unused
uniform bool Mirror;         // every other tile mirrored (the texture wraps mirrored)
uniform vec2 QuadShift;      // the periods the quad's coordinates dropped (see the renderer)
uniform sampler2D SurfaceMap; // baked: normal x and y, roughness, occlusion
uniform float Periods;       // tiles to one period of the texture drawn (2: a mirrored bake)

// The normal at texture coordinates c in the picture's own frame (x to its
// right, y to its top). A mirrored tile shows the picture flipped across
// (odd s periods) or down (odd t periods): its normals flip with it, so
// that a bump lit from the left stays lit on its left.
vec3 PictureNormal(vec2 c)
{
#if defined(HAS_NORMAL)
    vec3 n = texture2D(NormalMap, c).rgb * 2.0 - 1.0;
    n.y *= GreenSign;
    n.z = max(n.z, 0.001);
#elif defined(HAS_HEIGHT)
    // t grows towards the picture's bottom: the top neighbour is at -t.
    float left = texture2D(HeightMap, c - vec2(HeightStep.x, 0.0)).r;
    float right = texture2D(HeightMap, c + vec2(HeightStep.x, 0.0)).r;
    float up = texture2D(HeightMap, c - vec2(0.0, HeightStep.y)).r;
    float down = texture2D(HeightMap, c + vec2(0.0, HeightStep.y)).r;
    vec3 n = vec3(-0.5 * HeightSlope * vec2(right - left, up - down), 1.0);
#else
    vec3 n = vec3(0.0, 0.0, 1.0);
#endif
    if (Mirror)
        n.xy *= 1.0 - 2.0 * mod(floor(c), 2.0);
    return normalize(n);
}

#ifdef BREAK_UP
// The normal of the break-up's copy at grid vertex v, on the surface. The
// copy's coordinates are turned from the surface's (s right, t down), so
// its picture's axes lie on the surface turned back: a bump leans on the
// surface the way it is seen turned, and the light falls on it from the
// side it falls on the turned colour.
vec3 CopyNormal(vec2 v, vec2 st)
{
    mat2 turn = CopyTurn(v);
    vec3 n = PictureNormal(turn * st + CopyOffset(v));
    vec2 across = vec2(n.x, -n.y) * turn;
    return vec3(across.x, -across.y, n.z);
}

// A data map's value blended from the same copies as the colour, without
// the colour's contrast correction: a value, not a look.
float MapValue(sampler2D map, vec2 st)
{
    vec2 v1, v2, v3;
    vec3 w;
    HexCell(st, v1, v2, v3, w);
    return w.x * texture2D(map, CopyTurn(v1) * st + CopyOffset(v1)).r +
           w.y * texture2D(map, CopyTurn(v2) * st + CopyOffset(v2)).r +
           w.z * texture2D(map, CopyTurn(v3) * st + CopyOffset(v3)).r;
}
#else
float MapValue(sampler2D map, vec2 st) { return texture2D(map, st).r; }
#endif

vec3 SurfaceNormal(vec2 st)
{
#if defined(BREAK_UP) && (defined(HAS_NORMAL) || defined(HAS_HEIGHT))
    vec2 v1, v2, v3;
    vec3 w;
    HexCell(st, v1, v2, v3, w);
    return normalize(w.x * CopyNormal(v1, st) + w.y * CopyNormal(v2, st) + w.z * CopyNormal(v3, st));
#else
    return PictureNormal(st);
#endif
}

// The direction towards the eye at st, on the surface, of any length.
vec3 ViewAt(vec2 st)
{
#ifdef PERSPECTIVE
    vec2 c = st * Periods;
    vec2 grid = vec2(c.x - TexOffset + QuadShift.x, TexOffset - c.y - QuadShift.y);
    return vec3((Eye.xy - grid) * TileSize, Eye.z);
#else
    return vec3(0.0, 0.0, 1.0);
#endif
}

// The highlight of a unit normal n seen from direction view: Blinn-Phong
// with the exponent that matches the roughness's highlight width (alpha =
// roughness squared), normalised so that rough surfaces spread the same
// energy wider, with a dielectric's 4 % reflectance; none where the light is
// behind. The power stays above 0, so that pow() never sees 0 to the 0th.
float Highlight(vec3 n, float rough, vec3 view)
{
    float diffuse = max(dot(n, LightDir), 0.0);
    float alpha = max(rough * rough, 0.03);
    float power = max(2.0 / (alpha * alpha) - 2.0, 0.001);
    // n . normalize(LightDir + v) for v = view / |view|, with one square
    // root less: |LightDir + v|^2 = 2 + 2 LightDir . v.
    float r = inversesqrt(dot(view, view));
    float halfway = (dot(n, LightDir) + dot(n, view) * r) * inversesqrt(max(2.0 + 2.0 * dot(LightDir, view) * r, 1e-6));
    return 0.04 * (power + 8.0) / 8.0 * pow(max(halfway, 0.0), power) * diffuse;
}

vec3 MaterialColour(vec3 albedo, vec2 st)
{
#ifndef LIT
    return albedo;
#elif defined(SURFACE_BAKED)
    // The albedo is the colour lit without the highlight, occlusion in;
    // the surface bake has the rest, mirrored tiles and all.
    vec4 surface = texture2D(SurfaceMap, st);
    vec3 n = vec3(surface.xy * 2.0 - 1.0, 0.0);
    n.z = sqrt(max(1.0 - dot(n.xy, n.xy), 0.0));
    return albedo + vec3(Highlight(n, surface.z, ViewAt(st)) * surface.w);
#else
    vec3 base = NoAlbedo ? vec3(Constants.y) : albedo;
    vec3 n = SurfaceNormal(st);
    float rough = Constants.z;
#ifdef HAS_ROUGHNESS
    rough = MapValue(RoughnessMap, st);
    if (GlossInverted)
        rough = 1.0 - rough;
#endif
    float occlusion = 1.0;
#ifdef HAS_OCCLUSION
    occlusion = MapValue(OcclusionMap, st);
#endif
    float diffuse = max(dot(n, LightDir), 0.0);
    float ambient = Constants.x;
    vec3 lit = base * (ambient + (1.0 - ambient) * diffuse);
#ifdef BAKE_SURFACE
    // z is rebuilt from x and y: the normal points out of the surface.
    SurfacePacked = vec4(n.xy * 0.5 + 0.5, rough, occlusion);
#else
    lit += vec3(Highlight(n, rough, ViewAt(st)));
#endif
    return lit * occlusion;
#endif
}
)";

namespace {

// The eye in the quad's own coordinates: the inverse of the model-view
// matrix applied to the origin. The matrix is affine (a camera times a
// scale), so its upper 3 x 3 part is inverted and the translation undone.
bool EyeInModel(float Eye[3])
{
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Column-major: element (row r, column c) at m[c * 4 + r].
    const auto a = [&](int r, int c) { return double(m[c * 4 + r]); };
    const double c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1), c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2),
                 c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    const double det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
    if (std::fabs(det) < 1e-12)
        return false;
    const double inv[3][3] = {
        {c00 / det, (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) / det, (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) / det},
        {c01 / det, (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) / det, (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) / det},
        {c02 / det, (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) / det, (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) / det},
    };
    const double t[3] = {a(0, 3), a(1, 3), a(2, 3)};
    for (int r = 0; r < 3; ++r)
        Eye[r] = float(-(inv[r][0] * t[0] + inv[r][1] * t[1] + inv[r][2] * t[2]));
    return true;
}

// The sampling of the albedo (see the renderer's own), for a map on the
// active unit: the maps follow the frame's filtering and wrapping. Only the
// albedo is sampled anisotropically: the light varies slowly enough over a
// slanted surface that the maps' trilinear blur does not show, and four
// anisotropic lookups a pixel would make a lit frame several times the cost
// of an unlit one.
void SampleLikeTheAlbedo(const TPreviewState &State)
{
    SetSampling(State, true, 1.0f);
    // The maps are data, not colour: a map that arrived as an sRGB texture
    // (the colour pictures' upload path) is read as its stored values.
    SetSrgbDecoding(false);
}

} // namespace

TLightDirection LightDirection(float AzimuthDegrees, float ElevationDegrees)
{
    constexpr double degree = 3.14159265358979323846 / 180.0;
    const double azimuth = AzimuthDegrees * degree, elevation = ElevationDegrees * degree;
    return {float(std::cos(elevation) * std::cos(azimuth)), float(std::cos(elevation) * std::sin(azimuth)),
            float(std::sin(elevation))};
}

bool MaterialLit(const TPreviewState &State) { return State.Lit && State.ShowMap < 0; }

std::string MaterialDefines(const TPreviewState &State, const TMaterialTextures &Maps)
{
    if (!MaterialLit(State))
        return std::string();
    // Only the perspective views see each point from a side of its own.
    std::string defines = State.TileMode != tmTile2D ? "#define LIT\n#define PERSPECTIVE\n" : "#define LIT\n";
    if (Maps.SurfaceId != 0)
        return defines + "#define SURFACE_BAKED\n";
    if (Maps.NormalId != 0)
        defines += "#define HAS_NORMAL\n";
    else if (Maps.HeightId != 0)
        defines += "#define HAS_HEIGHT\n";
    if (Maps.RoughnessId != 0)
        defines += "#define HAS_ROUGHNESS\n";
    if (Maps.OcclusionId != 0)
        defines += "#define HAS_OCCLUSION\n";
    return defines;
}

void SetMaterialLighting(uint32_t Program, const TPreviewState &State, uint32_t Width, uint32_t Height,
                         const TMaterialTextures &Maps)
{
    TPreviewGL gl;
    gl.Load();
    if (!gl.HasUniforms())
        return;
    const auto at = [&](const char *name) { return gl.GetUniformLocation(Program, name); };
    if (!MaterialLit(State))
        return;

    const bool baked = Maps.SurfaceId != 0;
    const uint32_t ids[4] = {baked ? Maps.SurfaceId : Maps.NormalId, baked ? 0 : Maps.RoughnessId,
                             baked ? 0 : Maps.HeightId, baked ? 0 : Maps.OcclusionId};
    const char *const samplers[4] = {baked ? "SurfaceMap" : "NormalMap", "RoughnessMap", "HeightMap", "OcclusionMap"};
    // The surface bake holds its mirrored tiles itself and repeats plainly.
    TPreviewState sampling = State;
    sampling.Mirror = State.Mirror && !baked;
    for (int i = 0; i < 4; ++i) {
        gl.ActiveTexture(GLenum(GL_TEXTURE1 + i));
        pglBindTexture(GL_TEXTURE_2D, ids[i]);
        if (ids[i] != 0)
            SampleLikeTheAlbedo(sampling);
        gl.Uniform1i(at(samplers[i]), 1 + i);
    }
    gl.ActiveTexture(GL_TEXTURE0);
    gl.Uniform1f(at("Periods"), baked && Maps.SurfaceMirrored ? 2.0f : 1.0f);
    gl.Uniform2f(at("QuadShift"), 0.0f, 0.0f);
    gl.Uniform1i(at("NoAlbedo"), Maps.NoAlbedo);
    gl.Uniform1i(at("GlossInverted"), Maps.GlossInverted);
    gl.Uniform1f(at("GreenSign"), State.NormalGreenDown ? -1.0f : 1.0f);
    const TLightDirection light = LightDirection(State.LightAzimuth, State.LightElevation);
    gl.Uniform3f(at("LightDir"), light.X, light.Y, light.Z);
    const uint32_t heightWidth = Maps.HeightWidth ? Maps.HeightWidth : 1, heightHeight = Maps.HeightHeight ? Maps.HeightHeight : 1;
    gl.Uniform2f(at("HeightStep"), 1.0f / float(heightWidth), 1.0f / float(heightHeight));
    // The full range is HeightDepth tile widths deep; one texel is one
    // width-th of a tile.
    gl.Uniform1f(at("HeightSlope"), HeightDepth * float(heightWidth));
    float eye[3] = {0.0f, 0.0f, 1.0f};
    if (State.TileMode != tmTile2D)
        EyeInModel(eye);
    gl.Uniform3f(at("Eye"), eye[0], eye[1], eye[2]);
    const float aspect = Height ? float(Width) / float(Height) : 1.0f;
    gl.Uniform2f(at("TileSize"), State.Scale * aspect, State.Scale);
    gl.Uniform1f(at("TexOffset"), State.Offset ? 0.5f : 0.0f);
    gl.Uniform1i(at("Mirror"), State.Mirror);
    gl.Uniform4f(at("Constants"), AmbientLight, MissingAlbedoGrey, MissingRoughness, 0.0f);
}

void SetMaterialQuadShift(float S, float T)
{
    TPreviewGL gl;
    gl.Load();
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (!gl.HasUniforms() || program == 0)
        return;
    if (const GLint at = gl.GetUniformLocation(GLuint(program), "QuadShift"); at >= 0)
        gl.Uniform2f(at, S, T);
}
