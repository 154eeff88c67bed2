#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/LazyPtr.h"

class Matrix3x3f;

// Places a game object in space and in the scene hierarchy: local rotation, position and scale
// relative to the father, an ordered child list and a cached local-to-world matrix. A transform owns
// the order of its children, not their lifetime. Main thread only: even reading world values writes
// caches.
class Transform : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(Transform, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    // Bits of a transform type (local and world): uniform scale, non-uniform scale, mirrored.
    enum TransformType : uint8_t
    {
        kNoScaleTransform = 0,
        kUniformScaleTransform = 1,
        kNonUniformScaleTransform = 2,
        kOddNegativeScaleTransform = 4,
    };
    // Change bits carried by OnTransformChanged and the pending byte.
    enum ChangeBits
    {
        kPositionChanged = 1,
        kRotationChanged = 2,
        kScaleChanged = 8,
        kParentChanged = 32,
        kSystemChange = 64,          // made by the system itself (wake-up, a rect transform's own layout)
        kSiblingOrderChanged = 128,
        kChangedByAncestor = 256,
        kPositionRotationScale = 11,
        kReparentedLocal = 43,       // reparenting without keeping the world pose
        kAwakeChange = 75,
    };
    // SetParent flags.
    enum SetParentFlags
    {
        kWorldPositionStays = 1,
        kLocalPositionStays = 2, // behaves as a call without flag 1
        kDisableNotifications = 8,
    };
    typedef DynamicArray<LazyPtr<Transform>> TransformList;

    // Zero position and scale, 11 in the pending byte, empty lists; every creation path resets or reads it.
    explicit Transform(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Transform() override;

    // Invalidates the caches; not loaded from a file: the local type and a wake-up change (75).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Non-finite values to 0, the rotation normalised, the father's and the children's links repaired.
    void CheckConsistency() override;
    // Makes the father and child links agree: a child that cannot be loaded or names another father leaves
    // the list with an error, and a father that does not list this transform gets it.
    void RepairHierarchyLinks();
    // Identity rotation, zero position, unit scale; change 11 when attached.
    void Reset() override;
    // 8 when some component of the game object handles OnTransformChanged.
    uint32_t CalculateSupportedMessages() override;
    void SupportedMessagesDidChange(uint32_t mask) override;

    // ----- hierarchy -----
    Transform* GetParent() const { return m_Father.Get(); }
    // The father without resolving a reference: false while the link is not resolved yet.
    bool PeekParent(Transform*& parent) const { return m_Father.PeekResolved(parent); }
    int GetChildCount() const { return int(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[index].Get(); }
    Transform* GetChildPtr(int index) const { return m_Children[index].Get(); }
    // Moves under a new parent (null: a root). False, with nothing changed, when a participant is
    // being destroyed, a father is inside an activation walk (logged) or the move makes a cycle.
    bool SetParent(Transform* newParent, int flags = kWorldPositionStays);
    // Leaves the father's child list (the father reference itself stays); used before destruction.
    void RemoveFromParent(bool notify);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    // Erases one child entry, nothing else.
    void RemoveChild(Transform* child);
    // True when other is this transform or one of its ancestors.
    bool IsChildOf(const Transform* other) const;
    // Number of ancestors.
    int GetDepth() const;
    // By child names separated by "/"; ".." is the father, "" this transform, a leading "/" a root.
    Transform* FindDescendantByPath(const char* path);
    TransformList& GetChildrenInternal() { return m_Children; }
    void SetParentInternal(Transform* father) { m_Father.Set(father); }

    // ----- local values -----
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    int GetLocalTransformType() const { return m_LocalType; }
    void SetLocalPosition(const Vector3f& position);
    // Stored normalised (a length below 0.00001 stores the identity).
    void SetLocalRotation(const Quaternionf& rotation);
    // Degrees.
    void SetLocalEulerAngles(const Vector3f& degrees);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Quaternionf& rotation, const Vector3f& position, const Vector3f& scale);
    // Record pending bits instead of notifying; SendPendingChanges sends them.
    void SetLocalPositionIfChanged(const Vector3f& position);
    void SetLocalRotationIfChanged(const Quaternionf& rotation);
    void SetLocalScaleIfChanged(const Vector3f& scale);
    void SendPendingChanges();
    // The same without the comparison: always stored and flagged (a write-back that spares itself the
    // comparisons).
    void SetLocalPositionPending(const Vector3f& position);
    void SetLocalRotationPending(const Quaternionf& rotation);
    void SetLocalScalePending(const Vector3f& scale);
    // For a transform without children that wants no change message and has only position, rotation or
    // scale changes pending: sends them at once, as SendPendingChanges would (flagged changed, its cached
    // matrix dropped), touching nothing else. False, with nothing done, for any other.
    bool SendPendingChangesAlone()
    {
        if (m_PendingChanges == 0 || (m_PendingChanges & ~kPositionRotationScale) != 0 || m_WantsChangedMessage || !m_Children.empty())
            return false;
        m_PendingChanges = 0;
        m_HasCachedMatrix = false;
        m_HasChanged = true;
        return true;
    }
    int GetPendingChanges() const { return m_PendingChanges; }
    // Asks for the lines a local write and its notice touch (from the local position to the children's
    // count), for a caller that writes many transforms lying apart in memory.
    void PrefetchForLocalWrite() const
    {
        __builtin_prefetch(&m_LocalPosition, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(&m_Children + 1) - 1, 1);
    }
    void AddPendingChanges(int bits) { m_PendingChanges = uint8_t(m_PendingChanges | bits); }
    // The local type from the local scale.
    void RecalculateTransformType();

    // ----- notification -----
    // Tells this transform, its descendants and the components that want it what changed.
    void SendTransformChanged(int bits);
    // OnBeforeTransformParentChanged to the game object and every descendant's, parents first.
    void SendBeforeParentChanged();
    // SendMessageAny on the game object, then on every descendant's in child order.
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);
    // Clears the cache flag and sets hasChanged here and on every descendant.
    void InvalidateWorldCaches();
    bool GetHasChanged() const { return m_HasChanged; }
    void SetHasChanged(bool changed) { m_HasChanged = changed; }
    bool GetWantsChangedMessage() const { return m_WantsChangedMessage; }
    // Whether the transform's own handler of its change notice acts on these bits (one that never
    // acts is not asked): when it would not and nothing else on the object listens, nobody is told.
    virtual bool OwnHandlerActsOn(int mask) const { return (void)mask, true; }
    void SetWantsChangedMessage(bool wants) { m_WantsChangedMessage = wants; }

    // ----- world values (TransformMatrices.cpp); they walk the hierarchy and leave the caches alone -----
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    // Also returns the combined world type bits.
    int GetPositionRotationAndType(Vector3f& position, Quaternionf& rotation) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    // Scale and shear in the transform's own axes; the lossy form is its diagonal.
    Matrix3x3f GetWorldScale() const;
    Vector3f GetWorldScaleLossy() const;
    Vector3f TransformPoint(const Vector3f& point) const;
    // Scale components of magnitude 0.00001 or less give 0 instead of an infinity.
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    // Where the transform must be so that its local point localOffset lands on worldPoint.
    Vector3f CalculatePositionWithLocalOffset(const Vector3f& worldPoint, const Vector3f& localOffset) const;
    void SetPosition(const Vector3f& position);
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetPositionWithLocalOffset(const Vector3f& worldPoint, const Vector3f& localOffset);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationUnnormalized(const Quaternionf& rotation);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    // World position, world rotation (normalised) and local scale, each only when given (not null),
    // with one notification of the bits their own setters send (1, 2, 11); a part given that ends as
    // the value held is left out, and with nothing left nothing is sent.
    void SetPositionRotationAndLocalScale(const Vector3f* position, const Quaternionf* rotation,
                                          const Vector3f* localScale);
    // The local scale that gives the world rotation-and-scale m as far as a diagonal can; no notification.
    void SetWorldRotationAndScale(const Matrix3x3f& m);
    // Rotation about a world axis through the transform's own position, in radians.
    void RotateAround(const Vector3f& axis, float angleRadians);

    // ----- matrices (TransformMatrices.cpp) -----
    // The cached local-to-world matrix, rebuilt top-down along the stale chain; returns the world type.
    int CalculateLocalToWorldMatrix(Matrix4x4f& out);
    Matrix4x4f GetLocalToWorldMatrix();
    // Without the cache.
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    int GetWorldScaleMatrix(Matrix4x4f& out);
    // Non-uniformly scaled hierarchies: rotation-translation in world, the rest in scale.
    int CalculateSplitWorldMatrices(Matrix4x4f& world, Matrix4x4f& scale, float& uniformScale) const;
    int GetLocalMatrix(Matrix4x4f& out) const;
    bool HasCachedWorldMatrix() const { return m_HasCachedMatrix; }
    // The world type of a child from its father's world type and its own local type.
    static int CombineTransformType(int parentWorldType, int localType);

protected:
    // For a subclass that keeps its own layout: the stored values alone, nobody told.
    void SetLocalPositionWithoutNotification(const Vector3f& position) { m_LocalPosition = position; }
    void SetLocalRotationWithoutNotification(const Quaternionf& rotation) { m_LocalRotation = rotation; }
    void SetLocalScaleWithoutNotification(const Vector3f& scale) { m_LocalScale = scale; }

private:
    friend void MergeTransformInto(Transform* dropped, Transform* kept, bool copy);
    int CalculateLocalToWorldMatrixRecursive(Matrix4x4f& out);
    void EraseChild(Transform* child, bool fromBack);
    void InvalidateWorldCachesRecursive();

    // What a write of a local value and its notice touch lies together: the local values, the flags
    // and the children, ahead of the cached matrix and the father, which they do not read.
    Quaternionf m_LocalRotation;
    Vector3f m_LocalScale;
    Vector3f m_LocalPosition;
    uint8_t m_CachedWorldType = 0;
    bool m_HasCachedMatrix = false;
    bool m_HasChanged = true;
    uint8_t m_PendingChanges = kPositionRotationScale;
    uint8_t m_LocalType = 0;
    bool m_WantsChangedMessage = false;
    TransformList m_Children;
    LazyPtr<Transform> m_Father;
    Matrix4x4f m_CachedWorldMatrix;
};

// The active transform at a path from the active game objects: the first name must be a whole name
// (ending at "/" or the end of the path); a leading "/" asks for a root.
Transform* FindActiveTransformByPath(const char* path);
