// The managed Terrain component of the engine API driving the terrain module through its internal calls.

#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Object.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/Tests/TerrainTestEnvironment.h"
#include "ScriptApi/TerrainApi.h"

namespace
{
// Fixture that puts managed scripting on top of TerrainTest. Tests reach one terrain from three
// sides: the managed component, the ScriptBehaviour that hosts it, and the TerrainInstance it
// points to.
class TerrainScripts : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        m_Scripts = static_cast<ScriptClassManager*>(
            Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
        // The assembly is listed before AwakeFromLoad, because the class lookup happens during
        // that call.
        m_Scripts->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
        LogCapture quiet; // classes of modules this binary leaves out are reported missing
        m_Scripts->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    }
    void TearDown() override
    {
        // The base teardown destroys the game objects and their script components while the class
        // manager still exists. The collection comes last, when those components no longer hold
        // their managed objects.
        TerrainTest::TearDown();
        Object::DestroyObject(m_Scripts);
        ScriptingGCCollect();
    }

    // A game object with the managed terrain; OnEnable runs when the game object is active.
    ZanthEngine::Terrain* AddTerrain(const char* name, bool active = true)
    {
        // Deactivating the object before the component is added keeps OnEnable from running, so a
        // test can write fields or assign data before a native instance exists.
        GameObject& gameObject = MakeObject(name);
        if (!active)
            gameObject.SetActive(false);
        EngineString error;
        auto* behaviour = static_cast<ScriptBehaviour*>(
            AddComponent(gameObject, ClassID(ScriptBehaviour), Script::ClassOf<ZanthEngine::Terrain>(), &error));
        EXPECT_NE(behaviour, nullptr) << error.c_str();
        return Script::Cast<ZanthEngine::Terrain>(behaviour->GetInstance());
    }
    // Valid only once the instance exists. A terrain added inactive has a null m_TerrainInstance
    // until a property is first used, so call a getter or setter, or enable it, before this.
    static TerrainInstance& Native(ZanthEngine::Terrain* terrain)
    {
        return *static_cast<TerrainInstance*>(terrain->m_TerrainInstance);
    }
    static ScriptBehaviour& Behaviour(ZanthEngine::Terrain* terrain)
    {
        return *ScriptingObjectTo<ScriptBehaviour>(terrain);
    }
    // Gives the managed wrapper of a native object. The tests compare wrappers by pointer, so they
    // count on repeated calls for the same data returning the same object.
    static ZanthEngine::TerrainData* Managed(TerrainData& data)
    {
        return Script::Cast<ZanthEngine::TerrainData>(ObjectToScriptingObject(&data));
    }

    // Produced anew in SetUp and destroyed in TearDown, so no class lookup carries over between
    // tests.
    ScriptClassManager* m_Scripts = nullptr;
};

TEST_F(TerrainScripts, FirstUseMakesTheInstanceWithEveryStoredSetting)
{
    ZanthEngine::Terrain* terrain = AddTerrain("unused", false);
    EXPECT_EQ(terrain->m_TerrainInstance, nullptr);
    EXPECT_FLOAT_EQ(terrain->m_TreeDistance, 5000);
    EXPECT_FLOAT_EQ(terrain->m_SplatMapDistance, 1000);
    EXPECT_EQ(terrain->m_LightmapSize, 1024);
    TerrainData& data = MakeTerrainData();
    // The fields are written directly, not through setters, because a setter would already count
    // as the first use and create the instance.
    terrain->m_TerrainData = Managed(data);
    terrain->m_TreeDistance = 123;
    terrain->m_SplatMapDistance = 321;
    terrain->m_HeightmapMaximumLOD = 2;
    terrain->m_CastShadows = false;
    terrain->m_LightmapIndex = 4;

    // This read is the first use: the getter creates the instance as a side effect and copies the
    // stored fields into it, which the checks below compare one by one.
    EXPECT_EQ(terrain->get_lightmapIndex(), 4);
    ASSERT_NE(terrain->m_TerrainInstance, nullptr);
    TerrainInstance& native = Native(terrain);
    EXPECT_EQ(native.GetTerrainData(), &data);
    EXPECT_FLOAT_EQ(native.m_TreeDistance, 123);
    EXPECT_FLOAT_EQ(native.m_BasemapDistance, 321);
    EXPECT_EQ(native.m_HeightmapMaximumLOD, 2);
    EXPECT_FALSE(native.m_CastShadows);
    EXPECT_EQ(native.m_LightmapIndex, 4);
    EXPECT_EQ(native.GetGameObject(), Behaviour(terrain).GetGameObjectPtr());
    // Set, not constructed again; the older name reaches the same setting.
    terrain->set_splatmapDistance(77);
    EXPECT_EQ(&Native(terrain), &native);
    EXPECT_FLOAT_EQ(terrain->get_basemapDistance(), 77);
    EXPECT_FLOAT_EQ(native.m_BasemapDistance, 77);
}

