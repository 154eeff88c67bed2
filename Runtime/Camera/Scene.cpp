/*
 * Keeps the registry of renderers as parallel arrays indexed by a handle, so a change to one array
 * has to be made to the others as well. Adding appends, and removing moves the last node into the
 * gap and tells its renderer the new handle. Culling results arrive in MarkVisible, which updates
 * one byte per node and makes the became-visible calls; NotifyVisibilityChanges later makes the
 * became-invisible calls and turns the frame over. Occlusion data reorders the nodes so that its
 * objects fill the first slots. BeginCameraRender does that reordering when it is due, and
 * EndCameraRender settles the queued removals.
 */
#include "Runtime/Camera/Scene.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/OcclusionKit.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Object.h"

namespace
{
Scene* gScene = nullptr;
const MemoryLabel kSceneLabel = kMemRenderer;
} // namespace

Scene& GetScene()
{
    ZANTH_ASSERT(gScene != nullptr);
    return *gScene;
}

void InitializeScene()
{
    if (gScene == nullptr)
        gScene = ZANTH_NEW(Scene, kSceneLabel)();
}

void CleanupScene()
{
    // Resetting the pointer makes a second cleanup harmless and lets InitializeScene create a new
    // registry afterwards.
    if (gScene != nullptr)
        ZANTH_DELETE(gScene, kSceneLabel);
    gScene = nullptr;
}

Scene::Scene()
    : m_PendingRemovals(kSceneLabel), m_Nodes(kSceneLabel), m_Bounds(kSceneLabel), m_TransformRecords(kSceneLabel),
      m_DrawRecords(kSceneLabel), m_Visibility(kSceneLabel), m_DirtyAABBList(kSceneLabel), m_FirstSeen(kSceneLabel)
{
}

Scene::~Scene() { ClearOcclusionData(); }

SceneHandle Scene::AddRenderer(Renderer& renderer)
{
    if (m_RefuseChanges > 0)
        return kInvalidSceneHandle;
    return AddRendererInternal(&renderer, renderer.GetLayer(), renderer.GetTransformInfo());
}

// The handle is the index of the new last element, which holds only while the arrays have equal
// length. It is returned and not stored in the renderer here, so the caller has to pass it on. The
// visibility byte starts at 0, so the first camera that sees the node triggers a became-visible
// call.
SceneHandle Scene::AddRendererInternal(BaseRenderer* renderer, int layer, const TransformInfo& info)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    m_Nodes.push_back(node);
    m_Bounds.push_back(info.worldAABB);
    m_TransformRecords.push_back(info);
    m_DrawRecords.push_back(RendererDrawState());
    m_Visibility.push_back(0);
    const SceneHandle handle = SceneHandle(m_Nodes.size() - 1);
    RefreshDrawRecord(handle);
    return handle;
}

BaseRenderer* Scene::RemoveRenderer(SceneHandle handle)
{
    if (handle < 0 || handle >= GetNodeCount())
    {
        ZANTH_LOG_ERROR("Invalid SceneHandle");
        return nullptr;
    }
    SceneNode& node = m_Nodes[handle];
    // Read before the node is cleared or overwritten, because the pointer is the return value on
    // both paths below.
    BaseRenderer* renderer = node.renderer;
    // While removals wait, every removal waits: an immediate one would move the last node into its
    // slot and a queued handle would then name another renderer. The node forgets its renderer at
    // once, so a renderer destroyed meanwhile is never reached through it.
    if (m_RefuseChanges > 0 || !m_PendingRemovals.empty())
    {
        // The flag keeps a handle from being queued twice; a second entry could remove whichever
        // node had moved into the slot by then.
        if (!node.disabled)
            m_PendingRemovals.push_back(handle);
        node.disabled = true;
        node.renderer = nullptr;
        return renderer;
    }
    RemoveNode(handle);
    return renderer;
}

