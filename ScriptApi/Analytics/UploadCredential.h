#pragma once

#include <optional>
#include <string>

// The account an upload goes under. The server stores only uploads signed by an account it knows, so
// the client uploads nothing while none is logged in: the events wait in their queue until one is.
namespace ZanthEngine::Analytics
{
struct UploadAccount
{
    std::string player; // the backend's user id of the account
    std::string key;    // what its uploads are signed with (UploadKey of its session token)
};

// Installed by the game's backend client; the default knows no account.
class IUploadCredential
{
public:
    virtual ~IUploadCredential() = default;
    virtual std::optional<UploadAccount> Account() { return std::nullopt; }
};

IUploadCredential& GetIUploadCredential();
void SetIUploadCredential(IUploadCredential* credential);
} // namespace ZanthEngine::Analytics
