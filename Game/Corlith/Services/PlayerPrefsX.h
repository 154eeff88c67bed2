#pragma once

// Typed values and arrays in the player preferences, which hold only integers and strings: booleans
// and 64-bit integers become integer entries, vectors, rotations, colours and arrays one byte block
// per key stored as standard Base64 text. The bytes are a storage format (what one run writes the next
// reads): a type marker, then 4-byte components least significant byte first; booleans as a count and
// a bit block; strings as a table of UTF-16 lengths, a vertical bar, and the strings joined.

#include <cstdint>
#include <vector>

#include "ScriptApi/Colors.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/Vectors.h"

namespace System
{
struct String;
}

namespace Corlith
{
enum class ArrayType : uint8_t
{
    Float = 0,
    Int32 = 1,
    Bool = 2,
    String = 3,
    Vector2 = 4,
    Vector3 = 5,
    Quaternion = 6,
    Color = 7,
};

struct PlayerPrefsX
{
    // Setters answer false when the store refused the value (nothing of theirs is then stored).
    static bool SetBool(System::String* name, bool value);
    static bool GetBool(System::String* name);
    static bool GetBool(System::String* name, bool defaultValue);

    // Under key + "_lowHalf" and key + "_highHalf"; both halves are stored or neither (an error of
    // the store is raised to the caller).
    static void SetLong(System::String* key, int64_t value);
    static int64_t GetLong(System::String* key);
    static int64_t GetLong(System::String* key, int64_t defaultValue);
    static void SplitLong(int64_t input, int32_t& lowBits, int32_t& highBits);

    static bool SetVector2(System::String* key, ZanthEngine::Vector2 value);
    static bool SetVector3(System::String* key, ZanthEngine::Vector3 value);
    static bool SetQuaternion(System::String* key, ZanthEngine::Quaternion value);
    static bool SetColor(System::String* key, ZanthEngine::Color value);
    // A stored array too short gives zero, the identity rotation or the clear colour.
    static ZanthEngine::Vector2 GetVector2(System::String* key);
    static ZanthEngine::Vector2 GetVector2(System::String* key, ZanthEngine::Vector2 defaultValue);
    static ZanthEngine::Vector3 GetVector3(System::String* key);
    static ZanthEngine::Vector3 GetVector3(System::String* key, ZanthEngine::Vector3 defaultValue);
    static ZanthEngine::Quaternion GetQuaternion(System::String* key);
    static ZanthEngine::Quaternion GetQuaternion(System::String* key, ZanthEngine::Quaternion defaultValue);
    static ZanthEngine::Color GetColor(System::String* key);
    static ZanthEngine::Color GetColor(System::String* key, ZanthEngine::Color defaultValue);

    static bool SetIntArray(System::String* key, const std::vector<int32_t>& array);
    static bool SetFloatArray(System::String* key, const std::vector<float>& array);
    static bool SetVector2Array(System::String* key, const std::vector<ZanthEngine::Vector2>& array);
    static bool SetVector3Array(System::String* key, const std::vector<ZanthEngine::Vector3>& array);
    static bool SetQuaternionArray(System::String* key, const std::vector<ZanthEngine::Quaternion>& array);
    static bool SetColorArray(System::String* key, const std::vector<ZanthEngine::Color>& array);
    static bool SetBoolArray(System::String* key, const std::vector<bool>& array);
    // Each string at most 255 UTF-16 units and not null, else nothing is stored.
    static bool SetStringArray(System::String* key, const std::vector<System::String*>& array);

    // Empty when the key is missing or its entry unusable (logged); with a default, only a missing key
    // gives defaultSize copies of it.
    static std::vector<int32_t> GetIntArray(System::String* key);
    static std::vector<int32_t> GetIntArray(System::String* key, int32_t defaultValue, int32_t defaultSize);
    static std::vector<float> GetFloatArray(System::String* key);
    static std::vector<float> GetFloatArray(System::String* key, float defaultValue, int32_t defaultSize);
    static std::vector<ZanthEngine::Vector2> GetVector2Array(System::String* key);
    static std::vector<ZanthEngine::Vector2> GetVector2Array(System::String* key, ZanthEngine::Vector2 defaultValue,
                                                             int32_t defaultSize);
    static std::vector<ZanthEngine::Vector3> GetVector3Array(System::String* key);
    static std::vector<ZanthEngine::Vector3> GetVector3Array(System::String* key, ZanthEngine::Vector3 defaultValue,
                                                             int32_t defaultSize);
    static std::vector<ZanthEngine::Quaternion> GetQuaternionArray(System::String* key);
    static std::vector<ZanthEngine::Quaternion> GetQuaternionArray(System::String* key,
                                                                   ZanthEngine::Quaternion defaultValue,
                                                                   int32_t defaultSize);
    static std::vector<ZanthEngine::Color> GetColorArray(System::String* key);
    static std::vector<ZanthEngine::Color> GetColorArray(System::String* key, ZanthEngine::Color defaultValue,
                                                         int32_t defaultSize);
    static std::vector<bool> GetBoolArray(System::String* key);
    static std::vector<bool> GetBoolArray(System::String* key, bool defaultValue, int32_t defaultSize);
    static std::vector<System::String*> GetStringArray(System::String* key);
    static std::vector<System::String*> GetStringArray(System::String* key, System::String* defaultValue,
                                                       int32_t defaultSize);

    // Logs the stored array's type.
    static void ShowArrayType(System::String* key);
};
} // namespace Corlith
