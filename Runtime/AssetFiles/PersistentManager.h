#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <set>

#include "Runtime/AssetFiles/Remapper.h"
#include "Runtime/AssetFiles/SerializedFile.h"
#include "Foundation/Strings/EngineString.h"
#include "Foundation/Threads/Mutex.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/PersistentObjectProvider.h"

class AwakeFromLoadQueue;

// Files of downloaded containers live in their own namespace below this prefix. They never open from
// disk, and their external references resolve inside the namespace (or to the built-in resources), so
// names taken from downloaded data can neither reach local files nor stand in for the data folder's
// files or the built-in resources.
inline constexpr const char* kArchiveFilePrefix = "archive:/";

// AwakeFromLoad mode of an object read from disk on the main thread.
inline constexpr AwakeFromLoadMode kAwakeFromLoadDidLoadFromDisk = AwakeFromLoadMode(1);

// Progress of a loading operation: each finished object (read or skipped) counts one, and the value
// done x scale / total (1 when total is 0) is written to the float.
struct LoadProgress
{
    float* progress = nullptr;
    float scale = 1.0f;
    int total = 0;
    int done = 0;

    // Counts one finished object.
    void ObjectDone();
};

// The one owner of the running player's serialized files. Names files by index, opens them on demand
// with their resource images, translates the {m_FileID, m_PathID} pairs of files into instance ids
// through the remapper, loads objects on request from any thread (on the loading thread without
// entering them in the id map, integrated on the main thread later), reloads them and closes files.
//
// Locks, always taken in this order: the main lock (files, maps, paths, active-file stack), the
// integration lock (the threaded objects waiting for the main thread), then the object mutex. The
// memory-path lock is taken only inside the main lock.
class PersistentManager : public IPersistentObjectProvider
{
public:
    explicit PersistentManager(int maxCachedBlocks);
    // Closes every file under the main lock, then frees the remapper and the threaded-loading state.
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // ----- file naming (by the concrete manager) -----

    int FileIndexFromIdentifier(const FileIdentifier& identifier, bool create) { return FileIndexFromPath(identifier.pathName.c_str(), create); }
    // The index of a path; with create a new index for an unknown path, otherwise -1.
    virtual int FileIndexFromPath(const char* path, bool create) = 0;
    // The path as first given.
    virtual EngineString PathFromFileIndex(int fileIndex) = 0;
    // A file identifier holding the index's path (type 0).
    virtual FileIdentifier IdentifierFromFileIndex(int fileIndex) = 0;

    // Takes and releases the main lock for callers running several operations in a row.
    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

    // ----- files -----

    // Records path -> replacement; an empty replacement removes the path's pair.
    void SetPathRemap(const char* path, const char* replacement);
    // The replacement of a path (compared ASCII case-insensitively), else the path made absolute.
    EngineString RemapPath(const char* path);
    // True for the built-in resource paths.
    static bool IsBuiltinResourcePath(const char* path);
    // True for paths below kArchiveFilePrefix: files of downloaded containers, opened from memory only.
    static bool IsArchiveFilePath(const char* path);
    // The path an external reference of an archive file names: the built-in resources as they are,
    // anything else as a normalised name below kArchiveFilePrefix (the bare prefix, which names no
    // file, when the name is absolute or climbs out).
    static EngineString ArchiveExternalPath(const char* pathName);
    // The open file of a path (made an index when needed), or null.
    SerializedFile* GetSerializedFile(const char* path);
    // Opens a file over memory blocks of 102400 bytes owned by the caller; false when it does not parse.
    bool LoadStreamFromMemory(const char* path, uint8_t* const* blocks, uint32_t baseOffset, size_t size);
    bool IsStreamLoaded(const char* path);
    bool IsMemoryLoadedPath(const char* path);
    // Closes the file of a path; its index, paths and instance ids stay.
    void UnloadStream(const char* path);
    // Closes every open file that is neither from memory nor kept, and prints how many.
    void UnloadUnusedStreams();

    // ----- identifiers -----

    // The instance id of local id of a path's file.
    InstanceID InstanceIDFromPathAndLocalID(const char* path, int32_t localID);
    // The instance id of a pointer read from the file being read; 0 for path id 0 or an unknown file id.
    InstanceID ResolveFileAndPathID(int32_t fileID, int32_t pathID);
    // The pair under which the file being read refers to the object; adds its file as an external
    // reference when the file does not refer to it yet. {0, 0} when unknown.
    LocalSerializedObjectIdentifier MakeFileAndPathID(InstanceID id);
    // The file index and local id of an instance id; false when unknown.
    bool InstanceIDToSerializedObjectIdentifier(InstanceID id, SerializedObjectIdentifier& out);
    // After the global managers: later file ids start above 10000 and run-time ids below -10000.
    void RaiseInstanceIDFloor();

    // ----- objects on the main thread -----

    // Loads one object on the main thread; null when the id is not persistent or its file or entry
    // is missing. An object still being read in the background is waited for, never read twice. On
    // another thread it is ReadObject: read there, integrated with the background load.
    Object* LoadObject(InstanceID id) override;
    // Reads the object's fields again from its file into the same object.
    bool ReloadFromDisk(Object* object) override;
    bool IsObjectAvailable(InstanceID id) override;
    // Forgets the file identity of a destroyed object; mode 1 marks its entry destroyed in the file.
    void MakeObjectUnpersistent(InstanceID id, int mode) override;

    // ----- background loading (loading thread; each operation under the main lock) -----

