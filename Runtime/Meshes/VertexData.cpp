/*
 * Keeps a mesh's vertices in one block, divided into streams that each interleave some of the
 * channels. UpdateStreams works out offsets, strides and the total size without touching the
 * block, and the allocating methods then make the block fit. Resize carries existing values into
 * the new layout through CopyVertexChannel, which converts between number formats. The block
 * belongs to the object and is followed by zeroed spare bytes that m_DataSize does not count.
 */
#include "Runtime/Meshes/VertexData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Math/HalfFloat.h"

const VertexStreamsLayout kVertexStreamsDefault = {{kVertexChannelsAll, 0, 0, 0}};
// Bits 0, 1 and 5 go to stream 0 and bits 2, 3 and 4 to stream 1. In full precision that gives
// strides of 40 and 20 bytes, against 60 for everything in one stream.
const VertexStreamsLayout kVertexStreamsSkinned = {{0x23, 0x1C, 0, 0}};

// Entries are indexed by channel bit and give a format and a number of components. A colour counts
// as one component of four bytes.
const VertexChannelsLayout kVertexChannelsFullPrecision = {{{kChannelFormatFloat, 3},
                                                            {kChannelFormatFloat, 3},
                                                            {kChannelFormatColor, 1},
                                                            {kChannelFormatFloat, 2},
                                                            {kChannelFormatFloat, 2},
                                                            {kChannelFormatFloat, 4}}};
// The halves in entry 1 come in fours: three would take 6 bytes and leave the next channel off a
// 4-byte boundary. All channels together take 40 bytes a vertex.
const VertexChannelsLayout kVertexChannelsCompressed = {{{kChannelFormatFloat, 3},
                                                         {kChannelFormatFloat16, 4},
                                                         {kChannelFormatColor, 1},
                                                         {kChannelFormatFloat16, 2},
                                                         {kChannelFormatFloat16, 2},
                                                         {kChannelFormatFloat16, 4}}};
// As above, but with entries 1 and 5 in bytes, 4 each, for 32 bytes a vertex.
const VertexChannelsLayout kVertexChannelsCompressedAggressive = {{{kChannelFormatFloat, 3},
                                                                   {kChannelFormatByte, 4},
                                                                   {kChannelFormatColor, 1},
                                                                   {kChannelFormatFloat16, 2},
                                                                   {kChannelFormatFloat16, 2},
                                                                   {kChannelFormatByte, 4}}};

// Bytes for one component, with the format as index. An unknown format gives 0 and so adds nothing
// to a stride.
int GetVertexChannelFormatSize(uint8_t format)
{
    static const int kSizes[] = {4, 2, 4, 1};
    return format < 4 ? kSizes[format] : 0;
}

namespace
{
constexpr uint32_t kSpareBytes = 16;
constexpr uint32_t kBlockAlignment = 32;

// Moves the bits over rather than calculating: the exponent bias goes from 15 to 127, hence the
// 112, and the 10 mantissa bits shift up by 13 to fill 23. For example 0x3C00 has exponent 15,
// which becomes 127, giving 1.0. Exponent 31 stays infinity or NaN.
float HalfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half >> 15) << 31;
    const uint32_t exponent = half >> 10 & 0x1F;
    const uint32_t mantissa = half & 0x3FF;
    uint32_t bits;
    if (exponent == 0)
    {
        // Zero and subnormals: mantissa x 2^-24.
        float value = std::ldexp(float(mantissa), -24);
        std::memcpy(&bits, &value, 4);
        // The value is not negative so far, so the sign goes in as a bit. This also keeps negative
        // zero: 0x8000 gives -0.0.
        bits |= sign;
    }
    else if (exponent == 31)
        bits = sign | 0x7F800000u | mantissa << 13;
    else
        bits = sign | (exponent + 112) << 23 | mantissa << 13;
    float result;
    std::memcpy(&result, &bits, 4);
    return result;
}

