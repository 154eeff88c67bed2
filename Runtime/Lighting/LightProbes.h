#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/NamedObject.h"

// The baked coefficients of one probe: coefficient k of nine as sh[3k] to sh[3k + 2] (r, g, b).
struct LightProbeCoefficients
{
    float sh[27];

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Rows e_r0..e_r3 of a 3x4 matrix.
struct LightProbeMatrix3x4
{
    float e[3][4];

    static const char* GetTypeString() { return "Matrix3x4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// An inner tetrahedron (indices[3] >= 0) or an outer cell over a hull triangle (indices[3] -1: cubic
// extrusion, below -1: quadratic).
struct LightProbeTetrahedron
{
    int32_t indices[4];
    int32_t neighbors[4]; // across the face opposite corner i
    LightProbeMatrix3x4 matrix;

    static const char* GetTypeString() { return "Tetrahedron"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The scene's baked light probes and their tetrahedral mesh; objects are lit by the blend of the
// probes of the tetrahedron they stand in.
class LightProbes : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(LightProbes, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit LightProbes(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~LightProbes() override;

    int GetTetrahedraCount() const { return int(m_Tetrahedra.size()); }
    // The 27 blended coefficients at a position. tetrahedronIndex is where the walk starts (the
    // renderer's cache when outside the range and one is given) and where it ended.
    void GetInterpolatedLightProbe(const Vector3f& position, int32_t* rendererTetrahedron, float outCoefficients[27],
                                   int& tetrahedronIndex, float outWeights[4], int& outSteps) const;
    void FindTetrahedron(const Vector3f& position, int& tetrahedronIndex, float outWeights[4], float& outT,
                         int& outSteps) const;
    void GetBarycentricWeights(const Vector3f& position, int tetrahedron, float outWeights[4], float& outT) const;

    DynamicArray<Vector3f> m_BakedPositions;
    DynamicArray<LightProbeCoefficients> m_BakedCoefficients;
    DynamicArray<LightProbeTetrahedron> m_Tetrahedra;
    DynamicArray<Vector3f> m_HullRays;
};
