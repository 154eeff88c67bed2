/*
 * Gives each enabled LOD group a row in a shared table and turns that table, for a given camera,
 * into a mask of visible levels and a fade value per row. A group takes its row on registering,
 * copies the row index and level bits into the scene nodes of its renderers, and gives the row up
 * on unregistering. Rows stay packed, so removing one can change another group's index, and that
 * group then rewrites its nodes. A row must exist before renderers are attached, and renderers
 * must be detached before the row goes, because the nodes copy whatever index the group holds.
 */
#include "Runtime/Camera/LODGroup.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <cstdio>

namespace
{
// Null before first use and again after CleanupLODGroupManager. GetLODGroupManager builds a new
// manager whenever it finds null, so a call after cleanup brings back one that holds just the
// dummy entry.
LODGroupManager* gLODGroupManager = nullptr;

void OnTransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<LODGroup*>(receiver)->OnTransformChanged(data.GetInt());
}
} // namespace

LODGroupManager& GetLODGroupManager()
{
    if (gLODGroupManager == nullptr)
        CreateLODGroupManager();
    return *gLODGroupManager;
}

void CreateLODGroupManager()
{
    if (gLODGroupManager == nullptr)
        gLODGroupManager = ZANTH_NEW(LODGroupManager, kMemRenderer)();
}

void CleanupLODGroupManager()
{
    if (gLODGroupManager != nullptr)
        ZANTH_DELETE(gLODGroupManager, kMemRenderer);
    gLODGroupManager = nullptr;
}

void LODGroup::RegisterClass() { RegisterObjectClass<LODGroup>(kConcreteClass); }

LODGroup::LODGroup(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

LODGroup::~LODGroup() { UnregisterFromManager(); }

void LODGroup::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID(LODGroup), kOnTransformChanged, &OnTransformChangedHandler, kMessageParamInt);
}

template<class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_LocalReferencePoint);
    TRANSFER(m_Size);
    TRANSFER(m_ScreenRelativeTransitionHeight);
    TRANSFER(m_LODs);
    TRANSFER(m_Enabled);
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(LODGroup)

void LODGroup::Reset()
{
    Super::Reset();
    m_LocalReferencePoint = Vector3f::zero;
    m_Size = 1.0f;
    m_ScreenRelativeTransitionHeight = 0.0f;
    m_LODs.clear();
}

// Leaves three empty levels with falling heights. The order matters: ComputeCameraLODs takes the
// first level whose distance is large enough, and a smaller height gives a larger distance.
void LODGroup::SmartReset()
{
    Reset();
    const float heights[3] = {0.6f, 0.3f, 0.1f};
    for (float height : heights)
    {
        LOD& lod = m_LODs.emplace_back();
        lod.screenRelativeHeight = height;
    }
}

// Loaded data may hold more levels than Entry::distances has slots; the surplus at the end is
// dropped.
void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_LODs.size() > kMaximumLODLevels)
        m_LODs.resize(kMaximumLODLevels);
}

// Can run on a group that is already registered, so the old row and renderer links are dropped
// first and rebuilt from the present fields. An inactive group ends up unregistered.
void LODGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UnregisterFromManager();
    if (IsActive())
        RegisterWithManager();
}

void LODGroup::Deactivate(int mode)
{
    Super::Deactivate(mode);
    UnregisterFromManager();
}

Vector3f LODGroup::GetWorldReferencePoint() const
{
    Transform* transform = GetGameObjectPtr() ? GetGameObject().GetTransformComponent() : nullptr;
    return transform ? transform->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
}

// Scales by the largest axis, with a mirrored axis counted by its magnitude: size 2 under scale
// (1, -3, 2) gives 6. Without a game object or transform the local size is returned unscaled.
float LODGroup::GetWorldSpaceSize() const
{
    Transform* transform = GetGameObjectPtr() ? GetGameObject().GetTransformComponent() : nullptr;
    if (transform == nullptr)
        return m_Size;
    Vector3f scale = Abs(transform->GetWorldScaleLossy());
    return m_Size * std::max(scale.x, std::max(scale.y, scale.z));
}

void LODGroup::RegisterWithManager()
{
    // AddLODGroup sets the index that AttachRenderers then copies into the nodes. A disabled group
    // gets no row but still claims its renderers, under index 0.
    if (m_Enabled)
        GetLODGroupManager().AddLODGroup(*this, GetWorldReferencePoint(), GetWorldSpaceSize());
    else
        m_LODGroupManagerIndex = 0;
    AttachRenderers();
}

void LODGroup::UnregisterFromManager()
{
    // -1 means not registered, so a second call does nothing, as when the destructor follows
    // Deactivate.
    if (m_LODGroupManagerIndex == -1)
        return;
    // Must come before the removal: RemoveLODGroup sets the index to -1, and SetManagerIndex would
    // write that into the node of any renderer still cached.
    DetachRenderers();
    if (m_LODGroupManagerIndex != 0)
        GetLODGroupManager().RemoveLODGroup(*this);
    m_LODGroupManagerIndex = -1;
}

