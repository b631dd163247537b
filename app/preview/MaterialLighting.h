// The lit material: a directional light over the tiled surface, with normals from a normal or
// height map, a roughness-driven highlight and occlusion, as a GLSL function of the picture program.
#pragma once

#include <cstdint>
#include <string>

#include "app/preview/PreviewState.h"

// A material's maps besides the one the frame tiles (its albedo): GL names
// in the current context, 0 where the set has no such map. All are sampled
// with the albedo's texture coordinates, so that each covers one tile
// whatever its size.
struct TMaterialTextures {
    uint32_t NormalId = 0;
    uint32_t RoughnessId = 0;
    uint32_t HeightId = 0;
    uint32_t OcclusionId = 0;
    // The height map's size, for the step between neighbouring texels.
    uint32_t HeightWidth = 0;
    uint32_t HeightHeight = 0;
    // The roughness map is a gloss map: read as 1 - value.
    bool GlossInverted = false;
    // The set has no albedo: the texture tiled is another of its maps, only
    // there for its size, and a flat grey stands in for the colour.
    bool NoAlbedo = false;
    // The maps' revisions (CTexture::GetRevision): the lit colour worked
    // out once is kept while they stay; 0 where unknown, and then it is
    // worked out for every frame.
    uint64_t NormalRevision = 0;
    uint64_t RoughnessRevision = 0;
    uint64_t HeightRevision = 0;
    uint64_t OcclusionRevision = 0;
    // Set by the renderer alone: the perspective views' surface bake (see
    // MaterialBake.h), with the bake's colour tiled in the albedo's place.
    // It holds, a texel each, the normal's x and y (as 0.5 + 0.5 n),
    // roughness and occlusion; the maps above are then not read. Mirrored,
    // it holds 2 x 2 tiles and is sampled at half the tiles' coordinates.
    uint32_t SurfaceId = 0;
    bool SurfaceMirrored = false;

    bool operator==(const TMaterialTextures &) const = default;
};

// The light's default place: from the upper left, 35 degrees above the
// surface, as artists expect it.
constexpr float DefaultLightAzimuth = 135.0f;
constexpr float DefaultLightElevation = 35.0f;

// Light reaching a surface turned away from the light, so that nothing goes
// black; the grey that stands in for a missing albedo; the roughness of a
// set without a roughness map; how deep a height map's full range is, in
// tile widths.
constexpr float AmbientLight = 0.15f;
constexpr float MissingAlbedoGrey = 0.8f;
constexpr float MissingRoughness = 0.6f;
constexpr float HeightDepth = 0.03f;

// The unit direction towards the light in the surface's frame: x to the
// right of the picture, y to its top, z out of the surface. Azimuth 0 is
// light from +x, 90 from the top; elevation 90 is straight above.
struct TLightDirection {
    float X, Y, Z;
};
TLightDirection LightDirection(float AzimuthDegrees, float ElevationDegrees);

// Whether the frame lights its texture: the state's Lit, while no map is
// shown alone.
bool MaterialLit(const TPreviewState &State);

// The GLSL 1.20 definition of `vec3 MaterialColour(vec3 albedo, vec2 st)`,
// appended to the picture program's source: the lit colour of the albedo
// texel at st, or the albedo itself while lighting is off. What it reads is
// chosen by the defines MaterialDefines gives, put before it.
extern const char *const MaterialLightingSource;

// The program's defines for this frame: LIT while the frame is lit, and
// then one for each map the material has (a height map only without a
// normal map), one a line.
std::string MaterialDefines(const TPreviewState &State, const TMaterialTextures &Maps);

// Binds the maps to texture units 1 to 4 with the frame's sampling, sets the
// function's uniforms of Program (in use) for this frame and leaves unit 0
// active. The model-view matrix of the frame's quad must be current: the
// highlight of the perspective views is seen from its eye.
void SetMaterialLighting(uint32_t Program, const TPreviewState &State, uint32_t Width, uint32_t Height,
                         const TMaterialTextures &Maps);

// Tells the lit program in use that the quad drawn next has its texture
// coordinates lowered by S and T periods (to keep them small and precise),
// which the highlight's view direction adds back. Nothing without one.
void SetMaterialQuadShift(float S, float T);
