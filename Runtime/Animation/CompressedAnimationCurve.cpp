/*
 * Turns a rotation curve into three packed vectors (times, rotations, slopes) and rebuilds keys
 * from them. Compression is lossy: times fall to whole hundredths of a second, rotations to 32
 * bits, slopes to 6 bits. Pack and Unpack share one bit layout, and the two curve methods share
 * one slope order, so a change on either side needs the same change on the other. Reading does not
 * rely on the stored counts alone: it limits itself to the items the data really covers.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/AnimationClipCurves.h"

namespace
{
constexpr int kSlopeBits = 6;

// Maps -1..1 onto the whole numbers 0..2^bits - 1, clamping first so that a value slightly out of
// range cannot spill into the neighbouring bits. The fraction is cut off: 0.5 in 10 bits is 0.75 *
// 1023 = 767.25, stored as 767.
uint32_t QuantizeComponent(float v, int bits)
{
    float x = (v + 1.0f) * 0.5f;
    x = std::clamp(x, 0.0f, 1.0f);
    return uint32_t(x * float((1u << bits) - 1));
}

// Both ends come back exactly, 0 as -1 and 1023 as 1 in 10 bits, but zero does not: it is stored
// as 511 and returns as about -0.00098.
float DequantizeComponent(uint32_t q, int bits)
{
    return float(double(q) / (double((1u << bits) - 1) * 0.5) - 1.0);
}
} // namespace

// Expects unit quaternions, since the largest component is not stored and Unpack derives it from
// the other three. On a tie the lower index counts as largest.
void PackedBitVectorQuat::Pack(const Quaternionf* values, size_t count)
{
    m_NumItems = uint32_t(count);
    m_Data.assign(count * 4, 0);
    for (size_t i = 0; i < count; ++i)
    {
        const float c[4] = {values[i].x, values[i].y, values[i].z, values[i].w};
        int largest = 0;
        for (int k = 1; k < 4; ++k)
            if (std::fabs(c[k]) > std::fabs(c[largest]))
                largest = k;
        // Unpack's square root is never negative, so the sign needs its own bit. Keeping it,
        // rather than negating the whole quaternion, returns each key on its original side, which
        // matters when neighbouring keys are interpolated.
        uint32_t word = uint32_t(largest) | (c[largest] < 0 ? 4u : 0u);
        int shift = 3;
        // the other three in ascending index order; the one after the largest takes 9 bits
        for (int component = 0; component < 4; ++component)
        {
            if (component == largest)
                continue;
            // The 9-bit field belongs to the component that cyclically follows the largest, so the
            // total is 3 + 9 + 10 + 10 = 32. With component 1 largest, component 0 takes bits
            // 3-12, component 2 bits 13-21 and component 3 bits 22-31.
            const int bits = component == ((largest + 1) & 3) ? 9 : 10;
            word |= QuantizeComponent(c[component], bits) << shift;
            shift += bits;
        }
        std::memcpy(&m_Data[i * 4], &word, 4);
    }
}

// The count and the bytes are stored separately and may disagree: 3 items with only 10 bytes of
// data count as 2.
uint32_t PackedBitVectorQuat::GetCoveredItemCount() const
{
    return uint32_t(std::min<size_t>(m_NumItems, m_Data.size() / 4));
}

void PackedBitVectorQuat::Unpack(Quaternionf* destination, uint32_t count) const
{
    count = std::min(count, GetCoveredItemCount());
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t word;
        std::memcpy(&word, &m_Data[size_t(i) * 4], 4);
        const int largest = int(word & 3);
        float c[4] = {0, 0, 0, 0};
        int shift = 3;
        float sum = 0;
        for (int component = 0; component < 4; ++component)
        {
            if (component == largest)
                continue;
            const int bits = component == ((largest + 1) & 3) ? 9 : 10;
            c[component] = DequantizeComponent((word >> shift) & ((1u << bits) - 1), bits);
            sum += c[component] * c[component];
            shift += bits;
        }
        // rounding can take the sum past 1 for a nearly axis-aligned rotation
        c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
        if (word & 4)
            c[largest] = -c[largest];
        destination[i] = Quaternionf(c[0], c[1], c[2], c[3]);
    }
}

void CompressedAnimationCurve::CompressQuatCurve(const QuaternionCurve& source)
{
    const auto& keys = source.curve.GetKeys();
    const size_t n = keys.size();
    // Starting from 0 means only negative times cause a shift. Keys at 0.5 s and 1 s keep their
    // offset and give deltas 50 and 50.
    float minTime = 0;
    for (const auto& key : keys)
        minTime = std::min(minTime, key.time);
    std::vector<uint32_t> deltas(n);
    std::vector<Quaternionf> values(n);
    std::vector<float> slopes(n * 8);
    uint32_t previous = 0;
    bool sameSlopes = true;
    for (size_t i = 0; i < n; ++i)
    {
        const auto& key = keys[i];
        // Deltas are taken between ticks already cut to whole numbers, so the rounding does not
        // add up along the curve. Keys must be in ascending time, as the unsigned difference would
        // wrap otherwise; two keys in the same hundredth give a delta of 0.
        const uint32_t tick = uint32_t((key.time - minTime) * 100.0f);
        deltas[i] = tick - previous;
        previous = tick;
        values[i] = key.value;
        std::memcpy(&slopes[i * 4], &key.inSlope, 16);
        std::memcpy(&slopes[(i + n) * 4], &key.outSlope, 16);
        sameSlopes = sameSlopes && key.inSlope.x == key.outSlope.x && key.inSlope.y == key.outSlope.y &&
                     key.inSlope.z == key.outSlope.z && key.inSlope.w == key.outSlope.w;
    }
    m_Times.PackInts(deltas.data(), n);
    m_Values.Pack(values.data(), n);
    // All in-slopes come first, then all out-slopes, which are dropped when every key has equal
    // ones. The item count is the only mark of this: 3 keys store 12 or 24 values.
    m_Slopes.PackFloats(slopes.data(), 1, 4, int(sameSlopes ? n * 4 : n * 8), kSlopeBits, false);
    m_PreInfinity = source.curve.GetPreInfinity();
    m_PostInfinity = source.curve.GetPostInfinity();
    m_Path = source.path;
}

void CompressedAnimationCurve::DecompressQuatCurve(QuaternionCurve& destination) const
{
    const uint32_t timeCount = m_Times.GetCoveredItemCount();
    const uint32_t slopeItems = m_Slopes.GetCoveredItemCount();
    const bool hasOutSlopes = m_Times.m_NumItems > 0 && uint64_t(m_Slopes.m_NumItems) == uint64_t(m_Times.m_NumItems) * 8;
    uint32_t n = std::min({timeCount, m_Values.GetCoveredItemCount(), slopeItems / 4});
    // the out-slopes start after every key's in-slope
    const uint64_t outStart = hasOutSlopes ? uint64_t(m_Times.m_NumItems) * 4 : 0;
    // Keys without a covered out-slope are dropped. With 10 times and 80 slopes of which 60 are
    // covered, the out-slopes start at 40 and (60 - 40) / 4 leaves 5 keys. The comparison keeps
    // the subtraction from wrapping.
    if (hasOutSlopes)
        n = uint32_t(std::min<uint64_t>(n, slopeItems >= outStart ? (slopeItems - outStart) / 4 : 0));

    std::vector<uint32_t> deltas(n);
    m_Times.UnpackInts(deltas.data(), n);
    std::vector<Quaternionf> values(n);
    m_Values.Unpack(values.data(), n);
    const size_t slopeCount = size_t(outStart) + size_t(n) * 4;
    std::vector<float> slopes(slopeCount);
    if (slopeCount > 0)
        m_Slopes.UnpackFloats(slopes.data(), 1, 4, 0, int(slopeCount));

    auto& keys = destination.curve.GetKeys();
    keys.resize(n);
    double ticks = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        auto& key = keys[i];
        // Each time comes from the running total, so rounding does not build up. The shift applied
        // to negative times is not stored, so such a curve comes back starting at 0.
        ticks += double(deltas[i]);
        key.time = float(ticks * 0.01);
        key.value = values[i];
        std::memcpy(&key.inSlope, &slopes[size_t(i) * 4], 16);
        if (hasOutSlopes)
            std::memcpy(&key.outSlope, &slopes[size_t(outStart) + size_t(i) * 4], 16);
        else
            key.outSlope = key.inSlope;
    }
    destination.curve.SetPreInfinity(m_PreInfinity);
    destination.curve.SetPostInfinity(m_PostInfinity);
    destination.path = m_Path;
    // The keys were rewritten through the reference from GetKeys, so whatever the curve cached
    // from its earlier keys has to be dropped.
    destination.curve.InvalidateCache();
}
