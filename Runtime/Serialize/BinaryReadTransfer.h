#pragma once

#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Counts the bytes a value takes in the binary form without its alignments: for a default element
// that is the least any element of its type can take, the bound against which counts read from data
// are checked before a container is sized.
class ByteCountTransfer
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = true;
    static constexpr bool kIsRemapping = false;
    static constexpr bool kIsTypeTreeTransfer = false;

    uint32_t GetFlags() const { return 0; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool IsRemapPPtrTransfer() const { return false; }
    bool NeedsInstanceIDRemapping() const { return false; }
    void SetVersion(int) {}
    void Align() {}
    void WriteBytes(const void*, size_t count) { m_Count += count; }
    void TransferTypeless(uint32_t*, const char*, TransferMetaFlags = 0) { m_Count += 4; }
    void TransferTypelessData(uint32_t byteCount, const void*) { m_Count += byteCount; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags = 0)
    {
        if constexpr (std::is_enum_v<T>)
            Transfer(reinterpret_cast<std::underlying_type_t<T>&>(data), name);
        else if constexpr (kIsBasicSerializeType<T>)
            m_Count += sizeof(T);
        else if constexpr (IsPPtrType<T>::value)
            SerializeTraits<T>::Transfer(data, *this);
        else if constexpr (IsStringType<T>::value || IsSequenceType<T>::value || IsSetType<T>::value ||
                           IsMapType<T>::value)
            m_Count += 4 + (IsStringType<T>::value ? data.size() : 0);
        else if constexpr (IsPairType<T>::value)
        {
            Transfer(data.first, "first");
            Transfer(data.second, "second");
        }
        else
            data.Transfer(*this);
    }

    size_t GetCount() const { return m_Count; }

private:
    size_t m_Count = 0;
};

// The least bytes one element of T takes in the binary form (at least 1).
template<class T>
size_t MinimumBinarySize()
{
    static const size_t size = [] {
        if constexpr (kIsBasicSerializeType<T> || std::is_enum_v<T>)
            return sizeof(T);
        else
        {
            T element{};
            ByteCountTransfer counter;
            counter.Transfer(element, "data");
            return counter.GetCount() > 0 ? counter.GetCount() : size_t(1);
        }
    }();
    return size;
}

// Reads an object's fields in declaration order through a cached block reader (the binary form of
// BinaryWriteTransfer). Counts and lengths read from the data are checked against the bytes left in
// the object's range before anything is allocated; a refused count raises the corrupted-file error
// and leaves the container empty.
class BinaryReadTransfer
{
public:
    static constexpr bool kIsReading = true;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsRemapping = false;
    static constexpr bool kIsTypeTreeTransfer = false;

    explicit BinaryReadTransfer(uint32_t flags = 0) : m_Flags(flags) {}

