#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// A bit-packed stream: fields follow one another with no alignment, multi-byte values big-endian. Every
// read checks what is left and fails without consuming anything when the field does not fit, so a
// damaged message reads as a short one.
class NetBitStream
{
public:
    NetBitStream() = default;
    // A stream over a copy of the bytes, ready for reading.
    NetBitStream(const uint8_t* data, size_t byteCount) { SetData(data, byteCount); }

    // Empties the stream (both pointers back to 0).
    void Reset();
    // Replaces the contents with a copy of the bytes; the read pointer goes back to 0.
    void SetData(const uint8_t* data, size_t byteCount);
    // As SetData, with the last byte only partly used.
    void SetDataBits(const uint8_t* data, size_t bitCount);
    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
    size_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    size_t GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadBit; }
    size_t GetReadOffset() const { return m_ReadBit; }
    // Moves the read pointer (clamped to the written bits).
    void SetReadOffset(size_t bit) { m_ReadBit = bit < m_BitsUsed ? bit : m_BitsUsed; }
    void ResetReadPointer() { m_ReadBit = 0; }
    // Skips bits; false (nothing skipped) when fewer are left.
    bool IgnoreBits(size_t bits);

    void WriteBit(bool bit)
    {
        if (m_BitsUsed % 8 == 0)
            m_Data.push_back(0);
        if (bit)
            m_Data.back() |= uint8_t(0x80u >> (m_BitsUsed % 8));
        ++m_BitsUsed;
    }
    // bitCount bits of the bytes, each byte most significant bit first; with rightAligned the last
    // partial byte gives its low bits.
    void WriteBits(const uint8_t* data, size_t bitCount, bool rightAligned = true);
    void WriteBytes(const void* data, size_t byteCount) { WriteBits(static_cast<const uint8_t*>(data), byteCount * 8); }
    // The unread bits of another stream, appended as they are.
    void WriteUnreadBitsOf(const NetBitStream& other);
    void Write(uint8_t value) { WriteBits(&value, 8); }
    void Write(int8_t value) { Write(uint8_t(value)); }
    void Write(bool value) { WriteBit(value); }
    void Write(uint16_t value);
    void Write(int16_t value) { Write(uint16_t(value)); }
    void Write(uint32_t value)
    {
        // The four bytes big-endian, straddling two bytes each when the stream is not on a byte.
        const unsigned offset = unsigned(m_BitsUsed % 8);
        const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
        if (offset == 0)
        {
            // Grown, then copied: GCC 12 takes an insert of the four bytes into a new stream for an overflow.
            const size_t at = m_Data.size();
            m_Data.resize(at + 4);
            std::memcpy(m_Data.data() + at, b, 4);
        }
        else
            for (uint8_t byte : b)
            {
                m_Data.back() |= uint8_t(byte >> offset);
                m_Data.push_back(uint8_t(byte << (8 - offset)));
            }
        m_BitsUsed += 32;
    }
    void Write(int32_t value) { Write(uint32_t(value)); }
    void Write(uint64_t value);
    void Write(int64_t value) { Write(uint64_t(value)); }
    void Write(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        Write(bits);
    }
    void Write(double value);
    // A field of bitCount (at most 32) bits of the value, least significant byte first, each whole byte
    // most significant bit first and of the last byte its low bits.
    void WriteField(uint32_t value, int bitCount);
    // A string in the stream's compact form: 16-bit length, a 7-bit flag, then 7 or 8 bits a character.
    void WriteCompressedString(const char* text);

    bool ReadBit(bool& bit);
    bool ReadBits(uint8_t* out, size_t bitCount, bool rightAligned = true);
    bool ReadBytes(void* out, size_t byteCount) { return ReadBits(static_cast<uint8_t*>(out), byteCount * 8); }
    bool Read(uint8_t& value) { return ReadBits(&value, 8); }
    bool Read(int8_t& value) { return ReadBits(reinterpret_cast<uint8_t*>(&value), 8); }
    bool Read(bool& value) { return ReadBit(value); }
    bool Read(uint16_t& value);
    bool Read(int16_t& value);
    bool Read(uint32_t& value);
    bool Read(int32_t& value);
    bool Read(uint64_t& value);
    bool Read(int64_t& value);
    bool Read(float& value);
    bool Read(double& value);
    bool ReadField(uint32_t& value, int bitCount);
    // Decodes a compact string into the buffer (NUL-terminated); false (the buffer holds "") when the
    // string is damaged or does not fit in bufferSize - 1 bytes.
    bool ReadCompressedString(char* buffer, size_t bufferSize);

private:
    bool Have(size_t bits) const { return m_BitsUsed - m_ReadBit >= bits; }
    template<class T>
    bool ReadBigEndian(T& value);

    std::vector<uint8_t> m_Data;
    size_t m_BitsUsed = 0;
    size_t m_ReadBit = 0;
};
