#include "Runtime/ObjectModel/BehaviourManager.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Behaviour.h"

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
    {
        // Nodes still linked belong to live behaviours; they are left in no list, so that their later
        // removal does not write into the freed heads.
        for (ListNode* head : {&entry.second->live, &entry.second->pending})
        {
            for (ListNode* node = head->next; node != head;)
            {
                ListNode* next = node->next;
                node->previous = nullptr;
                node->next = nullptr;
                node = next;
            }
            head->previous = nullptr;
        }
        ZANTH_DELETE(entry.second, kMemManager);
    }
    m_Lists.clear();
}

namespace
{
// The passes running now, innermost first. A pass walks its live list with a cursor on the next node
// to call; taking a node out of the lists first moves every cursor on it to the node after.
struct PassCursor
{
    ListNode* next;
    PassCursor* outer;
};
PassCursor* gPasses = nullptr;

void StepCursorsOff(ListNode& node)
{
    for (PassCursor* pass = gPasses; pass != nullptr; pass = pass->outer)
        if (pass->next == &node)
            pass->next = node.next;
}
} // namespace

void BaseBehaviourManager::AddBehaviour(ListNode& node, int order)
{
    Queue*& queue = m_Lists[order];
    if (queue == nullptr)
    {
        queue = ZANTH_NEW(Queue, kMemManager)();
        queue->live.MakeHead();
        queue->pending.MakeHead();
    }
    if (node.IsInList())
        StepCursorsOff(node);
    node.InsertAtEnd(queue->pending);
}

void BaseBehaviourManager::RemoveBehaviour(ListNode& node)
{
    if (!node.IsInList())
        return;
    StepCursorsOff(node);
    node.RemoveFromList();
}

size_t BaseBehaviourManager::CountBehaviours() const
{
    size_t count = 0;
    for (const auto& entry : m_Lists)
        for (const ListNode* head : {&entry.second->live, &entry.second->pending})
            for (const ListNode* n = head->next; n != head; n = n->next)
                ++count;
    return count;
}

template<void (Behaviour::*Slot)()>
void BaseBehaviourManager::CommonUpdate()
{
    for (auto& entry : m_Lists)
        entry.second->live.SpliceAtEnd(entry.second->pending);

    for (auto& entry : m_Lists)
    {
        ListNode& live = entry.second->live;
        auto& visited = entry.second->visited;
        // The pass walks the live list as it was at its start: a node taken out before its turn is
        // not called, one added goes to the pending list.
        PassCursor pass{live.next, gPasses};
        gPasses = &pass;
        try
        {
            // The list is walked one node after the other; the last pass's order lets the loads of
            // the behaviours a few turns ahead start now, as a plain array's would.
            constexpr size_t kAhead = 8;
            size_t turn = 0;
            while (pass.next != &live)
            {
                ListNode* node = pass.next;
                pass.next = node->next;
                if (turn + kAhead < visited.size())
                {
                    const Visited& ahead = visited[turn + kAhead];
                    __builtin_prefetch(ahead.node);
                    __builtin_prefetch(ahead.behaviour);
                    __builtin_prefetch(ahead.scriptInstance);
                }
                Behaviour* behaviour = node->data;
                if (turn >= visited.size())
                    visited.push_back(Visited{node, behaviour, behaviour->GetCachedScriptingObject()});
                else if (visited[turn].node != node) [[unlikely]]
                    visited[turn] = Visited{node, behaviour, behaviour->GetCachedScriptingObject()};
                ++turn;
                (behaviour->*Slot)();
            }
            if (turn < visited.size())
                visited.resize(turn);
        }
        catch (...)
        {
            // The behaviours not yet called drop out of the lists.
            while (pass.next != &live)
                RemoveBehaviour(*pass.next);
            gPasses = pass.outer;
            throw;
        }
        gPasses = pass.outer;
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