// The values are read with memcpy, so p needs no particular alignment. Colours must not come here,
// since they would be read as a single byte; CopyVertexChannel filters them out first.
float ReadComponent(const uint8_t* p, uint8_t format)
{
    switch (format)
    {
    case kChannelFormatFloat:
    {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    case kChannelFormatFloat16:
    {
        uint16_t h;
        std::memcpy(&h, p, 2);
        return HalfToFloat(h);
    }
    default:
        // Maps 0 to -1 and 255 to 1. No byte gives exactly 0: 127 and 128 read as about -0.004 and
        // 0.004.
        return float(*p) / 255.0f * 2.0f - 1.0f;
    }
}

void WriteComponent(uint8_t* p, uint8_t format, float value)
{
    switch (format)
    {
    case kChannelFormatFloat:
        std::memcpy(p, &value, 4);
        break;
    case kChannelFormatFloat16:
    {
        const uint16_t h = FloatToHalf(value);
        std::memcpy(p, &h, 2);
        break;
    }
    default:
    {
        // Nearest of the 256 steps over -1..1; NaN counts as -1.
        float x = (value + 1.0f) * 0.5f * 255.0f + 0.5f;
        // The negated test also catches NaN, for which each ordered comparison is false.
        // Converting NaN to an integer would be undefined.
        if (!(x >= 0.0f))
            x = 0.0f;
        *p = uint8_t(std::min(x, 255.0f));
        break;
    }
    }
}

// Colours are left out, as their four bytes are packed into one component. They can only be copied
// to the same format.
bool IsNumericFormat(uint8_t format)
{
    return format == kChannelFormatFloat || format == kChannelFormatFloat16 || format == kChannelFormatByte;
}
} // namespace

// Both pointers address the channel in the first vertex, and the strides lead to the next one. The
// ranges must not overlap. Returns false, with nothing written, when the formats differ and one of
// them is not numeric.
bool CopyVertexChannel(const uint8_t* source, size_t sourceStride, const ChannelInfo& sourceChannel, uint8_t* destination,
                       size_t destinationStride, const ChannelInfo& destinationChannel, uint32_t vertexCount)
{
    // Equal layouts are copied as raw bytes, which keeps the values bit for bit and is the one
    // path open to colours.
    if (sourceChannel.format == destinationChannel.format && sourceChannel.dimension == destinationChannel.dimension)
    {
        const size_t size = size_t(GetVertexChannelFormatSize(sourceChannel.format)) * sourceChannel.dimension;
        for (uint32_t v = 0; v < vertexCount; ++v)
            std::memcpy(destination + v * destinationStride, source + v * sourceStride, size);
        return true;
    }
    // Every pair of the numeric formats converts, narrowing included: data stored in full precision is
    // laid out again in halves or bytes where the device takes those.
    if (!IsNumericFormat(sourceChannel.format) || !IsNumericFormat(destinationChannel.format))
        return false;
    const int sourceSize = GetVertexChannelFormatSize(sourceChannel.format);
    const int destinationSize = GetVertexChannelFormatSize(destinationChannel.format);
    // Surplus source components are dropped and surplus destination ones become 0. A normal of
    // three floats going to four halves has three converted and the fourth set to 0.
    const int common = std::min(sourceChannel.dimension, destinationChannel.dimension);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const uint8_t* in = source + v * sourceStride;
        uint8_t* out = destination + v * destinationStride;
        for (int c = 0; c < common; ++c)
            WriteComponent(out + c * destinationSize, destinationChannel.format,
                           ReadComponent(in + c * sourceSize, sourceChannel.format));
        for (int c = common; c < destinationChannel.dimension; ++c)
            WriteComponent(out + c * destinationSize, destinationChannel.format, 0.0f);
    }
    return true;
}

VertexData::~VertexData() { Clear(); }

// Assignment begins with Clear, which looks at m_Data, so the members must already hold their
// initial values here.
VertexData::VertexData(const VertexData& other) { *this = other; }

