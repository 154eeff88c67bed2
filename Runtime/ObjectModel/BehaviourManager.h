#pragma once

#include <map>
#include <vector>

#include "Runtime/Foundation/Memory/StlAllocator.h"
#include "Runtime/ObjectModel/ListNode.h"

class Behaviour;

// An update list: behaviours by ascending order key, within a key in the order they were added. Safe
// against adding and removing from inside an update: additions wait in a pending list until the next
// pass, removals before a behaviour's turn keep it from being called.
class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    // Frees every queue's heads; nodes still linked are left in no list.
    virtual ~BaseBehaviourManager();
    // Runs the behaviours once.
    virtual void Update() = 0;

    // Unlinks the node and appends it to the pending list of the key's queue.
    void AddBehaviour(ListNode& node, int order);
    // Unlinks the node from whatever list holds it. A behaviour's nodes leave the lists only through
    // here (or AddBehaviour): a running pass keeps its place by them.
    static void RemoveBehaviour(ListNode& node);
    // Behaviours linked (live and pending); for tests and statistics.
    size_t CountBehaviours() const;

protected:
    // Where the pass found a behaviour: the next pass loads these ahead of their turn (a stale entry
    // costs a wasted load and nothing else, the lists decide who is called).
    struct Visited
    {
        const void* node;
        const void* behaviour;
        const void* scriptInstance;
    };
    struct Queue
    {
        ListNode live;
        ListNode pending;
        std::vector<Visited, StlAllocator<Visited, kMemManager>> visited;
    };
    typedef std::map<int, Queue*, std::less<int>, StlAllocator<std::pair<const int, Queue*>, kMemManager>> QueueMap;

    // The pass: integrate every pending list, then for every key call the slot of each live behaviour.
    template<void (Behaviour::*Slot)()>
    void CommonUpdate();

    QueueMap m_Lists;

private:
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
};

// Calls Update.
class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};
// Calls FixedUpdate, once per fixed step.
class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};
// Calls LateUpdate.
class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};
// Calls Update late in the frame; nothing adds to it at present.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The process-wide managers, created by the Behaviour class's initialize callback in this order and
// destroyed in the same order by its cleanup callback.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
