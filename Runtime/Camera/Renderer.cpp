/*
 * Keeps the state a renderer is drawn with, caches its world transform and bounds, and moves it
 * into and out of the scene. Enabling or waking a renderer links it into a shared pending list;
 * UpdatePendingRenderers walks that list and adds the renderer or refreshes its scene node,
 * whereas disabling takes it out at once. While it is in the scene, changed materials, lightmap
 * values or sorting values reach the scene through DrawStateChanged. Bounds are only marked dirty,
 * and GetTransformInfo recomputes them when next asked. A non-empty subset index array marks
 * static batching and so also decides which transform is used.
 */
#include "Runtime/Camera/Renderer.h"

#include <algorithm>

#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Scene.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/Hash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Head of the renderers whose scene membership is applied at the end of the frame.
ListNodeOf<Renderer>& PendingRenderers()
{
    static ListNodeOf<Renderer> head;
    // The list is circular, so the head has to be linked before the first insertion or walk; a
    // null next means that has not happened yet.
    if (head.next == nullptr)
        head.MakeHead();
    return head;
}

// The game object's messages bit that OnWillRenderObject handlers set.
const uint32_t kWillRenderObjectMessageBit = 1u << 4;

// Hidden transform that draws statically batched renderers without a root of their own.
InstanceID gDefaultStaticBatchTransform = 0;

// The casts rely on InitializeClass registering these handlers for the Renderer class.
void OnTransformChangedHandler(Object* receiver, int, MessageData&) { static_cast<Renderer*>(receiver)->OnTransformChanged(); }
void OnLayersChangedHandler(Object* receiver, int, MessageData&) { static_cast<Renderer*>(receiver)->LayerChanged(); }
} // namespace

BaseRenderer::BaseRenderer(RendererType type) : m_RendererType(type)
{
    // Identity and empty boxes give readers defined values even when UpdateTransformInfo returns
    // early for want of a game object or transform.
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.worldAABB = AABB(Vector3f::zero, Vector3f::zero);
    m_TransformInfo.localAABB = AABB(Vector3f::zero, Vector3f::zero);
    m_TransformInfo.invScale = 1.0f;
    m_TransformInfo.transformType = 0;
}

BaseRenderer::~BaseRenderer()
{
    // The block is owned here and is freed under kMemRenderer, the label
    // GetOrCreateCustomProperties allocates it with.
    if (m_CustomProperties != nullptr)
        ZANTH_DELETE(m_CustomProperties, kMemRenderer);
}

const TransformInfo& BaseRenderer::GetTransformInfo()
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        // The flags are cleared only after the update, because UpdateTransformInfo reads them to
        // decide which parts to recompute.
        UpdateTransformInfo();
        m_TransformDirty = m_BoundsDirty = false;
    }
    return m_TransformInfo;
}

void BaseRenderer::GetWorldAABB(AABB& out) { out = GetTransformInfo().worldAABB; }

void BaseRenderer::SetLightmapST(const Vector4f& st)
{
    m_LightmapTilingOffset = st;
    DrawStateChanged();
}

void BaseRenderer::GetDrawState(RendererDrawState& out) const
{
    out.lightmapST = m_LightmapTilingOffset;
    const int materialCount = GetMaterialCount();
    // With no materials the first slot must not be read, so an empty pointer and subset 0 stand
    // in.
    out.firstMaterial = materialCount > 0 ? GetMaterial(0) : PPtr<Material>();
    out.materialCount = materialCount;
    out.firstSubsetIndex = materialCount > 0 ? GetSubsetIndex(0) : 0;
    out.sortingKey = m_SortingKey;
    out.customPropertiesHash = m_CustomPropertiesHash;
    out.sortingFudge = GetSortingFudge();
    out.renderQueueTag = GetRenderQueueTag();
    out.lightmapIndex = m_LightmapIndex;
    out.rendererType = m_RendererType;
    out.askStaticBatchIndex = true;
}

