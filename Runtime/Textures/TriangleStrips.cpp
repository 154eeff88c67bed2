/*
 * Converts between triangle lists and strips. Building a strip is left to Stripifier, and its
 * result is accepted only when it is one single strip. The opposite direction runs through one
 * walker that skips degenerate triangles and restores the winding, so counting and writing agree
 * on which triangles exist.
 */
#include "Runtime/Textures/TriangleStrips.h"

#include "Runtime/Math/Stripifier.h"

namespace
{

inline bool IsDegenerate(uint32_t a, uint32_t b, uint32_t c)
{
    return a == b || a == c || b == c;
}

// Calls emit(a, b, c) for every non-degenerate triangle of the strip, with the winding of its position.
template<class Emit>
void WalkStrip(const uint16_t* strip, int count, Emit emit)
{
    // A count of 5 gives positions 0, 1 and 2; a count below 3 gives none.
    for (int j = 0; j + 2 < count; ++j)
    {
        const uint16_t a = strip[j], b = strip[j + 1], c = strip[j + 2];
        if (IsDegenerate(a, b, c))
            continue;
        // Strip 0 1 2 3 yields (0,1,2) at position 0 and (2,1,3) at position 1, so both face the
        // same way.
        if (j & 1)
            emit(b, a, c);
        else
            emit(a, b, c);
    }
}

} // namespace

bool Stripify(const uint32_t* indices, int indexCount, DynamicArray<uint32_t, 16>& strip)
{
    strip.clear();
    if (indexCount <= 0 || indices == nullptr)
        return false;

    Stripifier stripifier;
    StripResult result;
    // The division drops an incomplete last triangle: 7 indices make 2 triangles.
    if (!stripifier.Init(uint32_t(indexCount / 3), indices) || !stripifier.Compute(result) || result.stripCount != 1)
        return false;

    const size_t length = result.stripLengths[0];
    // A buffer of another capacity is swapped for one reserved for this length, so a short strip
    // does not keep a large old buffer.
    if (strip.capacity() != length)
    {
        DynamicArray<uint32_t, 16> exact(kMemTempAlloc);
        exact.reserve(length);
        strip.swap(exact);
    }
    strip.assign(result.strips, result.strips + length);
    return true;
}

int CountTrianglesInStrip(const uint16_t* strip, int count)
{
    int triangles = 0;
    WalkStrip(strip, count, [&](uint16_t, uint16_t, uint16_t) { ++triangles; });
    return triangles;
}

void DestripifyToVector(const uint16_t* strip, int count, DynamicArray<uint32_t>& triangles)
{
    // Writing starts behind the existing entries: with 6 present and 2 triangles to add, the size
    // becomes 12 and the first index goes to entry 6. Counting first means a single resize.
    size_t at = triangles.size();
    triangles.resize(at + size_t(CountTrianglesInStrip(strip, count)) * 3, 0);
    WalkStrip(strip, count, [&](uint16_t a, uint16_t b, uint16_t c) {
        triangles[at++] = a;
        triangles[at++] = b;
        triangles[at++] = c;
    });
}

void Destripify(const uint16_t* strip, int count, uint16_t* triangles)
{
    WalkStrip(strip, count, [&](uint16_t a, uint16_t b, uint16_t c) {
        *triangles++ = a;
        *triangles++ = b;
        *triangles++ = c;
    });
}
