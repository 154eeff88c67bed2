#pragma once

// Registration of the math value types (vectors, colours, quaternions, matrices, rectangles, bounds,
// rays, planes), Mathf and ZanthString in the engine's image ("ZanthEngine.dll").

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
void RegisterMathValueTypes(Script::Image* engineImage);
}
