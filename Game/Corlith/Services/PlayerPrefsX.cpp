/*
 * Keeps booleans, 64-bit integers, vectors, colours and typed arrays in the preference store
 * through its int and string entries. Number arrays become a byte block, a type tag followed by
 * little-endian components, which is saved as Base64 text; boolean and string arrays have layouts
 * of their own behind the same kind of tag. SetValue and GetValue do the packing and checking for
 * the fixed-size element types, and the single vector, quaternion and colour calls go through the
 * float array. Array readers log unusable entries and return an empty list, so callers cannot tell
 * damage from an array saved empty.
 */
#include "Game/Corlith/Services/PlayerPrefsX.h"

#include <bit>
#include <cstring>
#include <initializer_list>
#include <string>

#include "Game/Backend/GemStackUtil.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/ApplicationServices.h"

namespace ZE = ZanthEngine;

namespace Corlith
{
namespace
{
// Indexed by the number of an ArrayType, which is also the tag byte in stored blocks, so the order
// here has to follow the enumeration or the logs name the wrong type.
const char* const kTypeNames[] = {"Float", "Int32", "Bool", "String", "Vector2", "Vector3", "Quaternion", "Color"};

std::string Utf8(System::String* s)
{
    return s != nullptr ? std::string(Script::ToUTF8(s).c_str()) : std::string();
}

System::String* WithSuffix(System::String* key, const char* suffix)
{
    return System::String::Concat(key, Script::NewString(suffix));
}

void LogCorrupt(System::String* key)
{
    ZANTH_LOG_ERROR("Corrupt preference file for %s", Utf8(key).c_str());
}

void LogWrongType(System::String* key, ArrayType expected)
{
    ZANTH_LOG_ERROR("%s is not an array of %s", Utf8(key).c_str(), kTypeNames[int(expected)]);
}

// 4-byte components, least significant byte first whatever the host's order.
void StoreUInt32(char* at, uint32_t value)
{
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(at, &value, 4);
    else
    {
        // The value 0x01020304 is laid down as 04 03 02 01, the same bytes the copy above gives on
        // a little-endian host.
        at[0] = char(value);
        at[1] = char(value >> 8);
        at[2] = char(value >> 16);
        at[3] = char(value >> 24);
    }
}

void PutUInt32(std::string& block, uint32_t value)
{
    char bytes[4];
    StoreUInt32(bytes, value);
    block.append(bytes, 4);
}

// Does no bounds check: the caller must have made sure that four bytes exist from this offset.
// GetValue does so with its stride test, GetBoolArray with its minimum size.
uint32_t GetUInt32(const std::vector<uint8_t>& block, size_t at)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        uint32_t value;
        std::memcpy(&value, block.data() + at, 4);
        return value;
    }
    return uint32_t(block[at]) | uint32_t(block[at + 1]) << 8 | uint32_t(block[at + 2]) << 16 |
           uint32_t(block[at + 3]) << 24;
}

void StoreFloat(char* at, float value)
{
    uint32_t bits;
    // Copying the bits rather than converting the number brings every float back exactly,
    // including negative zero.
    std::memcpy(&bits, &value, 4);
    StoreUInt32(at, bits);
}

