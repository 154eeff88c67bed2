/*
 * Holds a fixed table of navigation layers, each with a name, a traversal cost and bits saying
 * which of the two may be edited. The first three entries are built in and the rest belong to the
 * user. Agents read the costs when they join the crowd, and names are turned into indices by a
 * linear search.
 */
#include "Runtime/Navigation/NavMeshLayers.h"

#include <cstdio>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Also decides the stored field names: index 3 is written as "User Layer 0", so another count
// would shift the names of the user layers.
constexpr int kBuiltInLayers = 3;
// Not editable: hidden from editing in the stored form.
constexpr uint32_t kNotEditable = 0x10;

// "Built-in Layer %d" for layers 0 to 2, "User Layer %d" counted from 0 for the rest.
void LayerFieldName(int index, char (&name)[32])
{
    if (index < kBuiltInLayers)
        std::snprintf(name, sizeof(name), "Built-in Layer %d", index);
    else
        std::snprintf(name, sizeof(name), "User Layer %d", index - kBuiltInLayers);
}
} // namespace

template<class TransferFunction>
void NavMeshLayerData::Transfer(TransferFunction& transfer)
{
    // Bit 1 of editType opens the name for editing and bit 2 the cost: 0 locks both, 2 opens only
    // the cost and 3 opens both.
    transfer.Transfer(name, "name", (editType & 1) ? 0u : kNotEditable);
    transfer.Transfer(cost, "cost", (editType & 2) ? 0u : kNotEditable);
    transfer.Transfer(editType, "editType", 17);
}

void NavMeshLayers::RegisterClass() { RegisterObjectClass<NavMeshLayers>(kConcreteClass); }

NavMeshLayers::NavMeshLayers(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

NavMeshLayers::~NavMeshLayers() = default;

void NavMeshLayers::Reset()
{
    Super::Reset();
    static const struct
    {
        const char* name;
        float cost;
        int32_t editType;
    } kBuiltIn[kBuiltInLayers] = {{"Default", 1.0f, 2}, {"Not Walkable", 1.0f, 0}, {"Jump", 2.0f, 2}};
    for (int i = 0; i < kBuiltInLayers; ++i)
    {
        m_Layers[i].name = kBuiltIn[i].name;
        m_Layers[i].cost = kBuiltIn[i].cost;
        m_Layers[i].editType = kBuiltIn[i].editType;
    }
    // User layers keep their names.
    for (int i = kBuiltInLayers; i < kLayerCount; ++i)
    {
        m_Layers[i].cost = 1.0f;
        m_Layers[i].editType = 3;
    }
}

float NavMeshLayers::GetLayerCost(int index) const
{
    // A bad index logs an error and yields cost 0, not the default of 1.
    if (index < 0 || index >= kLayerCount)
    {
        ZANTH_LOG_ERROR("Index out of bounds");
        return 0.0f;
    }
    return m_Layers[index].cost;
}

void NavMeshLayers::SetLayerCost(int index, float cost)
{
    if (index < 0 || index >= kLayerCount)
    {
        ZANTH_LOG_ERROR("Index out of bounds");
        return;
    }
    // Only the table changes here; NavMeshAgent::AddToCrowd copies the costs when an agent joins.
    m_Layers[index].cost = cost;
}

int NavMeshLayers::GetLayerFromName(const char* name) const
{
    // The lowest index wins when several layers share a name; -1 means no layer has it.
    for (int i = 0; i < kLayerCount; ++i)
        if (m_Layers[i].name == name)
            return i;
    return -1;
}

template<class TransferFunction>
void NavMeshLayers::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    char fieldName[32];
    for (int i = 0; i < kLayerCount; ++i)
    {
        // One buffer serves all layers, so the name must be rebuilt before each transfer.
        LayerFieldName(i, fieldName);
        transfer.Transfer(m_Layers[i], fieldName);
    }
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(NavMeshLayers)

NavMeshLayers& GetNavMeshLayers()
{
    return static_cast<NavMeshLayers&>(GetManagerFromContext(ManagerContext::kNavMeshLayers));
}

NavMeshLayers* GetNavMeshLayersPtr()
{
    // For callers that can do without the manager: AddToCrowd tests the pointer and falls back to
    // a cost of 1.
    return static_cast<NavMeshLayers*>(GetManagerPtrFromContext(ManagerContext::kNavMeshLayers));
}
