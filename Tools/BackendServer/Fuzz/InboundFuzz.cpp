// Inbound frames of the backend server: the JSON reader, its writer's round trip and the handshake check.
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Tools/BackendServer/Inbound.h"
#include "Tools/BackendServer/Json.h"

#include <cstdlib>
#include <string>
#include <vector>

void ZanthFuzzInitialize() {}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    seeds.Add("handshake", R"({"type":".HandshakeReply","hmac":"x","deviceOS":"o","platform":"p","deviceId":"d","authToken":"t","sessionId":"s"})");
    seeds.Add("request", R"({"type":".AccountDetailsRequest","requestId":"638000000000000000_0","n":[1,2.5,-3e10,"\u00e9"],"o":{"a":null,"b":true}})");
    seeds.Add("nested", R"([[[[{"a":[1,{"b":"\ud83d\ude00"}]}]]]])");
    seeds.Add("duplicate", R"({"a":1,"a":2})");
    seeds.Add("deep duplicate", R"({"type":".LogEventRequest","maze":{"tiles":[{"a":1},{"b":{"a":1,"a":1}}]}})");
    seeds.Add("nested names", R"({"maze":{"requestId":"inner","s":"}\"{"},"requestId":"r\u0032","type":".A"})");
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    using namespace Zanth;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<BackendJson::Value> value = BackendJson::Parse(text);
    // An object's members read as text: refused exactly when Parse refuses the object, and each
    // member's text reads as the member Parse read.
    const std::optional<std::vector<BackendJson::TextMember>> members = BackendJson::ObjectMembers(text);
    if (members.has_value() != (value && value->IsObject()))
        std::abort();
    if (members)
        for (const auto& [key, member] : *members)
        {
            const std::optional<BackendJson::Value> alone = BackendJson::Parse(member);
            const BackendJson::Value* found = value->Find(key);
            if (!alone || !found || BackendJson::Write(*alone) != BackendJson::Write(*found))
                std::abort();
        }
    // A walk, and a read that keeps a member as its text, refuse exactly what Parse refuses; the member
    // kept reads as the member Parse built.
    struct Silent final : BackendJson::Walker
    {
        void Key(int, const std::string&) override {}
        void Open(int, bool) override {}
        void Close(int, std::string_view) override {}
        void Scalar(int, std::string_view, const std::string*) override {}
    } silent;
    if (BackendJson::Walk(text, silent) != value.has_value())
        std::abort();
    const std::optional<BackendJson::Value> kept = BackendJson::ParseKeepingText(text, "maze");
    if (kept.has_value() != value.has_value())
        std::abort();
    if (kept && kept->IsObject())
        if (const BackendJson::Value* maze = kept->Find("maze"); maze && maze->GetKind() == BackendJson::Value::Kind::Written)
        {
            const std::optional<BackendJson::Value> alone = BackendJson::Parse(maze->WrittenText());
            if (!alone || BackendJson::Write(*alone) != BackendJson::Write(*value->Find("maze")))
                std::abort();
        }
    // A frame is routed by the outer strings Parse would find.
    std::string type, requestId;
    const bool peeked = BackendJson::PeekStrings(text, {{"type", &type}, {"requestId", &requestId}});
    if (value && value->IsObject() && (!peeked || type != value->GetString("type") || requestId != value->GetString("requestId")))
        std::abort();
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
