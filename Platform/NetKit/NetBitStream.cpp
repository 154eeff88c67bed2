/*
 * Packs values into a byte vector at bit granularity and reads them back. Writes append at
 * m_BitsUsed and reads advance m_ReadBit, each with its own position in the same bytes. The wider
 * writes and reads come down to WriteBits and ReadBits. Nothing in the stream tells types apart,
 * so a reader must make the matching calls in the order of the writes.
 */
#include "Platform/NetKit/NetBitStream.h"

#include <cstring>
#include <type_traits>

void NetBitStream::Reset()
{
    m_Data.clear();
    m_BitsUsed = 0;
    m_ReadBit = 0;
}

void NetBitStream::SetData(const uint8_t* data, size_t byteCount) { SetDataBits(data, byteCount * 8); }

void NetBitStream::SetDataBits(const uint8_t* data, size_t bitCount)
{
    // Eleven bits take two bytes, and the mask then keeps the top 3 bits of the second.
    const size_t bytes = (bitCount + 7) / 8;
    m_Data.assign(data, data + bytes);
    // Writes after these bits OR into the last byte: its unused bits must be zero.
    if (bitCount % 8 != 0)
        m_Data.back() &= uint8_t(0xFFu << (8 - bitCount % 8));
    m_BitsUsed = bitCount;
    m_ReadBit = 0;
}

bool NetBitStream::IgnoreBits(size_t bits)
{
    if (!Have(bits))
        return false;
    m_ReadBit += bits;
    return true;
}

void NetBitStream::WriteBits(const uint8_t* data, size_t bitCount, bool rightAligned)
{
    if (bitCount == 0)
        return;
    const size_t whole = bitCount / 8;
    const size_t rest = bitCount % 8;
    const unsigned offset = unsigned(m_BitsUsed % 8);
    if (offset == 0)
        m_Data.insert(m_Data.end(), data, data + whole);
    else
    {
        // Each byte straddles two: its top goes into the open byte, its bottom starts the next. The
        // bits past the end are always zero, so OR is enough.
        m_Data.reserve(m_Data.size() + whole + 1);
        for (size_t i = 0; i < whole; ++i)
        {
            // With 3 bits used, 0xAB leaves 0x15 in the open byte and starts the next with 0x60.
            m_Data.back() |= uint8_t(data[i] >> offset);
            m_Data.push_back(uint8_t(data[i] << (8 - offset)));
        }
    }
    m_BitsUsed += whole * 8;
    if (rest == 0)
        return;
    // Brings the leftover bits to the top of the byte: three right-aligned bits 101 become 0xA0.
    // The mask then clears what lies below them.
    uint8_t last = rightAligned ? uint8_t(data[whole] << (8 - rest)) : data[whole];
    last &= uint8_t(0xFFu << (8 - rest));
    if (offset == 0)
        m_Data.push_back(last);
    else
    {
        m_Data.back() |= uint8_t(last >> offset);
        // At offset 6, four bits spill two into a new byte. At offset 5, three bits fill the byte
        // exactly; an extra one would put later writes in the wrong place.
        if (offset + rest > 8)
            m_Data.push_back(uint8_t(last << (8 - offset)));
    }
    m_BitsUsed += rest;
}

// Works on a copy, so the other stream's read pointer stays where it was.
void NetBitStream::WriteUnreadBitsOf(const NetBitStream& other)
{
    NetBitStream copy = other;
    std::vector<uint8_t> bits((copy.GetNumberOfUnreadBits() + 7) / 8);
    const size_t count = copy.GetNumberOfUnreadBits();
    if (count > 0 && copy.ReadBits(bits.data(), count, false))
        WriteBits(bits.data(), count, false);
}

void NetBitStream::Write(uint16_t value)
{
    const uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
    WriteBits(b, 16);
}

void NetBitStream::Write(uint64_t value)
{
    Write(uint32_t(value >> 32));
    Write(uint32_t(value));
}

void NetBitStream::Write(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    Write(bits);
}

// Thirteen bits of 0x1ABC go out as the byte 0xBC and then the low 5 bits of 0x1A.
void NetBitStream::WriteField(uint32_t value, int bitCount)
{
    for (int done = 0; done < bitCount; done += 8)
    {
        const uint8_t byte = uint8_t(value >> done);
        WriteBits(&byte, bitCount - done >= 8 ? 8 : size_t(bitCount - done), true);
    }
}