void BaseRenderer::SetLightmapIndex(int index)
{
    // 255 is the stored form of "no index": -1 maps to it silently, while -2 or 256 logs an error
    // and then stores it too. An index of 7 is stored as 7.
    if (index == -1)
        m_LightmapIndex = 255;
    else if (index >= 0 && index <= 255)
        m_LightmapIndex = uint8_t(index);
    else
    {
        ZANTH_LOG_ERROR("Lightmap index must be less than 256");
        m_LightmapIndex = 255;
    }
    DrawStateChanged();
}

// Must be called after the property block has been written to, since the hash and the scene's draw
// record do not follow such writes by themselves. The hash covers the block's value array, four
// bytes per element, and is 0 when there is no block.
uint32_t BaseRenderer::ComputeCustomPropertiesHash()
{
    m_CustomPropertiesHash = 0;
    if (m_CustomProperties != nullptr)
        m_CustomPropertiesHash = MurmurHash2A(m_CustomProperties->GetValues().data(),
                                              int(m_CustomProperties->GetValues().size() * 4), 0x9747b28c);
    DrawStateChanged();
    return m_CustomPropertiesHash;
}

// Copies into the material only those custom properties that the given pass reads, either in its
// programs or in its render state. Returns without touching the material when there are no
// properties, no active subshader, or the pass index is out of range.
void BaseRenderer::ApplyCustomPropertiesToMaterial(Material& material, const Shader& shader, int passIndex) const
{
    if (m_CustomProperties == nullptr || m_CustomProperties->GetProperties().empty())
        return;
    SubShader* subShader = shader.GetActiveSubShader();
    if (subShader == nullptr || passIndex < 0 || passIndex >= subShader->GetPassCount())
        return;
    // What the pass uses: the properties its programs and fixed-function values read, and those its
    // render state reads.
    const Pass& pass = *subShader->GetPass(passIndex);
    const std::set<int>& used = pass.GetDependencies().ids;
    const DynamicArray<int>& stateUsed = pass.GetState().GetStateProperties();
    if (used.empty() && stateUsed.empty())
        return;
    const float* values = reinterpret_cast<const float*>(m_CustomProperties->GetValues().data());
    for (const MaterialPropertyBlock::Property& property : m_CustomProperties->GetProperties())
    {
        if (used.count(property.nameIndex) == 0 &&
            std::find(stateUsed.begin(), stateUsed.end(), property.nameIndex) == stateUsed.end())
            continue;
        // The offset counts floats from the start of the shared value array, not bytes.
        const float* data = values + property.offset;
        // The shape selects the setter: 4x4 is a matrix, 1x4 a colour and 1x1 a float. Other
        // shapes are skipped.
        if (property.rows == 4 && property.cols == 4)
            material.SetMatrix(property.nameIndex, data);
        else if (property.rows == 1 && property.cols == 4)
            material.SetColor(property.nameIndex, ColorRGBAf(data[0], data[1], data[2], data[3]));
        else if (property.rows == 1 && property.cols == 1)
            material.SetFloat(property.nameIndex, data[0]);
    }
}

void SetupObjectScaleAndLODFade(GfxDevice& device, float lodFade, float scale)
{
    static const int kLODFadeKeyword = ShaderKeywords::Create("ENABLE_LOD_FADE");
    device.SetInverseScale(scale);
    device.GetBuiltinParamValues().GetScale() = Vector4f(0.0f, 0.0f, lodFade, scale);
    // Exactly 0.999f is the value that means no fading, so callers must pass that same literal;
    // 1.0f would turn the keyword on. The keyword mask is global, so the choice holds for later
    // draws until it is changed again.
    if (lodFade == 0.999f)
        GetGlobalShaderKeywordMask().Disable(kLODFadeKeyword);
    else
        GetGlobalShaderKeywordMask().Enable(kLODFadeKeyword);
}

void Renderer::RegisterClass()
{
    CheckClassDeclaration<Renderer>();
    // The parent class needs a record before this class can be registered under it.
    if (Object::FindClassRecord(Super::kClassID) == nullptr)
        Object::EnsureClassRegistered(Super::kClassID);
    Object::RegisterClass(kClassID, Super::kClassID, GetClassStringStatic(), int(sizeof(Renderer)),
                          &ProduceAbstractObject, true);
}

