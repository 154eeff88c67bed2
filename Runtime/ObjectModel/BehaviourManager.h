#pragma once

#include <map>
#include <vector>

#include "Foundation/Memory/StlAllocator.h"
#include "Runtime/ObjectModel/UpdateListNode.h"

class Behaviour;

// The behaviours of one list in the order they run, with the holes removals left; the holes are closed
// when no pass is walking the run.
struct UpdateRun
{
    // Side by side: the behaviours, null in a hole, which the pass reads, and their nodes.
    std::vector<Behaviour*, StlAllocator<Behaviour*, kMemManager>> behaviours;
    std::vector<UpdateListNode*, StlAllocator<UpdateListNode*, kMemManager>> nodes;
    size_t holes = 0;
    int passes = 0;

    void Append(UpdateListNode& node);
    void Remove(UpdateListNode& node);
    void Compact();
    size_t Count() const { return behaviours.size() - holes; }
};

// An update list: behaviours by ascending order key, within a key in the order they were added. Safe
// against adding and removing from inside an update: additions wait in a pending run until the next
// pass, removals before a behaviour's turn keep it from being called.
class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    // Frees every queue; nodes still listed are left in no list.
    virtual ~BaseBehaviourManager();
    // Runs the behaviours once.
    virtual void Update() = 0;

    // Takes the node out of its list and appends it to the pending run of the key's queue.
    void AddBehaviour(UpdateListNode& node, int order);
    // Takes the node out of whatever list holds it; nothing when it is in none.
    static void RemoveBehaviour(UpdateListNode& node);
    // Behaviours listed (live and pending); for tests and statistics.
    size_t CountBehaviours() const;

protected:
    struct Queue
    {
        UpdateRun live;
        UpdateRun pending;
    };
    typedef std::map<int, Queue*, std::less<int>, StlAllocator<std::pair<const int, Queue*>, kMemManager>> QueueMap;

    // The pass: integrate every pending run, then for every key call the slot of each live behaviour.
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