float GetFloat(const std::vector<uint8_t>& block, size_t at)
{
    const uint32_t bits = GetUInt32(block, at);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Base64 text of a System string: the store keeps it as UTF-16, its characters are all ASCII.
System::String* ToEntry(const std::string& base64, const char16_t* tail = nullptr, int32_t tailLength = 0)
{
    // Made at its full length first, Base64 text and tail together, then filled in place by the
    // loop and the copy below.
    System::String* entry = Script::NewString(static_cast<const char16_t*>(nullptr), int32_t(base64.size()) + tailLength);
    for (size_t i = 0; i < base64.size(); ++i)
        entry->chars[i] = char16_t(static_cast<unsigned char>(base64[i]));
    if (tailLength > 0)
        std::memcpy(entry->chars + base64.size(), tail, size_t(tailLength) * sizeof(char16_t));
    return entry;
}

bool SaveBytes(System::String* key, const std::string& block)
{
    return ZE::PlayerPrefs::TrySetSetString(key, ToEntry(GemStackUtil::Base64(block)));
}

// The block of a key's entry (its first `length` units); false when they are no Base64 text.
bool DecodeUnits(const System::String* entry, int32_t length, std::vector<uint8_t>& block)
{
    std::string text(size_t(length), '\0');
    // Gathers the bits of all units so that one test after the loop finds any non-ASCII one.
    // Without it the narrowing below would hide the damage: 0x0141 would turn into 0x41, a valid
    // Base64 letter.
    char16_t seen = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        seen |= entry->chars[i];
        text[size_t(i)] = char(entry->chars[i]);
    }
    return seen <= 0x7F && GemStackUtil::DecodeBase64(text, block);
}

// The decoded block of a key holding a typed array; false (logged) when missing or unusable.
bool ReadBlock(System::String* key, std::vector<uint8_t>& block)
{
    // A missing key is an ordinary case and returns without a log; an entry that exists but cannot
    // be used is logged. An empty block counts as unusable because even an empty array is saved
    // with its tag byte.
    if (!ZE::PlayerPrefs::HasKey(key))
        return false;
    System::String* entry = ZE::PlayerPrefs::GetString(key);
    // Not Base64 (or an integer entry, which reads as the empty string): corrupt, never a failure of
    // the caller.
    if (entry == nullptr || !DecodeUnits(entry, entry->length, block) || block.empty())
    {
        LogCorrupt(key);
        return false;
    }
    return true;
}

// Builds the block in one allocation: the tag, then Components four-byte values per element. Two
// Vector3 elements take 1 + 4 * 3 * 2 = 25 bytes. The write callback must fill exactly 4 *
// Components bytes, since the cursor moves on by that much whatever it wrote.
template<class T, int Components, class Write>
bool SetValue(System::String* key, const std::vector<T>& array, ArrayType marker, Write write)
{
    std::string block(1 + 4 * size_t(Components) * array.size(), '\0');
    block[0] = char(marker);
    char* at = block.data() + 1;
    for (const T& element : array)
    {
        write(at, element);
        at += 4 * Components;
    }
    return SaveBytes(key, block);
}

// The inverse of SetValue. The element count is not stored but follows from the block's size, and
// the read callback gets the offset of its element's first byte.
template<class T, int Components, class Read>
std::vector<T> GetValue(System::String* key, ArrayType marker, Read read)
{
    std::vector<T> list;
    std::vector<uint8_t> block;
    if (!ReadBlock(key, block))
        return list;
    const size_t stride = 4 * Components;
    // The size is tested before the tag, so the same mistake can be logged in two ways. Read as
    // Vector2, an array of three floats leaves 12 % 8 = 4 and counts as corrupt, while one of two
    // floats passes here and is reported as the wrong type.
    if ((block.size() - 1) % stride != 0)
    {
        LogCorrupt(key);
        return list;
    }
    if (block[0] != uint8_t(marker))
    {
        LogWrongType(key, marker);
        return list;
    }
    const size_t count = (block.size() - 1) / stride;
    list.reserve(count);
    for (size_t i = 0; i < count; ++i)
        list.push_back(read(block, 1 + i * stride));
    return list;
}

// The default stands in for a missing key only; an entry that exists but is damaged gives the
// empty list of the plain getter. A negative size is taken as 0, as the conversion to size_t would
// otherwise ask for a huge vector.
template<class T>
std::vector<T> OrDefault(System::String* key, std::vector<T> (*get)(System::String*), T value, int32_t size)
{
    if (ZE::PlayerPrefs::HasKey(key))
        return get(key);
    return std::vector<T>(size_t(size > 0 ? size : 0), value);
}

