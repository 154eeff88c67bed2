#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"

// Conversions between triangle lists and triangle strips. In a strip the triangle at position j is
// (s[j], s[j+1], s[j+2]) for even j and (s[j+1], s[j], s[j+2]) for odd j; a triangle with two equal indices
// is degenerate and is skipped without changing the parity of the ones after it.

// Turns indexCount / 3 triangles into one strip. strip is emptied first; false (strip empty) for no
// indices or when the triangles do not make exactly one strip.
bool Stripify(const uint32_t* indices, int indexCount, DynamicArray<uint32_t, 16>& strip);

// Number of non-degenerate triangles of a strip of count indices (0 below 3).
int CountTrianglesInStrip(const uint16_t* strip, int count);
// Appends the strip's triangles, 3 indices each, to triangles.
void DestripifyToVector(const uint16_t* strip, int count, DynamicArray<uint32_t>& triangles);
// Writes the strip's triangles into triangles, which holds 3 * CountTrianglesInStrip(strip, count) entries.
void Destripify(const uint16_t* strip, int count, uint16_t* triangles);
