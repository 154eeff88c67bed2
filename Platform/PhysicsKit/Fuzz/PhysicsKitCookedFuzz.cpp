// The kit's readers of cooked meshes over any bytes: triangle meshes and convex meshes.

#include <cstring>
#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

namespace
{
// Swallows the errors that refused inputs raise, which would otherwise flood the run.
struct QuietOutput final : PhysicsKit::KitOutputStream
{
    void ReportError(int, const char*, const char*, int) override {}
    void Print(const char*) override {}
};
QuietOutput gOutput;
PhysicsKit::KitSDK* gSDK = nullptr;

struct FuzzStream final : PhysicsKit::KitStream
{
    FuzzStream(const uint8_t* bytes, size_t length) : data(bytes), size(length) {}
    bool ReadBuffer(void* destination, uint32_t count) override
    {
        // The position never passes the size, so the subtraction cannot wrap, whereas adding the
        // count to the position might. A refused read leaves both the position and the destination
        // as they were.
        if (count > size - at)
            return false;
        std::memcpy(destination, data + at, count);
        at += count;
        return true;
    }
    void StoreBuffer(const void* source, uint32_t count) override
    {
        const auto* p = static_cast<const uint8_t*>(source);
        written.insert(written.end(), p, p + count);
    }
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Kept apart from the bytes being read, so stored data is not read back by the same stream.
    std::vector<uint8_t> written;
};
} // namespace

// The output is a global because it has to outlive the SDK.
void ZanthFuzzInitialize() { gSDK = PhysicsKit::CreatePhysicsSDK(PhysicsKit::kSDKVersion, &gOutput); }

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    const float points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const uint16_t triangles[] = {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2};
    PhysicsKit::KitTriangleMeshDesc mesh;
    mesh.numVertices = 4;
    mesh.numTriangles = 4;
    mesh.points = points;
    mesh.triangles = triangles;
    mesh.flags = PhysicsKit::kMesh16BitIndices;
    FuzzStream cooked(nullptr, 0);
    // Seeds start with the selector byte that ZanthFuzzOneInput expects: 0 leads to the triangle
    // mesh reader, 1 to the convex one.
    cooked.written.push_back(0);
    PhysicsKit::CookTriangleMesh(mesh, cooked);
    seeds.Add("tetrahedron-triangles", cooked.written.data(), cooked.written.size());
    PhysicsKit::KitConvexMeshDesc hull;
    hull.numVertices = 4;
    hull.points = points;
    FuzzStream convex(nullptr, 0);
    convex.written.push_back(1);
    PhysicsKit::CookConvexMesh(hull, convex);
    seeds.Add("tetrahedron-hull", convex.written.data(), convex.written.size());
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || gSDK == nullptr)
        return 0;
    // The selector is skipped, so an input of one byte gives the reader an empty stream.
    FuzzStream stream(data + 1, size - 1);
    if (data[0] & 1)
    {
        if (PhysicsKit::KitConvexMesh* mesh = gSDK->CreateConvexMesh(stream))
            gSDK->ReleaseConvexMesh(*mesh);
    }
    else if (PhysicsKit::KitTriangleMesh* mesh = gSDK->CreateTriangleMesh(stream))
    {
        PhysicsKit::KitVec3 corners[3];
        // Visits every triangle, so that an index the reader let through wrongly would show as a
        // bad memory access.
        for (uint32_t i = 0; i < mesh->GetTriangleCount(); ++i)
            mesh->GetTriangle(i, corners);
        gSDK->ReleaseTriangleMesh(*mesh);
    }
    return 0;
}
