/*
 * Writes a small scene to a temporary file and loads it back to check that fields and references
 * between objects survive. Make creates the objects in memory, the test fills them in and writes
 * them under local ids 1 to 4, and Load fetches them by path and the same ids. The originals are
 * destroyed before loading, so the values compared come from the file. A second test looks up an
 * old stored name of a camera field.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/OcclusionKit.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/Tests/CameraTestEnvironment.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

namespace
{
// Reset runs before the caller's setters, so it cannot undo them. The id is assigned here because
// the test goes on to make PPtr references to the renderer. The caller destroys the object.
template<class T>
T* Make(int classID = T::kClassID)
{
    T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(object);
    object->Reset();
    return object;
}

// The path and local id give an instance id, and converting the PPtr to a pointer fetches the
// object. Callers check the result for null before using it.
template<class T>
T* Load(const std::string& path, int32_t localID)
{
    const InstanceID id = GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), localID);
    return ObjectCast<T>(static_cast<Object*>(PPtr<Object>(id)));
}

// A small scene written to a real file and read back through the persistent manager: the camera, the
// scene settings with their occlusion data, a level-of-detail group over a renderer, and the renderer.
TEST_F(CameraTest, ASceneFileKeepsTheCameraSceneSettingsLODGroupAndRendererFields)
{
    TemporaryFolder folder;
    const std::string path = folder.Path("level0");
    {
        // The inner block keeps the pointers to the originals from being used after they are
        // destroyed, and lets the same names stand for the loaded objects.
        Camera* camera = Make<Camera>();
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
        camera->SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.5f, 0.6f));
        camera->SetNear(0.5f);
        camera->SetFar(250);
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(7);
        camera->SetDepth(-2);
        camera->SetCullingMask(0x00FF00F0u);
        camera->SetOcclusionCulling(false);

        auto* renderer = Make<TestRenderer>(CLASS_TestRenderer);
        renderer->SetCastShadows(false);
        renderer->SetLightmapIndex(3);
        renderer->SetLightmapST(Vector4f(0.5f, 0.5f, 0.25f, 0.75f));
        renderer->SetMaterialCount(2);
        renderer->SetSortingOrder(-4);

        LODGroup* group = Make<LODGroup>();
        group->SetSize(3.5f);
        group->SetLocalReferencePoint(Vector3f(1, 2, 3));
        LOD& lod = group->GetLODs().emplace_back();
        lod.screenRelativeHeight = 0.4f;
        // The group refers to the renderer, which is written as a separate object, so this
        // reference has to be turned into a file reference and back.
        lod.renderers.push_back(LODRenderer{PPtr<Renderer>(renderer)});

        SceneSettings* settings = Make<SceneSettings>();
        DynamicArray<OcclusionData::Object> objects(kMemTempAlloc);
        DynamicArray<OcclusionData::Portal> portals(kMemTempAlloc);
        // One object with a box from -1 to 1 and no portals. The object count of 1 checked after
        // loading shows that the bytes were read back as occlusion data.
        objects.push_back(OcclusionData::Object{0, -1, MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1))});
        DynamicArray<uint8_t> bytes(kMemTempAlloc);
        WriteOcclusionData(objects, portals, 0, bytes);
        settings->SetOcclusionBytes(bytes.data(), bytes.size());
        settings->GetPVSObjectsArray().push_back(PPtr<Renderer>(renderer));

        SerializedFileWriter writer;
        // These local ids are the ones passed to Load below, so the two lists must be changed
        // together.
        writer.AddObject(1, *camera);
        writer.AddObject(2, *renderer);
        writer.AddObject(3, *group);
        writer.AddObject(4, *settings);
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        // With the originals gone, Load cannot succeed by finding them still in memory.
        for (Object* object : {static_cast<Object*>(camera), static_cast<Object*>(group),
                               static_cast<Object*>(settings), static_cast<Object*>(renderer)})
            Object::DestroyObject(object);
    }

    InitPersistentManager();
    Camera* camera = Load<Camera>(path, 1);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetClearFlags(), Camera::kSolidColor);
    EXPECT_EQ(camera->GetBackgroundColor().b, 0.75f);
    // EXPECT_EQ compares floats exactly, so 0.6f must come back as the same value and not merely a
    // close one.
    EXPECT_EQ(camera->GetNormalizedViewportRect().height, 0.6f);
    EXPECT_EQ(camera->GetNear(), 0.5f);
    EXPECT_EQ(camera->GetFar(), 250.0f);
    EXPECT_TRUE(camera->GetOrthographic());
    EXPECT_EQ(camera->GetOrthographicSize(), 7.0f);
    EXPECT_EQ(camera->GetDepth(), -2.0f);
    EXPECT_EQ(camera->GetCullingMask(), 0x00FF00F0u);
    EXPECT_FALSE(camera->GetOcclusionCulling());

    auto* renderer = Load<TestRenderer>(path, 2);
    // A fatal check, because the lines after it dereference the pointer.
    ASSERT_NE(renderer, nullptr);
    EXPECT_FALSE(renderer->GetCastShadows());
    EXPECT_EQ(renderer->GetLightmapIndexInt(), 3);
    EXPECT_EQ(renderer->GetLightmapST().w, 0.75f);
    EXPECT_EQ(renderer->GetMaterialCount(), 2);
    EXPECT_EQ(renderer->GetSortingOrder(), -4);

    LODGroup* group = Load<LODGroup>(path, 3);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetSize(), 3.5f);
    EXPECT_EQ(group->GetLocalReferencePoint().z, 3.0f);
    ASSERT_EQ(group->GetLODCount(), 1);
    EXPECT_EQ(group->GetLOD(0).screenRelativeHeight, 0.4f);
    ASSERT_EQ(group->GetLOD(0).renderers.size(), 1u);
    // References inside the file resolve to the objects loaded from it.
    EXPECT_EQ(static_cast<Renderer*>(group->GetLOD(0).renderers[0].renderer), renderer);

    SceneSettings* settings = Load<SceneSettings>(path, 4);
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->GetOcclusionData(), nullptr);
    EXPECT_EQ(settings->GetOcclusionData()->GetObjectCount(), 1);
    // The size must be checked before element 0 is read.
    ASSERT_EQ(settings->GetPVSObjectsArray().size(), 1u);
    EXPECT_EQ(static_cast<Renderer*>(settings->GetPVSObjectsArray()[0]), renderer);

    // The loaded objects are destroyed while the persistent manager still exists. The casts give
    // the braced list a single element type.
    for (Object* object : {static_cast<Object*>(camera), static_cast<Object*>(group), static_cast<Object*>(settings),
                           static_cast<Object*>(renderer)})
        Object::DestroyObject(object);
    CleanupPersistentManager();
}

// The player reads fields in declaration order and never by stored name, so old names are only
// recorded for readers that compare type trees; the camera's is among them.
TEST_F(CameraTest, TheCamerasOldOrthographicNameIsRecorded)
{
    const auto* names = FindNameConversion("Camera", "is ortho graphic");
    // A null result would mean that no conversion is recorded for this name, and the next line
    // dereferences it.
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->count("orthographic"), 1u);
}
} // namespace
