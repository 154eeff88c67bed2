#pragma once

#include <string_view>

#include "Foundation/Utilities/MemoryPreferenceStore.h"

// Player preferences kept in one file: read when the store opens, written whole by Sync (through a
// temporary file, so a crash mid-write keeps the previous file). A damaged file is reported and its
// readable entries before the damage are kept.
class FilePreferenceStore : public MemoryPreferenceStore
{
public:
    explicit FilePreferenceStore(std::string_view path);
    // The preferences file under the per-user Library folder; empty when there is no home.
    static EngineString DefaultPath();

    // Refuse keys and values longer than the file takes.
    bool SetString(const EngineString& key, const EngineString& value) override;
    bool SetInt(const EngineString& key, int32_t value) override;
    void Sync() override;
    bool TakeDamageNotice() override;

    // The file's text parsed into entries; false at the first malformed entry (earlier ones kept).
    static bool Parse(std::string_view text, Values& values);

private:
    EngineString m_Path;
    bool m_Damaged = false;
};