// Null is written as an empty string, and text beyond 65535 bytes is cut. One byte of 0x80 or more
// makes every character take 8 bits.
void NetBitStream::WriteCompressedString(const char* text)
{
    size_t length = text ? std::strlen(text) : 0;
    if (length > 0xFFFF)
        length = 0xFFFF;
    bool ascii = true;
    for (size_t i = 0; i < length; ++i)
        ascii = ascii && (uint8_t(text[i]) < 0x80);
    Write(uint16_t(length));
    WriteBit(ascii);
    for (size_t i = 0; i < length; ++i)
    {
        const uint8_t c = uint8_t(text[i]);
        WriteBits(&c, ascii ? 7 : 8, true);
    }
}

bool NetBitStream::ReadBit(bool& bit)
{
    if (!Have(1))
        return false;
    // Bit 10 is in byte 1, shifted down by 5.
    bit = (m_Data[m_ReadBit / 8] >> (7 - m_ReadBit % 8)) & 1;
    ++m_ReadBit;
    return true;
}

bool NetBitStream::ReadBits(uint8_t* out, size_t bitCount, bool rightAligned)
{
    if (!Have(bitCount))
        return false;
    if (bitCount == 0)
        return true; // an empty field may come with no buffer at all
    const size_t whole = bitCount / 8;
    const size_t rest = bitCount % 8;
    const unsigned offset = unsigned(m_ReadBit % 8);
    const uint8_t* in = m_Data.data() + m_ReadBit / 8;
    // Off a byte boundary each output byte needs two input bytes; the check of the bits left
    // guarantees that the second one exists.
    if (offset == 0)
        std::memcpy(out, in, whole);
    else
        for (size_t i = 0; i < whole; ++i)
            out[i] = uint8_t((in[i] << offset) | (in[i + 1] >> (8 - offset)));
    if (rest != 0)
    {
        // The rest's bits start in byte `whole` and reach the next one only when they cross it.
        unsigned bits = unsigned(in[whole] << offset) & 0xFFu;
        if (offset + rest > 8)
            bits |= in[whole + 1] >> (8 - offset);
        bits &= 0xFFu << (8 - rest);
        out[whole] = rightAligned ? uint8_t(bits >> (8 - rest)) : uint8_t(bits);
    }
    m_ReadBit += bitCount;
    return true;
}

// Builds the number from its bytes and then copies the bits, so signed and floating types share
// one path. A failed read leaves value alone.
template<class T>
bool NetBitStream::ReadBigEndian(T& value)
{
    uint8_t b[sizeof(T)];
    if (!ReadBits(b, sizeof(T) * 8))
        return false;
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v = (v << 8) | b[i];
    if constexpr (sizeof(T) == 8)
        std::memcpy(&value, &v, 8);
    else
    {
        using U = std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>;
        const U u = U(v);
        std::memcpy(&value, &u, sizeof(T));
    }
    return true;
}

bool NetBitStream::Read(uint16_t& value) { return ReadBigEndian(value); }
bool NetBitStream::Read(int16_t& value) { return ReadBigEndian(value); }
bool NetBitStream::Read(uint32_t& value) { return ReadBigEndian(value); }
bool NetBitStream::Read(int32_t& value) { return ReadBigEndian(value); }
bool NetBitStream::Read(uint64_t& value) { return ReadBigEndian(value); }
bool NetBitStream::Read(int64_t& value) { return ReadBigEndian(value); }
bool NetBitStream::Read(float& value) { return ReadBigEndian(value); }
bool NetBitStream::Read(double& value) { return ReadBigEndian(value); }

bool NetBitStream::ReadField(uint32_t& value, int bitCount)
{
    // Checked for the whole field up front, so the piecewise reads below cannot fail halfway.
    if (!Have(size_t(bitCount)))
        return false;
    value = 0;
    for (int done = 0; done < bitCount; done += 8)
    {
        uint8_t byte = 0;
        ReadBits(&byte, bitCount - done >= 8 ? 8 : size_t(bitCount - done), true);
        value |= uint32_t(byte) << done;
    }
    return true;
}

bool NetBitStream::ReadCompressedString(char* buffer, size_t bufferSize)
{
    if (bufferSize == 0)
        return false;
    buffer[0] = 0;
    const size_t start = m_ReadBit;
    uint16_t length = 0;
    bool ascii = false;
    // The length must leave room for the terminator: a 64-byte buffer takes at most 63 characters.
    // On failure the read pointer returns to the start, even if the length had been read.
    if (!Read(length) || !ReadBit(ascii) || size_t(length) >= bufferSize || !Have(size_t(length) * (ascii ? 7 : 8)))
    {
        m_ReadBit = start;
        return false;
    }
    for (size_t i = 0; i < length; ++i)
    {
        uint8_t c = 0;
        ReadBits(&c, ascii ? 7 : 8, true);
        buffer[i] = char(c);
    }
    buffer[length] = 0;
    return true;
}
