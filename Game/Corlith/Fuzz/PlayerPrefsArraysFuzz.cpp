// The preferences file as the player reads it at start-up, every entry then read back through each of
// the game's typed getters (arrays, single values, the bool and string arrays). No getter may answer
// more elements than the entry's bytes can hold.

#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/PlayerModules/PlayerModules.h"
#include "Foundation/Files/File.h"
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/FilePreferenceStore.h"
#include "Game/Corlith/Services/PlayerPrefsX.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Player/PlayerStartup.h"
#include "ScriptApi/ApplicationServices.h"

namespace
{
namespace ZE = ZanthEngine;
using Corlith::PlayerPrefsX;

TemporaryFolder* gPrefsFolder = nullptr;

std::string PrefsPath() { return gPrefsFolder->Path("prefs"); }

System::String* KeyOf(const EngineString& key) { return Script::NewString(key.data(), int32_t(key.size())); }

// The store over the file, the player's preferences for as long as it stands.
struct StoreOverFile
{
    explicit StoreOverFile(const std::string& path) : store(path) { SetIPreferenceStore(&store); }
    ~StoreOverFile() { SetIPreferenceStore(nullptr); }
    FilePreferenceStore store;
};

void CheckBound(size_t elements, size_t entryBytes)
{
    // Base64 holds at most 6 bits a character; no element takes less than one bit.
    if (elements > entryBytes * 6)
        std::abort();
}

void ReadEveryWay(const EngineString& key, size_t entryBytes)
{
    System::String* k = KeyOf(key);
    CheckBound(PlayerPrefsX::GetIntArray(k).size(), entryBytes);
    CheckBound(PlayerPrefsX::GetFloatArray(k).size(), entryBytes);
    CheckBound(PlayerPrefsX::GetVector2Array(k).size(), entryBytes);
    CheckBound(PlayerPrefsX::GetVector3Array(k).size(), entryBytes);
    CheckBound(PlayerPrefsX::GetQuaternionArray(k).size(), entryBytes);
    CheckBound(PlayerPrefsX::GetColorArray(k).size(), entryBytes);
    CheckBound(PlayerPrefsX::GetBoolArray(k).size(), entryBytes);
    CheckBound(PlayerPrefsX::GetBoolArray(k, true, 3).size(), entryBytes + 3);
    CheckBound(PlayerPrefsX::GetStringArray(k).size(), entryBytes);
    CheckBound(PlayerPrefsX::GetIntArray(k, 7, 3).size(), entryBytes + 3);
    PlayerPrefsX::GetVector2(k);
    PlayerPrefsX::GetVector3(k);
    PlayerPrefsX::GetQuaternion(k);
    PlayerPrefsX::GetColor(k);
    PlayerPrefsX::GetLong(k);
    PlayerPrefsX::GetBool(k);
    PlayerPrefsX::ShowArrayType(k);
}
} // namespace

void ZanthFuzzInitialize()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    if (!PlayerInitializeProcess(kPlayerModules, kPlayerModuleCount))
        std::abort();
    static TemporaryFolder folder;
    gPrefsFolder = &folder;
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    ZanthFuzzInitialize();
    // One file of every kind the game writes, made by its own setters and the store's writer.
    DeleteFileOrDirectory(PrefsPath());
    {
        StoreOverFile prefs(PrefsPath());
        auto key = [](const char* text) { return Script::NewString(text); };
        PlayerPrefsX::SetIntArray(key("ints"), {1, -1, 1 << 30});
        PlayerPrefsX::SetFloatArray(key("floats"), {0.5f, -2.0f});
        PlayerPrefsX::SetVector2Array(key("v2"), {{1, 2}});
        PlayerPrefsX::SetVector3Array(key("v3"), {{1, 2, 3}, {4, 5, 6}});
        PlayerPrefsX::SetQuaternionArray(key("q"), {{0, 0, 0, 1}});
        PlayerPrefsX::SetColorArray(key("c"), {{0.25f, 0.5f, 0.75f, 1}});
        PlayerPrefsX::SetBoolArray(key("bits"), {true, false, true, true, false, false, false, true, true});
        PlayerPrefsX::SetBoolArray(key("no bits"), {});
        PlayerPrefsX::SetStringArray(key("strings"), {key("a|b"), key(""), key("zoë")});
        PlayerPrefsX::SetLong(key("long"), -5);
        PlayerPrefsX::SetBool(key("yes"), true);
        ZE::PlayerPrefs::Save();
    }
    EngineString text;
    if (ReadStringFromFile(&text, PrefsPath()))
        seeds.Add("every-kind", std::string_view(text.data(), text.size()));
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    if (!WriteBytesToFile(data, size, PrefsPath()))
        return 0;
    StoreOverFile prefs(PrefsPath());
    FilePreferenceStore::Values values;
    FilePreferenceStore::Parse(std::string_view(reinterpret_cast<const char*>(data), size), values);
    for (const auto& [key, value] : values)
    {
        const EngineString* text = std::get_if<EngineString>(&value);
        ReadEveryWay(key, text != nullptr ? text->size() : 0);
    }
    return 0;
}