Renderer::Renderer(RendererType type, MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), BaseRenderer(type), m_PendingNode(this), m_Materials(label), m_SubsetIndices(label)
{
}

Renderer::~Renderer()
{
    // A node left in the pending list would lead UpdatePendingRenderers to a destroyed renderer
    // through its data pointer.
    m_PendingNode.RemoveFromList();
    // A scene node never outlives its renderer, whatever way the renderer goes.
    RemoveFromScene();
    if (m_LODGroup != nullptr)
        m_LODGroup->RemoveRenderer(*this);
}

void Renderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID(Renderer), kOnTransformChanged, &OnTransformChangedHandler, kMessageParamInt);
    GameObject::RegisterMessageHandler(ClassID(Renderer), kOnLayersChanged, &OnLayersChangedHandler, 0);
}

// Made on first need rather than at start-up, so that a level without statically batched renderers
// holds no extra game object.
void Renderer::PostInitializeClass() {}

namespace
{
Transform* DefaultStaticBatchTransform()
{
    // An instance ID is kept instead of a pointer, so a holder that has been destroyed simply
    // fails the lookup and a new one is made.
    if (Transform* transform = ObjectCast<Transform>(Object::IDToPointerNoLock(gDefaultStaticBatchTransform)))
        return transform;
    GameObject& holder = CreateGameObjectWithHideFlags("Static Batch Transform", 1, 13, "Transform", nullptr);
    gDefaultStaticBatchTransform = holder.GetTransformComponent()->GetInstanceID();
    return holder.GetTransformComponent();
}
} // namespace

void Renderer::CleanupClass() { gDefaultStaticBatchTransform = 0; }

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", TransferMetaFlags(1));
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", TransferMetaFlags(0x800001));
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", TransferMetaFlags(0x800001));
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", TransferMetaFlags(1));
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", TransferMetaFlags(1));
    transfer.Transfer(m_UseLightProbes, "m_UseLightProbes");
    transfer.Align();
    transfer.Transfer(m_LightProbeAnchor, "m_LightProbeAnchor");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", TransferMetaFlags(1));
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", TransferMetaFlags(1));
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        // The layer value is not transferred itself; it is derived again from the unique ID on
        // reading.
        m_SortingLayerValue = int16_t(GetSortingLayerValueFromUniqueID(m_SortingLayerID));
        // The two arrays are read apart: subset indices shorter than the materials would be read past.
        SyncSubsetIndices();
    }
    // Reading and remapping write the materials and subset indices.
    DrawStateChanged();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Renderer)

void Renderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((int(mode) & 1) == 0)
        SetVisible(m_Visible);
    // Queued even if the renderer is already in the scene, so that its node picks up the loaded
    // values. Whether it is enabled is checked later, in UpdateSceneRegistration.
    QueueSceneUpdate(IsActive());
    // Transfer restores the layer and order but leaves the combined key untouched, so it is
    // rebuilt here.
    RecalculateSortingKey();
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    SyncSubsetIndices();
}

void Renderer::SmartReset() { SetMaterialCount(1); }

void Renderer::SupportedMessagesDidChange(uint32_t mask)
{
    // Outside the scene there is no node to update; UpdateSceneNode reads the same bit when the
    // renderer is added.
    if (IsInScene())
        GetScene().GetNode(m_SceneHandle).needsCullCallback = (mask & kWillRenderObjectMessageBit) != 0;
}

void Renderer::Deactivate(int mode)
{
    Super::Deactivate(mode);
    RemoveFromScene();
    // Without this, a renderer queued earlier in the frame would still be visited by
    // UpdatePendingRenderers after its deactivation.
    m_PendingNode.RemoveFromList();
}

void Renderer::BecameVisible()
{
    m_IsVisibleInScene = true;
    InvokeEvent(0);
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(kOnBecameVisible, data);
    }
}

