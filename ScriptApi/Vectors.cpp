/*
 * Implements indexing, comparison, hashing, text and some arithmetic for the script-side vectors
 * of two, three and four floats. Their sizes are checked against the engine's own vectors, so
 * adding a field here stops the build. Two kinds of equality live side by side: the operators
 * accept a small distance, while Equals and the hash work on exact component values. Boxed
 * arguments pass through one helper that yields null for a wrong type.
 */
#include "ScriptApi/Vectors.h"

#include <cmath>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Object.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "ScriptApi/Mathf.h"
#include "ScriptApi/ValueTypeSupport.h"
#include "ScriptApi/ZanthString.h"

// Internal calls read these in place as the engine's own vectors.
static_assert(sizeof(ZanthEngine::Vector2) == 8 && sizeof(ZanthEngine::Vector2) == sizeof(Vector2f));
static_assert(sizeof(ZanthEngine::Vector3) == 12 && sizeof(ZanthEngine::Vector3) == sizeof(Vector3f));
static_assert(sizeof(ZanthEngine::Vector4) == 16 && sizeof(ZanthEngine::Vector4) == sizeof(Vector4f));

namespace ZanthEngine
{
void ThrowIndexOutOfRange(const char* message) { Script::ThrowNew<System::IndexOutOfRangeException>(message); }

namespace
{

// Needs the exact class: null or a box of another type gives null, which the Equals methods turn
// into false. The pointer leads into the box itself and is valid only while that object lives.
template<class T>
const T* UnboxAs(System::Object* other)
{
    if (other == nullptr || other->GetClass() != Script::ClassOf<T>())
        return nullptr;
    return &Script::Unbox<T>(other);
}

System::Object* Box(float value) { return Script::Box(value); }

// Formats each number with the caller's format first, then places the finished texts into the
// outer pattern. It expects two to four values: texts has four slots, and any count but 2 or 3
// uses all four.
System::String* Formatted(const char* format, System::String* itemFormat, std::initializer_list<float> values)
{
    EngineString componentFormat = Script::ToUTF8(itemFormat);
    System::Object* texts[4] = {};
    int i = 0;
    for (float value : values)
    {
        EngineString text = FormatFloatingPoint(value, componentFormat.c_str(), true);
        texts[i++] = reinterpret_cast<System::Object*>(Script::NewString(text.c_str(), int32_t(text.size())));
    }
    if (i == 2)
        return FormatObjects(format, {texts[0], texts[1]});
    if (i == 3)
        return FormatObjects(format, {texts[0], texts[1], texts[2]});
    return FormatObjects(format, {texts[0], texts[1], texts[2], texts[3]});
}
} // namespace

// ----- Vector2 -----
float Vector2::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        // The call never returns, so this branch needs no value.
        default: ThrowIndexOutOfRange("Invalid Vector2 index!");
    }
}

void Vector2::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        default: ThrowIndexOutOfRange("Invalid Vector2 index!");
    }
}

// Compares the squared distance, which avoids a root: vectors less than about 1e-5 apart are
// equal. A gap of 0.000005 squares to 2.5e-11 and passes, while 0.00002 squares to 4e-10 and
// doesn't. Such equality isn't transitive, so it doesn't suit keys.
bool Vector2::operator==(Vector2 b) const { return SqrMagnitude(*this - b) < kVectorEqualityEpsilon; }
// A separate comparison rather than the negation of ==: with a NaN component both operators give
// false.
bool Vector2::operator!=(Vector2 b) const { return SqrMagnitude(*this - b) >= kVectorEqualityEpsilon; }
float Vector2::get_magnitude() const { return std::sqrt(x * x + y * y); }

// A vector no longer than 1e-5 becomes zero, because dividing by so small a length would magnify
// rounding noise. (3, 4) has length 5 and becomes (0.6, 0.8).
void Vector2::Normalize()
{
    float m = get_magnitude();
    *this = m > 1e-5f ? *this / m : get_zero();
}

// Goes at most maxDistanceDelta along the straight line and never past the target. From (0, 0) to
// (3, 4) with 2.5, the distance is 5 and the result (1.5, 2). A negative delta moves away from the
// target.
Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta)
{
    Vector2 d = target - current;
    float m = d.get_magnitude();
    // The test for zero matters with a negative delta, which would otherwise reach the division by
    // m when both points coincide.
    if (maxDistanceDelta >= m || m == 0)
        return target;
    return current + d / m * maxDistanceDelta;
}

