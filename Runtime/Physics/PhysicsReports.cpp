/*
 * The kit's callbacks only append records to the physics manager's pending arrays, and
 * ProcessReports later sends them to components as messages. It works through triggers first, then
 * contacts, then broken joints. Trigger and contact records hold raw collider and body pointers,
 * while a broken joint is held by instance ID and looked up again before use. Without a physics
 * manager a report is dropped.
 */
#include "Runtime/Physics/PhysicsReports.h"

#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joints.h"
#include "Runtime/Physics/PhysicsKitConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace PhysicsKit;

namespace
{
// Only a dynamic actor's user data is read as a Rigidbody. A static actor or null gives null,
// which later makes ProcessReports address the collider instead.
Rigidbody* BodyOfActor(const KitActor* actor)
{
    return actor != nullptr && actor->IsDynamic() ? static_cast<Rigidbody*>(actor->GetUserData()) : nullptr;
}

void SendCollider(Component& receiver, const MessageIdentifier& message, Collider* argument)
{
    MessageData data;
    data.SetObject(argument, ClassID(Collider));
    receiver.SendMessageAny(message, data);
}

// The message carries the record's address as an integer, so a receiver reads the very record that
// ProcessReports is iterating, including its current flipped value. The address is good only until
// ProcessReports drops its local array.
void SendCollision(Component* receiver, const MessageIdentifier& message, CollisionRecord& record)
{
    if (receiver == nullptr)
        return;
    MessageData data;
    data.type = kMessageParamCollision;
    data.data = reinterpret_cast<uintptr_t>(&record);
    receiver->SendMessageAny(message, data);
}
} // namespace

void TriggerMessage::OnTrigger(KitShape& triggerShape, KitShape& otherShape, uint32_t status)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    Collider* trigger = ColliderOfShape(&triggerShape);
    Collider* other = ColliderOfShape(&otherShape);
    // ProcessReports dereferences both colliders without a check, so a record with either one
    // missing must not be queued.
    if (manager != nullptr && trigger != nullptr && other != nullptr)
        manager->PendingTriggers().push_back(TriggerRecord{status, trigger, other});
}

void ContactMessage::OnContactNotify(const KitContactPair& pair, uint32_t events)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    CollisionRecord record;
    record.events = events;
    for (int i = 0; i < 2; ++i)
    {
        record.bodies[i] = BodyOfActor(pair.actors[i]);
        // The shapes that touch, not the actors' first shapes: a body of several colliders names the one hit.
        record.colliders[i] = ColliderOfShape(pair.shapes[i]);
        // Falls back to the actor's first shape when the touching shape yields no collider. The
        // entry can still end up null if the actor is missing or has no shapes.
        if (record.colliders[i] == nullptr && pair.actors[i] != nullptr && pair.actors[i]->GetShapeCount() > 0)
            record.colliders[i] = ColliderOfShape(pair.actors[i]->GetShape(0));
    }
    record.sumNormalForce = ToEngine(pair.sumNormalForce);
    record.sumFrictionForce = ToEngine(pair.sumFrictionForce);
    const Vector3f v0 = pair.actors[0] != nullptr ? ToEngine(pair.actors[0]->GetLinearVelocity()) : Vector3f(0, 0, 0);
    const Vector3f v1 = pair.actors[1] != nullptr ? ToEngine(pair.actors[1]->GetLinearVelocity()) : Vector3f(0, 0, 0);
    // Velocity of side 0 as seen from side 1: (3,0,0) against (-1,0,0) gives (4,0,0). A missing
    // actor counts as standing still.
    record.relativeVelocity = v0 - v1;
    for (const KitContactPoint& point : pair.points)
        record.points.push_back(ContactPointRecord{ColliderOfShape(point.shape0), ColliderOfShape(point.shape1),
                                                   ToEngine(point.position), ToEngine(point.normal)});
    manager->PendingContacts().push_back(std::move(record));
}

