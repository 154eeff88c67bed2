/*
 * Answers what the application bundle says about its version, identifier, settings and way of
 * installation, and hands the first, second and last of these to C callers as malloc'd strings.
 * The string entries all go to one shared bundle object, which reads a property list file on first
 * need, keeps the parsed result and picks values out of it by key and type. A missing or oversized
 * file, a failed parse or a value of the wrong type travels as an empty optional and ends as a
 * null pointer; the identifier alone ends as an empty string instead.
 */
#include "ScriptApi/Analytics/CloudNative.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Foundation/Utilities/AppFolders.h"
#include "ScriptApi/Analytics/PropertyList.h"

namespace ZanthEngine::Analytics
{
namespace
{
// Files bigger than this are not a profile or an information list.
constexpr std::uintmax_t kMaxBundleFileSize = 4u << 20;

// The size is asked first, so an oversized file is turned away before its bytes reach memory. A
// missing file fails at this step too, through the error code instead of an exception. A file of
// exactly 4194304 bytes is still read.
std::optional<std::string> ReadBundleFile(const std::filesystem::path& path)
{
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxBundleFileSize)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const Value* FindIn(const ValueDictionary& table, std::string_view key) { return table.Find(key); }

// The copy comes from malloc because C callers release it with free. The extra byte takes the
// terminator, so an empty text still gives a valid one-byte string, distinct from the null that
// stands for no value.
char* MakeStringCopy(const std::optional<std::string>& text)
{
    if (!text)
        return nullptr;
    char* copy = static_cast<char*>(std::malloc(text->size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text->c_str(), text->size() + 1);
    return copy;
}
} // namespace

// A plain text search suffices because the list lies as readable XML between the binary parts of
// the signed profile. The opening tag is sought without its ">" so that attributes may follow. In
// "xx<plist>A</plist>yy" the tags are found at 2 and 10, the eight characters between are
// "<plist>A", and the closing tag is put back on.
std::optional<std::string> GetMobileProvisionPlistContent(std::string_view allContent)
{
    size_t open = allContent.find("<plist");
    if (open == std::string_view::npos)
        return std::nullopt;
    size_t close = allContent.find("</plist>", open);
    if (close == std::string_view::npos)
        return std::nullopt;
    return std::string(allContent.substr(open, close - open)) + "</plist>";
}

// The order of the tests decides: the all-devices flag wins over a device list, and the debug
// entitlement counts only when that list has entries. Two listed devices with "get-task-allow"
// true give "dev_release", without it "adhoc"; an empty list gives "store". A key holding the
// wrong type is treated as if it were absent.
std::string InstallModeOfProfile(const ValueDictionary& profile)
{
    if (profile.Empty())
        return "store";
    const Value* all = FindIn(profile, "ProvisionsAllDevices");
    if (all != nullptr && all->AsBoolean() != nullptr && *all->AsBoolean())
        return "enterprise";
    const Value* devices = FindIn(profile, "ProvisionedDevices");
    if (devices != nullptr && devices->AsList() != nullptr && !devices->AsList()->empty())
    {
        const Value* entitlements = FindIn(profile, "Entitlements");
        const Value* taskAllow = entitlements != nullptr && entitlements->AsDictionary() != nullptr
                                     ? entitlements->AsDictionary()->Find("get-task-allow")
                                     : nullptr;
        bool debuggable = taskAllow != nullptr && taskAllow->AsBoolean() != nullptr && *taskAllow->AsBoolean();
        return debuggable ? "dev_release" : "adhoc";
    }
    return "store";
}

const ValueDictionary* CloudBundle::Info()
{
    if (!m_InfoTried)
    {
        // Set before the read, so a missing or unreadable file is tried once and not again at each
        // question.
        m_InfoTried = true;
        if (std::optional<std::string> text = ReadBundleFile(std::filesystem::path(m_Folder) / "Info.plist"))
            m_Info = ParsePropertyList(*text);
    }
    // The pointer leads into m_Info, which is filled at most once, so it holds for as long as the
    // bundle object lives.
    return m_Info ? m_Info->AsDictionary() : nullptr;
}

std::optional<std::string> CloudBundle::GetAppVersion()
{
    const ValueDictionary* info = Info();
    if (info == nullptr)
        return std::nullopt;
    // A first key that is present but not a text falls through to the second: a numeric 7 beside a
    // short version "1.2" gives "1.2".
    for (const char* key : {"CFBundleVersion", "CFBundleShortVersionString"})
        if (const Value* value = info->Find(key); value != nullptr && value->AsString() != nullptr)
            return *value->AsString();
    return std::nullopt;
}

std::optional<std::string> CloudBundle::GetBundleIdentifier()
{
    const ValueDictionary* info = Info();
    const Value* value = info != nullptr ? info->Find("CFBundleIdentifier") : nullptr;
    return value != nullptr && value->AsString() != nullptr ? *value->AsString() : std::string();
}

std::optional<std::string> CloudBundle::GetSetting(const std::string& key)
{
    const ValueDictionary* info = Info();
    const Value* value = info != nullptr ? info->Find(key) : nullptr;
    return value != nullptr && value->AsString() != nullptr ? std::optional<std::string>(*value->AsString())
                                                             : std::nullopt;
}

std::optional<std::string> CloudBundle::GetAppInstallMode()
{
    if (!m_ProfileTried)
    {
        m_ProfileTried = true;
        // Latin-1 read and written back is the same bytes, so the text is parsed as it lies.
        std::optional<std::string> all = ReadBundleFile(std::filesystem::path(m_Folder) / "embedded.mobileprovision");
        std::optional<std::string> plist = all ? GetMobileProvisionPlistContent(*all) : std::nullopt;
        if (plist)
            m_Profile = ParsePropertyList(*plist);
    }
    // No profile gives nothing, while a profile that parses to an empty dictionary goes on and
    // comes out as "store".
    if (!m_Profile || m_Profile->AsDictionary() == nullptr)
        return std::nullopt;
    return InstallModeOfProfile(*m_Profile->AsDictionary());
}

CloudBundle& GetApplicationBundle()
{
    // The folder is fixed at the first call, so the data path must be known by then. A data folder
    // "Game.app/Data" gives "Game.app".
    static CloudBundle bundle(std::filesystem::path(GetAppDataPath().c_str()).parent_path().string());
    return bundle;
}
} // namespace ZanthEngine::Analytics

using ZanthEngine::Analytics::GetApplicationBundle;
using ZanthEngine::Analytics::MakeStringCopy;

extern "C" char* ZanthEngine_Cloud_GetAppVersion() { return MakeStringCopy(GetApplicationBundle().GetAppVersion()); }
extern "C" char* ZanthEngine_Cloud_GetBundleIdentifier()
{
    return MakeStringCopy(GetApplicationBundle().GetBundleIdentifier());
}
extern "C" char* ZanthEngine_Cloud_GetAppInstallMode()
{
    return MakeStringCopy(GetApplicationBundle().GetAppInstallMode());
}
extern "C" int ZanthEngine_Cloud_IsJailbroken() { return 0; }
