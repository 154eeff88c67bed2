#pragma once

// Inside the runtime only: raw allocation on the collected heap.

#include <cstddef>

namespace System
{
struct Object;
}

namespace Script
{
struct Class;
// Zeroed memory for an object of the class, its header set and its finalizer registered. Scanned for
// references unless scanned is false. Throws OutOfMemoryException when the heap is exhausted.
System::Object* AllocateObject(const Class* klass, size_t size, bool scanned);
} // namespace Script
