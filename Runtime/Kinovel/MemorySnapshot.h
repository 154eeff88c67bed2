#pragma once

#include <cstddef>
#include <cstdint>

namespace kinovel
{
struct ControllerMemory;

// The state an animator's controller memory holds (state machines, layer weights, parameters, the blends
// of interrupted transitions) as one block of bytes in a fixed order, without its pointers: read back
// into any memory made for the same controller.
size_t ControllerMemorySnapshotSize(const ControllerMemory& memory);
void WriteControllerMemorySnapshot(const ControllerMemory& memory, uint8_t* out);
// False, and the memory untouched, when the block's size is not the memory's.
bool ReadControllerMemorySnapshot(const uint8_t* in, size_t size, ControllerMemory& memory);
} // namespace kinovel
