/*
 * Supports the asset loading tests with object classes whose loading can be watched. A test
 * produces an object by class id, sets its fields and has a SerializedFileWriter turn it into
 * bytes or a file. When such an object is read back, Transfer fills the fields and runs the static
 * hook, and AwakeFromLoad appends a record to a log shared by the instances. Hook and log are
 * static and outlive a test: DestroyTestObjects empties the log, while the hook must be reset by
 * the test that set it.
 */
#include "Runtime/AssetFiles/Tests/LoadTestObjects.h"

#include "Runtime/AssetFiles/Tests/TransferTestObjects.h"
#include "Foundation/Files/File.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
std::mutex gAwakeMutex;
std::vector<AwakeRecord> gAwakeLog;
}

void LoadTestAsset::RegisterClass() { RegisterObjectClass<LoadTestAsset>(kConcreteClass); }

template<class TransferFunction>
void LoadTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Text);
    TRANSFER(m_Ref);
    TRANSFER(m_Payload);
    // The hook comes after the four fields, so it sees their loaded values. When writing, this
    // branch is compiled out.
    if constexpr (TransferFunction::kIsReading)
        if (ReadHook())
            ReadHook()(*this);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(LoadTestAsset)

std::function<void(LoadTestAsset&)>& LoadTestAsset::ReadHook()
{
    static std::function<void(LoadTestAsset&)> hook;
    return hook;
}

void LoadTestAsset::AwakeFromLoad(AwakeFromLoadMode mode)
{
    std::lock_guard<std::mutex> lock(gAwakeMutex);
    gAwakeLog.push_back(AwakeRecord{GetInstanceID(), int(mode), m_Value});
}

void LoadTestAsset::AwakeFromLoadThreaded()
{
    m_ThreadedAwake = true;
}

std::vector<AwakeRecord> LoadTestAsset::TakeAwakeLog()
{
    std::lock_guard<std::mutex> lock(gAwakeMutex);
    std::vector<AwakeRecord> log;
    // Swapping under the lock empties the shared log, so the next call returns just the records
    // added since this one.
    log.swap(gAwakeLog);
    return log;
}

// Left empty because RegisterLoadTestClass passes the id and base explicitly; the C++ base would
// be LoadTestAsset for both.
void LoadTestManager::RegisterClass() {}
void LoadTestComponent::RegisterClass() {}

namespace
{
// The three register under the bases the tests need, whatever their C++ base.
template<class T, int ClassID, int BaseClassID>
void RegisterLoadTestClass()
{
    Object::EnsureClassRegistered(BaseClassID);
    // One size serves the three classes, since the two derived ones add no fields.
    Object::RegisterClass(ClassID, BaseClassID, T::GetClassStringStatic(), int(sizeof(LoadTestAsset)), &ProduceObject<T>,
                          kConcreteClass);
}
} // namespace

void RegisterLoadTestClasses()
{
    Object::RegisterClassCallbacks(CLASS_LoadTestAsset, &RegisterLoadTestClass<LoadTestAsset, CLASS_LoadTestAsset, ClassID(NamedObject)>,
                                   nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(CLASS_LoadTestManager,
                                   &RegisterLoadTestClass<LoadTestManager, CLASS_LoadTestManager, ClassID(GlobalGameManager)>,
                                   nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(CLASS_LoadTestComponent,
                                   &RegisterLoadTestClass<LoadTestComponent, CLASS_LoadTestComponent, ClassID(Component)>,
                                   nullptr, nullptr, nullptr);
}

void StartLoadTests() { StartAssetFilesForTests(); }

LoadTestAsset* MakeTestAsset(int classID, int32_t value, const char* text)
{
    // The cast is unchecked, so classID must be one of the three test ids, whose classes are or
    // derive from LoadTestAsset.
    LoadTestAsset* asset = static_cast<LoadTestAsset*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    asset->m_Value = value;
    asset->m_Text = text;
    return asset;
}

void DestroyTestObjects()
{
    for (int classID : {CLASS_LoadTestAsset, CLASS_LoadTestManager, CLASS_LoadTestComponent})
    {
        // The objects are gathered into a list first, so destroying them does not disturb the
        // search.
        DynamicArray<Object*> objects(kMemTempAlloc);
        Object::FindObjectsOfType(classID, &objects, false);
        for (Object* object : objects)
            Object::DestroyObject(object);
    }
    // The returned records are dropped, so awakes from before this call do not count in later
    // checks.
    LoadTestAsset::TakeAwakeLog();
}

DynamicArray<uint8_t> WriteToBytes(SerializedFileWriter& writer)
{
    DynamicArray<uint8_t> bytes(kMemDefault);
    writer.WriteToMemory(bytes);
    return bytes;
}

void WriteBytes(const std::string& path, const DynamicArray<uint8_t>& bytes)
{
    WriteBytesToFile(bytes.data(), bytes.size(), path);
}
