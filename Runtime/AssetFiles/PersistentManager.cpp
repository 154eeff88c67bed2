/*
 * Finds the stored object behind an instance id, opens serialized files on demand and reads
 * objects from them. A file index addresses parallel tables: the streams and the maps between a
 * file's own external numbers and global indices. A load turns the id into {file index, local id}
 * through m_Remapper, opens the stream and reads with that file on top of m_ActiveFiles, against
 * which pointers in the data are resolved. Methods lock m_Mutex again while holding it, so it must
 * be recursive; where a second mutex is held with it, m_Mutex is taken first.
 */
#include "Runtime/AssetFiles/PersistentManager.h"

#include "Foundation/Threads/MainThread.h"

#include <algorithm>

#include "Runtime/AssetFiles/DataFileFault.h"

#include "Foundation/Files/File.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/PathUtility.h"
#include "Foundation/Strings/StringUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

namespace
{
PersistentManager* gPersistentManager = nullptr;

// Message code of the engine's log for an object activated before its background read finished.
constexpr int kUnfinishedActivationCode = 1391;

// Indexed by image slot: OpenStream appends a dot and the suffix to the whole file name, so slot 1
// of "sharedassets0.assets" is "sharedassets0.assets.res".
const char* const kResourceImageSuffixes[ResourceImageGroup::kImageCount] = {"resG", "res", "resS"};

// Pushes a file on the active-file stack for the duration of a read.
class ActiveFileScope
{
public:
    ActiveFileScope(std::deque<int32_t, StlAllocator<int32_t, kMemSerialization>>& stack, int32_t fileIndex) : m_Stack(stack)
    {
        m_Stack.push_back(fileIndex);
    }
    // Scopes nest with the reads, so when an inner read ends, the outer file is on top again.
    ~ActiveFileScope() { m_Stack.pop_back(); }

private:
    std::deque<int32_t, StlAllocator<int32_t, kMemSerialization>>& m_Stack;
};

// Changes only A to Z and leaves other bytes alone, so the keys built from it do not depend on the
// locale.
EngineString AsciiLower(const char* text)
{
    EngineString lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}
} // namespace

// The minimum keeps surplus calls from pushing the progress past scale. With scale 0.5 and total 4
// the first call stores 0.125; with total 0 the value is 1 whatever the scale.
void LoadProgress::ObjectDone()
{
    done = std::min(done + 1, total);
    if (progress != nullptr)
        *progress = total == 0 ? 1.0f : float(done) * scale / float(total);
}

// ----- creation -----

PersistentManager::PersistentManager(int maxCachedBlocks)
    : m_Remapper(ZANTH_NEW(Remapper, kMemSerialization)()), m_MaxCachedBlocks(maxCachedBlocks),
      m_ThreadedPool("Remapper pool", int(sizeof(ThreadedObject)), 0x4000, kMemSerialization),
      m_ThreadedMapPool("RemapperMap pool", kMapNodePoolBlockSize, 0x4000, kMemSerialization),
      m_ThreadedMap(std::less<InstanceID>(), PoolNodeAllocator<std::pair<const InstanceID, ThreadedObject*>>(&m_ThreadedMapPool))
{
}

PersistentManager::~PersistentManager()
{
    {
        MutexLock lock(m_Mutex);
        for (size_t i = 0; i < m_Streams.size(); ++i)
            DestroyStream(int(i));
        ZANTH_DELETE(m_Remapper, kMemSerialization);
        m_Remapper = nullptr;
    }
    MutexLock lock(m_IntegrationMutex);
    // Objects never integrated were never entered in the id map: only their memory remains.
    while (ThreadedObject* record = m_ThreadedFirst)
    {
        // Unlinked before its memory is returned to the pool, so that m_ThreadedFirst moves on and
        // the loop ends.
        RemoveThreadedObject(record);
        if (record->object != nullptr)
            Object::DeleteObject(record->object);
        m_ThreadedPool.Deallocate(record);
    }
}

// Grows the three tables together, so that a file index valid in one is valid in the others. The
// growth can move the entries: hold no StreamEntry pointer or reference across a call that may
// create a file index.
void PersistentManager::AddStreamEntry()
{
    m_Streams.push_back(StreamEntry());
    m_LocalToGlobal.push_back(FileMap());
    m_GlobalToLocal.push_back(FileMap());
}

// ----- files -----

