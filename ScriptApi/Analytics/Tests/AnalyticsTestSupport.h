/*
 * Gives a test control over everything the client would otherwise take from the machine. Engine
 * answers come from public fields or constants, time from a variable, the disk location from a
 * fresh folder and the upload login from a registered object. Getters read their fields at call
 * time, so a change made between two steps shows at the next query. Including this header does not
 * install the clock: a fixture has to pass FakeClock to EpochTime::SetClock.
 */
#pragma once

// What the analytics client's tests share: a platform wrapper whose engine values are the test's, a
// fake millisecond clock and a temporary cache folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

#include "Game/Wire/AnalyticsTexts.h"
#include "ScriptApi/Analytics/Events.h"
#include "ScriptApi/Analytics/PlatformWrapper.h"
#include "ScriptApi/Analytics/UploadCredential.h"

namespace AnalyticsTesting
{
class TestWrapper : public ZanthEngine::Analytics::BasePlatformWrapper
{
public:
    std::string dataPath;
    std::map<std::string, std::string> bundle;
    std::string platformName = "LinuxPlayer";
    std::string operatingSystem = "Linux 6.1";
    // Set to nullopt to test an application without a version.
    std::optional<std::string> appVersion = std::string("1.2");
    bool reachable = true;
    bool editor = false;

    std::optional<std::string> get_appVersion() override { return appVersion; }
    std::optional<std::string> get_appBundleIdentifier() override { return std::string("org.corlith.test"); }
    bool get_isNetworkReachable() override { return reachable; }
    bool get_isWebPlayer() override { return false; }
    bool get_isAndroidPlayer() override { return false; }
    // Derived from platformName so that the two cannot disagree: "IPhonePlayer" gives true, the
    // default "LinuxPlayer" false.
    bool get_isIPhonePlayer() override { return platformName == "IPhonePlayer"; }
    bool get_isEditor() override { return editor; }
    int32_t get_levelCount() override { return 2; }
    int32_t get_loadedLevel() override { return 0; }
    std::string get_loadedLevelName() override { return "Menu"; }
    std::string get_persistentDataPath() override { return dataPath; }
    std::string get_platformName() override { return platformName; }
    std::string get_zanthVersion() override { return "test-engine"; }
    bool get_isDebugBuild() override { return false; }
    std::optional<std::string> GetBundleSetting(const std::string& key) override
    {
        auto it = bundle.find(key);
        // A missing key gives nullopt, which stays distinct from a key set to an empty text.
        return it != bundle.end() ? std::optional<std::string>(it->second) : std::nullopt;
    }
    std::string get_deviceModel() override { return "test box"; }
    std::string get_deviceUniqueIdentifier() override { return "device-1"; }
    std::string get_operatingSystem() override { return operatingSystem; }
    std::string get_processorType() override { return "test cpu"; }
    int32_t get_systemMemorySize() override { return 2048; }
};

// The client's clock, moved by the tests only.
inline int64_t& FakeNow()
{
    // One variable serves the whole test program, and its value carries over from test to test. A
    // test whose result depends on the time must assign it first.
    static int64_t now = 1700000000000;
    return now;
}
inline int64_t FakeClock() { return FakeNow(); }

inline std::filesystem::path TemporaryFolder(const char* what)
{
    // The process id keeps parallel runs apart, and the test name keeps tests apart.
    // current_test_info is null outside a running test, so call this only from a test or its
    // fixture.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   (std::string("zanth-analytics-") + what + "-" + std::to_string(getpid()) + "-" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run may have left under the same name; removing the folder afterwards
    // is up to the caller.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
// The account the client's uploads go under while it lives (none when account is cleared).
class InstalledAccount : public ZanthEngine::Analytics::IUploadCredential
{
public:
    explicit InstalledAccount(ZanthEngine::Analytics::UploadAccount given) : account(std::move(given))
    {
        // Registration is a single process-wide pointer and the destructor sets it to null, not to
        // an earlier account, so keep only one instance alive at a time.
        ZanthEngine::Analytics::SetIUploadCredential(this);
    }
    ~InstalledAccount() override { ZanthEngine::Analytics::SetIUploadCredential(nullptr); }
    // Copying is barred because the registration holds this object's address.
    InstalledAccount(const InstalledAccount&) = delete;
    InstalledAccount& operator=(const InstalledAccount&) = delete;
    // Read afresh on each call, so a test can clear or replace the account while it stays
    // registered.
    std::optional<ZanthEngine::Analytics::UploadAccount> Account() override { return account; }

    std::optional<ZanthEngine::Analytics::UploadAccount> account;
};

} // namespace AnalyticsTesting
