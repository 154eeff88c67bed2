// The quantised form of meshes: the bit packing of its streams and its decoding into a mesh.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <type_traits>
#include <utility>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCompression.h"

namespace
{
// Packed streams longer than this are refused as damaged (a stream of 0-bit items costs no bytes).
constexpr uint32_t kMaxPackedItems = 1u << 24;

uint32_t BitMask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

struct BitWriter
{
    std::vector<uint8_t>& data;
    size_t bit = 0;
    void Put(uint32_t value, int bits)
    {
        for (int b = 0; b < bits; ++b, ++bit)
            if (value >> b & 1)
                data[bit / 8] |= uint8_t(1u << (bit % 8));
    }
};

uint32_t GetBits(const std::vector<uint8_t>& data, size_t bit, int bits)
{
    if (bits == 0)
        return 0;
    const size_t byte = bit / 8;
    if (byte + 8 <= data.size())
    {
        // Up to 32 bits at any bit offset lie within the next 8 bytes.
        uint64_t window = 0;
        for (int i = 7; i >= 0; --i)
            window = window << 8 | data[byte + i];
        return uint32_t(window >> (bit % 8)) & BitMask(bits);
    }
    uint32_t value = 0;
    for (int b = 0; b < bits; ++b, ++bit)
        if (bit / 8 < data.size() && (data[bit / 8] >> (bit % 8) & 1))
            value |= 1u << b;
    return value;
}

// The eight bytes at p as one little-endian word.
inline uint64_t LoadWindow(const uint8_t* p)
{
    uint64_t window;
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&window, p, 8);
    else
    {
        window = 0;
        for (int i = 7; i >= 0; --i)
            window = window << 8 | p[i];
    }
    return window;
}

// Hands sink(i, value) the count items from firstItem on, in order. Items whose eight-byte window lies
// inside the data are read with one load each; the last few go through GetBits, which reads short.
template<class Sink>
void ForEachPackedItem(const std::vector<uint8_t>& data, int bits, size_t firstItem, size_t count, Sink&& sink)
{
    if (bits == 0)
    {
        for (size_t i = 0; i < count; ++i)
            sink(i, 0u);
        return;
    }
    const uint8_t* bytes = data.data();
    // Whole bytes, words and double words are copied as they lie (the stream is little-endian).
    if (std::endian::native == std::endian::little && (bits == 8 || bits == 16 || bits == 32))
    {
        auto copy = [&]<size_t kWidth>() {
            const size_t inside = firstItem * kWidth <= data.size() ? (data.size() - firstItem * kWidth) / kWidth : 0;
            const size_t whole = std::min(count, inside);
            const uint8_t* p = bytes + firstItem * kWidth;
            size_t i = 0;
            for (; i < whole; ++i, p += kWidth)
            {
                uint32_t value = 0;
                std::memcpy(&value, p, kWidth);
                sink(i, value);
            }
            for (; i < count; ++i)
                sink(i, GetBits(data, (firstItem + i) * size_t(bits), bits));
        };
        if (bits == 8)
            copy.template operator()<1>();
        else if (bits == 16)
            copy.template operator()<2>();
        else
            copy.template operator()<4>();
        return;
    }
    const uint32_t mask = BitMask(bits);
    // An item starting at bit b has its window inside when b / 8 + 8 <= size, that is b < (size - 7) * 8.
    size_t whole = 0;
    if (data.size() >= 8)
    {
        const size_t windowed = ((data.size() - 7) * 8 + size_t(bits) - 1) / size_t(bits);
        whole = windowed > firstItem ? std::min(count, windowed - firstItem) : 0;
    }
    size_t bit = firstItem * size_t(bits);
    size_t i = 0;
    for (; i < whole; ++i, bit += size_t(bits))
        sink(i, uint32_t(LoadWindow(bytes + bit / 8) >> (bit % 8)) & mask);
    for (; i < count; ++i, bit += size_t(bits))
        sink(i, GetBits(data, bit, bits));
}

// Items first .. first + 8 * groups of a kBits-bit stream whose first bit starts a byte: eight items are
// kBits whole bytes, so every load, shift and mask of a group is fixed. Each group's last window lies
// inside the data. An item goes out as it is, or as its entry of the table when there is one.
template<int kBits, class Out>
void UnpackGroups(const uint8_t* p, size_t groups, const float* table, Out* out)
{
    constexpr uint32_t kMask = kBits >= 32 ? 0xFFFFFFFFu : (1u << kBits) - 1;
    for (size_t g = 0; g < groups; ++g, p += kBits, out += 8)
        [&]<size_t... k>(std::index_sequence<k...>) {
            auto item = [p](size_t at, int shift) { return uint32_t(LoadWindow(p + at) >> shift) & kMask; };
            if constexpr (std::is_same_v<Out, float>)
                ((out[k] = table[item(k * kBits / 8, k * kBits % 8)]), ...);
            else
                ((out[k] = item(k * kBits / 8, k * kBits % 8)), ...);
        }(std::make_index_sequence<8>());
}

