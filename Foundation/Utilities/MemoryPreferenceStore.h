#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <variant>

#include "Foundation/Utilities/PlatformServices.h"

// Preferences in memory: the default store, and the base of the stores that also keep them elsewhere.
class MemoryPreferenceStore : public IPreferenceStore
{
public:
    typedef std::map<EngineString, std::variant<EngineString, int32_t>> Values;

    bool GetString(const EngineString& key, EngineString& value) override;
    bool SetString(const EngineString& key, const EngineString& value) override;
    bool GetInt(const EngineString& key, int32_t& value) override;
    bool SetInt(const EngineString& key, int32_t value) override;
    bool HasKey(const EngineString& key) override;
    void DeleteKey(const EngineString& key) override;
    void DeleteAll() override;

protected:
    std::mutex m_Mutex;
    Values m_Values;
};
