/*
 * Copies named byte inputs into a list, writes that list out as one file per entry, and replaces
 * the engine's console and log sinks with ones that drop what they get.
 */
#include "Foundation/Testing/Fuzz/FuzzTarget.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Foundation/Logging/LogMessage.h"

void FuzzSeeds::Add(std::string_view name, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Seeds.push_back(Seed{std::string(name), std::vector<uint8_t>(bytes, bytes + size)});
}

bool WriteFuzzSeeds(const FuzzSeeds& seeds, const std::string& folder)
{
    std::error_code error;
    // A failure here shows below, when the first seed's file cannot be opened.
    std::filesystem::create_directories(folder, error);
    for (const FuzzSeeds::Seed& seed : seeds.All())
    {
        std::ofstream out(folder + "/" + seed.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
        if (!out)
            return false;
    }
    return true;
}

namespace
{
struct SwallowedConsole : IConsolePrint
{
    bool Print(int, const char*, va_list) override { return false; }
};
void SwallowLog(const char*, const char*, LogType) {}
} // namespace

void QuietFuzzLogging()
{
    // Static because the console printer is registered by address and is used after this function
    // returns.
    static SwallowedConsole swallowed;
    SetIConsolePrint(&swallowed);
    SetLogCallback(&SwallowLog, true);
}