template<class Out>
using UnpackGroupsFunction = void (*)(const uint8_t*, size_t, const float*, Out*);
template<class Out, size_t kWidths>
constexpr auto kUnpackGroups = []<size_t... b>(std::index_sequence<b...>) {
    return std::array<UnpackGroupsFunction<Out>, sizeof...(b)>{&UnpackGroups<int(b) + 1, Out>...};
}(std::make_index_sequence<kWidths>());

// Whole groups of eight items from item first on, at most count / 8, whose last window lies inside the
// data; 0 when the first item does not start a byte.
size_t WholeGroups(const std::vector<uint8_t>& data, int bits, size_t first, size_t count)
{
    if (bits <= 0 || bits > 32 || std::endian::native != std::endian::little || first * size_t(bits) % 8 != 0 ||
        data.size() < 8)
        return 0;
    // Group g's last window starts at byte (first + 8g + 7) * bits / 8 and must end inside the data.
    const size_t lastStart = data.size() - 8;
    const size_t firstByte = first * size_t(bits) / 8;
    const size_t lastOffset = 7 * size_t(bits) / 8;
    if (firstByte + lastOffset > lastStart)
        return 0;
    return std::min(count / 8, (lastStart - firstByte - lastOffset) / size_t(bits) + 1);
}

// Items first .. first + count of the stream, as integers; the whole groups of eight go through the
// fixed-width reading, the rest item by item as ForEachPackedItem reads them.
void UnpackItems(const std::vector<uint8_t>& data, int bits, size_t first, size_t count, uint32_t* out)
{
    const size_t groups = WholeGroups(data, bits, first, count);
    if (groups > 0)
        kUnpackGroups<uint32_t, 32>[size_t(bits) - 1](data.data() + first * size_t(bits) / 8, groups, nullptr, out);
    const size_t done = groups * 8;
    ForEachPackedItem(data, bits, first + done, count - done, [out = out + done](size_t i, uint32_t value) { out[i] = value; });
}

// As UnpackItems, each item replaced by its entry of the table (2^bits entries, bits at most kWidths).
template<size_t kWidths>
void UnpackThroughTable(const std::vector<uint8_t>& data, int bits, size_t first, size_t count, const float* table,
                        float* out)
{
    const size_t groups = bits <= int(kWidths) ? WholeGroups(data, bits, first, count) : 0;
    if (groups > 0)
        kUnpackGroups<float, kWidths>[size_t(bits) - 1](data.data() + first * size_t(bits) / 8, groups, table, out);
    const size_t done = groups * 8;
    ForEachPackedItem(data, bits, first + done, count - done,
                      [table, out = out + done](size_t i, uint32_t value) { out[i] = table[value]; });
}

int BitsFor(uint32_t maxValue)
{
    int bits = 0;
    while (bits < 32 && (uint64_t(1) << bits) <= maxValue)
        ++bits;
    return bits;
}

template<class T>
void PackIntsImpl(PackedBitVector& v, const T* values, size_t count)
{
    uint32_t maxValue = 0;
    for (size_t i = 0; i < count; ++i)
        maxValue = std::max<uint32_t>(maxValue, values[i]);
    v.m_BitSize = uint8_t(BitsFor(maxValue));
    v.m_NumItems = uint32_t(count);
    v.m_Data.assign((size_t(v.m_NumItems) * v.m_BitSize + 7) / 8, 0);
    BitWriter writer{v.m_Data};
    for (size_t i = 0; i < count; ++i)
        writer.Put(values[i], v.m_BitSize);
}

template<class T>
void UnpackIntsImpl(const PackedBitVector& v, T* destination, uint32_t count)
{
    // Items as wide as the destination's integers are its bytes as they lie.
    if (std::endian::native == std::endian::little && v.m_BitSize == sizeof(T) * 8)
    {
        const size_t whole = std::min<size_t>(count, v.m_Data.size() / sizeof(T));
        if (whole > 0)
            std::memcpy(destination, v.m_Data.data(), whole * sizeof(T));
        for (size_t i = whole; i < count; ++i)
            destination[i] = T(GetBits(v.m_Data, i * sizeof(T) * 8, int(sizeof(T) * 8)));
        return;
    }
    ForEachPackedItem(v.m_Data, std::min<int>(v.m_BitSize, 32), 0, count,
                      [destination](size_t i, uint32_t value) { destination[i] = T(value); });
}

