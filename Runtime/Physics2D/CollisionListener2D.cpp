/*
 * Gathers Box2D's contact callbacks into one record per collider pair and later sends them to game
 * objects as enter, stay and exit messages. BeginContact and EndContact count the touching
 * contacts and move the pair's state, while PreSolve fills in points, normal and velocity.
 * ReportContacts then copies what is due from m_Pairs into m_Queue, advances or erases the
 * records, and sends the copies, so callbacks may change m_Pairs meanwhile. The Forget methods
 * must reach both containers, since a collider or body can go away while its report is queued.
 */
#include "Runtime/Physics2D/CollisionListener2D.h"

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
bool IsLiveAndEnabled(const Collider2D* collider)
{
    const GameObject* gameObject = collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsActive() && collider->GetEnabled();
}

// A collider without a rigid body sits on the ground body, which stands in here. The result can
// still be null, which PointVelocity takes as standing still.
b2Body* BodyOf(const Rigidbody2D* rigidbody)
{
    b2Body* body = rigidbody != nullptr ? rigidbody->GetBody() : nullptr;
    return body != nullptr ? body : GetPhysics2DGroundBody();
}

// Linear velocity plus the spin's share at this point: an angular velocity of 2 at an offset of
// (1, 0) from the centre of mass adds (0, 2).
b2Vec2 PointVelocity(const b2Body* body, const b2Vec2& point)
{
    if (body == nullptr)
        return b2Vec2(0, 0);
    return body->GetLinearVelocity() + b2Cross(body->GetAngularVelocity(), point - body->GetWorldCenter());
}

GameObject* GameObjectOf(const Component* component)
{
    return component != nullptr ? component->GetGameObjectPtr() : nullptr;
}
} // namespace

// One shared listener, built on the first call.
CollisionListener2D& GetCollisionListener2D()
{
    static CollisionListener2D listener;
    return listener;
}

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const b2Body* bodyA = fixtureA->GetBody();
    const b2Body* bodyB = fixtureB->GetBody();
    // Two bodies that are both static or kinematic are refused unless one of the fixtures is a
    // sensor.
    if (bodyA->GetType() != b2_dynamicBody && bodyB->GetType() != b2_dynamicBody && !fixtureA->IsSensor() &&
        !fixtureB->IsSensor())
        return false;
    const Collider2D* colliderA = GetFixtureCollider(fixtureA);
    const Collider2D* colliderB = GetFixtureCollider(fixtureB);
    if ((colliderA != nullptr && !colliderA->GetEnabled()) || (colliderB != nullptr && !colliderB->GetEnabled()))
        return false;
    const GameObject* objectA = GameObjectOf(colliderA);
    const GameObject* objectB = GameObjectOf(colliderB);
    // The layer matrix can only refuse a pair. Without a settings object, or when a side has no
    // collider or game object, the pair is let through.
    if (objectA != nullptr && objectB != nullptr)
        if (const Physics2DSettings* settings = GetPhysics2DSettingsPtr())
            if (settings->GetIgnoreLayerCollision(int(objectA->GetLayer()), int(objectB->GetLayer())))
                return false;
    return true;
}

// Works in unsigned arithmetic, where overflow wraps by definition. The ids are mixed in unequal
// ways, so the hash depends on their order; that is fine because MakeKey has already sorted them.
size_t CollisionListener2D::PairHash::operator()(const PairKey& key) const
{
    uint32_t a = uint32_t(key.first), b = uint32_t(key.second);
    uint32_t h = a + (a << 12) + 0x7ED55D16u;
    h = (h ^ b) ^ (h >> 19);
    h = h ^ 0xC761C23Cu;
    h = h + (h << 5);
    return size_t((h - 369570787u) ^ ((h + 374761393u) << 9));
}

// The smaller id goes first, so both orders find the same record: ids 12 and -40 give (-40, 12)
// either way. A missing collider counts as 0.
CollisionListener2D::PairKey CollisionListener2D::MakeKey(const Collider2D* a, const Collider2D* b)
{
    const int32_t ia = a != nullptr ? a->GetInstanceID() : 0;
    const int32_t ib = b != nullptr ? b->GetInstanceID() : 0;
    return ia < ib ? PairKey{ia, ib} : PairKey{ib, ia};
}

