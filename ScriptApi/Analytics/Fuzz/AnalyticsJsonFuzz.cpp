// The analytics client's JSON reader over any text, then the writer over what it read: what is written
// must read back to the same value.

#include <cstdlib>
#include <string>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "ScriptApi/Analytics/Json.h"

using namespace ZanthEngine::Analytics;

void ZanthFuzzInitialize() {}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    seeds.Add("object", R"({"a":1,"b":[2.5,-3,true,false,null],"c":{"d":"e\u0041\n"}})");
    seeds.Add("broken", R"({"a" 1,[1,2,{"x":)");
    seeds.Add("escapes", R"(["\ud83d\ude00","\/\b\f\r\t\q","\u00e9"])");
    seeds.Add("numbers", "[1e5,1.5e300,-0.0,9223372036854775808,00012,-]");
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    Value value;
    try
    {
        value = Json::Deserialize(text);
    }
    catch (const JsonError&)
    {
        return 0;
    }
    // Malformed escapes are read leniently, so the first writing may differ from the input; from then on
    // the written text must read back to the same value.
    std::optional<std::string> first = Json::Serialize(value);
    if (!first)
        return 0;
    try
    {
        const Value normalised = Json::Deserialize(*first);
        std::optional<std::string> written = Json::Serialize(normalised);
        if (written && !(Json::Deserialize(*written) == normalised))
            std::abort();
    }
    catch (const JsonError&)
    {
        std::abort(); // the writer wrote an escape its own reader refuses
    }
    return 0;
}