void PersistentManager::SetPathRemap(const char* path, const char* replacement)
{
    MutexLock lock(m_Mutex);
    // The table stays sorted without regard to case, and RemapPath searches it with the same
    // comparison. When the path is absent, the position found is where the new entry has to go.
    PathRemapEntry* found = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path,
                                             [](const PathRemapEntry& e, const char* p) { return StrICmp(e.path.c_str(), p) < 0; });
    bool present = found != m_PathRemap.end() && StrICmp(found->path.c_str(), path) == 0;
    // A null or empty replacement means removal; RemapPath then falls back to the absolute form of
    // the path.
    if (replacement == nullptr || *replacement == 0)
    {
        if (present)
            m_PathRemap.erase(found, found + 1);
        return;
    }
    if (present)
        found->replacement = replacement;
    else
        m_PathRemap.insert(found, PathRemapEntry{EngineString(path), EngineString(replacement)});
}

EngineString PersistentManager::RemapPath(const char* path)
{
    MutexLock lock(m_Mutex);
    const PathRemapEntry* found = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path,
                                                   [](const PathRemapEntry& e, const char* p) { return StrICmp(e.path.c_str(), p) < 0; });
    if (found != m_PathRemap.end() && StrICmp(found->path.c_str(), path) == 0)
        return found->replacement;
    return PathToAbsolutePath(path);
}

bool PersistentManager::IsBuiltinResourcePath(const char* path)
{
    return StrICmp(path, "library/zanth default resources") == 0 || StrICmp(path, "library/zanth_web_old") == 0 ||
           StrICmp(path, "library/zanth editor resources") == 0;
}

bool PersistentManager::IsArchiveFilePath(const char* path)
{
    // Case-insensitive, as file indices are: no spelling of the prefix escapes the namespace.
    const std::string_view prefix(kArchiveFilePrefix);
    const std::string_view text(path);
    // Only the text is lowered, so the prefix constant itself has to be lower case for anything to
    // match.
    return text.size() >= prefix.size() && ToLower(text.substr(0, prefix.size())) == prefix;
}

// Keeps the external references of an archive file under the archive prefix, apart from the
// built-in resource names. A name that cannot stay below it (empty, rooted, with a volume, or
// climbing out) yields the bare prefix: both "/b" and "../b" do.
EngineString PersistentManager::ArchiveExternalPath(const char* pathName)
{
    if (IsBuiltinResourcePath(pathName))
        return EngineString(pathName);
    std::string_view name(pathName);
    // Stripped first, so a name that already carries the prefix passes the same checks and does
    // not get it twice.
    if (IsArchiveFilePath(pathName))
        name.remove_prefix(std::string_view(kArchiveFilePrefix).size());
    EngineString prefix(kArchiveFilePrefix);
    if (name.empty() || name.front() == '/' || name.front() == '\\' || StripPathVolume(name).size() != name.size())
        return prefix;
    // A ".." that climbs above the namespace survives the plain normalisation.
    EngineString kept = NormalizePathName(name, false);
    if (kept.empty() || kept == ".." || BeginsWith(kept, "../") || kept.front() == '/' || kept.back() == '/')
        return prefix;
    return prefix + kept;
}

// Returns the entry if its stream is open, otherwise tries to open the file; null means a bad
// index or a file that could not be opened. The result points into m_Streams, so use it before
// anything can add a file index or unload the stream.
PersistentManager::StreamEntry* PersistentManager::OpenStream(int fileIndex)
{
    if (fileIndex < 0 || size_t(fileIndex) >= m_Streams.size())
        return nullptr;
    if (m_Streams[fileIndex].stream != nullptr)
        return &m_Streams[fileIndex];

    EngineString path = PathFromFileIndex(fileIndex);
    // An archive path is not opened from disk. It works only while a stream is already installed,
    // as LoadStreamFromMemory does, and the early return above hands that one out.
    if (path.empty() || IsArchiveFilePath(path.c_str()))
        return nullptr;
    EngineString remapped = RemapPath(path.c_str());
    if (!IsFileCreated(remapped))
    {
        ReportIfDataFileFault(remapped.c_str(), kDataFileMissing);
        return nullptr;
    }
    // Built-in is decided by the name the engine asked for, before remapping into the data folder.
    bool builtin = IsBuiltinResourcePath(path.c_str());

    SerializedFile* file = ZANTH_NEW(SerializedFile, kMemSerialization)();
    ResourceImageGroup images;
    // The image files are optional: one that does not exist is skipped without a report.
    for (int i = 0; i < ResourceImageGroup::kImageCount; ++i)
    {
        EngineString imagePath = remapped + "." + kResourceImageSuffixes[i];
        if (IsFileCreated(imagePath))
            images.images[i] = ZANTH_NEW(ResourceImage, kMemSerialization)(imagePath.c_str(),
                                                                           i == ResourceImageGroup::kStreamingResourceImage);
    }
    // The stream table takes over the file and its images only after this succeeds, so the failure
    // branch has to free them itself.
    if (!file->InitializeRead(remapped.c_str(), images, SerializedFile::kFileCacheBlockSize, size_t(m_MaxCachedBlocks),
                              builtin ? uint32_t(kIsBuiltinResourcesFile) : 0u, 0))
    {
        ReportIfDataFileFault(remapped.c_str(), kDataFileDamaged);
        ZANTH_DELETE(file, kMemSerialization);
        for (ResourceImage* image : images.images)
            if (image)
                ZANTH_DELETE(image, kMemSerialization);
        return nullptr;
    }
    m_Streams[fileIndex].stream = file;
    m_Streams[fileIndex].images = images;
    // Must follow the two assignments, because LinkExternals takes the file from the table. It can
    // also move the table, so the entry is indexed again for the return.
    LinkExternals(fileIndex);
    return &m_Streams[fileIndex];
}

