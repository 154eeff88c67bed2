#pragma once

#include <vector>

#include "Runtime/Renderers/LineBuilder.h"

class ChannelBindings;
class MaterialPropertyBlock;

// Scratch room for the world positions of a line or trail: on the stack for short lines (points x 12 + 15
// below 2000 bytes), on the heap beyond.
class LinePointScratch
{
public:
    explicit LinePointScratch(int count);
    Vector3f* data() { return m_Points; }

private:
    static constexpr int kStackPoints = 165;
    Vector3f m_Stack[kStackPoints];
    std::vector<Vector3f> m_Heap;
    Vector3f* m_Points;
};

// The draw road that lines and trails share: the ribbon goes into a chunk of the device's dynamic buffer
// built in the current camera's space, then the chunk is drawn with the camera-to-world matrix.
// BuildLineChunk is false (draw nothing) without a current camera or when the buffer refuses the chunk.
bool BuildLineChunk(LineParameters& params, const Vector3f* points, int count, LineStripBounds& box);
void DrawLineChunk(const MaterialPropertyBlock* customProperties, const ChannelBindings& channels);
