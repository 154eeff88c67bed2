#pragma once

// Box2D's per-fixture contact events as per-collider-pair records, reported to the game objects after
// each step. Internal to the module (it derives from Box2D's listener classes).

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Runtime/Physics2D/Collision2DReport.h"
#include "Runtime/Physics2D/Physics2DBox2D.h"

// Which fixture pairs may touch: not two non-dynamic bodies without a sensor, not a disabled collider,
// not layers the matrix keeps apart. Box2D's own category bits play no part.
class ContactFilter2D : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

class CollisionListener2D : public b2ContactListener
{
public:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // Every pair with the collider not yet ended takes the state (pending exit when its fixtures are
    // rebuilt keeping contacts, ended otherwise); its queued reports end.
    void ForgetCollidersContacts(const Collider2D* collider, int state);
    void ForgetCollider(const Collider2D* collider);
    void ForgetRigidbody(const Rigidbody2D* body);
    // Once per fixed step after the world step: queues and sends the messages.
    void ReportContacts();
    // Everything dropped (the world is being destroyed).
    void Clear();

    int GetRecordCount() const { return int(m_Pairs.size()); }
    const Collision2DReport* FindRecord(const Collider2D* a, const Collider2D* b) const;

private:
    struct PairKey
    {
        int32_t first;
        int32_t second;
        bool operator==(const PairKey& o) const { return first == o.first && second == o.second; }
    };
    struct PairHash
    {
        size_t operator()(const PairKey& key) const;
    };
    static PairKey MakeKey(const Collider2D* a, const Collider2D* b);
    void SendReport(Collision2DReport& report, bool changeStops);

    std::unordered_map<PairKey, Collision2DReport, PairHash> m_Pairs;
    std::vector<Collision2DReport> m_Queue;
};

CollisionListener2D& GetCollisionListener2D();