void PersistentManager::LinkExternals(int fileIndex)
{
    // Refers to the file object on the heap, not to its table entry, so it stays valid when the
    // loop below makes the table grow.
    SerializedFile& file = *m_Streams[fileIndex].stream;
    m_Streams[fileIndex].highestLocalID = std::max(m_Streams[fileIndex].highestLocalID, file.GetHighestID());
    const FileIdentifierList& externals = file.GetExternalRefs();
    const bool archive = IsArchiveFilePath(PathFromFileIndex(fileIndex).c_str());
    for (size_t i = 0; i < externals.size(); ++i)
    {
        // May add indices (and move the stream table), so the maps are indexed afresh each time.
        int global = archive ? FileIndexFromPath(ArchiveExternalPath(externals[i].pathName.c_str()).c_str(), true)
                             : FileIndexFromIdentifier(externals[i], true);
        // Local numbers start at 1 because 0 means the file itself: externals {A, B} become 1 and
        // 2. If two externals lead to the same index, both numbers resolve to it, and the later
        // one is used for the way back.
        m_GlobalToLocal[fileIndex][global] = int32_t(i + 1);
        m_LocalToGlobal[fileIndex][int32_t(i + 1)] = global;
    }
    // Written after the loop, so a file that lists itself among its externals still maps to 0.
    m_GlobalToLocal[fileIndex][fileIndex] = 0;
    m_LocalToGlobal[fileIndex][0] = fileIndex;
}

// Closes the stream but keeps the entry and its index, so identifiers that use the index stay
// meaningful and OpenStream can open the file again. The maps are cleared because LinkExternals
// rebuilds them with the next stream.
void PersistentManager::DestroyStream(int fileIndex)
{
    StreamEntry& entry = m_Streams[fileIndex];
    if (entry.stream == nullptr)
        return;
    ZANTH_DELETE(entry.stream, kMemSerialization);
    entry.stream = nullptr;
    for (ResourceImage*& image : entry.images.images)
        if (image)
        {
            ZANTH_DELETE(image, kMemSerialization);
            image = nullptr;
        }
    m_LocalToGlobal[fileIndex].clear();
    m_GlobalToLocal[fileIndex].clear();
}

SerializedFile* PersistentManager::GetSerializedFile(const char* path)
{
    MutexLock lock(m_Mutex);
    StreamEntry* entry = OpenStream(FileIndexFromPath(path, true));
    return entry ? entry->stream : nullptr;
}

bool PersistentManager::LoadStreamFromMemory(const char* path, uint8_t* const* blocks, uint32_t baseOffset, size_t size)
{
    MutexLock lock(m_Mutex);
    int fileIndex = FileIndexFromPath(path, true);
    if (fileIndex < 0)
        return false;
    SerializedFile* file = ZANTH_NEW(SerializedFile, kMemSerialization)();
    uint32_t options = kSerializeGameRelease | (IsBuiltinResourcePath(path) ? uint32_t(kIsBuiltinResourcesFile) : 0u);
    if (!file->InitializeMemoryBlocks(path, blocks, size, baseOffset, options))
    {
        ZANTH_DELETE(file, kMemSerialization);
        return false;
    }
    // The old stream goes only after the new file has been initialised, so unusable data leaves
    // the present one in place. It must still go before LinkExternals, since DestroyStream clears
    // the maps filled there.
    DestroyStream(fileIndex);
    m_Streams[fileIndex].stream = file;
    LinkExternals(fileIndex);
    MutexLock pathLock(m_MemoryPathMutex);
    m_MemoryLoadedPaths.insert(EngineString(path));
    return true;
}

