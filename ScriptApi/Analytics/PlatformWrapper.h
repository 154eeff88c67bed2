#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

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

class BasePlatformWrapper : public IPlatformWrapper, public ISystem
{
public:
    BasePlatformWrapper();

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
    std::optional<std::string> get_appVersion() override;
    std::optional<std::string> get_appBundleIdentifier() override;
    std::optional<std::string> get_appInstallMode() override;
    bool get_isRootedOrJailbroken() override;
};
} // namespace ZanthEngine::Analytics
