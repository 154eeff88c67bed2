/*
 * Stores analytics sessions as folders of text files and holds the in-memory queue whose lines
 * fill them. A session's archive is a folder named by a number, with one file for the record and
 * one for the events, both carrying that number in their names. The number is drawn first, the
 * session is saved under it, and reading back goes through the folders in rising order, so the
 * oldest session comes out first. File errors are logged or returned as missing values, while a
 * lock in the queue guards each of its operations.
 */
#include "ScriptApi/Analytics/EventStore.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/Analytics/Logger.h"

namespace fs = std::filesystem;

namespace ZanthEngine::Analytics
{
namespace
{
// The whole name must be a number that fits and is not negative: "1700" passes, while "17a", "-5"
// and an empty name do not.
std::optional<int64_t> ArchiveNumber(const std::string& name)
{
    int64_t number = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (name.empty() || error != std::errc() || end != name.data() + name.size() || number < 0)
        return std::nullopt;
    return number;
}
} // namespace

// Building a store creates its folder, so even a store made just to look at a path leaves a folder
// there. A failure is not reported here and shows when a write fails.
FileStore::FileStore(std::string path) : m_CachePath(std::move(path))
{
    std::error_code error;
    fs::create_directories(m_CachePath, error);
}

std::string FileStore::Path(const std::string& name) const { return (fs::path(m_CachePath) / name).string(); }

// A line break ends each entry, so an entry must not contain one, or it would come back as two.
void FileStore::PutItem(const std::string& name, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    PutItem(name, text);
}

void FileStore::PutItem(const std::string& name, const std::string& text)
{
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    if (out)
        out << text;
    if (!out)
        ZANTH_LOG_WARNING("Analytics: could not write %s", Path(name).c_str());
}

std::optional<std::string> FileStore::GetStringItem(const std::string& name) const
{
    std::error_code error;
    if (!fs::is_regular_file(Path(name), error))
        return std::nullopt;
    std::ifstream in(Path(name), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "a\nb\n" gives two lines, as the last break opens no third. An empty file gives an empty list,
// which differs from the missing value of an absent file.
std::optional<std::vector<std::string>> FileStore::GetStringItems(const std::string& name) const
{
    std::optional<std::string> text = GetStringItem(name);
    if (!text)
        return std::nullopt;
    std::vector<std::string> lines;
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool FileStore::HasItem(const std::string& name) const
{
    std::error_code error;
    return fs::is_regular_file(Path(name), error);
}

bool FileStore::HasSubStore(const std::string& name) const
{
    std::error_code error;
    return fs::is_directory(Path(name), error);
}

void FileStore::DeleteItem(const std::string& name)
{
    std::error_code error;
    fs::remove(Path(name), error);
}

void FileStore::DeleteSubStore(const std::string& name)
{
    std::error_code error;
    if (fs::is_directory(Path(name), error))
    {
        ZANTH_ANALYTICS_INFO("Analytics: deleting " + Path(name));
        fs::remove_all(Path(name), error);
    }
}

// The answer tells whether the folder is gone, not whether this call removed it, so a folder that
// was never there also counts as success.
bool FileStore::Delete()
{
    std::error_code error;
    fs::remove_all(m_CachePath, error);
    return !fs::exists(m_CachePath, error);
}

std::unique_ptr<FileStore> FileStore::CreateSubFileStore(const std::string& name)
{
    return std::make_unique<FileStore>(Path(name));
}

std::vector<std::string> FileStore::GetSubStorePath() const
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(m_CachePath, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error))
            names.push_back(it->path().filename().string());
    // The platform lists folders in no order; archives must come oldest first.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // Compared as numbers, 9 comes before 10, where text order would put "10" first. Names
        // that are not numbers follow all the numbers, in text order among themselves.
        std::optional<int64_t> x = ArchiveNumber(a), y = ArchiveNumber(b);
        if (x && y)
            return *x < *y;
        if (x || y)
            return bool(x);
        return a < b;
    });
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(Path(name));
    return paths;
}

std::string FileStore::GetStoreName() const { return fs::path(m_CachePath).filename().string(); }

void SessionEventQueue::QueueEvent(std::string line)
{
    std::lock_guard<std::mutex> lock(m_SyncLock);
    m_Queue.push_back(std::move(line));
}

size_t SessionEventQueue::get_Count() const
{
    std::lock_guard<std::mutex> lock(m_SyncLock);
    return m_Queue.size();
}

