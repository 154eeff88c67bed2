#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/OcclusionKit.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"

// ----- the cull record -----

void AllocateCullingOutput(const CullingNodeList lists[kCullingNodeKindCount], CullingOutput& output)
{
    for (int kind = 0; kind < kCullingNodeKindCount; ++kind)
    {
        VisibleList& list = output.visible[kind];
        list.capacity = lists[kind].count;
        list.count = 0;
        list.indices = list.capacity > 0
                           ? static_cast<int32_t*>(AllocateWithLabel(size_t(list.capacity) * sizeof(int32_t), 16,
                                                                     kMemTempAlloc, 0, __FILE__, __LINE__))
                           : nullptr;
    }
}

void FreeCullingOutput(CullingOutput& output)
{
    for (VisibleList& list : output.visible)
    {
        if (list.indices != nullptr)
            FreeWithLabel(list.indices, kMemTempAlloc);
        list = VisibleList();
    }
    if (output.occlusionQuery != nullptr)
        ZANTH_DELETE(output.occlusionQuery, kMemTempAlloc);
    output.occlusionQuery = nullptr;
}

CameraCullRecord::~CameraCullRecord() { FreeCullingOutput(output); }

// ----- node kernels -----

bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& params)
{
    if ((params.cullingMask & (1u << node.layer)) == 0 || node.renderer == nullptr || node.disabled)
        return false;
    if (node.lodMask != 0)
    {
        uint8_t groupMask = node.lodGroup >= 0 && node.lodGroup < params.lodMaskCount ? params.lodMasks[node.lodGroup] : 0;
        if ((groupMask & node.lodMask) == 0)
            return false;
    }
    if (params.layerCull == kLayerCullSpherical)
    {
        float d = params.layerFarCullDistances[node.layer];
        return d == 0.0f || SqrMagnitude(bounds.m_Center - params.position) <= d * d;
    }
    if (params.layerCull == kLayerCullPlanar)
    {
        Plane far(params.cullingPlanes[kPlaneFrustumFar].normal, params.layerFarCullDistances[node.layer]);
        return IntersectAABBPlaneBounds(bounds, &far, 1);
    }
    return true;
}

void FilterVisibleNodes(VisibleList& list, const SceneNode* nodes, const AABB* bounds, const SceneCullingParameters& params)
{
    int kept = 0;
    for (int i = 0; i < list.count; ++i)
    {
        int index = list.indices[i];
        if (IsNodeVisible(nodes[index], bounds[index], params))
            list.indices[kept++] = index;
    }
    list.count = kept;
}

void CullSceneNodes(const SceneCullingParameters& params, CullingOutput& output)
{
    for (int kind = 0; kind < kCullingNodeKindCount; ++kind)
    {
        const CullingNodeList& nodes = params.nodeLists[kind];
        VisibleList& list = output.visible[kind];
        int count = 0;
        for (int i = 0; i < nodes.count; ++i)
            if (IntersectAABBPlaneBounds(nodes.bounds[i], params.cullingPlanes, params.cullingPlaneCount))
                list.indices[count++] = i;
        list.count = count;
        FilterVisibleNodes(list, nodes.nodes, nodes.bounds, params);
    }
}

void CullSceneNodesWithOcclusion(SceneCullingParameters& params, CullingOutput& output)
{
    if (output.occlusionQuery == nullptr)
        output.occlusionQuery = ZANTH_NEW(OcclusionQuery, kMemTempAlloc)(*params.occlusionData, params.portalState);
    const OcclusionQuery& query = *output.occlusionQuery;
    VisibleList& statics = output.visible[kStaticRenderers];
    int found = 0;
    int result = query.QueryVisibleStatics(params.cullingPlanes, params.cullingPlaneCount, statics.indices, found);
    if (result == OcclusionData::kQueryFailed || found > statics.capacity)
    {
        params.useOcclusionCulling = false;
        params.occlusionAvailable = false;
        CullSceneNodes(params, output);
        return;
    }
    statics.count = found;
    FilterVisibleNodes(statics, params.nodeLists[0].nodes, params.nodeLists[0].bounds, params);
    for (int kind = 1; kind < kCullingNodeKindCount; ++kind)
    {
        const CullingNodeList& nodes = params.nodeLists[kind];
        VisibleList& list = output.visible[kind];
        int count = 0;
        for (int i = 0; i < nodes.count; ++i)
        {
            const AABB& box = nodes.bounds[i];
            if (IntersectAABBPlaneBounds(box, params.cullingPlanes, params.cullingPlaneCount) &&
                query.IsBoxVisible(box.GetMin(), box.GetMax()))
                list.indices[count++] = i;
        }
        list.count = count;
        FilterVisibleNodes(list, nodes.nodes, nodes.bounds, params);
    }
}

