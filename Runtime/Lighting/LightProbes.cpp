/*
 * Blends baked light probes into 27 spherical-harmonics coefficients for a position, and transfers
 * the probe data to and from storage. GetInterpolatedLightProbe picks a starting cell,
 * FindTetrahedron walks from there through neighbouring cells, and GetBarycentricWeights supplies
 * the weights that steer the walk and later scale the probes. Cells are either real tetrahedra or
 * open cells outside the hull, marked by a negative fourth index. The queries leave the object
 * unchanged; the cell found is handed back so the next query can start close by.
 */
#include "Runtime/Lighting/LightProbes.h"

#include <cmath>

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
const char* const kSHNames[27] = {"sh[0]",  "sh[1]",  "sh[2]",  "sh[3]",  "sh[4]",  "sh[5]",  "sh[6]",
                                  "sh[7]",  "sh[8]",  "sh[9]",  "sh[10]", "sh[11]", "sh[12]", "sh[13]",
                                  "sh[14]", "sh[15]", "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]",
                                  "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
const char* const kMatrixNames[3][4] = {
    {"e00", "e01", "e02", "e03"}, {"e10", "e11", "e12", "e13"}, {"e20", "e21", "e22", "e23"}};
const char* const kIndexNames[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
const char* const kNeighborNames[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};

// The real root with its sign: -8 gives -2.
double CubeRoot(double v) { return v < 0.0 ? -std::cbrt(-v) : std::cbrt(v); }
} // namespace

template<class TransferFunction>
void LightProbeCoefficients::Transfer(TransferFunction& transfer)
{
    for (int i = 0; i < 27; ++i)
        transfer.Transfer(sh[i], kSHNames[i]);
}

template<class TransferFunction>
void LightProbeMatrix3x4::Transfer(TransferFunction& transfer)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            transfer.Transfer(e[r][c], kMatrixNames[r][c]);
}

