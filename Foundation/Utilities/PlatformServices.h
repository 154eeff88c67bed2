#pragma once

#include <cstdint>
#include <string_view>

#include "Foundation/Strings/EngineString.h"

// What the foundation asks of the platform layer. Linux answers by default; the shell may install its
// own preference store and application root at start-up.

// Number of processors of the machine.
int GetProcessorCount();
// Number of processors this process may run on (its affinity mask); the machine's count when the
// system does not say.
int GetUsableProcessorCount();

// Folder that holds the application's "Data" folder; the executable's folder unless set.
const EngineString& GetApplicationBundlePath();
void SetApplicationBundlePath(std::string_view path);

// Root of the per-user folders: $XDG_DATA_HOME/corlith (or ~/.local/share/corlith) unless set, for
// example from the command line.
void SetApplicationFolderRoot(std::string_view path);
// That root as it stands (empty when there is no home and none was set).
EngineString GetApplicationFolderRoot();

// The application's Documents folder (persistent data); empty when there is no home.
EngineString GetDocumentsFolder();

enum SearchPathFolder
{
    kSearchPathLibrary = 5,
    kSearchPathCaches = 13,
};
// The user-domain folder for a search-path code (5 Library, 13 Caches); empty when unknown.
EngineString GetSearchPathFolder(int code);

// Player preferences: string and integer values under string keys. An '@' in a key is stored as '_'.
class IPreferenceStore
{
public:
    virtual ~IPreferenceStore() = default;
    // True and the value when a string is stored under the key.
    virtual bool GetString(const EngineString& key, EngineString& value) = 0;
    // True when the value was stored.
    virtual bool SetString(const EngineString& key, const EngineString& value) = 0;
    // True and the value when an integer is stored under the key.
    virtual bool GetInt(const EngineString& key, int32_t& value) = 0;
    virtual bool SetInt(const EngineString& key, int32_t value) = 0;
    virtual bool HasKey(const EngineString& key) = 0;
    virtual void DeleteKey(const EngineString& key) = 0;
    virtual void DeleteAll() = 0;
    virtual void Sync() {}
    // True once, at the first call, when the stored entries were found damaged and some were lost.
    virtual bool TakeDamageNotice() { return false; }
};

// The store behind the preferences: the shell installs the persistent one (null puts the in-memory
// default back). Not owned.
IPreferenceStore& GetIPreferenceStore();
void SetIPreferenceStore(IPreferenceStore* store);

namespace PlayerPrefs
{
EngineString GetString(std::string_view key, std::string_view defaultValue = {});
// The setters answer whether the store kept the value.
bool SetString(std::string_view key, std::string_view value);
int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
bool SetInt(std::string_view key, int32_t value);
bool HasKey(std::string_view key);
void DeleteKey(std::string_view key);
void DeleteAll();
void Sync();
bool TakeDamageNotice();
}
