#pragma once

#include <cstdint>

// What the layout's groups and its recorded trees both ask: kept apart from GUILayoutApi.h, which the
// managed classes' users include.
namespace ZanthEngine
{
namespace LayoutSupport
{
float ClampTo(float value, float lo, float hi);
// The current event's raw type by name, for the errors of a mismatched group.
const char* CurrentRawTypeName();
} // namespace LayoutSupport
} // namespace ZanthEngine
