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

void BaseBehaviourManager::AddBehaviour(ListNode& node, int order)
{
    Queue*& queue = m_Lists[order];
    if (queue == nullptr)
    {
        queue = ZANTH_NEW(Queue, kMemManager)();
        queue->live.MakeHead();
        queue->pending.MakeHead();
    }
    node.InsertAtEnd(queue->pending);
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
        // The step's own list: a node removed before its turn leaves it and is not called.
        ListNode pass;
        pass.MakeHead();
        pass.SpliceAtEnd(live);
        try
        {
            while (!pass.IsEmptyHead())
            {
                ListNode* node = pass.next;
                node->InsertAtEnd(live);
                (node->data->*Slot)();
            }
        }
        catch (...)
        {
            while (!pass.IsEmptyHead())
                pass.next->RemoveFromList();
            pass.previous = nullptr;
            throw;
        }
        pass.previous = nullptr; // the head is empty; keep its destructor from touching anything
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
