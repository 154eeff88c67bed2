#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

class Camera;
class GameObject;
class Mesh;
class MeshRenderer;

// Starts the engine with the renderers and every module below them, once per test binary.
void StartRenderersTests();

// The pass bindings of the first `count` of: position, normal, texture coordinates 0, colour, tangent.
ChannelBindings MakeBindings(int count);

// A mesh of `vertices` vertices on a fan of triangles, with normals, colours and one UV set; the topology
// of its one submesh is given.
// With maxTriangles, the fan stops after that many triangles (the other vertices stay unindexed).
void FillTestMesh(Mesh& mesh, int vertices, int topology = 0, int maxTriangles = 1 << 30);

// An object's fields in the binary form, and read back into an object.
inline std::vector<uint8_t> WriteObject(Object& object) { return WriteObjectBytes(object); }
inline void ReadObject(Object& object, const std::vector<uint8_t>& bytes) { ReadObjectBytes(object, bytes); }

// Each test starts with an empty pending list and a recording device; what it made goes after it.
class RenderersTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f::zero);
    Mesh& MakeMesh(int vertices = 3, int topology = 0, int maxTriangles = 1 << 30);
    // A game object with a mesh filter showing the mesh and a mesh renderer.
    MeshRenderer& MakeMeshRenderer(Mesh* mesh, const Vector3f& position = Vector3f::zero);
    // A camera at the position, looking along +z (its transform's z).
    Camera& MakeCamera(const Vector3f& position);

    RecordingGfxDevice device;
    std::vector<InstanceID> m_Made;
};
