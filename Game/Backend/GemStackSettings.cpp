#include "Game/Backend/GemStackSettings.h"

#include <mutex>

namespace
{
std::mutex g_mutex;
std::function<std::shared_ptr<GemStackSettings>(const std::string&)> g_loader;
std::shared_ptr<GemStackSettings> g_instance;
bool g_loaded = false;
} // namespace

std::string GemStackSettings::ServiceUrl() const
{
    const std::string& own = previewBuild ? previewServiceUrlTemplate : liveServiceUrlTemplate;
    std::string url = !own.empty() ? own : previewBuild ? previewServiceUrlBase : liveServiceUrlBase;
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
        if (g_loader)
            g_instance = g_loader(gemstackSettingsAssetName);
    }
    return g_instance;
}

void GemStackSettings::SetLoader(std::function<std::shared_ptr<GemStackSettings>(const std::string&)> loader)
{
    std::lock_guard lock(g_mutex);
    g_loader = std::move(loader);
    g_loaded = false;
    g_instance.reset();
}

void GemStackSettings::Reset()
{
    std::lock_guard lock(g_mutex);
    g_loaded = false;
    g_instance.reset();
}