// Claims each renderer at its first mention and adds further level bits at later ones, so a
// renderer in the scene that is listed in levels 0 and 2 ends with mask 5. A renderer held by
// another group stays there and a warning is logged.
void LODGroup::AttachRenderers()
{
    for (size_t level = 0; level < m_LODs.size(); ++level)
    {
        // Shifting a 32-bit value by 32 or more is undefined in C++, so such levels get no bit.
        uint32_t bit = level < 32 ? 1u << level : 0u;
        for (const LODRenderer& entry : m_LODs[level].renderers)
        {
            Renderer* renderer = entry.renderer;
            if (renderer == nullptr)
                continue;
            LODGroup* other = renderer->GetLODGroup();
            if (other == nullptr)
            {
                renderer->SetLODGroup(this);
                if (renderer->IsInScene())
                {
                    SceneNode& node = GetScene().GetNode(renderer->GetSceneHandle());
                    node.lodGroup = m_LODGroupManagerIndex;
                    node.lodMask = bit;
                }
                // Cached even when outside the scene, so that DetachRenderers also clears that
                // renderer's link to this group.
                m_CachedRenderers.push_back(renderer);
            }
            else if (other != this)
            {
                char text[512];
                std::snprintf(text, sizeof(text), "Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').",
                              renderer->GetName(), GetName(), other->GetName());
                LogMessage(text, 0, __FILE__, __LINE__, kLogModeScriptWarning, renderer->GetInstanceID());
            }
            else if (renderer->IsInScene())
                GetScene().GetNode(renderer->GetSceneHandle()).lodMask |= bit;
        }
    }
}

void LODGroup::DetachRenderers()
{
    for (Renderer* renderer : m_CachedRenderers)
    {
        renderer->SetLODGroup(nullptr);
        if (renderer->IsInScene())
        {
            SceneNode& node = GetScene().GetNode(renderer->GetSceneHandle());
            node.lodGroup = 0;
            node.lodMask = 0;
        }
    }
    m_CachedRenderers.clear();
}

// Moves the last cached pointer into the gap, so the cache order is not kept. The renderer's own
// link and its scene node are left as they are.
void LODGroup::RemoveRenderer(Renderer& renderer)
{
    for (size_t i = 0; i < m_CachedRenderers.size(); ++i)
        if (m_CachedRenderers[i] == &renderer)
        {
            m_CachedRenderers[i] = m_CachedRenderers.back();
            m_CachedRenderers.pop_back();
            return;
        }
}

// Works the mask out from the level lists, not from a scene node, so it also serves a renderer
// that is not in the scene. A renderer in no level gets mask 0, and the index can be -1 or 0.
void LODGroup::GetRendererLODInfo(const Renderer& renderer, int& index, uint32_t& mask) const
{
    index = m_LODGroupManagerIndex;
    mask = 0;
    for (size_t level = 0; level < m_LODs.size() && level < 32; ++level)
        for (const LODRenderer& entry : m_LODs[level].renderers)
            if (entry.renderer.GetInstanceID() == renderer.GetInstanceID())
                mask |= 1u << level;
}

// The manager also calls this when another group's removal moves this group's row, so the nodes
// have to change together with the field.
void LODGroup::SetManagerIndex(int index)
{
    m_LODGroupManagerIndex = index;
    for (Renderer* renderer : m_CachedRenderers)
        if (renderer->IsInScene())
            GetScene().GetNode(renderer->GetSceneHandle()).lodGroup = index;
}

void LODGroup::OnTransformChanged(int changeMask)
{
    if (m_LODGroupManagerIndex == -1)
        return;
    if (m_LODGroupManagerIndex == 0)
        return; // registered while disabled: no entry of its own
    LODGroupManager& manager = GetLODGroupManager();
    // With this bit set the whole row is recomputed, distances included; without it the position
    // alone is written.
    if (changeMask & 8)
        manager.UpdateLODGroup(m_LODGroupManagerIndex, *this, GetWorldReferencePoint(), GetWorldSpaceSize());
    manager.UpdateLODGroupPosition(m_LODGroupManagerIndex, GetWorldReferencePoint());
}

LODGroupManager::LODGroupManager() { m_Entries.emplace_back(); }

void LODGroupManager::AddLODGroup(LODGroup& group, const Vector3f& position, float worldSize)
{
    int index = int(m_Entries.size());
    m_Entries.emplace_back();
    group.SetManagerIndex(index);
    UpdateLODGroup(index, group, position, worldSize);
    m_Entries[size_t(index)].reserved = 0;
}