void Scene::RemoveNode(SceneHandle handle)
{
    // Static slots are never closed up, since their index has to keep matching the occlusion
    // object. The slot stays as a placeholder: no renderer and not disabled, which is the state
    // ClearOcclusionData looks for when it drops placeholders.
    if (handle < m_StaticCount)
    {
        // The slot belongs to the occlusion data's object of that index.
        m_Visibility[handle] = 0;
        m_Nodes[handle].renderer = nullptr;
        m_Nodes[handle].dirtyAABB = false;
        m_Nodes[handle].disabled = false;
        return;
    }
    int last = GetNodeCount() - 1;
    if (handle != last)
    {
        m_Nodes[handle] = m_Nodes[last];
        m_Bounds[handle] = m_Bounds[last];
        m_TransformRecords[handle] = m_TransformRecords[last];
        m_DrawRecords[handle] = m_DrawRecords[last];
        m_Visibility[handle] = m_Visibility[last];
        // The dirty list stores handles, so a dirty node that moves needs an entry for its new
        // slot. With five nodes, removing 1 moves node 4 to slot 1 and queues 1; the old entry 4
        // is then skipped as out of range.
        if (m_Nodes[handle].dirtyAABB)
            m_DirtyAABBList.push_back(handle);
        if (m_Nodes[handle].renderer != nullptr)
            m_Nodes[handle].renderer->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_TransformRecords.pop_back();
    m_DrawRecords.pop_back();
    m_Visibility.pop_back();
}

void Scene::SetDirtyAABB(SceneHandle handle)
{
    SceneNode& node = m_Nodes[handle];
    if (node.dirtyAABB)
        return;
    node.dirtyAABB = true;
    m_DirtyAABBList.push_back(handle);
}

void Scene::RecalculateDirtyBounds()
{
    // Entries may be stale after removals. A handle past the end is skipped, and one whose node is
    // already clean was either handled through another entry or now names a different node. Nodes
    // without a renderer only lose their flag.
    for (int32_t handle : m_DirtyAABBList)
    {
        if (handle >= GetNodeCount())
            continue;
        SceneNode& node = m_Nodes[handle];
        if (!node.dirtyAABB)
            continue;
        if (node.renderer != nullptr)
            RefreshNodeTransform(handle);
        node.dirtyAABB = false;
    }
    m_DirtyAABBList.clear();
}

// The node must have a renderer; RecalculateDirtyBounds checks that before calling.
void Scene::RefreshNodeTransform(SceneHandle handle)
{
    const TransformInfo& info = m_Nodes[handle].renderer->GetTransformInfo();
    m_TransformRecords[handle] = info;
    m_Bounds[handle] = info.worldAABB;
}

namespace
{
// The visibility byte of a node seen: 0 (not seen last frame nor by an earlier camera) becomes 5, seen
// with its became-visible call due; anything else gets the seen bit.
inline bool MarkByteSeen(uint8_t& byte)
{
    if (byte == 0)
    {
        byte = 5;
        return true;
    }
    byte |= 1;
    return false;
}

// Whether the indices are first, first + 1, ... (a camera that sees every node of a range).
bool IsIndexRun(const int32_t* indices, int count)
{
    const int32_t first = indices[0];
    int i = 0;
#if defined(__SSE2__)
    const __m128i step = _mm_set1_epi32(4);
    __m128i expected = _mm_add_epi32(_mm_set1_epi32(first), _mm_setr_epi32(0, 1, 2, 3));
    __m128i differs = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
        differs = _mm_or_si128(differs, _mm_xor_si128(v, expected));
        expected = _mm_add_epi32(expected, step);
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(differs, _mm_setzero_si128())) != 0xFFFF)
        return false;
#endif
    for (; i < count; ++i)
        if (indices[i] != first + i)
            return false;
    return true;
}

// Marks the listed nodes seen; the handles of those first seen join firstSeen. A run of consecutive
// nodes is one streaming pass over its bytes.
void MarkListVisible(uint8_t* visibility, const int32_t* indices, int count, SceneHandle base,
                     DynamicArray<int32_t>& firstSeen)
{
    if (count == 0)
        return;
    if (!IsIndexRun(indices, count))
    {
        for (int i = 0; i < count; ++i)
            if (MarkByteSeen(visibility[base + indices[i]]))
                firstSeen.push_back(base + indices[i]);
        return;
    }
    const SceneHandle start = base + indices[0];
    uint8_t* bytes = visibility + start;
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), seen = _mm_set1_epi8(1);
    for (; i + 16 <= count; i += 16)
    {
        // OR-ing in the seen bit turns a 0 into 1, so the lanes that were 0 are found from the
        // value loaded beforehand and then overwritten with 5. Bytes 0, 2, 5, 0 become 5, 3, 5, 5,
        // and the first and last of them join firstSeen. Clearing the lowest set bit of the mask
        // steps to the next such lane.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), _mm_or_si128(v, seen));
        for (int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)); zeros != 0; zeros &= zeros - 1)
        {
            const int lane = __builtin_ctz(unsigned(zeros));
            bytes[i + lane] = 5;
            firstSeen.push_back(start + i + lane);
        }
    }
#endif
    for (; i < count; ++i)
        if (MarkByteSeen(bytes[i]))
            firstSeen.push_back(start + i);
}
} // namespace

void Scene::RefreshDrawRecord(SceneHandle handle)
{
    // Scene nodes hold renderer components only.
    const Renderer* renderer = static_cast<const Renderer*>(m_Nodes[handle].renderer);
    RendererDrawState& record = m_DrawRecords[handle];
    if (renderer == nullptr)
    {
        // A slot without a renderer gets a default record, so no draw state of an earlier occupant
        // remains in it.
        record = RendererDrawState();
        return;
    }
    renderer->GetDrawState(record);
    record.askStaticBatchIndex = !renderer->GetSubsetIndices().empty();
}

