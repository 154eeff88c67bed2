#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Streaming/WebStreamLoader.h"

class SerializedFileWriter;

// Test-only class ids, free in the class table: an asset and a component.
inline constexpr int CLASS_BundleTestAsset = 10;
inline constexpr int CLASS_BundleTestComponent = 16;

// An asset with a value and one persistent reference.
class BundleTestAsset : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(BundleTestAsset, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit BundleTestAsset(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : NamedObject(label, mode) {}
    int32_t m_Value = 0;
    PPtr<Object> m_Ref;
};

class BundleTestComponent : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(BundleTestComponent, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit BundleTestComponent(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    int32_t m_Value = 0;
};

// Starts memory, the object system with AssetBundle and the test classes, and the persistent manager;
// idempotent.
void StartBundleTests();
// Installs script hooks in which an object is its own wrapper and a script type is a class id
// (TypeOf); components are found by derivation.
void InstallClassIDScriptHooks();
ScriptingObjectPtr TypeOf(int classID);

// Destroys every live object of the bundle and test classes, game objects included.
void DestroyBundleTestObjects();
// The bytes of a file written by the writer.
std::vector<uint8_t> WriteSerializedFile(SerializedFileWriter& writer);

// A loader with the download's reference, released at the end of scope.
class LoaderScope
{
public:
    explicit LoaderScope(const char* cacheKey = nullptr, int32_t version = 0, uint32_t crc = 0);
    ~LoaderScope();
    LoaderScope(const LoaderScope&) = delete;
    LoaderScope& operator=(const LoaderScope&) = delete;
    WebStreamLoader& operator*() const { return *m_Loader; }
    WebStreamLoader* operator->() const { return m_Loader; }
    WebStreamLoader* Get() const { return m_Loader; }

private:
    WebStreamLoader* m_Loader;
};

// Feeds the bytes in pieces of pieceSize (0: at once), then marks the download complete when asked.
void FeedLoader(WebStreamLoader& loader, const std::vector<uint8_t>& bytes, size_t pieceSize, bool done);
// Polls the condition every 5 ms for up to 10 s; true when it held.
bool WaitFor(const std::function<bool()>& condition);