VertexData& VertexData::operator=(const VertexData& other)
{
    // Without this test Clear would free the very block that is to be copied.
    if (this == &other)
        return *this;
    Clear();
    std::memcpy(m_Channels, other.m_Channels, sizeof(m_Channels));
    std::memcpy(m_Streams, other.m_Streams, sizeof(m_Streams));
    m_VertexSize = other.m_VertexSize;
    m_CurrentChannels = other.m_CurrentChannels;
    m_VertexCount = other.m_VertexCount;
    m_DataSize = other.m_DataSize;
    if (other.m_Data != nullptr)
    {
        AllocateBlock(m_DataSize, false);
        std::memcpy(m_Data, other.m_Data, m_DataSize);
    }
    return *this;
}

// Overwrites m_Data without freeing it, so callers must have released or saved the old block. The
// spare bytes are zeroed in either case, the first size bytes only if clear is set. If the
// allocation fails m_Data is null.
void VertexData::AllocateBlock(uint32_t size, bool clear)
{
    m_Data = static_cast<uint8_t*>(ZANTH_MALLOC_ALIGNED(kMemVertexData, size_t(size) + kSpareBytes, kBlockAlignment));
    if (m_Data != nullptr)
        std::memset(m_Data + (clear ? 0 : size), 0, (clear ? size_t(size) : 0) + kSpareBytes);
}

void VertexData::Clear()
{
    if (m_Data != nullptr)
        ZANTH_FREE(kMemVertexData, m_Data);
    m_Data = nullptr;
    for (ChannelInfo& channel : m_Channels)
        channel = ChannelInfo();
    for (StreamInfo& stream : m_Streams)
        stream = StreamInfo();
    m_VertexSize = m_CurrentChannels = m_VertexCount = m_DataSize = 0;
}

// Drops the old contents and leaves the new vertices uninitialised, so the caller must write each
// channel of each vertex.
void VertexData::AllocateForOverwrite(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                                      const VertexChannelsLayout& channels)
{
    Clear();
    UpdateStreams(channelMask, vertexCount, streams, channels);
    AllocateBlock(m_DataSize, false);
    if (m_Data == nullptr)
        return;
    // Channels lie back to back within a stride; only the alignment between streams is left uncovered.
    size_t end = 0;
    // Example: three vertices in the skinned layout at full precision take 3 x 40 = 120 bytes in
    // stream 0, and stream 1 starts at 128, so bytes 120 to 127 are zeroed.
    for (const StreamInfo& stream : m_Streams)
    {
        if (stream.channelMask == 0)
            continue;
        std::memset(m_Data + end, 0, stream.offset - end);
        end = size_t(stream.offset) + size_t(vertexCount) * stream.stride;
    }
}

// Points at the channel in the first vertex; callers step by the stride of its stream. Null if
// there is no block or the channel is absent.
uint8_t* VertexData::GetChannelPointer(int channel) const
{
    if (m_Data == nullptr || !HasChannel(channel))
        return nullptr;
    const ChannelInfo& info = m_Channels[channel];
    return m_Data + m_Streams[info.stream].offset + info.offset;
}

// Changes only the description, so m_Data no longer matches it until the caller replaces the
// block. The stream masks must not share a bit: the later stream would take the channel while the
// earlier one still reserved room for it.
void VertexData::UpdateStreams(uint32_t channelMask, uint32_t vertexCount, const VertexStreamsLayout& streams,
                               const VertexChannelsLayout& channels)
{
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    uint64_t offset = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = StreamInfo();
        // A requested channel that no stream lists is left out.
        const uint32_t mask = channelMask & streams.channelMasks[s] & kVertexChannelsAll;
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;
        stream.channelMask = mask;
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            if ((mask >> c & 1) == 0)
                continue;
            ChannelInfo& info = m_Channels[c];
            info.stream = uint8_t(s);
            // The stride so far is where the next channel starts, so channels follow one another
            // in bit order.
            info.offset = stream.stride;
            info.format = channels.channels[c].format;
            info.dimension = channels.channels[c].dimension;
            stream.stride = uint8_t(stream.stride + GetVertexChannelFormatSize(info.format) * info.dimension);
        }
        // Each stream starts on a multiple of 16: an end at 120 moves to 128, and 128 stays.
        offset = (offset + 15) & ~uint64_t(15);
        stream.offset = uint32_t(offset);
        m_VertexSize += stream.stride;
        offset += uint64_t(vertexCount) * stream.stride;
    }
    // Entries of absent channels are reset, so that Resize finds no difference left over from a
    // channel removed earlier.
    for (int c = 0; c < kVertexChannelCount; ++c)
        if ((m_CurrentChannels >> c & 1) == 0)
            m_Channels[c] = ChannelInfo();
    m_DataSize = uint32_t(offset);
}

