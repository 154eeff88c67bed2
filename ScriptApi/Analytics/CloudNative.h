#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ScriptApi/Analytics/Value.h"

namespace ZanthEngine::Analytics
{
// What the application bundle tells about itself: its "Info.plist" (version, identifier) and the
// provisioning profile "embedded.mobileprovision" (install mode), both in the bundle folder, the
// one that holds the data folder. The profile is read once and kept.
class CloudBundle
{
public:
    explicit CloudBundle(std::string folder) : m_Folder(std::move(folder)) {}

    // "CFBundleVersion", else "CFBundleShortVersionString", else nothing.
    std::optional<std::string> GetAppVersion();
    // "CFBundleIdentifier"; the empty text when the bundle names none.
    std::optional<std::string> GetBundleIdentifier();
    // "enterprise", "adhoc", "dev_release" or "store"; nothing without a readable profile.
    std::optional<std::string> GetAppInstallMode();
    // A text of the information property list; nothing when it is missing or not a text.
    std::optional<std::string> GetSetting(const std::string& key);

private:
    const ValueDictionary* Info();

    std::string m_Folder;
    bool m_InfoTried = false;
    std::optional<Value> m_Info;
    bool m_ProfileTried = false;
    std::optional<Value> m_Profile;
};

// The property list inside a provisioning profile's text: from "<plist" through "</plist>".
std::optional<std::string> GetMobileProvisionPlistContent(std::string_view allContent);
// The install mode a parsed profile stands for.
std::string InstallModeOfProfile(const ValueDictionary& profile);

// The bundle of the running application (beside its data folder).
CloudBundle& GetApplicationBundle();
} // namespace ZanthEngine::Analytics

// The native entries as the shell offers them: newly allocated UTF-8 copies the caller frees, or null.
extern "C" char* ZanthEngine_Cloud_GetAppVersion();
extern "C" char* ZanthEngine_Cloud_GetBundleIdentifier();
extern "C" char* ZanthEngine_Cloud_GetAppInstallMode();
// "/private/var/lib/apt/" or a readable "/bin/bash" mean a changed system; that test would always
// hold on this platform, where a shell is standard, so it gives 0 here.
extern "C" int ZanthEngine_Cloud_IsJailbroken();
