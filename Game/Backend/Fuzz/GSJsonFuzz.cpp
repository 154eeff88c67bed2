#include "Foundation/Testing/Fuzz/FuzzTarget.h"

#include "Game/Backend/GSData.h"
#include "Game/Backend/GSJson.h"
#include "Game/Backend/GemStackUtil.h"

#include <cstdlib>
#include <string>
#include <string_view>

// One received text: read as a backend object, written back and read again, and masked for a log.
int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    GemStackUtil::MaskCredentials(text);
    // The content reader's mode: whole numbers kept 64-bit write back as read.
    try
    {
        const GSValue exact = GSJson::From(text, GSJson::Numbers::KeepIntegers);
        const std::string once = GSJson::To(exact);
        if (GSJson::To(GSJson::From(once, GSJson::Numbers::KeepIntegers)) != once)
            std::abort();
    }
    catch (const GSJsonError&)
    {
    }
    GSObject object = GSObject::Null();
    try
    {
        object = GSObject::FromJson(text);
    }
    catch (const GSJsonError&)
    {
        return 0;
    }
    if (object.IsNull())
        return 0;
    // What the writer makes, the reader reads back to the same text.
    std::string written = object.JSON();
    GSObject again = GSObject::FromJson(written);
    if (again.IsNull() || again.JSON() != written)
        std::abort();
    object.GetInt("a");
    object.GetLongList("b");
    object.GetDate("c");
    object.GetObject("d").GetFloat("e");
    return 0;
}

void ZanthFuzzInitialize() {}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    GSRequestData d;
    d.AddString("type", ".LogEventRequest").AddNumber("n", std::int64_t(-5)).AddNumber("f", 0.1).AddBoolean("b", true);
    d.AddStringList("s", {"a", "\xC3\xA9\"\\"});
    GSRequestData child;
    child.AddNumber("x", 1e20);
    d.AddObject("d", child);
    const std::string texts[] = {
        d.JSON(),
        R"({"type":"HandshakeChallenge","nonce":"abc"})",
        R"({"a":1,"b":[true,false,null],"c":"2026-12-17T01:45:38.120Z"})",
        R"({"a" 1})",
        "[1,,2,]",
        R"("\ud83d\ude00\u00e9\q")",
        "{\"a\":1 ",
    };
    int i = 0;
    for (const std::string& t : texts)
        seeds.Add("seed" + std::to_string(i++), t);
}

