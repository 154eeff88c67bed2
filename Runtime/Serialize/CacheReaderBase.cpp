#include "Runtime/Serialize/CacheReaderBase.h"

#include <algorithm>
#include <cstring>


void ReadFileCache(CacheReaderBase& cacher, void* destination, size_t position, size_t size)
{
    if (size == 0)
        return;
    size_t blockSize = cacher.GetCacheSize();
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (size_t block = position / blockSize, last = (position + size - 1) / blockSize; block <= last; ++block)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        cacher.LockCacheBlock(block, &begin, &end);
        size_t blockStart = block * blockSize;
        size_t from = std::max(position, blockStart);
        size_t to = std::min(position + size, blockStart + size_t(end - begin));
        if (to > from)
            std::memcpy(out + (from - position), begin + (from - blockStart), to - from);
        cacher.UnlockCacheBlock(block);
    }
}
