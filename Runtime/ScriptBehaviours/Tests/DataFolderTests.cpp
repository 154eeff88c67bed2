/*
 * Writes a small data folder with the engine's own serializer, starts the player from it and
 * checks that scripts, text and scriptable objects arrive intact. SetUp saves the manager context
 * and empties it, builds and writes the objects, destroys them, and then loads the file the way
 * the player does. What the tests find afterwards therefore comes from the file, not from the
 * objects written. TearDown destroys the loaded objects before the persistent manager goes and the
 * saved context returns.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Foundation/Files/File.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/ObjectModel/TextAsset.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/Testing/TestScripts.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
typedef std::vector<std::string> Log;

template<class T>
T* Make()
{
    // The cast relies on kClassID being the id of T itself, as Produce picks the class by id
    // alone.
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// The first object of the class with this name, or null when there is none. Names need not be
// unique, so the tests give each object they look up its own.
Object* FindNamed(int classID, const char* name)
{
    DynamicArray<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(classID, &objects, false);
    for (Object* object : objects)
        if (std::strcmp(object->GetName(), name) == 0)
            return object;
    return nullptr;
}

ScriptAsset* MakeScript(const char* className)
{
    ScriptAsset* script = Make<ScriptAsset>();
    // The class is named by three parts: class name, namespace "Tests" and assembly "Tests.dll".
    script->Init(EngineString(), className, "Tests", "Tests.dll", false);
    script->SetName(className);
    return script;
}

// A data folder whose "mainData" holds the global managers (the script manager naming the engine and
// test assemblies), two script assets, a text asset, three game objects with behaviours of the test
// script LifeCycle (enabled, disabled, on an inactive object) and a scriptable object of Settings.
class DataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartScriptEngineForTests();
        // Saved before the slots are cleared, so that TearDown can give back the context as it
        // was.
        saved = GetManagerContext();
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        // Must come before the load, since the file it writes is the one read below, and after the
        // slots are cleared, so the managers made for writing do not meet the old ones.
        WriteData();
        InitPersistentManager();
        // The load names the file by the relative path "mainData", so the temporary folder has to
        // be the current one.
        SetCurrentDirectory(folder.Path(""));
        InitializeManagerContext();
        // Iterates by reference to change the context itself: a manager class without a record, or
        // with a record of size 0, is marked -1 because this program cannot make one.
        for (int32_t& classID : GetManagerContext().m_ManagerClassIDs)
        {
            const ClassRecord* record = classID >= 0 ? Object::FindClassRecord(classID) : nullptr;
            if (record == nullptr || record->size == 0)
                classID = -1;
        }
        // Making the objects for the file may have logged script calls. Clearing here leaves the
        // calls of the load, which the first test reads.
        ScriptLog().clear();
        // No script manager is left from the writing, so the one used later was loaded.
        ASSERT_EQ(GetScriptClassManagerPtr(), nullptr);
        EngineString error;
        {
            LogCapture quiet;
            // The managers come first, since the behaviours of the level need the script manager
            // to find their classes.
            PlayerLoadGlobalManagers(error, "mainData");
            PlayerLoadFirstLevel();
        }
        ASSERT_TRUE(error.empty()) << error;
        // A fixed step of 1/50 = 0.02 s for each frame, so the results do not depend on how fast
        // the test runs.
        GetTimeManager().SetCaptureFrameRate(50);
    }
    void TearDown() override
    {
        {
            LogCapture quiet;
            // Done while the persistent manager and the loaded context are still in place.
            DestroyAllObjects();
        }
        // Confirms that nothing survives into the next test.
        EXPECT_EQ(Object::FindObjectsOfType(ClassID(Object), nullptr, false), 0);
        CleanupPersistentManager();
        SetCurrentDirectory("");
        // Restored after the loaded managers are destroyed, so the context does not keep pointers
        // to them.
        GetManagerContext() = saved;
        ResetLoadedLevelState(-1);
        ScriptLog().clear();
    }

    void WriteData()
    {
        RegisterDefaultTagsAndLayers();
        SerializedFileWriter mainData;
        BuildSettings* build = Make<BuildSettings>();
        build->levels = {"Assets/Start.scene"};
        ScriptClassManager* scripts = Make<ScriptClassManager>();
        // Both names must be in the list before AwakeFromLoad below, which is what lets the
        // behaviours made further down bind to their classes.
        scripts->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
        scripts->GetAssemblyNames().push_back(EngineString("Tests.dll"));
        {
            // The objects written bind their scripts as they are made.
            LogCapture quiet;
            scripts->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        }
        std::vector<Object*> managers = {Make<PlayerSettings>(), build, Make<TimeManager>(), Make<QualitySettings>(),
                                         Make<DelayedCallManager>(), scripts};
        // Local ids count up in writing order: 1 to 6 for the managers, 7 and 8 for the script
        // assets, 9 for the text, 10 to 18 for the three game objects with three entries each, and
        // 19 for the scriptable object.
        int32_t localID = 1;
        for (Object* manager : managers)
            mainData.AddObject(localID++, *manager);
        ScriptAsset* lifeCycle = MakeScript("LifeCycle");
        ScriptAsset* settings = MakeScript("Settings");
        scripts->RegisterScript(lifeCycle);
        scripts->RegisterScript(settings);
        mainData.AddObject(localID++, *lifeCycle);
        mainData.AddObject(localID++, *settings);
        TextAsset* text = Make<TextAsset>();
        text->SetName("Catalogue");
        // The explicit length keeps the text beyond the zero: 12 characters of JSON, the zero
        // itself and the 6 of "hidden" make 19.
        text->SetScriptText(EngineString("{\"levels\":3}\0hidden", 19));
        text->SetPathName(EngineString("Assets/Catalogue.json"));
        mainData.AddObject(localID++, *text);

        std::vector<GameObject*> objects;
        for (const char* name : {"Hero", "Resting", "Sleeper"})
        {
            GameObject& object = CreateGameObject(name, "Transform", nullptr);
            ScriptBehaviour* behaviour = Make<ScriptBehaviour>();
            // Set before the behaviour is added, so it already knows its class when it joins the
            // game object.
            behaviour->SetScript(PPtr<ScriptAsset>(lifeCycle));
            object.AddComponentInternal(behaviour);
            if (std::strcmp(name, "Resting") == 0)
                behaviour->SetEnabled(false);
            if (std::strcmp(name, "Sleeper") == 0)
                object.SetActive(false);
            // A game object, its transform and its behaviour are separate entries in the file, so
            // each needs an id of its own.
            mainData.AddObject(localID++, object);
            mainData.AddObject(localID++, object.GetTransform());
            mainData.AddObject(localID++, *behaviour);
            objects.push_back(&object);
        }
        // Never added to a game object, which makes this behaviour a scriptable object.
        ScriptBehaviour* tuning = Make<ScriptBehaviour>();
        tuning->SetScript(PPtr<ScriptAsset>(settings));
        tuning->SetName("Tuning");
        mainData.AddObject(localID++, *tuning);
        ASSERT_TRUE(mainData.WriteToFile(folder.Path("mainData").c_str()));

        LogCapture quiet;
        // Destroying a game object takes its components along; the call below removes what stands
        // alone, such as managers and assets.
        for (GameObject* object : objects)
            DestroyObjectImmediate(object);
        DestroyAllObjects();
    }

    TemporaryFolder folder;
    ManagerContext saved;
};

TEST_F(DataFolderTest, BehavioursReadFromTheFileLiveThroughTheirLifeCycle)
{
    // Both calls came during the load, as no frame has run yet. A disabled behaviour gets Awake
    // without OnEnable, and one on an inactive object gets neither.
    EXPECT_EQ(ScriptLogOf("Hero"), (Log{"Hero:Awake", "Hero:OnEnable"}));
    EXPECT_EQ(ScriptLogOf("Resting"), (Log{"Resting:Awake"}));
    EXPECT_TRUE(ScriptLogOf("Sleeper").empty());
    ScriptLog().clear();
    PlayerLoop(true, true);
    PlayerLoop(true, true);
    Log hero = ScriptLogOf("Hero");
    // Just the first two entries are compared, because Start has to precede the first fixed step
    // whatever follows. The counts below cover the two loops.
    EXPECT_EQ(Log(hero.begin(), hero.begin() + 2), (Log{"Hero:Start", "Hero:FixedUpdate"}));
    EXPECT_EQ(std::count(hero.begin(), hero.end(), "Hero:Update"), 2);
    EXPECT_EQ(std::count(hero.begin(), hero.end(), "Hero:LateUpdate"), 2);
    EXPECT_TRUE(ScriptLogOf("Resting").empty());

    // The search also finds objects that are inactive.
    GameObject* sleeper = static_cast<GameObject*>(FindNamed(ClassID(GameObject), "Sleeper"));
    ASSERT_NE(sleeper, nullptr);
    ScriptBehaviour* behaviour = sleeper->QueryComponent<ScriptBehaviour>();
    ASSERT_NE(behaviour, nullptr);
    // The managed instance exists and has its class although Awake has not run.
    EXPECT_EQ(ScriptingObjectGetClass(behaviour->GetInstance()), Script::ClassOf<Tests::LifeCycle>());
    EXPECT_EQ(static_cast<ScriptAsset*>(behaviour->GetScript())->GetCache(), behaviour->GetCache());
    sleeper->SetActive(true);
    // Activation makes both calls inside SetActive, without waiting for a frame.
    EXPECT_EQ(ScriptLogOf("Sleeper"), (Log{"Sleeper:Awake", "Sleeper:OnEnable"}));
}

TEST_F(DataFolderTest, TheTextAssetReachesScriptsUpToItsFirstZero)
{
    TextAsset* text = static_cast<TextAsset*>(FindNamed(ClassID(TextAsset), "Catalogue"));
    ASSERT_NE(text, nullptr);
    // The native side keeps the full 19 bytes. Scripts see the 12 characters before the zero
    // through get_text, while get_bytes returns the full 19.
    EXPECT_EQ(text->GetScript().size(), 19u);
    EXPECT_EQ(text->GetPathName(), "Assets/Catalogue.json");
    auto* wrapper = reinterpret_cast<ZanthEngine::TextAsset*>(ObjectToScriptingObject(text));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(Script::ToUTF8(wrapper->get_text()), "{\"levels\":3}");
    EXPECT_EQ(Script::ToUTF8(wrapper->get_text()), Script::ToUTF8(wrapper->get_text()));
    EXPECT_EQ(wrapper->get_bytes()->get_Length(), 19);
}

TEST_F(DataFolderTest, ScriptableObjectsComeFromTheFileAndFromCode)
{
    ScriptBehaviour* tuning = static_cast<ScriptBehaviour*>(FindNamed(ClassID(ScriptBehaviour), "Tuning"));
    ASSERT_NE(tuning, nullptr);
    EXPECT_EQ(tuning->GetScriptKind(), 1);
    EXPECT_EQ(tuning->GetGameObjectPtr(), nullptr);
    auto* loaded = reinterpret_cast<Tests::Settings*>(tuning->GetInstance());
    ASSERT_NE(loaded, nullptr);

    ScriptLog().clear();
    LogCapture capture;
    ZanthEngine::ScriptableObject* made = ZanthEngine::ScriptableObject::CreateInstance(Script::NewString("Settings"));
    ASSERT_NE(made, nullptr);
    EXPECT_LT(made->GetInstanceID(), 0);
    // Both calls are made before CreateInstance returns.
    EXPECT_EQ(ScriptLog(), (Log{"Settings:Awake", "Settings:OnEnable"}));
    // Fails because LifeCycle exists but is not a scriptable object; "Nothing" below fails because
    // no script has that name. Each logs its own message.
    EXPECT_EQ(ZanthEngine::ScriptableObject::CreateInstance(Script::NewString("LifeCycle")), nullptr);
    EXPECT_EQ(ZanthEngine::ScriptableObject::CreateInstance(Script::NewString("Nothing")), nullptr);
    // A null type gives null without a message, so it adds nothing to the count of 3 checked
    // below.
    EXPECT_EQ(ZanthEngine::ScriptableObject::CreateInstanceFromType(nullptr), nullptr);

    Tests::Settings* constructed = Script::New<Tests::Settings>();
    ScriptingExceptionPtr exception = nullptr;
    // Runs the constructor as managed new would, with a raised exception handed back through the
    // pointer instead of thrown.
    ScriptingObjectInitialize(constructed, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_LT(constructed->GetInstanceID(), 0) << "made with new, it works all the same";
    // Two refused names and the warning about new. An assertion rather than an expectation, as the
    // entries are indexed next.
    ASSERT_EQ(capture.Count(), 3u);
    EXPECT_EQ(capture.Entries()[0].message,
              "Instance of LifeCycle couldn't be created. The the script class needs to derive from ScriptableObject.");
    EXPECT_EQ(capture.Entries()[1].message, "Instance of Nothing couldn't be created because there is no script with that name.");
    EXPECT_EQ(capture.Entries()[2].message,
              "Tests.Settings must be instantiated using the ScriptableObject.CreateInstance method instead of new Settings.");
    EXPECT_EQ(capture.Entries()[2].type, kLogTypeWarning);
}
} // namespace
