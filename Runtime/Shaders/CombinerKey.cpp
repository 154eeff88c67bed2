/*
 * Splits a packed combiner key into its fields, with bit 15 choosing between the two-source and
 * three-source layouts.
 */
#include "Runtime/Shaders/CombinerKey.h"

void DecodeCombinerKey(uint32_t key, int& operation, int sources[3], int operands[3], int& scale, int flag)
{
    sources[0] = int((key >> 16) & 3);
    operands[0] = int((key >> 18) & 63);
    sources[1] = int(key & 3);
    operands[1] = int((key >> 2) & 63);
    scale = int(key >> 24);

    if (key & 0x8000)
    {
        static const int kThreeSourceOperations[4] = {kCombinerLerp, kCombinerMultiplyAdd, kCombinerUnsupported,
                                                      kCombinerMultiplySub};
        const int index = int((key >> 13) & 3);
        sources[2] = int((key >> 8) & 3);
        // Takes bits 11 and 12 and forces the lowest bit on, giving 1, 3, 5 or 7: with only bit 11
        // set the operand is 3, one minus alpha.
        operands[2] = int(((key >> 10) & 6) | 1);
        operation = kThreeSourceOperations[index];
        if (index == 2 && flag == 0)
            operation = kCombinerLerp;
    }
    else
    {
        operation = int((key >> 8) & 0xFF);
        sources[2] = 0;
        operands[2] = 0;
    }
}
