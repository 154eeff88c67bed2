/*
 * Answers questions about processors and folders from Linux calls, environment variables and paths
 * set by the program, and routes player preferences to the installed store. The folder functions
 * pass an empty base on as empty, so a missing home never yields a path such as "/Documents".
 * PlayerPrefs rewrites each key through StoredKey before it reaches the store. The in-memory store
 * locks its own mutex in each method, while the path globals have no lock.
 */
#include "Foundation/Utilities/PlatformServices.h"

#include "Foundation/Utilities/DoorSlot.h"
#include "Foundation/Utilities/MemoryPreferenceStore.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <sched.h>
#include <unistd.h>
#include <variant>

namespace
{
EngineString g_BundlePath;
// A separate flag, because an empty path is also a valid remembered answer.
bool g_BundlePathKnown = false;
// While this is not empty it wins over the environment; setting an empty root brings the
// environment's folders back.
EngineString g_FolderRoot;

EngineString ExecutableFolder()
{
    char buffer[4096];
    // readlink writes no terminator and returns -1 on failure, so the string is built from the
    // returned length.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return EngineString();
    EngineString path(buffer, size_t(n));
    size_t slash = path.rfind('/');
    return slash == EngineString::npos ? EngineString() : path.substr(0, slash);
}

EngineString FromEnvironment(const char* variable, const char* homeRelative)
{
    const char* value = getenv(variable);
    // A relative value is ignored and the home folder is used instead. With HOME=/home/u and the
    // variable unset, "/.cache" gives "/home/u/.cache".
    if (value && value[0] == '/')
        return EngineString(value);
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return EngineString();
    EngineString path(home);
    path += homeRelative;
    return path;
}

EngineString FolderRoot()
{
    if (!g_FolderRoot.empty())
        return g_FolderRoot;
    // The application's folder name is added to an environment base only; a root that was set is
    // used as given.
    EngineString base = FromEnvironment("XDG_DATA_HOME", "/.local/share");
    return base.empty() ? base : base + "/corlith";
}

// Reads and writes must both pass through here to meet at the same entry: "a@b" and "a_b" are one
// key. Code that uses GetIPreferenceStore directly gets no such rewriting.
EngineString StoredKey(std::string_view key)
{
    EngineString stored(key);
    for (char& c : stored)
        if (c == '@')
            c = '_';
    return stored;
}

// In memory until the shell installs the persistent store.
DoorSlot<IPreferenceStore, MemoryPreferenceStore> g_Store;

IPreferenceStore& Store() { return g_Store.Get(); }
}

int GetProcessorCount()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure; the result is at least 1, so it can serve as a divisor or a
    // thread count.
    return n > 0 ? int(n) : 1;
}

int GetUsableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call fails when the kernel's mask does not fit in cpu_set_t, and the online count is
    // then the answer.
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return GetProcessorCount();
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : GetProcessorCount();
}

const EngineString& GetApplicationBundlePath()
{
    // Found at the first call and kept. The returned reference is to the global itself, so a later
    // SetApplicationBundlePath changes what a holder of it sees.
    if (!g_BundlePathKnown)
    {
        g_BundlePath = ExecutableFolder();
        g_BundlePathKnown = true;
    }
    return g_BundlePath;
}

void SetApplicationBundlePath(std::string_view path)
{
    g_BundlePath.assign(path.data(), path.size());
    g_BundlePathKnown = true;
}

void SetApplicationFolderRoot(std::string_view path) { g_FolderRoot.assign(path.data(), path.size()); }
EngineString GetApplicationFolderRoot() { return FolderRoot(); }

EngineString GetDocumentsFolder()
{
    EngineString root = FolderRoot();
    return root.empty() ? root : root + "/Documents";
}

EngineString GetSearchPathFolder(int code)
{
    if (code == kSearchPathLibrary)
    {
        EngineString root = FolderRoot();
        return root.empty() ? root : root + "/Library";
    }
    if (code == kSearchPathCaches)
    {
        // With a root set, caches live under it; otherwise they follow XDG_CACHE_HOME, apart from
        // the data root that Library uses.
        if (!g_FolderRoot.empty())
            return g_FolderRoot + "/Caches";
        EngineString base = FromEnvironment("XDG_CACHE_HOME", "/.cache");
        return base.empty() ? base : base + "/corlith";
    }
    return EngineString();
}

IPreferenceStore& GetIPreferenceStore() { return g_Store.Get(); }
void SetIPreferenceStore(IPreferenceStore* store) { g_Store.Set(store); }

namespace PlayerPrefs
{
EngineString GetString(std::string_view key, std::string_view defaultValue)
{
    EngineString value;
    if (Store().GetString(StoredKey(key), value))
        return value;
    return EngineString(defaultValue);
}

bool SetString(std::string_view key, std::string_view value) { return Store().SetString(StoredKey(key), EngineString(value)); }

int32_t GetInt(std::string_view key, int32_t defaultValue)
{
    // Left unset because it is read only after the store has returned true.
    int32_t value;
    if (Store().GetInt(StoredKey(key), value))
        return value;
    return defaultValue;
}

bool SetInt(std::string_view key, int32_t value) { return Store().SetInt(StoredKey(key), value); }
bool HasKey(std::string_view key) { return Store().HasKey(StoredKey(key)); }
void DeleteKey(std::string_view key) { Store().DeleteKey(StoredKey(key)); }
void DeleteAll() { Store().DeleteAll(); }
void Sync() { Store().Sync(); }
bool TakeDamageNotice() { return Store().TakeDamageNotice(); }
}

bool MemoryPreferenceStore::GetString(const EngineString& key, EngineString& value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Values.find(key);
    // A key that holds an integer counts as not found here, so PlayerPrefs::GetString gives the
    // default although HasKey is true. The caller's value is left alone on failure.
    if (it == m_Values.end() || !std::holds_alternative<EngineString>(it->second))
        return false;
    value = std::get<EngineString>(it->second);
    return true;
}

bool MemoryPreferenceStore::SetString(const EngineString& key, const EngineString& value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values[key] = value;
    return true;
}

bool MemoryPreferenceStore::GetInt(const EngineString& key, int32_t& value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Values.find(key);
    if (it == m_Values.end() || !std::holds_alternative<int32_t>(it->second))
        return false;
    value = std::get<int32_t>(it->second);
    return true;
}

bool MemoryPreferenceStore::SetInt(const EngineString& key, int32_t value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Replaces whatever the key held, of either type: after SetString and then SetInt on one key,
    // GetString no longer finds it.
    m_Values[key] = value;
    return true;
}

bool MemoryPreferenceStore::HasKey(const EngineString& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Values.count(key) != 0;
}

void MemoryPreferenceStore::DeleteKey(const EngineString& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.erase(key);
}

void MemoryPreferenceStore::DeleteAll()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Clears memory alone; a derived store that keeps a file still has the old entries there until
    // its Sync.
    m_Values.clear();
}
