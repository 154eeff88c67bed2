/*
 * Builds the closed meshes that stand for light volumes from a few hard-coded corners.
 * FillLightVolumeMesh takes a base shape, subdivides it for the icosphere, grows the round shapes
 * until they enclose the unit sphere, fixes the winding and copies the result into the mesh.
 * Subdivision must come before the growing, because it places new corners at distance 1 from the
 * origin.
 */
#include "Runtime/Camera/RenderLoops/LightVolumeMeshes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
struct Triangles
{
    std::vector<Vector3f> points;
    std::vector<uint16_t> indices;
};

Triangles Icosahedron()
{
    // a² + b² = 1, so each of the 12 corners lies on the unit sphere.
    const float a = 0.525731112f, b = 0.850650808f;
    Triangles t;
    t.points = {{-a, 0, b}, {a, 0, b},  {-a, 0, -b}, {a, 0, -b}, {0, b, a},  {0, b, -a},
                {0, -b, a}, {0, -b, -a}, {b, a, 0},  {-b, a, 0}, {b, -a, 0}, {-b, -a, 0}};
    t.indices = {0, 4, 1, 0, 9, 4, 9, 5, 4, 4, 5, 8, 4, 8, 1, 8, 10, 1, 8, 3, 10, 5, 3, 8, 5, 2, 3, 2, 7, 3,
                 7, 10, 3, 7, 6, 10, 7, 11, 6, 11, 0, 6, 0, 1, 6, 6, 1, 10, 9, 0, 11, 9, 11, 2, 9, 2, 5, 7, 2, 11};
    return t;
}

// Each triangle into four, the new corners pushed out onto the unit sphere.
Triangles Subdivide(const Triangles& in)
{
    Triangles out;
    out.points = in.points;
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> middles;
    auto middle = [&](uint16_t i, uint16_t j) {
        // Neighbouring triangles walk their shared edge in opposite directions; ordering the pair
        // gives both the same key, so they share one middle corner and the mesh stays closed.
        const std::pair<uint16_t, uint16_t> key(std::min(i, j), std::max(i, j));
        auto found = middles.find(key);
        if (found != middles.end())
            return found->second;
        const uint16_t index = uint16_t(out.points.size());
        out.points.push_back(Normalize(out.points[i] + out.points[j]));
        middles.emplace(key, index);
        return index;
    };
    for (size_t k = 0; k + 2 < in.indices.size(); k += 3)
    {
        const uint16_t a = in.indices[k], b = in.indices[k + 1], c = in.indices[k + 2];
        const uint16_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
        // Three corner triangles and the central one, each wound like its parent.
        out.indices.insert(out.indices.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
    }
    return out;
}

// Corners on the unit sphere leave the faces inside it: grow them until the nearest face touches it.
void EncloseUnitSphere(Triangles& t)
{
    float nearest = 1.0f;
    for (size_t k = 0; k + 2 < t.indices.size(); k += 3)
    {
        const Vector3f& a = t.points[t.indices[k]];
        const Vector3f n = Normalize(Cross(t.points[t.indices[k + 1]] - a, t.points[t.indices[k + 2]] - a));
        // With a unit normal, the dot product with any corner of the face is its plane's distance
        // from the origin. The absolute value is needed because winding is settled only later.
        nearest = std::min(nearest, std::fabs(Dot(n, a)));
    }
    for (Vector3f& p : t.points)
        p = p / nearest;
}

Triangles Pyramid()
{
    Triangles t;
    t.points = {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    t.indices = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4, 1, 2, 3, 1, 3, 4};
    return t;
}

// The winding the faces must have: outward normals point away from the volume's centre.
void WindOutwards(Triangles& t)
{
    // The origin would not serve as centre: the pyramid's four sides pass through it and would
    // give a dot product of 0. The average of its corners, (0, 0, 0.8), lies inside.
    Vector3f centre(0, 0, 0);
    for (const Vector3f& p : t.points)
        centre += p;
    centre = centre / float(t.points.size());
    for (size_t k = 0; k + 2 < t.indices.size(); k += 3)
    {
        const Vector3f& a = t.points[t.indices[k]];
        const Vector3f n = Cross(t.points[t.indices[k + 1]] - a, t.points[t.indices[k + 2]] - a);
        if (Dot(n, a - centre) < 0.0f)
            std::swap(t.indices[k + 1], t.indices[k + 2]);
    }
}
} // namespace

const char* GetLightVolumeMeshName(LightVolumeMesh kind)
{
    switch (kind)
    {
    case LightVolumeMesh::Icosphere: return "icosphere.fbx";
    case LightVolumeMesh::Icosahedron: return "icosahedron.fbx";
    case LightVolumeMesh::Pyramid: return "pyramid.fbx";
    }
    return "";
}

void FillLightVolumeMesh(Mesh& mesh, LightVolumeMesh kind)
{
    Triangles t = kind == LightVolumeMesh::Pyramid ? Pyramid() : Icosahedron();
    // Two rounds take 20 triangles and 12 corners to 80 and 42, then to 320 and 162, well within
    // 16-bit indices.
    if (kind == LightVolumeMesh::Icosphere)
        t = Subdivide(Subdivide(t));
    // The pyramid must skip this: its side planes contain the origin, so nearest would be 0 and
    // the division would fail.
    if (kind != LightVolumeMesh::Pyramid)
        EncloseUnitSphere(t);
    WindOutwards(t);
    mesh.SetName(GetLightVolumeMeshName(kind));
    mesh.SetVertices(t.points.data(), uint32_t(t.points.size()));
    mesh.SetIndices(t.indices.data(), uint32_t(t.indices.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
}
