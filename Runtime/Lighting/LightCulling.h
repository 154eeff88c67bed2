#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"

class Light;
struct ShadowedLight; // the cull record's entry of a shadow-casting light (camera module)

// One light a camera sees.
struct ActiveLight
{
    Light* light = nullptr;
    ShadowedLight* shadowedLight = nullptr; // written by the culling road for shadow casters
    bool insideShadowRange = false;
    bool onScreen = false;
    int32_t lightmapMode = 0; // effective lightmapping mode: 2 area, the light's mode when baked, else 0
    uint32_t cullingMask = 0;
    bool intersectsNear = false;
    bool intersectsFar = false;
    AABB bounds;
    Rectf screenRect;         // normalised viewport units
    bool hasCookie = false;
    int32_t renderMode = 0;
    int32_t type = 0;
    bool offScreen = false;   // outside the view but close to it
    float fade = 1.0f;
};

// A camera's active lights, always in six groups: the main directional light (when hasMainLight),
// the other directional lights, on-screen spot, on-screen point, off-screen spot and off-screen point
// lights. directionalCount includes the main light.
struct ActiveLights
{
    DynamicArray<ActiveLight> lights{kMemTempAlloc};
    bool hasMainLight = false;
    int32_t directionalCount = 0;
    int32_t onScreenSpotCount = 0;
    int32_t onScreenPointCount = 0;
    int32_t offScreenSpotCount = 0;
    int32_t offScreenPointCount = 0;

    int32_t GetSpotBegin() const { return directionalCount; }
    int32_t GetPointBegin() const { return directionalCount + onScreenSpotCount; }
    int32_t GetOffScreenSpotBegin() const { return GetPointBegin() + onScreenPointCount; }
    int32_t GetOffScreenPointBegin() const { return GetOffScreenSpotBegin() + offScreenSpotCount; }
};

struct LightSortEntry
{
    int32_t index; // position in ActiveLights
    float key;
};

// What light culling needs of the camera. The camera fills it from its scene culling parameters and
// its shadow cull data: frustum planes (left, right, bottom, top, near, far; xyz normal, w distance, a
// point is inside when n·p + w >= 0), culling mask, position and view direction, clip planes,
// projection near plane and world-to-clip matrix, shadow distance and shadow-culling sphere.
struct LightCullInputs
{
    Vector4f frustumPlanes[6];
    uint32_t cullingMask = 0xFFFFFFFFu;
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    Vector3f viewDirection = Vector3f(0, 0, 1);
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float projectionNear = 0.3f;
    Matrix4x4f worldToClip;
    float shadowDistance = 0.0f;
    bool shadowSphereValid = false;
    Vector3f shadowSphereCenter = Vector3f(0, 0, 0);
    float shadowSphereRadius = 0.0f;

    // The camera's IsInShadowRange of a light's box; null counts every box as in range.
    bool (*isInShadowRange)(void* user, const AABB& bounds) = nullptr;
    void* shadowUser = nullptr;
    // Occlusion culling, when on for the camera: whether the occlusion data hides a box, then the
    // visibility query of the remaining spheres (xyz centre, w radius), which clears visible[i] for the
    // hidden ones. Both null when occlusion culling is off.
    bool (*isBoxOccluded)(void* user, const AABB& box) = nullptr;
    void (*querySphereVisibility)(void* user, const Vector4f* spheres, int count, bool* visible) = nullptr;
    void* occlusionUser = nullptr;
};

// Rebuilds the camera's active lights from the enabled lights of the light manager.
void CullLights(const LightCullInputs& inputs, ActiveLights& activeLights);

// The screen rectangle of a point or spot light's volume: false when nothing of it lies in front of
// the camera.
bool CalculateLightScreenRect(const LightCullInputs& inputs, const Light& light, Rectf& outRect);

// Appends the positions of the active lights that reach a node: its world and local boxes, world
// matrix and inverse scale, renderer kind (4 sprite), 1 << its layer, whether automatic lights are
// excluded (lightmapped, or lit by probes while the lightmaps are not dual) and whether the lightmaps
// are dual.
void GetLightsAffectingNode(const ActiveLights& activeLights, const AABB& worldAABB, const AABB& localAABB,
                            const Matrix4x4f& worldMatrix, float inverseScale, int rendererKind,
                            uint32_t layerMask, bool excludeAutoLights, bool dualLightmaps,
                            DynamicArray<int>& outIndices);

// Entries for count indices keyed by importance at a position plus the render-mode bias, largest
// first. entries must hold count records.
void SortLightsByImportance(LightSortEntry* entries, const int* indices, int count, const ActiveLights& activeLights,
                            const Vector3f& position);

// The importance key of one light at a position.
float GetLightImportanceKey(const Light& light, const Vector3f& position);
