#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Camera;
class Material;
class RenderTexture;
class Shader;
struct CameraCullRecord;
struct ForwardLoopScratch;
struct ShadowCullData;
struct VisibleNode;
struct KeptFrame;

// Pass light modes, numbered as the shader system numbers them.
enum ShaderLightMode
{
    kLightModeAlways = 0,
    kLightModeVertex = 1,
    kLightModeVertexLM = 2,
    kLightModeVertexLMRGBM = 3,
    kLightModeForwardBase = 4,
    kLightModeForwardAdd = 5,
    kLightModePrePassBase = 6,
    kLightModePrePassFinal = 7,
    kLightModeShadowCaster = 8,
    kLightModeShadowCollector = 9,
    // A batch key that matches no light mode.
    kLightModeNone = 10,
};

enum RenderingPath
{
    kRenderPathVertexLit = 0,
    kRenderPathForward = 1,
    kRenderPathPrePass = 2,
};

// Queues up to this one are opaque; the transparent queues follow.
inline constexpr int kQueueOpaqueLast = 2500;
inline constexpr int kQueueTransparentFirst = 2501;
inline constexpr int kQueueLast = 5000;

// One material slot of a visible renderer, prepared for drawing this frame.
struct RenderObjectData
{
    Material* material;
    int16_t queue;
    int16_t subsetIndex;
    int16_t subShaderIndex; // -1: the shader chooses
    int16_t materialIndex;
    uint16_t lightmapIndex;
    uint16_t renderQueueTag;
    int32_t staticBatchIndex;
    float sortDistance;
    float viewDepth; // positive in front of the camera
    VisibleNode* node;
    Shader* shader;
    int16_t sortingLayerValue;
    int16_t sortingOrder;
    // The node's, copied here: the forward loop's per-object pass then reads no node.
    float invScale;
    float lodFade;
};

typedef DynamicArray<RenderObjectData> RenderObjectDataList;

// The lightmap scale and offset an object draws with: a statically batched one has them in its vertices.
Vector4f ObjectLightmapST(const RenderObjectData& ro);

// One usable pass of a render object in the forward loop's draw order.
struct ForwardPassItem
{
    enum : uint32_t
    {
        kPassIndexMask = 0xFFu,
        kLightModeShift = 8,
        kFirstPassBit = 1u << 24,
        kMultiPassBit = 1u << 25,
    };

    int32_t objectIndex;
    uint32_t passWord;

    int GetPassIndex() const { return int(passWord & kPassIndexMask); }
    int GetLightMode() const { return int((passWord >> kLightModeShift) & 0xFFu); }
    bool IsFirstPass() const { return (passWord & kFirstPassBit) != 0; }
    bool IsMultiPass() const { return (passWord & kMultiPassBit) != 0; }
};

// The pass word of an object's pass: first marks its first usable pass, multi every pass of an object
// with two or more.
uint32_t MakeForwardPassWord(int passIndex, int lightMode, bool first, bool multi);

// Distances of two sort items: -1 when a draws first, 1 when b does, 0 when they tie. nearestFirst puts the
// larger value first. An unordered distance ties only with another and draws after every number, so
// the orders built on it stay strict.
int CompareSortDistances(float a, float b, bool nearestFirst);

// Strict orders of pass items over one list: true when a draws before b.
struct ForwardOpaqueSorter
{
    const RenderObjectData* objects;
    bool operator()(const ForwardPassItem& a, const ForwardPassItem& b) const;
};
struct ForwardTransparentSorter
{
    const RenderObjectData* objects;
    bool operator()(const ForwardPassItem& a, const ForwardPassItem& b) const;
};

// An item's place in one of the orders above as one 256-bit number, most significant word first: its
// keys packed from the first to the last, then the item's position in the unsorted list (a stand-in for
// the object index, which grows with it). Comparing two such numbers decides as the sorter does, without
// visiting the objects, for any list of at most kMaxForwardSortItems items without an unordered distance
// (the sorter lets such a distance put neither item first; the caller sorts those lists with it).
struct ForwardSortKey
{
    uint64_t words[4];

