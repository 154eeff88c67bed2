#pragma once

#include "Runtime/AssetFiles/SerializeTraits.h"
#include "Runtime/AssetFiles/TypeTree.h"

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
    void BeginTransfer(const char* name, const char* typeName, const void* field, TransferMetaFlags metaFlags)
    {
        TypeTree* node;
        if (m_Active != nullptr)
        {
            node = &m_Active->AddChild();
            node->m_MetaFlag = (metaFlags | m_Active->m_MetaFlag) & ~uint32_t(kAnyChildUsesAlignBytesFlag);
        }
        else
        {
            node = &m_Root;
            node->m_Father = nullptr;
            node->m_MetaFlag = metaFlags;
        }
        node->m_Type = typeName;
        node->m_Name = name;
        node->m_ByteSize = 0;
        if ((node->m_MetaFlag & kDebugPropertyMask) == 0 || (m_Flags & kIgnoreDebugPropertiesForIndex) == 0)
            node->m_Index = m_Index++;
        else
            node->m_Index = -1;
        m_Active = node;
        const char* address = static_cast<const char*>(field);
        if (m_ObjectAddress != nullptr && address >= m_ObjectAddress && address < m_ObjectAddress + m_ObjectSize)
            node->m_ByteOffset = int32_t(address - m_ObjectAddress);
        node->m_DirectPtr = const_cast<void*>(field);
    }
    // Closes the active node: its size is added to its father's (-1 wins) and 0x8000 passes up.
    void EndTransfer()
    {
        TypeTree* child = m_Active;
        TypeTree* father = child->m_Father;
        m_Active = father;
        if (father == nullptr)
            return;
        if (child->m_ByteSize == -1 || father->m_ByteSize == -1)
            father->m_ByteSize = -1;
        else
            father->m_ByteSize += child->m_ByteSize;
        if (child->m_MetaFlag & kAnyChildUsesAlignBytesFlag)
            father->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
    }
    // Opens an array node and writes its first child "size" of type "int".
    void BeginArrayTransfer(const char* name, const char* typeName, const void* sizeField, TransferMetaFlags metaFlags)
    {
        BeginTransfer(name, typeName, sizeField, metaFlags);
        m_Active->m_IsArray = 1;
        int32_t size = 0;
        BeginTransfer("size", "int", &size, 0);
        m_Active->m_ByteSize = 4;
        m_Active->m_DirectPtr = nullptr;
        EndTransfer();
    }
    void EndArrayTransfer()
    {
        m_Active->m_ByteSize = -1;
        EndTransfer();
    }
    void SetVersion(int version) { m_Active->m_Version = version; }
    // Rounds the simulated position up to 4 and marks the alignment on the last child and the active node.
    void Align()
    {
        m_Position = (m_Position + 3) & ~3;
        if (m_Active != nullptr && !m_Active->m_Children.empty())
        {
            m_Active->m_Children.back().m_MetaFlag |= kAlignBytesFlag;
            m_Active->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
        }
    }
    // An untyped block: an array node "TypelessData" of "UInt8" elements, then an alignment.
    void TransferTypeless(uint32_t* byteCount, const char* name, TransferMetaFlags metaFlags = 0)
    {
        BeginArrayTransfer(name, "TypelessData", byteCount, metaFlags);
        uint8_t element = 0;
        BeginTransfer("data", "UInt8", &element, 0);
        m_Active->m_ByteSize = 1;
        m_Active->m_DirectPtr = nullptr;
        EndTransfer();
        m_PendingTypelessData = true;
        EndArrayTransfer();
        Align();
    }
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
            {
                int32_t fileID = 0, pathID = 0;
                Transfer(fileID, "m_FileID", 1);
                Transfer(pathID, "m_PathID", 1);
            }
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
