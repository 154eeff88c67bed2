#include <gtest/gtest.h>

#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/Tests/LightingTestEnvironment.h"
#include "Runtime/ObjectModel/Object.h"

namespace
{
class LightProbeTest : public LightingTest
{
};

// Four probes at the unit axes and the origin, each with its own constant red.
LightProbes* MakeProbes()
{
    LightProbes* probes = ProduceObject<LightProbes>();
    const Vector3f positions[4] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0)};
    for (int i = 0; i < 4; ++i)
    {
        probes->m_BakedPositions.push_back(positions[i]);
        probes->m_HullRays.push_back(Vector3f(0, 0, 0));
        LightProbeCoefficients c = {};
        for (int k = 0; k < 27; ++k)
            c.sh[k] = float((i + 1) * 10 + k);
        probes->m_BakedCoefficients.push_back(c);
    }
    return probes;
}

LightProbeTetrahedron Inner(int neighbor)
{
    LightProbeTetrahedron tet = {};
    for (int i = 0; i < 4; ++i)
    {
        tet.indices[i] = i;
        tet.neighbors[i] = neighbor;
    }
    tet.matrix.e[0][0] = tet.matrix.e[1][1] = tet.matrix.e[2][2] = 1.0f;
    return tet;
}

TEST_F(LightProbeTest, AProbeGivesItsOwnCoefficientsAndTheCentreTheirMean)
{
    LightProbes* probes = MakeProbes();
    probes->m_Tetrahedra.push_back(Inner(-1));
    float sh[27], w[4];
    int steps = 0;
    for (int probe = 0; probe < 4; ++probe)
    {
        SCOPED_TRACE(probe);
        int tetrahedron = 0;
        probes->GetInterpolatedLightProbe(probes->m_BakedPositions[probe], nullptr, sh, tetrahedron, w, steps);
        EXPECT_FLOAT_EQ(w[probe], 1.0f);
        for (int k = 0; k < 27; ++k)
            EXPECT_FLOAT_EQ(sh[k], probes->m_BakedCoefficients[probe].sh[k]);
    }
    int tetrahedron = 0;
    probes->GetInterpolatedLightProbe(Vector3f(0.25f, 0.25f, 0.25f), nullptr, sh, tetrahedron, w, steps);
    for (int k = 0; k < 27; ++k)
        EXPECT_FLOAT_EQ(sh[k], 25.0f + float(k)); // (10 + 20 + 30 + 40) / 4 + k
    Object::DestroyObject(probes);
}

// A renderer's cached -1 starts at tetrahedron 0; an outer cell handed a point on its inner side steps
// across to its fourth neighbour.
TEST_F(LightProbeTest, TheWalkStartsAtZeroAndLeavesAnOuterCellInwards)
{
    LightProbes* probes = MakeProbes();
    LightProbeTetrahedron outer = {};
    outer.indices[0] = 0, outer.indices[1] = 2, outer.indices[2] = 1, outer.indices[3] = -2; // quadratic, facing out
    outer.neighbors[0] = outer.neighbors[1] = outer.neighbors[2] = 0;
    outer.neighbors[3] = 1;
    probes->m_Tetrahedra.push_back(outer);
    probes->m_Tetrahedra.push_back(Inner(0));
    float sh[27], w[4];
    int steps = 0, tetrahedron = -1;
    int32_t cached = -1;
    probes->GetInterpolatedLightProbe(Vector3f(0.1f, 0.1f, 0.1f), &cached, sh, tetrahedron, w, steps);
    EXPECT_EQ(tetrahedron, 1);
    EXPECT_EQ(cached, 1);
    EXPECT_EQ(steps, 1);

    // A = B = C = 0: t is 0 and the weights are those of the hull triangle itself.
    float t = -1.0f;
    probes->GetBarycentricWeights(Vector3f(0.5f, 0.5f, 0.0f), 0, w, t);
    EXPECT_EQ(t, 0.0f);
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-6f);
    EXPECT_EQ(w[3], 0.0f);
    Object::DestroyObject(probes);
}

// Neighbours that lead round in a ring never find the point: the walk stops after as many steps as there
// are tetrahedra, and a neighbour outside the mesh ends it where it stands.
TEST_F(LightProbeTest, ADamagedMeshEndsTheWalk)
{
    LightProbes* probes = MakeProbes();
    for (int i = 0; i < 3; ++i)
        probes->m_Tetrahedra.push_back(Inner((i + 1) % 3));
    float sh[27], w[4];
    int steps = 0, tetrahedron = 0;
    probes->GetInterpolatedLightProbe(Vector3f(50, -40, 30), nullptr, sh, tetrahedron, w, steps);
    EXPECT_EQ(steps, 3);
    EXPECT_GE(tetrahedron, 0);
    EXPECT_LT(tetrahedron, 3);

    probes->m_Tetrahedra[0].neighbors[0] = probes->m_Tetrahedra[0].neighbors[1] = 99;
    probes->m_Tetrahedra[0].neighbors[2] = probes->m_Tetrahedra[0].neighbors[3] = -7;
    tetrahedron = 0;
    probes->GetInterpolatedLightProbe(Vector3f(50, -40, 30), nullptr, sh, tetrahedron, w, steps);
    EXPECT_EQ(tetrahedron, 0);
    EXPECT_EQ(steps, 0);
    Object::DestroyObject(probes);
}
} // namespace
