/*
 * Drives the script-facing resource, asset bundle, scriptable object, attribute, component and
 * coroutine calls against real engine objects, and compares results, raised exceptions and log
 * messages. The fixture registers a small tree of marker classes once and keeps the instance IDs
 * of what a test makes, so that teardown can destroy what is left. Asynchronous operations go
 * through one path: a coroutine yields the operation, the preload manager is made to finish it,
 * and further frames resume the coroutine, which reports through the shared script log. Wrapper
 * classes and engine classes often share a name, so a leading :: marks the engine's.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/TextAsset.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/ScriptBehaviours/ResourceBindings.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/Testing/TestScripts.h"
#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/Streaming/WebStreamLoader.h"
#include "Runtime/Streaming/WebStreamWriter.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/Resources.h"

// Inside the engine API's namespace: its names win over the engine's own.
namespace ZanthEngine
{
namespace
{
// Turns a raised script exception into "Class: message", so one string comparison checks both. An
// empty result means that the call returned normally. Only script exception pointers are caught; a
// C++ exception of another type passes through and fails the test.
template<class F>
std::string ResourceApiRaised(F call)
{
    try
    {
        call();
    }
    catch (System::Exception* exception)
    {
        return std::string(exception->klass->name) + ": " + Script::ToUTF8(exception->get_Message()).c_str();
    }
    return "";
}

System::String* ResourceApiString(const char* text)
{
    return Script::NewString(text);
}

// Waits for the operation in s_Wait and logs its progress before and after.
struct Waiter : ScriptBehaviour
{
    // Static because the runtime creates the script instance, which leaves no way to hand it an
    // argument. It must be set before the frame in which Start runs.
    static AsyncOperation* s_Wait;
    Script::Generator Start()
    {
        // The local lives in the coroutine's frame, so the check after the yield looks at the same
        // operation even if s_Wait has changed by then.
        AsyncOperation* operation = s_Wait;
        ScriptLog().push_back(operation->get_isDone() ? "done before" : "waiting");
        co_yield operation;
        // Both conditions must hold: an operation that is done but whose progress is not exactly 1
        // is logged as "resumed early" too.
        ScriptLog().push_back(operation->get_isDone() && operation->get_progress() == 1.0f ? "resumed done" : "resumed early");
    }
};
AsyncOperation* Waiter::s_Wait = nullptr;

// Marker attributes on a small class tree below ScriptBehaviour.
struct Single : ScriptBehaviour {};
struct Twice : Single {};
struct Plain : ScriptBehaviour {};
struct Editor : Plain {};
// Requires a script that has an asset and one that has none.
struct Needy : ScriptBehaviour {};
struct Unlisted : ScriptBehaviour {};

// The static local runs the lambda on the first call only, so each test's SetUp can call this
// while the classes are registered once per process. Parents come before the classes derived from
// them, and Plain and Unlisted come before Needy, whose attribute names them.
void RegisterClassesOnce()
{
    static const bool done = [] {
        Script::Image* image = Tests::GetTestImage();
        Script::RegisterClass<Waiter>(image, [](Script::ClassBuilder<Waiter>& c) {
            c.Name("Tests", "Waiter").Parent<ScriptBehaviour>();
            ZANTH_METHOD(Start);
        });
        System::Type* transform = Script::TypeOf<Transform>();
        Script::RegisterClass<Single>(image, [](Script::ClassBuilder<Single>& c) {
            c.Name("Tests", "Single").Parent<ScriptBehaviour>();
            c.Attribute(RequireComponent::New(Script::TypeOf<Transform>()));
            c.Attribute(Script::New<DisallowMultipleComponent>());
        });
        Script::RegisterClass<Twice>(image, [](Script::ClassBuilder<Twice>& c) {
            c.Name("Tests", "Twice").Parent<Single>();
            // Behaviour stands before Transform on purpose: the attribute query test checks that
            // the types come back in this order. Transform is also required by the parent Single,
            // which produces the duplicate that test expects.
            c.Attribute(RequireComponent::New(Script::TypeOf<Behaviour>(), Script::TypeOf<Transform>()));
            c.Attribute(Script::New<DisallowMultipleComponent>());
        });
        Script::RegisterClass<Plain>(image, [](Script::ClassBuilder<Plain>& c) { c.Name("Tests", "Plain").Parent<ScriptBehaviour>(); });
        Script::RegisterClass<Editor>(image, [](Script::ClassBuilder<Editor>& c) {
            c.Name("Tests", "Editor").Parent<Plain>();
            c.Attribute(Script::New<ExecuteInEditMode>());
            c.Attribute(RequireComponent::New(Script::TypeOf<Transform>()));
        });
        Script::RegisterClass<Unlisted>(image, [](Script::ClassBuilder<Unlisted>& c) { c.Name("Tests", "Unlisted").Parent<ScriptBehaviour>(); });
        Script::RegisterClass<Needy>(image, [](Script::ClassBuilder<Needy>& c) {
            c.Name("Tests", "Needy").Parent<ScriptBehaviour>();
            // Plain gets a script asset in the component test and Unlisted does not, so this one
            // attribute covers both a requirement that can be met and one that is skipped.
            c.Attribute(RequireComponent::New(Script::TypeOf<Plain>(), Script::TypeOf<Unlisted>()));
        });
        (void)transform;
        return true;
    }();
    (void)done;
}

class ResourceApiTest : public ::testing::Test
{
protected:
    ScriptWorld world;
    // Holds instance IDs instead of pointers, because a test may destroy an object itself. A stale
    // ID is simply not found in teardown, where a stale pointer would be destroyed twice.
    std::vector<int> made;

    void SetUp() override { RegisterClassesOnce(); }
    // Runs while the world member is still alive, since members are destroyed after TearDown.
    // Clearing s_Wait keeps a finished test's operation from reaching the next one.
    void TearDown() override
    {
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
        Waiter::s_Wait = nullptr;
    }
    template<class T>
    T* Make(int classID)
    {
        // The cast is unchecked, so the class ID passed in has to belong to T.
        T* object = static_cast<T*>(::Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        made.push_back(object->GetInstanceID());
        return object;
    }
    // A coroutine yields the operation in the first frame; the preload manager then finishes it (no
    // waiting on the clock) and the frames after resume the coroutine.
    void Wait(AsyncOperation* operation, int frames)
    {
        // Set before the object exists, because Start reads it in the first frame.
        Waiter::s_Wait = operation;
        ::GameObject& holder = world.MakeObject("waiter", Script::ClassOf<Waiter>());
        made.push_back(holder.GetInstanceID());
        // This frame brings the coroutine to its yield. The loop below starts at 1 to count it:
        // with frames = 3, one frame runs before the operation is finished and two after.
        world.Frame();
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        for (int i = 1; i < frames; ++i)
            world.Frame();
    }
};

TEST_F(ResourceApiTest, LoadIgnoresCaseAndFindsComponentsOfStoredGameObjects)
{
    ResourceManager* resources = Make<ResourceManager>(ClassID(ResourceManager));
    // The context now points at an object that teardown will destroy, which is why the end of the
    // test sets the slot back to null first.
    SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
    ::TextAsset* text = Make<::TextAsset>(ClassID(TextAsset));
    // The explicit length keeps the embedded zero: 5 letters, the zero and 4 letters make 10. The
    // script-side text stops at the zero and gives "blade".
    text->SetText(EngineString("blade\0tail", 10));
    ::GameObject& sword = CreateGameObject("Sword", "Transform", nullptr);
    made.push_back(sword.GetInstanceID());
    world.AddScript(sword, Script::ClassOf<Tests::LifeCycle>());
    // Two entries share one path, so the requested type decides between them: TextAsset gets the
    // text and GameObject gets the sword.
    resources->m_Container.emplace("items/sword", PPtr<::Object>(text));
    resources->m_Container.emplace("items/sword", PPtr<::Object>(&sword));

    TextAsset* loaded = Resources::Load<TextAsset>(ResourceApiString("Items/SWORD"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded, Resources::Load<TextAsset>(ResourceApiString("items/sword")));
    EXPECT_EQ(Script::ToUTF8(loaded->get_text()), "blade") << "the text ends at its first zero";
    EXPECT_EQ(ScriptingObjectToObject(Resources::Load<GameObject>(ResourceApiString("items/sword"))), &sword) << "the first match wins";
    // The script component has no entry of its own. It is reached through the game object stored
    // under the path, and so is the Transform below.
    Tests::LifeCycle* script = Resources::Load<Tests::LifeCycle>(ResourceApiString("ITEMS/sword"));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->get_gameObject(), Resources::Load<GameObject>(ResourceApiString("items/sword")));
    EXPECT_EQ(Resources::Load<Transform>(ResourceApiString("items/sword")), script->get_transform());
    // Neither entry is of this type or carries such a component, so the result is null. An unknown
    // path gives null as well, while a null type raises.
    EXPECT_EQ(Resources::Load<Tests::Settings>(ResourceApiString("items/sword")), nullptr);
    EXPECT_EQ(Resources::Load(ResourceApiString("items/shield")), nullptr);
    EXPECT_EQ(ResourceApiRaised([] { Resources::Load(ResourceApiString("items/sword"), nullptr); }), "NullReferenceException: (null)");
    EXPECT_EQ(ResourceApiRaised([] { Resources::GetBuiltinResource(Script::TypeOf<TextAsset>(), ResourceApiString("")); }),
              "ArgumentException: Invalid path");
    SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
}

TEST_F(ResourceApiTest, AYieldedOperationResumesItsCoroutineWhenDone)
{
    AsyncOperation* unload = Resources::UnloadUnusedAssets();
    ASSERT_NE(unload, nullptr);
    Wait(unload, 3);
    // Whether the unload has already finished when Start runs is left open, so either first entry
    // is accepted. The resume entry must appear exactly once.
    EXPECT_EQ(ScriptLogOf("waiting").size() + ScriptLogOf("done before").size() > 0, true);
    EXPECT_EQ(std::count(ScriptLog().begin(), ScriptLog().end(), "resumed done"), 1);
    EXPECT_TRUE(unload->get_isDone());
    // The first call gives up the native operation behind the wrapper; a second one finds no
    // reference and raises instead of releasing twice.
    unload->InternalDestroy();
    EXPECT_EQ(ResourceApiRaised([&] { unload->InternalDestroy(); }), "NullReferenceException: GetRef") << "released once only";
}

TEST_F(ResourceApiTest, ABundleFromAWrittenContainerIsCreatedByItsRequestAndServesItsAssets)
{
    // Another test may have left a persistent manager running. Only one that was created here is
    // cleaned up at the end.
    bool ownPersistentManager = GetPersistentManagerPtr() == nullptr;
    if (ownPersistentManager)
        InitPersistentManager();
    // Declared outside the block so that the bytes outlive the objects they were written from.
    // Those originals are destroyed before loading, so whatever the request returns must have come
    // out of the stream.
    std::vector<uint8_t> file;
    {
        ::AssetBundle* bundle = static_cast<::AssetBundle*>(
            ::Object::Produce(ClassID(AssetBundle), 0, kMemBaseObject, kCreateObjectDefault));
        ::TextAsset* note = static_cast<::TextAsset*>(::Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault));
        note->SetText(EngineString("hello bundle"));
        bundle->m_Container.emplace("notes/hello", AssetInfo{0, 0, PPtr<::Object>(note)});
        SerializedFileWriter writer;
        // The bundle is written under ID 1 and the note it refers to under ID 2, so the container
        // entry can be resolved within the same file.
        writer.AddObject(1, *bundle);
        writer.AddObject(2, *note);
        DynamicArray<uint8_t> bytes(kMemDefault);
        writer.WriteToMemory(bytes);
        file.assign(bytes.begin(), bytes.end());
        ::Object::DestroyObject(note);
        ::Object::DestroyObject(bundle);
    }
    // The source entry only points into the vector, so file has to stay unchanged until the
    // container is written.
    WebStreamSourceFile source{"CAB-notes", file.data(), file.size()};
    DynamicArray<uint8_t> container(kMemDefault);
    ASSERT_TRUE(WriteWebStream(&source, 1, WebStreamWriteSettings{}, container));
    WebStreamLoader* loader = WebStreamLoader::Create(nullptr, 0, 0);
    // This reference is paired with the Release near the end and keeps the loader alive while the
    // bundle and its assets are in use.
    loader->Retain();
    // The whole container goes in with one call, and the last argument says that no more bytes
    // follow.
    loader->Feed(container.data(), container.size(), true);
    loader->CompleteSynchronously();

    AssetBundleCreateRequest* request =
        reinterpret_cast<AssetBundleCreateRequest*>(CreateAssetBundleCreateRequest(*loader));
    ASSERT_NE(request, nullptr);
    Wait(request, 4);
    EXPECT_EQ(std::count(ScriptLog().begin(), ScriptLog().end(), "resumed done"), 1);
    ZanthEngine::AssetBundle* bundle = request->get_assetBundle();
    ASSERT_NE(bundle, nullptr);
    // The bundle is also destroyed explicitly below. Its ID then matches no object and teardown
    // passes over it.
    made.push_back(bundle->GetInstanceID());
    TextAsset* note = Script::Cast<TextAsset>(bundle->Load(ResourceApiString("Notes/Hello"), Script::TypeOf<TextAsset>()));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(Script::ToUTF8(note->get_text()), "hello bundle");
    // The path exists but its asset is not a GameObject, so the result is null. Passing no type at
    // all raises, as it does for Resources::Load.
    EXPECT_EQ(bundle->Load(ResourceApiString("notes/hello"), Script::TypeOf<GameObject>()), nullptr);
    EXPECT_EQ(ResourceApiRaised([&] { bundle->Load(ResourceApiString("notes/hello"), nullptr); }), "NullReferenceException: (null)");
    request->DisableCompatibilityChecks();
    request->InternalDestroy();

    // A request a script made with new has no operation behind it.
    AssetBundleCreateRequest* empty = Script::New<AssetBundleCreateRequest>();
    EXPECT_EQ(ResourceApiRaised([&] { empty->get_assetBundle(); }), "NullReferenceException: (null)");
    EXPECT_EQ(ResourceApiRaised([&] { empty->DisableCompatibilityChecks(); }), "NullReferenceException: (null)");

    ::Object::DestroyObject(ScriptingObjectToObject(note));
    // The note loaded from the bundle is destroyed just before this, and the loader is released
    // only after the bundle is gone.
    DestroyObjectImmediate(ScriptingObjectToObject(bundle), true);
    loader->Release();
    if (ownPersistentManager)
        CleanupPersistentManager();
}

TEST_F(ResourceApiTest, ABundleRequestWhoseLoaderFailsOrIsDroppedCompletesWithAnError)
{
    // The length 21 counts the letters and spaces without the terminating zero. The content need
    // not be loadable, as only half of the packed container is ever fed.
    WebStreamSourceFile source{"CAB-empty", reinterpret_cast<const uint8_t*>("not a serialized file"), 21};
    DynamicArray<uint8_t> container(kMemDefault);
    ASSERT_TRUE(WriteWebStream(&source, 1, WebStreamWriteSettings{}, container));
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // True tells the loader that the download is complete. False leaves it expecting more
        // bytes.
        bool downloadDone;
        std::string error;
    };
    const Case cases[] = {
        {"a header that does not parse", std::vector<uint8_t>(64, 'x'), true,
         std::string("The asset bundle could not be created: ") + kErrorCantParseHeader},
        // The download stops half-way and is dropped: no byte will ever come.
        {"a dropped download", std::vector<uint8_t>(container.begin(), container.begin() + container.size() / 2), false,
         "The asset bundle could not be created: its download ended before the bundle was complete."},
    };
    for (const Case& c : cases)
    {
        WebStreamLoader* loader = WebStreamLoader::Create(nullptr, 0, 0);
        loader->Retain(); // the download's reference
        loader->Feed(c.bytes.data(), c.bytes.size(), c.downloadDone);
        AssetBundleCreateRequest* request =
            reinterpret_cast<AssetBundleCreateRequest*>(CreateAssetBundleCreateRequest(*loader));
        ASSERT_NE(request, nullptr);
        // Opened before the release, so that an error logged during the release or while the
        // operation completes is captured either way.
        LogCapture capture;
        // Gives up the download's reference while the request is still pending. The request must
        // nevertheless complete, with no bundle and with the error in the log.
        loader->Release();
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(request->get_isDone()) << c.name;
        EXPECT_EQ(request->get_assetBundle(), nullptr) << c.name;
        EXPECT_TRUE(capture.Contains(c.error.c_str())) << c.name;
        request->InternalDestroy();
    }
}

TEST_F(ResourceApiTest, CreateInstanceByNameRefusesMissingAndNonScriptableScripts)
{
    // Both classes get a registered script asset, so the later failure for LifeCycle comes from
    // its base class and not from an unknown name.
    for (auto [klass, name] : {std::pair{Script::ClassOf<Tests::Settings>(), "Settings"},
                               std::pair{Script::ClassOf<Tests::LifeCycle>(), "LifeCycle"}})
    {
        ScriptAsset* script = Make<ScriptAsset>(ClassID(ScriptAsset));
        script->InitFromClass(klass);
        script->Rebuild();
        script->SetName(name);
        // Registered last, once the class and the name are set, because creation by name looks the
        // script up through this manager.
        world.manager->RegisterScript(script);
    }
    ScriptableObject* settings = ScriptableObject::CreateInstance(ResourceApiString("Settings"));
    ASSERT_NE(settings, nullptr);
    made.push_back(settings->GetInstanceID());
    EXPECT_EQ(settings->klass, Script::ClassOf<Tests::Settings>());
    Tests::Settings* typed = ScriptableObject::CreateInstance<Tests::Settings>();
    ASSERT_NE(typed, nullptr);
    made.push_back(typed->GetInstanceID());

    // Opened after the successful creations. Three calls fail below but only two messages are
    // expected: a null type returns null silently.
    LogCapture capture;
    EXPECT_EQ(ScriptableObject::CreateInstance(ResourceApiString("Nothing")), nullptr);
    EXPECT_EQ(ScriptableObject::CreateInstance(ResourceApiString("LifeCycle")), nullptr);
    EXPECT_EQ(ScriptableObject::CreateInstanceFromType(nullptr), nullptr);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entries()[0].message,
              "Instance of Nothing couldn't be created because there is no script with that name.");
    EXPECT_EQ(capture.Entries()[1].message,
              "Instance of LifeCycle couldn't be created. The the script class needs to derive from ScriptableObject.");
}

TEST_F(ResourceApiTest, AttributeQueriesWalkTheClassesBelowScriptBehaviour)
{
    // With a single attribute its slots are returned unfiltered, so the array has length 3 with
    // Transform first and null in the unused slots.
    System::Array* single = AttributeHelperEngine::GetRequiredComponents(Script::TypeOf<Single>());
    ASSERT_NE(single, nullptr);
    ASSERT_EQ(single->get_Length(), 3) << "one attribute right below ScriptBehaviour comes as it is";
    EXPECT_EQ(single->Elements<System::Type*>()[0], Script::TypeOf<Transform>());
    EXPECT_EQ(single->Elements<System::Type*>()[1], nullptr);

    // Two attributes are merged, the class's own first: Behaviour and Transform from Twice, then
    // Transform from Single. That gives three entries without null slots.
    System::Array* twice = AttributeHelperEngine::GetRequiredComponents(Script::TypeOf<Twice>());
    ASSERT_NE(twice, nullptr);
    ASSERT_EQ(twice->get_Length(), 3) << "set types only, duplicates kept";
    EXPECT_EQ(twice->Elements<System::Type*>()[0], Script::TypeOf<Behaviour>());
    EXPECT_EQ(twice->Elements<System::Type*>()[2], Script::TypeOf<Transform>());

    // Plain between Editor and ScriptBehaviour has no attribute, so only Editor's Transform is
    // collected and the length is 1, not 3. With no attribute anywhere, as for Plain itself, the
    // result is null and not an empty array.
    System::Array* below = AttributeHelperEngine::GetRequiredComponents(Script::TypeOf<Editor>());
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->get_Length(), 1) << "two levels below ScriptBehaviour";
    EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(Script::TypeOf<Plain>()), nullptr);

    // Twice and Single both carry the attribute; the answer is the parent, Single, and not the
    // class asked about.
    EXPECT_EQ(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Script::TypeOf<Twice>()),
              Script::TypeOf<Single>());
    EXPECT_EQ(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Script::TypeOf<Editor>()), nullptr);
    EXPECT_TRUE(AttributeHelperEngine::CheckIsEditorScript(Script::TypeOf<Editor>()));
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(Script::TypeOf<Plain>()));
}

// The class names of the game object's components, in order.
std::vector<std::string> ComponentNames(::GameObject& gameObject)
{
    std::vector<std::string> names;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        ::Component* component = gameObject.GetComponentPtrAtIndex(i);
        ::ScriptBehaviour* behaviour = dynamic_cast<::ScriptBehaviour*>(component);
        // For a script the name comes from its script class, since the native class name would be
        // the same for every script. Other components give their native class name.
        names.push_back(behaviour != nullptr ? behaviour->GetScriptClass()->name : component->GetClassName());
    }
    return names;
}

TEST_F(ResourceApiTest, AddComponentAddsWhatTheScriptRequiresFirst)
{
    // Only Plain gets an asset. Needy needs none because it is added directly by type, and
    // Unlisted is left without one so that its requirement cannot be met.
    ScriptAsset* plainScript = Make<ScriptAsset>(ClassID(ScriptAsset));
    plainScript->InitFromClass(Script::ClassOf<Plain>());
    plainScript->Rebuild();
    plainScript->SetName("Plain");
    world.manager->RegisterScript(plainScript);

    GameObject* lamp = Script::New<GameObject>();
    lamp->Ctor(ResourceApiString("lamp"));
    ::GameObject& native = *static_cast<::GameObject*>(ScriptingObjectToObject(lamp));
    made.push_back(native.GetInstanceID());
    Component* needy = lamp->AddComponent(Script::TypeOf<Needy>());
    ASSERT_NE(needy, nullptr);
    EXPECT_EQ(needy->klass, Script::ClassOf<Needy>());
    EXPECT_EQ(ComponentNames(native), (std::vector<std::string>{"Transform", "Plain", "Needy"}))
        << "a required script without an asset is skipped";
    // Adds only the second Needy: three components become four, because the Plain already there
    // satisfies the requirement.
    lamp->AddComponent(Script::TypeOf<Needy>());
    EXPECT_EQ(ComponentNames(native).size(), 4u) << "met requirements are not added again";

    // An engine class is required by its name in the engine's namespace.
    ::GameObject* bare = &CreateGameObject("bare", nullptr);
    made.push_back(bare->GetInstanceID());
    GameObject* bareWrapper = reinterpret_cast<GameObject*>(ObjectToScriptingObject(bare));
    // The object starts with no components, so the Transform in the result can only come from
    // Single's requirement, and it is placed before the script.
    ASSERT_NE(bareWrapper->AddComponent(Script::TypeOf<Single>()), nullptr);
    EXPECT_EQ(ComponentNames(*bare), (std::vector<std::string>{"Transform", "Single"}));
}

TEST_F(ResourceApiTest, AddComponentRefusesASecondScriptOfASingleInstanceFamily)
{
    struct Case
    {
        Script::Class* first;
        Script::Class* second;
        const char* error;
    };
    // Covers the same class twice, a derived class after its parent, and a parent after its
    // derived class. Only the last adds a second line to the message, naming the class that limits
    // the family.
    const Case cases[] = {
        {Script::ClassOf<Single>(), Script::ClassOf<Single>(),
         "Can't add 'Single' to door because a 'Single' is already added to the game object!"},
        {Script::ClassOf<Single>(), Script::ClassOf<Twice>(),
         "Can't add 'Twice' to door because a 'Single' is already added to the game object!"},
        {Script::ClassOf<Twice>(), Script::ClassOf<Single>(),
         "Can't add 'Single' to door because a 'Twice' is already added to the game object!\n"
         "A GameObject can only contain one 'Single' component"},
    };
    for (const Case& c : cases)
    {
        GameObject* door = Script::New<GameObject>();
        door->Ctor(ResourceApiString("door"));
        ::GameObject& native = *static_cast<::GameObject*>(ScriptingObjectToObject(door));
        made.push_back(native.GetInstanceID());
        ASSERT_NE(door->AddComponent(Script::TypeOf(c.first)), nullptr);
        // Opened after the first add, so the single message counted belongs to the refused one.
        LogCapture capture;
        EXPECT_EQ(door->AddComponent(Script::TypeOf(c.second)), nullptr);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entries()[0].message, c.error);
        // The Transform and the first script remain; a refused add leaves nothing behind.
        EXPECT_EQ(native.GetComponentCount(), 2);
    }
    // Scripts without the attribute may be added twice.
    GameObject* shelf = Script::New<GameObject>();
    shelf->Ctor(ResourceApiString("shelf"));
    made.push_back(shelf->GetInstanceID());
    EXPECT_NE(shelf->AddComponent(Script::TypeOf<Plain>()), nullptr);
    EXPECT_NE(shelf->AddComponent(Script::TypeOf<Plain>()), nullptr);
}

TEST_F(ResourceApiTest, SetupCoroutineCallsByNameWithOrWithoutTheArgument)
{
    ::GameObject& holder = world.MakeObject("receiver", Script::ClassOf<Tests::Receiver>());
    made.push_back(holder.GetInstanceID());
    System::Object* instance = holder.QueryComponent<::ScriptBehaviour>()->GetInstance();
    // Drops whatever creating the receiver logged, so the comparison sees only the two invoked
    // calls.
    ScriptLog().clear();
    SetupCoroutine::InvokeMember(instance, ResourceApiString("Tick"), nullptr);
    // The argument travels as an object, so the integer is boxed. Passing null, as for Tick, calls
    // the method without an argument.
    SetupCoroutine::InvokeMember(instance, ResourceApiString("Take"), Script::Box(int32_t(7)));
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"receiver:Tick", "receiver:Take 7"}));
    EXPECT_NE(ResourceApiRaised([&] { SetupCoroutine::InvokeMember(instance, ResourceApiString("Missing"), nullptr); }), "");
    EXPECT_EQ(ResourceApiRaised([&] { SetupCoroutine::InvokeMember(nullptr, ResourceApiString("Tick"), nullptr); }), "NullReferenceException: ");
}
} // namespace
} // namespace ZanthEngine
