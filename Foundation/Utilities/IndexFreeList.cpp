#include "Foundation/Utilities/IndexFreeList.h"

IndexFreeList::IndexFreeList() : m_Next(kMemDynamicArray), m_Head(1) { m_Next.push_back(2); }

int IndexFreeList::Allocate()
{
    int result = m_Head;
    if (size_t(m_Head) == m_Next.size())
        m_Next.push_back(m_Head + 1);
    m_Head = m_Next[size_t(result)];
    return result;
}

void IndexFreeList::Free(int index)
{
    // Index 0 is never handed out, and one past the array would write outside it.
    if (index <= 0 || size_t(index) >= m_Next.size())
        return;
    m_Next[size_t(index)] = m_Head;
    m_Head = index;
}
