/*
 * Supports the asset bundle tests: brings the engine up once per process, stands in for the
 * scripting layer and moves bytes into loaders. StartBundleTests has to run before test objects
 * are made, because its own engine module registers their two classes. The script hooks work on
 * opaque pointers: TypeOf packs a class id into one, and ClassOfType unpacks it when a type is
 * asked about. LoaderScope holds a loader for one test, while FeedLoader and WaitFor drive it and
 * wait for its results.
 */
#include "Runtime/Streaming/Tests/BundleTestSupport.h"

#include <chrono>
#include <thread>

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/Streaming/StreamingModule.h"

void BundleTestAsset::RegisterClass() { RegisterObjectClass<BundleTestAsset>(kConcreteClass); }
void BundleTestComponent::RegisterClass() { RegisterObjectClass<BundleTestComponent>(kConcreteClass); }

template<class TransferFunction>
void BundleTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Ref);
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(BundleTestAsset)

template<class TransferFunction>
void BundleTestComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(BundleTestComponent)

namespace
{
void RegisterTestClasses()
{
    // Only the registration callback is given; the other three slots stay null for both test
    // classes.
    Object::RegisterClassCallbacks(CLASS_BundleTestAsset, &BundleTestAsset::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(CLASS_BundleTestComponent, &BundleTestComponent::RegisterClass, nullptr, nullptr, nullptr);
}

const EngineModule kStreamingTestModule = {.name = "StreamingTests", .registerClasses = &RegisterTestClasses};
} // namespace

void StartBundleTests()
{
    // The initialiser of a function-local static runs once, on the first call, so each test can
    // call this without starting the engine again.
    static const bool started = [] {
        static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kStreamingModule,
                                                       &kStreamingTestModule};
        StartEngineForTests(kModules);
        InitPersistentManager();
        return true;
    }();
    (void)started;
}

namespace
{
int ClassOfType(ScriptingObjectPtr type) { return int(reinterpret_cast<intptr_t>(type)); }
// Objects stand for their own wrappers; a type is a class id.
class ClassIDBundleScripting : public IAssetBundleScripting
{
public:
    ScriptingObjectPtr ObjectToScriptingObject(Object* object) override { return reinterpret_cast<ScriptingObjectPtr>(object); }
    bool IsInstanceOfType(ScriptingObjectPtr wrapper, ScriptingObjectPtr type) override
    {
        // The wrapper is the object itself, so a cast gives back its class. Derived classes match
        // too, not just the exact id.
        return Object::IsDerivedFrom(reinterpret_cast<Object*>(wrapper)->GetClassIDBits(), ClassOfType(type));
    }
    InstanceID GetComponentOfType(GameObject& gameObject, ScriptingObjectPtr type) override
    {
        Component* component = gameObject.FindComponentDerivedFrom(ClassOfType(type));
        // Instance id 0 reports that the game object has no such component.
        return component != nullptr ? component->GetInstanceID() : 0;
    }
};
ClassIDBundleScripting gClassIDBundleScripting;
} // namespace

void InstallClassIDScriptHooks() { SetIAssetBundleScripting(&gClassIDBundleScripting); }

// Widening through intptr_t makes the id pointer-sized. TypeOf(16) is the pointer value 16, so it
// must never be dereferenced, only handed back to ClassOfType.
ScriptingObjectPtr TypeOf(int classID) { return reinterpret_cast<ScriptingObjectPtr>(intptr_t(classID)); }

void DestroyBundleTestObjects()
{
    for (int classID : {int(ClassID(AssetBundle)), CLASS_BundleTestComponent, int(ClassID(GameObject)), CLASS_BundleTestAsset})
    {
        // Each class is searched afresh, after the objects of the earlier classes are gone, and
        // its list is complete before the first object is destroyed.
        DynamicArray<Object*> objects(kMemTempAlloc);
        Object::FindObjectsOfType(classID, &objects, false);
        for (Object* object : objects)
            Object::DestroyObject(object);
    }
}

std::vector<uint8_t> WriteSerializedFile(SerializedFileWriter& writer)
{
    DynamicArray<uint8_t> bytes(kMemDefault);
    writer.WriteToMemory(bytes);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

LoaderScope::LoaderScope(const char* cacheKey, int32_t version, uint32_t crc)
    : m_Loader(WebStreamLoader::Create(cacheKey, version, crc))
{
    // Pairs with the Release in the destructor; copying is deleted so that this reference is not
    // released twice.
    m_Loader->Retain();
}

LoaderScope::~LoaderScope() { m_Loader->Release(); }

void FeedLoader(WebStreamLoader& loader, const std::vector<uint8_t>& bytes, size_t pieceSize, bool done)
{
    // With no bytes the step stays 0, but the loop below then never runs, so it cannot spin.
    if (pieceSize == 0)
        pieceSize = bytes.size();
    for (size_t at = 0; at < bytes.size(); at += pieceSize)
        loader.Feed(bytes.data() + at, std::min(pieceSize, bytes.size() - at), false);
    if (done)
        loader.Feed(nullptr, 0, true);
}

bool WaitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 2000; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look catches a condition that came true during the final sleep.
    return condition();
}
