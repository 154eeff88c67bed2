#pragma once

#include <cstdint>

// A 32-bit mask of layers; stored in assets under the type name "BitField" as one "unsigned int"
// named "m_Bits".
struct BitField
{
    uint32_t m_Bits = 0;

    BitField() = default;
    constexpr explicit BitField(uint32_t bits) : m_Bits(bits) {}

    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bits, "m_Bits");
    }
};
