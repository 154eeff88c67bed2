/*
 * Finds a node by walking down from the root, one dotted name per level; an empty or null path
 * gives the root itself.
 */
#include "Runtime/AssetFiles/TypeTree.h"

#include <cstring>

const TypeTree* FindTypeTreeByPath(const TypeTree& root, const char* path)
{
    const TypeTree* node = &root;
    while (path != nullptr && *path != '\0')
    {
        const char* dot = std::strchr(path, '.');
        size_t length = dot ? size_t(dot - path) : std::strlen(path);
        const TypeTree* found = nullptr;
        // The length test keeps "m_Nam" from matching "m_Name"; among children of equal name the
        // first wins.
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