int Scene::MarkVisible(const CullingOutput& output)
{
    // Taken out while in use: a became-visible call may cull with another camera and come back here.
    DynamicArray<int32_t> firstSeen(kSceneLabel);
    firstSeen.swap(m_FirstSeen);
    firstSeen.clear();
    const VisibleList& statics = output.visible[kStaticRenderers];
    MarkListVisible(m_Visibility.data(), statics.indices, statics.count, 0, firstSeen);
    const VisibleList& dynamics = output.visible[kDynamicRenderers];
    // Dynamic indices count from the end of the static prefix: with 100 static nodes, index 3
    // means handle 103.
    MarkListVisible(m_Visibility.data(), dynamics.indices, dynamics.count, m_StaticCount, firstSeen);
    int calls = 0;
    if (!firstSeen.empty())
    {
        // The calls go in node order; the occlusion road may list the statics in any order.
        if (!std::is_sorted(firstSeen.begin(), firstSeen.end()))
            std::sort(firstSeen.begin(), firstSeen.end());
        // While the count is raised, AddRenderer returns an invalid handle and RemoveRenderer only
        // queues. It is a count and not a flag because a nested camera may raise it again inside a
        // call.
        AdjustRefuseChanges(true);
        // Removals during the calls only disable nodes, so the arrays keep their size.
        for (int32_t handle : firstSeen)
        {
            // An earlier call in this loop may have removed this renderer, which leaves the node
            // in place with a null pointer.
            if (BaseRenderer* renderer = m_Nodes[handle].renderer)
            {
                renderer->RendererBecameVisible();
                ++calls;
            }
        }
        AdjustRefuseChanges(false);
    }
    // Hands the buffer back so that its storage can serve the next call.
    m_FirstSeen.swap(firstSeen);
    return calls;
}

void Scene::NotifyVisibilityChanges()
{
    for (int i = 0; i < GetNodeCount(); ++i)
    {
        // Bit 1 means seen last frame and bit 0 seen in this one, so exactly 2 is a node that has
        // just dropped out of view.
        if (m_Visibility[i] == 2 && m_Nodes[i].renderer != nullptr)
        {
            // The call may remove this or other renderers; the bounds are checked again each step.
            m_Nodes[i].renderer->RendererBecameInvisible();
            if (i >= GetNodeCount())
                break;
        }
    }
    // The seen bit moves to the last-frame bit and the others are dropped: 5 and 3 become 2, while
    // 2 and 0 become 0. This has to follow the loop above, which still needs the old values.
    for (uint8_t& byte : m_Visibility)
        byte = uint8_t((byte & 1) << 1);
}

void Scene::BeginCameraRender()
{
    // Rebuilding waits for the next camera, so several changes of the occlusion data in between
    // cost one rebuild.
    if (m_RebuildOcclusion)
    {
        m_RebuildOcclusion = false;
        RebuildOcclusion();
    }
}

void Scene::EndCameraRender() { ApplyPendingRemovals(); }

void Scene::ApplyPendingRemovals()
{
    if (m_PendingRemovals.empty() || m_RefuseChanges > 0)
        return;
    DynamicArray<int32_t> pending(kSceneLabel);
    pending.swap(m_PendingRemovals);
    // With six nodes and removals 2 and 5 queued, 5 is popped first and node 4 then fills slot 2.
    // In ascending order node 5 would move into slot 2 and escape its removal, as handle 5 would
    // no longer exist.
    std::sort(pending.begin(), pending.end());
    // Highest first: a removal moves only the last node, which is never one still to be removed.
    for (size_t i = pending.size(); i-- > 0;)
        if (pending[i] < GetNodeCount())
            RemoveNode(pending[i]);
}

void Scene::SetOcclusionDataDirty()
{
    // The registry drops its pointer to the data at once, so the owner may destroy the data right
    // after this call. Until the rebuild there is no static prefix.
    ClearOcclusionData();
    m_RebuildOcclusion = true;
}

void Scene::ClearOcclusionData()
{
    // Removing placeholders moves nodes, so the queued handles are settled first.
    ApplyPendingRemovals();
    m_OcclusionData = nullptr;
    if (m_PortalState != nullptr)
        ZANTH_DELETE(m_PortalState, kSceneLabel);
    m_PortalState = nullptr;
    // Has to be zero before the placeholders are removed, because RemoveNode would otherwise keep
    // their slots.
    m_StaticCount = 0;
    for (SceneNode& node : m_Nodes)
        node.rebuildIndex = -1;
    // Placeholders (former static slots without a renderer) go; queued removals stay where they are.
    for (int i = 0; i < GetNodeCount();)
    {
        // The index stays put after a removal, since the former last node now sits in this slot
        // and needs the same check.
        if (m_Nodes[i].renderer == nullptr && !m_Nodes[i].disabled)
            RemoveNode(i);
        else
            ++i;
    }
}

