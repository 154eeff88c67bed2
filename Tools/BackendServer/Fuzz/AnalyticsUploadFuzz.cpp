// Analytics uploads as the backend server reads them: the body's header and events.
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Tools/BackendServer/Inbound.h"

#include <cstdlib>

// Nothing to set up: no state is kept from one input to the next.
void ZanthFuzzInitialize() {}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    // This sessionId exceeds 2^53, so reading it through a double would change its digits.
    seeds.Add("upload", R"({"header":{"appId":"a","userId":"u","sessionId":8754113338126934839,"platform":"LinuxPlayer","sdkVersion":"1.0.0"},"events":[{"type":"appStart","t":1700000000000},{"type":"custom","t":1,"name":"x","params":{"k":1.5}}]})");
    seeds.Add("negative id", R"({"header":{"sessionId":-1},"events":[]})");
    seeds.Add("not events", R"({"header":{},"events":[1]})");
    seeds.Add("cut", R"({"header":{"sessionId":)");
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    // The view takes its length from size, as no terminating NUL is promised.
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<std::vector<Zanth::Inbound::AnalyticsUploadEvent>> events = Zanth::Inbound::ReadAnalyticsUpload(body, &error);
    if (!events && error.empty())
        std::abort(); // a refusal always names its reason
    // An accepted event's session id may not be longer than the body it came from; an empty events
    // array passes unchecked.
    if (events)
        for (const auto& event : *events)
            if (event.sessionId.size() > body.size())
                std::abort();
    return 0;
}
