#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Game/Wire/AnalyticsTexts.h"
#include "ScriptApi/Analytics/Events.h"

namespace ZanthEngine::Analytics
{
// A folder of the analytics cache. Every operation absorbs file errors: reads give nothing, tests
// false, writes and deletes do nothing.
class FileStore
{
public:
    explicit FileStore(std::string path);

    void PutItem(const std::string& name, const std::vector<std::string>& lines);
    void PutItem(const std::string& name, const std::string& text);
    std::optional<std::vector<std::string>> GetStringItems(const std::string& name) const;
    std::optional<std::string> GetStringItem(const std::string& name) const;
    bool HasItem(const std::string& name) const;
    bool HasSubStore(const std::string& name) const;
    void DeleteItem(const std::string& name);
    void DeleteSubStore(const std::string& name);
    // Deletes the folder with all it holds; false when it is still there afterwards.
    bool Delete();
    std::unique_ptr<FileStore> CreateSubFileStore(const std::string& name);
    // Full paths of the sub-folders, names that are whole numbers first in numeric order (archive times,
    // oldest first), then the others by name.
    std::vector<std::string> GetSubStorePath() const;
    const std::string& GetCachePath() const { return m_CachePath; }
    std::string GetStoreName() const;

private:
    std::string Path(const std::string& name) const;

    std::string m_CachePath;
};

// One session's stored event lines, oldest first; shared between the main thread and uploads.
class SessionEventQueue
{
public:
    void QueueEvent(std::string line);
    size_t get_Count() const;
    // The first n lines (they stay queued); nothing when n or the queue is empty.
    std::optional<std::vector<std::string>> GetItems(size_t n) const;
    void PurgeItems(size_t n);
    void PurgeQueue();
    void SaveToFile(FileStore& store, const std::string& name) const;
    bool RestoreFromFile(const FileStore& store, const std::string& name);

private:
    mutable std::mutex m_SyncLock;
    std::deque<std::string> m_Queue;
};

struct ArchivedSession
{
    GameSessionInfo record;
    std::unique_ptr<SessionEventQueue> queue;
};

// The sessions of earlier runs, one sub-folder of the cache each, named by its archive time.
class ArchiveManager
{
public:
    explicit ArchiveManager(FileStore& cache) : m_FileStore(cache) {}

    // An archive time for a session saved at now: never one already used or lying on disk, so two saves
    // in one millisecond keep two archives.
    int64_t NewArchiveTime(int64_t now);
    void ArchiveSession(const GameSessionInfo& record, const SessionEventQueue& queue);
    void DeleteArchiveSession(const GameSessionInfo& record);
    std::optional<ArchivedSession> GetArchiveSession(FileStore& archive);
    // The oldest readable archive; unreadable ones met on the way are deleted. The scan stops at one that
    // cannot be deleted rather than meet it forever.
    std::optional<ArchivedSession> GetFirstArchiveSession();

private:
    FileStore& m_FileStore;
    int64_t m_LastArchiveTime = 0;
};

inline constexpr const char* k_SessionFilePrefix = Texts::kSessionFilePrefix;
inline constexpr const char* k_EventFilePrefix = Texts::kEventFilePrefix;
} // namespace ZanthEngine::Analytics