    // The object of an id read on the calling thread, not entered in the id map until integrated.
    Object* ReadObject(InstanceID id);
    // Reads a batch; ids already loaded or waiting are skipped.
    void LoadObjectsThreaded(const InstanceID* ids, int count, LoadProgress* progress);
    // Reads all (count -1: localIDs and instanceIDs may be null) or the listed objects of one file,
    // with a reserved block of ids when asked. False after reading, true when the file has no index or
    // does not open.
    bool LoadFileCompletelyThreaded(const char* path, const int32_t* localIDs, InstanceID* instanceIDs, int count,
                                    bool reserveIDs, LoadProgress* progress);
    // Asks the main thread to integrate and waits, polling every 0.1 s, until nothing waits.
    void WaitForIntegration();
    // Moves every waiting object into the queue and empties the list.
    void CopyThreadedObjectsToQueue(AwakeFromLoadQueue& queue);

    // ----- integration (main thread) -----

    bool HasThreadedObjectsToIntegrate();
    // Integrates waiting objects in reading order until the budget (seconds) is spent, at least one
    // when ready; only while the loading thread waits for integration, and never blocking on the lock.
    void IntegrateThreadedObjects(float timeBudget);
    // Integrates every waiting object at once, awakened in class order.
    void IntegrateAllThreadedObjects();
    // The waiting object of an id, or null.
    Object* FindThreadedObject(InstanceID id);
    // Whether the id waits for integration or is being read in the current batch.
    bool IsBeingLoadedThreaded(InstanceID id);

    // The provider interface of the object model.
    Object* ReadObjectThreaded(InstanceID id) override { return ReadObject(id); }
    LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(InstanceID id) override { return MakeFileAndPathID(id); }
    InstanceID FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID) override { return ResolveFileAndPathID(fileID, pathID); }

protected:
    // Adds the stream entry and file maps of a new index.
    void AddStreamEntry();

    // The main lock.
    Mutex m_Mutex;

private:
    struct StreamEntry
    {
        SerializedFile* stream = nullptr;
        int32_t highestLocalID = 0;
        ResourceImageGroup images; // owned here, freed with the stream
    };
    // One object read in the background, in reading order.
    struct ThreadedObject
    {
        ThreadedObject* previous;
        ThreadedObject* next;
        InstanceID instanceID;
        Object* object;
        bool changed;
        bool loaded;
    };
    struct PathRemapEntry
    {
        EngineString path;
        EngineString replacement;
    };
    typedef std::map<int32_t, int32_t, std::less<int32_t>, StlAllocator<std::pair<const int32_t, int32_t>, kMemSerialization>> FileMap;
    typedef std::set<EngineString, std::less<EngineString>, StlAllocator<EngineString, kMemSerialization>> PathSet;
    typedef std::set<InstanceID, std::less<InstanceID>, StlAllocator<InstanceID, kMemSerialization>> IDSet;
    typedef std::map<InstanceID, ThreadedObject*, std::less<InstanceID>, PoolNodeAllocator<std::pair<const InstanceID, ThreadedObject*>>> ThreadedMap;

    StreamEntry* OpenStream(int fileIndex);
    void LinkExternals(int fileIndex);
    void DestroyStream(int fileIndex);
    // Reads one object of an open file on the loading thread (steps after the remapper look-up).
    Object* ReadObjectThreadedFromFile(int fileIndex, int32_t localID, InstanceID id, bool persistent);
    // Takes a waiting record out of the list and the map; integration lock held.
    void RemoveThreadedObject(ThreadedObject* record);
    // Enters the object in the id map and wakes it; called with the integration lock released.
    static void IntegrateObject(Object* object);

    DynamicArray<StreamEntry> m_Streams{kMemSerialization};
    DynamicArray<FileMap> m_LocalToGlobal{kMemSerialization};
    DynamicArray<FileMap> m_GlobalToLocal{kMemSerialization};
    Remapper* m_Remapper;
    DynamicArray<PathRemapEntry> m_PathRemap{kMemSerialization}; // sorted, case-insensitive keys
    int m_MaxCachedBlocks;
    std::deque<int32_t, StlAllocator<int32_t, kMemSerialization>> m_ActiveFiles;
    PathSet m_MemoryLoadedPaths;
    Mutex m_IntegrationMutex;
    Mutex m_MemoryPathMutex;

    // Threaded loading, under the integration lock.
    PoolAllocator m_ThreadedPool;
    PoolAllocator m_ThreadedMapPool;
    ThreadedObject* m_ThreadedFirst = nullptr;
    ThreadedObject* m_ThreadedLast = nullptr;
    ThreadedMap m_ThreadedMap;
    IDSet m_BeingRead;
    std::atomic<bool> m_IntegrationRequested{false};
};

// Names files by their path; paths that differ only in ASCII case name one file.
class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(int maxCachedBlocks);

    int FileIndexFromPath(const char* path, bool create) override;
    EngineString PathFromFileIndex(int fileIndex) override;
    FileIdentifier IdentifierFromFileIndex(int fileIndex) override;

private:
    std::map<EngineString, int, std::less<EngineString>, StlAllocator<std::pair<const EngineString, int>, kMemSerialization>> m_IndexOfPath;
    DynamicArray<EngineString> m_Paths{kMemSerialization};
};

// Creates the path-name manager (2 cached blocks per file) and installs it as the object model's
// persistent-object provider.
void InitPersistentManager();
// Uninstalls and destroys it.
void CleanupPersistentManager();
PersistentManager& GetPersistentManager();
// Null before InitPersistentManager.
PersistentManager* GetPersistentManagerPtr();