TEST_F(TerrainScripts, TheFieldStaysTheAnswerWhereTheNativeSideKeepsAnother)
{
    ZanthEngine::Terrain* terrain = AddTerrain("mirrored");
    // The raw instance pointer lets the test ask the internal getters directly and so bypass the
    // managed field.
    void* instance = terrain->get_InstanceObject();
    terrain->set_detailObjectDensity(2.5f);
    // After setting 2.5 the native side answers 1 while the property still answers 2.5. The
    // lightmap size below splits the same way, 1024 against 512.
    EXPECT_FLOAT_EQ(ZanthEngine::Terrain::Internal_GetDetailObjectDensity(instance), 1);
    EXPECT_FLOAT_EQ(terrain->get_detailObjectDensity(), 2.5f);
    terrain->set_lightmapSize(512);
    EXPECT_EQ(ZanthEngine::Terrain::Internal_GetLightmapSize(instance), 1024);
    EXPECT_EQ(terrain->get_lightmapSize(), 512);
    // A drifted native value is set back to the field's on read.
    Native(terrain).m_TreeCrossFadeLength = 99;
    // The native value was changed to 99 behind the component's back. The getter answers 5 from
    // the field and writes it back, so the native check has to follow the read.
    EXPECT_FLOAT_EQ(terrain->get_treeCrossFadeLength(), 5);
    EXPECT_FLOAT_EQ(Native(terrain).m_TreeCrossFadeLength, 5);
    TerrainData& data = MakeTerrainData();
    terrain->set_terrainData(Managed(data));
    // Clearing the data natively leaves the managed field alone, so the next read returns the old
    // data and also assigns it to the instance again.
    Native(terrain).SetTerrainData(nullptr);
    EXPECT_EQ(terrain->get_terrainData(), Managed(data));
    EXPECT_EQ(Native(terrain).GetTerrainData(), &data);
}

TEST_F(TerrainScripts, TheActiveTerrainFollowsEnableAndDisable)
{
    TerrainData& data = MakeTerrainData();
    ZanthEngine::Terrain* first = AddTerrain("first", false);
    ZanthEngine::Terrain* second = AddTerrain("second", false);
    // Data is assigned while both are inactive, so enabling finds it and registers each game
    // object as a user of the data.
    first->set_terrainData(Managed(data));
    second->set_terrainData(Managed(data));
    // The order of activation matters: the terrain enabled last becomes the active one, and the
    // list keeps the order in which they were enabled.
    Behaviour(first).GetGameObject().SetActive(true);
    Behaviour(second).GetGameObject().SetActive(true);
    EXPECT_EQ(ZanthEngine::Terrain::get_activeTerrain(), second);
    System::Array* both = ZanthEngine::Terrain::get_activeTerrains();
    ASSERT_EQ(both->get_Length(), 2);
    EXPECT_EQ(both->At<ZanthEngine::Terrain*>(0), first);
    EXPECT_EQ(both->At<ZanthEngine::Terrain*>(1), second);
    EXPECT_TRUE(Managed(data)->HasUser(first->get_gameObject()));

    Behaviour(second).SetEnabled(false);
    // Disabling the active terrain leaves none active. The first terrain stays in the list but is
    // not promoted; it takes the role only when enabled again below.
    EXPECT_EQ(ZanthEngine::Terrain::get_activeTerrain(), nullptr);
    EXPECT_EQ(ZanthEngine::Terrain::get_activeTerrains()->get_Length(), 1);
    EXPECT_FALSE(Managed(data)->HasUser(second->get_gameObject()));
    Behaviour(first).SetEnabled(false);
    EXPECT_EQ(ZanthEngine::Terrain::get_activeTerrains()->get_Length(), 0);
    Behaviour(first).SetEnabled(true);
    EXPECT_EQ(ZanthEngine::Terrain::get_activeTerrain(), first);

    // Destroying the game object unregisters and frees the instance.
    DestroyObjectImmediate(&Behaviour(first).GetGameObject());
    EXPECT_EQ(ZanthEngine::Terrain::get_activeTerrain(), nullptr);
    // The native list is checked as well as the managed property, since a freed instance left in
    // it would be a dangling pointer.
    EXPECT_TRUE(GetTerrainManager()->GetActiveTerrains().empty());
    EXPECT_FALSE(data.HasUser(nullptr));
}

TEST_F(TerrainScripts, EngineMessagesReachTheComponent)
{
    TerrainData& data = MakeTerrainData();
    ZanthEngine::Terrain* terrain = AddTerrain("messaged", false);
    terrain->set_terrainData(Managed(data));
    terrain->set_lightmapIndex(3);
    GameObject& gameObject = Behaviour(terrain).GetGameObject();
    gameObject.SetActive(true);
    MessageData shift;
    shift.SetInt(2);
    // The message carries an offset, not a new index: 3 plus 2 gives 5, and both the field and the
    // instance must move, or the next read would undo the shift.
    gameObject.SendMessageAny(kShiftLightmapIndex, shift);
    EXPECT_EQ(terrain->m_LightmapIndex, 5);
    EXPECT_EQ(Native(terrain).m_LightmapIndex, 5);
    // Only registered users are notified, hence the activation with data above. Flags 1 and 4
    // arrive combined as 5, and the exact comparison also rules out other pending flags.
    data.NotifyUsers(1 | 4);
    EXPECT_EQ(Native(terrain).GetPendingChanges(), 1 | 4);
}

