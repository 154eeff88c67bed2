/*
 * Decides which renderers and lights a camera sees and writes the answer into a CameraCullRecord.
 * Camera::CustomCull gathers node lists, culling planes and LOD masks into the record's
 * parameters; CullScene then tests the nodes, copies the visible ones, gathers lights if asked and
 * runs the script callbacks. Node tests take two steps: planes or an occlusion query write indices
 * into preallocated lists, and a filter thins those lists by layer, LOD and distance. The
 * parameters hold bare pointers into the scene and the record, so both must stay put during a
 * cull.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/OcclusionKit.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/ObjectModel/MessageHandler.h"

// ----- the cull record -----

void AllocateCullingOutput(const CullingNodeList lists[kCullingNodeKindCount], CullingOutput& output)
{
    // Each list gets room for every node of its kind, so a cull can write one index per node
    // without a bounds check. Old pointers are overwritten, not freed, so the output must hold no
    // arrays on entry. An empty kind gets a null array.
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

// Pointers are reset after their release, so a second call, such as the destructor's after an
// explicit one, finds nothing left to free.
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

CameraCullRecord::~CameraCullRecord()
{
    FreeCullingOutput(output);
    if (shadowCullData != nullptr)
        ZANTH_DELETE(shadowCullData, kMemTempAlloc);
}

// ----- node kernels -----

int GetVisibleNodeLayer(const VisibleNode& node)
{
    // The scene's copy of the layer counts only while the handle still names this renderer. A
    // handle is a position in the scene, so after a removal it may name another renderer or lie
    // past the end; the renderer itself is then asked.
    if (node.sceneHandle != kInvalidSceneHandle)
    {
        Scene& scene = GetScene();
        if (node.sceneHandle < scene.GetNodeCount())
        {
            const SceneNode& sceneNode = scene.GetNode(node.sceneHandle);
            if (sceneNode.renderer == node.renderer)
                return sceneNode.layer;
        }
    }
    return node.renderer->GetLayer();
}

namespace
{
// farPlanePassed: the box is known to be inside the culling planes by the same sums as
// IntersectAABBPlaneBounds, so a layer's far plane equal to the frustum's own need not be tested again.
bool IsNodeVisibleAfterPlanes(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& params,
                              bool farPlanePassed)
{
    if ((params.cullingMask & (1u << node.layer)) == 0 || node.renderer == nullptr || node.disabled)
        return false;
    if (node.lodMask != 0)
    {
        // A group index outside the camera's mask array counts as mask 0, which hides the node.
        // One shared bit is enough to show it: with group mask 2, a node of mask 1 is hidden and a
        // node of mask 3 stays.
        uint8_t groupMask = node.lodGroup >= 0 && node.lodGroup < params.lodMaskCount ? params.lodMasks[node.lodGroup] : 0;
        if ((groupMask & node.lodMask) == 0)
            return false;
    }
    if (params.layerCull == kLayerCullSpherical)
    {
        // Measures to the box's centre, not its nearest point. With a distance of 50, a centre 60
        // units away gives 3600 against 2500 and the node is dropped, even if its box reaches into
        // the sphere. Zero means no limit.
        float d = params.layerFarCullDistances[node.layer];
        return d == 0.0f || SqrMagnitude(bounds.m_Center - params.position) <= d * d;
    }
    if (params.layerCull == kLayerCullPlanar)
    {
        const Plane& frustumFar = params.cullingPlanes[kPlaneFrustumFar];
        const float distance = params.layerFarCullDistances[node.layer];
        // Planar entries are plane distances, not lengths from the camera, so they compare
        // directly with the far plane's. Exact equality works because
        // SetupCullingParametersWithLayers forms both from the same sum; a near miss merely costs
        // the plane test below.
        if (farPlanePassed && params.cullingPlaneCount > kPlaneFrustumFar && distance == frustumFar.distance)
            return true;
        Plane far(frustumFar.normal, distance);
        return IntersectAABBPlaneBounds(bounds, &far, 1);
    }
    return true;
}

// The layers whose distance test passes whatever the box: no layer culling, a spherical distance of
// zero, or a planar distance equal to the far plane the box has already passed.
uint32_t LayersPassingDistance(const SceneCullingParameters& params, bool farPlanePassed)
{
    // Must agree with the distance part of IsNodeVisibleAfterPlanes. A layer wrongly marked here
    // would let nodes through untested, while a layer left out just takes the slower road.
    uint32_t mask = 0;
    if (params.layerCull == kLayerCullSpherical)
    {
        for (int layer = 0; layer < 32; ++layer)
            if (params.layerFarCullDistances[layer] == 0.0f)
                mask |= 1u << layer;
        return mask;
    }
    if (params.layerCull == kLayerCullPlanar)
    {
        // Unless the far plane was among the planes passed, no layer is certain and each node
        // takes the whole test.
        if (!farPlanePassed || params.cullingPlaneCount <= kPlaneFrustumFar)
            return 0;
        const float far = params.cullingPlanes[kPlaneFrustumFar].distance;
        for (int layer = 0; layer < 32; ++layer)
            if (params.layerFarCullDistances[layer] == far)
                mask |= 1u << layer;
        return mask;
    }
    return ~0u;
}

// Compacts the index list in place and keeps its order. kept never runs ahead of i, so a write
// lands on an entry that has already been read. Indices 3, 7, 9 with node 7 hidden become 3, 9 and
// the count drops to 2.
void FilterNodes(VisibleList& list, const SceneNode* nodes, const AABB* bounds, const SceneCullingParameters& params,
                 bool farPlanePassed)
{
    // A plain node (present, enabled, in no LOD) on such a layer is decided by its layer bit alone; the
    // others take the whole test.
    const uint32_t quickLayers = params.cullingMask & LayersPassingDistance(params, farPlanePassed);
    // Locals throughout: the index writes could otherwise alias the list's count and be reread. The
    // inner loop runs over plain nodes with no call, so its values stay in registers.
    int32_t* const indices = list.indices;
    const int count = list.count;
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        // Runs on until a node needs the whole test. i then stands on that node, and the outer
        // loop's increment steps past it once it is decided.
        for (; i < count; ++i)
        {
            const int index = indices[i];
            const SceneNode& node = nodes[index];
            if (node.renderer == nullptr || node.disabled || node.lodMask != 0 ||
                (quickLayers & (1u << node.layer)) == 0)
                break;
            indices[kept++] = index;
        }
        // The inner loop may have used up the list, and indices[count] is not an entry.
        if (i == count)
            break;
        const int index = indices[i];
        if (IsNodeVisibleAfterPlanes(nodes[index], bounds[index], params, farPlanePassed))
            indices[kept++] = index;
    }
    list.count = kept;
}
} // namespace

// The frustum planes are not tested here; that is up to the caller. Since nothing shows how the
// box was tested, a planar layer distance is checked even where it equals the far plane.
bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& params)
{
    return IsNodeVisibleAfterPlanes(node, bounds, params, false);
}

// For lists whose plane test was done by other means, such as an occlusion query, whose sums need
// not match IntersectAABBPlaneBounds.
void FilterVisibleNodes(VisibleList& list, const SceneNode* nodes, const AABB* bounds, const SceneCullingParameters& params)
{
    FilterNodes(list, nodes, bounds, params, false);
}

// The output must have been sized by AllocateCullingOutput for these same node lists, because the
// plane test writes straight into their index arrays.
void CullSceneNodes(const SceneCullingParameters& params, CullingOutput& output)
{
    for (int kind = 0; kind < kCullingNodeKindCount; ++kind)
    {
        const CullingNodeList& nodes = params.nodeLists[kind];
        VisibleList& list = output.visible[kind];
        // An empty kind has a null index array, so the plane test is skipped for it. Setting the
        // count here also wipes whatever a failed occlusion query left behind.
        list.count = nodes.count > 0 ? CullAABBsByPlanes(nodes.bounds, nodes.count, params.cullingPlanes,
                                                         params.cullingPlaneCount, list.indices)
                                     : 0;
        FilterNodes(list, nodes.nodes, nodes.bounds, params, true);
    }
}

// The query answers for the statics in one go, while the other kinds are tested box by box. params
// is writable because a failed query switches occlusion off for the rest of the cull.
void CullSceneNodesWithOcclusion(SceneCullingParameters& params, CullingOutput& output)
{
    // Kept in the output rather than on the stack, because CullCameraLights later asks the same
    // query about lights. FreeCullingOutput deletes it.
    if (output.occlusionQuery == nullptr)
        output.occlusionQuery = ZANTH_NEW(OcclusionQuery, kMemTempAlloc)(*params.occlusionData, params.portalState);
    const OcclusionQuery& query = *output.occlusionQuery;
    VisibleList& statics = output.visible[kStaticRenderers];
    int found = 0;
    int result = query.QueryVisibleStatics(params.cullingPlanes, params.cullingPlaneCount, statics.indices, found);
    if (result == OcclusionData::kQueryFailed || found > statics.capacity)
    {
        // The query object still exists in the output after a failure, so it is this flag that
        // keeps CullCameraLights from using it. CullSceneNodes then sets every count anew.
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
            // Planes come first, so a box outside the frustum costs no occlusion lookup. This is
            // also the test that farPlanePassed speaks of, which is why the filter below gets
            // true.
            if (IntersectAABBPlaneBounds(box, params.cullingPlanes, params.cullingPlaneCount) &&
                query.IsBoxVisible(box.GetMin(), box.GetMax()))
                list.indices[count++] = i;
        }
        list.count = count;
        FilterNodes(list, nodes.nodes, nodes.bounds, params, true);
    }
}

void CullShadowCasterNodesWithOcclusion(SceneCullingParameters& params, const CullingOutput& cameraVisible,
                                        CullingOutput& output)
{
    // CustomCull leaves occlusionData null when the camera culls without occlusion; casters are
    // then culled by planes alone.
    if (params.occlusionData == nullptr)
    {
        CullSceneNodes(params, output);
        return;
    }
    // Receivers: what the camera sees, statics and the rest alike; candidates: every box of the lists
    // after the statics, one run of indices across the lists.
    DynamicArray<MinMaxAABB> receivers(kMemTempAlloc), boxes(kMemTempAlloc);
    int32_t offsets[kCullingNodeKindCount + 1] = {};
    for (int kind = 0; kind < kCullingNodeKindCount; ++kind)
    {
        const CullingNodeList& nodes = params.nodeLists[kind];
        const VisibleList& seen = cameraVisible.visible[kind];
        for (int i = 0; i < seen.count; ++i)
        {
            const AABB& box = nodes.bounds[seen.indices[i]];
            receivers.push_back(MinMaxAABB(box.GetMin(), box.GetMax()));
        }
        // offsets[kind] is where a list's boxes begin in the joint run. The statics add nothing,
        // as the query returns them separately. If lists 1 and 2 hold 4 and 2 boxes, the offsets
        // begin 0, 0, 4, 6.
        offsets[kind + 1] = offsets[kind] + (kind == 0 ? 0 : nodes.count);
        if (kind == 0)
            continue;
        for (int i = 0; i < nodes.count; ++i)
            boxes.push_back(MinMaxAABB(nodes.bounds[i].GetMin(), nodes.bounds[i].GetMax()));
    }
    DynamicArray<int32_t> found(kMemTempAlloc);
    // At least one element, so there is storage to hand to the query even when no box follows the
    // statics.
    found.resize_uninitialized(std::max<size_t>(boxes.size(), 1));
    const OcclusionQuery query(*params.occlusionData, params.portalState);
    VisibleList& statics = output.visible[kStaticRenderers];
    int staticCount = 0, boxCount = 0;
    const int result = query.QueryShadowCasters(params.cullingPlanes, params.cullingPlaneCount, params.lightDir,
                                                receivers.data(), int(receivers.size()), boxes.data(), int(boxes.size()),
                                                statics.indices, staticCount, found.data(), boxCount);
    // Unlike the camera's own cull, a failure here leaves the occlusion flags in params alone and
    // affects this call only.
    if (result == OcclusionData::kQueryFailed || staticCount > statics.capacity)
    {
        CullSceneNodes(params, output);
        return;
    }
    statics.count = staticCount;
    // The loop below appends by raising these counts, so they have to start at zero.
    for (int kind = 1; kind < kCullingNodeKindCount; ++kind)
        output.visible[kind].count = 0;
    // The found boxes ascend, so each goes back to its list in order.
    for (int i = 0, kind = 1; i < boxCount; ++i)
    {
        const int32_t at = found[size_t(i)];
        // A loop, because an empty list has equal offsets and must be stepped over. With offsets
        // 0, 0, 4, 6, found box 5 is past 4, so it moves on to list 2 and becomes index 5 - 4 = 1.
        // kind never goes back, hence the need for ascending order.
        while (at >= offsets[kind + 1])
            ++kind;
        VisibleList& list = output.visible[kind];
        list.indices[list.count++] = at - offsets[kind];
    }
    // The query has judged boxes alone; culling mask, LOD and layer distances still have to be
    // applied, to the statics as well.
    for (int kind = 0; kind < kCullingNodeKindCount; ++kind)
        FilterVisibleNodes(output.visible[kind], params.nodeLists[kind].nodes, params.nodeLists[kind].bounds, params);
}

// ----- the camera's culling road -----

void Camera::CalculateCullingPlanes(Plane planes[6], const Matrix4x4f& worldToClip, float farDistance, float& farBase) const
{
    // Fills all six planes, of which near and far are then replaced by planes built from the
    // camera's transform and clip distances. Those are measured along the view axis, which lets a
    // layer's distance simply be added to farBase.
    ExtractProjectionPlanes(worldToClip, planes);
    Matrix4x4f toWorld = GetCameraToWorldMatrix();
    Vector3f z(toWorld.Get(0, 2), toWorld.Get(1, 2), toWorld.Get(2, 2));
    float length = Magnitude(z);
    // A scaled transform would distort the distances, so the axis is brought to unit length. A
    // vanishing axis becomes zero instead of being divided by almost nothing.
    z = length > 0.00001f ? z / length : Vector3f::zero;
    Vector3f p(toWorld.Get(0, 3), toWorld.Get(1, 3), toWorld.Get(2, 3));
    // The camera looks along -z. At (0, 0, 10) with z = (0, 0, 1), near 1 and far 100, the near
    // plane's distance is 10 - 1 = 9, the far plane's -10 + 100 = 90, and farBase is -10. Points
    // between the two planes give positive values for both.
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
        // Spherical distances stay plain lengths from the camera, and zero stays zero, which the
        // sphere test reads as no limit.
        std::copy(m_LayerCullDistances, m_LayerCullDistances + 32, out.layerFarCullDistances);
        out.layerCull = kLayerCullSpherical;
    }
    else
    {
        for (int layer = 0; layer < 32; ++layer)
        {
            // Zero means the far clip, which gives the same sum as the frustum's far plane and so
            // lets LayersPassingDistance recognise the layer. With base -10 and far clip 100, a
            // layer distance of 50 becomes 40 and an unset one 90.
            float d = m_LayerCullDistances[layer] == 0.0f ? m_FarClip : m_LayerCullDistances[layer];
            out.layerFarCullDistances[layer] = base + d;
        }
        out.layerCull = kLayerCullPlanar;
    }
}

// Lighting is always requested on this road, so lights and shadow data are worked out too. A cull
// for visibility alone has to call CustomCull with its own flags.
void Camera::Cull(CameraCullRecord& record)
{
    CustomCull(kCullFlagNeedsLighting | (m_OcclusionCulling ? kCullFlagOcclusionCull : 0), record);
}

namespace
{
// The light culling gets this function together with a bare user pointer, so the cast must match
// what CullCameraLights stores in shadowUser.
bool ShadowRangeOfCamera(void* user, const AABB& bounds)
{
    return IsInShadowRange(*static_cast<const ShadowCullData*>(user), bounds);
}

// Negated, because the light culling asks whether a box is hidden while the query tells whether it
// is visible. The user pointer must be the OcclusionQuery.
bool BoxHiddenByOcclusion(void* user, const AABB& box)
{
    return !static_cast<const OcclusionQuery*>(user)->IsBoxVisible(box.GetMin(), box.GetMax());
}

// The camera's active lights from the lighting module, against its planes and shadow range.
void CullCameraLights(const SceneCullingParameters& params, const ShadowCullData& shadow, const Camera& camera,
                const CullingOutput& output, ActiveLights& activeLights)
{
    LightCullInputs in;
    // Packs each plane as normal in xyz and distance in w. Six are read whatever cullingPlaneCount
    // says, so params must hold a full frustum, as SetupCullingParametersWithLayers leaves it.
    for (int i = 0; i < 6; ++i)
    {
        const Plane& plane = params.cullingPlanes[i];
        in.frustumPlanes[i] = Vector4f(plane.normal.x, plane.normal.y, plane.normal.z, plane.distance);
    }
    in.cullingMask = params.cullingMask;
    in.cameraPosition = shadow.position;
    in.viewDirection = shadow.viewDir;
    in.nearClip = camera.GetNear();
    in.farClip = camera.GetFar();
    in.projectionNear = shadow.projectionNear;
    in.worldToClip = shadow.cameraWorldToClip;
    in.shadowDistance = shadow.shadowDistance;
    in.shadowSphereValid = shadow.useSphereCulling;
    in.shadowSphereCenter = shadow.shadowCullCenter;
    in.shadowSphereRadius = shadow.shadowCullRadius;
    in.isInShadowRange = &ShadowRangeOfCamera;
    // const is dropped just to fit the untyped pointer; ShadowRangeOfCamera restores it before
    // reading.
    in.shadowUser = const_cast<ShadowCullData*>(&shadow);
    // Our kit answers light spheres with the same box test as dynamic objects.
    if (params.useOcclusionCulling && output.occlusionQuery != nullptr)
    {
        in.isBoxOccluded = &BoxHiddenByOcclusion;
        in.occlusionUser = output.occlusionQuery;
    }
    ::CullLights(in, activeLights);
}

// A probes object without baked positions counts as no probes, so that renderers asking for probe
// light are not treated as lit by them in ComputePerObjectLights.
bool SceneHasLightProbes()
{
    LightProbes* probes = GetLightProbes();
    return probes != nullptr && !probes->m_BakedPositions.empty();
}

// Node i's light indices; a renderer the deferred path draws on its own gets none.
void ComputePerObjectLights(const SceneCullingParameters& params, CameraCullRecord& record)
{
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const int lightmapsMode = lightmaps != nullptr ? lightmaps->m_LightmapsMode : 0;
    const bool dual = lightmapsMode == 1;
    const bool probesExist = SceneHasLightProbes();
    const size_t count = record.visibleNodes.size();
    record.perObjectLightIndices.clear();
    // The lists lie back to back: node i's lights run from offsets[i] up to, not including,
    // offsets[i + 1]. Three nodes with 2, 0 and 1 lights give 0, 2, 2, 3, hence one entry more
    // than there are nodes.
    record.perObjectLightOffsets.resize(count + 1);
    if (record.activeLights.lights.empty())
    {
        // No light reaches anything: every list is empty, and no renderer need be visited for it.
        std::fill(record.perObjectLightOffsets.begin(), record.perObjectLightOffsets.end(), 0);
        return;
    }
    record.perObjectLightIndices.reserve(count * 3);
    for (size_t i = 0; i < count; ++i)
    {
        const VisibleNode& node = record.visibleNodes[i];
        // Stored before the skip below, so a skipped node still has a start and ends up with an
        // empty list.
        record.perObjectLightOffsets[i] = int32_t(record.perObjectLightIndices.size());
        BaseRenderer& renderer = *node.renderer;
        // MarkRenderersNeedingForward sets this flag earlier in the same cull, and must have run
        // before the lights are assigned.
        if (params.renderPath == 2 && !renderer.GetNeedsForwardRendering())
            continue;
        const int kind = renderer.GetRendererType();
        // Scene nodes are renderer components; intermediate renderers use no probes.
        const bool usesProbes = node.sceneHandle != kInvalidSceneHandle && kind != kRendererIntermediate &&
                                static_cast<Renderer&>(renderer).GetUseLightProbes();
        const bool exclude = renderer.IsLightmappedForRendering() ||
                             (params.renderPath != 0 && usesProbes && probesExist && lightmapsMode != 1);
        GetLightsAffectingNode(record.activeLights, node.worldAABB, node.localAABB, node.worldMatrix, node.invScale,
                               kind, 1u << GetVisibleNodeLayer(node), exclude, dual, record.perObjectLightIndices);
    }
    record.perObjectLightOffsets[count] = int32_t(record.perObjectLightIndices.size());
}

void CollectShadowedLights(CameraCullRecord& record)
{
    ActiveLights& lights = record.activeLights;
    // Relies on the directional, on-screen spot and on-screen point lights standing at the front
    // of the array. With 1, 2 and 3 of them, entries 0 to 5 are looked at and later ones are not.
    const int candidates = lights.directionalCount + lights.onScreenSpotCount + lights.onScreenPointCount;
    record.shadowedLights.clear();
    // Needed for correctness, not just speed: each active light keeps a pointer to its entry, and
    // growing the array would move the entries. It must not grow later either while those pointers
    // are in use.
    record.shadowedLights.reserve(size_t(candidates));
    for (int i = 0; i < candidates; ++i)
    {
        ActiveLight& active = lights.lights[size_t(i)];
        if (active.light->m_Shadows.m_Type == 0 || !active.onScreen || !active.insideShadowRange)
            continue;
        ShadowedLight& entry = record.shadowedLights.emplace_back();
        entry.lightIndex = i;
        active.shadowedLight = &entry;
    }
}

// Under the deferred path: flags every renderer with a material whose shader has no deferred pass;
// true when there is one (those renderers need per-object lights).
bool MarkRenderersNeedingForward(const SceneCullingParameters& params)
{
    // Runs before culling, so it visits all listed nodes, visible or not.
    bool any = false;
    for (int kind = 0; kind < kCullingNodeKindCount; ++kind)
    {
        const CullingNodeList& list = params.nodeLists[kind];
        for (int i = 0; i < list.count; ++i)
        {
            BaseRenderer* renderer = list.nodes[i].renderer;
            if (renderer == nullptr)
                continue;
            // The flag lives on the renderer and may still hold the answer of an earlier cull, so
            // it is cleared first.
            renderer->SetNeedsForwardRendering(false);
            for (int m = 0; m < renderer->GetMaterialCount(); ++m)
            {
                Material* material = static_cast<Material*>(renderer->GetMaterial(m));
                Shader* shader = material != nullptr ? material->GetShader() : nullptr;
                const ParsedShader* parsed = shader != nullptr ? shader->GetParsedForm() : nullptr;
                // A missing material, shader or parsed form counts as having no deferred pass. One
                // such material settles it for the whole renderer, while a renderer without
                // materials stays unflagged.
                if (parsed == nullptr || parsed->subShaderIndexPerPath[3] == -1)
                {
                    renderer->SetNeedsForwardRendering(true);
                    any = true;
                    break;
                }
            }
        }
    }
    return any;
}

void SendOnWillRenderObject(DynamicArray<Renderer*>& renderers)
{
    Scene& scene = GetScene();
    // The two AdjustRefuseChanges calls enclose the messages and must stay paired, so no early
    // exit may be added between them.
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
// be destroyed) are dropped, with their light lists.
void UpdateVisibleNodes(CameraCullRecord& record)
{
    Scene& scene = GetScene();
    // ComputePerObjectLights leaves exactly one offset more than there are nodes. Any other size
    // means no light lists were made for these nodes and there is nothing to compact.
    const bool hasLights = record.perObjectLightOffsets.size() == record.visibleNodes.size() + 1;
    size_t kept = 0;
    int32_t lightsKept = 0;
    for (size_t i = 0; i < record.visibleNodes.size(); ++i)
    {
        VisibleNode& node = record.visibleNodes[i];
        // Has to come before node.renderer is followed: the pointer may be stale, and here it is
        // just compared. Nodes without a scene handle skip the check and are kept.
        if (node.sceneHandle != kInvalidSceneHandle &&
            (node.sceneHandle >= scene.GetNodeCount() || scene.GetNode(node.sceneHandle).renderer != node.renderer))
            continue;
        BaseRenderer& renderer = *node.renderer;
        static_cast<TransformInfo&>(node) = renderer.GetTransformInfo();
        if (hasLights)
        {
            // Offsets only move down, so the lists compact in place.
            const int32_t begin = record.perObjectLightOffsets[i];
            const int32_t end = record.perObjectLightOffsets[i + 1];
            // Written after begin and end are read, because kept may equal i. With offsets 0, 2,
            // 3, 5 and node 1 gone, the offsets become 0, 2, 4 and the old light entries 0, 1, 3
            // and 4 remain.
            record.perObjectLightOffsets[kept] = lightsKept;
            for (int32_t k = begin; k < end; ++k)
                record.perObjectLightIndices[size_t(lightsKept++)] = record.perObjectLightIndices[size_t(k)];
        }
        // Updated in place; moved down only once a node before it has gone.
        if (kept != i)
            record.visibleNodes[kept] = node;
        ++kept;
    }
    record.visibleNodes.resize(kept);
    if (hasLights)
    {
        record.perObjectLightOffsets.resize(kept + 1);
        record.perObjectLightOffsets[kept] = lightsKept;
        record.perObjectLightIndices.resize(size_t(lightsKept));
    }
}

// The listed nodes as visible nodes into out; kInScene: the scene registry's lists, whose nodes get
// their handle (handleBase + index) and may ask for OnWillRenderObject.
template<bool kInScene>
void CopyVisibleNodes(const VisibleList& list, const CullingNodeList& nodes, SceneHandle handleBase, VisibleNode* out,
                      DynamicArray<Renderer*>& callbacks)
{
    // Locals throughout: the node writes could otherwise alias the lists and have them reread.
    const int32_t* const indices = list.indices;
    const int count = list.count;
    const SceneNode* const sceneNodes = nodes.nodes;
    const TransformInfo* const records = nodes.transformRecords;
    for (int i = 0; i < count; ++i)
    {
        const int32_t index = indices[i];
        const SceneNode& sceneNode = sceneNodes[index];
        VisibleNode& visible = out[i];
        // A list with transform records spares a visit to the renderer; lists set up without them
        // ask each renderer.
        static_cast<TransformInfo&>(visible) =
            records != nullptr ? records[index] : sceneNode.renderer->GetTransformInfo();
        visible.renderer = sceneNode.renderer;
        visible.lodFade = 0.0f;
        // Handles count the statics first: with 100 statics, dynamic index 5 becomes handle 105.
        // The invalid handle tells GetVisibleNodeLayer and UpdateVisibleNodes not to look the node
        // up in the scene.
        visible.sceneHandle = kInScene ? handleBase + index : kInvalidSceneHandle;
        visible.lightmapST = Vector4f(1, 1, 0, 0);
        visible.customPropertiesHash = 0;
        visible.rendererType = kRendererUnknown;
        // kInScene also guards the cast, since nodes outside the scene need not be Renderer
        // components.
        if (kInScene && sceneNode.needsCullCallback)
            callbacks.push_back(static_cast<Renderer*>(sceneNode.renderer));
    }
}

void CullScene(SceneCullingParameters& params, CameraCullRecord& record)
{
    if (params.useOcclusionCulling)
        CullSceneNodesWithOcclusion(params, record.output);
    else
        CullSceneNodes(params, record.output);

    DynamicArray<Renderer*> callbacks(kMemTempAlloc);
    size_t visibleCount = record.visibleNodes.size();
    for (int kind = 0; kind < kCullingNodeKindCount; ++kind)
        visibleCount += size_t(record.output.visible[kind].count);
    // Every field of each new node is written below: the array grows without clearing its memory
    // first (an extra pass of writes over thousands of nodes).
    size_t next = record.visibleNodes.size();
    record.visibleNodes.resize_uninitialized(visibleCount);
    const SceneHandle staticCount = GetScene().GetStaticCount();
    for (int kind = 0; kind < kCullingNodeKindCount; ++kind)
    {
        const VisibleList& list = record.output.visible[kind];
        const CullingNodeList& nodes = params.nodeLists[kind];
        // Taken after the resize, which may have moved the array. New nodes go behind those the
        // record already held.
        VisibleNode* out = record.visibleNodes.data() + next;
        next += size_t(list.count);
        if (kind <= kDynamicRenderers)
            CopyVisibleNodes<true>(list, nodes, kind == kStaticRenderers ? 0 : staticCount, out, callbacks);
        else
            CopyVisibleNodes<false>(list, nodes, kInvalidSceneHandle, out, callbacks);
    }
    if (params.cullShadowCasters && record.shadowCullData != nullptr)
    {
        // Light culling runs no script: the nodes copied above are still current.
        CullCameraLights(params, *record.shadowCullData, *record.shadowCullData->camera, record.output, record.activeLights);
        if (params.needsPerObjectLights)
            ComputePerObjectLights(params, record);
        QualitySettings* quality = GetQualitySettingsPtr();
        if (quality != nullptr && !quality->m_QualitySettings.empty() && quality->GetCurrent().shadows != 0)
            CollectShadowedLights(record);
    }
    // Became-visible calls and OnWillRenderObject may move, change or remove renderers; without any
    // call the copies stay current.
    const int becameVisibleCalls = GetScene().MarkVisible(record.output);
    SendOnWillRenderObject(callbacks);
    if (becameVisibleCalls > 0 || !callbacks.empty())
        UpdateVisibleNodes(record);
}
} // namespace

// The order of steps matters. Scripts and terrains go first because they can change what there is
// to cull; then the node lists are taken, the output is sized from them, and LOD and shadow data
// are prepared for CullScene. An early return leaves record.isCulled as it was.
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
    // Tested after OnPreCull, whose handlers may have switched the camera off. The force flag lets
    // an inactive camera through.
    if (!((GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && GetEnabled()) ||
          (cullFlags & kCullFlagForceEvenIfCameraIsNotActive)))
        return;
    // Stays set until the end, so a callback from CullScene that culls this camera again is
    // refused. A return added in between would have to clear it, or the camera could never cull
    // again.
    m_IsCulling = true;
    // The terrains queue their patches into this camera's list before the lists are read.
    if (m_CullingMask != 0)
    {
        GetRenderManager().SetCurrentCamera(this);
        GetITerrainManager().CullAllTerrains(m_CullingMask);
    }
    Scene& scene = GetScene();
    scene.RecalculateDirtyBounds();

    SceneCullingParameters& params = record.sceneCullParameters;
    params.cullRecord = &record;
    bool useOcclusion = (cullFlags & kCullFlagOcclusionCull) && scene.GetOcclusionData() != nullptr;
    params.nodeLists[kStaticRenderers] = {scene.GetStaticBounds(), scene.GetStaticNodes(), scene.GetStaticCount(),
                                          scene.GetStaticTransformRecords()};
    params.nodeLists[kDynamicRenderers] = {scene.GetDynamicBounds(), scene.GetDynamicNodes(), scene.GetDynamicCount(),
                                           scene.GetDynamicTransformRecords()};
    const IntermediateRenderers& shared = GetSceneIntermediateRenderers();
    const IntermediateRenderers& own = GetIntermediateRenderers();
    params.nodeLists[kSceneIntermediates] = {shared.GetBoundingBoxes(), shared.GetSceneNodes(), int32_t(shared.size())};
    params.nodeLists[kCameraIntermediates] = {own.GetBoundingBoxes(), own.GetSceneNodes(), int32_t(own.size())};
    record.treeSceneNodes.clear();
    record.treeBoundingBoxes.clear();
    if (m_CullingMask != 0)
    {
        // The tree arrays live in the record because params keeps pointers into them after this
        // block. With a culling mask of zero they stay empty.
        TreeRendererCollection trees{record.treeSceneNodes, record.treeBoundingBoxes};
        GetITerrainManager().CollectTreeRenderers(trees);
    }
    params.nodeLists[kTreeRenderers] = {record.treeBoundingBoxes.data(), record.treeSceneNodes.data(),
                                        int32_t(record.treeSceneNodes.size())};
    // Sizes come from the node counts, so this has to follow the last nodeLists entry.
    AllocateCullingOutput(params.nodeLists, record.output);
    SetupCullingParametersWithLayers(params);
    params.useOcclusionCulling = useOcclusion;
    params.occlusionAvailable = useOcclusion;
    params.occlusionData = useOcclusion ? scene.GetOcclusionData() : nullptr;
    params.portalState = scene.GetPortalState();
    params.cullShadowCasters = (cullFlags & kCullFlagNeedsLighting) != 0;
    int path = GetRenderingPath();
    params.renderPath = path;
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    params.forwardWithoutDualLightmaps = path == 1 && !(lightmaps != nullptr && lightmaps->UseDualLightmapsInForward());
    // Path 2 can do without per-object lights, but only if no renderer was flagged. The marking
    // walks nodeLists, which must be filled by now.
    params.needsPerObjectLights = path == 2 ? MarkRenderersNeedingForward(params) : true;

    LODGroupManager& lods = GetLODGroupManager();
    // params points into these arrays, so they must not be resized again during the cull.
    // lodMaskCount is what the node test checks a group index against.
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

    if (params.cullShadowCasters)
    {
        // Owned by the record, whose destructor deletes it. CullScene skips the light steps when
        // this pointer is null, so it must be set up first.
        record.shadowCullData = ZANTH_NEW(ShadowCullData, kMemTempAlloc)();
        SetupShadowCullData(*this, GetPosition(), record.replacement, params, *record.shadowCullData);
        if (params.useOcclusionCulling)
            record.shadowCullData->occlusionCullRecord = &record;
    }
    CullScene(params, record);
    record.isCulled = true;
    m_IsCulling = false;
}
