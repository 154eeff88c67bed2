#include "Runtime/ObjectModel/BehaviourManager.h"

#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Behaviour.h"

UpdateListNode::~UpdateListNode() { BaseBehaviourManager::RemoveBehaviour(*this); }

void UpdateRun::Append(UpdateListNode& node)
{
    node.run = this;
    node.index = behaviours.size();
    behaviours.push_back(node.data);
    nodes.push_back(&node);
}

void UpdateRun::Remove(UpdateListNode& node)
{
    // A pass walking the run finds the hole and skips it; the others keep their places until no pass
    // walks the run.
    behaviours[node.index] = nullptr;
    nodes[node.index] = nullptr;
    node.run = nullptr;
    ++holes;
    if (passes == 0 && holes * 2 > behaviours.size())
        Compact();
}

void UpdateRun::Compact()
{
    size_t kept = 0;
    for (size_t place = 0; place < nodes.size(); ++place)
    {
        UpdateListNode* node = nodes[place];
        if (node == nullptr)
            continue;
        node->index = kept;
        behaviours[kept] = behaviours[place];
        nodes[kept++] = node;
    }
    behaviours.resize(kept);
    nodes.resize(kept);
    holes = 0;
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
    {
        // Nodes still listed belong to live behaviours; they are left in no list, so that their later
        // removal does not write into the freed runs.
        for (UpdateRun* run : {&entry.second->live, &entry.second->pending})
            for (UpdateListNode* node : run->nodes)
                if (node != nullptr)
                    node->run = nullptr;
        ZANTH_DELETE(entry.second, kMemManager);
    }
    m_Lists.clear();
}

void BaseBehaviourManager::AddBehaviour(UpdateListNode& node, int order)
{
    Queue*& queue = m_Lists[order];
    if (queue == nullptr)
        queue = ZANTH_NEW(Queue, kMemManager)();
    RemoveBehaviour(node);
    queue->pending.Append(node);
}

void BaseBehaviourManager::RemoveBehaviour(UpdateListNode& node)
{
    if (node.run != nullptr)
        node.run->Remove(node);
}

size_t BaseBehaviourManager::CountBehaviours() const
{
    size_t count = 0;
    for (const auto& entry : m_Lists)
        count += entry.second->live.Count() + entry.second->pending.Count();
    return count;
}

template<void (Behaviour::*Slot)()>
void BaseBehaviourManager::CommonUpdate()
{
    for (auto& entry : m_Lists)
    {
        UpdateRun& live = entry.second->live;
        UpdateRun& pending = entry.second->pending;
        if (live.holes != 0 && live.passes == 0)
            live.Compact();
        for (UpdateListNode* node : pending.nodes)
            if (node != nullptr)
                live.Append(*node);
        pending.behaviours.clear();
        pending.nodes.clear();
        pending.holes = 0;
    }

    for (auto& entry : m_Lists)
    {
        UpdateRun& live = entry.second->live;
        // The pass walks the run by place: a behaviour taken out before its turn leaves a hole, one
        // added goes to the pending run; the run only grows while it is walked (a nested pass appends
        // what was pending), so the places stay.
        ++live.passes;
        size_t turn = 0;
        try
        {
            for (; turn < live.behaviours.size(); ++turn)
            {
                // The behaviours are apart in memory, and so are their script objects, which a
                // script's update reads first: a behaviour's first two lines are asked for two
                // strides ahead, its script object one stride ahead, read from the behaviour by then.
                constexpr size_t kAhead = 8;
                if (turn + 2 * kAhead < live.behaviours.size())
                {
                    const char* far = reinterpret_cast<const char*>(live.behaviours[turn + 2 * kAhead]);
                    __builtin_prefetch(far);
                    __builtin_prefetch(far + 64);
                }
                if (turn + kAhead < live.behaviours.size())
                    if (const Behaviour* next = live.behaviours[turn + kAhead])
                        if (const void* script = next->GetCachedScriptingObject())
                            __builtin_prefetch(script);
                Behaviour* behaviour = live.behaviours[turn];
                if (behaviour != nullptr)
                    (behaviour->*Slot)();
            }
        }
        catch (...)
        {
            // The behaviours not yet called drop out of the lists.
            for (size_t rest = turn + 1; rest < live.nodes.size(); ++rest)
                if (live.nodes[rest] != nullptr)
                    live.Remove(*live.nodes[rest]);
            --live.passes;
            throw;
        }
        --live.passes;
    }
}

void BehaviourManager::Update() { CommonUpdate<&Behaviour::Update>(); }
void FixedBehaviourManager::Update() { CommonUpdate<&Behaviour::FixedUpdate>(); }
void LateBehaviourManager::Update() { CommonUpdate<&Behaviour::LateUpdate>(); }
void UpdateManager::Update() { CommonUpdate<&Behaviour::Update>(); }

namespace
{
BehaviourManager* gBehaviourManager = nullptr;
FixedBehaviourManager* gFixedBehaviourManager = nullptr;
LateBehaviourManager* gLateBehaviourManager = nullptr;
UpdateManager* gUpdateManager = nullptr;
} // namespace

BehaviourManager& GetBehaviourManager() { return *gBehaviourManager; }
FixedBehaviourManager& GetFixedBehaviourManager() { return *gFixedBehaviourManager; }
LateBehaviourManager& GetLateBehaviourManager() { return *gLateBehaviourManager; }
UpdateManager& GetUpdateManager() { return *gUpdateManager; }

void CreateBehaviourManagers()
{
    if (gBehaviourManager != nullptr)
        return;
    gBehaviourManager = ZANTH_NEW(BehaviourManager, kMemManager)();
    gFixedBehaviourManager = ZANTH_NEW(FixedBehaviourManager, kMemManager)();
    gLateBehaviourManager = ZANTH_NEW(LateBehaviourManager, kMemManager)();
    gUpdateManager = ZANTH_NEW(UpdateManager, kMemManager)();
}

void DestroyBehaviourManagers()
{
    ZANTH_DELETE(gBehaviourManager, kMemManager);
    ZANTH_DELETE(gFixedBehaviourManager, kMemManager);
    ZANTH_DELETE(gLateBehaviourManager, kMemManager);
    ZANTH_DELETE(gUpdateManager, kMemManager);
    gBehaviourManager = nullptr;
    gFixedBehaviourManager = nullptr;
    gLateBehaviourManager = nullptr;
    gUpdateManager = nullptr;
}
