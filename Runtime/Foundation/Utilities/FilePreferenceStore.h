#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>
#include <variant>

#include "Runtime/Foundation/Utilities/PlatformServices.h"

// Player preferences kept in one file: read when the store opens, written whole by Sync (through a
// temporary file, so a crash mid-write keeps the previous file). A damaged file is reported and its
// readable entries before the damage are kept.
class FilePreferenceStore : public PreferenceStore
{
public:
    explicit FilePreferenceStore(std::string_view path);
    // The preferences file under the per-user Library folder; empty when there is no home.
    static EngineString DefaultPath();

    bool GetString(const EngineString& key, EngineString& value) override;
    bool SetString(const EngineString& key, const EngineString& value) override;
    bool GetInt(const EngineString& key, int32_t& value) override;
    bool SetInt(const EngineString& key, int32_t value) override;
    bool HasKey(const EngineString& key) override;
    void DeleteKey(const EngineString& key) override;
    void DeleteAll() override;
    void Sync() override;

    // The file's text parsed into entries; false at the first malformed entry (earlier ones kept).
    typedef std::map<EngineString, std::variant<EngineString, int32_t>> Values;
    static bool Parse(std::string_view text, Values& values);

private:
    EngineString m_Path;
    std::mutex m_Mutex;
    Values m_Values;
};