bool PersistentManager::IsStreamLoaded(const char* path)
{
    MutexLock lock(m_Mutex);
    // Asks without creating: an unknown path gives -1 and is not registered by the question.
    int fileIndex = FileIndexFromPath(path, false);
    return fileIndex >= 0 && m_Streams[fileIndex].stream != nullptr;
}

bool PersistentManager::IsMemoryLoadedPath(const char* path)
{
    // Takes only the path mutex, so the query does not wait for a read that holds m_Mutex.
    MutexLock lock(m_MemoryPathMutex);
    return m_MemoryLoadedPaths.count(EngineString(path)) != 0;
}

void PersistentManager::UnloadStream(const char* path)
{
    MutexLock lock(m_Mutex);
    int fileIndex = FileIndexFromPath(path, false);
    if (fileIndex < 0 || m_Streams[fileIndex].stream == nullptr)
        return;
    DestroyStream(fileIndex);
    MutexLock pathLock(m_MemoryPathMutex);
    m_MemoryLoadedPaths.erase(EngineString(path));
}

void PersistentManager::UnloadUnusedStreams()
{
    MutexLock lock(m_Mutex);
    int destroyed = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        SerializedFile* file = m_Streams[i].stream;
        if (file == nullptr)
            continue;
        // A stream read from disk can be reopened by OpenStream at the next access, so it may go.
        // A memory stream has no such way back and is kept, as are files marked persistent.
        if (file->IsMemoryStream() || file->IsKeepPersistent())
            ++kept;
        else
        {
            DestroyStream(int(i));
            ++destroyed;
        }
    }
    PrintConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n",
                 destroyed, kept, 0);
}

// ----- identifiers -----

InstanceID PersistentManager::InstanceIDFromPathAndLocalID(const char* path, int32_t localID)
{
    MutexLock lock(m_Mutex);
    return m_Remapper->GetOrCreateInstanceID(SerializedObjectIdentifier{FileIndexFromPath(path, true), localID});
}

InstanceID PersistentManager::ResolveFileAndPathID(int32_t fileID, int32_t pathID)
{
    // A path id of 0 is the null reference, whatever the file id says.
    if (pathID == 0)
        return 0;
    MutexLock lock(m_Mutex);
    if (m_ActiveFiles.empty())
        return 0;
    // The file id counts within the file being read, so it needs the map of the top active file.
    // If that file has externals {A, B}, the pair {2, 7} means object 7 of B. With no read active
    // there is nothing to translate against, and the result is 0.
    const FileMap& map = m_LocalToGlobal[m_ActiveFiles.back()];
    FileMap::const_iterator found = map.find(fileID);
    if (found == map.end())
        return 0;
    return m_Remapper->GetOrCreateInstanceID(SerializedObjectIdentifier{found->second, pathID});
}

// The reverse of ResolveFileAndPathID, relative to the same top active file. An empty result
// stands for id 0, an id the remapper does not know, or no active file.
LocalSerializedObjectIdentifier PersistentManager::MakeFileAndPathID(InstanceID id)
{
    if (id == 0)
        return {};
    MutexLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (m_ActiveFiles.empty() || !m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier))
        return {};
    int top = m_ActiveFiles.back();
    FileMap& globalToLocal = m_GlobalToLocal[top];
    FileMap::const_iterator found = globalToLocal.find(identifier.serializedFileIndex);
    if (found != globalToLocal.end())
        return {found->second, identifier.localIdentifierInFile};
    SerializedFile* file = m_Streams[top].stream;
    if (file == nullptr)
        return {};
    // The target's file is not an external yet, so it is appended, and the size after the push is
    // its number, in line with LinkExternals: a third external gets 3. Both maps are updated, so
    // the next pointer to that file reuses the number.
    file->GetExternalRefs().push_back(IdentifierFromFileIndex(identifier.serializedFileIndex));
    int32_t fileID = int32_t(file->GetExternalRefs().size());
    globalToLocal[identifier.serializedFileIndex] = fileID;
    m_LocalToGlobal[top][fileID] = identifier.serializedFileIndex;
    return {fileID, identifier.localIdentifierInFile};
}