// The order of the list is the stored format: the array getters below read the components back at
// offsets 0, 4, 8 and 12 in this same order.
void WriteFloats(char* at, std::initializer_list<float> components)
{
    for (float f : components)
    {
        StoreFloat(at, f);
        at += 4;
    }
}
void WriteVector2(char* at, const ZE::Vector2& v) { WriteFloats(at, {v.x, v.y}); }
void WriteVector3(char* at, const ZE::Vector3& v) { WriteFloats(at, {v.x, v.y, v.z}); }
void WriteQuaternion(char* at, const ZE::Quaternion& q) { WriteFloats(at, {q.x, q.y, q.z, q.w}); }
void WriteColor(char* at, const ZE::Color& c) { WriteFloats(at, {c.r, c.g, c.b, c.a}); }
} // namespace

bool PlayerPrefsX::SetBool(System::String* name, bool value)
{
    return ZE::PlayerPrefs::TrySetInt(name, value ? 1 : 0);
}

bool PlayerPrefsX::GetBool(System::String* name)
{
    // Only a stored 1 reads as true; any other integer is false.
    return ZE::PlayerPrefs::GetInt(name) == 1;
}

bool PlayerPrefsX::GetBool(System::String* name, bool defaultValue)
{
    return ZE::PlayerPrefs::GetInt(name, defaultValue ? 1 : 0) == 1;
}

void PlayerPrefsX::SplitLong(int64_t input, int32_t& lowBits, int32_t& highBits)
{
    // Going through unsigned types keeps the bit pattern of each half. For example 6442450944,
    // which is 2^32 + 2^31, splits into a high half of 1 and a low half of -2147483648.
    lowBits = int32_t(uint32_t(uint64_t(input)));
    highBits = int32_t(uint32_t(uint64_t(input) >> 32));
}

void PlayerPrefsX::SetLong(System::String* key, int64_t value)
{
    int32_t low, high;
    SplitLong(value, low, high);
    System::String* lowKey = WithSuffix(key, "_lowHalf");
    System::String* highKey = WithSuffix(key, "_highHalf");
    // Both halves or neither: a refused high half puts the low half back as it was (0 when there was
    // none, which reads as a missing half would).
    const int32_t previousLow = ZE::PlayerPrefs::GetInt(lowKey);
    if (ZE::PlayerPrefs::TrySetInt(lowKey, low))
    {
        if (ZE::PlayerPrefs::TrySetInt(highKey, high))
            return;
        ZE::PlayerPrefs::TrySetInt(lowKey, previousLow);
    }
    // Reached when either half was refused. The other setters report a refusal through their bool
    // result, whereas this one returns nothing and throws instead.
    Script::ThrowNew<ZE::PlayerPrefsException>("Could not store preference value");
}

int64_t PlayerPrefsX::GetLong(System::String* key)
{
    return GetLong(key, 0);
}

int64_t PlayerPrefsX::GetLong(System::String* key, int64_t defaultValue)
{
    int32_t defaultLow, defaultHigh;
    SplitLong(defaultValue, defaultLow, defaultHigh);
    // The halves fall back separately, each to its own part of the default, so a key with neither
    // half stored gives the default back whole.
    const int32_t low = ZE::PlayerPrefs::GetInt(WithSuffix(key, "_lowHalf"), defaultLow);
    const int32_t high = ZE::PlayerPrefs::GetInt(WithSuffix(key, "_highHalf"), defaultHigh);
    // The low half is unsigned: a negative one does not spill into the high word.
    return int64_t(uint64_t(uint32_t(high)) << 32 | uint64_t(uint32_t(low)));
}

bool PlayerPrefsX::SetVector2(System::String* key, ZE::Vector2 value)
{
    // Stored with the Float tag, not the Vector2 one, so GetVector2 reads it back but
    // GetVector2Array rejects it as the wrong type. The same holds for the other single-value
    // setters below.
    return SetFloatArray(key, {value.x, value.y});
}

