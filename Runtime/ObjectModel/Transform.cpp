/*
 * Keeps an object's position, rotation and scale relative to its father, and the father and child
 * links that form the hierarchy. Immediate setters store a value and call SendTransformChanged,
 * which drops the cached world matrix, merges in bits recorded earlier, tells the game object and
 * goes on down through the children. The deferred setters only record bits, which wait for
 * SendPendingChanges or for the next notice from above. A link is held on both sides, in m_Father
 * and in the father's m_Children, so SetParent changes the two together and RepairHierarchyLinks
 * restores agreement after loading.
 */
#include "Runtime/ObjectModel/Transform.h"

#include <cmath>
#include <cstring>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/SceneHooks.h"
#include "Runtime/ObjectModel/SceneLogging.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
constexpr float kTypeEpsilon = 0.0001f;
constexpr float kChangeEpsilon = 0.00001f;
constexpr int kMaxPathDepth = 2000;

// Counts the FindDescendantByPath calls now nested, across all transforms; past kMaxPathDepth the
// search gives up with null.
int gPathDepth = 0;

// A quaternion too short to divide by its length, such as (0, 0, 0, 0), becomes identity.
Quaternionf NormalizeSafe(const Quaternionf& q)
{
    float length = Magnitude(q);
    if (length < 0.00001f)
        return Quaternionf::identity();
    return q / length;
}

bool IsRectTransform(const Transform* transform) { return transform->GetClassIDBits() == ClassID(RectTransform); }

void SendToGameObject(Transform* transform, const MessageIdentifier& message)
{
    if (GameObject* gameObject = transform->GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(message, data);
    }
}
} // namespace

void Transform::RegisterClass() { RegisterObjectClass<Transform>(kConcreteClass); }

Transform::Transform(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_LocalRotation(Quaternionf::identity()), m_LocalScale(Vector3f::zero),
      m_LocalPosition(Vector3f::zero), m_Children(kMemDynamicArray), m_CachedWorldMatrix(Matrix4x4f::identity)
{
}

Transform::~Transform() = default;

void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    InvalidateWorldCaches();
    if (mode & 1)
    {
        // Loaded from a file: the values are as they were saved, but a damaged file can disagree about the
        // links (a father listing a child that names another father or none); they are made to agree
        // before anything walks the hierarchy.
        RepairHierarchyLinks();
        return;
    }
    // Outside the loading path the type is derived again from the scale and the subtree is told;
    // loaded data gets its type in Transfer.
    RecalculateTransformType();
    SendTransformChanged(kAwakeChange);
}

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    RecalculateTransformType();
    // Set here as well as in SendTransformChanged, which is not called without a game object.
    m_HasCachedMatrix = false;
    m_HasChanged = true;
    if (m_GameObject.Get() != nullptr)
        SendTransformChanged(kPositionRotationScale);
}

// The bit returned here is the one SupportedMessagesDidChange turns into m_WantsChangedMessage,
// which lets SendTransformChanged skip the message where nothing handles it.
uint32_t Transform::CalculateSupportedMessages()
{
    GameObject* gameObject = m_GameObject.Get();
    return gameObject != nullptr && gameObject->WillHandleMessage(kOnTransformChanged) ? 8u : 0u;
}

void Transform::SupportedMessagesDidChange(uint32_t mask) { m_WantsChangedMessage = (mask & 8) != 0; }

// ----- hierarchy -----

void Transform::EraseChild(Transform* child, bool fromBack)
{
    size_t count = m_Children.size();
    if (count == 0)
        return;
    size_t index = count;
    // The shortcut looks at the last entry only; if that is another child, the scan from the front
    // still finds it. The first match goes, and a child that is not listed changes nothing.
    if (fromBack && m_Children[count - 1].Get() == child)
        index = count - 1;
    else
        for (size_t i = 0; i < count; ++i)
            if (m_Children[i].Get() == child)
            {
                index = i;
                break;
            }
    if (index == count)
        return;
    for (size_t i = index; i + 1 < count; ++i)
        m_Children[i] = m_Children[i + 1];
    m_Children.pop_back();
}

