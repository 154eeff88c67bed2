#pragma once

#include "Runtime/Serialize/SerializeTraits.h"

// Transfers a list of pairs as a serialized "map" (an "Array" of "pair" elements, int32 count first),
// keeping the elements in the order the data stores them instead of sorting them by key.
template<class TransferFunction, class PairList>
void TransferAsMap(TransferFunction& transfer, PairList& pairs, const char* name)
{
    if constexpr (TransferFunction::kIsTypeTreeTransfer)
    {
        transfer.BeginTransfer(name, "map", &pairs, 0);
        int32_t size = 0;
        transfer.BeginArrayTransfer("Array", "Array", &size, 0);
        typename PairList::value_type element{};
        transfer.Transfer(element, "data");
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else
        transfer.Transfer(pairs, name); // the binary form of a map is the binary form of its pair list
}
