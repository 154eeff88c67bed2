#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/ObjectModel/PPtr.h"

struct BatchInstanceData;
class ChannelBindings;
class Material;
class MaterialPropertyBlock;
class Shader;
class GfxDevice;

// What batching groups consecutive draws by.
enum RendererType : uint8_t
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererCloth = 3,
    kRendererSprite = 4,
    kRendererParticle = 5,
    kRendererTrail = 6,
    kRendererLine = 7,
    kRendererParticleSystem = 8,
    kRendererIntermediate = 9,
};

// Index of a renderer's node in the scene registry; -1 when it is not in it.
typedef int32_t SceneHandle;
inline constexpr SceneHandle kInvalidSceneHandle = -1;

// The matrix and bounds a renderer draws with, copied into each camera's visible nodes.
struct TransformInfo
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    float invScale;
    uint32_t transformType;
};

// What the render loop reads of a renderer to make its render objects, every visible renderer every
// frame. A renderer in the scene keeps a copy in its node's record, refreshed whenever any of it
// changes, so that the loop need not visit the renderer.
struct RendererDrawState
{
    Vector4f lightmapST;
    PPtr<Material> firstMaterial;
    int32_t materialCount;
    int32_t firstSubsetIndex;
    uint32_t sortingKey;
    uint32_t customPropertiesHash;
    float sortingFudge;
    uint16_t renderQueueTag;
    uint8_t lightmapIndex;
    uint8_t rendererType;
    // Whether the static batch index must be asked of the renderer; 0 otherwise.
    bool askStaticBatchIndex;
};

// The one interface through which cameras, render loops, shadows and lights reach whatever they draw:
// renderer components and the one-frame intermediate renderers.
class BaseRenderer
{
public:
    explicit BaseRenderer(RendererType type);
    virtual ~BaseRenderer();

    // Draws one subset with the bindings of the pass already set; the object matrix is set too.
    virtual void Render(int subsetIndex, const ChannelBindings& channels) = 0;
    // Refreshes m_TransformInfo from the renderer's transform.
    virtual void UpdateTransformInfo() = 0;
    virtual void RendererBecameVisible() { m_IsVisibleInScene = true; }
    virtual void RendererBecameInvisible() { m_IsVisibleInScene = false; }
    virtual int GetLayer() const = 0;
    // Subtracted from the camera distance when sorting. This and the render queue tag stay the same
    // while a renderer is in the scene: its node's draw record keeps them.
    virtual float GetSortingFudge() const { return 0.0f; }
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Material> GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    // Non-zero key of the static batch the renderer belongs to; a renderer in the scene without subset
    // indices belongs to none.
    virtual int GetStaticBatchIndex() const { return 0; }
    // Small id of the drawn mesh, in the high bits of forward sort keys.
    virtual uint32_t GetMeshIDSmall() const { return 0; }
    virtual uint16_t GetRenderQueueTag() const { return 0; }
    // A part of what the renderer draws that hides whatever lies behind it: positions in its local space
    // (three floats, `stride` bytes apart) and triangles, where the built-in sprite shader under a tint of
    // alpha 1 writes alpha exactly 1. False when it has none.
    struct OpaqueCover
    {
        const uint8_t* positions = nullptr;
        uint32_t stride = 0;
        uint32_t vertexCount = 0;
        const uint16_t* indices = nullptr;
        uint32_t indexCount = 0;
    };
    virtual bool GetOpaqueCover(OpaqueCover& cover)
    {
        (void)cover;
        return false;
    }
    // What the renderer draws besides its matrix, material and property block, as a number that changes
    // whenever its pixels could; false when it cannot tell (what it draws may change every frame).
    virtual bool GetDrawnContentKey(uint64_t& key) const
    {
        (void)key;
        return false;
    }
    // Whether its vertex colour's alpha is 0: drawn with a shader that scales its output by that alpha
    // and blends premultiplied, it leaves every pixel as it was.
    virtual bool HasInvisibleTint() { return false; }
    // The scene registry tells a renderer in it its new handle when its node moves.
    virtual void SetSceneHandle(SceneHandle handle) { (void)handle; }
    // Draws a run of two or more renderers of this one's kind, this one first, as one batch; a kind
    // without a batch draw draws nothing.
    virtual void RenderBatch(const BatchInstanceData* instances, size_t count, const ChannelBindings& channels)
    {
        (void)instances, (void)count, (void)channels;
    }

    // The world bounds, refreshed first when the transform or the bounds are stale.
    void GetWorldAABB(AABB& out);
    const TransformInfo& GetTransformInfo();
    bool IsTransformInfoDirty() const { return m_TransformDirty || m_BoundsDirty; }
    void ClearTransformDirty() { m_TransformDirty = m_BoundsDirty = false; }

    RendererType GetRendererType() const { return m_RendererType; }
    // -1 stores 255 (none); values above 255 are refused and store 255.
    void SetLightmapIndex(int index);
    int GetLightmapIndexInt() const { return m_LightmapIndex == 255 ? -1 : m_LightmapIndex; }
    uint8_t GetLightmapIndex() const { return m_LightmapIndex; }
    bool IsLightmappedForRendering() const { return m_LightmapIndex < 254; }
    bool HasLightmapIndex() const { return m_LightmapIndex != 255; }
    const Vector4f& GetLightmapST() const { return m_LightmapTilingOffset; }
    void SetLightmapST(const Vector4f& st);
    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool value) { m_CastShadows = value; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool value) { m_ReceiveShadows = value; }
    bool IsVisibleInScene() const { return m_IsVisibleInScene; }
    bool GetNeedsForwardRendering() const { return m_NeedsForwardRendering; }
    void SetNeedsForwardRendering(bool value) { m_NeedsForwardRendering = value; }
    uint32_t GetSortingKey() const { return m_SortingKey; }
    // The draw state from the renderer itself (the static batch index always asked).
    void GetDrawState(RendererDrawState& out) const;

    MaterialPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }
    uint32_t GetCustomPropertiesHash() const { return m_CustomPropertiesHash; }
    // MurmurHash2A of the block's values (seed 0x9747b28c), 0 without a block; writers of the block call it.
    uint32_t ComputeCustomPropertiesHash();
    // Writes the block's matrices, vectors and floats that a pass of the shader's active subshader reads
    // into the material; the render loops call it before setting the pass.
    void ApplyCustomPropertiesToMaterial(Material& material, const Shader& shader, int passIndex) const;

protected:
    // Every change of the draw state ends here; a renderer in the scene refreshes its node's record.
    virtual void DrawStateChanged() {}

    Vector4f m_LightmapTilingOffset{1, 1, 0, 0};
    RendererType m_RendererType;
    uint8_t m_LightmapIndex = 255;
    bool m_CastShadows = true;
    bool m_ReceiveShadows = true;
    bool m_IsVisibleInScene = false;
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
    bool m_NeedsForwardRendering = false;
    TransformInfo m_TransformInfo;
    MaterialPropertyBlock* m_CustomProperties = nullptr;
    uint32_t m_CustomPropertiesHash = 0;
    uint32_t m_SortingKey = 0;
};

// The per-draw scale vector (0, 0, LOD fade, scale) and the LOD fade keyword, cleared for a fade of
// exactly 0.999.
void SetupObjectScaleAndLODFade(GfxDevice& device, float lodFade, float scale);