    friend bool operator<(const ForwardSortKey& a, const ForwardSortKey& b)
    {
        if (a.words[0] != b.words[0])
            return a.words[0] < b.words[0];
        if (a.words[1] != b.words[1])
            return a.words[1] < b.words[1];
        if (a.words[2] != b.words[2])
            return a.words[2] < b.words[2];
        return a.words[3] < b.words[3];
    }
    // The item's position in the unsorted list.
    uint32_t GetPosition() const { return uint32_t(words[3] & (kMaxForwardSortItems - 1)); }

    static constexpr uint32_t kMaxForwardSortItems = 1u << 23;
};
ForwardSortKey MakeForwardOpaqueSortKey(const RenderObjectData& object, uint32_t passWord, uint32_t position);
ForwardSortKey MakeForwardTransparentSortKey(const RenderObjectData& object, uint32_t passWord, uint32_t position);

// Whether count items of one list stand in one order (opaque or transparent), as the sorter decides.
bool ForwardItemsInOrder(const RenderObjectData* objects, const ForwardPassItem* items, size_t count, bool opaque);
// The keys of count items of one list in one order (opaque or transparent), position k for item k; false
// when the keys cannot stand for the order (too many items, or an unordered distance): the sorter must
// decide then.
bool MakeForwardSortKeys(const RenderObjectData* objects, const ForwardPassItem* items, size_t count, bool opaque,
                         ForwardSortKey* keys);

// A camera's drawing state; one per camera, reused every frame.
struct RenderLoop
{
    static const int kMaxTempBuffers = 8;

    Camera* camera = nullptr;
    CameraCullRecord* cullRecord = nullptr;
    ShadowCullData* shadowCullData = nullptr;
    Matrix4x4f viewMatrix;
    Rectf renderRect;
    Vector3f cameraPosition = Vector3f::zero;
    bool sortOrthographic = false;
    bool skipCameraRenderables = false;
    bool hasReplacementShader = false;
    int32_t queueStart = 0;
    int32_t queueEnd = 0;
    RenderLoop* self = nullptr;
    RenderObjectDataList opaqueObjects{kMemDynamicArray};
    RenderObjectDataList transparentObjects{kMemDynamicArray};
    RenderTexture* tempBuffers[kMaxTempBuffers] = {};
    int tempBufferCount = 0;
    // The forward loop's queued batch entries, kept between frames.
    DynamicArray<BatchInstanceData> batchInstances{kMemRenderer};
    // The forward loop's per-object records, light blocks and pass items, kept between frames so that a
    // frame of thousands of objects allocates none of them again.
    ForwardLoopScratch* forwardScratch = nullptr;
    // What the camera drew last, when it fills the screen by itself (KeptFrame.h).
    KeptFrame* keptFrame = nullptr;
    // The forward loop leaves the opaque cover's depth where it drew it, for a caller that clears the
    // depth itself before each pass.
    bool keepCoverDepth = false;
    ImageFilters imageFilters;

    RenderLoop() = default;
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;
    ~RenderLoop();

    void PrepareForCamera(bool skipCameraRenderables, bool hasReplacementShader);
    // Records a pool texture to give back at the end of the camera's render; refused beyond eight.
    void AddTempBuffer(RenderTexture* texture);
    void ReleaseTempBuffers();
};

RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);

// Culled renderers to render objects, then the opaque pass of the path, the skybox, the transparent pass.
void DoRenderLoop(RenderLoop& loop, int renderingPath, CameraCullRecord& cullRecord, bool skipCameraRenderables);

// The visible nodes as render objects, split at queue 2500 into the loop's two lists.
void BuildRenderObjects(RenderLoop& loop, CameraCullRecord& cullRecord);

// The camera's enabled Skybox component's material, else the render settings' sky; null for none.
Material* GetCameraSkyboxMaterial(Camera& camera);

// The camera's image filters of one stage into target (null: the back buffer); a camera that drew
// straight into the back buffer has its pixels grabbed into the stage texture first.
void RenderImageFilters(RenderLoop& loop, RenderTexture* target, bool opaqueStage);