// ----- the camera's culling road -----

void Camera::CalculateCullingPlanes(Plane planes[6], const Matrix4x4f& worldToClip, float farDistance, float& farBase) const
{
    ExtractProjectionPlanes(worldToClip, planes);
    Matrix4x4f toWorld = GetCameraToWorldMatrix();
    Vector3f z(toWorld.Get(0, 2), toWorld.Get(1, 2), toWorld.Get(2, 2));
    float length = Magnitude(z);
    z = length > 0.00001f ? z / length : Vector3f::zero;
    Vector3f p(toWorld.Get(0, 3), toWorld.Get(1, 3), toWorld.Get(2, 3));
    planes[kPlaneFrustumNear] = Plane(-z, Dot(z, p) - m_NearClip);
    planes[kPlaneFrustumFar] = Plane(z, -Dot(z, p) + farDistance);
    farBase = -Dot(z, p);
}

void Camera::SetupCullingParametersWithLayers(SceneCullingParameters& out) const
{
    const Matrix4x4f& worldToClip = GetWorldToClipMatrix();
    float base = 0;
    CalculateCullingPlanes(out.cullingPlanes, worldToClip, m_FarClip, base);
    out.cullingPlaneCount = 6;
    out.lodPosition = GetPosition();
    out.lodFieldOfView = m_FieldOfView;
    out.lodOrthoSize = m_OrthographicSize;
    out.lodCameraPixelHeight = int(GetCameraRect(false).height);
    out.layerCull = kLayerCullNone;
    out.isOrthographic = m_Orthographic;
    out.cullingMask = m_CullingMask;
    out.worldToClipMatrix = worldToClip;
    out.position = GetPosition();
    if (m_LayerCullSpherical)
    {
        std::copy(m_LayerCullDistances, m_LayerCullDistances + 32, out.layerFarCullDistances);
        out.layerCull = kLayerCullSpherical;
    }
    else
    {
        for (int layer = 0; layer < 32; ++layer)
        {
            float d = m_LayerCullDistances[layer] == 0.0f ? m_FarClip : m_LayerCullDistances[layer];
            out.layerFarCullDistances[layer] = base + d;
        }
        out.layerCull = kLayerCullPlanar;
    }
}

void Camera::Cull(CameraCullRecord& record)
{
    CustomCull(kCullFlagNeedsLighting | (m_OcclusionCulling ? kCullFlagOcclusionCull : 0), record);
}

namespace
{
// The lights of a camera come from the lighting module; none until it is there.
void CullLights(SceneCullingParameters&, CameraCullRecord&) {}

void SendOnWillRenderObject(DynamicArray<Renderer*>& renderers)
{
    Scene& scene = GetScene();
    scene.AdjustRefuseChanges(true);
    for (Renderer* renderer : renderers)
        if (GameObject* gameObject = renderer->GetGameObjectPtr())
        {
            MessageData data;
            gameObject->SendMessageAny(kOnWillRenderObject, data);
        }
    scene.AdjustRefuseChanges(false);
}

// Refreshes each visible node's transform copy; nodes whose renderer left the scene meanwhile (it may
// be destroyed) are dropped.
void UpdateVisibleNodes(CameraCullRecord& record)
{
    Scene& scene = GetScene();
    size_t kept = 0;
    for (size_t i = 0; i < record.visibleNodes.size(); ++i)
    {
        VisibleNode node = record.visibleNodes[i];
        if (node.sceneHandle != kInvalidSceneHandle &&
            (node.sceneHandle >= scene.GetNodeCount() || scene.GetNode(node.sceneHandle).renderer != node.renderer))
            continue;
        BaseRenderer& renderer = *node.renderer;
        static_cast<TransformInfo&>(node) = renderer.GetTransformInfo();
        record.visibleNodes[kept++] = node;
    }
    record.visibleNodes.resize(kept);
}

void CullScene(SceneCullingParameters& params, CameraCullRecord& record)
{
    if (params.useOcclusionCulling)
        CullSceneNodesWithOcclusion(params, record.output);
    else
        CullSceneNodes(params, record.output);

    DynamicArray<Renderer*> callbacks(kMemTempAlloc);
    for (int kind = 0; kind < kCullingNodeKindCount; ++kind)
    {
        const VisibleList& list = record.output.visible[kind];
        const CullingNodeList& nodes = params.nodeLists[kind];
        for (int i = 0; i < list.count; ++i)
        {
            const SceneNode& sceneNode = nodes.nodes[list.indices[i]];
            VisibleNode& visible = record.visibleNodes.emplace_back();
            visible.renderer = sceneNode.renderer;
            visible.lodFade = 0.0f;
            if (kind == kStaticRenderers)
                visible.sceneHandle = list.indices[i];
            else if (kind == kDynamicRenderers)
                visible.sceneHandle = GetScene().GetStaticCount() + list.indices[i];
            static_cast<TransformInfo&>(visible) = sceneNode.renderer->GetTransformInfo();
            if (sceneNode.needsCullCallback && kind <= kDynamicRenderers)
                callbacks.push_back(static_cast<Renderer*>(sceneNode.renderer));
        }
    }
    if (params.cullShadowCasters)
        CullLights(params, record);
    GetScene().MarkVisible(record.output);
    SendOnWillRenderObject(callbacks);
    UpdateVisibleNodes(record);
}
} // namespace

