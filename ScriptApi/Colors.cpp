/*
 * Converts between float and byte colours and supplies the blending, equality and text that
 * scripts see. Float channels are limited only on the way to bytes, through ToByte; the way back
 * divides by 255. The checks at compile time tie both types to the engine's layouts.
 */
#include "ScriptApi/Colors.h"

#include <cmath>

#include "Platform/ScriptRuntime/Object.h"
#include "Runtime/Math/Color.h"
#include "ScriptApi/Mathf.h"
#include "ScriptApi/ValueTypeSupport.h"
#include "ScriptApi/ZanthString.h"

static_assert(sizeof(ZanthEngine::Color) == 16 && sizeof(ZanthEngine::Color32) == 4);
// Memory is shared with the engine's types, so a channel added on one side only must stop the
// build.
static_assert(sizeof(ZanthEngine::Color) == sizeof(ColorRGBAf) && sizeof(ZanthEngine::Color32) == sizeof(ColorRGBA32));

namespace ZanthEngine
{
namespace
{
uint8_t ToByte(float channel)
{
    if (channel < 0)
        return 0;
    if (channel > 1)
        return 255;
    // Truncates instead of rounding: 0.5 gives 127.5 and is stored as 127.
    return uint8_t(channel * 255.0f);
}

} // namespace

Color::Color(const Color32& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

Color Color::Lerp(Color from, Color to, float t)
{
    // Limits t to 0 to 1, so the result stays between the two colours.
    t = Mathf::Clamp01(t);
    return Color(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                 from.a + (to.a - from.a) * t);
}

bool Color::Equals(System::Object* other) const
{
    // The class must match exactly before unboxing; a boxed Color32 is unequal even with matching
    // channels.
    if (other == nullptr || other->GetClass() != Script::ClassOf<Color>())
        return false;
    const Color& c = Script::Unbox<Color>(other);
    return SameFloat(r, c.r) && SameFloat(g, c.g) && SameFloat(b, c.b) && SameFloat(a, c.a);
}

System::String* Color::ToString() const
{
    return FormatObjects("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", {Script::Box(r), Script::Box(g), Script::Box(b), Script::Box(a)});
}

Color32::Color32(const Color& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

System::String* Color32::ToString() const
{
    return FormatObjects("RGBA({0}, {1}, {2}, {3})", {Script::Box(r), Script::Box(g), Script::Box(b), Script::Box(a)});
}
} // namespace ZanthEngine
