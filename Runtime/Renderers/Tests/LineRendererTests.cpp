/*
 * Draws lines into a recording device and checks the strip geometry, the device calls and the
 * world bounds. The fixture makes a camera at z = -10 current, because a line turns its width
 * towards the current camera and draws nothing without one. MakeLine builds a registered line,
 * Render leaves a vertex chunk and a world matrix in the device, and DrawnVertices joins the two
 * into world positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Renderers/Tests/RenderersTestEnvironment.h"

namespace
{
class LineRendererTest : public RenderersTest
{
protected:
    void SetUp() override
    {
        RenderersTest::SetUp();
        GetRenderManager().SetCurrentCamera(&MakeCamera(Vector3f(0, 0, -10)));
    }

    LineRenderer& MakeLine(const std::vector<Vector3f>& points, bool worldSpace = true,
                           const Vector3f& position = Vector3f::zero)
    {
        GameObject& gameObject = MakeObject("line", position);
        auto* line = static_cast<LineRenderer*>(AddComponent(gameObject, ClassID(LineRenderer), nullptr, nullptr));
        line->SetUseWorldSpace(worldSpace);
        line->SetPositions(points);
        // Runs after the space and points are set, so that registration sees the final points: a
        // line of one point must stay out of the scene.
        Renderer::UpdatePendingRenderers();
        return *line;
    }
    // The vertices of the last chunk, back in world space.
    std::vector<LineStripVertex> DrawnVertices()
    {
        // Chunk and matrix are whatever the device holds last, so call this straight after the
        // Render in question.
        const std::vector<uint8_t> bytes = device.GetLastChunkVertices();
        std::vector<LineStripVertex> out(bytes.size() / sizeof(LineStripVertex));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(LineStripVertex));
        Matrix4x4f cameraToWorld(device.GetWorldMatrix());
        for (LineStripVertex& v : out)
            v.vert = cameraToWorld.MultiplyPoint3(v.vert);
        return out;
    }
};
} // namespace

TEST_F(LineRendererTest, NewLineIsAWhiteWorldSpaceSegment)
{
    GameObject& gameObject = MakeObject("fresh");
    auto* line = static_cast<LineRenderer*>(AddComponent(gameObject, ClassID(LineRenderer), nullptr, nullptr));
    EXPECT_TRUE(line->GetUseWorldSpace());
    EXPECT_EQ(line->GetPositions(), (std::vector<Vector3f>{{0, 0, 0}, {0, 0, 1}}));
    EXPECT_EQ(line->GetParameters().color1, ColorRGBA32(255, 255, 255, 255));
    Renderer::UpdatePendingRenderers();
    EXPECT_TRUE(line->IsInScene());
}

TEST_F(LineRendererTest, TwoPointsDrawOneQuadFacingTheCamera)
{
    LineRenderer& line = MakeLine({{-1, 0, 0}, {1, 0, 0}});
    // Each point gives a pair of vertices, v[0] and v[1] for the start and v[2] and v[3] for the
    // end, half the width to either side.
    line.GetParameters().startWidth = 1.0f;
    line.GetParameters().endWidth = 0.0f;
    device.ClearCalls();
    line.Render(0, MakeBindings(1));

    EXPECT_EQ(device.GetCallNames(), (std::vector<std::string>{"DynamicVBO::GetChunk", "DynamicVBO::ReleaseChunk",
                                                               "SetWorldMatrix", "DynamicVBO::DrawChunk"}));
    EXPECT_EQ(device.GetCalls("DynamicVBO::GetChunk")[0].args, "13, 4, 0, 1"); // strip of 4, no indices
    const std::vector<LineStripVertex> v = DrawnVertices();
    ASSERT_EQ(v.size(), 4u);
    // Half a unit to either side at the start, tapering to a point at the end, in the plane facing the camera.
    EXPECT_NEAR(std::fabs(v[0].vert.y), 0.5f, 1e-5f);
    EXPECT_NEAR(v[0].vert.y, -v[1].vert.y, 1e-5f);
    EXPECT_NEAR(v[2].vert.y, 0.0f, 1e-5f);
    EXPECT_NEAR(v[3].vert.y, 0.0f, 1e-5f);
    for (const LineStripVertex& vertex : v)
        EXPECT_NEAR(vertex.vert.z, 0.0f, 1e-5f);
    EXPECT_NEAR(v[2].vert.x, 1.0f, 1e-5f);
}

TEST_F(LineRendererTest, NothingIsDrawnForOnePointOrWithoutACamera)
{
    LineRenderer& dot = MakeLine({{0, 0, 0}});
    EXPECT_FALSE(dot.IsInScene());
    device.ClearCalls();
    dot.Render(0, MakeBindings(1));
    EXPECT_TRUE(device.GetCalls().empty());

    // A drawable line this time, so the absent camera is the one reason left for an empty call
    // list.
    LineRenderer& line = MakeLine({{0, 0, 0}, {1, 0, 0}});
    GetRenderManager().SetCurrentCamera(nullptr);
    line.Render(0, MakeBindings(1));
    EXPECT_TRUE(device.GetCalls().empty());
}

TEST_F(LineRendererTest, LocalLinesMoveWithTheirObjectAndWorldLinesStay)
{
    LineRenderer& local = MakeLine({{0, 0, 0}, {0, 2, 0}}, false, Vector3f(3, 0, 0));
    LineRenderer& world = MakeLine({{0, 0, 0}, {0, 2, 0}}, true, Vector3f(3, 0, 0));
    for (LineRenderer* line : {&local, &world})
        line->GetGameObject().GetTransform().SetPosition(Vector3f(5, 0, 0));

    local.Render(0, MakeBindings(1));
    // A point's two vertices lie evenly to its sides, so their sum cancels the width: (5 - w) + (5
    // + w) = 10 for the local line, and 0 for the world line.
    EXPECT_NEAR(DrawnVertices()[0].vert.x + DrawnVertices()[1].vert.x, 10.0f, 1e-4f);
    world.Render(0, MakeBindings(1));
    EXPECT_NEAR(DrawnVertices()[0].vert.x + DrawnVertices()[1].vert.x, 0.0f, 1e-4f);

    AABB localBounds, worldBounds;
    local.GetWorldAABB(localBounds);
    world.GetWorldAABB(worldBounds);
    // Points from y = 0 to 2 give a centre of 1; the object's x of 5 counts for the local line
    // alone.
    EXPECT_EQ(localBounds.m_Center, Vector3f(5, 1, 0));
    EXPECT_EQ(worldBounds.m_Center, Vector3f(0, 1, 0));
}

TEST_F(LineRendererTest, BoundsIgnoreTheWidth)
{
    LineRenderer& line = MakeLine({{0, 0, -1}, {0, 0, 4}});
    line.GetParameters().startWidth = line.GetParameters().endWidth = 5.0f;
    // Plain writes through the parameters' reference cannot notify the renderer, so it is marked
    // dirty by hand. With z from -1 to 4 the centre is 1.5 and the half size 2.5; a width of 5
    // counted in would show in x and y.
    line.SetTransformInfoDirty();
    AABB bounds;
    line.GetWorldAABB(bounds);
    EXPECT_EQ(bounds.m_Center, Vector3f(0, 0, 1.5f));
    EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 2.5f));
}

TEST_F(LineRendererTest, DetachedLinesAndTrailsNeitherDrawNorTouchATransform)
{
    for (int classID : {ClassID(LineRenderer), ClassID(TrailRenderer)})
    {
        // Produced directly instead of through AddComponent, the renderer has no game object and
        // so no transform to ask. The calls below have to get through without one.
        auto* renderer = static_cast<Renderer*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        renderer->Reset();
        m_Made.push_back(renderer->GetInstanceID());
        AABB bounds;
        renderer->SetTransformInfoDirty();
        renderer->GetWorldAABB(bounds);
        device.ClearCalls();
        renderer->Render(0, MakeBindings(1));
        renderer->UpdateSceneRegistration();
        EXPECT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), 0u);
    }
}
