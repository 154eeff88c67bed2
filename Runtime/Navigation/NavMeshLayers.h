#pragma once

#include "Foundation/Strings/EngineString.h"
#include "Runtime/ObjectModel/GameManager.h"

// One navigation layer (an area type of the mesh): its name, the cost of walking on it, and which of
// the two may be edited (bit 0 the name, bit 1 the cost).
struct NavMeshLayerData
{
    EngineString name;
    float cost = 1.0f;
    int32_t editType = 3;

    static const char* GetTypeString() { return "NavMeshLayerData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The project's 32 navigation layers and their costs; agents copy the costs into their crowd filters.
class NavMeshLayers : public GlobalGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(NavMeshLayers, GlobalGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    static constexpr int kLayerCount = 32;

    explicit NavMeshLayers(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~NavMeshLayers() override;

    void Reset() override;
    // The layer's cost; an index outside the layers logs "Index out of bounds" and gives 0.
    float GetLayerCost(int index) const;
    // The same check; the cost is stored as given.
    void SetLayerCost(int index, float cost);
    // The first layer of that name, -1 when none.
    int GetLayerFromName(const char* name) const;
    const NavMeshLayerData& GetLayer(int index) const { return m_Layers[index]; }
    NavMeshLayerData& GetLayer(int index) { return m_Layers[index]; }

private:
    NavMeshLayerData m_Layers[kLayerCount];
};

// The layers manager (manager-context slot 15); the pointer form is null before it exists.
NavMeshLayers& GetNavMeshLayers();
NavMeshLayers* GetNavMeshLayersPtr();