// Refuses first, then tells, then changes: each refusal comes before the first message, so a false
// result leaves links and values untouched. Passing the present father again is not refused and
// moves this transform to the end of its list. A null parent makes it a root.
bool Transform::SetParent(Transform* newParent, int flags)
{
    GameObject* gameObject = m_GameObject.Get();
    GameObject* newObject = newParent != nullptr ? newParent->GetGameObjectPtr() : nullptr;
    if ((gameObject != nullptr && gameObject->IsDestroying()) || (newObject != nullptr && newObject->IsDestroying()))
        return false;

    Transform* oldFather = GetParent();
    GameObject* oldObject = oldFather != nullptr ? oldFather->GetGameObjectPtr() : nullptr;
    if ((oldObject != nullptr && oldObject->IsActivating()) || (newObject != nullptr && newObject->IsActivating()))
    {
        ZANTH_SCENE_ERROR("Cannot change GameObject hierarchy while activating or deactivating the parent.", this);
        return false;
    }
    // Starting at newParent itself also catches a transform set as its own parent. Without this
    // check the upward walks, such as GetDepth, would never end.
    for (Transform* walk = newParent; walk != nullptr; walk = walk->GetParent())
        if (walk == this)
            return false;

    bool notify = (flags & kDisableNotifications) == 0;
    if (notify)
        SendBeforeParentChanged();

    Vector3f worldPosition;
    Quaternionf worldRotation;
    // Read while the old father is still linked; after the links change, the same calls would
    // answer relative to the new one.
    GetPositionAndRotation(worldPosition, worldRotation);
    Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();
    float rectState[8] = {};
    bool isRect = IsRectTransform(this);
    if (isRect)
        GetISceneCanvas().CaptureBeforeReparent(this, rectState);

    if (oldFather != nullptr)
        oldFather->EraseChild(this, false);
    if (newParent != nullptr)
        newParent->m_Children.push_back(LazyPtr<Transform>(this));
    m_Father.Set(newParent);

    if (notify)
    {
        // The world pose is put back only on the notifying path; with kDisableNotifications the
        // local values stay, whatever this flag says.
        if (flags & kWorldPositionStays)
        {
            // Written without notices of their own, so the one notice below reports the move with
            // the parent bit alone.
            SetPositionAndRotationWithoutNotification(worldPosition, worldRotation);
            SetWorldRotationAndScale(worldRotationAndScale);
            if (isRect)
                GetISceneCanvas().RestoreAfterReparent(this, rectState);
            SendTransformChanged(kParentChanged);
        }
        else
            SendTransformChanged(kReparentedLocal);
        if (oldFather != nullptr)
            SendToGameObject(oldFather, kOnTransformChildrenChanged);
        if (newParent != nullptr)
            SendToGameObject(newParent, kOnTransformChildrenChanged);
    }
    // Needed for the quiet path, where no notice has cleared the caches below this transform.
    InvalidateWorldCaches();
    return true;
}

void Transform::RemoveFromParent(bool notify)
{
    Transform* father = GetParent();
    if (father == nullptr)
        return;
    bool tell = notify && m_GameObject.Get() != nullptr;
    if (tell)
        SendBeforeParentChanged();
    // Removal usually happens from the end.
    father->EraseChild(this, true);
    if (tell)
    {
        SendTransformChanged(kParentChanged);
        SendToGameObject(father, kOnTransformChildrenChanged);
    }
}

void Transform::SetAsFirstSibling()
{
    Transform* father = GetParent();
    if (father == nullptr || father->m_Children.size() < 2 || father->m_Children[0].Get() == this)
        return;
    father->EraseChild(this, false);
    TransformList& children = father->m_Children;
    // An empty entry makes room at the end, and the loop then moves each child up by one to free
    // index 0.
    children.push_back(LazyPtr<Transform>());
    for (size_t i = children.size() - 1; i > 0; --i)
        children[i] = children[i - 1];
    children[0].Set(this);
    SendTransformChanged(kSiblingOrderChanged);
}

void Transform::SetAsLastSibling()
{
    Transform* father = GetParent();
    if (father == nullptr || father->m_Children.size() < 2 || father->m_Children.back().Get() == this)
        return;
    father->EraseChild(this, false);
    father->m_Children.push_back(LazyPtr<Transform>(this));
    SendTransformChanged(kSiblingOrderChanged);
}

void Transform::RemoveChild(Transform* child) { EraseChild(child, false); }

bool Transform::IsChildOf(const Transform* other) const
{
    for (const Transform* walk = this; walk != nullptr; walk = walk->GetParent())
        if (walk == other)
            return true;
    return false;
}

int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* walk = GetParent(); walk != nullptr; walk = walk->GetParent())
        ++depth;
    return depth;
}

