#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Vector3.h"

// Makes every position unique (first occurrence kept, in order of first occurrence) and rewrites the
// indices to match; remap gets the new index of every old vertex. False when nothing was welded.
bool WeldVertices(DynamicArray<Vector3f>& positions, DynamicArray<uint16_t>& indices, DynamicArray<uint16_t>& remap);
