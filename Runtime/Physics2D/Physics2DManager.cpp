/*
 * Owns the process-wide Box2D world and moves results between it and the transforms. The module
 * record is made and torn down by the create and destroy functions, and the free frame functions
 * forward to the manager only while it exists. FixedUpdate saves the old poses, steps the world,
 * writes awake bodies back from the shallowest depth list on, then reports contacts. Interpolate
 * blends or extrapolates from those saved poses, so it relies on FixedUpdate having run first. A
 * dirty flag, set on registration and removal, makes the next fixed step refill the interpolation
 * list.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
struct Physics2DModuleRecord
{
    Physics2DManager* manager = nullptr;
    b2World* world = nullptr;
    b2Body* groundBody = nullptr;
};
Physics2DModuleRecord gModule;
ContactFilter2D gContactFilter;

// Listener and filter are attached before any body exists, so no contact escapes them. A default
// b2BodyDef gives a static body at the origin.
void MakeWorld(const Vector2f& gravity)
{
    gModule.world = new b2World(b2Vec2(gravity.x, gravity.y));
    gModule.world->SetContactListener(&GetCollisionListener2D());
    gModule.world->SetContactFilter(&gContactFilter);
    b2BodyDef ground;
    gModule.groundBody = gModule.world->CreateBody(&ground);
}

void DestroyWorld()
{
    GetCollisionListener2D().Clear();
    delete gModule.world;
    gModule.world = nullptr;
    gModule.groundBody = nullptr;
}

float FixedDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

// Rotation about z by an angle in radians.
Quaternionf ZRotation(float angle) { return Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)); }

Quaternionf NormalizeRotation(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length < 0.00001f ? Quaternionf::identity() : q / length;
}

bool IsFinite(const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
} // namespace

b2World* GetPhysics2DWorld() { return gModule.world; }
b2Body* GetPhysics2DGroundBody() { return gModule.groundBody; }
Physics2DManager* GetPhysics2DManager() { return gModule.manager; }

void CreatePhysics2DModule()
{
    if (gModule.manager != nullptr)
        return;
    gModule.manager = new Physics2DManager();
    MakeWorld(Vector2f(0.0f, -9.81f));
}

void DestroyPhysics2DModule()
{
    if (gModule.manager == nullptr)
        return;
    if (gModule.world != nullptr)
        gModule.world->DestroyBody(gModule.groundBody);
    gModule.groundBody = nullptr;
    DestroyWorld();
    delete gModule.manager;
    gModule.manager = nullptr;
}

void Physics2DFixedUpdate()
{
    if (gModule.manager != nullptr)
        gModule.manager->FixedUpdate();
}

void Physics2DInterpolate()
{
    if (gModule.manager != nullptr)
        gModule.manager->Interpolate();
}

Physics2DManager::Physics2DManager()
{
    // The lists are circular: a head linked to itself means empty, and the walks below end on
    // returning to the head.
    for (auto& head : m_DepthLists)
        head.MakeHead();
    m_InterpolationList.MakeHead();
    Object::FindAllDerivedClasses(ClassID(Collider2D), m_ColliderClasses, true);
}

Physics2DManager::~Physics2DManager()
{
    // The nodes belong to the bodies, so they are unlinked, not deleted; a body that outlives the
    // manager would otherwise point into freed heads.
    for (auto& head : m_DepthLists)
        while (!head.IsEmptyHead())
            head.next->RemoveFromList();
    while (!m_InterpolationList.IsEmptyHead())
        m_InterpolationList.next->RemoveFromList();
}

void Physics2DManager::RegisterBody(Rigidbody2D& body)
{
    // A body without a game object or transform goes to list 0, and depth 70 is clamped to list
    // 63. The depth is read only here, at registration.
    int depth = 0;
    if (GameObject* gameObject = body.GetGameObjectPtr())
        if (Transform* transform = gameObject->GetTransformComponent())
            depth = std::min(transform->GetDepth(), kDepthListCount - 1);
    body.GetDepthNode().InsertAtEnd(m_DepthLists[depth]);
    m_ListsDirty = true;
}

void Physics2DManager::UnregisterBody(Rigidbody2D& body)
{
    body.GetDepthNode().RemoveFromList();
    // Unlinking at once matters because Interpolate follows node->data without waiting for the
    // next refill.
    body.GetPoseRecord().interpolationNode.RemoveFromList();
    m_ListsDirty = true;
}

void Physics2DManager::SetMessageBits(bool enabled)
{
    MessageHandler& handler = GetMessageHandler();
    for (int classID : m_ColliderClasses)
        handler.SetMessageCallbackBit(classID, kOnTransformChanged.messageID, enabled);
}

void Physics2DManager::SetTransformMessagesEnabled(bool enabled)
{
    SetMessageBits(enabled);
    m_TransformMessagesEnabled = enabled;
}

int Physics2DManager::GetInterpolationCount() const
{
    int count = 0;
    for (const ListNodeOf<Rigidbody2D>* node = m_InterpolationList.next; node != &m_InterpolationList; node = node->next)
        ++count;
    return count;
}

void Physics2DManager::FixedUpdate()
{
    b2World* world = gModule.world;
    if (world == nullptr)
        return;
    // Before the step, the last physics pose becomes the start of the next blend. A body that
    // joins the list after this loop gets poseValid here at the next fixed step.
    for (ListNodeOf<Rigidbody2D>* node = m_InterpolationList.next; node != &m_InterpolationList; node = node->next)
    {
        Rigidbody2D& body = *node->data;
        Rigidbody2DPoseRecord& pose = body.GetPoseRecord();
        if (body.GetBody() == nullptr || !body.GetBody()->IsEnabled())
            continue;
        if (body.m_Interpolate != Rigidbody2D::kNoInterpolation)
        {
            pose.previous = pose.current;
            pose.poseValid = true;
        }
        else
            pose.poseValid = false;
    }

    const Physics2DRunValues values = GetPhysics2DRunValues();
    world->Step(FixedDeltaTime(), values.velocityIterations, values.positionIterations);

    SetTransformMessagesEnabled(false);
    if (m_ListsDirty)
        while (!m_InterpolationList.IsEmptyHead())
            m_InterpolationList.next->RemoveFromList();
    for (auto& head : m_DepthLists)
    {
        for (ListNodeOf<Rigidbody2D>* node = head.next; node != &head; node = node->next)
        {
            Rigidbody2D& body = *node->data;
            b2Body* b = body.GetBody();
            if (b == nullptr || !b->IsEnabled())
                continue;
            // This call and the refill come before the sleep test: a sleeping body would otherwise
            // drop out of interpolation until the lists are dirty again.
            body.EndAngularOverride();
            Rigidbody2DPoseRecord& pose = body.GetPoseRecord();
            if (m_ListsDirty && body.m_Interpolate != Rigidbody2D::kNoInterpolation)
                pose.interpolationNode.InsertAtEnd(m_InterpolationList);
            if (!b->IsAwake())
                continue;
            // A non-finite pose is reset before it can reach the transform. b is read again below,
            // so ResetBody must keep the same b2Body alive.
            if (!IsFinite(b->GetPosition()) || !std::isfinite(b->GetAngle()))
                body.ResetBody();
            Transform* transform = body.GetGameObject().GetTransformComponent();
            if (transform == nullptr)
                continue;
            Vector3f position;
            Quaternionf rotation;
            transform->GetPositionAndRotation(position, rotation);
            const b2Vec2 p = b->GetPosition();
            Physics2DPose written;
            // Physics knows only x, y and one angle, so z is kept and only the difference in angle
            // is applied about world z: with the body at 0.5 rad and the transform at 0.2, a 0.3
            // rad turn is put in front, leaving the tilt about the other axes alone.
            written.position = Vector3f(p.x, p.y, position.z);
            written.rotation = NormalizeRotation(ZRotation(b->GetAngle() - ZAngleOfRotation(rotation)) * rotation);
            // Rigidbody2D's own transform message is not switched off for the fixed step, so this
            // flag marks the write as the manager's.
            pose.writingTransform = true;
            transform->SetPositionAndRotation(written.position, written.rotation);
            pose.current = written;
            pose.lastWritten = written;
            pose.writingTransform = false;
        }
    }
    m_ListsDirty = false;
    SetTransformMessagesEnabled(true);

    // Contact reports can reach scripts, which must not destroy objects at once while the listener
    // is still reporting; the earlier setting is put back, not simply false.
    const bool disabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    GetCollisionListener2D().ReportContacts();
    SetDisableImmediateDestruction(disabled);
}

void Physics2DManager::Interpolate()
{
    if (m_InterpolationList.IsEmptyHead())
        return;
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    MessageHandler& handler = GetMessageHandler();
    SetTransformMessagesEnabled(false);
    handler.SetMessageCallbackBit(ClassID(Rigidbody2D), kOnTransformChanged.messageID, false);

    const float fixedStep = time->GetFixedDeltaTime();
    // With a 0.02 s step, a last fixed time of 1.00 and a frame time of 1.015, elapsed is 0.015
    // and t is 0.75. A step of zero gives t = 1, the newest pose.
    const float elapsed = float(time->GetFrameTime()) - float(time->GetFixedTime());
    float t = fixedStep > 0.0f ? elapsed / fixedStep : 1.0f;
    t = t < 0.0f ? 0.0f : std::min(1.0f, t);

    for (ListNodeOf<Rigidbody2D>* node = m_InterpolationList.next; node != &m_InterpolationList; node = node->next)
    {
        Rigidbody2D& body = *node->data;
        b2Body* b = body.GetBody();
        Rigidbody2DPoseRecord& pose = body.GetPoseRecord();
        if (b == nullptr || !b->IsEnabled() || body.m_Interpolate == Rigidbody2D::kNoInterpolation || !pose.poseValid ||
            !b->IsAwake())
            continue;
        Transform* transform = body.GetGameObject().GetTransformComponent();
        if (transform == nullptr)
            continue;
        Physics2DPose written;
        if (body.m_Interpolate == Rigidbody2D::kInterpolate)
        {
            written.position = pose.previous.position + (pose.current.position - pose.previous.position) * t;
            written.rotation = Slerp(pose.previous.rotation, pose.current.rotation, t);
        }
        else
        {
            // Extrapolation uses elapsed itself, not the clamped t: 4 units per second over 0.015
            // s adds 0.06. Rotation stays at the last step's.
            const b2Vec2 v = b->GetLinearVelocity();
            written.position = pose.current.position + Vector3f(v.x * elapsed, v.y * elapsed, 0.0f);
            written.rotation = pose.current.rotation;
        }
        pose.writingTransform = true;
        transform->SetPositionAndRotation(written.position, written.rotation);
        // current is left alone here; overwriting it would make a blended pose the start of the
        // next step's blend.
        pose.lastWritten = written;
        pose.writingTransform = false;
    }

    handler.SetMessageCallbackBit(ClassID(Rigidbody2D), kOnTransformChanged.messageID, true);
    SetTransformMessagesEnabled(true);
}

void Physics2DManager::RebuildWorldIfEmpty()
{
    b2World* world = gModule.world;
    if (world == nullptr)
        return;
    // The ground body counts as one, so more than one means another body is left.
    if (world->GetBodyCount() > 1 || world->GetJointCount() > 0)
        return;
    b2Body* ground = gModule.groundBody;
    if (ground != nullptr && (ground->GetFixtureList() != nullptr || ground->GetJointList() != nullptr))
        return;
    if (ground != nullptr)
        world->DestroyBody(ground);
    DestroyWorld();
    MakeWorld(GetPhysics2DRunValues().gravity);
}