bool PlayerPrefsX::SetVector3(System::String* key, ZE::Vector3 value)
{
    return SetFloatArray(key, {value.x, value.y, value.z});
}

bool PlayerPrefsX::SetQuaternion(System::String* key, ZE::Quaternion value)
{
    return SetFloatArray(key, {value.x, value.y, value.z, value.w});
}

bool PlayerPrefsX::SetColor(System::String* key, ZE::Color value)
{
    return SetFloatArray(key, {value.r, value.g, value.b, value.a});
}

ZE::Vector2 PlayerPrefsX::GetVector2(System::String* key)
{
    const std::vector<float> f = GetFloatArray(key);
    // A missing, damaged or too short entry gives the zero vector; floats beyond the second are
    // ignored.
    return f.size() < 2 ? ZE::Vector2(0, 0) : ZE::Vector2(f[0], f[1]);
}

ZE::Vector2 PlayerPrefsX::GetVector2(System::String* key, ZE::Vector2 defaultValue)
{
    // The default answers for a missing key only. A damaged entry still goes through the plain
    // getter and comes back as (0, 0), not as the default; the overloads below do the same.
    return ZE::PlayerPrefs::HasKey(key) ? GetVector2(key) : defaultValue;
}

ZE::Vector3 PlayerPrefsX::GetVector3(System::String* key)
{
    const std::vector<float> f = GetFloatArray(key);
    return f.size() < 3 ? ZE::Vector3(0, 0, 0) : ZE::Vector3(f[0], f[1], f[2]);
}

ZE::Vector3 PlayerPrefsX::GetVector3(System::String* key, ZE::Vector3 defaultValue)
{
    return ZE::PlayerPrefs::HasKey(key) ? GetVector3(key) : defaultValue;
}

ZE::Quaternion PlayerPrefsX::GetQuaternion(System::String* key)
{
    const std::vector<float> f = GetFloatArray(key);
    // Falls back to the identity rotation, as four zeros would not be a rotation at all.
    return f.size() < 4 ? ZE::Quaternion(0, 0, 0, 1) : ZE::Quaternion(f[0], f[1], f[2], f[3]);
}

ZE::Quaternion PlayerPrefsX::GetQuaternion(System::String* key, ZE::Quaternion defaultValue)
{
    return ZE::PlayerPrefs::HasKey(key) ? GetQuaternion(key) : defaultValue;
}

ZE::Color PlayerPrefsX::GetColor(System::String* key)
{
    const std::vector<float> f = GetFloatArray(key);
    // The fallback has zero alpha too, so an unreadable colour comes back fully transparent rather
    // than as opaque black.
    return f.size() < 4 ? ZE::Color(0, 0, 0, 0) : ZE::Color(f[0], f[1], f[2], f[3]);
}

ZE::Color PlayerPrefsX::GetColor(System::String* key, ZE::Color defaultValue)
{
    return ZE::PlayerPrefs::HasKey(key) ? GetColor(key) : defaultValue;
}

bool PlayerPrefsX::SetIntArray(System::String* key, const std::vector<int32_t>& array)
{
    // The cast to unsigned keeps the bits of a negative number, and GetIntArray casts them back:
    // -1 is stored as four 0xFF bytes.
    return SetValue<int32_t, 1>(key, array, ArrayType::Int32,
                                [](char* at, int32_t v) { StoreUInt32(at, uint32_t(v)); });
}

bool PlayerPrefsX::SetFloatArray(System::String* key, const std::vector<float>& array)
{
    return SetValue<float, 1>(key, array, ArrayType::Float, &StoreFloat);
}

bool PlayerPrefsX::SetVector2Array(System::String* key, const std::vector<ZE::Vector2>& array)
{
    return SetValue<ZE::Vector2, 2>(key, array, ArrayType::Vector2, &WriteVector2);
}