bool PersistentManager::InstanceIDToSerializedObjectIdentifier(InstanceID id, SerializedObjectIdentifier& out)
{
    MutexLock lock(m_Mutex);
    return m_Remapper->InstanceIDToSerializedObjectIdentifier(id, out);
}

void PersistentManager::RaiseInstanceIDFloor()
{
    {
        MutexLock lock(m_Mutex);
        m_Remapper->RaiseHighestInstanceID(10000);
    }
    Object::LowerInstanceIDCounter();
}

// ----- objects on the main thread -----

Object* PersistentManager::LoadObject(InstanceID id)
{
    // Off the main thread (an object's threaded awake following a pointer on the loading thread) the
    // object is read as the background load reads it and integrated with it on the main thread: read
    // here and awoken at once it would be read again by the load (two objects of one id) and awoken
    // off the main thread (a texture uploaded without the graphics context).
    if (!CurrentThreadIsMainThread())
        return ReadObject(id);
    // A background read runs under the main lock, so taking it waits for any read in flight: the main
    // thread never reads an object a second time while its background read is still running.
    MutexLock lock(m_Mutex);
    // Guards the lookup and the removal of the waiting record only. Each path below releases it by
    // hand, before the object is integrated or the file is read.
    m_IntegrationMutex.Lock();
    ThreadedMap::iterator waiting = m_ThreadedMap.find(id);
    if (waiting != m_ThreadedMap.end())
    {
        ThreadedObject* record = waiting->second;
        if (!record->loaded)
        {
            // Only a read still running on this very thread can be unfinished here.
            m_IntegrationMutex.Unlock();
            LogErrorAt(kUnfinishedActivationCode, "Internal thread activation error. Activating object that has not been fully thread loaded.");
            return nullptr;
        }
        // The pointer is copied out because the record is freed next. With the record gone before
        // integration, a load of the same id made meanwhile cannot find it and integrate the
        // object twice.
        Object* object = record->object;
        RemoveThreadedObject(record);
        m_ThreadedPool.Deallocate(record);
        m_IntegrationMutex.Unlock();
        IntegrateObject(object);
        return object;
    }
    m_IntegrationMutex.Unlock();

    SerializedObjectIdentifier identifier;
    // A file index of -1 means the id belongs to no file, so there is nothing to read.
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier) || identifier.serializedFileIndex == -1)
        return nullptr;
    StreamEntry* entry = OpenStream(identifier.serializedFileIndex);
    if (entry == nullptr)
        return nullptr;
    SerializedFile* file = entry->stream;
    Object* object = nullptr;
    {
        ActiveFileScope active(m_ActiveFiles, identifier.serializedFileIndex);
        file->ReadObject(identifier.localIdentifierInFile, id, kCreateObjectDefault, true, nullptr, object);
    }
    // The active-file scope has closed by now, so waking runs with the stack as it was before this
    // read. The object is null if the read produced none.
    if (object != nullptr)
        object->AwakeFromLoad(kAwakeFromLoadDidLoadFromDisk);
    return object;
}

bool PersistentManager::ReloadFromDisk(Object* object)
{
    MutexLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    // The null test has to come first, as the second operand asks the object for its id.
    if (object == nullptr || !m_Remapper->InstanceIDToSerializedObjectIdentifier(object->GetInstanceID(), identifier))
    {
        LogErrorAt(1421, "Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    StreamEntry* entry = identifier.serializedFileIndex == -1 ? nullptr : OpenStream(identifier.serializedFileIndex);
    if (entry == nullptr)
    {
        LogErrorAt(1427, "Trying to reload asset but can't find object on disk");
        return false;
    }
    SerializedFile* file = entry->stream;
    {
        // LoadObject passes a null pointer to be filled; here the existing object goes in with its
        // own id, so the same object takes the data and pointers to it stay valid.
        ActiveFileScope active(m_ActiveFiles, identifier.serializedFileIndex);
        file->ReadObject(identifier.localIdentifierInFile, object->GetInstanceID(), kCreateObjectDefault, true, nullptr,
                         object);
    }
    object->AwakeFromLoad(kAwakeFromLoadDidLoadFromDisk);
    return true;
}

bool PersistentManager::IsObjectAvailable(InstanceID id)
{
    MutexLock lock(m_Mutex);
    // An object of a background load counts as available without a look at its file.
    if (IsBeingLoadedThreaded(id))
        return true;
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier))
        return false;
    // The question may open the file. An index of -1 needs no test of its own, because OpenStream
    // returns null for negative indices.
    StreamEntry* entry = OpenStream(identifier.serializedFileIndex);
    if (entry == nullptr || !entry->stream->IsAvailable(identifier.localIdentifierInFile))
        return false;
    // Data alone is not enough: an unknown or abstract class cannot be instantiated, so its object
    // counts as unavailable.
    const ClassRecord* record = Object::FindClassRecord(entry->stream->GetClassID(identifier.localIdentifierInFile));
    return record != nullptr && !record->isAbstract;
}

