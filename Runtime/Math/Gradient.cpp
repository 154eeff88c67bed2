/*
 * Sets up and repairs gradient keys, and bakes them into one table of packed colours at merged
 * times. A key slot serves two lists at once, its r, g, b going with the colour times and its a
 * with the alpha times, so each list has its own count. Baking merges both time lists and
 * evaluates colour and alpha at every distinct time.
 */
#include "Runtime/Math/Gradient.h"

#include <algorithm>

namespace
{
// a + ((b - a) * f >> 8) for every byte, two bytes (16 bits apart) per multiply; f is 0 to 256.
uint32_t LerpPacked(uint32_t a, uint32_t b, uint32_t f)
{
    const uint32_t mask = 0x00FF00FFu;
    uint32_t a02 = a & mask, b02 = b & mask;
    uint32_t a13 = (a >> 8) & mask, b13 = (b >> 8) & mask;
    // A falling difference wraps around, and the mask still leaves the right byte: 200 to 100 at f
    // = 128 gives 150 in the lowest byte.
    uint32_t r02 = (a02 + (((b02 - a02) * f) >> 8)) & mask;
    uint32_t r13 = (a13 + (((b13 - a13) * f) >> 8)) & mask;
    return r02 | (r13 << 8);
}

// Finds the segment of t among the first count times (t already clamped into their range) and gives its
// left index and the 8-bit fraction within it; false when no segment holds t.
bool FindSegment(const uint16_t* times, int count, uint32_t t, int& left, uint32_t& fraction)
{
    for (int i = 0; i + 1 < count; ++i)
    {
        if (times[i + 1] >= t)
        {
            uint32_t span = uint32_t(times[i + 1]) - times[i];
            // Two keys at the same time would divide by zero.
            if (span == 0)
                span = 1;
            left = i;
            // The product of at most 65535 * 65536 fits 32 bits. At the right end the fraction is
            // 256, the right key in full.
            fraction = ((t - times[i]) * 65536u / span) >> 8;
            return true;
        }
    }
    return false;
}

uint32_t ClampTime(uint32_t t, uint32_t lo, uint32_t hi)
{
    if (t < lo)
        t = lo;
    if (t > hi)
        t = hi;
    return t;
}
} // namespace

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        key[i] = ColorRGBA32(0, 0, 0, 0);
        ctime[i] = 0;
        atime[i] = 0;
    }
    key[0] = ColorRGBA32(255, 255, 255, 255);
    key[1] = ColorRGBA32(255, 255, 255, 255);
    ctime[1] = 65535;
    atime[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

void Gradient::UpgradeAfterRead()
{
    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        // Only r, g and b are copied, since slot 1 may hold a valid alpha key.
        key[1].r = key[0].r;
        key[1].g = key[0].g;
        key[1].b = key[0].b;
        ctime[0] = 0;
        ctime[1] = 65535;
    }
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        key[1].a = key[0].a;
        atime[0] = 0;
        atime[1] = 65535;
    }
}

void Gradient::GetOptimizedGradient(OptimizedGradient& out) const
{
    // Counts from damaged data never reach past the eight slots.
    const int colorKeys = std::min<int>(m_NumColorKeys, kMaxKeys);
    const int alphaKeys = std::min<int>(m_NumAlphaKeys, kMaxKeys);

    uint32_t times[OptimizedGradient::kMaxKeys];
    int count = 0;
    for (int i = 0; i < colorKeys; ++i)
        times[count++] = ctime[i];
    for (int i = 0; i < alphaKeys; ++i)
        times[count++] = atime[i];
    for (int i = 0; i < count; ++i)
    {
        for (int j = i + 1; j < count;)
        {
            // The last time fills the gap, so j stays to check it; the sort then restores the
            // order.
            if (times[j] == times[i])
                times[j] = times[--count];
            else
                ++j;
        }
    }
    std::sort(times, times + count);

    for (int k = 0; k < count; ++k)
    {
        const uint32_t t = times[k];
        uint32_t color = 0xFFFFFFFFu;
        int left;
        uint32_t f;
        if (colorKeys >= 2 &&
            FindSegment(ctime, colorKeys, ClampTime(t, ctime[0], ctime[colorKeys - 1]), left, f))
            color = LerpPacked(key[left].GetUInt32(), key[left + 1].GetUInt32(), f);

        uint32_t alpha = color >> 24;
        if (alphaKeys >= 2 && FindSegment(atime, alphaKeys, ClampTime(t, atime[0], atime[alphaKeys - 1]), left, f))
        {
            int a0 = key[left].a, a1 = key[left + 1].a;
            alpha = uint32_t(a0 + (((a1 - a0) * int(f)) >> 8)) & 0xFFu;
        }
        out.colors[k] = (color & 0x00FFFFFFu) | (alpha << 24);
        out.times[k] = t;
        // Distinct times keep the divisor above zero; a span of 65535 gives 256 + 1 = 257.
        out.inverseSpans[k] = k == 0 ? 0 : 16777216u / (t - times[k - 1]) + 1;
    }
    for (int k = count; k < OptimizedGradient::kMaxKeys; ++k)
    {
        out.colors[k] = 0;
        out.times[k] = 0;
        out.inverseSpans[k] = 0;
    }
    out.keyCount = uint32_t(count);
}