// Takes one segment off the path per call and recurses with the rest. A trailing slash changes
// nothing: "a/" finds a and then asks it for an empty path, which returns a itself.
Transform* Transform::FindDescendantByPath(const char* path)
{
    struct DepthGuard
    {
        DepthGuard() { ++gPathDepth; }
        ~DepthGuard() { --gPathDepth; }
    } guard;
    if (gPathDepth > kMaxPathDepth)
        return nullptr;
    if (path[0] == '\0')
        return this;
    if (path[0] == '/')
        return FindActiveTransformByPath(path);

    const char* slash = std::strchr(path, '/');
    size_t length = slash != nullptr ? size_t(slash - path) : std::strlen(path);
    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        Transform* father = GetParent();
        // At the end of the path the father is the answer, null for a root; with more to come, a
        // root ends the search.
        if (slash == nullptr || father == nullptr)
            return father;
        return father->FindDescendantByPath(slash + 1);
    }
    for (int i = 0; i < GetChildCount(); ++i)
    {
        Transform* child = GetChildPtr(i);
        GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (childObject == nullptr)
            continue;
        const char* name = childObject->GetName();
        // The lengths are compared too, since strncmp alone would accept a child "ab" for the
        // segment "a".
        if (std::strlen(name) != length || std::strncmp(name, path, length) != 0)
            continue;
        if (slash == nullptr)
            return child;
        // A failure below this child tries the next child of the same name.
        if (Transform* found = child->FindDescendantByPath(slash + 1))
            return found;
    }
    return nullptr;
}

// Tries the listed objects whose name is the first segment, tagged ones first, and returns the
// first active match. A path of only "/" gives null.
Transform* FindActiveTransformByPath(const char* path)
{
    bool rooted = path[0] == '/';
    if (rooted)
        ++path;
    if (path[0] == '\0')
        return nullptr;
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    for (GameObjectListNode* head : {&lists->tagged, &lists->untagged})
        for (GameObjectListNode* node = head->next; node != head; node = node->next)
        {
            GameObject* gameObject = node->data;
            const char* name = gameObject->GetName();
            size_t length = std::strlen(name);
            if (std::strncmp(name, path, length) != 0)
                continue;
            // A whole name only: "Ro" must not match "Root/...".
            if (path[length] != '/' && path[length] != '\0')
                continue;
            Transform* transform = gameObject->GetTransformComponent();
            if (transform == nullptr || (rooted && transform->GetParent() != nullptr))
                continue;
            const char* rest = path + length;
            if (*rest == '/')
                ++rest;
            if (*rest == '\0')
            {
                if (gameObject->IsActive())
                    return transform;
                continue;
            }
            Transform* found = transform->FindDescendantByPath(rest);
            if (found != nullptr && found->GetGameObjectPtr() != nullptr && found->GetGameObjectPtr()->IsActive())
                return found;
        }
    return nullptr;
}

// ----- local values -----