void BrokenJointMessage::OnJointBreak(float breakingForce, KitJoint& joint)
{
    auto* component = static_cast<Joint*>(joint.GetUserData());
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // The kit joint is forgotten before the manager is looked at, so the component lets go of it
    // even when no break can be queued.
    if (component == nullptr)
        return;
    // The kit frees the broken joint itself.
    component->ForgetKitJoint();
    if (manager != nullptr)
        manager->PendingJointBreaks().push_back(JointBreakRecord{breakingForce, component->GetInstanceID()});
}

void PhysicsManager::ProcessReports()
{
    // Immediate destruction is held off while handlers run, because the queued records point
    // straight at colliders and bodies. The earlier setting is put back at the end, so a caller
    // that had already disabled it keeps it disabled.
    const bool wasDisabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    std::vector<TriggerRecord> triggers;
    // Swapping empties the member array before any handler runs. Reports queued by a handler wait
    // for the next call instead of growing the vector under the loop.
    triggers.swap(m_PendingTriggers);
    for (const TriggerRecord& record : triggers)
    {
        // Any status other than leave or enter is sent as stay.
        const MessageIdentifier& message =
            record.status == kTriggerLeave ? kOnTriggerExit : record.status == kTriggerEnter ? kOnTriggerEnter : kOnTriggerStay;
        Collider* t = record.trigger;
        Collider* o = record.other;
        Rigidbody* bodyT = t->GetAttachedRigidbody();
        Rigidbody* bodyO = o->GetAttachedRigidbody();
        SendCollider(*t, message, o);
        // The far side is told through its body if it has one, otherwise through the collider
        // itself.
        if (bodyO != nullptr)
            SendCollider(*bodyO, message, t);
        else
            SendCollider(*o, message, t);
        // A trigger sitting on a different game object than its body is told as well, since the
        // send above reached only the body.
        if (bodyO != nullptr && bodyO->GetGameObjectPtr() != o->GetGameObjectPtr() && o->GetIsTrigger())
            SendCollider(*o, message, t);
        // The trigger's own body is told only when it lives on another game object; on the same
        // one, the first send has already covered it.
        if (bodyT != nullptr && bodyT->GetGameObjectPtr() != t->GetGameObjectPtr())
            SendCollider(*bodyT, message, o);
    }

    std::vector<CollisionRecord> contacts;
    contacts.swap(m_PendingContacts);
    const std::pair<uint32_t, const MessageIdentifier*> kinds[] = {
        {kContactStart, &kOnCollisionEnter}, {kContactEnd, &kOnCollisionExit}, {kContactPersist, &kOnCollisionStay}};
    // One record may carry several event bits, and each set bit sends its own message, in the
    // order of the table: enter, exit, stay.
    for (CollisionRecord& record : contacts)
        for (const auto& [bit, message] : kinds)
        {
            if (!(record.events & bit))
                continue;
            // Both sides receive the same record, so flipped has to be set just before each send
            // to tell the receiver which side it is.
            record.flipped = 0;
            SendCollision(record.bodies[0] != nullptr ? static_cast<Component*>(record.bodies[0]) : record.colliders[0], *message, record);
            record.flipped = 1;
            SendCollision(record.bodies[1] != nullptr ? static_cast<Component*>(record.bodies[1]) : record.colliders[1], *message, record);
        }

    std::vector<JointBreakRecord> breaks;
    breaks.swap(m_PendingJointBreaks);
    for (const JointBreakRecord& record : breaks)
    {
        Joint* joint = PPtr<Joint>(record.jointInstanceID);
        // The joint may have been destroyed between the break and this call, in which case the
        // lookup gives null.
        if (joint == nullptr || joint->GetGameObjectPtr() == nullptr)
            continue;
        // An inactive game object gets no message, but its broken joint is still destroyed below.
        if (joint->GetGameObject().IsActive())
        {
            MessageData data;
            data.SetFloat(record.breakForce);
            joint->GetGameObject().SendMessageAny(kOnJointBreak, data);
        }
        // The handler may have destroyed it already.
        joint = PPtr<Joint>(record.jointInstanceID);
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
        {
            // The ban on immediate destruction is lifted for this one call and restored before the
            // next record's handler runs.
            SetDisableImmediateDestruction(false);
            DestroyObjectImmediate(joint);
            SetDisableImmediateDestruction(true);
        }
    }
    SetDisableImmediateDestruction(wasDisabled);
}
