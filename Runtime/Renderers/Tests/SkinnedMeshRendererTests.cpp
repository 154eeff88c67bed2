/*
 * Checks skinned vertices against hand-computed positions on three paths: the processor, transform
 * feedback, and both of these behind a render thread. The fixture builds a small two-bone
 * character, bends its knee and leaves the rest to the tests, which prepare a SkinMeshInfo, run it
 * and read the positions back from memory or from the GL buffer. Bounds and blend shape weights
 * have tests of their own. The tests on a real device swap in global state, the device and the
 * player settings, and put it back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Platform/EGL/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ThreadedVBO.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/VBOGLES30.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Renderers/Skinning.h"
#include "Runtime/Renderers/Tests/RenderersTestEnvironment.h"

namespace SkinnedMeshRendererTestsNS
{
// Four vertices along x over two bones: the second bone sits at x = 1 and bends by 90 degrees about z.
const Vector3f kRest[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1.5f, 0, 0}};
// Hand-computed: bone 1 maps (2, 0, 0) to (1, 1, 0); the half-and-half vertex lands between its two images.
const Vector3f kBent[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1.25f, 0.25f, 0}};

// The pointers are null until BuildCharacter runs, and a second call points them at a new
// character.
class SkinnedMeshTests : public RenderersTest
{
protected:
    // Builds a hip at the origin and a knee one unit along x, with a four-vertex mesh bound to
    // them in the rest pose.
    void BuildCharacter()
    {
        Mesh& mesh = MakeMesh(3);
        // MakeMesh fills in a fan of its own, which is dropped here so that the vertices, skin and
        // indices below describe the mesh alone.
        mesh.Clear(false);
        std::vector<BoneInfluence>& skin = mesh.GetSkin();
        skin.resize(4);
        // The knee's share of each vertex; the hip gets the rest, so the two weights add up to 1.
        // Vertex 3 is split evenly: the hip leaves it at (1.5, 0, 0), the bent knee takes it to
        // (1, 0.5, 0), and the mean is (1.25, 0.25, 0).
        const float weights1[4] = {0, 0, 1, 0.5f};
        for (int v = 0; v < 4; ++v)
        {
            skin[size_t(v)].boneIndex[0] = 0;
            skin[size_t(v)].boneIndex[1] = 1;
            skin[size_t(v)].weight[0] = 1 - weights1[v];
            skin[size_t(v)].weight[1] = weights1[v];
        }
        Matrix4x4f bind0, bind1;
        bind0.SetIdentity();
        bind1.SetIdentity();
        // The bind pose takes mesh space into the knee's space, hence minus the knee's position.
        // Vertex 2 goes from x = 2 to 1, the bend turns that to (0, 1, 0), and the knee's own
        // position brings it to (1, 1, 0).
        bind1.Get(0, 3) = -1;
        mesh.GetBindPose() = {bind0, bind1};
        const Vector3f normals[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
        mesh.SetVertices(kRest, 4);
        mesh.SetNormals(normals, 4);
        const uint16_t triangles[] = {0, 1, 2, 1, 3, 2};
        mesh.SetIndices(triangles, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit);

        GameObject& root = MakeObject("character");
        bone0 = &MakeObject("hip");
        bone1 = &MakeObject("knee");
        bone0->GetTransform().SetParent(&root.GetTransform());
        bone1->GetTransform().SetParent(&bone0->GetTransform());
        bone1->GetTransform().SetLocalPosition(Vector3f(1, 0, 0));
        renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(root, ClassID(SkinnedMeshRenderer), nullptr, nullptr));
        // Room for both influences of a vertex; with 1 the second would be ignored.
        renderer->m_Quality = 4;
        renderer->m_Bones.push_back(PPtr<Transform>(&bone0->GetTransform()));
        renderer->m_Bones.push_back(PPtr<Transform>(&bone1->GetTransform()));
        renderer->SetMesh(&mesh);
        // Quality and bones were written straight into the fields, so the awake call comes after
        // them.
        renderer->AwakeFromLoad(kAwakeFromLoadQueue);
    }
    // A quaternion holds the half angle: 0.7853982 is a quarter of pi, which gives 90 degrees
    // about z.
    void Bend() { bone1->GetTransform().SetLocalRotation(Quaternionf(0, 0, std::sin(0.7853982f), std::cos(0.7853982f))); }

    // Skins on the processor into the renderer's own copy and returns the positions.
    std::vector<Vector3f> SkinOnProcessor()
    {
        // PrepareSkin fills the task and DeformSkinnedMesh writes the vertices. A position is the
        // first 12 bytes of a vertex, and the next one lies outStride bytes on. The positions are
        // copied out before the task is released.
        SkinMeshInfo task;
        EXPECT_TRUE(renderer->PrepareSkin(task, 0, 2));
        DeformSkinnedMesh(task);
        std::vector<Vector3f> out(4);
        for (int v = 0; v < 4; ++v)
            std::memcpy(&out[size_t(v)], task.outVertices + size_t(v) * size_t(task.outStride), 12);
        task.Release();
        return out;
    }

    GameObject* bone0 = nullptr;
    GameObject* bone1 = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
};

TEST_F(SkinnedMeshTests, TwoBonesBentByNinetyDegreesMatchTheHandComputedVertices)
{
    BuildCharacter();
    Bend();
    const std::vector<Vector3f> skinned = SkinOnProcessor();
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR((&skinned[size_t(v)].x)[k], (&kBent[v].x)[k], 1e-5f) << "vertex " << v;
    // one bone per vertex takes each vertex's first bone only
    renderer->m_Quality = 1;
    // Vertex 2 lists the hip first with weight 0. Staying at x = 2 instead of moving to 1 shows
    // that the first slot counts whatever its weight.
    EXPECT_NEAR(SkinOnProcessor()[2].x, 2.0f, 1e-5f);
}

TEST_F(SkinnedMeshTests, BoundsFollowTheBonesWhenUpdatedOffscreen)
{
    BuildCharacter();
    renderer->m_UpdateWhenOffscreen = true;
    Bend();
    renderer->SetTransformInfoDirty();
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    // The knee's box reaches as high as vertex 2, which the bend carries to (1, 1, 0).
    EXPECT_NEAR(bounds.GetMax().y, 1.0f, 1e-4f);
    // bounds are per bone: the hip's box still holds the half-weighted vertex at x = 1.5, the bent tip no longer reaches 2
    EXPECT_NEAR(bounds.GetMax().x, 1.5f, 1e-4f);
}

TEST_F(SkinnedMeshTests, BlendShapeFramesAreWeightedAndClamped)
{
    struct Case
    {
        std::vector<float> frameWeights;
        float weight;
        float expectedY; // each frame moves vertex 0 up by its index + 1
    };
    // With frames at 50 and 100, a weight of 75 is halfway between them, while 25 is half of the
    // first frame's 50.
    const Case cases[] = {
        {{100}, 150, 1.0f},      // clamped to the one frame's full weight
        {{100}, 50, 0.5f},
        {{50, 100}, 75, 1.5f},   // half of each frame: 0.5 * 1 + 0.5 * 2
        {{50, 100}, 25, 0.5f},   // below the first frame
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = MakeMesh(3);
        mesh.Clear(false);
        BlendShapeData& shapes = mesh.GetBlendShapeData();
        for (size_t f = 0; f < c.frameWeights.size(); ++f)
        {
            BlendShapeVertex delta;
            delta.vertex = Vector3f(0, float(f + 1), 0);
            delta.index = 0;
            shapes.vertices.push_back(delta);
            MeshBlendShape shape;
            // The frames share one vertex array. Each adds a single delta, so frame f starts at
            // entry f.
            shape.firstVertex = uint32_t(f);
            shape.vertexCount = 1;
            shapes.shapes.push_back(shape);
            shapes.fullWeights.push_back(c.frameWeights[f]);
        }
        MeshBlendShapeChannel channel;
        channel.name = "smile";
        channel.frameCount = int(c.frameWeights.size());
        shapes.channels.push_back(channel);
        // Vertex 0 rests at the origin and the renderer gets no bones, so its final y is the blend
        // shape's offset alone.
        mesh.SetVertices(kRest, 3);
        const uint16_t triangle[] = {0, 1, 2};
        mesh.SetIndices(triangle, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
        GameObject& face = MakeObject("face");
        auto* skinned = static_cast<SkinnedMeshRenderer*>(AddComponent(face, ClassID(SkinnedMeshRenderer), nullptr, nullptr));
        skinned->SetMesh(&mesh);
        skinned->SetBlendShapeWeight(0, c.weight);
        SkinMeshInfo task;
        ASSERT_TRUE(skinned->PrepareSkin(task, 0, 2));
        DeformSkinnedMesh(task);
        Vector3f first;
        std::memcpy(&first, task.outVertices, 12);
        EXPECT_NEAR(first.y, c.expectedY, 1e-5f) << c.weight;
        task.Release();
        // Capturing starts after the skinning, so the count covers just the refused call. The mesh
        // has one channel, which makes index 3 out of range.
        LogCapture log;
        skinned->SetBlendShapeWeight(3, 1);
        EXPECT_EQ(log.CountContaining("Array index (3) is out of bounds (size=1)"), 1u);
    }
}

TEST_F(SkinnedMeshTests, GPUSkinningGivesTheProcessorsVertices)
{
    GfxDeviceGLES30* gles = EnsureGLES30Device();
    ASSERT_NE(gles, nullptr);
    ASSERT_TRUE(gGraphicsCaps.gles.hasTransformFeedbackSkinning);
    // The fixture's recording device cannot run the transform feedback, so a real one takes its
    // place until the end of the test.
    SetGfxDevice(gles);
    auto* settings = static_cast<PlayerSettings*>(Object::Produce(ClassID(PlayerSettings), 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(settings->GetInstanceID());
    Object* previousSettings = GetManagerPtrFromContext(ManagerContext::kPlayerSettings);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    // Must be set before PrepareSkinGPU, whose task says through onGPU which path was chosen.
    settings->gpuSkinning = true;

    BuildCharacter();
    Bend();
    SkinMeshInfo task;
    ASSERT_TRUE(renderer->PrepareSkinGPU(task, 0, 8));
    EXPECT_TRUE(task.onGPU);
    const int stride = task.inStride;
    renderer->DispatchSkin(task, true, 0, 8);
    EXPECT_TRUE(renderer->IsSkinnedOnGPU());
    auto* vbo = static_cast<GLES3VBO*>(renderer->GetSkinnedVBO());
    std::vector<uint8_t> bytes(size_t(stride) * 4);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, vbo->GetStreamBufferName(0));
    // Mapping for reading waits until GL has finished writing the buffer, so no separate sync is
    // needed.
    const void* mapped = gGL.glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes.size()), GL_MAP_READ_BIT);
    ASSERT_NE(mapped, nullptr);
    std::memcpy(bytes.data(), mapped, bytes.size());
    gGL.glUnmapBuffer(GL_ARRAY_BUFFER);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (int v = 0; v < 4; ++v)
    {
        Vector3f p;
        std::memcpy(&p, bytes.data() + size_t(v) * size_t(stride), 12);
        // The tolerance is wider than the 1e-5 used for the processor's results.
        EXPECT_NEAR(p.x, kBent[v].x, 1e-3f) << "vertex " << v;
        EXPECT_NEAR(p.y, kBent[v].y, 1e-3f) << "vertex " << v;
    }
    // The buffer binding was changed through gGL directly, behind the device's back, so its cached
    // state no longer counts.
    gles->InvalidateState();
    settings->gpuSkinning = false;
    // The character goes while the device that holds its skinned buffer is still the current one.
    DestroyObjectImmediate(&renderer->GetGameObject());
    // The shared test device lives on: its cached skinning programs go with this test.
    CleanupTransformFeedbackSkinning();
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, previousSettings);
    SetGfxDevice(&device);
}
} // namespace SkinnedMeshRendererTestsNS

namespace SkinnedMeshRendererTestsNS
{
// With the device on a render thread, the processor's job and the transform feedback both run there: the
// main thread hands over the skinning record or the real skinning object, and the buffer the render
// thread fills holds the bent vertices.
TEST_F(SkinnedMeshTests, OnARenderThreadBothSkinningPathsFillTheBufferWithTheBentVertices)
{
    ASSERT_NE(EnsureGLES30Device(), nullptr);
    ASSERT_TRUE(gGraphicsCaps.gles.hasTransformFeedbackSkinning);
    auto* settings = static_cast<PlayerSettings*>(Object::Produce(ClassID(PlayerSettings), 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(settings->GetInstanceID());
    Object* previousSettings = GetManagerPtrFromContext(ManagerContext::kPlayerSettings);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    // Each pass has its own client device and character, so nothing carries over from the
    // processor's pass to the other.
    for (const bool gpu : {false, true})
    {
        SCOPED_TRACE(gpu ? "graphics processor" : "processor");
        GfxDevice* client = nullptr;
        {
            LogCapture quiet;
            client = CreateGfxDeviceClient(kGfxRendererOpenGLES30, kGfxCreateThreaded);
        }
        ASSERT_NE(client, nullptr);
        // Without a real render thread the test would not cover the hand-over it is about.
        ASSERT_EQ(GetGfxThreadingMode(), kGfxThreadingThreaded);
        SetGfxDevice(client);
        settings->gpuSkinning = gpu;
        BuildCharacter();
        Bend();
        SkinMeshInfo task;
        ASSERT_TRUE(renderer->PrepareSkinGPU(task, 0, 8));
        EXPECT_EQ(task.onGPU, gpu);
        const int stride = task.inStride;
        // Taken before the dispatch: this is the number the InsertCPUFence call after EndSkinning
        // will issue, so the skinning carries a fence that lies behind it in the queue.
        const uint32_t fence = client->GetNextCPUFence();
        client->BeginSkinning(1);
        renderer->DispatchSkin(task, true, fence, 8);
        client->EndSkinning();
        client->InsertCPUFence();
        EXPECT_EQ(renderer->IsSkinnedOnGPU(), gpu);

        // On a threaded client the renderer holds a proxy; the GL buffer name belongs to the real
        // buffer behind it.
        auto* proxy = dynamic_cast<ThreadedVBO*>(renderer->GetSkinnedVBO());
        ASSERT_NE(proxy, nullptr);
        std::vector<uint8_t> bytes(size_t(stride) * 4);
        {
            // GL calls work only on the thread where the context is current, so the main thread
            // takes the device over for this block and gives it back before the character is
            // destroyed.
            GfxDeviceOwnershipScope ownership;
            auto* vbo = static_cast<GLES3VBO*>(proxy->GetRealBuffer());
            ASSERT_NE(vbo, nullptr);
            gGL.glBindBuffer(GL_ARRAY_BUFFER, vbo->GetStreamBufferName(0));
            const void* mapped = gGL.glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes.size()), GL_MAP_READ_BIT);
            ASSERT_NE(mapped, nullptr);
            std::memcpy(bytes.data(), mapped, bytes.size());
            gGL.glUnmapBuffer(GL_ARRAY_BUFFER);
            gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        for (int v = 0; v < 4; ++v)
        {
            Vector3f p;
            std::memcpy(&p, bytes.data() + size_t(v) * size_t(stride), 12);
            EXPECT_NEAR(p.x, kBent[v].x, 1e-3f) << "vertex " << v;
            EXPECT_NEAR(p.y, kBent[v].y, 1e-3f) << "vertex " << v;
        }
        // The order matters: the character's buffer is released through the client, then the
        // fixture's device becomes current, and only then is the client deleted.
        DestroyObjectImmediate(&renderer->GetGameObject());
        SetGfxDevice(&device);
        delete client;
    }
    settings->gpuSkinning = false;
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, previousSettings);
}
} // namespace SkinnedMeshRendererTestsNS