void Camera::CustomCull(int cullFlags, CameraCullRecord& record)
{
    if (m_IsCulling)
    {
        LogMessage("Recursive culling with the same camera is not possible.", 0, __FILE__, __LINE__, kLogModeError,
                   GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(kOnPreCull, data);
    }
    if (!((GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && GetEnabled()) ||
          (cullFlags & kCullFlagForceEvenIfCameraIsNotActive)))
        return;
    m_IsCulling = true;
    Scene& scene = GetScene();
    scene.RecalculateDirtyBounds();

    SceneCullingParameters& params = record.sceneCullParameters;
    params.cullRecord = &record;
    bool useOcclusion = (cullFlags & kCullFlagOcclusionCull) && scene.GetOcclusionData() != nullptr;
    params.nodeLists[kStaticRenderers] = {scene.GetStaticBounds(), scene.GetStaticNodes(), scene.GetStaticCount()};
    params.nodeLists[kDynamicRenderers] = {scene.GetDynamicBounds(), scene.GetDynamicNodes(), scene.GetDynamicCount()};
    const IntermediateRenderers& shared = GetSceneIntermediateRenderers();
    const IntermediateRenderers& own = GetIntermediateRenderers();
    params.nodeLists[kSceneIntermediates] = {shared.GetBoundingBoxes(), shared.GetSceneNodes(), int32_t(shared.size())};
    params.nodeLists[kCameraIntermediates] = {own.GetBoundingBoxes(), own.GetSceneNodes(), int32_t(own.size())};
    AllocateCullingOutput(params.nodeLists, record.output);
    SetupCullingParametersWithLayers(params);
    params.useOcclusionCulling = useOcclusion;
    params.occlusionAvailable = useOcclusion;
    params.occlusionData = useOcclusion ? scene.GetOcclusionData() : nullptr;
    params.portalState = scene.GetPortalState();
    params.cullShadowCasters = (cullFlags & kCullFlagNeedsLighting) != 0;
    int path = GetRenderingPath();
    params.renderPath = path;
    params.forwardWithoutDualLightmaps = path == 1;
    params.needsPerObjectLights = true;

    LODGroupManager& lods = GetLODGroupManager();
    record.lodMasks.resize(size_t(lods.GetEntryCount()), uint8_t(0));
    record.lodFades.resize(size_t(lods.GetEntryCount()), 0.0f);
    LODGroupManager::CameraParameters lodCamera;
    lodCamera.worldPosition = params.lodPosition;
    lodCamera.fieldOfView = params.lodFieldOfView;
    lodCamera.orthoSize = params.lodOrthoSize;
    lodCamera.cameraPixelHeight = params.lodCameraPixelHeight;
    lodCamera.isOrthographic = params.isOrthographic;
    lods.ComputeCameraLODs(lodCamera, record.lodMasks.data(), record.lodFades.data());
    params.lodMasks = record.lodMasks.data();
    params.lodMaskCount = int32_t(record.lodMasks.size());

    CullScene(params, record);
    record.isCulled = true;
    m_IsCulling = false;
}
