// A download's response header text as scripts read it: parsed into the upper-cased table, then the
// text encoding its Content-Type names. Input: the header text as UTF-8.

#include <string>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "ScriptApi/DownloadsApi.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"

void ZanthFuzzInitialize() { StartScriptEngineForTests(); }

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    const std::string kSeeds[] = {
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset='ISO-8859-1'\r\nX-A: b\r\n",
        "content-type: text/html; CHARSET=\"utf-8\"; q=1\nx-dup: 1\rX-DUP: 2",
        "Content-Type: text/plain; charset=\r\nContent-Type: a; charset=klingon;\r\n\r\n",
        "no separator\n: empty name\nName:no blank\n",
    };
    int i = 0;
    for (const std::string& seed : kSeeds)
        seeds.Add("headers-" + std::to_string(i++), seed.data(), seed.size());
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    System::String* text = Script::NewString(reinterpret_cast<const char*>(data), int32_t(size));
    ZanthEngine::StringDictionary* headers = ZanthEngine::WWW::ParseHTTPHeaderString(text);
    ZanthEngine::TextEncodingOfHeaders(headers);
    return 0;
}
