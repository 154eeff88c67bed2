// Inbound frames of the backend server: the JSON reader, its writer's round trip and the handshake check.
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Tools/BackendServer/Inbound.h"
#include "Tools/BackendServer/Json.h"

#include <cstdlib>

void ZanthFuzzInitialize() {}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    seeds.Add("handshake", R"({"type":".HandshakeReply","hmac":"x","deviceOS":"o","platform":"p","deviceId":"d","authToken":"t","sessionId":"s"})");
    seeds.Add("request", R"({"type":".AccountDetailsRequest","requestId":"638000000000000000_0","n":[1,2.5,-3e10,"\u00e9"],"o":{"a":null,"b":true}})");
    seeds.Add("nested", R"([[[[{"a":[1,{"b":"\ud83d\ude00"}]}]]]])");
    seeds.Add("duplicate", R"({"a":1,"a":2})");
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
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
