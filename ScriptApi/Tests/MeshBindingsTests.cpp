/*
 * Checks how script arrays reach a mesh and how a mesh that is not readable refuses them. The
 * fixture starts the needed engine modules and gives every test a fresh mesh. One test reads the
 * written data back from the mesh; the other compares the captured log and then confirms that the
 * mesh kept its earlier contents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "ScriptApi/MeshBindings.h"

namespace
{
class MeshBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                       &kMeshesModule};
        StartEngineForTests(kModules);
        mesh = NewMeshObject();
        // The refusal messages quote this name.
        mesh->SetName("Rock");
    }
    void TearDown() override { DestroyObjectImmediate(mesh); }

    // Takes the message of every captured entry whatever its kind, so an unexpected extra line
    // also fails the comparison.
    std::vector<std::string> Errors(const LogCapture& log)
    {
        std::vector<std::string> out;
        for (const LogCapture::Entry& e : log.Entries())
            out.push_back(e.message);
        return out;
    }

    Mesh* mesh = nullptr;
    const std::vector<Vector3f> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<int32_t> triangles = {0, 1, 2, 0, 2, 3};
};
} // namespace

TEST_F(MeshBindings, ReadableMeshTakesScriptArrays)
{
    MeshScripting::SetVertices(*mesh, quad.data(), uint32_t(quad.size()));
    MeshScripting::SetTriangles(*mesh, triangles.data(), uint32_t(triangles.size()));
    const std::vector<Vector2f> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    MeshScripting::SetUv(*mesh, 1, uv.data(), 4);
    MeshScripting::MarkDynamic(*mesh);

    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    std::vector<uint32_t> got;
    mesh->GetTriangles(got);
    EXPECT_EQ(got, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_TRUE(mesh->GetAvailableChannels() & (1u << kVertexChannelTexCoord1));
    EXPECT_TRUE(mesh->IsDynamic());
    EXPECT_TRUE(mesh->IsCollisionCacheDirty());
    // The corners run from 0 to 1 in x, so the centre is 0.5; the bounds were brought up to date
    // without a call to RecalculateBounds.
    EXPECT_FLOAT_EQ(mesh->GetBounds().m_Center.x, 0.5f);
}

TEST_F(MeshBindings, UnreadableMeshRefusesEveryDataMemberWithItsText)
{
    // The vertices go in while the mesh is still readable, so that there is something for the
    // refused calls to leave untouched.
    MeshScripting::SetVertices(*mesh, quad.data(), uint32_t(quad.size()));
    mesh->SetIsReadable(false);

    LogCapture log;
    const std::vector<Vector4f> tangents(4, Vector4f(1, 0, 0, 1));
    const std::vector<ColorRGBA32> colors(4, ColorRGBA32(1, 2, 3, 4));
    // Two vertices instead of four: had the call been accepted, the count checked at the end would
    // be 2.
    MeshScripting::SetVertices(*mesh, quad.data(), 2);
    MeshScripting::SetNormals(*mesh, quad.data(), 4);
    MeshScripting::SetTangents(*mesh, tangents.data(), 4);
    // No data is passed for the two uv sets, yet the refusal is still logged, naming set 0 uv and
    // set 1 uv2.
    MeshScripting::SetUv(*mesh, 0, nullptr, 0);
    MeshScripting::SetUv(*mesh, 1, nullptr, 0);
    MeshScripting::SetColors32(*mesh, colors.data(), 4);
    MeshScripting::RecalculateBounds(*mesh);
    MeshScripting::SetTriangles(*mesh, triangles.data(), uint32_t(triangles.size()));
    MeshScripting::MarkDynamic(*mesh); // silent

    EXPECT_EQ(Errors(log), (std::vector<std::string>{
                               "Not allowed to access vertices on mesh 'Rock'",
                               "Not allowed to access normals on mesh 'Rock'",
                               "Not allowed to access tangents on mesh 'Rock'",
                               "Not allowed to access uv on mesh 'Rock'",
                               "Not allowed to access uv2 on mesh 'Rock'",
                               "Not allowed to access colors on mesh 'Rock'",
                               "Not allowed to call RecalculateBounds() on mesh 'Rock'",
                               "Not allowed to access triangles on mesh 'Rock'",
                           }));
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 0u);
    // MarkDynamic is refused too, but without a message, so the flag is the one sign of it.
    EXPECT_FALSE(mesh->IsDynamic());
}