// Exact, unlike operator==: vectors that are merely close differ here, while two NaN components
// match.
bool Vector2::Equals(System::Object* other) const
{
    const Vector2* v = UnboxAs<Vector2>(other);
    return v != nullptr && SameFloat(x, v->x) && SameFloat(y, v->y);
}

// The shift makes the order of components count and keeps equal ones from cancelling out: (1, 2)
// hashes to 0x3F800000 and (2, 1) to 0xBE000000.
int32_t Vector2::GetHashCode() const { return FloatHash(x) ^ HashShiftLeft(FloatHash(y), 2); }
System::String* Vector2::ToString() const { return FormatObjects("({0:F1}, {1:F1})", {Box(x), Box(y)}); }

// ----- Vector3 -----
float Vector3::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        default: ThrowIndexOutOfRange("Invalid Vector3 index!");
    }
}

void Vector3::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        case 2: z = value; break;
        default: ThrowIndexOutOfRange("Invalid Vector3 index!");
    }
}

bool Vector3::operator==(Vector3 b) const { return SqrMagnitude(*this - b) < kVectorEqualityEpsilon; }
bool Vector3::operator!=(Vector3 b) const { return SqrMagnitude(*this - b) >= kVectorEqualityEpsilon; }
float Vector3::Magnitude(Vector3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// Returns the result and leaves its argument unchanged, with the same 1e-5 limit as Vector2.
Vector3 Vector3::Normalize(Vector3 value)
{
    float m = Magnitude(value);
    return m > 1e-5f ? value / m : get_zero();
}

// Clamping t keeps the result between the end points: from 2 to 10, a t of 0.25 gives 4 and a t of
// 1.5 gives 10.
Vector3 Vector3::Lerp(Vector3 from, Vector3 to, float t)
{
    t = Mathf::Clamp01(t);
    return Vector3(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t);
}

// Works on each component separately, so the result can differ from both inputs: (1, 5, 3) and (4,
// 2, 3) give (1, 2, 3).
Vector3 Vector3::Min(Vector3 a, Vector3 b) { return Vector3(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)); }
Vector3 Vector3::Max(Vector3 a, Vector3 b) { return Vector3(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)); }

bool Vector3::Equals(System::Object* other) const
{
    const Vector3* v = UnboxAs<Vector3>(other);
    return v != nullptr && SameFloat(x, v->x) && SameFloat(y, v->y) && SameFloat(z, v->z);
}

int32_t Vector3::GetHashCode() const
{
    // Shifting y left and z right moves their bits to different places, so swapping two components
    // usually changes the hash.
    return FloatHash(x) ^ HashShiftLeft(FloatHash(y), 2) ^ HashShiftRight(FloatHash(z), 2);
}

System::String* Vector3::ToString() const { return FormatObjects("({0:F1}, {1:F1}, {2:F1})", {Box(x), Box(y), Box(z)}); }
// The caller's format applies to each component; the overload without one has a fixed single
// decimal.
System::String* Vector3::ToString(System::String* format) const { return Formatted("({0}, {1}, {2})", format, {x, y, z}); }

// ----- Vector4 -----
float Vector4::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        case 3: return w;
        default: ThrowIndexOutOfRange("Invalid Vector4 index!");
    }
}

void Vector4::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        case 2: z = value; break;
        case 3: w = value; break;
        default: ThrowIndexOutOfRange("Invalid Vector4 index!");
    }
}

// All four components enter the distance, w included, with the same limit as the shorter vectors.
bool Vector4::operator==(Vector4 b) const { return SqrMagnitude(*this - b) < kVectorEqualityEpsilon; }
bool Vector4::operator!=(Vector4 b) const { return SqrMagnitude(*this - b) >= kVectorEqualityEpsilon; }

bool Vector4::Equals(System::Object* other) const
{
    const Vector4* v = UnboxAs<Vector4>(other);
    return v != nullptr && SameFloat(x, v->x) && SameFloat(y, v->y) && SameFloat(z, v->z) && SameFloat(w, v->w);
}

int32_t Vector4::GetHashCode() const
{
    // Extends the Vector3 scheme: w moves by one bit, so it lines up with neither x nor z.
    return FloatHash(x) ^ HashShiftLeft(FloatHash(y), 2) ^ HashShiftRight(FloatHash(z), 2) ^ HashShiftRight(FloatHash(w), 1);
}

System::String* Vector4::ToString() const
{
    return FormatObjects(kFourComponentFormat, {Box(x), Box(y), Box(z), Box(w)});
}
} // namespace ZanthEngine