template<class TransferFunction>
void LightProbeTetrahedron::Transfer(TransferFunction& transfer)
{
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(indices[i], kIndexNames[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(neighbors[i], kNeighborNames[i]);
    transfer.Transfer(matrix, "matrix");
}

void LightProbes::RegisterClass() { RegisterObjectClass<LightProbes>(kConcreteClass); }

LightProbes::LightProbes(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_BakedPositions(label), m_BakedCoefficients(label), m_Tetrahedra(label),
      m_HullRays(label)
{
}

LightProbes::~LightProbes() = default;

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BakedPositions, "bakedPositions", 1);
    transfer.Transfer(m_BakedCoefficients, "bakedCoefficients");
    transfer.Transfer(m_Tetrahedra, "tetrahedra", 1);
    transfer.Transfer(m_HullRays, "hullRays", 1);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(LightProbes)

void LightProbes::GetBarycentricWeights(const Vector3f& p, int index, float w[4], float& outT) const
{
    // Two kinds of cell are handled: a fourth index of 0 or more is a tetrahedron, a negative one
    // an open cell over a hull triangle. outT is written for open cells only.
    const LightProbeTetrahedron& tet = m_Tetrahedra[size_t(index)];
    const float(*e)[4] = tet.matrix.e;
    auto position = [this](int probe) {
        return probe >= 0 && size_t(probe) < m_BakedPositions.size() ? m_BakedPositions[size_t(probe)] : Vector3f(0, 0, 0);
    };
    if (tet.indices[3] >= 0)
    {
        // The matrix turns the offset from the fourth corner into the first three weights, and the
        // fourth is what is missing to 1. At the fourth corner itself d is 0 and the weights are
        // 0, 0, 0, 1.
        const Vector3f d = p - position(tet.indices[3]);
        for (int r = 0; r < 3; ++r)
            w[r] = e[r][0] * d.x + e[r][1] * d.y + e[r][2] * d.z;
        w[3] = 1.0f - w[0] - w[1] - w[2];
        return;
    }

    const Vector3f a = position(tet.indices[0]);
    const Vector3f b = position(tet.indices[1]);
    const Vector3f c = position(tet.indices[2]);
    // Tells on which side of the hull triangle p lies. On the negative side the cell does not
    // contain p; the -1 in w[3] is then the smallest weight and sends the walk through
    // neighbors[3].
    const float side = Dot(Cross(c - a, b - a), p - a);
    outT = side;
    if (side < 0.0f)
    {
        w[0] = w[1] = w[2] = 0.0f;
        w[3] = -1.0f;
        return;
    }
    // The coefficients of a polynomial in t. Its root is the distance factor by which the
    // triangle's corners must move along their rays for its plane to pass through p.
    const float A = e[0][0] * p.x + e[0][1] * p.y + e[0][2] * p.z + e[0][3];
    const float B = e[1][0] * p.x + e[1][1] * p.y + e[1][2] * p.z + e[1][3];
    const float C = e[2][0] * p.x + e[2][1] * p.y + e[2][2] * p.z + e[2][3];
    float t;
    if (tet.indices[3] == -1)
    {
        // Solves t³ + At² + Bt + C = 0 in double precision. With three real roots the cosine form
        // gives the largest: A = -6, B = 11, C = -6 has roots 1, 2 and 3, and t becomes 3.
        const double a3 = double(A) / 3.0;
        const double Q = double(B) / 3.0 - a3 * a3;
        const double R = a3 * a3 * a3 - double(A) * double(B) / 6.0 + double(C) / 2.0;
        const double D = Q * Q * Q + R * R;
        if (D >= 0.0)
        {
            const double u = CubeRoot(std::sqrt(D) - R);
            t = float(u != 0.0 ? u - Q / u - a3 : -a3);
        }
        else
            t = float(2.0 * std::sqrt(-Q) * std::cos(std::acos(-R / std::sqrt(-Q * Q * Q)) / 3.0) - a3);
    }
    else if (std::fabs(A) >= 0.00001f)
    {
        // Here the equation is At² + Bt + C = 0; A = 1, B = -3, C = 2 gives t = 2. When A is
        // nearly 0 the linear case below avoids dividing by it.
        const float disc = B * B - 4.0f * A * C;
        t = disc < 0.0f ? 0.0f : (std::sqrt(disc) - B) / (2.0f * A);
    }
    else
        t = std::fabs(B) <= 0.00001f ? 0.0f : -C / B;
    outT = t;

    auto ray = [this](int probe) {
        return probe >= 0 && size_t(probe) < m_HullRays.size() ? m_HullRays[size_t(probe)] : Vector3f(0, 0, 0);
    };
    const Vector3f ta = a + ray(tet.indices[0]) * t;
    const Vector3f tb = b + ray(tet.indices[1]) * t;
    const Vector3f tc = c + ray(tet.indices[2]) * t;
    // Barycentric coordinates in the plane of the two axes other than the normal's largest.
    const Vector3f n = Abs(Cross(tb - ta, tc - ta));
    // Dropping the normal's largest axis keeps the projected triangle as large as it can be, and
    // so det away from 0. A normal of (0.1, 0.9, 0.2) drops y and leaves x and z.
    const int drop = n.x >= n.y && n.x >= n.z ? 0 : (n.y >= n.z ? 1 : 2);
    const int u = drop == 0 ? 1 : 0;
    const int v = drop == 2 ? 1 : 2;
    const float x0 = ta[u] - tc[u], y0 = ta[v] - tc[v];
    const float x1 = tb[u] - tc[u], y1 = tb[v] - tc[v];
    const float px = p[u] - tc[u], py = p[v] - tc[v];
    const float det = x0 * y1 - x1 * y0;
    if (det == 0.0f)
    {
        // A degenerate hull triangle: its corners share the weight.
        w[0] = w[1] = w[2] = 1.0f / 3.0f;
    }
    else
    {
        w[0] = (px * y1 - x1 * py) / det;
        w[1] = (x0 * py - px * y0) / det;
        w[2] = 1.0f - w[0] - w[1];
    }
    // An open cell has no fourth corner; 0 lets the walk accept the cell on the other three
    // weights.
    w[3] = 0.0f;
}

void LightProbes::FindTetrahedron(const Vector3f& position, int& tetrahedronIndex, float w[4], float& outT,
                                  int& outSteps) const
{
    const int count = GetTetrahedraCount();
    // A good starting index makes the walk short; one out of range falls back to cell 0.
    int t = tetrahedronIndex >= 0 && tetrahedronIndex < count ? tetrahedronIndex : 0;
    int previous = -1, beforePrevious = -1, steps = 0;
    for (;;)
    {
        outSteps = steps;
        // Bounds the walk by the number of cells, and with no cells stops before anything is read.
        if (steps >= count)
            break;
        GetBarycentricWeights(position, t, w, outT);
        if (w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f)
            break;
        // Rounding near a shared face can send the walk back and forth, as in 4, 7, 4. It then
        // settles for the current cell, whose weights may be slightly negative.
        if (t == beforePrevious)
            break;
        // Leaves through the face opposite the corner with the smallest weight, since p lies
        // furthest beyond that one. On a tie the later corner wins: 0.5, -0.2, 0.9, -0.2 goes to
        // neighbors[3].
        const LightProbeTetrahedron& tet = m_Tetrahedra[size_t(t)];
        int next;
        if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
            next = tet.neighbors[0];
        else if (w[1] < w[2] && w[1] < w[3])
            next = tet.neighbors[1];
        else if (w[2] < w[3])
            next = tet.neighbors[2];
        else
            next = tet.neighbors[3];
        // A neighbour outside the mesh (never in baked data) ends the walk where it stands.
        if (next < 0 || next >= count)
            break;
        beforePrevious = previous;
        previous = t;
        t = next;
        ++steps;
    }
    tetrahedronIndex = t;
}

void LightProbes::GetInterpolatedLightProbe(const Vector3f& position, int32_t* rendererTetrahedron,
                                            float out[27], int& tetrahedronIndex, float w[4], int& outSteps) const
{
    // Cleared first because the probes are added up below, and so that an early return yields
    // black.
    for (int i = 0; i < 27; ++i)
        out[i] = 0.0f;
    outSteps = 0;
    const int count = GetTetrahedraCount();
    if (count == 0)
    {
        tetrahedronIndex = -1;
        w[0] = w[1] = w[2] = w[3] = 0.0f;
        return;
    }
    // The caller's index takes precedence; the renderer's cached one is used when that is out of
    // range, and FindTetrahedron checks it again.
    if ((tetrahedronIndex < 0 || tetrahedronIndex >= count) && rendererTetrahedron != nullptr)
        tetrahedronIndex = *rendererTetrahedron;
    float t = 0.0f;
    FindTetrahedron(position, tetrahedronIndex, w, t, outSteps);
    if (tetrahedronIndex < 0 || tetrahedronIndex >= count)
        return;
    if (rendererTetrahedron != nullptr)
        *rendererTetrahedron = tetrahedronIndex;
    const LightProbeTetrahedron& tet = m_Tetrahedra[size_t(tetrahedronIndex)];
    // Over an open cell the three hull probes alone are blended. A probe without coefficients is
    // skipped, and the remaining weights are not rescaled.
    const int corners = tet.indices[3] >= 0 ? 4 : 3;
    for (int i = 0; i < corners; ++i)
    {
        const int probe = tet.indices[i];
        if (probe < 0 || size_t(probe) >= m_BakedCoefficients.size())
            continue;
        const float* sh = m_BakedCoefficients[size_t(probe)].sh;
        for (int k = 0; k < 27; ++k)
            out[k] += w[i] * sh[k];
    }
}
