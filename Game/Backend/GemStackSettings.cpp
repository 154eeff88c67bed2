/*
 * Loads the settings once, on first use, and builds the service address from them. The result is
 * shared under one mutex until Reset or a new loader clears it; a null result is kept too, so a
 * missing asset is not looked up again.
 */
#include "Game/Backend/GemStackSettings.h"

#include <mutex>

#include "Foundation/Utilities/DoorSlot.h"

namespace
{
std::mutex g_mutex;
DoorSlot<IGemStackSettingsLoader> g_loader;
std::shared_ptr<GemStackSettings> g_instance;
bool g_loaded = false;
} // namespace

std::string GemStackSettings::ServiceUrl() const
{
    const std::string& own = previewBuild ? previewServiceUrlTemplate : liveServiceUrlTemplate;
    std::string url = !own.empty() ? own : previewBuild ? previewServiceUrlBase : liveServiceUrlBase;
    // Only the first {key} is replaced, and 5 is its length: with apiKey "ab", "h/{key}" becomes
    // "h/ab".
    std::size_t at = url.find("{key}");
    if (at != std::string::npos)
        url.replace(at, 5, apiKey);
    return url;
}

std::shared_ptr<GemStackSettings> GemStackSettings::Instance()
{
    std::lock_guard lock(g_mutex);
    if (!g_loaded)
    {
        g_loaded = true;
        g_instance = g_loader.Get().Load(gemstackSettingsAssetName);
    }
    return g_instance;
}

IGemStackSettingsLoader& GetIGemStackSettingsLoader() { return g_loader.Get(); }

void SetIGemStackSettingsLoader(IGemStackSettingsLoader* loader)
{
    std::lock_guard lock(g_mutex);
    g_loader.Set(loader);
    g_loaded = false;
    g_instance.reset();
}

void GemStackSettings::Reset()
{
    std::lock_guard lock(g_mutex);
    g_loaded = false;
    g_instance.reset();
}