void Transform::RecalculateTransformType()
{
    const Vector3f& s = m_LocalScale;
    // Equal negative axes mirror an odd number of times, so (-1, -1, -1) is stored as non-uniform
    // with the mirror bit, 2 + 4 = 6, while (2, 2, 2) is 1. A zero axis makes the product 0 and
    // counts as not mirrored.
    if (std::fabs(s.x - s.y) < kTypeEpsilon && std::fabs(s.y - s.z) < kTypeEpsilon)
    {
        if (std::fabs(s.x - 1.0f) < kTypeEpsilon)
            m_LocalType = kNoScaleTransform;
        else
            m_LocalType = s.x < 0.0f ? uint8_t(kNonUniformScaleTransform | kOddNegativeScaleTransform)
                                     : uint8_t(kUniformScaleTransform);
    }
    else
        m_LocalType = s.x * s.y * s.z < 0.0f ? uint8_t(kNonUniformScaleTransform | kOddNegativeScaleTransform)
                                             : uint8_t(kNonUniformScaleTransform);
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = NormalizeSafe(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotation(EulerToQuaternion(degrees * 0.017453294f));
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    RecalculateTransformType();
    // Reports position, rotation and scale together, 1 + 2 + 8 = 11, although only the scale was
    // written; the deferred scale setters record 8 alone.
    SendTransformChanged(kPositionRotationScale);
}

void Transform::SetLocalTRS(const Quaternionf& rotation, const Vector3f& position, const Vector3f& scale)
{
    m_LocalRotation = NormalizeSafe(rotation);
    m_LocalPosition = position;
    m_LocalScale = scale;
    RecalculateTransformType();
    SendTransformChanged(kPositionRotationScale);
}

void Transform::SetLocalPositionIfChanged(const Vector3f& position)
{
    // Compares squared lengths: a step of 0.000001 gives 1e-12, below 1e-10, and is dropped.
    if (SqrMagnitude(position - m_LocalPosition) < kChangeEpsilon * kChangeEpsilon)
        return;
    m_LocalPosition = position;
    AddPendingChanges(kPositionChanged);
}

void Transform::SetLocalRotationIfChanged(const Quaternionf& rotation)
{
    // q and -q are the same rotation.
    Quaternionf difference = rotation - m_LocalRotation;
    Quaternionf sum = rotation + m_LocalRotation;
    float limit = kChangeEpsilon * kChangeEpsilon;
    if (Dot(difference, difference) < limit || Dot(sum, sum) < limit)
        return;
    // Stored as given, without the NormalizeSafe of SetLocalRotation, so its length is up to the
    // caller.
    m_LocalRotation = rotation;
    AddPendingChanges(kRotationChanged);
    // Where the cached world type is mirrored, a turn is recorded as a scale change too, so both
    // bits, 2 and 8, are passed on.
    if (m_CachedWorldType & kOddNegativeScaleTransform)
        AddPendingChanges(kScaleChanged);
}

void Transform::SetLocalScaleIfChanged(const Vector3f& scale)
{
    if (SqrMagnitude(scale - m_LocalScale) < kChangeEpsilon * kChangeEpsilon)
        return;
    m_LocalScale = scale;
    RecalculateTransformType();
    AddPendingChanges(kScaleChanged);
}

void Transform::SetLocalPositionPending(const Vector3f& position)
{
    m_LocalPosition = position;
    AddPendingChanges(kPositionChanged);
}

void Transform::SetLocalRotationPending(const Quaternionf& rotation)
{
    m_LocalRotation = rotation;
    AddPendingChanges(kRotationChanged);
    if (m_CachedWorldType & kOddNegativeScaleTransform)
        AddPendingChanges(kScaleChanged);
}

void Transform::SetLocalScalePending(const Vector3f& scale)
{
    m_LocalScale = scale;
    RecalculateTransformType();
    AddPendingChanges(kScaleChanged);
}

// Finds the topmost transforms with recorded bits. One notice there also delivers and clears
// whatever is recorded below it, so the walk goes further down only where nothing is recorded.
void Transform::SendPendingChanges()
{
    if (m_PendingChanges != 0)
    {
        SendTransformChanged(0);
        return;
    }
    for (int i = 0; i < GetChildCount(); ++i)
        if (Transform* child = GetChildPtr(i))
            child->SendPendingChanges();
}

// ----- notification -----

void Transform::SendTransformChanged(int bits)
{
    // Cleared before any message goes out, so bits recorded by a handler belong to the next notice
    // instead of being lost.
    int pending = m_PendingChanges;
    m_PendingChanges = 0;
    m_HasCachedMatrix = false;
    m_HasChanged = true;

    int combined = pending | bits;
    // A moved ancestor moves everything below it, so position is added for the children: a
    // rotation, 2, reaches them as 2 + 256 + 1 = 259.
    int childBits = combined | kChangedByAncestor | kPositionChanged;
    // A transform with changes of its own drops the ancestor bit: pending 1 with an incoming 259
    // is reported as 3. The children still get the 256.
    int reported = pending != 0 ? (combined & ~kChangedByAncestor) : combined;

    // A parent change goes in even without a listener for changes, as the active state must be
    // refreshed; a change of sibling order alone does not.
    if (m_WantsChangedMessage || (reported & kParentChanged))
    {
        if (GameObject* gameObject = m_GameObject.Get())
        {
            if (m_WantsChangedMessage &&
                (OwnHandlerActsOn(reported) || !gameObject->ReachesFirstComponentOnly(kOnTransformChanged)))
            {
                MessageData data;
                data.SetInt(reported);
                gameObject->SendMessageAny(kOnTransformChanged, data);
            }
            if (reported & (kParentChanged | kSiblingOrderChanged))
            {
                // The active state may depend on the new father.
                gameObject->RefreshActivation();
                // Activation is settled before the parent message, so its receivers see the new
                // active state.
                MessageData data;
                gameObject->SendMessageAny(kOnTransformParentChanged, data);
            }
        }
    }
    for (int i = 0; i < GetChildCount(); ++i)
        if (Transform* child = GetChildPtr(i))
            child->SendTransformChanged(childBits);
}

void Transform::SendBeforeParentChanged()
{
    SendToGameObject(this, kOnBeforeTransformParentChanged);
    for (int i = 0; i < GetChildCount(); ++i)
        if (Transform* child = GetChildPtr(i))
            child->SendBeforeParentChanged();
}

void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = m_GameObject.Get())
        gameObject->SendMessageAny(message, data);
    for (int i = 0; i < GetChildCount(); ++i)
        if (Transform* child = GetChildPtr(i))
            child->BroadcastMessageAny(message, data);
}

