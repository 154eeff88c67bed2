/*
 * Writes script behaviours into data files, loads those files through the player's own startup and
 * level loading, and checks that the scripts wake with the values that were written. The script
 * classes are declared as plain structs and registered with the script runtime, so a test can fill
 * an instance directly and read it back after loading. Before each fixture test the files are
 * written, the objects used for writing are destroyed, and the player starts from the files. What
 * the scripts see comes back through the script log, which the tests compare line by line. The
 * last test needs no files and checks which classes are refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Registration.h"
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
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/PreloadOperations.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/Testing/TestScripts.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Vectors.h"
#include "Tools/DataBuilder/ScriptBehaviourWriter.h"

namespace WriterTests
{
// Held by Walker through a reference, to cover an object nested in a behaviour's fields.
struct Leg : System::Object
{
    int32_t m_Count;
    System::String* m_Label;
};

// Logs what its fields hold when it wakes and starts.
struct Walker : ZanthEngine::ScriptBehaviour
{
    float m_Speed;
    int32_t m_Steps;
    System::String* m_Label;
    ZanthEngine::Vector3 m_Direction;
    ZanthEngine::GameObject* m_Target;
    System::Array* m_Path;
    Leg* m_Leg;
    int32_t m_Hidden; // private without the serialize attribute: never stored

    // Puts the fields into one line that the tests compare whole. Null references are allowed for,
    // as a field may have been left unset: a null target prints as "null", a null path prints
    // nothing after "path=", and a null leg drops its part altogether.
    std::string Describe()
    {
        // Scaling by ten keeps one decimal in an integer, so 2.5 prints as 25 and 0.5 as 5. The
        // direction is cut to whole numbers.
        std::string text = "speed=" + std::to_string(int(m_Speed * 10)) + " steps=" + std::to_string(m_Steps) +
                           " label=" + Script::ToUTF8(m_Label).c_str() + " direction=" +
                           std::to_string(int(m_Direction.x)) + "," + std::to_string(int(m_Direction.y)) + "," +
                           std::to_string(int(m_Direction.z));
        ::Object* target = ScriptingObjectToObject(m_Target);
        text += std::string(" target=") + (target != nullptr ? target->GetName() : "null") + " path=";
        for (int32_t i = 0; m_Path != nullptr && i < m_Path->get_Length(); ++i)
            text += (i > 0 ? "," : "") + std::to_string(m_Path->At<int32_t>(i));
        if (m_Leg != nullptr)
            text += " leg=" + std::to_string(m_Leg->m_Count) + "/" + Script::ToUTF8(m_Leg->m_Label).c_str();
        return text + " hidden=" + std::to_string(m_Hidden);
    }
    void Awake() { Tests::LogFor(this, ("Awake " + Describe()).c_str()); }
    void Start() { Tests::LogFor(this, ("Start " + Describe()).c_str()); }
};

// Derives from ScriptBehaviour just as Walker does, so its assembly is what sets it apart when it
// is refused.
struct Stray : ZanthEngine::ScriptBehaviour
{
};

void RegisterWriterTestScripts()
{
    // The initializer of a static local runs once per process, so each test may call this function
    // without registering the classes again.
    static const bool registered = [] {
        using Script::ClassBuilder;
        Script::Image* image = Tests::GetTestImage();
        Script::RegisterClass<Leg>(image, [](ClassBuilder<Leg>& c) {
            c.Name("WriterTests", "Leg").Serializable();
            ZANTH_FIELD(m_Count);
            ZANTH_FIELD(m_Label);
        });
        Script::RegisterClass<Walker>(image, [](ClassBuilder<Walker>& c) {
            c.Name("WriterTests", "Walker").Parent<ZanthEngine::ScriptBehaviour>();
            ZANTH_FIELD(m_Speed);
            ZANTH_FIELD(m_Steps);
            ZANTH_FIELD(m_Label);
            ZANTH_FIELD(m_Direction);
            ZANTH_FIELD(m_Target);
            c.ArrayField<int32_t>("m_Path", &Walker::m_Path);
            ZANTH_FIELD(m_Leg);
            // Registered as private, unlike the fields above. SetWalker puts 99 in it and the
            // loaded object must show 0.
            ZANTH_PRIVATE_FIELD(m_Hidden);
            ZANTH_METHOD(Awake);
            ZANTH_METHOD(Start);
        });
        return true;
    }();
    (void)registered;
}

// The cast is unchecked: it relies on T::kClassID being the ID of T itself.
template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Returns the first object with that name, or null when there is none; the tests use the null
// result to show that a level is gone.
GameObject* FindGameObject(const char* name)
{
    DynamicArray<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID(GameObject), &objects, false);
    for (Object* object : objects)
        if (std::strcmp(object->GetName(), name) == 0)
            return static_cast<GameObject*>(object);
    return nullptr;
}

// Uses up two IDs, the first for the game object and the next for its transform, and leaves
// localID at the next free one. Starting from 8, "Exit" gets 8 and 9 and the caller goes on with
// 10.
GameObject& AddGameObject(SerializedFileWriter& writer, int32_t& localID, const char* name)
{
    GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
    writer.AddObject(localID++, gameObject);
    writer.AddObject(localID++, gameObject.GetTransform());
    return gameObject;
}

// The instance must be a Walker, as the cast does not check it. Steps, direction, leg and the
// hidden value are the same for every caller, so the expected strings of both levels share those
// parts.
void SetWalker(ScriptingObjectPtr instance, float speed, const char* label, GameObject* target, std::vector<int32_t> path)
{
    Walker& walker = *reinterpret_cast<Walker*>(instance);
    walker.m_Speed = speed;
    walker.m_Steps = 7;
    walker.m_Label = Script::NewString(label);
    walker.m_Direction = {1, 0, -1};
    walker.m_Target = target != nullptr ? reinterpret_cast<ZanthEngine::GameObject*>(ObjectToScriptingObject(target))
                                        : nullptr;
    // An empty path still makes an array, of length zero, which Describe prints like a null one.
    walker.m_Path = Script::NewArray<int32_t>(int32_t(path.size()));
    for (size_t i = 0; i < path.size(); ++i)
        walker.m_Path->At<int32_t>(int32_t(i)) = path[i];
    walker.m_Leg = Script::New<Leg>();
    walker.m_Leg->m_Count = 2;
    walker.m_Leg->m_Label = Script::NewString("deep");
    walker.m_Hidden = 99;
}

// "mainData": the managers (the script manager with the engine and test assemblies), the script
// asset of Walker, level 0 with a walker aimed at "Exit" and a disabled one; "level0": level 1 with
// a walker whose script asset is the one in "mainData".
class ScriptBehaviourWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartScriptEngineForTests();
        RegisterWriterTestScripts();
        saved = GetManagerContext();
        // The managers made by WriteData and by loading must not mix with those already in place,
        // so every slot is emptied once the context has been saved.
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        WriteData();
        InitPersistentManager();
        // The data files are opened by bare names such as "mainData", so the folder must be
        // current before loading starts.
        SetCurrentDirectory(folder.Path(""));
        InitializeManagerContext();
        // Entries whose class has no record, or a record of size zero, are set to -1 before the
        // global managers are loaded. Entries that are already negative end up as -1 too.
        for (int32_t& classID : GetManagerContext().m_ManagerClassIDs)
        {
            const ClassRecord* record = classID >= 0 ? Object::FindClassRecord(classID) : nullptr;
            if (record == nullptr || record->size == 0)
                classID = -1;
        }
        // Drops what was logged during writing, so that the tests see only lines from loading.
        ScriptLog().clear();
        EngineString error;
        {
            LogCapture quiet;
            PlayerLoadGlobalManagers(error, "mainData");
            PlayerLoadFirstLevel();
        }
        ASSERT_TRUE(error.empty()) << error;
        GetTimeManager().SetCaptureFrameRate(50);
    }
    // Objects go first, and the count must then be zero, so that nothing leaks into the next test.
    // The saved managers return only after that, out of reach of DestroyAllObjects.
    void TearDown() override
    {
        {
            LogCapture quiet;
            CleanupPreloadManager();
            DestroyAllObjects();
        }
        EXPECT_EQ(Object::FindObjectsOfType(ClassID(Object), nullptr, false), 0);
        CleanupPersistentManager();
        SetCurrentDirectory("");
        GetManagerContext() = saved;
        ResetLoadedLevelState(-1);
        ScriptLog().clear();
    }

    // Returns void because the ASSERT macros leave the function with a plain return.
    void WriteData()
    {
        RegisterDefaultTagsAndLayers();
        SerializedFileWriter mainData, level1, shared0, shared1;
        BuildSettings* build = Make<BuildSettings>();
        build->levels = {"Assets/Start.scene", "Assets/Second.scene"};
        ScriptClassManager* scripts = Make<ScriptClassManager>();
        // AddScriptAsset refuses a class whose assembly the script manager lacks, so the names are
        // set and the manager is woken before the first script asset is added.
        scripts->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
        scripts->GetAssemblyNames().push_back(EngineString("Tests.dll"));
        {
            LogCapture quiet;
            scripts->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        }
        // The six managers take IDs 1 to 6 and the script asset 7. "Exit" follows with 8 and 9,
        // "Walker" with 10 to 12 and "Resting" with 13 to 15, the last ID of the latter two being
        // the behaviour.
        int32_t localID = 1;
        for (Object* manager : std::initializer_list<Object*>{Make<PlayerSettings>(), build, Make<TimeManager>(),
                                                              Make<QualitySettings>(), Make<DelayedCallManager>(), scripts})
            mainData.AddObject(localID++, *manager);
        const int32_t scriptID = localID++;
        ScriptAsset* script = AddScriptAsset(mainData, scriptID, Script::ClassOf<Walker>());
        ASSERT_NE(script, nullptr);

        GameObject& exit = AddGameObject(mainData, localID, "Exit");
        GameObject& walker = AddGameObject(mainData, localID, "Walker");
        ASSERT_NE(AddScriptBehaviour(mainData, localID++, walker, *script,
                                     [&](ScriptingObjectPtr instance) { SetWalker(instance, 2.5f, "north", &exit, {3, 1, 4}); }),
                  nullptr);
        GameObject& resting = AddGameObject(mainData, localID, "Resting");
        // No function fills this instance, so its fields keep their defaults.
        ScriptBehaviour* disabled = AddScriptBehaviour(mainData, localID++, resting, *script);
        ASSERT_NE(disabled, nullptr);
        disabled->SetEnabled(false);

        // IDs count per file, so the level starts again at 1. The mapping ties the script asset to
        // object 7 of "mainData", and the behaviour of "Second" refers to it there without the
        // asset being added to this file.
        localID = 1;
        int32_t mainFile = level1.AddExternalReference("mainData");
        level1.MapInstanceID(script->GetInstanceID(), mainFile, scriptID);
        GameObject& second = AddGameObject(level1, localID, "Second");
        ASSERT_NE(AddScriptBehaviour(level1, localID++, second, *script,
                                     [&](ScriptingObjectPtr instance) { SetWalker(instance, 0.5f, "south", nullptr, {}); }),
                  nullptr);
        shared0.AddObject(1, *Make<PreloadData>());
        shared1.AddObject(1, *Make<PreloadData>());

        ASSERT_TRUE(mainData.WriteToFile(folder.Path("mainData").c_str()));
        // Level 0 lives in "mainData", so the file "level0" holds the level with index 1.
        ASSERT_TRUE(level1.WriteToFile(folder.Path("level0").c_str()));
        ASSERT_TRUE(shared0.WriteToFile(folder.Path("sharedassets0.assets").c_str()));
        ASSERT_TRUE(shared1.WriteToFile(folder.Path("sharedassets1.assets").c_str()));

        // The originals are destroyed once the files are written, so whatever a test finds later
        // was loaded.
        LogCapture quiet;
        for (GameObject* object : {&exit, &walker, &resting, &second})
            DestroyObjectImmediate(object);
        DestroyAllObjects();
    }

    TemporaryFolder folder;
    ManagerContext saved;
};

typedef std::vector<std::string> Log;

TEST_F(ScriptBehaviourWriterTest, TheLoadedBehavioursWakeAndStartWithTheWrittenValues)
{
    const std::string values = "speed=25 steps=7 label=north direction=1,0,-1 target=Exit path=3,1,4 leg=2/deep hidden=0";
    EXPECT_EQ(ScriptLogOf("Walker"), (Log{"Walker:Awake " + values}));
    // The leg was never set, yet it loads as an object with default values, "leg=0/", and not as
    // null.
    EXPECT_EQ(ScriptLogOf("Resting"), (Log{"Resting:Awake speed=0 steps=0 label= direction=0,0,0 target=null path= "
                                           "leg=0/ hidden=0"}));
    // Awake ran during SetUp. Clearing the log here leaves only what the first loop adds, which is
    // Start for "Walker" and nothing for the disabled "Resting".
    ScriptLog().clear();
    PlayerLoop(true, true);
    EXPECT_EQ(ScriptLogOf("Walker"), (Log{"Walker:Start " + values}));
    EXPECT_TRUE(ScriptLogOf("Resting").empty());

    GameObject* walker = FindGameObject("Walker");
    ASSERT_NE(walker, nullptr);
    ScriptBehaviour* behaviour = walker->QueryComponent<ScriptBehaviour>();
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(behaviour->GetInstance()), Script::ClassOf<Walker>());
    auto* fields = reinterpret_cast<Walker*>(behaviour->GetInstance());
    EXPECT_EQ(fields->m_Speed, 2.5f);
    // Compares the object itself, where the log could only show that the name matches.
    EXPECT_EQ(ScriptingObjectToObject(fields->m_Target), FindGameObject("Exit"));
    EXPECT_EQ(ScriptingObjectGetClass(fields->m_Leg), Script::ClassOf<Leg>());
}

TEST_F(ScriptBehaviourWriterTest, ALevelFileUsesTheScriptAssetOfMainData)
{
    // The load is finished inside the following PlayerLoop, and the operation is held until that
    // returns.
    PreloadLevelOperation* operation = LoadLevelAsync("", 1, false, true);
    ASSERT_NE(operation, nullptr);
    ScriptLog().clear();
    PlayerLoop(true, true);
    operation->Release();
    ASSERT_EQ(GetLoadedLevel(), 1);
    EXPECT_EQ(FindGameObject("Walker"), nullptr);
    const std::string values = "speed=5 steps=7 label=south direction=1,0,-1 target=null path= leg=2/deep hidden=0";
    Log second = ScriptLogOf("Second");
    // Guards the index below. Only the first line is compared, so further lines from the same loop
    // do not matter.
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second[0], "Second:Awake " + values);
}

TEST(ScriptBehaviourWriter, AClassOutsideTheManagersAssembliesIsRefused)
{
    StartScriptEngineForTests();
    RegisterWriterTestScripts();
    ScriptWorld world; // a manager with the engine and test assemblies only
    SerializedFileWriter writer;
    Script::Image* other = Script::CreateImage("WriterTestsOther.dll");
    static Script::Class* stray = Script::RegisterClass<Stray>(other, [](Script::ClassBuilder<Stray>& c) {
        c.Name("WriterTests", "Stray").Parent<ZanthEngine::ScriptBehaviour>();
    });
    LogCapture log;
    EXPECT_EQ(AddScriptAsset(writer, 1, stray), nullptr);
    EXPECT_EQ(AddScriptAsset(writer, 1, nullptr), nullptr);
    // One message is for the class from the other image and one for the null class, which is
    // refused in the same way.
    EXPECT_EQ(log.CountContaining("is in no assembly of the script manager"), 2u);
}
} // namespace WriterTests
