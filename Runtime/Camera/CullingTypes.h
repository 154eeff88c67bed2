#pragma once

#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"

class Camera;
class OcclusionData;
class OcclusionPortalState;
class OcclusionQuery;
class Shader;
struct CameraCullRecord;

// Node kinds of culling, in order.
enum CullingNodeKind
{
    kStaticRenderers = 0,
    kDynamicRenderers = 1,
    kSceneIntermediates = 2,
    kCameraIntermediates = 3,
    kTreeRenderers = 4,
    kCullingNodeKindCount = 5,
};

// One kind's visible node indices (relative to the kind's node array).
struct VisibleList
{
    int32_t* indices = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

struct CullingOutput
{
    VisibleList visible[kCullingNodeKindCount];
    OcclusionQuery* occlusionQuery = nullptr;
};

// One visible renderer of a camera this frame.
struct VisibleNode : TransformInfo
{
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
    // Scene node the renderer came from (kinds 0 and 1), -1 otherwise.
    SceneHandle sceneHandle = kInvalidSceneHandle;
    // The renderer's draw state, copied when the render loop builds its objects: the loop's later
    // passes over thousands of nodes read it here instead of visiting each renderer again.
    Vector4f lightmapST = Vector4f(1, 1, 0, 0);
    uint32_t customPropertiesHash = 0;
    uint8_t rendererType = kRendererUnknown;
};

// The renderer's layer: its scene node keeps it in step with the game object, and reading it there
// spares a visit to the game object of every visible renderer.
int GetVisibleNodeLayer(const VisibleNode& node);

struct ReplacementShaderInfo
{
    Shader* replacementShader = nullptr;
    int32_t replacementTagID = 0;
    bool replacementTagSet = false;
};

// One node array to cull.
struct CullingNodeList
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int32_t count = 0;
    // The nodes' matrix and bounds records, for the scene registry's lists; without them each visible
    // node's renderer is asked.
    const TransformInfo* transformRecords = nullptr;
};

enum LayerCullMode
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

struct SceneCullingParameters
{
    // The camera's LOD parameters.
    Vector3f lodPosition = Vector3f::zero;
    float lodFieldOfView = 0.0f;
    float lodOrthoSize = 0.0f;
    int32_t lodCameraPixelHeight = 0;
    Plane cullingPlanes[10];
    int32_t cullingPlaneCount = 0;
    uint32_t cullingMask = 0;
    float layerFarCullDistances[32] = {};
    int32_t layerCull = kLayerCullNone;
    bool isOrthographic = false;
    Vector3f lightDir = Vector3f::zero;
    Matrix4x4f worldToClipMatrix;
    Vector3f position = Vector3f::zero;
    CullingNodeList nodeLists[kCullingNodeKindCount];
    const uint8_t* lodMasks = nullptr;
    int32_t lodMaskCount = 0;
    bool useOcclusionCulling = false;
    bool occlusionAvailable = false;
    bool useShadowCasterCulling = false;
    bool useLightOcclusionCulling = false;
    bool forwardWithoutDualLightmaps = false;
    bool needsPerObjectLights = false;
    bool cullShadowCasters = false;
    int32_t renderPath = 1;
    CameraCullRecord* cullRecord = nullptr;
    const OcclusionData* occlusionData = nullptr;
    OcclusionPortalState* portalState = nullptr;
    uint32_t gateState = 0;
    uint32_t queryFlags = 0;
};

// One camera's culling result for one frame; lives until the camera has rendered.
struct CameraCullRecord
{
    CullingOutput output;
    DynamicArray<VisibleNode> visibleNodes{kMemTempAlloc};
    ActiveLights activeLights;
    // Node i's lights are perObjectLightIndices[perObjectLightOffsets[i] .. perObjectLightOffsets[i + 1]).
    DynamicArray<int32_t> perObjectLightIndices{kMemTempAlloc};
    DynamicArray<int32_t> perObjectLightOffsets{kMemTempAlloc};
    // Reserved before it is filled: active lights point at their entries.
    DynamicArray<ShadowedLight> shadowedLights{kMemTempAlloc};
    SceneCullingParameters sceneCullParameters;
    DynamicArray<uint8_t> lodMasks{kMemTempAlloc};
    DynamicArray<float> lodFades{kMemTempAlloc};
    DynamicArray<SceneNode> treeSceneNodes{kMemTempAlloc};
    DynamicArray<AABB> treeBoundingBoxes{kMemTempAlloc};
    // Owned by the record.
    ShadowCullData* shadowCullData = nullptr;
    ReplacementShaderInfo replacement;
    bool isCulled = false;

    CameraCullRecord() = default;
    ~CameraCullRecord();
    CameraCullRecord(const CameraCullRecord&) = delete;
    CameraCullRecord& operator=(const CameraCullRecord&) = delete;
};

// Where the terrain's mesh trees join a camera's culling: scene nodes with their world bounds.
struct TreeRendererCollection
{
    DynamicArray<SceneNode>& nodes;
    DynamicArray<AABB>& bounds;
};

// Five index arrays from the temporary label, sized to the node counts.
void AllocateCullingOutput(const CullingNodeList lists[kCullingNodeKindCount], CullingOutput& output);
void FreeCullingOutput(CullingOutput& output);

// Culling kernels over node arrays (frustum road, occlusion road).
bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& params);
void FilterVisibleNodes(VisibleList& list, const SceneNode* nodes, const AABB* bounds, const SceneCullingParameters& params);
void CullSceneNodes(const SceneCullingParameters& params, CullingOutput& output);
void CullSceneNodesWithOcclusion(SceneCullingParameters& params, CullingOutput& output);
// The casters of a directional light (params.lightDir towards it) that can shade what the camera's
// record sees, by the occlusion data; the frustum road when the data cannot answer.
void CullShadowCasterNodesWithOcclusion(SceneCullingParameters& params, const CullingOutput& cameraVisible,
                                        CullingOutput& output);