// Does not touch the dirty list, whose handles would then name the wrong nodes. RebuildOcclusion
// therefore empties that list before it swaps.
void Scene::SwapNodes(int a, int b)
{
    std::swap(m_Nodes[a], m_Nodes[b]);
    std::swap(m_Bounds[a], m_Bounds[b]);
    std::swap(m_TransformRecords[a], m_TransformRecords[b]);
    std::swap(m_DrawRecords[a], m_DrawRecords[b]);
    std::swap(m_Visibility[a], m_Visibility[b]);
    if (m_Nodes[a].renderer != nullptr)
        m_Nodes[a].renderer->SetSceneHandle(a);
    if (m_Nodes[b].renderer != nullptr)
        m_Nodes[b].renderer->SetSceneHandle(b);
}

void Scene::RebuildOcclusion()
{
    RecalculateDirtyBounds();
    ClearOcclusionData();
    SceneSettings* settings = GetSceneSettingsPtr();
    const OcclusionData* data = settings != nullptr ? settings->GetOcclusionData() : nullptr;
    if (data == nullptr)
        return;

    const DynamicArray<PPtr<Renderer>>& renderers = settings->GetPVSObjectsArray();
    int objectCount = data->GetObjectCount();
    for (int i = 0; i < objectCount; ++i)
    {
        uint32_t user = data->GetObjectUserIndex(i);
        Renderer* renderer = nullptr;
        if (user < renderers.size())
            renderer = ObjectCast<Renderer>(Object::IDToPointerNoLock(renderers[user].GetInstanceID()));
        // Each occlusion object needs exactly one node. An object whose renderer is missing,
        // outside the scene or already claimed by an earlier object gets a placeholder with zero
        // bounds, so that the later objects keep their indices.
        if (renderer != nullptr && renderer->IsInScene() && m_Nodes[renderer->GetSceneHandle()].rebuildIndex == -1)
            m_Nodes[renderer->GetSceneHandle()].rebuildIndex = i;
        else
        {
            TransformInfo empty;
            empty.worldMatrix.SetIdentity();
            empty.worldAABB = empty.localAABB = AABB(Vector3f::zero, Vector3f::zero);
            empty.invScale = 1.0f;
            empty.transformType = 0;
            SceneHandle handle = AddRendererInternal(nullptr, 0, empty);
            m_Nodes[handle].rebuildIndex = i;
        }
    }
    // Every node with a rebuild index lands at that index.
    for (int slot = 0; slot < GetNodeCount(); ++slot)
    {
        // Each swap brings one node to its final slot, and the indices are distinct, so the loop
        // ends. Rebuild indices 2, 0, 1, -1 become 1, 0, 2, -1 and then 0, 1, 2, -1. Nodes with -1
        // end up behind the prefix.
        while (m_Nodes[slot].rebuildIndex >= 0 && m_Nodes[slot].rebuildIndex != slot)
            SwapNodes(slot, m_Nodes[slot].rebuildIndex);
    }
    m_OcclusionData = data;
    m_StaticCount = objectCount;

    const DynamicArray<PPtr<OcclusionPortal>>& portals = settings->GetPVSPortalsArray();
    if (data->GetPortalCount() > 0 && !portals.empty())
    {
        m_PortalState = ZANTH_NEW(OcclusionPortalState, kSceneLabel)(data->GetPortalCount());
        for (int i = 0; i < data->GetPortalCount(); ++i)
        {
            // Portal user indices continue after those of the renderers: with 10 renderers, user
            // index 12 is portal 2. Signed 64-bit arithmetic lets an index below the renderer
            // count come out negative and be skipped.
            int64_t user = int64_t(data->GetPortalUserIndex(i)) - int64_t(renderers.size());
            if (user < 0 || user >= int64_t(portals.size()))
                continue;
            if (OcclusionPortal* portal = ObjectCast<OcclusionPortal>(Object::IDToPointerNoLock(portals[size_t(user)].GetInstanceID())))
            {
                portal->SetPortalIndex(i);
                m_PortalState->SetOpen(i, portal->ShouldBeOpen());
            }
        }
    }
}

// Without occlusion data this returns false silently, as portals may change state before any
// rebuild; RebuildOcclusion reads each portal's state itself. Only an index out of range is
// logged.
bool Scene::SetPortalOpen(int portalIndex, bool open)
{
    if (m_OcclusionData == nullptr)
        return false;
    if (portalIndex >= 0 && portalIndex < m_OcclusionData->GetPortalCount())
        return m_PortalState != nullptr && m_PortalState->SetOpen(portalIndex, open);
    ZANTH_LOG_ERROR("Invalid portal index");
    return false;
}
