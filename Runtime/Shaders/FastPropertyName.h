#pragma once

#include <cstdint>
#include <string>

// Tags in the top two bits of a property id: built-in vector, matrix and texture parameters, whose low
// 30 bits index the device's built-in state. Ids below 0x40000000 are plain properties.
enum
{
    kShaderPropBuiltinVector = 0x40000000,
    kShaderPropBuiltinMatrix = int(0x80000000u),
    kShaderPropBuiltinTexEnv = int(0xC0000000u),
    kShaderPropBuiltinMask = int(0xC0000000u),
    kShaderPropBuiltinIndexMask = 0x3FFFFFFF,
};

// The id of a shader property name; -1 until initialised.
class FastPropertyName
{
public:
    FastPropertyName() = default;

    // Registers name on first use (case-sensitive) and sets and returns its id.
    int Init(const char* name);
    // The id; -1 when never initialised.
    int GetIndex() const { return index; }

    // The name of an id (the canonical name for built-ins), "<noninit>" when there is none.
    static const char* GetName(int id);
    // CRC-32 of the name's bytes, low 28 bits kept.
    static uint32_t HashName(const char* name);
    // The id whose name hashes to hash (the last in name order on a clash), or -1.
    static int FindByNameHash(uint32_t hash);
    // Frees the registry and the built-in lookups; plain ids keep counting on afterwards.
    static void Cleanup();

    // Stored as its name, so that files do not depend on the order in which names were registered; an
    // uninitialised id is stored as the empty name and read back as uninitialised.
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        std::string name;
        if constexpr (TransferFunction::kIsWriting)
            if (index != -1)
                name = GetName(index);
        transfer.Transfer(name, "name");
        if constexpr (TransferFunction::kIsReading)
        {
            if (name.empty())
                index = -1;
            else
                Init(name.c_str());
        }
    }

    int index = -1;
};
