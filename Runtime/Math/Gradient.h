#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"

// The evaluation form of a gradient: its colour and alpha keys merged on one ascending time axis.
struct OptimizedGradient
{
    enum { kMaxKeys = 16 };

    uint32_t colors[kMaxKeys];       // packed R, G, B, A bytes (R lowest)
    uint32_t times[kMaxKeys];        // 0 = start, 65535 = end; ascending, no two equal
    uint32_t inverseSpans[kMaxKeys]; // entry i >= 1: floor(2^24 / (times[i] - times[i - 1])) + 1; entry 0 is 0
    uint32_t keyCount;
};

// Colour over time: up to eight colour keys and eight alpha keys on a 16-bit time axis. Colour key i uses
// the R, G, B bytes of key[i]; alpha key i uses its A byte, each with its own time. Serialized into the
// node of the field that holds it, 68 bytes in the binary form.
class Gradient
{
public:
    enum { kMaxKeys = 8 };

    // Two opaque white colour keys and two alpha keys at times 0 and 65535.
    Gradient();

    // Merges the keys into the evaluation form.
    void GetOptimizedGradient(OptimizedGradient& out) const;

    static const char* GetTypeString() { return "Gradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ColorRGBA32 key[kMaxKeys];
    uint16_t ctime[kMaxKeys];
    uint16_t atime[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;

private:
    // Old data with fewer than two keys of a kind gets two equal keys at the start and the end.
    void UpgradeAfterRead();
};

template<class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer)
{
    static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                          "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                          "atime4", "atime5", "atime6", "atime7"};
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(key[i], kKeyNames[i], 1);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(ctime[i], kColorTimeNames[i], 1);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(atime[i], kAlphaTimeNames[i], 1);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", 1);
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", 1);
    transfer.Align();
    if (transfer.IsReading())
        UpgradeAfterRead();
}
