/*
 * Numbers allocators from an atomic process-wide counter, the first getting 1, and gives
 * Reallocate a null-returning default.
 */
#include "Foundation/Memory/BaseAllocator.h"

#include <atomic>

namespace
{
std::atomic<int> g_NextAllocatorIdentifier{0};
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name), m_AllocatorIdentifier(g_NextAllocatorIdentifier.fetch_add(1) + 1)
{
}

BaseAllocator::~BaseAllocator() = default;

void* BaseAllocator::Reallocate(void*, size_t, int) { return nullptr; }
