/*
 * Holds a 128-bit key as four words that compare, sort and serialize in the same fixed order.
 */
#pragma once

#include <cstdint>

// An asset's 128-bit identity, as the prefab map stores it: four words.
struct NetworkGUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    bool operator==(const NetworkGUID& o) const = default;
    // The first differing word decides: {1, 9, 0, 0} sorts before {2, 0, 0, 0}. Equal keys give
    // false, as an ordered map requires.
    bool operator<(const NetworkGUID& o) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != o.data[i])
                return data[i] < o.data[i];
        return false;
    }

    static const char* GetTypeString() { return "GUID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};
