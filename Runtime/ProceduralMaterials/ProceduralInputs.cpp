/*
 * Finds a material's inputs by name and changes their values in two steps. SetInputValue checks
 * the name and queues the raw value with the system; ApplyInputValue later fits it to the input's
 * type and range, stores it and sets the flags that generation reads. Both steps hold one mutex
 * shared by all materials. Changing a linked size or seed also forces a relink.
 */
#include <climits>
#include <cmath>
#include <cstring>

#include "Foundation/Threads/Mutex.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

// Gives -1 for types 5 to 7 and for numbers outside the table. Loops that run up to the result
// then do nothing, but a byte count made from it has to test for it first.
int InputComponentCount(int32_t internalType)
{
    static const int kCounts[11] = {1, 2, 3, 4, 1, -1, -1, -1, 2, 3, 4};
    return internalType >= 0 && internalType <= 10 ? kCounts[internalType] : -1;
}

// The bits of 0x71 stand for types 4, 8, 9 and 10. Type 8 shifts by 4 and finds a set bit; type 5
// shifts by 1 and finds a clear one.
bool IsIntegerInputType(int32_t internalType)
{
    return internalType >= 4 && internalType <= 10 && ((0x71u >> (internalType - 4)) & 1) != 0;
}

// Casting a float outside the int32 range is undefined in C++, so NaN becomes 0 and large values
// stop at the ends. The upper test uses 2147483648 because a float cannot hold INT32_MAX exactly.
int32_t TruncateToInt32(float value)
{
    if (value != value)
        return 0;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return int32_t(value);
}

Mutex& GetSubstanceInputMutex()
{
    static Mutex mutex;
    return mutex;
}

// Returns a pointer into m_Inputs, valid until that vector changes; of equal names the first wins.
SubstanceInput* ProceduralMaterial::FindInput(const char* name)
{
    const size_t length = std::strlen(name);
    for (SubstanceInput& input : m_Inputs)
        if (input.name.size() == length && std::memcmp(input.name.data(), name, length) == 0)
            return &input;
    return nullptr;
}

void ProceduralMaterial::SetInputValue(const char* name, const float value[4])
{
    MutexLock lock(GetSubstanceInputMutex());
    if (FindInput(name) == nullptr)
        return;
    SubstanceValue v;
    std::memcpy(v.scalar, value, sizeof(v.scalar));
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueInput(this, EngineString(name), v);
}

void ProceduralMaterial::ApplyInputValue(const char* name, SubstanceValue& v)
{
    MutexLock lock(GetSubstanceInputMutex());
    SubstanceInput* input = FindInput(name);
    if (input == nullptr)
        return;
    const int n = InputComponentCount(input->internalType);
    const bool integer = IsIntegerInputType(input->internalType);
    // An enum value that is not listed falls back to the first entry: with entries 1 and 2, a 7
    // becomes 1.
    if (input->type == kPropertyEnum && !input->enumValues.empty())
    {
        const int32_t k = TruncateToInt32(v.scalar[0]);
        bool listed = false;
        for (const SubstanceEnumItem& item : input->enumValues)
            listed = listed || item.value == k;
        if (!listed)
            v.scalar[0] = float(input->enumValues.front().value);
    }
    else if (input->flags & kInputClamp)
    {
        for (int i = 0; i < n; ++i)
        {
            float& s = v.scalar[i];
            if (integer)
            {
                // Rounds before clamping: with a maximum of 4, 2.6 becomes 3 and 7.3 becomes 4.
                const int32_t a = TruncateToInt32(s + 0.5f);
                const int32_t lo = TruncateToInt32(input->minimum);
                s = float(a < lo ? lo : std::min(a, TruncateToInt32(input->maximum)));
            }
            else if (s < input->minimum)
                s = input->minimum;
            else if (s > input->maximum)
                s = input->maximum;
        }
    }
    else if (integer)
        for (int i = 0; i < n; ++i)
            v.scalar[i] = float(TruncateToInt32(v.scalar[i] + 0.5f));

    const bool cached = m_LoadingBehavior == kLoadLinkEarlyCached || m_LoadingBehavior == kLoadOnDemandCached;
    if (input->type == kPropertyTexture)
    {
        if (input->value.texture.GetInstanceID() != v.texture.GetInstanceID())
            input->value.texture = v.texture;
        // Set even when the same texture is assigned again, so doing so causes a new push.
        input->flags |= kInputModified;
        if (cached)
            SetFlag(kFlagInputsChanged);
    }
    else
    {
        // An unknown component count gives length 0, which compares equal and leaves the input as
        // it is.
        const size_t length = n > 0 ? size_t(n) * 4 : 0;
        if (std::memcmp(input->value.scalar, v.scalar, length) != 0)
        {
            std::memcpy(input->value.scalar, v.scalar, length);
            input->flags |= kInputModified;
            if (cached)
                SetFlag(kFlagInputsChanged);
        }
    }

    if (HasFlag(kFlagSizeAndSeedLinked) && input->IsSizeOrSeed())
    {
        // Cleared before the relink, so that PushMaterial no longer fixes size and seed as
        // constants and they become inputs that can be pushed.
        ClearFlag(kFlagSizeAndSeedLinked);
        // A linked material relinks under the system's link and input locks (on the worker, which takes
        // its requests' inputs); an unlinked one links later with both inputs free.
        if (GetLink() != nullptr)
        {
            if (SubstanceSystem* system = GetSubstanceSystem())
                system->Relink(this);
        }
    }
}
