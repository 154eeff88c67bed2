/*
 * Holds the parts of the binary reader that need no template: untyped blocks and strings that lie
 * across cached blocks.
 */
#include "Runtime/Serialize/BinaryReadTransfer.h"

void BinaryReadTransfer::TransferTypeless(uint32_t* byteCount, const char*, TransferMetaFlags)
{
    // A count of 0 or below skips the availability check and gives 0.
    int32_t count = 0;
    m_Cache.Read(count);
    *byteCount = count > 0 && m_Cache.CheckAvailable(size_t(count)) ? uint32_t(count) : 0;
}

void BinaryReadTransfer::TransferTypelessData(uint32_t byteCount, void* data)
{
    // Returns before the alignment too, so an empty block moves nothing.
    if (byteCount == 0)
        return;
    if (data != nullptr)
        m_Cache.Read(data, byteCount);
    else
        m_Cache.Skip(byteCount);
    Align();
}

void BinaryReadTransfer::ReadStringSlow(int32_t length, EngineString& text)
{
    if (length < 0)
        m_Cache.CheckAvailable(SIZE_MAX);
    else if (length > 0 && m_Cache.CheckAvailable(size_t(length)))
    {
        // Sized only after the check, so a bad length never causes a large allocation.
        text.resize(size_t(length));
        m_Cache.ReadInline(&text[0], size_t(length));
    }
}