// A float stream's decoding, set up once: the values of a run of its items into contiguous floats.
class FloatStreamDecoder
{
public:
    explicit FloatStreamDecoder(const PackedBitVector& v)
        : m_Stream(v), m_Bits(std::min<int>(v.m_BitSize, 32)), m_Steps(double(BitMask(m_Bits))), m_Start(v.m_Start),
          m_Range(v.m_Range), m_Constant(v.m_Range == 0 || m_Steps == 0)
    {
        // Few bits and many items: each of the 2^bits values is decoded once, by the same expression.
        m_Tabled = !m_Constant && m_Bits <= kTableBits && v.m_NumItems >= (2u << m_Bits);
        if (m_Tabled)
            for (uint32_t q = 0; q < (1u << m_Bits); ++q)
                m_Table[q] = Value(q);
    }

    // Items first .. first + count, all of them within the stream's items; out has room for count
    // rounded up to a whole kBlock.
    void Decode(size_t first, size_t count, float* out) const
    {
        if (m_Constant)
        {
            std::fill(out, out + count, m_Stream.m_Start);
            return;
        }
        if (m_Tabled)
        {
            UnpackThroughTable<kTableBits>(m_Stream.m_Data, m_Bits, first, count, m_Table, out);
            return;
        }
        // A block at a time: the items, then their values (the divisions side by side).
        uint32_t quantised[kBlock];
        for (size_t done = 0; done < count; done += kBlock)
        {
            const size_t n = std::min(kBlock, count - done);
            UnpackItems(m_Stream.m_Data, m_Bits, first + done, n, quantised);
            // The whole block, so that the loop is vector code.
            std::fill(quantised + n, quantised + kBlock, 0u);
            if (m_Bits < 32)
            {
                // Items below 2^31 convert as signed integers, the vector conversion this processor has.
                const int32_t* items = reinterpret_cast<const int32_t*>(quantised);
                for (size_t i = 0; i < kBlock; ++i)
                    out[done + i] = Value(items[i]);
            }
            else
                for (size_t i = 0; i < kBlock; ++i)
                    out[done + i] = Value(quantised[i]);
        }
    }
    // As Decode, with zero for the items past the stream's end.
    void DecodeOrZero(size_t first, size_t count, float* out) const
    {
        const size_t present = m_Stream.m_NumItems > first ? std::min<size_t>(count, m_Stream.m_NumItems - first) : 0;
        Decode(first, present, out);
        std::fill(out + present, out + count, 0.0f);
    }

    static constexpr size_t kBlock = 256;

private:
    static constexpr int kTableBits = 10;
    // The value of an item, as the format defines it.
    template<class Item>
    float Value(Item q) const { return float(m_Start + double(q) * m_Range / m_Steps); }

    const PackedBitVector& m_Stream;
    int m_Bits;
    double m_Steps, m_Start, m_Range;
    bool m_Constant;
    bool m_Tabled;
    float m_Table[1u << kTableBits];
};
} // namespace

bool PackedBitVector::IsConsistent() const
{
    return m_BitSize <= 32 && m_NumItems <= kMaxPackedItems && (uint64_t(m_NumItems) * m_BitSize + 7) / 8 <= m_Data.size();
}

void PackedBitVector::PackFloats(const float* values, int valuesPerChunk, size_t chunkStride, int chunkCount, int bitSize,
                                 bool adjustBitSize)
{
    float min = HUGE_VALF, max = -HUGE_VALF;
    auto valueAt = [&](int chunk, int i) {
        float value;
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(values) + size_t(chunk) * chunkStride + size_t(i) * 4, 4);
        return value;
    };
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < valuesPerChunk; ++i)
        {
            min = std::min(min, valueAt(c, i));
            max = std::max(max, valueAt(c, i));
        }
    m_Start = min;
    m_Range = max - min;
    if (adjustBitSize && m_Range > 0)
        bitSize += int(std::ceil(std::log2(m_Range)));
    bitSize = std::clamp(bitSize, 0, 32);
    m_BitSize = uint8_t(bitSize);
    m_NumItems = uint32_t(valuesPerChunk * chunkCount);
    m_Data.assign((size_t(m_NumItems) * m_BitSize + 7) / 8, 0);
    const double scale = m_Range > 0 ? 1.0 / double(m_Range) : 0.0;
    const double steps = double(BitMask(bitSize));
    BitWriter writer{m_Data};
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < valuesPerChunk; ++i)
        {
            double x = (double(valueAt(c, i)) - double(m_Start)) * scale;
            if (!(x >= 0.0))
                x = 0.0;
            x = std::min(x, 1.0);
            writer.Put(uint32_t(x * steps), bitSize);
        }
}

