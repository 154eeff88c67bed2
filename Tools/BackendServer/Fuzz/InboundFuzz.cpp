// Inbound frames of the backend server: the JSON reader, its writer's round trip and the handshake check.
#include "Tools/BackendServer/Inbound.h"
#include "Tools/BackendServer/Json.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

int FuzzBackendInbound(const std::uint8_t* data, std::size_t size)
{
    using namespace Zanth;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<BackendJson::Value> value = BackendJson::Parse(text);
    if (!value)
        return 0;
    // What the server writes it must read back the same.
    const std::string written = BackendJson::Write(*value);
    std::optional<BackendJson::Value> again = BackendJson::Parse(written);
    if (!again || BackendJson::Write(*again) != written)
        std::abort();
    Inbound::CheckHandshakeReply(*value, "secret", "nonce");
    return 0;
}

#ifdef ZANTH_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzBackendInbound(data, size);
}
#endif