bool PlayerPrefsX::SetVector3Array(System::String* key, const std::vector<ZE::Vector3>& array)
{
    return SetValue<ZE::Vector3, 3>(key, array, ArrayType::Vector3, &WriteVector3);
}

bool PlayerPrefsX::SetQuaternionArray(System::String* key, const std::vector<ZE::Quaternion>& array)
{
    return SetValue<ZE::Quaternion, 4>(key, array, ArrayType::Quaternion, &WriteQuaternion);
}

bool PlayerPrefsX::SetColorArray(System::String* key, const std::vector<ZE::Color>& array)
{
    return SetValue<ZE::Color, 4>(key, array, ArrayType::Color, &WriteColor);
}

std::vector<int32_t> PlayerPrefsX::GetIntArray(System::String* key)
{
    return GetValue<int32_t, 1>(key, ArrayType::Int32,
                                [](const std::vector<uint8_t>& b, size_t at) { return int32_t(GetUInt32(b, at)); });
}

std::vector<float> PlayerPrefsX::GetFloatArray(System::String* key)
{
    return GetValue<float, 1>(key, ArrayType::Float, &GetFloat);
}

std::vector<ZE::Vector2> PlayerPrefsX::GetVector2Array(System::String* key)
{
    return GetValue<ZE::Vector2, 2>(key, ArrayType::Vector2, [](const std::vector<uint8_t>& b, size_t at) {
        return ZE::Vector2(GetFloat(b, at), GetFloat(b, at + 4));
    });
}

std::vector<ZE::Vector3> PlayerPrefsX::GetVector3Array(System::String* key)
{
    return GetValue<ZE::Vector3, 3>(key, ArrayType::Vector3, [](const std::vector<uint8_t>& b, size_t at) {
        return ZE::Vector3(GetFloat(b, at), GetFloat(b, at + 4), GetFloat(b, at + 8));
    });
}

std::vector<ZE::Quaternion> PlayerPrefsX::GetQuaternionArray(System::String* key)
{
    return GetValue<ZE::Quaternion, 4>(key, ArrayType::Quaternion, [](const std::vector<uint8_t>& b, size_t at) {
        return ZE::Quaternion(GetFloat(b, at), GetFloat(b, at + 4), GetFloat(b, at + 8), GetFloat(b, at + 12));
    });
}

std::vector<ZE::Color> PlayerPrefsX::GetColorArray(System::String* key)
{
    return GetValue<ZE::Color, 4>(key, ArrayType::Color, [](const std::vector<uint8_t>& b, size_t at) {
        return ZE::Color(GetFloat(b, at), GetFloat(b, at + 4), GetFloat(b, at + 8), GetFloat(b, at + 12));
    });
}

std::vector<int32_t> PlayerPrefsX::GetIntArray(System::String* key, int32_t defaultValue, int32_t defaultSize)
{
    // The parameter type of OrDefault selects the one-argument overload here, so the plain getter
    // is called and not this function again.
    return OrDefault<int32_t>(key, &GetIntArray, defaultValue, defaultSize);
}

std::vector<float> PlayerPrefsX::GetFloatArray(System::String* key, float defaultValue, int32_t defaultSize)
{
    return OrDefault<float>(key, &GetFloatArray, defaultValue, defaultSize);
}

std::vector<ZE::Vector2> PlayerPrefsX::GetVector2Array(System::String* key, ZE::Vector2 defaultValue,
                                                       int32_t defaultSize)
{
    return OrDefault<ZE::Vector2>(key, &GetVector2Array, defaultValue, defaultSize);
}

std::vector<ZE::Vector3> PlayerPrefsX::GetVector3Array(System::String* key, ZE::Vector3 defaultValue,
                                                       int32_t defaultSize)
{
    return OrDefault<ZE::Vector3>(key, &GetVector3Array, defaultValue, defaultSize);
}

