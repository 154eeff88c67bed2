#pragma once

#include <cstddef>

// The allocator every LZMA decoder of the web streams uses. The 8 MiB dictionary is the one large block
// each decoder needs: one such buffer is kept for the life of the process and lent to one decoder at a
// time; every other request (and a second dictionary while the first is lent) is a plain allocation
// under the "File" label.
namespace WebStreamLzmaAllocator
{
inline constexpr size_t kDictionarySize = 0x800000;

// A block of size bytes, or null.
void* Allocate(size_t size);
// Gives a block back; the kept dictionary is only marked free.
void Free(void* pointer);
// Frees the kept dictionary (shut-down).
void ReleaseCachedBuffer();
// The liblzma allocator record (an lzma_allocator) that routes to the two functions above.
const void* GetLzmaAllocator();
}
