#pragma once

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTree.h"

// Builds a class's type tree from its transfer function: one node per field with its name, type name,
// byte size (-1 when it varies), running index, array flag, version and meta flags. A node inherits
// its father's flags; an alignment marks the last field with 0x4000 and its father (and, as nodes
// close, every ancestor) with 0x8000.
class TypeTreeGenerateTransfer
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsRemapping = false;
    static constexpr bool kIsTypeTreeTransfer = true;

    // Byte offsets are given to fields that lie inside [object, object + objectSize).
    TypeTreeGenerateTransfer(TypeTree& root, uint32_t flags, const void* object, int objectSize)
        : m_Flags(flags), m_Root(root), m_ObjectAddress(static_cast<const char*>(object)), m_ObjectSize(objectSize)
    {
    }

    uint32_t GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsRemapPPtrTransfer() const { return false; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kReadWriteFromSerializedFile) != 0; }
    TypeTree* GetActiveNode() const { return m_Active; }

    // Opens a node: a child of the active node, or the root when there is none.
    void BeginTransfer(const char* name, const char* typeName, const void* field, TransferMetaFlags metaFlags);
    // Closes the active node: its size is added to its father's (-1 wins) and 0x8000 passes up.
    void EndTransfer();
    // Opens an array node and writes its first child "size" of type "int".
    void BeginArrayTransfer(const char* name, const char* typeName, const void* sizeField, TransferMetaFlags metaFlags);
    void EndArrayTransfer();
    void SetVersion(int version) { m_Active->m_Version = version; }
    // Rounds the simulated position up to 4 and marks the alignment on the last child and the active node.
    void Align();
    // An untyped block: an array node "TypelessData" of "UInt8" elements, then an alignment.
    void TransferTypeless(uint32_t* byteCount, const char* name, TransferMetaFlags metaFlags = 0);
    void TransferTypelessData(uint32_t, const void*) { m_PendingTypelessData = false; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = 0)
    {
        if constexpr (std::is_enum_v<T>)
            Transfer(reinterpret_cast<std::underlying_type_t<T>&>(data), name, metaFlags);
        else
        {
            BeginTransfer(name, SerializeTypeName<T>(), &data, metaFlags);
            if constexpr (kIsBasicSerializeType<T>)
                m_Active->m_ByteSize = int32_t(sizeof(T));
            else if constexpr (IsPPtrType<T>::value)
                SerializeTraits<T>::Transfer(data, *this);
            else if constexpr (IsStringType<T>::value)
            {
                int32_t size = 0;
                BeginArrayTransfer("Array", "Array", &size, 0);
                char element = 0;
                Transfer(element, "data");
                EndArrayTransfer();
                Align();
            }
            else if constexpr (IsSequenceType<T>::value || IsSetType<T>::value || IsMapType<T>::value)
            {
                int32_t size = 0;
                BeginArrayTransfer("Array", "Array", &size, 0);
                typename ContainerElement<T>::Type element{};
                Transfer(element, "data");
                EndArrayTransfer();
            }
            else if constexpr (IsPairType<T>::value)
            {
                Transfer(data.first, "first");
                Transfer(data.second, "second");
            }
            else
                data.Transfer(*this);
            EndTransfer();
        }
    }

private:
    uint32_t m_Flags;
    int32_t m_Index = 0;
    TypeTree& m_Root;
    TypeTree* m_Active = nullptr;
    const char* m_ObjectAddress;
    int m_ObjectSize;
    int m_Position = 0;
    bool m_PendingTypelessData = false;
};
