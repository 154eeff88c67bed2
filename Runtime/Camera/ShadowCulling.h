#pragma once

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"

class Camera;
class Shader;
struct CameraCullRecord;
struct ReplacementShaderInfo;
struct SceneCullingParameters;

// One active light that casts shadows for a camera this frame (an entry of the cull record's list).
struct ShadowedLight
{
    int32_t lightIndex = -1; // position in the record's active lights
};

// A camera's shadow range for one frame: the frustum cut at the shadow distance and the optional sphere
// that stable-fit projections keep the casters in. Light culling asks it which lights may cast shadows.
struct ShadowCullData
{
    Camera* camera = nullptr;
    Matrix4x4f shadowClipToWorld;
    Matrix4x4f shadowWorldToClip;
    Matrix4x4f cameraWorldToClip;
    Vector3f position = Vector3f::zero;
    Vector3f viewDir = Vector3f::zero;
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    float farPlaneBase = 0.0f;
    Plane cameraCullPlanes[6];
    Plane shadowCullPlanes[6];
    Vector3f shadowCullCenter = Vector3f::zero;
    float shadowCullRadius = 1e15f;
    float shadowCullSquareRadius = 1e30f;
    bool useSphereCulling = false;
    float shadowDistance = 0.0f;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float shadowRangeRatio = 0.0f;
    CameraCullRecord* occlusionCullRecord = nullptr;
    const SceneCullingParameters* sceneCullParameters = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTagID = 0;
    bool replacementTagSet = false;
};

void SetupShadowCullData(Camera& camera, const Vector3f& cameraPosition, const ReplacementShaderInfo& replacement,
                         const SceneCullingParameters& params, ShadowCullData& out);
// How far ahead of the camera the stable-fit sphere sits, as a fraction of the shadow distance.
float CalculateShadowSphereOffset(const Camera& camera);
// The stable-fit sphere; false (nothing written) with close-fit projection.
bool CalculateShadowSphere(const Camera& camera, float shadowDistance, Vector3f& center, float& radius);
// Whether an object with these world bounds can receive shadows.
bool IsInShadowRange(const ShadowCullData& data, const AABB& bounds);