// Stores size divided by screen height per level; ComputeCameraLODs applies the camera's angle and
// the bias later. Size 2 with heights 0.6, 0.3 and 0.1 gives 3.33, 6.67 and 20, and a
// maxDistanceSqr of 400.
void LODGroupManager::UpdateLODGroup(int index, LODGroup& group, const Vector3f& position, float worldSize)
{
    Entry& entry = m_Entries[size_t(index)];
    entry.worldReferencePoint = position;
    entry.group = &group;
    entry.lodCount = std::min(group.GetLODCount(), int(LODGroup::kMaximumLODLevels));
    float largest = 0.0f;
    for (int i = 0; i < entry.lodCount; ++i)
    {
        entry.distances[i] = worldSize / group.GetLOD(i).screenRelativeHeight;
        largest = std::max(largest, entry.distances[i]);
    }
    entry.maxDistanceSqr = largest * largest;
    float t = group.GetScreenRelativeTransitionHeight();
    if (t > 0.00001f && entry.lodCount > 0)
    {
        // One fade width, taken from the first level, serves all levels. Size 2, h0 0.6 and t 0.1
        // give 2 / 0.5 - 2 / 0.6 = 0.67.
        float h0 = group.GetLOD(0).screenRelativeHeight;
        entry.fadeDistance = worldSize / (h0 - t) - worldSize / h0;
    }
    else
        entry.fadeDistance = 0.0f;
}

void LODGroupManager::RemoveLODGroup(LODGroup& group)
{
    int index = group.GetManagerIndex();
    // Index 0 is the dummy and must stay; -1 means there is no row to remove.
    if (index <= 0 || index >= int(m_Entries.size()))
        return;
    int last = int(m_Entries.size()) - 1;
    if (index != last)
    {
        // With rows 1 to 4 and row 2 removed, the group of row 4 takes index 2 and renumbers its
        // nodes, its data is copied down, and the last slot is popped.
        m_Entries[size_t(last)].group->SetManagerIndex(index);
        m_Entries[size_t(index)] = m_Entries[size_t(last)];
    }
    m_Entries.pop_back();
    group.SetManagerIndex(-1);
}

// Both arrays need GetEntryCount() elements. A mask of 0 shows no level; two neighbouring bits
// mark a transition, during which the fade falls from 1 towards 0 as the switching distance comes
// near.
void LODGroupManager::ComputeCameraLODs(const CameraParameters& camera, uint8_t* masks, float* fades) const
{
    float s = camera.isOrthographic ? camera.orthoSize
                                    : std::tan(camera.fieldOfView / 360.0f * 2.0f * float(M_PI) * 0.5f);
    // Brings a real distance to the scale of Entry::distances. A 60 degree view gives 2 * tan(30)
    // = 1.155 at bias 1; bias 2 halves that, so each level reaches twice as far.
    float q = 2.0f * s / lodBias;
    masks[0] = 0;
    fades[0] = 0.0f;
    for (size_t e = 1; e < m_Entries.size(); ++e)
    {
        const Entry& entry = m_Entries[e];
        // A start above 0 leaves out the first levels: with 1, level 0 is never picked.
        int level = maximumLODLevel;
        uint32_t bit = level < 32 ? 1u << level : 0u;
        uint32_t mask = 0;
        float fade = 0.0f;
        if (!camera.isOrthographic)
        {
            // Squares let rows beyond their last level drop out without a root. With the limits
            // 3.33, 6.67 and 20 and fade width 0.67, a camera 5.5 away at 60 degrees scales to
            // 6.35: level 1 has 0.32 left, so the mask is 6 and the fade 0.47.
            float d2 = SqrMagnitude(entry.worldReferencePoint - camera.worldPosition) * q * q;
            if (d2 <= entry.maxDistanceSqr)
            {
                for (int i = level; i < entry.lodCount; ++i, bit <<= 1)
                {
                    if (d2 < entry.distances[i] * entry.distances[i])
                    {
                        float r = entry.distances[i] - std::sqrt(d2);
                        if (entry.fadeDistance != 0.0f && r < entry.fadeDistance)
                        {
                            mask = bit | (bit << 1);
                            fade = r / entry.fadeDistance;
                        }
                        else
                        {
                            mask = bit;
                            fade = 1.0f;
                        }
                        break;
                    }
                }
            }
        }
        else
        {
            for (int i = level; i < entry.lodCount; ++i, bit <<= 1)
            {
                // Camera distance plays no part here; the view size over the bias is compared
                // instead. An orthoSize of 5 gives q = 10, which picks level 2 from the limits
                // 3.33, 6.67 and 20.
                if (q < entry.distances[i])
                {
                    float r = entry.distances[i] - q;
                    // r is above 0 here, so a fade width of 0 fails this test and never reaches
                    // the division.
                    if (r < entry.fadeDistance)
                    {
                        mask = bit | (bit << 1);
                        fade = r / entry.fadeDistance;
                    }
                    else
                    {
                        mask = bit;
                        fade = 1.0f;
                    }
                    break;
                }
            }
        }
        // Keeps eight bits: when level 7 is fading, the bit for the level after it is cut off.
        masks[e] = uint8_t(mask);
        fades[e] = fade;
    }
}