std::vector<ZE::Quaternion> PlayerPrefsX::GetQuaternionArray(System::String* key, ZE::Quaternion defaultValue,
                                                             int32_t defaultSize)
{
    return OrDefault<ZE::Quaternion>(key, &GetQuaternionArray, defaultValue, defaultSize);
}

std::vector<ZE::Color> PlayerPrefsX::GetColorArray(System::String* key, ZE::Color defaultValue, int32_t defaultSize)
{
    return OrDefault<ZE::Color>(key, &GetColorArray, defaultValue, defaultSize);
}

bool PlayerPrefsX::SetBoolArray(System::String* key, const std::vector<bool>& array)
{
    // The layout is the tag, a four-byte count and then eight elements to a byte, lowest bit
    // first. Ten elements need 5 + (10 + 7) / 8 = 7 bytes, and element 9 is bit 1 of the last one.
    // The count has to be stored because the unused bits of the last byte look like false
    // elements.
    std::string block;
    block.reserve(5 + (array.size() + 7) / 8);
    block.push_back(char(ArrayType::Bool));
    PutUInt32(block, uint32_t(array.size()));
    // The zero fill matters: the loop sets bits for true elements only and leaves the rest as they
    // are.
    block.resize(5 + (array.size() + 7) / 8, '\0');
    for (size_t i = 0; i < array.size(); ++i)
        if (array[i])
            block[5 + i / 8] = char(uint8_t(block[5 + i / 8]) | uint8_t(1u << (i % 8)));
    return SaveBytes(key, block);
}

std::vector<bool> PlayerPrefsX::GetBoolArray(System::String* key)
{
    std::vector<bool> result;
    std::vector<uint8_t> block;
    if (!ReadBlock(key, block))
        return result;
    // The tag and the count take five bytes, and the count is read below without a bounds check.
    if (block.size() < 5)
    {
        LogCorrupt(key);
        return result;
    }
    if (block[0] != uint8_t(ArrayType::Bool))
    {
        ZANTH_LOG_ERROR("%s is not a boolean array", Utf8(key).c_str());
        return result;
    }
    // A negative count is corrupt data; so is a count beyond the entry's bits, which the writer never
    // makes and which would otherwise let a few bytes claim half a billion elements.
    const int32_t count = int32_t(GetUInt32(block, 1));
    if (count < 0)
    {
        LogCorrupt(key);
        return result;
    }
    if (size_t(count) > (block.size() - 5) * 8)
    {
        ZANTH_LOG_WARNING("The bool array of %s claims %d elements and holds %d; read as empty", Utf8(key).c_str(),
                          int(count), int((block.size() - 5) * 8));
        return result;
    }
    result.assign(size_t(count), false);
    // Mirrors the writer's bit order; the count test above keeps 5 + i / 8 inside the block.
    for (size_t i = 0; i < size_t(count); ++i)
        result[i] = (block[5 + i / 8] >> (i % 8) & 1) != 0;
    return result;
}

std::vector<bool> PlayerPrefsX::GetBoolArray(System::String* key, bool defaultValue, int32_t defaultSize)
{
    if (ZE::PlayerPrefs::HasKey(key))
        return GetBoolArray(key);
    return std::vector<bool>(size_t(defaultSize > 0 ? defaultSize : 0), defaultValue);
}