void Renderer::BecameInvisible()
{
    // The flag changes before the handlers run, so they already see the new state. The message
    // goes out before the event here, the reverse of BecameVisible.
    m_IsVisibleInScene = false;
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(kOnBecameInvisible, data);
    }
    InvokeEvent(1);
}

int Renderer::GetLayer() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? int(gameObject->GetLayer()) : 0;
}

// Non-empty subset indices mean the renderer is statically batched: it uses its batch root, or the
// shared hidden transform if it has none. Otherwise its own transform applies. This is why
// changing the subset indices must also call TransformChanged.
Transform& Renderer::GetTransformForRendering() const
{
    if (!m_SubsetIndices.empty())
    {
        if (Transform* root = m_StaticBatchRoot)
            return *root;
        if (Transform* fallback = DefaultStaticBatchTransform())
            return *fallback;
    }
    return GetGameObject().GetTransform();
}

void Renderer::UpdateTransformInfo()
{
    if (GetGameObjectPtr() == nullptr || GetGameObject().GetTransformComponent() == nullptr)
        return;
    Transform& transform = GetTransformForRendering();
    if (m_TransformDirty)
    {
        m_TransformInfo.invScale = 1.0f;
        m_TransformInfo.transformType = uint32_t(transform.CalculateLocalToWorldMatrix(m_TransformInfo.worldMatrix));
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    // Taken before the branch below, which may replace localAABB with a scaled box.
    m_TransformInfo.worldAABB = TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix);
    if (m_TransformInfo.transformType != 0)
    {
        Matrix4x4f scaleOnly;
        float uniformScale = 1.0f;
        int bits = transform.CalculateSplitWorldMatrices(m_TransformInfo.worldMatrix, scaleOnly, uniformScale);
        // A uniform scale of 4 gives 0.25; a scale of 0 falls back to 1 to avoid dividing by zero.
        m_TransformInfo.invScale = uniformScale != 0.0f ? 1.0f / uniformScale : 1.0f;
        if (bits & Transform::kNonUniformScaleTransform)
        {
            // The local box is rebuilt first so that scaleOnly is applied to an unscaled box;
            // reusing the stored one would multiply the scale in again on each update.
            UpdateLocalAABB();
            m_TransformInfo.localAABB = TransformAABB(m_TransformInfo.localAABB, scaleOnly);
        }
    }
}

int Renderer::GetSubsetIndex(int index) const
{
    // An empty array stands for the identity mapping, where material i draws subset i. Otherwise
    // the index must be within the array, as it is not checked here.
    return m_SubsetIndices.empty() ? index : int(m_SubsetIndices[size_t(index)]);
}

void Renderer::DrawStateChanged()
{
    // A renderer outside the scene needs no refresh, because UpdateSceneNode refreshes the draw
    // record when it is added.
    if (IsInScene())
        GetScene().RefreshDrawRecord(m_SceneHandle);
}

void Renderer::SetSubsetIndex(int index, int value)
{
    // The first call writes out the implied identity mapping before changing one entry. With three
    // materials, SetSubsetIndex(1, 5) on an empty array yields 0, 5, 2.
    if (m_SubsetIndices.empty())
        for (int i = 0; i < GetMaterialCount(); ++i)
            m_SubsetIndices.push_back(uint32_t(i));
    // An index out of range changes no entry, although the identity mapping may already have been
    // filled in.
    if (index >= 0 && index < int(m_SubsetIndices.size()))
        m_SubsetIndices[size_t(index)] = uint32_t(value);
    DrawStateChanged();
    TransformChanged();
}

bool Renderer::ShouldBeInScene() const { return m_Enabled && m_Visible && IsActive(); }

