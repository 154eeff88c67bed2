#pragma once

#include <cfloat>
#include <cstdint>
#include <set>
#include <vector>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/ObjectModel/PPtr.h"

class Mutex;
class Texture2D;

// The value of an input as it travels through the system's requests: four scalars (vectors, colours
// and integers use the first ones; integers are held as floats) and the image of an image input.
struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    EngineString text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
};

enum SubstancePropertyType : int32_t
{
    kPropertyEnum = 7,
    kPropertyTexture = 8,
};

enum SubstanceInternalType : int32_t
{
    kInternalFloat1 = 0,
    kInternalFloat2 = 1,
    kInternalFloat3 = 2,
    kInternalFloat4 = 3,
    kInternalInt1 = 4,
    kInternalImage = 5,
    kInternalInt2 = 8,
    kInternalInt3 = 9,
    kInternalInt4 = 10,
};

enum SubstanceInputFlags : uint32_t
{
    kInputNoHint = 0x1,
    kInputModified = 0x2,
    kInputHint = 0x4,
    kInputNeedsApply = 0x8,
    kInputClamp = 0x10,
};

// Components of an internal type: 1 to 4, or -1 for images, the unsupported types and above 10.
int InputComponentCount(int32_t internalType);
bool IsIntegerInputType(int32_t internalType);
// Truncation toward zero that any float survives: NaN gives 0, values beyond int32 the nearest end.
int32_t TruncateToInt32(float value);

// One named input of a procedural material.
struct SubstanceInput
{
    EngineString name;
    EngineString label;
    EngineString group;
    int32_t type = 1;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    uint32_t runtimeIdentifier = 0; // the UID in the linked graph; not stored
    std::vector<EngineString> componentLabels;
    float minimum = -FLT_MAX;
    float maximum = FLT_MAX;
    float step = 0.0f;
    std::vector<SubstanceEnumItem> enumValues;
    uint32_t flags = kInputNeedsApply;
    std::set<uint32_t> alteredTexturesUID;

    bool IsSizeOrSeed() const { return name == "$outputsize" || name == "$randomseed"; }

    static const char* GetTypeString() { return "SubstanceInput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(label, "label");
        transfer.Transfer(group, "group");
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(componentLabels, "componentLabels");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
        transfer.Transfer(enumValues, "enumValues");
        if constexpr (TransferFunction::kIsReading)
            flags = (flags & ~uint32_t(kInputHint)) | kInputNeedsApply;
    }
};

// Guards the input records of every material: value changes by name happen one at a time.
Mutex& GetSubstanceInputMutex();
