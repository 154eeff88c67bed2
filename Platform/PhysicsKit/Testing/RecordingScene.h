/*
 * Wraps another KitScene and forwards its calls, adding bookkeeping only where joints are made,
 * reloaded or released. CreateJoint logs the descriptor and hands back a Recorded wrapper around
 * the inner joint; reloading through that wrapper adds to the same log. ReleaseJoint unwraps it
 * again before calling the inner scene, so joints must go back to the scene that handed them out.
 * Simulate is forwarded as well, so time moves only if the caller asks for it.
 */
#pragma once

// A scene that passes every call on to a real one and keeps the joint descriptors it was given, so a
// test can check what the engine hands the kit without stepping anything.

#include <deque>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"

namespace PhysicsKit
{
class RecordingScene final : public KitScene
{
public:
    // The inner scene is borrowed, not owned, and has to outlive this one.
    explicit RecordingScene(KitScene& inner) : m_Inner(inner) {}

    // Every descriptor given to CreateJoint and to a joint's LoadFromDesc, in order.
    std::vector<KitJointDesc> created;
    // Counts calls to ReleaseJoint. A release takes nothing out of created.
    int releasedJoints = 0;

    // Actors, materials, controllers and cloths come back as the inner scene's own objects. With
    // no wrapper around them, they can be passed straight back for release.
    KitActor* CreateActor(const KitActorDesc& desc) override { return m_Inner.CreateActor(desc); }
    void ReleaseActor(KitActor& actor) override { m_Inner.ReleaseActor(actor); }
    int GetActorCount() const override { return m_Inner.GetActorCount(); }
    KitMaterial* CreateMaterial(const KitMaterialDesc& desc) override { return m_Inner.CreateMaterial(desc); }
    void ReleaseMaterial(KitMaterial& material) override { m_Inner.ReleaseMaterial(material); }
    KitMaterial* GetMaterialFromIndex(uint16_t index) override { return m_Inner.GetMaterialFromIndex(index); }
    void SetGravity(const KitVec3& gravity) override { m_Inner.SetGravity(gravity); }
    KitVec3 GetGravity() const override { return m_Inner.GetGravity(); }
    void SetTiming(float maxTimestep, int maxIterations, int method) override { m_Inner.SetTiming(maxTimestep, maxIterations, method); }
    void SetGroupCollisionFlag(int a, int b, bool enable) override { m_Inner.SetGroupCollisionFlag(a, b, enable); }
    bool GetGroupCollisionFlag(int a, int b) const override { return m_Inner.GetGroupCollisionFlag(a, b); }
    void SetActorGroupPairFlags(int a, int b, uint32_t flags) override { m_Inner.SetActorGroupPairFlags(a, b, flags); }
    uint32_t GetActorGroupPairFlags(int a, int b) const override { return m_Inner.GetActorGroupPairFlags(a, b); }
    void SetTriggerReport(KitTriggerReport* report) override { m_Inner.SetTriggerReport(report); }
    KitTriggerReport* GetTriggerReport() const override { return m_Inner.GetTriggerReport(); }
    void SetContactReport(KitContactReport* report) override { m_Inner.SetContactReport(report); }
    KitContactReport* GetContactReport() const override { return m_Inner.GetContactReport(); }
    void Simulate(float elapsedTime) override { m_Inner.Simulate(elapsedTime); }
    void FlushStream() override { m_Inner.FlushStream(); }
    bool FetchResults(uint32_t status, bool block) override { return m_Inner.FetchResults(status, block); }
    void PollForWork() override { m_Inner.PollForWork(); }
    KitJoint* CreateJoint(const KitJointDesc& desc) override
    {
        // Logged before the inner scene is asked, so a refused descriptor is on record too: after
        // one failed call created holds one entry and m_Joints none.
        created.push_back(desc);
        KitJoint* joint = m_Inner.CreateJoint(desc);
        // A failure reaches the caller as null, just as the inner scene reported it, and not as a
        // wrapper around nothing.
        if (joint == nullptr)
            return nullptr;
        // Appending to a deque leaves its existing elements in place, so wrappers handed out
        // earlier stay valid. A vector could move them.
        m_Joints.push_back(Recorded{joint, this});
        return &m_Joints.back();
    }
    // The cast holds only for joints made by this scene's CreateJoint; one taken directly from the
    // inner scene is not a Recorded. The wrapper stays in m_Joints afterwards, but its inner joint
    // has been released, so the caller must drop the pointer.
    void ReleaseJoint(KitJoint& joint) override
    {
        ++releasedJoints;
        m_Inner.ReleaseJoint(*static_cast<Recorded&>(joint).inner);
    }
    // Asks the inner scene, so wrappers of released joints, which remain in m_Joints, do not
    // count.
    int GetJointCount() const override { return m_Inner.GetJointCount(); }
    void SetUserNotify(KitUserNotify* notify) override { m_Inner.SetUserNotify(notify); }
    KitUserNotify* GetUserNotify() const override { return m_Inner.GetUserNotify(); }
    KitController* CreateController(const KitCapsuleControllerDesc& desc) override { return m_Inner.CreateController(desc); }
    void ReleaseController(KitController& controller) override { m_Inner.ReleaseController(controller); }
    KitCloth* CreateCloth(const KitClothDesc& desc) override { return m_Inner.CreateCloth(desc); }
    void ReleaseCloth(KitCloth& cloth) override { m_Inner.ReleaseCloth(cloth); }
    int GetClothCount() const override { return m_Inner.GetClothCount(); }
    uint32_t GetClothWork() const override { return m_Inner.GetClothWork(); }
    // Shapes found by a query belong to the inner scene and can be compared directly with those of
    // its actors.
    KitShape* RaycastClosestShape(const KitVec3& origin, const KitVec3& direction, uint32_t kinds, uint32_t mask,
                                  float maxDistance, KitRaycastHit& hit) const override
    {
        return m_Inner.RaycastClosestShape(origin, direction, kinds, mask, maxDistance, hit);
    }
    int RaycastAllShapes(const KitVec3& origin, const KitVec3& direction, KitRaycastReport& report, uint32_t kinds,
                         uint32_t mask, float maxDistance) const override
    {
        return m_Inner.RaycastAllShapes(origin, direction, report, kinds, mask, maxDistance);
    }
    int OverlapAABBShapes(const KitBounds& bounds, uint32_t kinds, int capacity, KitShape** shapes, uint32_t mask) const override
    {
        return m_Inner.OverlapAABBShapes(bounds, kinds, capacity, shapes, mask);
    }

private:
    // A joint that records its reloads and passes everything on.
    struct Recorded final : KitJoint
    {
        // Borrows both pointers; destroying a wrapper releases nothing.
        Recorded(KitJoint* j, RecordingScene* s) : inner(j), scene(s) {}
        KitJointType GetType() const override { return inner->GetType(); }
        int GetState() const override { return inner->GetState(); }
        void* GetUserData() const override { return inner->GetUserData(); }
        void LoadFromDesc(const KitJointDesc& desc) override
        {
            // Reloads share one list with creations: creating a joint and reloading it once leaves
            // two entries, the later descriptor last.
            scene->created.push_back(desc);
            inner->LoadFromDesc(desc);
        }
        void SaveToDesc(KitJointDesc& desc) const override { inner->SaveToDesc(desc); }
        // Goes to the joint without being logged; only whole descriptors are recorded.
        void SetDriveOrientation(const KitQuat& orientation) override { inner->SetDriveOrientation(orientation); }
        KitJoint* inner;
        // Reloads write through this pointer, so the recording scene must stay at its address
        // while its joints are in use.
        RecordingScene* scene;
    };
    KitScene& m_Inner;
    // Owns the wrappers for the scene's whole life, whether or not their joints have been
    // released.
    std::deque<Recorded> m_Joints;
};
} // namespace PhysicsKit