// Compares where the renderer should be with where it is and acts only on a difference. Adding
// waits for UpdatePendingRenderers, while removal happens immediately.
void Renderer::SetVisible(bool visible)
{
    m_Visible = visible;
    bool should = ShouldBeInScene();
    if (should == IsInScene())
    {
        // Enabled and disabled again within a frame: nothing left to apply.
        if (!should)
            m_PendingNode.RemoveFromList();
        return;
    }
    if (should)
        QueueSceneUpdate(true);
    else
    {
        RemoveFromScene();
        m_PendingNode.RemoveFromList();
        InvokeEvent(1);
    }
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Passing the unchanged visibility runs the shared add and remove logic with the new enabled
    // flag.
    SetVisible(m_Visible);
}

void Renderer::QueueSceneUpdate(bool queue)
{
    // Besides saving work, this keeps a node from being linked twice, which would corrupt the
    // list.
    if (queue == m_PendingNode.IsInList())
        return;
    if (!queue)
    {
        m_PendingNode.RemoveFromList();
        return;
    }
    // Linked at the front, so the latest queued renderer is applied first.
    ListNodeOf<Renderer>& head = PendingRenderers();
    m_PendingNode.previous = &head;
    m_PendingNode.next = head.next;
    // The old first node must be relinked before head.next is overwritten. In an empty list
    // head.next is the head itself, so its previous link is set correctly as well.
    head.next->previous = &m_PendingNode;
    head.next = &m_PendingNode;
}

void Renderer::UpdatePendingRenderers()
{
    ListNodeOf<Renderer>& head = PendingRenderers();
    for (ListNodeOf<Renderer>* node = head.next; node != &head;)
    {
        ListNodeOf<Renderer>* next = node->next;
        // Unlinked before the update, so a renderer that is queued again during the call forms a
        // new entry instead of being lost.
        node->RemoveFromList();
        node->data->UpdateSceneRegistration();
        // The call may unlink the next node; start again from the front then.
        node = next->IsInList() || next == &head ? next : head.next;
    }
}

void Renderer::UpdateSceneRegistration()
{
    // Checked again because the renderer may have been disabled or hidden since it was queued.
    if (!ShouldBeInScene())
    {
        RemoveFromScene();
        return;
    }
    if (m_SceneHandle == kInvalidSceneHandle)
        m_SceneHandle = GetScene().AddRenderer(*this);
    UpdateSceneNode();
}

void Renderer::UpdateSceneNode()
{
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    Scene& scene = GetScene();
    scene.RefreshNodeTransform(m_SceneHandle);
    scene.RefreshDrawRecord(m_SceneHandle);
    SceneNode& node = scene.GetNode(m_SceneHandle);
    // Cleared only after RefreshNodeTransform has brought the node up to date; a later
    // TransformChanged marks it dirty again.
    node.dirtyAABB = false;
    node.needsCullCallback = (GetGameObject().GetSupportedMessages() & kWillRenderObjectMessageBit) != 0;
    node.layer = GetLayer();
    UpdateSceneNodeLOD();
}

void Renderer::UpdateSceneNodeLOD()
{
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    SceneNode& node = GetScene().GetNode(m_SceneHandle);
    // Zero for both index and mask is what the node holds when the renderer belongs to no LOD
    // group.
    int index = 0;
    uint32_t mask = 0;
    if (m_LODGroup != nullptr)
        m_LODGroup->GetRendererLODInfo(*this, index, mask);
    node.lodGroup = index;
    node.lodMask = mask;
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    // Read before removal, so that the invisible notification goes out only if the renderer had
    // been seen.
    bool wasVisible = m_IsVisibleInScene;
    GetScene().RemoveRenderer(m_SceneHandle);
    // The handle is reset before BecameInvisible runs handlers, so a nested RemoveFromScene
    // returns at once instead of removing the same node twice.
    m_SceneHandle = kInvalidSceneHandle;
    if (wasVisible)
        BecameInvisible();
}

void Renderer::TransformChanged()
{
    // Marks the cached bounds and the scene node's box as stale without computing anything; the
    // work is left to the next reader.
    m_BoundsDirty = true;
    if (IsInScene())
        GetScene().SetDirtyAABB(m_SceneHandle);
}

void Renderer::LayerChanged()
{
    if (IsInScene())
        GetScene().GetNode(m_SceneHandle).layer = GetLayer();
}

