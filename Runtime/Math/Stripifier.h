#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/RadixSorter.h"

// Result of a strip computation, owned by the stripifier until it is initialised again or destroyed.
struct StripResult
{
    uint32_t stripCount = 0;
    const uint32_t* stripLengths = nullptr;
    const uint32_t* strips = nullptr; // the vertex indices of every strip, one after the other
};

// Turns an indexed triangle list into one triangle strip that keeps every triangle's winding: strip
// triangle k is (v[k], v[k+1], v[k+2]) for even k and (v[k+1], v[k], v[k+2]) for odd k.
class Stripifier
{
public:
    Stripifier();
    ~Stripifier();
    Stripifier(const Stripifier&) = delete;
    Stripifier& operator=(const Stripifier&) = delete;

    // Builds the triangle adjacency; false for a non-manifold mesh (an edge shared by three triangles).
    bool Init(uint32_t triangleCount, const uint32_t* indices);
    bool Init(uint32_t triangleCount, const uint16_t* indices);
    // Builds the strips and connects them into one; false without a successful initialisation.
    bool Compute(StripResult& result);

private:
    struct AdjacentTriangle;
    class IntList;

    template<class Index>
    bool BuildAdjacency(uint32_t triangleCount, const Index* indices);
    uint32_t TrackStrip(uint32_t face, uint32_t oldest, uint32_t middle, int parity, uint32_t* strip,
                        uint32_t* faces, uint8_t* used) const;
    void ComputeBestStrip(uint32_t face);
    void ConnectStrips();
    void Release();

    AdjacentTriangle* m_Triangles = nullptr;
    uint32_t m_TriangleCount = 0;
    uint8_t* m_Used = nullptr;
    uint8_t* m_NeighbourCounts = nullptr;
    IntList* m_StripLengths = nullptr;
    IntList* m_StripVertices = nullptr;
    RadixSorter m_Sorter;
    uint32_t m_CoveredCount = 0;
    uint32_t m_StripCount = 0;
    // Per try: strip vertices, triangles and a copy of the used flags.
    uint32_t* m_TryStrips[3] = {};
    uint32_t* m_TryFaces[3] = {};
    uint8_t* m_TryUsed = nullptr;
};