void PersistentManager::MakeObjectUnpersistent(InstanceID id, int mode)
{
    // This lock ranks before the object lock everywhere.
    ZANTH_ASSERT(!IsObjectCreationLockedOnThisThread());
    MutexLock lock(m_Mutex);
    Object* object = Object::IDToPointerLocked(id);
    // Stops only for a loaded object that is already not persistent. An id without a loaded object
    // may still have a mapping to remove, so it goes on.
    if (object != nullptr && !object->IsPersistent())
        return;
    SerializedObjectIdentifier identifier;
    if (m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier))
    {
        // Mode 1 also marks the object destroyed in its file, but only if the stream is open
        // already; no file is opened for this.
        if (mode == 1 && identifier.serializedFileIndex >= 0 && size_t(identifier.serializedFileIndex) < m_Streams.size())
            if (SerializedFile* file = m_Streams[identifier.serializedFileIndex].stream)
                file->MarkDestroyed(identifier.localIdentifierInFile);
        m_Remapper->Remove(id);
    }
    if (object != nullptr)
        object->SetIsPersistent(false);
}

// ----- the path-name manager -----

PathNamePersistentManager::PathNamePersistentManager(int maxCachedBlocks) : PersistentManager(maxCachedBlocks) {}

int PathNamePersistentManager::FileIndexFromPath(const char* path, bool create)
{
    MutexLock lock(m_Mutex);
    // The lowered text is only the key, while m_Paths keeps the first spelling for opening the
    // file. If "Data/Level0" is registered first as index 0, "data/level0" finds 0 as well.
    EngineString lower = AsciiLower(path);
    auto found = m_IndexOfPath.find(lower);
    if (found != m_IndexOfPath.end())
        return found->second;
    if (!create)
        return -1;
    // Taken before the push, so it equals the new path's position. AddStreamEntry has to follow,
    // or the index would be missing from the stream and map tables.
    int fileIndex = int(m_Paths.size());
    m_IndexOfPath[lower] = fileIndex;
    m_Paths.push_back(EngineString(path));
    AddStreamEntry();
    return fileIndex;
}

EngineString PathNamePersistentManager::PathFromFileIndex(int fileIndex)
{
    MutexLock lock(m_Mutex);
    // An index out of range gives an empty path, which OpenStream treats as nothing to open.
    return fileIndex >= 0 && size_t(fileIndex) < m_Paths.size() ? m_Paths[fileIndex] : EngineString();
}

FileIdentifier PathNamePersistentManager::IdentifierFromFileIndex(int fileIndex)
{
    FileIdentifier identifier;
    identifier.pathName = PathFromFileIndex(fileIndex);
    return identifier;
}

// ----- the one instance -----

void InitPersistentManager()
{
    // A second call keeps the existing manager, and with it the file indices and ids already
    // handed out.
    if (gPersistentManager != nullptr)
        return;
    gPersistentManager = ZANTH_NEW(PathNamePersistentManager, kMemSerialization)(2);
    SetIPersistentObjectProvider(gPersistentManager);
}

void CleanupPersistentManager()
{
    if (gPersistentManager == nullptr)
        return;
    // Unregistered before deletion, so no pointer to the deleted manager stays behind as the
    // provider. A different provider set in the meantime is left in place.
    if (&GetIPersistentObjectProvider() == gPersistentManager)
        SetIPersistentObjectProvider(nullptr);
    ZANTH_DELETE(gPersistentManager, kMemSerialization);
    gPersistentManager = nullptr;
}

// Valid only between InitPersistentManager and CleanupPersistentManager, as it dereferences the
// pointer unchecked; code that may run outside that span has to use GetPersistentManagerPtr and
// test for null.
PersistentManager& GetPersistentManager()
{
    return *gPersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return gPersistentManager;
}