// The pointer leads into the map and is good only until that pair is erased.
const Collision2DReport* CollisionListener2D::FindRecord(const Collider2D* a, const Collider2D* b) const
{
    auto it = m_Pairs.find(MakeKey(a, b));
    return it != m_Pairs.end() ? &it->second : nullptr;
}

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    Collider2D* colliderA = GetFixtureCollider(fixtureA);
    Collider2D* colliderB = GetFixtureCollider(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    // A new pair gets a default record, whose state is kContactEndedSilently, and so passes the
    // next test and becomes an enter.
    Collision2DReport& record = m_Pairs[MakeKey(colliderA, colliderB)];
    // Colliders with several fixtures touch through several contacts. Just the first starts the
    // pair; the others raise the count, which EndContact has to bring back to zero.
    if (record.state == kContactEnter || record.state == kContactStay)
    {
        ++record.touchingCount;
        return;
    }
    // A pair that parted and touched again before the report goes on as a stay; one whose enter was
    // never reported starts again as an enter, so scripts never see a stay or exit without the enter.
    const bool resumes = (record.state == kContactExitPending || record.state == kContactExit) && record.reported;
    record.state = resumes ? kContactStay : kContactEnter;
    if (record.state == kContactEnter)
        record.reported = false;
    record.touchingCount = 1;
    record.colliderA = colliderA;
    record.colliderB = colliderB;
    record.rigidbodyA = colliderA->GetAttachedRigidbody();
    record.rigidbodyB = colliderB->GetAttachedRigidbody();
    // PreSolve fills these in later. Box2D does not call it for sensors, so trigger pairs stay at
    // zero points.
    record.pointCount = 0;
    record.relativeVelocity = Vector2f(0, 0);
    record.reportingSideA = false;
    record.isTrigger = fixtureA->IsSensor() || fixtureB->IsSensor();
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    Collider2D* colliderA = GetFixtureCollider(contact->GetFixtureA());
    Collider2D* colliderB = GetFixtureCollider(contact->GetFixtureB());
    auto it = m_Pairs.find(MakeKey(colliderA, colliderB));
    if (it == m_Pairs.end())
        return;
    Collision2DReport& record = it->second;
    // With two touching contacts, the first end leaves a count of 1 and the pair goes on; the
    // second one parts it.
    if (--record.touchingCount > 0)
        return;
    record.touchingCount = 0;
    // An exit is due only while both sides are active and enabled; otherwise the pair is dropped
    // without a message at the next report.
    if (IsLiveAndEnabled(colliderA) && IsLiveAndEnabled(colliderB))
    {
        // These states were set by ForgetCollidersContacts and already settle how the pair leaves,
        // so they must not be overwritten with a plain exit.
        if (record.state == kContactEndedSilently || record.state == kContactExitPending)
            return;
        // A pair that began and ended between two reports vanishes, as its enter never went out.
        // The erase ends the life of the record reference, so nothing may use it afterwards.
        if (!record.reported)
            m_Pairs.erase(it);
        else
            record.state = kContactExit;
    }
    else
        record.state = kContactEndedSilently;
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
{
    (void)oldManifold;
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    Collider2D* colliderA = GetFixtureCollider(fixtureA);
    Collider2D* colliderB = GetFixtureCollider(fixtureB);
    auto it = m_Pairs.find(MakeKey(colliderA, colliderB));
    if (it == m_Pairs.end())
        return;
    Collision2DReport& record = it->second;
    if (record.state != kContactEnter && record.state != kContactStay && record.state != kContactExitPending)
        return;
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    // The record's side A may be this contact's fixture B.
    const bool swapped = record.colliderA != colliderA;
    // World normals point from the contact's fixture A to its fixture B. If the contact gives (0,
    // 1) but the record has the sides the other way round, (0, -1) is stored, so the normal keeps
    // pointing from the record's A to its B.
    const b2Vec2 normal = swapped ? -world.normal : world.normal;
    record.pointCount = contact->GetManifold()->pointCount;
    record.normal = Vector2f(normal.x, normal.y);
    // A pair with several contacts keeps the data of whichever was pre-solved last. Unused slots
    // are zeroed so that no older point remains.
    for (int i = 0; i < 2; ++i)
    {
        record.points[i] = i < record.pointCount ? Vector2f(world.points[i].x, world.points[i].y) : Vector2f(0, 0);
        record.separations[i] = i < record.pointCount ? world.separations[i] : 0.0f;
    }
    if (record.pointCount > 0)
    {
        const b2Vec2 point = world.points[0];
        // Uses the record's bodies, not the contact's, so the sign agrees with the normal. For a
        // crate as B falling at (0, -5) onto static ground as A, this gives (0, -5).
        const b2Vec2 velocity = PointVelocity(BodyOf(record.rigidbodyB), point) - PointVelocity(BodyOf(record.rigidbodyA), point);
        record.relativeVelocity = Vector2f(velocity.x, velocity.y);
    }
}

// Marks the pairs instead of erasing them: with kContactExitPending a rebuilt fixture can still
// resume its pair in BeginContact. Pairs that already ended silently are not revived.
void CollisionListener2D::ForgetCollidersContacts(const Collider2D* collider, int state)
{
    for (auto& entry : m_Pairs)
    {
        Collision2DReport& record = entry.second;
        if ((record.colliderA == collider || record.colliderB == collider) && record.state != kContactEndedSilently)
            record.state = state;
    }
    for (Collision2DReport& report : m_Queue)
        if (report.colliderA == collider || report.colliderB == collider)
            report.state = kContactEndedSilently;
}

// Erases the pairs outright, with no exit message. Queued copies are marked but not removed,
// because SendReport may be working on one of them and ReportContacts walks the queue by index.
void CollisionListener2D::ForgetCollider(const Collider2D* collider)
{
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
    {
        if (it->second.colliderA == collider || it->second.colliderB == collider)
            it = m_Pairs.erase(it);
        else
            ++it;
    }
    for (Collision2DReport& report : m_Queue)
        if (report.colliderA == collider || report.colliderB == collider)
            report.state = kContactEndedSilently;
}

// Matches the bodies noted when each pair began. The argument must not be null: a side without a
// rigid body holds null too, so those pairs would be erased as well.
void CollisionListener2D::ForgetRigidbody(const Rigidbody2D* body)
{
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
    {
        if (it->second.rigidbodyA == body || it->second.rigidbodyB == body)
            it = m_Pairs.erase(it);
        else
            ++it;
    }
    for (Collision2DReport& report : m_Queue)
        if (report.rigidbodyA == body || report.rigidbodyB == body)
            report.state = kContactEndedSilently;
}

void CollisionListener2D::Clear()
{
    m_Pairs.clear();
    m_Queue.clear();
}

void CollisionListener2D::ReportContacts()
{
    m_Queue.clear();
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
    {
        Collision2DReport& record = it->second;
        switch (record.state)
        {
        case kContactEndedSilently:
            it = m_Pairs.erase(it);
            continue;
        // The copy in the queue carries the exit, so the record can go now; a later touch then
        // starts as a fresh enter.
        case kContactExit:
            m_Queue.push_back(record);
            it = m_Pairs.erase(it);
            continue;
        case kContactExitPending:
            // A pair whose enter never went out leaves without a message.
            if (record.reported)
            {
                record.state = kContactExit;
                m_Queue.push_back(record);
            }
            it = m_Pairs.erase(it);
            continue;
        default:
        {
            // Set before the copy is made. From here on the pair is owed an exit, and EndContact
            // and BeginContact decide by this flag.
            record.reported = true;
            // A stay is held back only when both sides have rigid bodies and both sleep. A side
            // without a rigid body never counts as asleep, and an enter is sent in any case.
            const bool bothAsleep = record.rigidbodyA != nullptr && record.rigidbodyA->IsSleeping() &&
                                    record.rigidbodyB != nullptr && record.rigidbodyB->IsSleeping();
            if (!(record.state == kContactStay && bothAsleep))
                m_Queue.push_back(record);
            // Changed after the copy, so the queued report still says enter while the record is
            // ready for the next round.
            record.state = kContactStay;
            ++it;
        }
        }
    }
    const bool changeStops = GetPhysics2DRunValues().changeStopsCallbacks;
    // Callbacks never step the world, so the queue keeps its size while it is sent; what they do to a
    // pair reaches its queued copy through the Forget calls.
    for (size_t i = 0; i < m_Queue.size(); ++i)
        SendReport(m_Queue[i], changeStops);
    m_Queue.clear();
}

// The message is chosen once, before the loop, so a state change made by a callback does not alter
// the kind that later receivers get.
void CollisionListener2D::SendReport(Collision2DReport& report, bool changeStops)
{
    const MessageIdentifier* message;
    if (report.isTrigger)
        message = report.state == kContactEnter ? &kOnTriggerEnter2D
                  : report.state == kContactExit ? &kOnTriggerExit2D
                                                 : &kOnTriggerStay2D;
    else
        message = report.state == kContactEnter ? &kOnCollisionEnter2D
                  : report.state == kContactExit ? &kOnCollisionExit2D
                                                 : &kOnCollisionStay2D;
    // Each side's body and then its collider, the collider only when it sits on another game object.
    GameObject* targets[4] = {GameObjectOf(report.rigidbodyA), GameObjectOf(report.colliderA),
                              GameObjectOf(report.rigidbodyB), GameObjectOf(report.colliderB)};
    // With the body on a car and the collider on its child wheel, both objects get the message;
    // with both on the car, it gets just one. Without a body the collider's object remains the
    // only target of that side.
    if (report.rigidbodyA != nullptr && targets[0] == targets[1])
        targets[1] = nullptr;
    if (report.rigidbodyB != nullptr && targets[2] == targets[3])
        targets[3] = nullptr;
    bool sentOne = false;
    for (int i = 0; i < 4; ++i)
    {
        if (targets[i] == nullptr)
            continue;
        // An earlier receiver may have disabled or destroyed a collider, which marks this report
        // through the Forget methods. With the setting on, the remaining receivers are then
        // skipped.
        if (sentOne && changeStops &&
            (report.state == kContactEndedSilently || report.state == kContactExitPending))
            return;
        MessageData data;
        if (report.isTrigger)
            data.SetObject(i < 2 ? static_cast<Object*>(report.colliderB) : static_cast<Object*>(report.colliderA),
                           ClassID(Collider2D));
        else
        {
            // Must be set for every receiver before sending, as GetCollision2DView uses it to tell
            // which side is asking. The data is a pointer to the queue entry, not a real Object;
            // the parameter kind says so, and it is valid only during the callback.
            report.reportingSideA = i < 2;
            data.SetObject(reinterpret_cast<Object*>(&report), kMessageParamCollision2D);
        }
        targets[i]->SendMessageAny(*message, data);
        sentOne = true;
    }
}

// Both branches give the receiver the same meaning: the normal points from the other side towards
// it, and the velocity is its own minus the other's. A stored velocity of (0, -5) reads (0, 5) for
// side A and stays as it is for side B.
Collision2DView GetCollision2DView(const Collision2DReport& report)
{
    Collision2DView view;
    if (report.reportingSideA)
    {
        view.rigidbody = report.rigidbodyB;
        view.collider = report.colliderB;
        view.otherCollider = report.colliderA;
        view.normal = Vector2f(-report.normal.x, -report.normal.y);
        view.relativeVelocity = Vector2f(-report.relativeVelocity.x, -report.relativeVelocity.y);
    }
    else
    {
        view.rigidbody = report.rigidbodyA;
        view.collider = report.colliderA;
        view.otherCollider = report.colliderB;
        view.normal = report.normal;
        view.relativeVelocity = report.relativeVelocity;
    }
    view.pointCount = report.pointCount;
    // Borrowed from the report, so the view must not outlive it.
    view.points = report.points;
    return view;
}
