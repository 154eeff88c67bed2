// A serialized file from outside: its header, metadata and object table, then every object in it read
// through its class's transfer function (every class of the object model, so the objects' own fields
// are fuzzed too). The input is the file.

#include <vector>

#include "Runtime/AssetFiles/SerializedFile.h"
#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"

void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule};
    StartEngineForTests(kModules);
}

namespace
{
void AddFile(FuzzSeeds& seeds, const std::string& name, const std::vector<int>& classes, uint32_t version)
{
    SerializedFileWriter writer(version);
    std::vector<Object*> objects;
    int32_t localID = 1;
    for (int classID : classes)
        if (Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault))
        {
            objects.push_back(object);
            writer.AddObject(localID++, *object);
        }
    writer.AddExternalReference("sharedassets0.assets");
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    if (!objects.empty() && writer.WriteToMemory(bytes))
        seeds.Add(name, bytes.data(), bytes.size());
    for (Object* object : objects)
        Object::DestroyObject(object);
}
} // namespace

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    // One file per class with a factory, written by the engine's writer from a default object, and one
    // file with all of them in an older layout.
    DynamicArray<int, alignof(int)> classes(kMemTempAlloc);
    Object::FindAllDerivedClasses(0, classes, true);
    std::vector<int> all;
    for (int classID : classes)
    {
        const ClassRecord* record = Object::FindClassRecord(classID);
        if (record == nullptr || record->factory == nullptr || record->size == 0)
            continue;
        all.push_back(classID);
        AddFile(seeds, std::string("class-") + record->name, {classID}, 9);
    }
    AddFile(seeds, "all-classes-version-8", all, 8);
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    // The file in memory blocks, as downloaded containers hand their files over.
    std::vector<std::vector<uint8_t>> blocks((size + SerializedFile::kMemoryBlockSize - 1) / SerializedFile::kMemoryBlockSize);
    std::vector<uint8_t*> table;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const size_t start = i * SerializedFile::kMemoryBlockSize;
        const size_t length = std::min(size - start, SerializedFile::kMemoryBlockSize);
        blocks[i].assign(SerializedFile::kMemoryBlockSize, 0);
        std::memcpy(blocks[i].data(), data + start, length);
        table.push_back(blocks[i].data());
    }
    SerializedFile file;
    if (!file.InitializeMemoryBlocks("fuzz.assets", table.data(), size, 0, 0))
        return 0;
    InstanceID instanceID = 200000;
    for (const ObjectInfo& info : file.GetObjects())
    {
        Object* object = nullptr;
        bool changed = false;
        file.ReadObject(info.localIdentifierInFile, instanceID += 2, kCreateObjectFromNonMainThread, false, &changed, object);
        if (object != nullptr)
            Object::DeleteObject(object);
    }
    file.GetExternalRefs();
    DynamicArray<int32_t> ids(kMemTempAlloc);
    file.GetAllFileIDs(ids);
    return 0;
}