void PackedBitVector::UnpackFloats(float* destination, int valuesPerChunk, size_t destinationStride, int firstItem,
                                   int chunkCount) const
{
    uint32_t items = m_NumItems - std::min<uint32_t>(m_NumItems, uint32_t(firstItem));
    if (chunkCount >= 0)
        items = std::min<uint32_t>(items, uint32_t(chunkCount) * uint32_t(valuesPerChunk));
    if (items == 0 || valuesPerChunk <= 0)
        return;
    const FloatStreamDecoder decoder(*this);

    // A block at a time: the items' values, then their chunks.
    constexpr size_t kBlock = FloatStreamDecoder::kBlock;
    float values[kBlock];
    uint8_t* chunk = reinterpret_cast<uint8_t*>(destination);
    const size_t perChunk = size_t(valuesPerChunk);
    size_t inChunk = 0;
    for (size_t done = 0; done < items; done += kBlock)
    {
        const size_t n = std::min(kBlock, size_t(items) - done);
        decoder.Decode(size_t(firstItem) + done, n, values);
        size_t i = 0;
        // Finish the chunk the last block left open, then whole chunks, then the start of the next.
        for (; i < n && inChunk != 0; ++i)
        {
            std::memcpy(chunk + inChunk * 4, &values[i], 4);
            if (++inChunk == perChunk)
                inChunk = 0, chunk += destinationStride;
        }
        auto wholeChunks = [&]<size_t kPerChunk>() {
            const size_t per = kPerChunk != 0 ? kPerChunk : perChunk;
            for (; i + per <= n; i += per, chunk += destinationStride)
                for (size_t k = 0; k < per; ++k)
                    std::memcpy(chunk + k * 4, &values[i + k], 4);
        };
        // The common widths by name, so that each chunk is a few moves rather than a call.
        if (perChunk == 2)
            wholeChunks.template operator()<2>();
        else if (perChunk == 3)
            wholeChunks.template operator()<3>();
        else
            wholeChunks.template operator()<0>();
        for (; i < n; ++i)
            std::memcpy(chunk + (inChunk++) * 4, &values[i], 4);
    }
}

void PackedBitVector::PackInts(const uint32_t* values, size_t count) { PackIntsImpl(*this, values, count); }
void PackedBitVector::PackInts(const uint16_t* values, size_t count) { PackIntsImpl(*this, values, count); }
void PackedBitVector::UnpackInts(uint32_t* destination) const { UnpackIntsImpl(*this, destination, m_NumItems); }
void PackedBitVector::UnpackInts(uint16_t* destination) const { UnpackIntsImpl(*this, destination, m_NumItems); }
void PackedBitVector::UnpackInts(uint32_t* destination, uint32_t count) const
{
    UnpackIntsImpl(*this, destination, std::min(count, m_NumItems));
}

uint32_t PackedBitVector::GetCoveredItemCount() const
{
    if (m_BitSize > 32)
        return 0;
    if (m_BitSize == 0)
        return m_NumItems;
    return uint32_t(std::min<uint64_t>(m_NumItems, uint64_t(m_Data.size()) * 8 / m_BitSize));
}