// The entry is a Base64 table, a vertical bar and then all the texts run together in UTF-16. The
// table holds the tag and one length byte per string: "ab" and "c" give the lengths 2 and 1,
// followed by "|abc". The texts need no escaping, since the lengths and not separators divide
// them.
bool PlayerPrefsX::SetStringArray(System::String* key, const std::vector<System::String*>& array)
{
    std::string table;
    table.reserve(array.size() + 1);
    table.push_back(char(ArrayType::String));
    std::u16string joined(1, u'|');
    for (System::String* s : array)
    {
        if (s == nullptr)
        {
            ZANTH_LOG_ERROR("A null string cannot be stored in the array of %s", Utf8(key).c_str());
            return false;
        }
        // A length has one byte in the table, so 255 UTF-16 units is the most it can hold. This
        // refusal and the one for null return before the store is touched, so an earlier entry
        // under the key stays as it was.
        if (s->length > 255)
        {
            ZANTH_LOG_ERROR("A string longer than 255 characters cannot be stored in the array of %s", Utf8(key).c_str());
            return false;
        }
        table.push_back(char(uint8_t(s->length)));
        joined.append(s->chars, size_t(s->length));
    }
    return ZE::PlayerPrefs::TrySetSetString(
        key, ToEntry(GemStackUtil::Base64(table), joined.data(), int32_t(joined.size())));
}

std::vector<System::String*> PlayerPrefsX::GetStringArray(System::String* key)
{
    std::vector<System::String*> result;
    if (!ZE::PlayerPrefs::HasKey(key))
        return result;
    System::String* entry = ZE::PlayerPrefs::GetString(key);
    int32_t bar = -1;
    // Stops at the first bar. Base64 has no such character, so this is the divider even when the
    // strings themselves contain bars.
    for (int32_t i = 0; entry != nullptr && i < entry->length && bar < 0; ++i)
        if (entry->chars[i] == u'|')
            bar = i;
    std::vector<uint8_t> table;
    // In padded Base64 the tag alone already takes four characters, so a bar any earlier means
    // damage. An entry without a bar leaves -1 and fails here as well.
    if (bar < 4 || !DecodeUnits(entry, bar, table) || table.empty())
    {
        LogCorrupt(key);
        return result;
    }
    if (table[0] != uint8_t(ArrayType::String))
    {
        ZANTH_LOG_ERROR("%s is not a string array", Utf8(key).c_str());
        return result;
    }
    int32_t pos = bar + 1;
    // Starts at 1 to pass over the tag; an array saved empty has no lengths after it and gives an
    // empty list without a log.
    for (size_t i = 1; i < table.size(); ++i)
    {
        const int32_t length = table[i];
        // The lengths claim more text than the entry holds. The strings read so far are dropped,
        // so the caller gets the whole array or nothing: lengths 2 and 1 over the text "ab" give
        // an empty list.
        if (entry->length < pos + length)
        {
            LogCorrupt(key);
            return {};
        }
        result.push_back(Script::NewString(entry->chars + pos, length));
        pos += length;
    }
    return result;
}

std::vector<System::String*> PlayerPrefsX::GetStringArray(System::String* key, System::String* defaultValue,
                                                          int32_t defaultSize)
{
    if (ZE::PlayerPrefs::HasKey(key))
        return GetStringArray(key);
    // The slots of the default array all hold the same string object, not copies of it.
    return std::vector<System::String*>(size_t(defaultSize > 0 ? defaultSize : 0), defaultValue);
}

// A debugging aid that logs the kind of array under a key. It decodes by itself instead of through
// ReadBlock, which would take a string array's bar and texts for corrupt Base64.
void PlayerPrefsX::ShowArrayType(System::String* key)
{
    std::vector<uint8_t> block;
    System::String* entry = ZE::PlayerPrefs::GetString(key);
    if (entry == nullptr)
        return;
    // A string array's table ends at its first vertical bar.
    int32_t length = 0;
    while (length < entry->length && entry->chars[length] != u'|')
        ++length;
    // Nothing is logged for an entry that does not decode, so silence means that no tag could be
    // read.
    if (!DecodeUnits(entry, length, block) || block.empty())
        return;
    // Tags 0 to 7 have a name; a larger one is printed as its number, which keeps the table lookup
    // in range.
    const std::string name = block[0] < 8 ? kTypeNames[block[0]] : std::to_string(int(block[0]));
    ZE::Debug::Log(reinterpret_cast<System::Object*>(Script::NewString((Utf8(key) + " is an array of " + name).c_str())));
}
} // namespace Corlith
