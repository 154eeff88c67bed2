#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Math/Rect.h"
#include "Runtime/Sprites/OutlinePath.h"

// One bit per cell, row-major, 32 cells to a word. Cells outside the bitmap read as clear and ignore
// writes.
class Bitmap
{
public:
    Bitmap(int width, int height);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    bool Get(int x, int y) const;
    void Set(int x, int y);
    void Clear(int x, int y);
    void Toggle(int x, int y);
    // The first set cell in bit order (rows from 0, each row from column 0); false when none is set.
    bool FindFirstSet(int& x, int& y) const;

private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }

    int m_Width, m_Height;
    std::vector<uint32_t> m_Words;
};

// The corners of the solid pixels of a w x h RGBA block: a pixel is solid when its alpha is above
// the tolerance, after growing the solid area by `radius` pixels (city-block distance).
Bitmap BuildCornerBitmap(const uint8_t* pixels, int width, int height, int alphaTolerance, int radius);

// Finds the outlines of the solid pixels of a block: outer boundaries and holes, each turned into a
// polygon pushed outward and simplified.
class SpriteOutlineTracer
{
public:
    struct Boundary
    {
        std::vector<Vector2f> points;
        char sign;
        float area;
    };

    // detail below 0 chooses the simplification from the outline itself.
    void Trace(const uint8_t* pixels, int width, int height, float detail, int alphaTolerance, bool holeDetection,
               int radius, float offset);
    // Starts over on a corner bitmap (Trace builds its own).
    void Begin(const Bitmap& corners);
    // The next boundary of the working bitmap, erased from it; false when none is left.
    bool FindNextPath(Boundary& boundary);
    // The box of all paths; false when there is none.
    bool GetBounds(Rectf& bounds) const;

    const std::vector<OutlinePath>& GetPaths() const { return m_Paths; }

private:
    void ErasePath(const std::vector<Vector2f>& points);

    std::vector<OutlinePath> m_Paths;
    Bitmap m_Reference{0, 0};
    Bitmap m_Working{0, 0};
};

// The share of points an automatic simplification keeps, from the paths' point counts and net area.
float CalculateAutomaticDetail(const std::vector<OutlinePath>& paths, float k, float netArea);
