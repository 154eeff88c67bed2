#pragma once

// Ground heights for the navigation queries and the crowd from a baked height mesh and the scene's
// terrains: whichever of the two lies closer to a point probed a little above the asked position.

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/NavMesh/NavMeshQuery.h"
#include "Runtime/ObjectModel/PPtr.h"

// A terrain the mesh was baked over: its world position and its terrain data.
struct HeightmapData
{
    Vector3f position{0, 0, 0};
    PPtr<Object> terrainData;

    static const char* GetTypeString() { return "HeightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position", 0x200000);
        transfer.Transfer(terrainData, "terrainData");
    }
};

class HeightMeshQuery : public dtHeightQuery
{
public:
    // The heightmaps stay the caller's; the range is how far above a position the height is probed.
    void Init(const DynamicArray<HeightmapData>* heightmaps, float verticalRange);
    dtStatus GetHeight(const dtMeshTile* tile, const NavPoly* poly, const Vector3f& position, float* height) const override;

private:
    const DynamicArray<HeightmapData>* m_Heightmaps = nullptr;
    float m_VerticalRange = 0.0f;
};
