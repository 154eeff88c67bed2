#include "Foundation/Testing/Fuzz/FuzzTarget.h"

#include "Game/Backend/GemStackCredentialStore.h"

#include <cstdlib>

namespace
{
const std::string kKey(GemStackCredentialStore::kKeyBytes, 'k');
const std::string kName = "GemStackAuthToken";
} // namespace

void ZanthFuzzInitialize() {}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    seeds.Add("sealed-token", GemStackCredentialStore::Seal(kKey, kName, "token-value"));
    seeds.Add("sealed-empty", GemStackCredentialStore::Seal(kKey, kName, ""));
}

// One stored value file: it opens to what was sealed, or to nothing; a value that opens seals and
// opens again to itself.
int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> value = GemStackCredentialStore::Open(kKey, kName, bytes);
    if (value && GemStackCredentialStore::Open(kKey, kName, GemStackCredentialStore::Seal(kKey, kName, *value)) != value)
        std::abort();
    return 0;
}
