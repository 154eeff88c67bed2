#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"

class Light;
class Material;
class Shader;
struct CullingOutput;
struct SceneCullingParameters;
struct SceneNode;
struct ShadowCullData;

enum
{
    kMaxShadowCullingPlanes = 10,
};

// One material of a caster whose shader has a shadow-caster pass.
struct ShadowCasterPart
{
    int32_t subsetIndex;
    int32_t subShaderIndex;
    Shader* shader;
    Material* material;
};

// One renderer casting into a light's shadow map: its parts are [firstPart, endPart) of the part list.
struct ShadowCasterData
{
    const SceneNode* node;
    const AABB* worldAABB;
    int32_t firstPart;
    int32_t endPart;
    uint32_t splitMask; // bit i: drawn into cascade i
};

typedef DynamicArray<ShadowCasterData> ShadowCasters;
typedef DynamicArray<ShadowCasterPart> ShadowCasterParts;

// The receiver volume (frustum planes: left, right, bottom, top, near, far) extruded towards the light:
// the planes that face away from the light, closed by planes through the silhouette edges. lightVector is
// the direction a directional light shines in, else the light's position. Corners on the clip cube's near
// face move along their ray from the eye by nearFactor, the others by farFactor. Returns the plane count.
int CalculateShadowCullingPlanes(const Plane frustum[6], const Matrix4x4f& clipToWorld, const Vector3f& eye,
                                 float nearFactor, float farFactor, int lightType, const Vector3f& lightVector,
                                 const bool skip[6], Plane out[kMaxShadowCullingPlanes]);

// The renderers that may cast the light's shadows into the camera's shadow range, as the five visible
// lists of camera culling (out is allocated for them by the caller).
void CullShadowCasters(const Light& light, const ShadowCullData& cull, bool excludeLightmapped, CullingOutput& out);

// The casters of the culled lists with their shadow-caster materials; a directional light's casters that
// the camera sees grow casterBounds.
void CollectShadowCasters(const Light& light, const ShadowCullData& cull, const SceneCullingParameters& params,
                          const CullingOutput& culled, ShadowCasters& casters, ShadowCasterParts& parts,
                          MinMaxAABB& casterBounds);
