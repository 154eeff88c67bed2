#pragma once

#include "Runtime/Serialize/CachedBlockWriter.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Writes an object's fields in declaration order through a cached block writer: numbers as their
// bytes, containers as an int32 count and the elements, strings and untyped blocks as an int32 count,
// the bytes and an alignment to 4, persistent pointers as two int32 ({m_FileID, m_PathID} in
// serialized files, else {instance id, 0}).
class BinaryWriteTransfer
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = true;
    static constexpr bool kIsRemapping = false;
    static constexpr bool kIsTypeTreeTransfer = false;

    // Cloning passes the target platform -2 with kIsCloningObject; nothing here reads it.
    explicit BinaryWriteTransfer(uint32_t flags = 0, int targetPlatform = 0) : m_Flags(flags), m_TargetPlatform(targetPlatform) {}

    // Starts writing into the sink; CompleteWriting hands the final size to it.
    void SetCacheWriter(CacheWriterBase& cacher) { m_Cache.InitWrite(cacher); }
    bool CompleteWriting() { return m_Cache.CompleteWriting(); }
    CachedBlockWriter& GetCachedWriter() { return m_Cache; }

    uint32_t GetFlags() const { return m_Flags; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool IsRemapPPtrTransfer() const { return false; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kReadWriteFromSerializedFile) != 0; }
    void SetVersion(int) {}

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = 0)
    {
        (void)name;
        (void)metaFlags;
        if constexpr (std::is_enum_v<T>)
            Transfer(reinterpret_cast<std::underlying_type_t<T>&>(data), name);
        else if constexpr (std::is_same_v<T, bool>)
            m_Cache.Write(uint8_t(data ? 1 : 0));
        else if constexpr (kIsBasicSerializeType<T>)
            m_Cache.Write(data);
        else if constexpr (IsPPtrType<T>::value)
            SerializeTraits<T>::Transfer(data, *this);
        else if constexpr (IsStringType<T>::value)
        {
            int32_t length = int32_t(data.size());
            m_Cache.Write(length);
            m_Cache.Write(data.data(), data.size());
            Align();
        }
        else if constexpr (IsSequenceType<T>::value)
        {
            m_Cache.Write(int32_t(data.size()));
            typedef typename ContainerElement<T>::Type Element;
            if constexpr (kIsBasicSerializeType<Element> && !std::is_same_v<Element, bool>)
                m_Cache.Write(data.data(), data.size() * sizeof(Element));
            else
                for (auto& element : data)
                    Transfer(element, "data");
        }
        else if constexpr (IsSetType<T>::value || IsMapType<T>::value)
        {
            m_Cache.Write(int32_t(data.size()));
            for (const auto& element : data)
            {
                typename ContainerElement<T>::Type copy(element);
                Transfer(copy, "data");
            }
        }
        else if constexpr (IsPairType<T>::value)
        {
            Transfer(data.first, "first");
            Transfer(data.second, "second");
        }
        else
            data.Transfer(*this);
    }

    void WriteBytes(const void* data, size_t count) { m_Cache.Write(data, count); }
    void Align() { m_Cache.Align(); }
    // The int32 byte count of an untyped block.
    void TransferTypeless(uint32_t* byteCount, const char* name, TransferMetaFlags metaFlags = 0)
    {
        (void)name;
        (void)metaFlags;
        m_Cache.Write(int32_t(*byteCount));
    }
    // The bytes of an untyped block and an alignment; an empty block writes nothing, as it is read.
    void TransferTypelessData(uint32_t byteCount, const void* data)
    {
        if (byteCount == 0)
            return;
        m_Cache.Write(data, byteCount);
        Align();
    }

private:
    uint32_t m_Flags;
    CachedBlockWriter m_Cache;
    int m_TargetPlatform;
};
