// The preferences file as the store reads it at start-up.

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Utilities/FilePreferenceStore.h"

void ZanthFuzzInitialize() { EnsureEngineMemoryInitialized(); }

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    seeds.Add("two-entries", std::string("ZanthPreferences 1\ni 5 42\nlevel\ns 4 3\nnameBob\n"));
    // The length is given because the value holds a zero byte, at which a plain C string would
    // end: 19 bytes of header line, 6 of "s 1 3" and its newline, then 5 of name, value and
    // newline.
    seeds.Add("binary-value", std::string("ZanthPreferences 1\ns 1 3\nk\0\n\xff\n", 30));
    // The stated length does not fit in 32 bits, and far fewer bytes follow it.
    seeds.Add("huge-length", std::string("ZanthPreferences 1\ns 1 99999999999\nk"));
    seeds.Add("no-header", std::string("i 1 1\nk\n"));
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    FilePreferenceStore::Values values;
    FilePreferenceStore::Parse(std::string_view(reinterpret_cast<const char*>(data), size), values);
    return 0;
}