namespace
{
// Every stream whole, and the per-vertex streams at most four items a vertex (two UV sets, four bone
// indices).
bool CompressedStreamsSound(const CompressedMesh& c)
{
    for (const PackedBitVector* v : {&c.m_Vertices, &c.m_UV, &c.m_BindPoses, &c.m_Normals, &c.m_Tangents, &c.m_Weights,
                                     &c.m_NormalSigns, &c.m_TangentSigns, &c.m_BoneIndices, &c.m_Triangles, &c.m_Colors})
        if (!v->IsConsistent())
            return false;
    const uint32_t n = c.m_Vertices.m_NumItems / 3;
    bool sized = n <= kMaxMeshVertices && c.m_BindPoses.m_NumItems <= 16 * kMaxMeshVertices;
    for (const PackedBitVector* v : {&c.m_UV, &c.m_Normals, &c.m_Tangents, &c.m_Weights, &c.m_NormalSigns,
                                     &c.m_TangentSigns, &c.m_BoneIndices, &c.m_Colors})
        sized = sized && v->m_NumItems <= 4 * n;
    return sized;
}

// The channels the streams of n vertices fill.
uint32_t DecompressedChannels(const CompressedMesh& c, uint32_t n)
{
    uint32_t channels = 0;
    if (c.m_Vertices.m_NumItems > 0)
        channels |= 1u << kVertexChannelPosition;
    if (c.m_Normals.m_NumItems > 0)
        channels |= 1u << kVertexChannelNormal;
    if (c.m_Colors.m_NumItems > 0)
        channels |= 1u << kVertexChannelColor;
    if (c.m_UV.m_NumItems > 0)
        channels |= 1u << kVertexChannelTexCoord0;
    if (c.m_UV.m_NumItems == 4 * n)
        channels |= 1u << kVertexChannelTexCoord1;
    if (c.m_Tangents.m_NumItems > 0)
        channels |= 1u << kVertexChannelTangent;
    return channels;
}

// z of a unit vector from x and y and its sign; x and y are normalised when they reach past the circle.
inline void RebuildZ(float& x, float& y, float& z, bool positive)
{
    const float zz = 1 - x * x - y * y;
    if (zz >= 0)
        z = std::sqrt(zz);
    else
    {
        const float length = std::sqrt(x * x + y * y);
        if (length > 0)
            x /= length, y /= length;
        z = 0;
    }
    if (!positive)
        z = -z;
}

// Signs are 0 or 1 here.
constexpr float kUnitOfSign[2] = {-1.0f, 1.0f};

// kPer floats a vertex from values, for count vertices, to to, stride bytes apart.
template<size_t kPer>
void WriteFloats(const float* values, size_t count, uint8_t* to, size_t stride)
{
    static_assert(kPer == 2 || kPer == 3);
    size_t v = 0;
#if defined(__SSE2__)
    // Whole vertices out of whole vector loads: two at a time of two floats, four at a time of three.
    auto low = [](uint8_t* at, __m128 f) { _mm_storel_pi(reinterpret_cast<__m64*>(at), f); };
    auto high = [](uint8_t* at, __m128 f) { _mm_storeh_pi(reinterpret_cast<__m64*>(at), f); };
    auto lane = []<int k>(uint8_t* at, __m128 f) {
        _mm_store_ss(reinterpret_cast<float*>(at), _mm_shuffle_ps(f, f, _MM_SHUFFLE(k, k, k, k)));
    };
    if constexpr (kPer == 2)
        for (; v + 2 <= count; v += 2, to += 2 * stride)
        {
            const __m128 f = _mm_loadu_ps(values + 2 * v);
            low(to, f);
            high(to + stride, f);
        }
    else
        for (; v + 4 <= count; v += 4, to += 4 * stride)
        {
            const float* p = values + 3 * v;
            const __m128 f0 = _mm_loadu_ps(p), f1 = _mm_loadu_ps(p + 4), f2 = _mm_loadu_ps(p + 8);
            low(to, f0);
            lane.template operator()<2>(to + 8, f0);
            lane.template operator()<3>(to + stride, f0);
            low(to + stride + 4, f1);
            high(to + 2 * stride, f1);
            _mm_store_ss(reinterpret_cast<float*>(to + 2 * stride + 8), f2);
            lane.template operator()<1>(to + 3 * stride, f2);
            high(to + 3 * stride + 4, f2);
        }
#endif
    for (; v < count; ++v, to += stride)
        std::memcpy(to, values + kPer * v, kPer * 4);
}

// The count unit vectors of the pairs xy[2v], xy[2v + 1] and the signs signs[v * kSignStride] (not zero:
// positive z), each as RebuildZ gives it, written to to, stride bytes apart: x, y, z and, with kWithW, a w
// of 1 or -1 from the sign after z's. Four at a time while all four lie inside the circle.
template<size_t kSignStride, bool kWithW>
void WriteUnitVectors(const float* xy, const uint8_t* signs, size_t count, uint8_t* to, size_t stride)
{
    auto one = [&](size_t v) {
        float xyzw[4] = {xy[2 * v], xy[2 * v + 1], 0.0f, 0.0f};
        RebuildZ(xyzw[0], xyzw[1], xyzw[2], signs[v * kSignStride] != 0);
        if constexpr (kWithW)
        {
            xyzw[3] = kUnitOfSign[signs[v * kSignStride + 1]];
            std::memcpy(to + v * stride, xyzw, 16);
        }
        else
            std::memcpy(to + v * stride, xyzw, 12);
    };
    size_t v = 0;
#if defined(__SSE2__)
    const __m128 unit = _mm_set1_ps(1.0f);
    // The sign bit where the four vertices' z signs (and their w signs) are zero: the signs' bytes in one
    // load, zero bytes made all ones and widened to the vertices' lanes.
    struct Negations
    {
        __m128 z, w;
    };
    auto negationsOf = [](const uint8_t* s) {
        __m128i bytes;
        if constexpr (kSignStride == 1)
        {
            int32_t four;
            std::memcpy(&four, s, 4);
            bytes = _mm_cvtsi32_si128(four);
        }
        else
            bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
        const __m128i zero = _mm_cmpeq_epi8(bytes, _mm_setzero_si128());
        const __m128i words = _mm_unpacklo_epi8(zero, zero);
        if constexpr (kSignStride == 1)
            return Negations{_mm_castsi128_ps(_mm_slli_epi32(_mm_unpacklo_epi16(words, words), 31)), _mm_setzero_ps()};
        else
            return Negations{_mm_castsi128_ps(_mm_slli_epi32(words, 31)),
                             _mm_castsi128_ps(_mm_slli_epi32(_mm_srli_epi32(words, 16), 31))};
    };
    for (; v + 4 <= count; v += 4)
    {
        const __m128 a = _mm_loadu_ps(xy + 2 * v), b = _mm_loadu_ps(xy + 2 * v + 4);
        const __m128 x = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 y = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        // The same operations in the same order as RebuildZ: (1 - x * x) - y * y.
        const __m128 zz = _mm_sub_ps(_mm_sub_ps(unit, _mm_mul_ps(x, x)), _mm_mul_ps(y, y));
        if (_mm_movemask_ps(_mm_cmpge_ps(zz, _mm_setzero_ps())) != 0xF)
        {
            for (size_t k = v; k < v + 4; ++k)
                one(k);
            continue;
        }
        const Negations negations = negationsOf(signs + v * kSignStride);
        const __m128 z = _mm_xor_ps(_mm_sqrt_ps(zz), negations.z);
        uint8_t* at = to + v * stride;
        if constexpr (kWithW)
        {
            const __m128 w = _mm_or_ps(unit, negations.w);
            const __m128 zw01 = _mm_unpacklo_ps(z, w), zw23 = _mm_unpackhi_ps(z, w);
            _mm_storeu_ps(reinterpret_cast<float*>(at), _mm_movelh_ps(a, zw01));
            _mm_storeu_ps(reinterpret_cast<float*>(at + stride), _mm_movehl_ps(zw01, a));
            _mm_storeu_ps(reinterpret_cast<float*>(at + 2 * stride), _mm_movelh_ps(b, zw23));
            _mm_storeu_ps(reinterpret_cast<float*>(at + 3 * stride), _mm_movehl_ps(zw23, b));
        }
        else
        {
            _mm_storel_pi(reinterpret_cast<__m64*>(at), a);
            _mm_store_ss(reinterpret_cast<float*>(at + 8), z);
            _mm_storeh_pi(reinterpret_cast<__m64*>(at + stride), a);
            _mm_store_ss(reinterpret_cast<float*>(at + stride + 8), _mm_shuffle_ps(z, z, _MM_SHUFFLE(1, 1, 1, 1)));
            _mm_storel_pi(reinterpret_cast<__m64*>(at + 2 * stride), b);
            _mm_store_ss(reinterpret_cast<float*>(at + 2 * stride + 8), _mm_shuffle_ps(z, z, _MM_SHUFFLE(2, 2, 2, 2)));
            _mm_storeh_pi(reinterpret_cast<__m64*>(at + 3 * stride), b);
            _mm_store_ss(reinterpret_cast<float*>(at + 3 * stride + 8), _mm_shuffle_ps(z, z, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    }
#endif
    for (; v < count; ++v)
        one(v);
}

// The eight bits of a byte, lowest first, as bytes of 0 and 1.
constexpr auto kBitsAsBytes = [] {
    std::array<std::array<uint8_t, 8>, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            table[byte][bit] = uint8_t(byte >> bit & 1);
    return table;
}();

// Up to three weights a vertex in 31sts; a fourth takes what is left when the three fall short.
void DecodeSkin(const CompressedMesh& c, uint32_t n, std::vector<BoneInfluence>& skin)
{
    std::vector<uint32_t> weights(c.m_Weights.m_NumItems), bones(c.m_BoneIndices.m_NumItems);
    c.m_Weights.UnpackInts(weights.data());
    c.m_BoneIndices.UnpackInts(bones.data());
    skin.assign(n, BoneInfluence());
    size_t w = 0, b = 0;
    auto nextBone = [&]() { return b < bones.size() ? int32_t(bones[b++]) : 0; };
    for (uint32_t v = 0; v < n && w < weights.size(); ++v)
    {
        BoneInfluence& influence = skin[v];
        uint32_t sum = 0;
        for (int k = 0; k < 3 && w < weights.size(); ++k)
        {
            const uint32_t q = weights[w++];
            influence.weight[k] = float(q) / 31.0f;
            influence.boneIndex[k] = nextBone();
            sum += q;
            if (sum >= 31)
                break;
            if (k == 2)
            {
                influence.weight[3] = float(31 - sum) / 31.0f;
                influence.boneIndex[3] = nextBone();
            }
        }
    }
}
// A channel of the vertex block: its first byte and its stride (no base: the mesh lacks it).
struct VertexChannel
{
    uint8_t* base = nullptr;
    size_t stride = 0;
    uint8_t* At(uint32_t vertex) const { return base + size_t(vertex) * stride; }
};

// Signs of items first .. first + count; a missing sign is negative.
void ReadSigns(const PackedBitVector& v, size_t first, size_t count, uint8_t* signs)
{
    const size_t present = v.m_NumItems > first ? std::min<size_t>(count, v.m_NumItems - first) : 0;
    if (v.m_BitSize == 1)
    {
        // Eight signs a byte while the items start on a byte, then one at a time.
        const uint8_t* bytes = v.m_Data.data();
        size_t i = 0;
        if (first % 8 == 0)
            for (; i + 8 <= present; i += 8)
                std::memcpy(signs + i, kBitsAsBytes[bytes[(first + i) / 8]].data(), 8);
        for (size_t bit = first + i; i < present; ++i, ++bit)
            signs[i] = bytes[bit / 8] >> (bit % 8) & 1;
    }
    else
        ForEachPackedItem(v.m_Data, std::min<int>(v.m_BitSize, 32), first, present,
                          [signs](size_t i, uint32_t value) { signs[i] = value != 0; });
    std::fill(signs + present, signs + count, uint8_t(0));
}

// The vertex buffer is fresh memory and the packed streams are read side by side: asks for the lines of
// both of the block of vertices from v0 on while the one before it is decoded.
void PrefetchBlock(const CompressedMesh& c, const VertexData& data, uint32_t n, bool hasUV1, uint32_t v0)
{
    constexpr uint32_t kVertexBlock = FloatStreamDecoder::kBlock;
    if (v0 >= n)
        return;
    const uint32_t count = std::min(kVertexBlock, n - v0);
    for (const StreamInfo& stream : data.GetStreams())
    {
        if (stream.channelMask == 0)
            continue;
        const uint8_t* begin = data.GetDataPtr() + stream.offset + size_t(v0) * stream.stride;
        for (size_t at = 0; at < size_t(count) * stream.stride; at += 64)
            __builtin_prefetch(begin + at, 1);
    }
    auto prefetchItems = [](const PackedBitVector& v, size_t first, size_t items) {
        const size_t begin = first * v.m_BitSize / 8;
        const size_t end = std::min(v.m_Data.size(), (first + items) * v.m_BitSize / 8 + 1);
        for (size_t at = begin; at < end; at += 64)
            __builtin_prefetch(v.m_Data.data() + at, 0);
    };
    prefetchItems(c.m_Vertices, size_t(v0) * 3, size_t(count) * 3);
    prefetchItems(c.m_UV, size_t(v0) * 2, size_t(count) * 2);
    if (hasUV1)
        prefetchItems(c.m_UV, size_t(2) * n + size_t(v0) * 2, size_t(count) * 2);
    prefetchItems(c.m_Normals, size_t(v0) * 2, size_t(count) * 2);
    prefetchItems(c.m_Tangents, size_t(v0) * 2, size_t(count) * 2);
    prefetchItems(c.m_Colors, v0, count);
}

// The n vertices' channels from the streams, a block of vertices at a time.
void DecodeVertices(const CompressedMesh& c, VertexData& data, uint32_t n)
{
    // A block of vertices at a time: each stream's values for the block into a small array, then each
    // channel of the block written from them, while the block's part of the vertex buffer is in the cache.
    // A whole number of the decoder's blocks for every stream: positions take three items a vertex.
    constexpr uint32_t kVertexBlock = FloatStreamDecoder::kBlock;
    auto channel = [&](int index) {
        return data.HasChannel(index) ? VertexChannel{data.GetChannelPointer(index), data.GetChannelStride(index)}
                                      : VertexChannel{};
    };
    const VertexChannel position = channel(kVertexChannelPosition), uv0 = channel(kVertexChannelTexCoord0),
                        uv1 = channel(kVertexChannelTexCoord1), normal = channel(kVertexChannelNormal),
                        tangent = channel(kVertexChannelTangent), color = channel(kVertexChannelColor);
    const FloatStreamDecoder positions(c.m_Vertices), uvs(c.m_UV), normalsXY(c.m_Normals), tangentsXY(c.m_Tangents);
    float values[3 * kVertexBlock];
    uint8_t signs[2 * kVertexBlock];
    uint32_t words[kVertexBlock];
    PrefetchBlock(c, data, n, uv1.base != nullptr, 0);
    for (uint32_t v0 = 0; v0 < n; v0 += kVertexBlock)
    {
        const uint32_t count = std::min(kVertexBlock, n - v0);
        PrefetchBlock(c, data, n, uv1.base != nullptr, v0 + kVertexBlock);
        // Positions: the stream holds three items for every vertex.
        if (position.base != nullptr)
        {
            positions.Decode(size_t(v0) * 3, size_t(count) * 3, values);
            WriteFloats<3>(values, count, position.At(v0), position.stride);
        }
        auto writeUV = [&](const VertexChannel& uv, size_t first) {
            if (uv.base == nullptr)
                return;
            uvs.DecodeOrZero(first + size_t(v0) * 2, size_t(count) * 2, values);
            WriteFloats<2>(values, count, uv.At(v0), uv.stride);
        };
        writeUV(uv0, 0);
        writeUV(uv1, size_t(2) * n);
        if (normal.base != nullptr)
        {
            normalsXY.DecodeOrZero(size_t(v0) * 2, size_t(count) * 2, values);
            ReadSigns(c.m_NormalSigns, v0, count, signs);
            WriteUnitVectors<1, false>(values, signs, count, normal.At(v0), normal.stride);
        }
        if (tangent.base != nullptr)
        {
            tangentsXY.DecodeOrZero(size_t(v0) * 2, size_t(count) * 2, values);
            ReadSigns(c.m_TangentSigns, size_t(v0) * 2, size_t(count) * 2, signs);
            WriteUnitVectors<2, true>(values, signs, count, tangent.At(v0), tangent.stride);
        }
        if (color.base != nullptr)
        {
            // Colours are words as they lie; the vertices past the stream's end get zero.
            const uint32_t present = c.m_Colors.m_NumItems > v0 ? std::min(count, c.m_Colors.m_NumItems - v0) : 0;
            uint8_t* to = color.At(v0);
            if (std::endian::native == std::endian::little && c.m_Colors.m_BitSize == 32 && present == count)
            {
                // Whole words as they lie are the channel's bytes.
                const uint8_t* from = c.m_Colors.m_Data.data() + size_t(v0) * 4;
                for (uint32_t v = 0; v < count; ++v, to += color.stride)
                    std::memcpy(to, from + size_t(v) * 4, 4);
                continue;
            }
            UnpackItems(c.m_Colors.m_Data, std::min<int>(c.m_Colors.m_BitSize, 32), v0, present, words);
            std::fill(words + present, words + count, 0u);
            for (uint32_t v = 0; v < count; ++v, to += color.stride)
            {
                ColorRGBA32 rgba;
                rgba.SetUInt32(words[v]);
                std::memcpy(to, &rgba, 4);
            }
        }
    }
}
} // namespace

void CompressedMesh::Decompress(Mesh& mesh) const&
{
    DecompressInto(mesh, nullptr);
}

void CompressedMesh::Decompress(Mesh& mesh) &&
{
    const bool asTheyLie = std::endian::native == std::endian::little && m_Triangles.m_BitSize == 16 &&
                           m_Triangles.m_Data.size() >= size_t(m_Triangles.m_NumItems) * 2;
    DecompressInto(mesh, asTheyLie ? &m_Triangles.m_Data : nullptr);
}

void CompressedMesh::DecompressInto(Mesh& mesh, std::vector<uint8_t>* indexBytes) const
{
    if (!CompressedStreamsSound(*this))
    {
        ZANTH_LOG_ERROR("Compressed mesh data is damaged; the mesh is left empty");
        return;
    }
    const uint32_t n = m_Vertices.m_NumItems / 3;
    if (indexBytes != nullptr)
    {
        // The items are the index buffer's bytes; the ones past the items go.
        mesh.m_IndexBuffer.swap(*indexBytes);
        mesh.m_IndexBuffer.resize(size_t(m_Triangles.m_NumItems) * 2);
    }
    else
    {
        mesh.m_IndexBuffer.assign(size_t(m_Triangles.m_NumItems) * 2, 0);
        m_Triangles.UnpackInts(reinterpret_cast<uint16_t*>(mesh.m_IndexBuffer.data()));
    }

    const uint32_t channels = DecompressedChannels(*this, n);
    // Decoded values are written in full precision; the load lays them out for the device afterwards.
    // Every byte of every channel is written below, so the block is not cleared first.
    mesh.WaitOnRenderThreadUse();
    mesh.m_VertexData.AllocateForOverwrite(n, channels, mesh.GetStreamsLayout(), kVertexChannelsFullPrecision);
    if (!mesh.m_Skin.empty())
        mesh.m_Skin.resize(n);
    VertexData& data = mesh.m_VertexData;

    if (m_BindPoses.m_NumItems >= 16)
    {
        mesh.m_BindPose.resize(m_BindPoses.m_NumItems / 16);
        m_BindPoses.UnpackFloats(mesh.m_BindPose[0].m_Data, 16, sizeof(Matrix4x4f), 0, int(mesh.m_BindPose.size()));
    }
    DecodeVertices(*this, data, n);
    if (m_Weights.m_NumItems > 0)
    {
        DecodeSkin(*this, n, mesh.m_Skin);
        // Later layouts put the skinned channels apart: re-lay out now that the skin is known.
        mesh.ResizeVertices(n, channels, mesh.GetStreamsLayout(), kVertexChannelsFullPrecision);
    }
}

