/*
 * Pins down the results of the script math types: vectors, colours, quaternions, matrices, shapes
 * and Mathf, with their text forms and exceptions. Many inputs sit at a boundary where rounding,
 * clamping, overflow or NaN decides the answer. ExpectVector compares by component within a
 * tolerance, and Throws checks the class of a managed exception. Strings, boxing and exceptions go
 * through the script runtime, so it must be running before these tests start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Object.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/Mathf.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/Vectors.h"
#include "ScriptApi/ZanthString.h"

// In a namespace of its own, so that the directive stays out of the other tests batched with it.
namespace MathValueTypeTests
{
using namespace ZanthEngine;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

std::string Text(System::String* s) { return std::string(Script::ToUTF8(s).c_str()); }

// Managed exceptions fly as System::Exception*: the class tells them apart.
template<class E = System::IndexOutOfRangeException, class F>
bool Throws(F f)
{
    // A managed exception of an unrelated class is swallowed and gives false, just as no exception
    // does, so a failed check does not tell the two apart.
    try
    {
        f();
    }
    catch (System::Exception* e)
    {
        return Script::IsInstance(e, Script::ClassOf<E>());
    }
    return false;
}

// A tolerance of 0 asks for equal components; a NaN component fails with any tolerance.
void ExpectVector(Vector3 expected, Vector3 actual, float tolerance = 1e-6f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
} // namespace

TEST(Vectors, NormalisationAndApproximateEquality)
{
    // A vector too short to normalise becomes zero instead of being divided by a tiny length. The
    // limit lies between the lengths 1e-6 and 2e-5 used here.
    ExpectVector(Vector3(0, 0, 0), Vector3::Normalize(Vector3(1e-6f, 0, 0)), 0);
    ExpectVector(Vector3(1, 0, 0), Vector3::Normalize(Vector3(2e-5f, 0, 0)));
    Vector2 small(1e-6f, 0);
    small.Normalize();
    EXPECT_EQ(0.0f, small.x);

    EXPECT_TRUE(Vector3(0.000009f, 0, 0) == Vector3(0, 0, 0));
    EXPECT_FALSE(Vector3(0.00001f, 0, 0) == Vector3(0, 0, 0));
    EXPECT_TRUE(Vector3(0.00001f, 0, 0) != Vector3(0, 0, 0));

    // With NaN both operators are false, so != is not the negation of ==. Equals follows another
    // rule: NaN matches NaN, and 0 matches -0, but a box of another type is refused.
    Vector3 nan(kNaN, 0, 0);
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan != nan);
    EXPECT_TRUE(nan.Equals(Script::Box(nan)));
    EXPECT_FALSE(nan.Equals(Script::Box(Vector2(kNaN, 0))));
    EXPECT_TRUE(Vector3(0, 0, 0).Equals(Script::Box(Vector3(-0.0f, 0, 0))));
}

TEST(Vectors, IndexersRefuseOutOfRange)
{
    Vector2 v2(1, 2);
    Vector3 v3(1, 2, 3);
    Vector4 v4(1, 2, 3, 4);
    EXPECT_TRUE(Throws([&] { v2.get_Item(2); }));
    EXPECT_TRUE(Throws([&] { v2.set_Item(2, 0); }));
    EXPECT_TRUE(Throws([&] { v3.get_Item(-1); }));
    EXPECT_TRUE(Throws([&] { v3.set_Item(-1, 0); }));
    EXPECT_TRUE(Throws([&] { v4.get_Item(4); }));
    EXPECT_TRUE(Throws([&] { v4.set_Item(4, 0); }));
    v3.set_Item(2, 7);
    EXPECT_EQ(7, v3.get_Item(2));
}

TEST(Vectors, InterpolationAndMovement)
{
    Vector3 from(1, 2, 3), to(5, 6, 7);
    // The fraction is clamped to 0..1, so -1 and 2 give the ends; 0.25 gives 1 + 4 * 0.25 = 2 for
    // x.
    ExpectVector(from, Vector3::Lerp(from, to, -1));
    ExpectVector(to, Vector3::Lerp(from, to, 2));
    ExpectVector(Vector3(2, 3, 4), Vector3::Lerp(from, to, 0.25f));

    Vector2 target(3, 4);
    // The target is 5 away, so a step of 5 lands on it exactly. A step of 1 covers a fifth of the
    // way: 3 / 5 = 0.6 and 4 / 5 = 0.8.
    Vector2 reached = Vector2::MoveTowards(Vector2(0, 0), target, 5);
    EXPECT_EQ(3.0f, reached.x);
    EXPECT_EQ(4.0f, reached.y);
    Vector2 step = Vector2::MoveTowards(Vector2(0, 0), target, 1);
    EXPECT_FLOAT_EQ(0.6f, step.x);
    EXPECT_FLOAT_EQ(0.8f, step.y);
    // At distance zero the target comes back as it is; dividing by that distance would give NaN.
    EXPECT_EQ(3.0f, Vector2::MoveTowards(target, target, 0.5f).x);

    Vector3 widened = Vector2(1, 2);
    ExpectVector(Vector3(1, 2, 0), widened, 0);
    Vector2 narrowed = Vector3(1, 2, 3);
    EXPECT_EQ(2.0f, narrowed.y);
    EXPECT_EQ(0.0f, Vector3(1, 2).z);
}

TEST(Vectors, HashesOfRawBits)
{
    auto bits = [](float f) {
        int32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    Vector3 v(1.5f, -2.0f, -3.0f);
    // The left shift is done unsigned so that bits can drop off the top, and the right shift keeps
    // the sign. Here 0x3FC00000 ^ 0 ^ 0xF0100000 = 0xCFD00000.
    int32_t expected = bits(1.5f) ^ int32_t(uint32_t(bits(-2.0f)) << 2) ^ (bits(-3.0f) >> 2);
    EXPECT_EQ(expected, v.GetHashCode());
    EXPECT_EQ(Vector4(1, 2, 3, 4).GetHashCode(), Color(1, 2, 3, 4).GetHashCode());
}

TEST(Colors, ConversionsAndEquality)
{
    // Components are clamped and then truncated, not rounded: 0.5 * 255 = 127.5 gives 127, and
    // 0.999 * 255 = 254.745 gives 254.
    Color32 c = Color(1.5f, -0.2f, 0.5f, 0.999f);
    EXPECT_EQ(255, c.r);
    EXPECT_EQ(0, c.g);
    EXPECT_EQ(127, c.b);
    EXPECT_EQ(254, c.a);
    // The way back divides by 255: 51 / 255 = 0.2 and 128 / 255 = 0.50196.
    Color back = Color32(255, 0, 51, 128);
    EXPECT_FLOAT_EQ(1.0f, back.r);
    EXPECT_FLOAT_EQ(0.2f, back.b);
    EXPECT_FLOAT_EQ(0.5019608f, back.a);
    EXPECT_FALSE(Color(1, 0, 0, 1) == Color(1, 0, 0, 0));
    EXPECT_EQ(1.0f, Color(0.1f, 0.2f, 0.3f).a);
    EXPECT_FLOAT_EQ(0.92156863f, Color::get_yellow().g);
    Color mid = Color::Lerp(Color(0, 0, 0, 0), Color(1, 1, 1, 1), 0.5f);
    EXPECT_FLOAT_EQ(0.5f, mid.a);
}

TEST(ValueTypeText, FormatsInTheInvariantCulture)
{
    EXPECT_EQ("(1.0, 2.5)", Text(Vector2(1, 2.5f).ToString()));
    // One decimal is the default for vectors, and halves round away from zero: 3.25 gives 3.3.
    EXPECT_EQ("(1.0, -2.0, 3.3)", Text(Vector3(1, -2, 3.25f).ToString()));
    EXPECT_EQ("(1.00, 2.00, 3.00)", Text(Vector3(1, 2, 3).ToString(Script::NewString("F2"))));
    EXPECT_EQ("(0.0, 0.0, 0.0, 1.0)", Text(Quaternion::get_identity().ToString()));
    EXPECT_EQ("RGBA(255, 0, 51, 128)", Text(Color32(255, 0, 51, 128).ToString()));
    // The constructor takes the full size, but the text shows the extents, which are half of it.
    EXPECT_EQ("Center: (0.0, 0.0, 0.0), Extents: (1.0, 1.0, 1.0)", Text(Bounds(Vector3(0, 0, 0), Vector3(2, 2, 2)).ToString()));
    EXPECT_EQ("(x:1.00, y:2.00, width:3.00, height:4.00)", Text(Rect(1, 2, 3, 4).ToString()));

    // Seven significant digits are kept: 1234567 is written in full, while 12345678 becomes
    // 1.234568E+07. Halves round away from zero, so 2.5 gives 3 and -0.125 gives -0.13, and a
    // negative value that rounds to zero loses its sign.
    struct Case
    {
        double value;
        const char* format;
        const char* text;
    } cases[] = {
        {1.0, "", "1"},         {0.1, "", "0.1"},         {1234567.0, "G", "1234567"},
        {12345678.0, "", "1.234568E+07"}, {1e-5, "", "1E-05"}, {2.5, "F0", "3"}, {-0.125, "F2", "-0.13"}, {-0.001, "F2", "0.00"},
        {1234.5, "N1", "1,234.5"}, {1.5, "E2", "1.50E+000"}, {0.25, "P0", "25 %"},
        {3.14159, "0.00", "3.14"}, {2.5, "#.##", "2.5"},    {kNaN, "F2", "NaN"},
        {-kInf, "", "-Infinity"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, std::string(FormatFloatingPoint(c.value, c.format, true).c_str())) << c.format;
    EXPECT_EQ("00ff", std::string(FormatInteger(255, "x4").c_str()));
    // The precision counts digits without the sign, so -7 becomes -007.
    EXPECT_EQ("-007", std::string(FormatInteger(-7, "D3").c_str()));
}

TEST(ValueTypeText, CompositeFormatting)
{
    System::Array* args = Script::NewArray(Script::ClassOf<System::Object>(), 2);
    args->Elements<System::Object*>()[0] = Script::Box(int32_t(42));
    args->Elements<System::Object*>()[1] = reinterpret_cast<System::Object*>(Script::NewString("abc"));
    // Doubled braces stand for literal ones, so {{{0}}} is a brace, the first argument and a
    // brace. A width of 5 pads abc on the left, and -5 pads it on the right.
    EXPECT_EQ("{42} [  abc][abc  ]", Text(ZanthString::Format(Script::NewString("{{{0}}} [{1,5}][{1,-5}]"), args)));
    // In turn: an index past the two arguments, an item left open, a lone closing brace and an
    // index that is not a number.
    for (const char* bad : {"{2}", "{0", "}", "{x}"})
    {
        EXPECT_TRUE(Throws<System::FormatException>([&] { ZanthString::Format(Script::NewString(bad), args); })) << bad;
    }
}

TEST(Quaternions, ProductsRotationsAndInverse)
{
    // w stays 2, where dividing by the squared length 4 would give 0.5. The result is therefore a
    // true inverse only for quaternions of unit length.
    Quaternion inverse = Quaternion::Inverse(Quaternion(0, 0, 0, 2));
    EXPECT_EQ(2.0f, inverse.w);
    Quaternion yaw = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(0.70710677f, yaw.y, 1e-6f);
    EXPECT_NEAR(0.70710677f, yaw.w, 1e-6f);
    // The z rotation applies before the x rotation: z takes the x axis to y, then x takes y to z.
    // The other order would end at (0, 1, 0).
    ExpectVector(Vector3(0, 0, 1), Quaternion::Euler(90, 0, 90) * Vector3(1, 0, 0), 1e-6f);

    Quaternion q = yaw;
    // Negating the four components describes the same rotation, yet the operators treat the two as
    // different.
    Quaternion minus(-q.x, -q.y, -q.z, -q.w);
    EXPECT_TRUE(q != minus);
    EXPECT_FALSE(q != q);
    Quaternion composed = yaw * yaw;
    ExpectVector(Vector3(-1, 0, 0), composed * Vector3(1, 0, 0), 1e-5f);
}

TEST(Matrices, IndexingAndElementOrder)
{
    Matrix4x4 m = Matrix4x4::get_identity();
    m.m12 = 9;
    m.m01 = 4;
    EXPECT_EQ(9.0f, m.get_Item(1, 2));
    // Elements are stored by column, at index row + column * 4: m12 is 1 + 2 * 4 = 9. By the same
    // sum row 4 of column 0 is index 4, which is m01.
    EXPECT_EQ(9.0f, m.get_Item(9));
    EXPECT_EQ(4.0f, m.get_Item(4, 0)) << "only the combined index is tested";
    EXPECT_TRUE(Throws([&] { m.get_Item(16); }));
    EXPECT_TRUE(Throws([&] { m.set_Item(-1, 0); }));
    m.SetRow(3, Vector4(1, 2, 3, 4));
    EXPECT_EQ(4.0f, m.m33);
    EXPECT_EQ(2.0f, m.GetRow(3).y);
    EXPECT_EQ(2.0f, m.GetColumn(1).w);
}

TEST(Matrices, InternalCallResults)
{
    Matrix4x4 singular = Matrix4x4::get_identity();
    // A zero first column makes the determinant zero, and Inverse answers with the zero matrix.
    singular.m00 = singular.m10 = singular.m20 = singular.m30 = 0;
    Matrix4x4 inverse = Matrix4x4::Inverse(singular);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0.0f, inverse.get_Item(i));
    Matrix4x4 dest = Matrix4x4::get_identity();
    // On failure the destination is overwritten as well: it held the identity, and m00 is 0
    // afterwards.
    EXPECT_FALSE(Matrix4x4::Invert(Matrix4x4::get_zero(), dest));
    EXPECT_EQ(0.0f, dest.m00);

    Matrix4x4 t = Matrix4x4::get_identity();
    t.m03 = 5;
    t.m30 = 7;
    Matrix4x4 transposed = Matrix4x4::Transpose(t);
    EXPECT_EQ(5.0f, transposed.m30);
    EXPECT_EQ(7.0f, transposed.m03);

    // With near 0 and far 1 the depth row is -2 / (1 - 0) = -2 and -(1 + 0) / (1 - 0) = -1.
    Matrix4x4 ortho = Matrix4x4::Ortho(-1, 1, -1, 1, 0, 1);
    EXPECT_EQ(1.0f, ortho.m00);
    EXPECT_EQ(1.0f, ortho.m11);
    EXPECT_EQ(-2.0f, ortho.m22);
    EXPECT_EQ(-1.0f, ortho.m23);
    EXPECT_EQ(1.0f, ortho.m33);

    // The 60 degrees are the vertical angle: 1 / tan(30) = 1.732. With near 1 and far 100 the
    // depth row is -101 / 99 and -200 / 99, and m32 = -1 puts -z into w for the later divide.
    Matrix4x4 perspective = Matrix4x4::Perspective(60, 1, 1, 100);
    EXPECT_NEAR(1.7320508f, perspective.m11, 1e-5f);
    EXPECT_NEAR(-1.020202f, perspective.m22, 1e-5f);
    EXPECT_NEAR(-2.020202f, perspective.m23, 1e-5f);
    EXPECT_EQ(-1.0f, perspective.m32);
    EXPECT_EQ(0.0f, perspective.m33);

    Matrix4x4 nearly = Matrix4x4::get_identity();
    nearly.m03 = 0.000009f;
    EXPECT_TRUE(nearly.get_isIdentity());
    nearly.m03 = 0.00001f;
    EXPECT_FALSE(nearly.get_isIdentity());

    // A y scale of 0 empties the second column, while the translation stays in the fourth.
    Matrix4x4 trs = Matrix4x4::TRS(Vector3(1, 2, 3), Quaternion::get_identity(), Vector3(2, 0, 1));
    EXPECT_EQ(0.0f, trs.m01 + trs.m11 + trs.m21 + trs.m31);
    EXPECT_EQ(2.0f, trs.m00);
    EXPECT_EQ(3.0f, trs.m23);
}

TEST(Matrices, PointTransforms)
{
    Matrix4x4 m = Matrix4x4::get_identity();
    m.m33 = 2;
    m.m03 = 2;
    // The row for x gives 2 + 2 = 4 and w is 2, so (4, 2, 3) is halved. MultiplyPoint3x4 leaves
    // out the divide, and MultiplyVector leaves out the translation too.
    ExpectVector(Vector3(2, 1, 1.5f), m.MultiplyPoint(Vector3(2, 2, 3)));
    ExpectVector(Vector3(4, 2, 3), m.MultiplyPoint3x4(Vector3(2, 2, 3)));
    ExpectVector(Vector3(2, 2, 3), m.MultiplyVector(Vector3(2, 2, 3)));
    Matrix4x4 a = Matrix4x4::Scale(Vector3(2, 3, 4));
    Matrix4x4 product = a * a;
    EXPECT_EQ(9.0f, product.m11);
    EXPECT_TRUE(product == product);
    Matrix4x4 withNaN = product;
    withNaN.m00 = kNaN;
    // Here NaN makes != true, unlike the vector operator, while Equals still matches NaN with NaN.
    EXPECT_TRUE(withNaN != withNaN);
    EXPECT_TRUE(withNaN.Equals(Script::Box(withNaN)));
}

TEST(Geometry, RectanglesBoundsRaysAndPlanes)
{
    // The lower edges belong to the rectangle and the upper ones do not, so rectangles side by
    // side do not both claim a shared edge. A point between the edges of a negative width is not
    // contained.
    Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.Contains(Vector2(0, 0)));
    EXPECT_TRUE(r.Contains(Vector2(9.99f, 5)));
    EXPECT_FALSE(r.Contains(Vector2(10, 5)));
    EXPECT_FALSE(r.Contains(Vector2(5, 10)));
    EXPECT_FALSE(Rect(0, 0, -10, 10).Contains(Vector2(-5, 5)));
    EXPECT_TRUE(Rect(0, 0, 1, 1) != Rect(0, 0, 1, 1.000001f));

    Bounds box(Vector3(0, 0, 0), Vector3(2, 2, 2));
    // Unlike a rectangle, a box includes its upper faces, and boxes that just touch at x = 1
    // intersect.
    EXPECT_TRUE(box.Contains(Vector3(1, 1, 1)));
    EXPECT_FALSE(box.Contains(Vector3(1.0001f, 0, 0)));
    EXPECT_EQ(4.0f, box.SqrDistance(Vector3(3, 0, 0)));
    // The point is 1 beyond the box on two axes, so the squared distance is 1 + 1 = 2.
    EXPECT_EQ(2.0f, box.SqrDistance(Vector3(2, 2, 0)));
    EXPECT_TRUE(box.Intersects(Bounds(Vector3(2, 0, 0), Vector3(2, 2, 2))));

    float distance = 123;
    EXPECT_TRUE(box.IntersectRay(Ray(Vector3(0, 0, -5), Vector3(0, 0, 1)), distance));
    EXPECT_FLOAT_EQ(4.0f, distance);
    // From inside the box the distance is that of the face behind the origin, hence negative. A
    // miss leaves the caller's value alone, which the 123 shows.
    EXPECT_TRUE(box.IntersectRay(Ray(Vector3(0, 0, 0), Vector3(0, 0, 1)), distance));
    EXPECT_FLOAT_EQ(-1.0f, distance);
    distance = 123;
    EXPECT_FALSE(box.IntersectRay(Ray(Vector3(0, 0, -5), Vector3(0, 0, -1)), distance));
    EXPECT_EQ(123.0f, distance);

    Bounds unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
    Bounds same = unit;
    same.Encapsulate(Vector3(0.1f, 0.1f, 0.1f));
    EXPECT_TRUE(same == unit);
    // The amount is added to the full size, 1 + 2 = 3, so each face moves out by 1.
    unit.Expand(2);
    ExpectVector(Vector3(3, 3, 3), unit.get_size());

    // The normal is stored at unit length, but the distance uses the normal as passed: -(2 * 1) =
    // -2.
    Plane plane(Vector3(0, 2, 0), Vector3(0, 1, 0));
    ExpectVector(Vector3(0, 1, 0), plane.get_normal(), 0);
    EXPECT_EQ(-2.0f, plane.get_distance());
    float enter = 5;
    // The ray runs parallel to the plane; unlike the box test, this miss sets the distance to 0.
    EXPECT_FALSE(plane.Raycast(Ray(Vector3(0, 0, 0), Vector3(1, 0, 0)), enter));
    EXPECT_EQ(0.0f, enter);

    Ray still(Vector3(1, 2, 3), Vector3(0, 0, 0));
    ExpectVector(Vector3(1, 2, 3), still.GetPoint(10), 0);
}

TEST(Mathf, RoundingClampingAndInterpolation)
{
    EXPECT_EQ(3.0f, Mathf::Round(2.5f));
    EXPECT_EQ(-3.0f, Mathf::Round(-2.5f));
    EXPECT_EQ(1, Mathf::RoundToInt(0.5f));
    EXPECT_EQ(-1, Mathf::FloorToInt(-0.5f));
    EXPECT_EQ(0, Mathf::CeilToInt(-0.5f));
    // Values beyond the int32_t range stop at its limit and NaN becomes 0, where a plain C++ cast
    // would be undefined.
    EXPECT_EQ(2147483647, Mathf::RoundToInt(3e9f));
    EXPECT_EQ(0, Mathf::RoundToInt(kNaN));
    EXPECT_EQ(0.0f, Mathf::Clamp01(-0.1f));
    EXPECT_EQ(1.0f, Mathf::Clamp01(1.5f));
    // NaN compares false with both limits and so passes through unclamped.
    EXPECT_TRUE(std::isnan(Mathf::Clamp01(kNaN)));
    EXPECT_EQ(10.0f, Mathf::Lerp(0, 10, 2));
    EXPECT_EQ(0.0f, Mathf::Lerp(0, 10, -1));

    // A range may run downwards: from 10 to 0, 12 lies before the start and gives 0, and -2 lies
    // past the end and gives 1. Equal ends give 0 instead of dividing by zero.
    struct Case
    {
        float from, to, value, result;
    } inverse[] = {{0, 10, 5, 0.5f}, {10, 0, 5, 0.5f}, {10, 0, 12, 0}, {10, 0, -2, 1}, {3, 3, 3, 0}};
    for (const Case& c : inverse)
        EXPECT_EQ(c.result, Mathf::InverseLerp(c.from, c.to, c.value)) << c.from << " " << c.to << " " << c.value;

    // Repeat rounds the quotient down, so a negative input still lands in the range: -1 + 3 = 2.
    EXPECT_EQ(2.0f, Mathf::Repeat(-1, 3));
    EXPECT_EQ(1.0f, Mathf::Repeat(7, 3));
    EXPECT_EQ(1.0f, Mathf::Sign(0.0f));
    EXPECT_EQ(1.0f, Mathf::Sign(-0.0f));
    EXPECT_EQ(-1.0f, Mathf::Sign(kNaN));
    EXPECT_EQ(3.0f, Mathf::Log(8, 2));
    // The smallest int32_t has no positive counterpart and comes back unchanged.
    EXPECT_EQ(std::numeric_limits<int32_t>::min(), Mathf::Abs(std::numeric_limits<int32_t>::min()));
    EXPECT_EQ(0.0f, Mathf::Abs(-0.0f));
    EXPECT_FALSE(std::signbit(Mathf::Abs(-0.0f)));
    EXPECT_EQ(1, Mathf::Clamp(0, 1, -1)) << "min is tested first";
}

TEST(Mathf, ApproximatelyAndNextPowerOfTwo)
{
    // The tolerance grows with the operands, about 1e-6 near 1. Near zero such a tolerance would
    // vanish, so a tiny absolute one takes over, which accepts 1e-39 but not 1e-37.
    EXPECT_TRUE(Mathf::Approximately(1, 1.0000009f));
    EXPECT_FALSE(Mathf::Approximately(1, 1.000002f));
    EXPECT_TRUE(Mathf::Approximately(0, 1e-39f));
    EXPECT_FALSE(Mathf::Approximately(0, 1e-37f));

    // A power of two is its own answer. Above 2^30 the next power, 2^31, does not fit and wraps to
    // the smallest int32_t.
    struct Case
    {
        int32_t value, result;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {1025, 2048}, {-5, 0}, {(1 << 30) + 1, std::numeric_limits<int32_t>::min()},
                 {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}};
    for (const Case& c : cases)
        EXPECT_EQ(c.result, Mathf::NextPowerOfTwo(c.value)) << c.value;
}

TEST(Mathf, SmoothDampFollowsTheCriticallyDampedSpring)
{
    // A speed limit of 5 over 0.3 seconds caps the distance used at 5 * 0.3 = 1.5, so the second
    // case starts more slowly. The third would overshoot, so it stops at the target with its
    // velocity cleared.
    struct Case
    {
        float velocity, smoothTime, maxSpeed, result, velocityAfter;
    } cases[] = {
        {0, 0.3f, kInf, 0.0796f, 7.78f},
        {0, 0.3f, 5, 0.0119f, 1.167f},
        {1000, 0.3f, kInf, 10, 0},
    };
    for (const Case& c : cases)
    {
        float velocity = c.velocity;
        float result = Mathf::SmoothDamp(0, 10, velocity, c.smoothTime, c.maxSpeed, 0.02f);
        EXPECT_NEAR(c.result, result, 5e-4f);
        EXPECT_NEAR(c.velocityAfter, velocity, 5e-3f);
    }
    float velocity = 0;
    // A smooth time of 0 does not divide by zero: with 0.0001 in its place, one step reaches
    // 9.9997.
    EXPECT_NEAR(9.9997f, Mathf::SmoothDamp(0, 10, velocity, 0, kInf, 0.02f), 1e-3f);
}
} // namespace MathValueTypeTests