void Transform::InvalidateWorldCaches() { InvalidateWorldCachesRecursive(); }

// Does not stop at a transform without a cache, because one below may still hold one: in a chain
// of 40 levels read from the leaf, levels 0 to 7 can have none while 8 to 39 do.
void Transform::InvalidateWorldCachesRecursive()
{
    m_HasCachedMatrix = false;
    m_HasChanged = true;
    for (int i = 0; i < GetChildCount(); ++i)
        if (Transform* child = GetChildPtr(i))
            child->InvalidateWorldCachesRecursive();
}

// ----- repair -----

void Transform::CheckConsistency()
{
    Super::CheckConsistency();
    float* values[] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                       &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z,
                       &m_LocalScale.x,    &m_LocalScale.y,    &m_LocalScale.z};
    // Zeroing comes before the normalising below, which turns a rotation left at all zeros into
    // identity.
    for (float* value : values)
        if (!std::isfinite(*value))
            *value = 0.0f;
    m_LocalRotation = NormalizeSafe(m_LocalRotation);
    RepairHierarchyLinks();
}

// Takes m_Father as the truth. This transform is added to its father's list if it is absent there,
// and then its own list loses entries that do not resolve, that name another father or none, or
// that repeat.
void Transform::RepairHierarchyLinks()
{
    if (Transform* father = GetParent())
    {
        bool listed = false;
        for (int i = 0; i < father->GetChildCount() && !listed; ++i)
            listed = father->m_Children[i].Get() == this;
        if (!listed)
            father->m_Children.push_back(LazyPtr<Transform>(this));
    }

    auto eraseAt = [this](size_t index) {
        for (size_t k = index; k + 1 < m_Children.size(); ++k)
            m_Children[k] = m_Children[k + 1];
        m_Children.pop_back();
    };
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i].Get();
        if (child == nullptr)
        {
            ZANTH_SCENE_ERROR("CheckConsistency: Transform child can't be loaded", this);
            eraseAt(i);
            continue;
        }
        if (child->GetParent() != this)
        {
            ZANTH_SCENE_ERROR("CheckConsistency: Transform child has another parent", child);
            eraseAt(i);
            continue;
        }
        bool duplicates = false;
        // Only later copies go, so the child keeps its first place; however many there were, one
        // message is logged after the loop.
        for (size_t k = i + 1; k < m_Children.size();)
        {
            if (m_Children[k].Get() == child)
            {
                duplicates = true;
                eraseAt(k);
            }
            else
                ++k;
        }
        if (duplicates)
            ZANTH_SCENE_ERROR("CheckConsistency: Transform child is linked multiple times to parent; removed "
                              "extraneous links from parent",
                              child);
        ++i;
    }
}

// ----- serialized form -----

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", 0x800);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", 0x800);
    transfer.Transfer(m_LocalScale, "m_LocalScale", 0x800);
    // The type is not part of the data, so it is derived from the scale just read.
    if constexpr (TransferFunction::kIsReading)
        RecalculateTransformType();
    // When cloning, only the three local values are transferred; the links are left alone here.
    if (transfer.GetFlags() & kIsCloningObject)
        return;

    DynamicArray<PPtr<Transform>> children(kMemTempAlloc);
    if constexpr (!TransferFunction::kIsReading && !TransferFunction::kIsTypeTreeTransfer)
    {
        children.reserve(m_Children.size());
        for (const LazyPtr<Transform>& child : m_Children)
            children.push_back(PPtr<Transform>(child.GetInstanceID()));
    }
    transfer.Transfer(children, "m_Children", 0x10041);
    PPtr<Transform> father(m_Father.GetInstanceID());
    transfer.Transfer(father, "m_Father", 0x10001);

    // The transfer worked on copies. A read, or a remapping pass that rewrites references, has to
    // store the IDs back, or the new ones would be lost; a plain write has nothing to store.
    bool store = TransferFunction::kIsReading;
    if constexpr (TransferFunction::kIsRemapping)
        store = transfer.IsWritingPPtr();
    if (store)
    {
        m_Children.resize(children.size());
        for (size_t i = 0; i < children.size(); ++i)
            m_Children[i].SetInstanceID(children[i].GetInstanceID());
        m_Father.SetInstanceID(father.GetInstanceID());
    }
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Transform)
