/*
 * Describes what the curves of a muscle clip drive and how that description is stored. The
 * transfer type is a template parameter, so a single body per struct fixes the field names and
 * their order for whichever transfer runs it.
 */
#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Kinovel/ClipMuscleConstant.h"
#include "Runtime/ObjectModel/PPtr.h"

namespace kinovel
{
// What one curve of a muscle clip animates (20 bytes in a file).
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;

    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order and widths here are the stored layout: 4 + 4 bytes, 8 for the reference, then
        // 2 + 1 + 1 make the 20. Moving or widening a field changes how existing data is read.
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
    }
};

struct AnimationClipBindingConstant
{
    DynamicArray<GenericBinding> genericBindings{kMemDynamicArray};
    DynamicArray<PPtr<Object>> pptrCurveMapping{kMemDynamicArray};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
    }
};

} // namespace kinovel
