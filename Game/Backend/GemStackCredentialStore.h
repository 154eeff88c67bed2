#pragma once

#include <optional>
#include <string>
#include <string_view>

// The protected store of the backend's credentials on this machine. Each value is sealed with
// AES-256-GCM, bound to its key name, under a random store key kept in an owner-only file; the
// values themselves never touch the disk in the clear. The folder and both kinds of file are
// private to the user (0700 and 0600).
class GemStackCredentialStore
{
public:
    static constexpr std::size_t kKeyBytes = 32;

    // Values live under the folder, which is made when the first value is written.
    explicit GemStackCredentialStore(std::string folder);

    // The value stored under the name; absent when none is, or when the stored bytes do not open
    // under the store key (a damaged or foreign file is reported and treated as absent).
    std::optional<std::string> Read(const std::string& name) const;
    // Replaces the value; throws std::runtime_error when the store cannot be written.
    void Write(const std::string& name, const std::string& value);

    // One sealed value: magic, nonce, cipher text and tag; the name is authenticated with it.
    static std::string Seal(const std::string& storeKey, const std::string& name, const std::string& value);
    static std::optional<std::string> Open(const std::string& storeKey, const std::string& name, std::string_view sealed);

private:
    std::string ValuePath(const std::string& name) const;
    std::optional<std::string> LoadKey() const;
    std::string LoadOrMakeKey();

    std::string m_folder;
};
