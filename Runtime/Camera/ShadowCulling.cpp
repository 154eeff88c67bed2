/*
 * Prepares what shadow culling needs from a camera and tests bounds against the shadow range.
 * SetupShadowCullData fills one ShadowCullData with matrices, two sets of planes and, if the
 * quality setting asks for it, a sphere. IsInShadowRange then uses either the sphere or the far
 * shadow plane of that data, so the setup has to run first.
 */
#include "Runtime/Camera/ShadowCulling.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Player/QualitySettings.h"

// The fraction of the shadow distance by which the sphere's centre lies ahead of the camera. It
// shrinks as the view widens: 60 degrees gives 0.4 * (1 - 60/180), about 0.27, and 90 degrees
// gives 0.2. The result stays between 0 and 0.4.
float CalculateShadowSphereOffset(const Camera& camera)
{
    float t = 1.0f - camera.GetFov() / 180.0f;
    if (t < 0.0f)
        return 0.0f;
    if (t > 1.0f)
        return 0.4f;
    return 0.4f * t;
}

bool CalculateShadowSphere(const Camera& camera, float shadowDistance, Vector3f& center, float& radius)
{
    if (GetCurrentQualitySetting().shadowProjection == 0)
        return false;
    const float k = CalculateShadowSphereOffset(camera);
    const float d = std::min(shadowDistance, camera.GetFar());
    const Matrix4x4f toWorld = camera.GetCameraToWorldMatrix();
    const Vector3f z(toWorld.Get(0, 2), toWorld.Get(1, 2), toWorld.Get(2, 2));
    // The camera looks along its negative z axis, so subtracting moves the centre forward. Offset
    // and radius add up to d: at 90 degrees and a distance of 100 the centre is 20 ahead and the
    // radius 80, so the sphere ends at 100 straight ahead.
    center = camera.GetPosition() - z * (k * d);
    radius = (1.0f - k) * d;
    return true;
}

void SetupShadowCullData(Camera& camera, const Vector3f& cameraPosition, const ReplacementShaderInfo& replacement,
                         const SceneCullingParameters& params, ShadowCullData& out)
{
    const Rectf rect = camera.GetCameraRect(true);
    out.camera = &camera;
    out.position = cameraPosition;
    out.shadowDistance = std::min(GetCurrentQualitySetting().shadowDistance, camera.GetFar());
    const Matrix4x4f toWorld = camera.GetCameraToWorldMatrix();
    Vector3f z(toWorld.Get(0, 2), toWorld.Get(1, 2), toWorld.Get(2, 2));
    const float length = Magnitude(z);
    out.viewDir = length > 1e-5f ? -(z / length) : Vector3f::zero;
    out.projectionNear = camera.GetProjectionNear();
    out.projectionFar = camera.GetProjectionFar();
    out.shadowRangeRatio = out.projectionFar != 0.0f ? out.shadowDistance / out.projectionFar : 0.0f;
    out.viewWidth = rect.width;
    out.viewHeight = rect.height;
    out.cameraWorldToClip = camera.GetWorldToClipMatrix();

    // An explicit projection that is not a plain perspective from the camera position (oblique, shifted)
    // would give a wrong shadow range: rebuild it from the clip planes.
    out.shadowWorldToClip = out.cameraWorldToClip;
    Matrix4x4f::Invert_Full(out.shadowWorldToClip, out.shadowClipToWorld);
    Vector3f corners[8];
    GetFrustumPoints(out.shadowClipToWorld, corners);
    // From a plain perspective's apex, the far corners are the near corners scaled by far / near:
    // planes at 0.5 and 500 give 1000. Each predicted corner may miss by a tenth of its frustum
    // edge; the 0.01 applies to squared lengths.
    const float scale = out.projectionNear != 0.0f ? out.projectionFar / out.projectionNear : 0.0f;
    bool plain = true;
    for (int i = 0; i < 4 && plain; ++i)
    {
        const Vector3f predicted = cameraPosition + (corners[i] - cameraPosition) * scale;
        plain = SqrMagnitude(predicted - corners[i + 4]) <= 0.01f * SqrMagnitude(corners[i + 4] - corners[i]);
    }
    if (!plain)
    {
        out.shadowWorldToClip = camera.GetProjectionMatrixForRange(camera.GetNear(), camera.GetFar());
        out.shadowWorldToClip *= camera.GetWorldToCameraMatrix();
        Matrix4x4f::Invert_Full(out.shadowWorldToClip, out.shadowClipToWorld);
    }

    // Both sets of planes come from the possibly rebuilt matrix, while cameraWorldToClip keeps the
    // camera's own. The sets differ only in the far plane, which is moved to the camera's far
    // distance in the copy.
    camera.CalculateCullingPlanes(out.shadowCullPlanes, out.shadowWorldToClip, out.shadowDistance, out.farPlaneBase);
    std::copy(out.shadowCullPlanes, out.shadowCullPlanes + 6, out.cameraCullPlanes);
    out.cameraCullPlanes[kPlaneFrustumFar].distance = out.farPlaneBase + camera.GetFar();

    // These defaults must be set before the call, which leaves both untouched when it returns
    // false. The square of the radius, 1e30, still fits a float.
    out.shadowCullCenter = Vector3f::zero;
    out.shadowCullRadius = 1e15f;
    out.useSphereCulling = CalculateShadowSphere(camera, out.shadowDistance, out.shadowCullCenter, out.shadowCullRadius);
    out.shadowCullSquareRadius = out.shadowCullRadius * out.shadowCullRadius;

    camera.GetLayerCullDistances(out.layerCullDistances);
    out.layerCullSpherical = camera.GetLayerCullSpherical();
    // Only the address is kept, so the parameters have to outlive the cull data, and so does the
    // camera.
    out.sceneCullParameters = &params;
    out.replacementShader = replacement.replacementShader;
    out.replacementTagID = replacement.replacementTagID;
    out.replacementTagSet = replacement.replacementTagSet;
    out.occlusionCullRecord = nullptr;
}

bool IsInShadowRange(const ShadowCullData& data, const AABB& bounds)
{
    if (!data.useSphereCulling)
        return IntersectAABBPlaneBounds(bounds, &data.shadowCullPlanes[kPlaneFrustumFar], 1);
    // A box whose centre lies inside the sphere certainly touches it, which spares the full box
    // test. Boxes centred outside may still reach in and go on to that test.
    if (SqrMagnitude(bounds.m_Center - data.shadowCullCenter) < data.shadowCullSquareRadius)
        return true;
    return IntersectAABBSphere(bounds, Sphere{data.shadowCullCenter, data.shadowCullRadius});
}