// Channels present both before and after keep their values for the vertices that remain. The work
// done depends on the change: nothing, a reallocation in place, or a new block with each channel
// copied across.
void VertexData::Resize(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                        const VertexChannelsLayout& channels)
{
    // UpdateStreams overwrites the description, and the old one is still needed to find the values
    // in the old block.
    ChannelInfoArray oldChannels;
    StreamInfoArray oldStreams;
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    uint8_t* oldData = m_Data;
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const uint32_t oldSize = m_DataSize;

    UpdateStreams(channelMask, vertexCount, streams, channels);

    // Stream offsets are part of the comparison. With two streams a new vertex count usually moves
    // the second one, and its data then has to be copied to the new place.
    const bool sameLayout = std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
                            std::equal(oldStreams, oldStreams + kMaxVertexStreams, m_Streams);
    if (oldData != nullptr && sameLayout && oldCount == vertexCount)
        return;
    if (oldData != nullptr && sameLayout && m_Streams[1].channelMask == 0)
    {
        // One stream keeps its place: grow or shrink in place.
        m_Data = static_cast<uint8_t*>(
            ZANTH_REALLOC_ALIGNED(kMemVertexData, oldData, size_t(m_DataSize) + kSpareBytes, kBlockAlignment));
        // Growth is zeroed from the old end, which also covers the old spare bytes. After
        // shrinking, the bytes behind the new end still hold vertex data, so the spare part is
        // zeroed afresh.
        if (m_Data != nullptr && m_DataSize > oldSize)
            std::memset(m_Data + oldSize, 0, m_DataSize - oldSize + kSpareBytes);
        else if (m_Data != nullptr)
            std::memset(m_Data + m_DataSize, 0, kSpareBytes);
        return;
    }
    // The old block lives on in oldData until its channels are copied.
    m_Data = nullptr;
    AllocateBlock(m_DataSize);
    if (oldData == nullptr)
        return;
    if (m_Data != nullptr)
    {
        const uint32_t count = std::min(oldCount, vertexCount);
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            if (((oldMask & m_CurrentChannels) >> c & 1) == 0)
                continue;
            const ChannelInfo& from = oldChannels[c];
            const ChannelInfo& to = m_Channels[c];
            // Fails only between a colour and another format, or an unknown one. The channel then
            // keeps what the new block held, and the rest are still copied.
            if (!CopyVertexChannel(oldData + oldStreams[from.stream].offset + from.offset, oldStreams[from.stream].stride,
                                   from, m_Data + m_Streams[to.stream].offset + to.offset, m_Streams[to.stream].stride, to,
                                   count))
                ZANTH_LOG_ERROR("Unsupported conversion of vertex formats");
        }
    }
    ZANTH_FREE(kMemVertexData, oldData);
}

// Together with GetChannelsLayout this returns the current arrangement in the form Resize takes,
// so that a caller can change the count or the channels and keep the rest.
VertexStreamsLayout VertexData::GetStreamsLayout() const
{
    VertexStreamsLayout layout;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

// An absent channel yields the values of a default ChannelInfo, not those of the layout the data
// was built with. A caller that adds a channel must fill in its entry first.
VertexChannelsLayout VertexData::GetChannelsLayout() const
{
    VertexChannelsLayout layout;
    for (int c = 0; c < kVertexChannelCount; ++c)
        layout.channels[c] = {m_Channels[c].format, m_Channels[c].dimension};
    return layout;
}
