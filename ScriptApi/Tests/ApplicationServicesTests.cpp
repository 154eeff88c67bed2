/*
 * Checks the script-side random generator, the preference calls and the machine facts against
 * fixed expectations. The random tests seed or overwrite the generator's global state, then
 * compare the values drawn and the state left behind. The preference tests install a store through
 * StoreScope, so that PlayerPrefs works on it until the scope ends. The machine test points the
 * application folder at a temporary one and compares the identifier with the file stored there.
 */
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/Object.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Files/File.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/FilePreferenceStore.h"
#include "Runtime/Scripting/ApplicationBindings.h"
#include "ScriptApi/ApplicationServices.h"

// In a namespace of its own, so that the directive stays out of the other tests batched with it.
namespace ApplicationServicesTests
{
using namespace ZanthEngine;

namespace
{
bool SameState(ScriptRandomState a, ScriptRandomState b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

} // namespace

TEST(Random, SeedZeroStateAndSequence)
{
    SeedScriptRandom(0);
    ScriptRandomState s = GetScriptRandomState();
    // Each word after the first is the one before times 1812433253 plus 1, modulo 2^32: 0 gives 1,
    // and 1 gives 1812433254.
    EXPECT_TRUE(SameState({0u, 1u, 1812433254u, 1900727103u}, s));
    // x = 0 gives s = 0: the first draw is w ^ (w >> 19).
    EXPECT_EQ(1900725526u, ScriptRandomNext());
    ScriptRandomState after = GetScriptRandomState();
    EXPECT_TRUE(SameState({1u, 1812433254u, 1900727103u, 1900725526u}, after));

    // The managed calls draw from the same generator.
    SeedScriptRandom(0);
    // Seeding again brings back the first draw, and the range takes its remainder: 1900725526 %
    // 1000 = 526.
    EXPECT_EQ(int32_t(1900725526u % 1000u), Random::Range(0, 1000));
}

TEST(Random, IntegerRangesAndEqualEnds)
{
    SeedScriptRandom(12345);
    for (int i = 0; i < 50; ++i)
    {
        ScriptRandomState before = GetScriptRandomState();
        EXPECT_EQ(0, Random::Range(0, 1));
        EXPECT_FALSE(SameState(before, GetScriptRandomState())); // still steps
        // With the ends reversed the first is still included and the second is not, so the results
        // are 1, 2 or 3.
        int32_t down = Random::Range(3, 0);
        EXPECT_TRUE(down >= 1 && down <= 3) << down;
        // The width, 4000000000, does not fit in an int32_t, so signed arithmetic on the ends
        // would overflow.
        int32_t wide = Random::RandomRangeInt(-2000000000, 2000000000);
        EXPECT_TRUE(wide >= -2000000000 && wide < 2000000000) << wide;
        float f = Random::Range(-1.5f, 2.5f);
        EXPECT_TRUE(f >= -1.5f && f <= 2.5f) << f;
    }
    // Equal ends return that value without a draw, unlike the range 0 to 1 above, which also has
    // one possible result.
    ScriptRandomState before = GetScriptRandomState();
    EXPECT_EQ(7, Random::RandomRangeInt(7, 7));
    EXPECT_EQ(5, Random::Range(5, 5));
    EXPECT_TRUE(SameState(before, GetScriptRandomState()));
}

// d >> 19 changes just the low 13 bits of w, so w >> 19 equals d >> 19 and the generator's xor
// cancels it, leaving d.
TEST(Random, FloatRangeReachesBothEnds)
{
    // With x = 0 the next draw is w ^ (w >> 19): w = d ^ (d >> 19) draws d.
    auto drawNext = [](uint32_t d) { SetScriptRandomState({0u, 0u, 0u, d ^ (d >> 19)}); };
    drawNext(0x007FFFFFu); // low 23 bits all ones: f = 1 gives min
    EXPECT_EQ(0.0f, Random::Range(0.0f, 10.0f));
    drawNext(0xFF800000u); // low 23 bits zero: max
    EXPECT_EQ(10.0f, Random::Range(0.0f, 10.0f));
}

namespace
{
System::String* S(const char* text) { return Script::NewString(text); }
std::string ServicesText(System::String* s) { return std::string(Script::ToUTF8(s).c_str()); }

// A store that refuses every value, as a full disk would.
class RefusingStore : public FilePreferenceStore
{
public:
    RefusingStore() : FilePreferenceStore("") {}
    bool SetString(const EngineString&, const EngineString&) override { return false; }
    bool SetInt(const EngineString&, int32_t) override { return false; }
};

// Declare it after the store it installs: it is then destroyed first, and the global pointer is
// cleared while the store still exists. The destructor sets null and does not bring back an
// earlier store, so scopes must not be nested.
struct StoreScope
{
    explicit StoreScope(IPreferenceStore* store) { SetIPreferenceStore(store); }
    ~StoreScope() { SetIPreferenceStore(nullptr); }
};
} // namespace

TEST(PlayerPrefs, ThroughARestartOfTheStore)
{
    using ZanthEngine::PlayerPrefs;
    TemporaryFolder folder;
    std::string path = folder.Path() + "/prefs";
    {
        FilePreferenceStore store(path);
        StoreScope scope(&store);
        PlayerPrefs::SetInt(S("best"), 1234);
        PlayerPrefs::SetString(S("player@name"), S("Zoë"));
        PlayerPrefs::SetString(S("gone"), S("x"));
        PlayerPrefs::Save();
    }
    // The first store is gone by now, so the values have to come from the file at the same path.
    FilePreferenceStore store(path);
    StoreScope scope(&store);
    EXPECT_EQ(1234, PlayerPrefs::GetInt(S("best")));
    // Written as player@name and read as player_name: both spellings reach the same entry.
    EXPECT_EQ("Zoë", ServicesText(PlayerPrefs::GetString(S("player_name"))));
    EXPECT_TRUE(PlayerPrefs::HasKey(S("player@name")));
    // The other kind of value, a missing key and a null key give the defaults.
    EXPECT_EQ(0, PlayerPrefs::GetInt(S("player@name")));
    EXPECT_EQ("d", ServicesText(PlayerPrefs::GetString(S("best"), S("d"))));
    EXPECT_EQ("", ServicesText(PlayerPrefs::GetString(S("missing"))));
    EXPECT_EQ(9, PlayerPrefs::GetInt(nullptr, 9));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey(S("best")));
}

TEST(PlayerPrefs, ARefusedValueRaisesTheException)
{
    using ZanthEngine::PlayerPrefs;
    RefusingStore store;
    StoreScope scope(&store);
    EXPECT_FALSE(PlayerPrefs::TrySetInt(S("k"), 1));
    for (int kind = 0; kind < 2; ++kind)
    {
        bool raised = false;
        try
        {
            if (kind == 0)
                PlayerPrefs::SetInt(S("k"), 1);
            else
                PlayerPrefs::SetString(S("k"), S("v"));
        }
        catch (System::Exception* e)
        {
            raised = Script::IsInstance(e, Script::ClassOf<ZanthEngine::PlayerPrefsException>());
            EXPECT_FALSE(ServicesText(e->get_Message()).empty());
        }
        EXPECT_TRUE(raised) << kind;
    }
}

TEST(SystemInfo, FactsOfThisMachineAndAStableIdentifier)
{
    using ZanthEngine::SystemInfo;
    TemporaryFolder folder;
    // Must come before the identifier is asked for, since its file is expected under this root.
    SetApplicationFolderRoot(folder.Path());
    std::string os = ServicesText(SystemInfo::get_operatingSystem());
    EXPECT_EQ(0u, os.find("Linux ")) << os;
    EXPECT_FALSE(ServicesText(SystemInfo::get_processorType()).empty());
    EXPECT_EQ(GetProcessorCount(), SystemInfo::get_processorCount());
    EXPECT_GT(SystemInfo::get_systemMemorySize(), 0);
    EXPECT_EQ(ZanthEngine::DeviceType::Handheld, SystemInfo::get_deviceType());
    std::string id = ServicesText(SystemInfo::get_deviceUniqueIdentifier());
    EXPECT_EQ(36u, id.size());
    EXPECT_EQ(id, ServicesText(SystemInfo::get_deviceUniqueIdentifier()));
    EngineString stored;
    EXPECT_TRUE(ReadStringFromFile(&stored, folder.Path() + "/Library/DeviceIdentifier"));
    EXPECT_EQ(id, std::string(stored.c_str()));
    // The root outlives the test, so it must not go on naming the temporary folder.
    SetApplicationFolderRoot("");
}
} // namespace ApplicationServicesTests
