#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/VBO.h"

enum VertexChannel
{
    kVertexChannelPosition = 0,
    kVertexChannelNormal = 1,
    kVertexChannelColor = 2,
    kVertexChannelTexCoord0 = 3,
    kVertexChannelTexCoord1 = 4,
    kVertexChannelTangent = 5,
    kVertexChannelCount = 6,
};

enum : uint32_t
{
    kVertexChannelsAll = 0x3F,
};

// Which channels each of the four streams holds.
struct VertexStreamsLayout
{
    uint32_t channelMasks[kMaxVertexStreams];
};

// The format and component count each channel is laid out with.
struct VertexChannelsLayout
{
    struct Channel
    {
        uint8_t format;
        uint8_t dimension;
    };
    Channel channels[kVertexChannelCount];
};

extern const VertexStreamsLayout kVertexStreamsDefault;
extern const VertexStreamsLayout kVertexStreamsSkinned;
extern const VertexChannelsLayout kVertexChannelsFullPrecision;
extern const VertexChannelsLayout kVertexChannelsCompressed;
extern const VertexChannelsLayout kVertexChannelsCompressedAggressive;

// Bytes of one component of a channel format.
int GetVertexChannelFormatSize(uint8_t format);

// One interleaved block of vertex data in up to four streams, each starting on a 16-byte boundary.
class VertexData
{
public:
    VertexData() = default;
    ~VertexData();
    VertexData(const VertexData& other);
    VertexData& operator=(const VertexData& other);

    // Lays out channels and streams for the mask; leaves the data block alone.
    void UpdateStreams(uint32_t channelMask, uint32_t vertexCount, const VertexStreamsLayout& streams,
                       const VertexChannelsLayout& channels);
    // Re-lays out and reallocates, keeping (and converting) the data of the channels that stay.
    void Resize(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                const VertexChannelsLayout& channels);
    // Frees the block and forgets every channel.
    void Clear();
    // Lays out a fresh block (the old one is freed) for a caller that writes every channel of every vertex
    // at once: only the bytes no channel covers, between streams and after the last, are cleared.
    void AllocateForOverwrite(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                              const VertexChannelsLayout& channels);

    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfoArray& GetChannels() const { return m_Channels; }
    const StreamInfoArray& GetStreams() const { return m_Streams; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int channel) const { return (m_CurrentChannels >> channel & 1) != 0; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint8_t* GetDataPtr() const { return m_Data; }
    uint32_t GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }
    // The first component of the channel, or null when it is absent.
    uint8_t* GetChannelPointer(int channel) const;
    // The channel read as T (full-precision data only): its first element and the stream stride.
    template<class T>
    T* GetChannelAs(int channel, size_t& outStride) const
    {
        outStride = GetChannelStride(channel);
        return reinterpret_cast<T*>(GetChannelPointer(channel));
    }

    // The layout the streams describe, as a layout to lay out again with.
    VertexStreamsLayout GetStreamsLayout() const;
    VertexChannelsLayout GetChannelsLayout() const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "VertexData"; }

private:
    // A block of size bytes and the spare bytes after them, all zero; with clear false only the spare
    // bytes are cleared, for a caller that fills the rest at once.
    void AllocateBlock(uint32_t size, bool clear = true);

    ChannelInfoArray m_Channels{};
    StreamInfoArray m_Streams{};
    uint32_t m_VertexSize = 0;
    uint8_t* m_Data = nullptr;
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_DataSize = 0;
};

// Copies vertexCount vertices of one channel between layouts, converting the components; false (the
// destination left zero) for a pair of formats that has no conversion.
bool CopyVertexChannel(const uint8_t* source, size_t sourceStride, const ChannelInfo& sourceChannel, uint8_t* destination,
                       size_t destinationStride, const ChannelInfo& destinationChannel, uint32_t vertexCount);
