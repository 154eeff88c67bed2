/*
 * Turns an index or vertex count into a primitive count; for lists, integer division drops an
 * incomplete last primitive.
 */
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

int GetPrimitiveCount(int n, GfxPrimitiveType type)
{
    switch (type)
    {
    case kPrimitiveTriangles: return n / 3;
    case kPrimitiveTriangleStripDeprecated: return n - 2;
    // A quad counts as two triangles: 10 indices give 10 / 4 * 2 = 4.
    case kPrimitiveQuads: return n / 4 * 2;
    case kPrimitiveLines: return n / 2;
    case kPrimitiveLineStrip: return n - 1;
    case kPrimitivePoints: return n;
    default: return 0;
    }
}
