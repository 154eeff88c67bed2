#pragma once

#include <cstddef>
#include <cstdint>

#include "Foundation/Memory/AllocationRun.h"
#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Serialize/ResourceImage.h"

class BinaryReadTransfer;
class CacheReaderBase;

// A file referenced by a serialized file: its path as the persistent manager names files, a type and
// a guid of four 32-bit words.
struct FileIdentifier
{
    EngineString pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};

// The external references of one file, in blocks of 1024 entries so that an entry never moves once it
// is read (the persistent manager keeps references to them while it appends).
class FileIdentifierList
{
public:
    static constexpr size_t kBlockEntries = 1024;

    FileIdentifierList() = default;
    ~FileIdentifierList();
    FileIdentifierList(const FileIdentifierList&) = delete;
    FileIdentifierList& operator=(const FileIdentifierList&) = delete;

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    FileIdentifier& operator[](size_t i) { return m_Blocks[i / kBlockEntries][i % kBlockEntries]; }
    const FileIdentifier& operator[](size_t i) const { return m_Blocks[i / kBlockEntries][i % kBlockEntries]; }
    void push_back(const FileIdentifier& identifier);
    // Grows with empty entries or shrinks to count entries.
    void resize(size_t count);
    void clear() { resize(0); }

private:
    DynamicArray<FileIdentifier*> m_Blocks{kMemSerialization};
    size_t m_Size = 0;
};

// One object of a file's object table.
struct ObjectInfo
{
    int32_t localIdentifierInFile;
    int32_t byteStart; // relative to the file's base, the data offset already added
    int32_t byteSize;
    int32_t typeID;
    int16_t classID;
    int16_t isDestroyed;
};

// The reader of one serialized file: parses header and metadata once, keeps the object table and the
// external references, and reads single objects on request through the file's block cacher and the
// binary read stream. Has no lock: the persistent manager calls it under its main lock.
class SerializedFile
{
public:
    // Cache block size of files the persistent manager opens from disk, and of memory blocks.
    static constexpr size_t kFileCacheBlockSize = 7168;
    static constexpr size_t kMemoryBlockSize = 102400;

    SerializedFile();
    // Destroys the cacher: the file closes and its cached blocks are freed.
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens the file at path through a block cacher with the given block size and block count and
    // parses header and metadata. Options are transfer flags (0x100 is always added); the file starts
    // at baseOffset inside the path's bytes. False for a file that does not parse.
    bool InitializeRead(const char* path, const ResourceImageGroup& resourceImages, size_t cacheBlockSize,
                        size_t maxCachedBlocks, uint32_t options, uint32_t baseOffset = 0);
    // The same over memory blocks of 102400 bytes owned by the caller (size bytes in all).
    bool InitializeMemoryBlocks(const char* path, uint8_t* const* blocks, size_t size, uint32_t baseOffset,
                                uint32_t options);

    // Reads the object of a local id into object: produced by class id with the instance id and the
    // creation mode when object is null, read over in place otherwise. Missing or destroyed entries
    // leave object untouched. changed (optional) receives whether the read changed the object.
    void ReadObject(int32_t localID, InstanceID instanceID, ObjectCreationMode mode, bool isPersistent,
                    bool* changed, Object*& object);

    // True when the table holds the id and its entry is not destroyed.
    bool IsAvailable(int32_t localID) const;
    // The class id of an available local id.
    int GetClassID(int32_t localID) const;
    // Appends, in table order, the local ids that are not destroyed and whose class has a factory.
    void GetAllFileIDs(DynamicArray<int32_t>& out) const;
    // The local id of the last table entry, 0 for an empty table.
    int32_t GetHighestID() const;
    // Marks the id destroyed: true when it was in the table, false when an entry was inserted for it.
    bool MarkDestroyed(int32_t localID);

    const DynamicArray<ObjectInfo>& GetObjects() const { return m_Objects; }
    FileIdentifierList& GetExternalRefs() { return m_Externals; }
    const FileIdentifierList& GetExternalRefs() const { return m_Externals; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    const EngineString& GetVersionString() const { return m_VersionString; }
    uint32_t GetOptions() const { return m_Options; }
    bool ShouldSwapEndian() const { return m_SwapEndian != 0; }
    bool HasDestroyedObjects() const { return m_HasDestroyed != 0; }
    bool IsMemoryStream() const { return m_IsMemory != 0; }
    // A kept file survives the unloading of unused files.
    bool IsKeepPersistent() const { return m_Keep != 0; }
    const char* GetPathName() const;

private:
    bool ReadHeader();
    bool ParseMetadata(const uint8_t* metadata, size_t size, uint32_t version, uint32_t dataOffset,
                       uint32_t fileSize);
    const ObjectInfo* Find(int32_t localID) const;
    // Find's binary search, for ids that are not where dense numbering would put them.
    const ObjectInfo* Search(int32_t localID) const;
    // Reads the object's bytes through the transfer and reports a mismatched size or damaged bytes.
    __attribute__((always_inline)) inline void ReadFields(const ObjectInfo& info, Object& object,
                                                          BinaryReadTransfer& transfer, bool inRun);
    // Logs an object whose read ended elsewhere than its last byte, or found damaged bytes.
    __attribute__((noinline)) void ReportReadFault(const ObjectInfo& info, size_t bytesRead, bool damaged) const;

    uint32_t m_BaseOffset = 0;
    uint32_t m_DataOffset = 0; // where the objects' data starts, from the base
    DynamicArray<ObjectInfo> m_Objects{kMemSerialization};
    uint8_t m_SwapEndian = 0;
    uint8_t m_HasDestroyed = 0;
    uint8_t m_IsMemory = 0;
    uint8_t m_Keep = 0;
    uint32_t m_Options = 0;
    int m_TargetPlatform = -2;
    EngineString m_VersionString;
    FileIdentifierList m_Externals;
    CacheReaderBase* m_Cacher = nullptr;
    // The transfer of a run of objects, keeping its block locked from one object to the next; an object
    // read while another is being read (one it pulls in) gets a transfer of its own.
    BinaryReadTransfer* m_Run = nullptr;
    bool m_RunBusy = false;
    ResourceImageGroup m_ResourceImages;
    // The objects this file produces are carved one after another from chunks it holds in turn; each
    // is still freed on its own and may outlive the file.
    AllocationRun m_ObjectBlocks{kMemBaseObject};
    // The class of the object produced last and its record (the registry is read-only while files load).
    int m_ProducedClassID = -1;
    const ClassRecord* m_ProducedClass = nullptr;
};
