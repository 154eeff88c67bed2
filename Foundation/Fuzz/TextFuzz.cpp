// UTF conversions and the path and string helpers over arbitrary bytes.

#include <vector>

#include "Foundation/Strings/PathUtility.h"
#include "Foundation/Strings/StringUtility.h"
#include "Foundation/Strings/UnicodeConversion.h"
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/MemoryTestSetup.h"

void ZanthFuzzInitialize() { EnsureEngineMemoryInitialized(); }

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    seeds.Add("ascii-path", "Assets/Maze/../Levels/./level0.assets");
    seeds.Add("volume-path", "//?/UNC/server/share/dir\\sub//file.txt");
    seeds.Add("drive-path", "C:\\Users\\player\\AppData\\..\\..\\x");
    seeds.Add("version", "12.3.4a56");
    seeds.Add("hex", "00ff7Fa0");
    seeds.Add("number", "-123.456e7");
    // UTF-8 of every length, and its UTF-16 written by the engine's converter.
    const char* text = "Corlith \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 maze";
    seeds.Add("utf8", text);
    DynamicArray<uint16_t> units;
    UTF8ToUTF16Array(EngineString(text), units);
    std::vector<uint8_t> asUnits;
    // Each unit is stored low byte first, 0x20AC as AC 20, which is the order ZanthFuzzOneInput
    // uses to put units together again.
    for (uint16_t unit : units)
    {
        asUnits.push_back(uint8_t(unit));
        asUnits.push_back(uint8_t(unit >> 8));
    }
    seeds.Add("utf16", asUnits.data(), asUnits.size());
    seeds.Add("lone-surrogates", "\xED\xA0\x80\xED\xBF\xBF\xF4\x90\x80\x80");
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The input has no closing zero of its own; the helpers that take a C string read this copy
    // instead.
    const EngineString copy(text);

    for (int flags : {kStrictConversion, kLenientConversion})
    {
        // One unit for each input byte is enough, since a four-byte sequence becomes two units.
        // The extra unit keeps the buffer from being empty when the input is.
        std::vector<uint16_t> units(size + 1);
        const uint8_t* source = data;
        uint16_t* target = units.data();
        ConvertUTF8ToUTF16Range(&source, data + size, &target, units.data() + units.size(), flags);

        // Two bytes make one unit, so an odd last byte is left out: 5 bytes give 2 units.
        std::vector<uint16_t> input(size / 2);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = uint16_t(data[2 * i] | data[2 * i + 1] << 8);
        // A UTF-16 unit needs at most three bytes of UTF-8, so four for each leave room to spare
        // and this pass is not cut short by the target.
        std::vector<uint8_t> bytes(input.size() * 4 + 1);
        const uint16_t* from = input.data();
        uint8_t* to = bytes.data();
        ConvertUTF16ToUTF8Range(&from, input.data() + input.size(), &to, bytes.data() + bytes.size(), flags);
        // A short target: the converters must stop at its end.
        std::vector<uint8_t> small(size / 3);
        // The converter takes its cursors by address, so both are set anew before the second pass.
        // With 30 input bytes there are 15 units but only 10 target bytes, too few even if every
        // unit were ASCII.
        from = input.data();
        to = small.data();
        ConvertUTF16ToUTF8Range(&from, input.data() + input.size(), &to, small.data() + small.size(), flags);
    }
    std::vector<uint16_t> units(size + 1);
    int count = 0;
    UTF8ToUTF16(copy.c_str(), int(size), units.data(), &count);
    DynamicArray<uint16_t> array;
    UTF8ToUTF16Array(copy, array);

    NormalizePathName(text, true);
    NormalizePathName(text, false);
    StripPathVolume(text);
    // Half the size never exceeds the length, so substr cannot throw here or in the BeginsWith
    // call, even for an empty input.
    AppendPathName(text, text.substr(0, size / 2));
    AppendPathNameExtension(text, "assets");
    GetPathNameExtension(text);
    DeletePathNameExtension(text);
    GetLastPathNameComponent(text);
    DeleteLastPathNameComponent(text);
    ToLower(text);
    BeginsWith(text, text.substr(size / 2));
    StringToInt(copy.c_str());
    int used = 0;
    SimpleStringToFloat(copy.c_str(), &used);
    GetNumericVersion(text);
    uint8_t bytes[16];
    HexStringToBytes(text, sizeof(bytes), bytes);
    // At most the first 64 bytes are turned into hex, which bounds the work on long inputs.
    BytesToHexString(data, size < 64 ? size : 64);
    return 0;
}