// Copies up to n lines from the front and leaves the queue as it is; PurgeItems with the same
// number removes them later. An empty queue or a zero n gives nothing, not an empty list.
std::optional<std::vector<std::string>> SessionEventQueue::GetItems(size_t n) const
{
    std::lock_guard<std::mutex> lock(m_SyncLock);
    n = std::min(n, m_Queue.size());
    if (n < 1)
        return std::nullopt;
    return std::vector<std::string>(m_Queue.begin(), m_Queue.begin() + std::ptrdiff_t(n));
}

void SessionEventQueue::PurgeItems(size_t n)
{
    std::lock_guard<std::mutex> lock(m_SyncLock);
    // Held to the queue's length, since erasing past the end is undefined.
    m_Queue.erase(m_Queue.begin(), m_Queue.begin() + std::ptrdiff_t(std::min(n, m_Queue.size())));
}

void SessionEventQueue::PurgeQueue()
{
    std::lock_guard<std::mutex> lock(m_SyncLock);
    m_Queue.clear();
}

void SessionEventQueue::SaveToFile(FileStore& store, const std::string& name) const
{
    std::vector<std::string> lines;
    {
        // The lock covers just the copy, so threads adding events do not wait for the disk.
        std::lock_guard<std::mutex> lock(m_SyncLock);
        lines.assign(m_Queue.begin(), m_Queue.end());
    }
    store.PutItem(name, lines);
}

bool SessionEventQueue::RestoreFromFile(const FileStore& store, const std::string& name)
{
    std::optional<std::vector<std::string>> lines = store.GetStringItems(name);
    std::lock_guard<std::mutex> lock(m_SyncLock);
    // Emptied even when the file is missing, so a failed restore leaves no old events behind.
    m_Queue.clear();
    if (!lines)
        return false;
    m_Queue.assign(lines->begin(), lines->end());
    return true;
}

// Numbers keep rising even when two saves share a millisecond or the clock is set back. With 1000
// drawn last and a clock of 400, the start is 1001; if that folder exists, 1002 is taken. Reusing
// a number would overwrite another session's files.
int64_t ArchiveManager::NewArchiveTime(int64_t now)
{
    int64_t time = std::max(now, m_LastArchiveTime + 1);
    while (m_FileStore.HasSubStore(std::to_string(time)))
        ++time;
    m_LastArchiveTime = time;
    return time;
}

void ArchiveManager::ArchiveSession(const GameSessionInfo& record, const SessionEventQueue& queue)
{
    std::string name = std::to_string(record.archivedTime);
    std::unique_ptr<FileStore> archive = m_FileStore.CreateSubFileStore(name);
    std::optional<std::string> json = record.ToStringJson();
    if (!json)
        return;
    archive->PutItem(k_SessionFilePrefix + name, *json);
    queue.SaveToFile(*archive, k_EventFilePrefix + name);
}

void ArchiveManager::DeleteArchiveSession(const GameSessionInfo& record)
{
    m_FileStore.DeleteSubStore(std::to_string(record.archivedTime));
}

std::optional<ArchivedSession> ArchiveManager::GetArchiveSession(FileStore& archive)
{
    std::string name = archive.GetStoreName();
    ZANTH_ANALYTICS_INFO("Analytics: reading archive " + name);
    ArchivedSession session;
    if (!session.record.RestoreFromJson(archive.GetStringItem(k_SessionFilePrefix + name)))
        return std::nullopt;
    // Deleting and rewriting find the folder through this number, so a record without one takes it
    // from the folder's name.
    if (session.record.archivedTime == 0)
        session.record.archivedTime = ArchiveNumber(name).value_or(0);
    session.queue = std::make_unique<SessionEventQueue>();
    if (!session.queue->RestoreFromFile(archive, k_EventFilePrefix + name))
        return std::nullopt;
    return session;
}

// Unreadable archives are deleted on the way, so that one of them cannot block the sessions behind
// it. Each round rereads the folders and either returns or has one fewer to look at.
std::optional<ArchivedSession> ArchiveManager::GetFirstArchiveSession()
{
    for (;;)
    {
        std::vector<std::string> paths = m_FileStore.GetSubStorePath();
        if (paths.empty())
            return std::nullopt;
        FileStore archive(paths.front());
        if (std::optional<ArchivedSession> session = GetArchiveSession(archive))
            return session;
        if (!archive.Delete())
        {
            ZANTH_LOG_ERROR("Analytics: unreadable archive %s cannot be deleted", paths.front().c_str());
            // Trying again would meet the same folder at the front and never end, so the search
            // gives up for this call.
            return std::nullopt;
        }
    }
}
} // namespace ZanthEngine::Analytics
