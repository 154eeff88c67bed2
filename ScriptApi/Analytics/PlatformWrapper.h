#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "ScriptApi/Analytics/Transport.h"

namespace ZanthEngine::Analytics
{
// What only the operating system knows about the installed application.
class IPlatformWrapper
{
public:
    virtual ~IPlatformWrapper() = default;
    virtual std::optional<std::string> get_appVersion() = 0;
    virtual std::optional<std::string> get_appBundleIdentifier() = 0;
    virtual std::optional<std::string> get_appInstallMode() = 0;
    virtual bool get_isRootedOrJailbroken() = 0;
};

// Random numbers, identifiers and digests.
class ISystem
{
public:
    virtual ~ISystem() = default;
    // A non-negative 64-bit number (session ids).
    virtual int64_t GetLongRandom() = 0;
    // A random identifier in the 36-character form with hyphens.
    virtual std::string NewGuid() = 0;
    // The lower-case hexadecimal MD5 of the text's UTF-8 bytes.
    virtual std::string Md5Hex(std::string_view text) = 0;
};

// The application as the client sees it.
class IApplication
{
public:
    virtual ~IApplication() = default;
    virtual std::string get_deviceMake() = 0;
    virtual bool get_isNetworkReachable() = 0;
    virtual bool get_isWebPlayer() = 0;
    virtual bool get_isAndroidPlayer() = 0;
    virtual bool get_isIPhonePlayer() = 0;
    virtual bool get_isWebGLPlayer() = 0;
    virtual bool get_isEditor() = 0;
    virtual int32_t get_levelCount() = 0;
    virtual int32_t get_loadedLevel() = 0;
    virtual std::string get_loadedLevelName() = 0;
    virtual std::string get_persistentDataPath() = 0;
    virtual std::string get_platformName() = 0;
    virtual std::string get_zanthVersion() = 0;
    virtual bool get_isDebugBuild() = 0;
    // A setting of the application's bundle (its property list): the endpoints the data builder wrote.
    virtual std::optional<std::string> GetBundleSetting(const std::string& key) = 0;
};

class ISystemInfo
{
public:
    virtual ~ISystemInfo() = default;
    virtual std::string get_deviceModel() = 0;
    virtual std::string get_deviceUniqueIdentifier() = 0;
    virtual std::string get_operatingSystem() = 0;
    virtual std::string get_processorType() = 0;
    virtual int32_t get_systemMemorySize() = 0;
};

// The name of a runtime-platform value ("IPhonePlayer", "LinuxPlayer"); its number for one without a name.
std::string RuntimePlatformName(int32_t platform);

// Everything from the engine; the four installation values absent.
class BasePlatformWrapper : public IPlatformWrapper, public ISystem, public IApplication, public ISystemInfo,
                            public IWWWFactory
{
public:
    BasePlatformWrapper();

    std::string get_deviceMake() override { return get_platformName(); }
    bool get_isNetworkReachable() override;
    bool get_isWebPlayer() override;
    bool get_isAndroidPlayer() override;
    bool get_isIPhonePlayer() override;
    bool get_isWebGLPlayer() override { return false; }
    bool get_isEditor() override;
    int32_t get_levelCount() override;
    int32_t get_loadedLevel() override;
    std::string get_loadedLevelName() override;
    std::string get_persistentDataPath() override;
    std::string get_platformName() override;
    std::string get_zanthVersion() override;
    bool get_isDebugBuild() override;
    std::optional<std::string> GetBundleSetting(const std::string& key) override;

    std::string get_deviceModel() override;
    std::string get_deviceUniqueIdentifier() override;
    std::string get_operatingSystem() override;
    std::string get_processorType() override;
    int32_t get_systemMemorySize() override;

    std::unique_ptr<IWWW> newWWW(const std::string& url, const std::optional<std::string>& body,
                                 const HeaderList& headers) override;

    std::optional<std::string> get_appVersion() override { return std::nullopt; }
    std::optional<std::string> get_appBundleIdentifier() override { return std::nullopt; }
    std::optional<std::string> get_appInstallMode() override { return std::nullopt; }
    bool get_isRootedOrJailbroken() override { return false; }

    int64_t GetLongRandom() override;
    std::string NewGuid() override;
    std::string Md5Hex(std::string_view text) override;

private:
    std::mt19937_64 m_Random;
};

// The wrapper over the bundle's own information (the native entries).
class NativePlatformWrapper : public BasePlatformWrapper
{
public:
    // A new wrapper at every call; the session core takes one.
    static std::unique_ptr<NativePlatformWrapper> get_platform() { return std::make_unique<NativePlatformWrapper>(); }

    std::optional<std::string> get_appVersion() override;
    std::optional<std::string> get_appBundleIdentifier() override;
    std::optional<std::string> get_appInstallMode() override;
    bool get_isRootedOrJailbroken() override;
};
} // namespace ZanthEngine::Analytics
