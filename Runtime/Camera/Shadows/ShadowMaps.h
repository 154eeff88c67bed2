#pragma once

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class Camera;
class RenderTexture;
struct ActiveLight;
struct GraphicsCaps;
struct ShadowCullData;

// The shadow services every render path shares: how large a light's shadow map is and what it may cost,
// where the cascades split, the shadow keywords and the fade towards the shadow distance.

enum
{
    kMaxShadowCascades = 4,
    kShadowDirectionalMinSize = 32,
    kShadowLocalMinSize = 16,
};

// A light's on-screen extent in the camera's viewport, in pixels (spot and point lights).
struct ShadowMapViewport
{
    float width = 0.0f;
    float height = 0.0f;
    // The light's on-screen size as fractions of the viewport.
    float lightWidthFraction = 1.0f;
    float lightHeightFraction = 1.0f;
};

// The square side of a light's shadow map from the viewport, the light's on-screen size and its shadow
// resolution (0 low .. 3 very high): directional maps follow the screen, spot and point maps the light's
// extent; the larger sizes need 480 MB of video memory and never exceed what the device can render.
int CalculateShadowMapSize(int lightType, const ShadowMapViewport& viewport, int resolution, const GraphicsCaps& caps);

// Halves a shadow map until it costs less than 30% of the video memory the textures leave free
// (usedBytes); false when a side ends below 5 texels.
bool FitShadowMapToMemoryBudget(int& width, int& height, int colorFormat, bool cube, float videoMemoryMB,
                                int64_t usedBytes);

// Split distances from the camera (count + 1 of them) and their fractions of the shadow range for 1, 2 or 4
// cascades; slots after the last repeat the previous one grown by 10% up to slot 4.
void CalculateCascadeSplits(float nearPlane, float shadowDistance, int cascadeCount, float distances[5],
                            float ratios[5]);

// Keyword state of the global keyword set for casting or receiving a light's shadows.
void SetShadowsKeywords(int lightType, int shadowType, bool screenSpace, bool softAllowed);
void SetNoShadowsKeywords();

// The device can draw shadow maps: shader level 20, render-to-texture and cube maps, depth textures and
// non-power-of-two sizes.
bool DeviceSupportsShadows();
// The quality level allows soft shadows and a shadow distance.
bool SoftShadowsAvailable();

// The shadows' fade over the last fifth of the shadow distance (x: 1 - strength, y: far over distance,
// z and w: the fade's scale and offset) and its centre (xyz, w 1 for the stable-fit sphere).
void CalculateShadowFadeParams(const Camera& camera, float strength, Vector4f& fade, Vector4f& centerAndType);

// A light's cascades, kept by the render loop beside its copy of the camera's shadow cull data.
struct ShadowCascadeInfo
{
    int cascadeCount = 1;
    float splitDistances[kMaxShadowCascades + 1] = {};
    float splitRatios[kMaxShadowCascades + 1] = {};
    Vector4f splitSpheres[kMaxShadowCascades]; // centre, radius squared
    int resolutionShift = 0;
};

// Renders the light's shadow casters into a temporary texture from the pool: a directional light's
// orthographic map (cascades as tiles), a spot light's perspective map, a point light's distance cube
// map. The world-to-shadow matrices go to outMatrices (none for a point light). Null when nothing is
// drawn: no receivers, no casters, no room or no cube targets. The caller gives the texture back.
RenderTexture* RenderShadowMap(ShadowCullData& cull, ShadowCascadeInfo& cascades, const ActiveLight& light,
                               const MinMaxAABB& receivers, Matrix4x4f outMatrices[kMaxShadowCascades]);

// The cascades' matrices, split distances and spheres for the receivers' shaders.
void SetupCascadeShadowParams(const Matrix4x4f matrices[kMaxShadowCascades], const float splitDistances[5],
                              const Vector4f splitSpheres[kMaxShadowCascades]);


// A screen-space shadow texture blurred into a new temporary texture, wider where the softness asks and
// narrower far away; the input goes back to the pool. The input itself when there is no blur shader.
RenderTexture* BlurScreenSpaceShadows(RenderTexture* collected, float farPlane, float softness, float softnessFade);

// A receiver's view of a light's shadow map: "_World2Shadow", "_ShadowMapTexture", the fade and the
// soft-shadow offsets (zeroFadeZW drops the fade's distance terms).
void SetupShadowReceiverParams(const Camera& camera, const class Light& light, RenderTexture* shadowMap,
                               const Matrix4x4f& worldToShadow, bool zeroFadeZW);