void Renderer::SetMaterialCount(int count)
{
    if (count == GetMaterialCount())
        return;
    // Growing adds empty material slots, and shrinking drops those at the end.
    m_Materials.resize(size_t(count), PPtr<Material>());
    SyncSubsetIndices();
    DrawStateChanged();
    TransformChanged();
}

void Renderer::SetMaterial(PPtr<Material> material, int index)
{
    // The caller must pass an index below the material count; the array does not grow here.
    m_Materials[size_t(index)] = material;
    DrawStateChanged();
}

// Returns a material for this renderer's slot and stores it there if it differs from the shared
// one. An index past the end counts as a null shared material, and the array then grows: with one
// material, index 2 makes three slots and leaves slot 1 empty.
Material* Renderer::GetInstantiatedMaterial(int index)
{
    Material* shared = index < GetMaterialCount() ? static_cast<Material*>(m_Materials[size_t(index)]) : nullptr;
    Material* instance = Material::GetInstantiatedMaterial(shared, this, false);
    if (instance == shared)
        return instance;
    if (GetMaterialCount() < index + 1)
        SetMaterialCount(index + 1);
    m_Materials[size_t(index)] = instance;
    DrawStateChanged();
    return instance;
}

// Brings a non-empty index array to the material count and leaves an empty one alone, since that
// already means identity. Existing entries are kept and new ones map to themselves: 4, 5 grown to
// four materials becomes 4, 5, 2, 3.
void Renderer::SyncSubsetIndices()
{
    if (m_SubsetIndices.empty() || int(m_SubsetIndices.size()) == GetMaterialCount())
        return;
    size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize(size_t(GetMaterialCount()));
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = uint32_t(i);
    DrawStateChanged();
    TransformChanged();
}

void Renderer::ClearSubsetIndices()
{
    // Emptying the array returns to the identity mapping and to the renderer's own transform,
    // hence both notifications.
    m_SubsetIndices.clear_dealloc();
    DrawStateChanged();
    TransformChanged();
}

// The renderer keeps ownership of the returned block. After writing to it, call
// ComputeCustomPropertiesHash to update the hash and the draw record.
MaterialPropertyBlock& Renderer::GetOrCreateCustomProperties()
{
    if (m_CustomProperties == nullptr)
        m_CustomProperties = ZANTH_NEW(MaterialPropertyBlock, kMemRenderer)();
    return *m_CustomProperties;
}

Vector3f Renderer::GetLightProbePosition(const Vector3f& defaultPosition) const
{
    if (Transform* anchor = m_LightProbeAnchor)
        return anchor->GetPosition();
    return defaultPosition;
}

uint32_t Renderer::GetSortingLayerID() const
{
    // Layer value 0 is reported as user ID 0 without a lookup.
    return m_SortingLayerValue == 0 ? 0 : GetSortingLayerUserIDFromValue(m_SortingLayerValue);
}

void Renderer::SetSortingLayerID(uint32_t userID) { SetSortingLayerUniqueID(GetSortingLayerUniqueIDFromUserID(userID)); }

void Renderer::SetSortingLayerUniqueID(uint32_t uniqueID)
{
    if (uniqueID == m_SortingLayerID)
        return;
    m_SortingLayerID = uniqueID;
    // The value is cached beside the ID because the sorting key is built from the value.
    m_SortingLayerValue = int16_t(GetSortingLayerValueFromUniqueID(uniqueID));
    RecalculateSortingKey();
}

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    RecalculateSortingKey();
}

void Renderer::RecalculateSortingKey()
{
    // The order fills the upper 16 bits and the layer value the lower 16: order 2 with layer value
    // 3 gives 0x00020003. Narrowing to uint16_t first stops a negative layer value from spreading
    // its sign bits over the order.
    m_SortingKey = (uint32_t(uint16_t(m_SortingOrder)) << 16) | uint32_t(uint16_t(m_SortingLayerValue));
    DrawStateChanged();
}
