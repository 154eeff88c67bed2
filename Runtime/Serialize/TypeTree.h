#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "Foundation/Memory/StlAllocator.h"

typedef std::basic_string<char, std::char_traits<char>, StlAllocator<char, kMemTypeTree>> TypeTreeString;

// Description of one serialized field; the root describes a whole object. Together the nodes are the
// asset format of a class: names, type names, sizes, flags and versions are stored.
class TypeTree
{
public:
    typedef std::list<TypeTree, StlAllocator<TypeTree, kMemTypeTree>> TypeTreeList;

    TypeTree() = default;
    // Copies children (their fathers set to the copy), type, name, byte size, index, array flag,
    // version and meta flags; the father, offset and direct pointer are not copied.
    TypeTree(const TypeTree& other) { *this = other; }
    TypeTree& operator=(const TypeTree& other);

    // Appends a default child whose father is this node.
    TypeTree& AddChild()
    {
        m_Children.emplace_back();
        TypeTree& child = m_Children.back();
        child.m_Father = this;
        return child;
    }
    // Back to a fresh node.
    void Reset() { *this = TypeTree(); m_Father = nullptr; m_ByteOffset = -1; m_DirectPtr = nullptr; }

    TypeTreeList m_Children;
    TypeTree* m_Father = nullptr;
    TypeTreeString m_Type;
    TypeTreeString m_Name;
    int32_t m_ByteSize = -1;   // -1 when the size varies
    int32_t m_Index = -1;      // running number, -1 when not counted
    int32_t m_IsArray = 0;
    int32_t m_Version = 1;
    uint32_t m_MetaFlag = 0;
    int32_t m_ByteOffset = -1; // offset of the field in the object, -1 when unknown
    void* m_DirectPtr = nullptr;
};

// Follows a dot-separated path of child names from the root; null when a component is missing.
const TypeTree* FindTypeTreeByPath(const TypeTree& root, const char* path);
