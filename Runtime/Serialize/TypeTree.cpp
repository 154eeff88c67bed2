/*
 * Copies type trees so that father links stay inside the copy, and looks nodes up by dotted path.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this == &other)
        return *this;
    m_Children = other.m_Children;
    // Copying a child sets the fathers of its own children but not its own, so that link is made
    // here, level by level.
    for (TypeTree& child : m_Children)
        child.m_Father = this;
    m_Type = other.m_Type;
    m_Name = other.m_Name;
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
    return *this;
}

const TypeTree* FindTypeTreeByPath(const TypeTree& root, const char* path)
{
    const TypeTree* node = &root;
    // A null or empty path yields the root itself.
    while (path != nullptr && *path != '\0')
    {
        const char* dot = std::strchr(path, '.');
        size_t length = dot ? size_t(dot - path) : std::strlen(path);
        const TypeTree* found = nullptr;
        // Comparing lengths first keeps "fix" from matching "fixed"; among equal names the first
        // child wins.
        for (const TypeTree& child : node->m_Children)
            if (child.m_Name.size() == length && std::memcmp(child.m_Name.data(), path, length) == 0)
            {
                found = &child;
                break;
            }
        if (found == nullptr)
            return nullptr;
        node = found;
        path = dot ? dot + 1 : nullptr;
    }
    return node;
}