TEST_F(TerrainScripts, NeighboursThatAreGonePassNothing)
{
    ZanthEngine::Terrain* centre = AddTerrain("centre");
    ZanthEngine::Terrain* right = AddTerrain("right");
    ZanthEngine::Terrain* gone = AddTerrain("gone");
    // Only the native side goes away here; the managed component is still referenced and is passed
    // on as a neighbour that is not a null pointer.
    DestroyObjectImmediate(&Behaviour(gone).GetGameObject());
    // The arguments run left, top, right, bottom. The destroyed terrain and a plain null must both
    // end up as a null neighbour, while the live one resolves to its instance.
    centre->SetNeighbors(gone, nullptr, right, nullptr);
    EXPECT_EQ(Native(centre).m_Left, nullptr);
    EXPECT_EQ(Native(centre).m_Top, nullptr);
    EXPECT_EQ(Native(centre).m_Right, &Native(right));
    EXPECT_EQ(Native(centre).m_Bottom, nullptr);
}

TEST_F(TerrainScripts, ReconnectReenablesTerrainsThatLostTheirDataAndDisablesThoseWithout)
{
    TerrainData& data = MakeTerrainData();
    ZanthEngine::Terrain* lost = AddTerrain("lost", false);
    lost->set_terrainData(Managed(data));
    Behaviour(lost).GetGameObject().SetActive(true);
    ZanthEngine::Terrain* bare = AddTerrain("bare");
    // This takes away only the registration with the data. The component stays enabled and its
    // field still names the data, which is what reconnecting works from.
    data.RemoveUser(&Behaviour(lost).GetGameObject());
    ZanthEngine::Terrain::ReconnectTerrainData();
    EXPECT_TRUE(data.HasUser(&Behaviour(lost).GetGameObject()));
    const std::list<TerrainInstance*>& active = GetTerrainManager()->GetActiveTerrains();
    // The terrain without data was added active, yet it must be missing from the list after the
    // reconnect, leaving the other as the single entry.
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active.front(), &Native(lost));
    (void)bare;
}

TEST_F(TerrainScripts, OperationsReachTheTerrainData)
{
    TerrainData& data = MakeTerrainData();
    // A flat field: 16384 is about half the int16_t range, so with a height scale of 100 each
    // sample stands for roughly 50.
    FillHeights(data, 33, Vector3f(1, 100, 1), [](int, int) { return 16384; });
    // The tree added below uses index 0, so one prototype has to exist first.
    data.GetTreeDatabase().GetTreePrototypes().resize(1);
    ZanthEngine::Terrain* terrain = AddTerrain("operated", false);
    terrain->set_terrainData(Managed(data));
    Behaviour(terrain).GetGameObject().GetTransform().SetPosition(Vector3f(10, 2, 0));
    // World x 15 is 5 units into the terrain placed at x 10. The result is 50 and not 52: the
    // terrain's own height of 2 is not added.
    EXPECT_NEAR(terrain->SampleHeight(ZanthEngine::Vector3{15, 0, 3}), 50, 0.01f);
    EXPECT_FLOAT_EQ(terrain->GetPosition().x, 10);

    ZanthEngine::TreeInstance tree{};
    tree.m_Position = ZanthEngine::Vector3{0.5f, 0, 0.5f};
    tree.m_WidthScale = 1;
    tree.m_HeightScale = 2;
    tree.m_Color = ZanthEngine::Color32{255, 0, 0, 255};
    tree.m_Index = 0;
    terrain->AddTreeInstance(tree);
    ASSERT_EQ(data.GetTreeDatabase().GetInstances().size(), 1u);
    EXPECT_FLOAT_EQ(data.GetTreeDatabase().GetInstances()[0].heightScale, 2);
    EXPECT_EQ(data.GetTreeDatabase().GetInstances()[0].color.r, 255);
    // The two coordinates match the tree's x and z, so it lies exactly at the centre of the
    // removal.
    terrain->RemoveTrees(ZanthEngine::Vector2{0.5f, 0.5f}, 0.1f, 0);
    EXPECT_TRUE(data.GetTreeDatabase().GetInstances().empty());
}

TEST_F(TerrainScripts, HasUserOnDestroyedDataRaisesTheNullReference)
{
    TerrainData& data = MakeTerrainData();
    // The wrapper is fetched while the data is alive, because the native reference cannot be used
    // after the destruction below.
    ZanthEngine::TerrainData* managed = Managed(data);
    ZanthEngine::Terrain* terrain = AddTerrain("user");
    EXPECT_FALSE(managed->HasUser(nullptr));
    DestroyObjectImmediate(&data);
    // The managed wrapper outlives its native object, and using it then raises a managed
    // exception, thrown as a pointer. On live data, asking about a null user simply answers false.
    EXPECT_THROW(managed->HasUser(terrain->get_gameObject()), System::Exception*);
}
} // namespace
