/*
 * Records a tree of nodes while a transfer function runs, with m_Active as the cursor: opening a
 * node descends into it and closing it climbs back to its father. Begin and end calls must pair
 * up, because sizes and the alignment bit reach the father only on closing.
 */
#include "Runtime/Serialize/TypeTreeGenerateTransfer.h"

void TypeTreeGenerateTransfer::BeginTransfer(const char* name, const char* typeName, const void* field, TransferMetaFlags metaFlags)
{
    TypeTree* node;
    if (m_Active != nullptr)
    {
        node = &m_Active->AddChild();
        // The bit that reports an aligned descendant is not inherited; otherwise a field following
        // an aligned sibling would claim one too.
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
    // A skipped debug property gets -1 and uses up no index, so the nodes after it are numbered as
    // if it were absent.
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

void TypeTreeGenerateTransfer::EndTransfer()
{
    TypeTree* child = m_Active;
    TypeTree* father = child->m_Father;
    m_Active = father;
    if (father == nullptr)
        return;
    // -1 must not enter the sum: 4 + -1 would read as a 3-byte father.
    if (child->m_ByteSize == -1 || father->m_ByteSize == -1)
        father->m_ByteSize = -1;
    else
        father->m_ByteSize += child->m_ByteSize;
    if (child->m_MetaFlag & kAnyChildUsesAlignBytesFlag)
        father->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeGenerateTransfer::BeginArrayTransfer(const char* name, const char* typeName, const void* sizeField, TransferMetaFlags metaFlags)
{
    BeginTransfer(name, typeName, sizeField, metaFlags);
    m_Active->m_IsArray = 1;
    int32_t size = 0;
    BeginTransfer("size", "int", &size, 0);
    m_Active->m_ByteSize = 4;
    // The size lives on this stack frame, so its address must not stay in the node.
    m_Active->m_DirectPtr = nullptr;
    EndTransfer();
}

void TypeTreeGenerateTransfer::EndArrayTransfer()
{
    // Replaces the sum gathered from the size and one sample element, such as 4 + 1, before
    // EndTransfer passes it on.
    m_Active->m_ByteSize = -1;
    EndTransfer();
}

void TypeTreeGenerateTransfer::Align()
{
    m_Position = (m_Position + 3) & ~3;
    if (m_Active != nullptr && !m_Active->m_Children.empty())
    {
        m_Active->m_Children.back().m_MetaFlag |= kAlignBytesFlag;
        m_Active->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
    }
}

void TypeTreeGenerateTransfer::TransferTypeless(uint32_t* byteCount, const char* name, TransferMetaFlags metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", byteCount, metaFlags);
    uint8_t element = 0;
    BeginTransfer("data", "UInt8", &element, 0);
    m_Active->m_ByteSize = 1;
    m_Active->m_DirectPtr = nullptr;
    EndTransfer();
    m_PendingTypelessData = true;
    EndArrayTransfer();
    // Runs after the array has closed, so the array itself is the last child that gets marked.
    Align();
}
