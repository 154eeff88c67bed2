/*
 * Draws one stretched mesh on an OpenGL ES device and reads pixels back to check its size on
 * screen. Cull fills a record of visible nodes, and DoRender hands it to DrawVisible, which sets
 * each node's matrix and renders it. SetUp pins the fixed-function state, so that a pixel's colour
 * comes from the vertex colours. The test updates pending renderers before culling, and makes the
 * camera current, sets it up and clears before drawing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Tests/RenderersTestEnvironment.h"

namespace
{
// A global because DrawVisible is a plain function and cannot see the fixture; SetUp fills it
// before the test draws.
ChannelBindings gPositionAndColor;

// The camera's render function for this test: every visible renderer through the fixed-function path,
// with the matrix the camera's culling gave it.
void DrawVisible(Camera&, CameraCullRecord& record)
{
    GfxDevice& device = GetGfxDevice();
    for (const VisibleNode& node : record.visibleNodes)
    {
        // Render takes no matrix, so the node's must already be in the device.
        device.SetWorldMatrixAndType(node.worldMatrix.GetPtr(), node.transformType);
        node.renderer->Render(0, gPositionAndColor);
    }
}

class MeshRendererPixels : public RenderersTest
{
protected:
    void SetUp() override
    {
        RenderersTest::SetUp();
        gles = EnsureGLES30Device();
        // A failure here ends SetUp, but TearDown still runs, hence its own check for a null
        // device.
        ASSERT_NE(gles, nullptr);
        SetGfxDevice(gles);
        gles->InvalidateState();
        gles->SetGlslProgram(nullptr, nullptr, nullptr);
        const float white[4] = {1, 1, 1, 1};
        gles->SetColor(white);
        untextured = CreateTextureCombinersGLES(0, nullptr, nullptr);
        gles->SetTextureCombinersThreadable(untextured, nullptr, nullptr);
        GfxRasterState noCulling;
        // With culling off the square shows whichever way its triangles wind.
        noCulling.cullMode = kCullOff;
        gles->SetRasterState(gles->CreateRasterState(noCulling));
        gles->DisableFog();
        gPositionAndColor = ChannelBindings();
        gPositionAndColor.Bind(kShaderChannelVertex, kVertexCompVertex);
        gPositionAndColor.Bind(kShaderChannelColor, kVertexCompColor);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
    }
    void TearDown() override
    {
        if (gles != nullptr)
            gles->DeleteTextureCombiners(untextured);
        RenderersTest::TearDown();
    }

    // A red square from (-1, -1) to (1, 1) in the xy plane.
    Mesh& RedSquare()
    {
        Mesh& mesh = MakeMesh(3);
        const Vector3f corners[] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
        const ColorRGBA32 red[] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
        const uint16_t triangles[] = {0, 1, 2, 0, 2, 3};
        // Drops the geometry MakeMesh put in, so that just the four corners and two triangles
        // below remain.
        mesh.Clear(false);
        mesh.SetVertices(corners, 4);
        mesh.SetColors32(red, 4);
        mesh.SetIndices(triangles, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
        return mesh;
    }
    bool IsRed(int x, int y)
    {
        const Pixel p = ReadTestPixel(x, y);
        return p.r > 200 && p.g < 50 && p.b < 50;
    }

    GfxDeviceGLES30* gles = nullptr;
    TextureCombinersHandle untextured = nullptr;
};
} // namespace

TEST_F(MeshRendererPixels, AStretchedMeshDrawsThroughTheCamerasRenderFunction)
{
    Mesh& square = RedSquare();
    MeshRenderer& renderer = MakeMeshRenderer(&square);
    // Stretched three times along x: drawn through the pre-scaled copy with the unscaled matrix.
    renderer.GetGameObject().GetTransform().SetLocalScale(Vector3f(3, 1, 1));
    Renderer::UpdatePendingRenderers();
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));

    CameraCullRecord record;
    camera.Cull(record);
    ASSERT_EQ(record.visibleNodes.size(), 1u);
    GetRenderManager().SetCurrentCamera(&camera);
    camera.SetupRender(0);
    camera.Clear();
    camera.DoRender(record, &DrawVisible, 0);
    // A scaled copy exists once drawing has asked for it, which shows that the pixels came from
    // the pre-scaled path.
    EXPECT_NE(renderer.GetScaledMesh(), nullptr);

    // At 10 units a 60-degree view spans about 11.5 units over 64 pixels: the square covers about 33 by
    // 11 pixels around the centre.
    const int cx = kTestWidth / 2, cy = kTestHeight / 2;
    // The half sizes are about 16.7 by 5.6 pixels. Unstretched, the square would end 5.6 pixels to
    // the side too, so red at 12 proves the stretch; 12 pixels up is outside because y keeps its
    // scale of 1.
    EXPECT_TRUE(IsRed(cx, cy));
    EXPECT_TRUE(IsRed(cx + 12, cy));
    EXPECT_TRUE(IsRed(cx - 12, cy));
    EXPECT_FALSE(IsRed(cx + 24, cy)); // a doubled scale would reach here
    EXPECT_FALSE(IsRed(cx, cy + 12));
    EXPECT_FALSE(IsRed(2, 2));
}
