#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Foundation/Strings/EngineString.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"

// Test-only class ids, free in the class table: an asset, a game manager and a component (the last two
// share the asset's fields and are registered under the manager and component bases).
inline constexpr int CLASS_LoadTestAsset = 10;
inline constexpr int CLASS_LoadTestManager = 14;
inline constexpr int CLASS_LoadTestComponent = 16;

// One AwakeFromLoad call as the test classes record it.
struct AwakeRecord
{
    InstanceID instanceID;
    int mode;
    int32_t value;
};

// An asset that records its awake calls and lets a test run code in the middle of its read.
class LoadTestAsset : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(LoadTestAsset, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit LoadTestAsset(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : NamedObject(label, mode) {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;

    int32_t m_Value = 0;
    EngineString m_Text;
    PPtr<Object> m_Ref;
    DynamicArray<uint8_t> m_Payload{kMemDefault};
    bool m_ThreadedAwake = false;

    // Called in the middle of every read, on the reading thread.
    static std::function<void(LoadTestAsset&)>& ReadHook();
    // Every AwakeFromLoad so far, in call order.
    static std::vector<AwakeRecord> TakeAwakeLog();
};

// The same fields as a game manager (registered under GlobalGameManager) and as a component.
class LoadTestManager : public LoadTestAsset
{
    ZANTH_DECLARE_OBJECT_CLASS(LoadTestManager, LoadTestAsset)
public:
    explicit LoadTestManager(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : LoadTestAsset(label, mode) {}
};

class LoadTestComponent : public LoadTestAsset
{
    ZANTH_DECLARE_OBJECT_CLASS(LoadTestComponent, LoadTestAsset)
public:
    explicit LoadTestComponent(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : LoadTestAsset(label, mode) {}
};

// The registerClasses step of the asset-files tests' module for the classes above.
void RegisterLoadTestClasses();
// Starts the asset-files test engine (the classes above included); idempotent.
void StartLoadTests();
// A test asset made in code (a negative run-time id) of one of the three test classes.
LoadTestAsset* MakeTestAsset(int classID, int32_t value, const char* text = "");
// Destroys every live object of the test classes.
void DestroyTestObjects();
// The bytes of a file written by the writer.
DynamicArray<uint8_t> WriteToBytes(SerializedFileWriter& writer);
// Writes bytes to a file.
void WriteBytes(const std::string& path, const DynamicArray<uint8_t>& bytes);