    CachedBlockReader& GetCachedReader() { return m_Cache; }
    uint32_t GetFlags() const { return m_Flags; }
    // A transfer reused for a run of objects takes each object's flags.
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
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
        {
            uint8_t byte = 0;
            m_Cache.Read(byte);
            data = byte != 0;
        }
        else if constexpr (kIsBasicSerializeType<T>)
            m_Cache.Read(data);
        else if constexpr (IsPPtrType<T>::value)
            SerializeTraits<T>::Transfer(data, *this);
        else if constexpr (IsStringType<T>::value)
        {
            data.clear();
            int32_t length = 0;
            m_Cache.Read(length);
            if (length < 0)
                m_Cache.CheckAvailable(SIZE_MAX);
            else if (length > 0 && m_Cache.CheckAvailable(size_t(length)))
            {
                data.resize(size_t(length));
                m_Cache.ReadInline(&data[0], size_t(length));
            }
            Align();
        }
        else if constexpr (IsSequenceType<T>::value)
        {
            typedef typename ContainerElement<T>::Type Element;
            size_t count = ReadCount<Element>();
            data.clear();
            if constexpr (kIsBasicSerializeType<Element> && !std::is_same_v<Element, bool>)
            {
                // The read fills every byte (zeros when it fails): no need to clear them first.
                if constexpr (requires { data.resize_uninitialized(count); })
                {
                    data.resize_uninitialized(count);
                    if (count > 0)
                        m_Cache.Read(data.data(), count * sizeof(Element));
                }
                else if constexpr (sizeof(Element) == 1)
                {
                    // Appended straight from the blocks, with no room cleared first.
                    data.reserve(count);
                    auto append = [&data](const uint8_t* bytes, size_t length) {
                        const Element* first = reinterpret_cast<const Element*>(bytes);
                        data.insert(data.end(), first, first + length);
                    };
                    if (!m_Cache.ReadPieces(count, append))
                        data.resize(count);
                }
                else
                {
                    data.resize(count);
                    if (count > 0)
                        m_Cache.Read(data.data(), count * sizeof(Element));
                }
            }
            else
            {
                data.resize(count);
                for (auto& element : data)
                    Transfer(element, "data");
            }
        }
        else if constexpr (IsSetType<T>::value || IsMapType<T>::value)
        {
            typedef typename ContainerElement<T>::Type Element;
            size_t count = ReadCount<Element>();
            data.clear();
            for (size_t i = 0; i < count; ++i)
            {
                Element element{};
                Transfer(element, "data");
                data.insert(std::move(element));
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

    // Reads a string field as Transfer does and hands its characters to sink(characters, length): straight
    // from the locked block when they lie inside it, so that a caller that keeps its own copy needs no
    // string in between.
    template<class Sink>
    void TransferString(Sink&& sink)
    {
        int32_t length = 0;
        m_Cache.Read(length);
        // Inside the locked block is inside the object's range too: the block's end is cut there, and
        // after an error nothing is inside.
        const uint8_t* inside = length > 0 ? m_Cache.PeekInsideBlock(size_t(length)) : nullptr;
        if (inside != nullptr)
        {
            sink(reinterpret_cast<const char*>(inside), size_t(length));
            m_Cache.Skip(size_t(length));
        }
        else
        {
            EngineString text;
            ReadStringSlow(length, text);
            sink(text.data(), text.size());
        }
        Align();
    }

    // Reads a string field as TransferString does when its 1 to 15 characters lie inside the locked
    // block with 16 bytes of the object's range readable from them and keep(characters, length), which
    // may read all 16, takes them (answers true); otherwise nothing is read and false returned.
    template<class Keep>
    bool TransferShortString(Keep&& keep)
    {
        const uint8_t* at = m_Cache.PeekInsideBlock(4 + 16);
        if (at == nullptr)
            return false;
        int32_t length;
        std::memcpy(&length, at, 4);
        if (uint32_t(length) - 1 >= 15 || !keep(reinterpret_cast<const char*>(at + 4), size_t(length)))
            return false;
        m_Cache.SkipAndAlignInsideBlock(4 + size_t(length));
        return true;
    }

    // Reads two int32 fields as two Transfer calls do, with one check when both lie inside the locked
    // block.
    void TransferInt32Pair(int32_t& first, int32_t& second)
    {
        if (const uint8_t* at = m_Cache.PeekInsideBlock(8))
        {
            std::memcpy(&first, at, 4);
            std::memcpy(&second, at + 4, 4);
            m_Cache.SkipInsideBlock(8);
            return;
        }
        m_Cache.Read(first);
        m_Cache.Read(second);
    }

    void ReadBytes(void* data, size_t count) { m_Cache.Read(data, count); }
    void Align() { m_Cache.Align(); }
    // Reads the int32 byte count of an untyped block; a count beyond the object's bytes reads as 0.
    void TransferTypeless(uint32_t* byteCount, const char* name, TransferMetaFlags metaFlags = 0);
    // Reads the bytes into data, or skips them for null; nothing at all for 0 bytes; then aligns.
    void TransferTypelessData(uint32_t byteCount, void* data);

private:
    // The characters of a string of the given length that do not lie inside the locked block: checked
    // against the bytes left (a refused or negative length raises the error and gives none).
    void ReadStringSlow(int32_t length, EngineString& text);
    // An int32 count checked against the bytes left: negative or too large raises the error and gives 0.
    template<class Element>
    size_t ReadCount()
    {
        int32_t count = 0;
        m_Cache.Read(count);
        if (count <= 0)
        {
            if (count < 0)
                m_Cache.CheckAvailable(SIZE_MAX);
            return 0;
        }
        size_t minimum = MinimumBinarySize<Element>();
        if (size_t(count) > SIZE_MAX / minimum || !m_Cache.CheckAvailable(size_t(count) * minimum))
            return 0;
        return size_t(count);
    }

    uint32_t m_Flags;
    CachedBlockReader m_Cache;
};
