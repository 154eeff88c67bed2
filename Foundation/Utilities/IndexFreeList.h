#pragma once

#include "Foundation/Utilities/DynamicArray.h"

// Small integer ids: new ones in increasing order from 1, the most recently freed one reused first.
// Used by one thread at a time.
class IndexFreeList
{
public:
    IndexFreeList();
    // The next id (never 0).
    int Allocate();
    // Returns an id handed out by Allocate; ids this list never handed out are ignored.
    void Free(int index);

private:
    DynamicArray<int, 4> m_Next; // for every id not handed out: the next free id
    int m_Head;
};
