#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The game's backend settings: its key and secret at the backend, the preview or live service, the
// debug switch and the console's test account. They are deployment data, loaded from the game's
// resources; none of them is ever written into code or logged.
struct GemStackSettings
{
    std::optional<std::string> sdkVersion;
    std::string apiKey;
    std::string apiSecret;
    bool previewBuild = true;
    bool debugBuild = false;
    // Name and password of the diagnostic console's test login (one value for both).
    std::string consoleTestAccount;

    // The deployment's own address templates; empty takes the built-in one of that service.
    std::string previewServiceUrlTemplate;
    std::string liveServiceUrlTemplate;

    // Address templates; "{key}" stands for the api key.
    static constexpr const char* liveServiceUrlBase = "wss://live.backend.corlith.invalid/ws/{key}";
    static constexpr const char* previewServiceUrlBase = "wss://preview.backend.corlith.invalid/ws/{key}";
    static constexpr const char* gemstackSettingsAssetName = "GemStackSettings";

    // The template of the chosen service with the api key in its place.
    std::string ServiceUrl() const;

    // The settings asset, loaded once through the loader; absent when the resources hold none (the
    // session must then not connect).
    static std::shared_ptr<GemStackSettings> Instance();
    // Forgets the loaded instance (for a new run in the same process).
    static void Reset();
};

// Reads the settings asset of a name from the game's resources. The default finds none.
class IGemStackSettingsLoader
{
public:
    virtual ~IGemStackSettingsLoader() = default;
    virtual std::shared_ptr<GemStackSettings> Load(const std::string& name)
    {
        (void)name;
        return nullptr;
    }
};
// The one loader (the engine binding's; tests set their own). Setting one (null puts the default back)
// forgets the instance loaded so far.
IGemStackSettingsLoader& GetIGemStackSettingsLoader();
void SetIGemStackSettingsLoader(IGemStackSettingsLoader* loader);
