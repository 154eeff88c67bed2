/*
 * Checks rotations, matrix inverses, projections, point transforms, vector helpers, half floats,
 * box tests and field transfer against reference code or hand-worked values. The helpers at the
 * top build expected results from plain axis rotations and a double-precision product, so that a
 * check does not lean on the routine it judges. Conversions are often tested as round trips, and
 * where an answer is not unique, as with a quaternion's sign or Euler angles, the rotations are
 * compared rather than the numbers. Several failure cases prefill the output with other values,
 * which shows that the call really overwrites it. Each test builds its own inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Math/BoxHelpers.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Math/VectorUtility.h"

namespace
{
const float kPi = 3.14159265358979323846f;
const float kTwoPi = 2.0f * kPi;

// Builds a right-handed rotation about one coordinate axis (0 = x, 1 = y, 2 = z). The other two
// axes are taken in cyclic order, which puts the minus sign in the right place: for axis 1, a is 2
// and b is 0, so +s lands in (0, 2) and -s in (2, 0).
Matrix3x3f AxisRotation(int axis, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    Matrix3x3f m;
    m.SetIdentity();
    m.Get(a, a) = c;
    m.Get(a, b) = -s;
    m.Get(b, a) = s;
    m.Get(b, b) = c;
    return m;
}

// Ry(y) * Rx(x) * Rz(z), built from plain axis rotations.
Matrix3x3f EulerReference(const Vector3f& e)
{
    Matrix3x3f m = AxisRotation(1, e.y);
    m *= AxisRotation(0, e.x);
    m *= AxisRotation(2, e.z);
    return m;
}

// Textbook row-by-column product, summed in double so that its rounding stays well below the
// tolerances used here. The result goes to a separate matrix, so both arguments may be the same
// object.
Matrix4x4f ReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
        {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += double(a.Get(row, k)) * b.Get(k, c);
            r.Get(row, c) = float(s);
        }
    return r;
}

// Lets a test write a matrix the way it reads on paper, whatever the storage order: value number
// 5, counting from 0, goes to row 1, column 1. The list must not hold more than 16 values, or the
// row index would leave the matrix.
Matrix4x4f FromRows(std::initializer_list<float> rowMajor)
{
    Matrix4x4f m;
    int i = 0;
    for (float f : rowMajor)
    {
        m.Get(i / 4, i % 4) = f;
        ++i;
    }
    return m;
}

// Compares in storage order and keeps going after a mismatch, so that one run reports all the
// wrong elements. A tolerance of 0 asks for equal values.
void ExpectMatrixNear(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

// Storage is by columns, so a reported "element 4" is row 0, column 1, and elements 12 to 14 are
// the translation.
void ExpectMatrixNear(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

void ExpectVectorNear(const Vector3f& a, const Vector3f& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Negative zero passes as zero, while a NaN fails because it compares unequal to 0.
bool IsAllZero(const Matrix4x4f& m)
{
    for (float f : m.m_Data)
        if (f != 0.0f)
            return false;
    return true;
}

// A general affine matrix: translation, rotation and a different scale on each axis. With these
// scales the transpose of its 3x3 part is not its inverse, so an inverse that merely transposed
// would be caught. The quaternion is normalized first because its components as written have a
// squared length of 0.85.
Matrix4x4f SampleAffine()
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1.5f, -2.0f, 3.25f), Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.8f)), Vector3f(2.0f, 0.5f, 3.0f));
    return m;
}
} // namespace

// ---- Euler angles, quaternions and rotation matrices ----

TEST(Rotation, EulerToQuaternionMatchesAxisOrderAndRoundTrips)
{
    // The list mixes single-axis turns, angles beyond a half turn, x = 1.5 just short of the pitch
    // pole, and x at exactly plus and minus a quarter turn, where yaw and roll can no longer be
    // told apart.
    const Vector3f cases[] = {
        {0.0f, 0.0f, 0.0f},     {0.3f, 0.0f, 0.0f},    {0.0f, 1.2f, 0.0f},     {0.0f, 0.0f, -0.7f},
        {0.4f, 1.1f, 2.5f},     {-1.2f, 3.0f, -2.9f},  {1.5f, -0.3f, 0.8f},    {5.5f, 6.0f, 4.0f},
        {1.5f, 0.2f, 0.3f},     {-1.5f, 2.2f, -0.4f},  {kPi / 2, 0.7f, 0.3f},  {-kPi / 2, 0.7f, 0.3f},
        {kPi / 2, 0.0f, 0.0f}, {-kPi / 2, 1.0f, 0.0f},
    };
    for (const Vector3f& e : cases)
    {
        SCOPED_TRACE(testing::Message() << "euler " << e.x << " " << e.y << " " << e.z);
        const Quaternionf q = EulerToQuaternion(e);
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-6f);

        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        ExpectMatrixNear(m, EulerReference(e), 2e-6f);

        Quaternionf back;
        MatrixToQuaternion(m, back);
        // q and -q describe the same rotation, so the conversion may return either one; the
        // absolute value of the dot product accepts both.
        EXPECT_NEAR(std::fabs(Dot(back, q)), 1.0f, 1e-6f);

        // Euler angles are not unique, but the rotation they give back is the same.
        const Vector3f e2 = QuaternionToEuler(q);
        for (int i = 0; i < 3; ++i)
        {
            // The accepted range is 0 to 2 pi shifted down by 0.0001: an angle a hair below zero
            // is left as it is, and the upper limit 6.2830853 is 2 pi minus the same 0.0001.
            EXPECT_GE(e2[i], -0.0001f);
            EXPECT_LE(e2[i], 6.2830853f);
        }
        // The tolerance is a thousand times wider than for the direct conversion above. Near x =
        // 90 degrees the sine is almost flat, so a tiny error in a matrix element turns into a
        // much larger error in the angle.
        ExpectMatrixNear(EulerReference(e2), m, 2e-3f);
    }
}

// When x is plus or minus 90 degrees the y and z turns act about the same line, so the split
// between them is arbitrary. MatrixToEuler reports this by returning false, yet still fills in
// usable angles: z is exactly 0 and y carries the whole combined turn.
TEST(Rotation, MatrixToEulerAtThePoles)
{
    // +90 degrees about x: the pitch pole at m12 = -1.
    Vector3f e;
    EXPECT_FALSE(MatrixToEuler(AxisRotation(0, kPi / 2), e));
    EXPECT_FLOAT_EQ(e.x, kPi / 2);
    EXPECT_NEAR(e.y, 0.0f, 1e-6f);
    EXPECT_EQ(e.z, 0.0f);

    // -90 degrees about x: x comes back as 3pi/2.
    EXPECT_FALSE(MatrixToEuler(AxisRotation(0, -kPi / 2), e));
    EXPECT_FLOAT_EQ(e.x, 1.5f * kPi);
    EXPECT_NEAR(e.y, 0.0f, 1e-6f);
    EXPECT_EQ(e.z, 0.0f);

    // At the poles yaw and roll merge: y carries y - z (x = +90) or y + z (x = -90).
    const Matrix3x3f up = EulerReference(Vector3f(kPi / 2, 0.9f, 0.3f));
    EXPECT_FALSE(MatrixToEuler(up, e));
    // Here y - z = 0.9 - 0.3 = 0.6. With sin(x) = 1 the first row reduces to cos(y - z) and sin(y
    // - z), which is why the atan2 of its first two elements gives the same angle.
    EXPECT_NEAR(e.y, 0.6f, 1e-5f);
    EXPECT_NEAR(e.y, std::atan2(up.Get(0, 1), up.Get(0, 0)), 1e-6f);
    ExpectMatrixNear(EulerReference(e), up, 1e-5f);

    const Matrix3x3f down = EulerReference(Vector3f(-kPi / 2, 0.9f, 0.3f));
    EXPECT_FALSE(MatrixToEuler(down, e));
    EXPECT_FLOAT_EQ(e.x, 1.5f * kPi);
    // With x at -90 degrees the turns add up instead: 0.9 + 0.3 = 1.2.
    EXPECT_NEAR(e.y, 1.2f, 1e-5f);
    EXPECT_EQ(e.z, 0.0f);
    ExpectMatrixNear(EulerReference(e), down, 1e-5f);

    // Just inside the band the general branch is taken.
    EXPECT_TRUE(MatrixToEuler(AxisRotation(0, std::asin(0.998f)), e));
    EXPECT_NEAR(e.x, std::asin(0.998f), 1e-5f);
}

// Turns about y and z are used because those angles cover the full circle, while x is recovered
// within a quarter turn of zero before wrapping. Rotating about one axis at a time leaves the
// other two angles at zero, well away from the poles.
TEST(Rotation, MatrixToEulerWrapsAnglesOnce)
{
    struct Case
    {
        float angle;
        // A negative angle beyond the 0.0001 tolerance gains one full turn, so -3 becomes about
        // 3.2832. An angle already in range, such as 3, must not be shifted.
        float expected;
    };
    const Case cases[] = {
        {-0.00005f, -0.00005f},          // within the tolerance: stays negative
        {-0.0002f, kTwoPi - 0.0002f},    // wrapped into range
        {-3.0f, kTwoPi - 3.0f},
        {3.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        Vector3f e;
        EXPECT_TRUE(MatrixToEuler(AxisRotation(1, c.angle), e));
        EXPECT_NEAR(e.y, c.expected, 2e-6f) << c.angle;
        EXPECT_TRUE(MatrixToEuler(AxisRotation(2, c.angle), e));
        EXPECT_NEAR(e.z, c.expected, 2e-6f) << c.angle;
    }
}

TEST(Rotation, MatrixToQuaternionTakesEveryBranch)
{
    // Half turns have trace -1 and select the largest diagonal element on each axis.
    const Quaternionf cases[] = {
        {1, 0, 0, 0},
        {0, 1, 0, 0},
        {0, 0, 1, 0},
        Normalize(Quaternionf(0.9f, 0.3f, -0.2f, 0.1f)),
        Normalize(Quaternionf(0.1f, -0.95f, 0.2f, 0.05f)),
        Normalize(Quaternionf(-0.2f, 0.1f, 0.9f, -0.15f)),
        Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)),
    };
    // The trace of a unit quaternion's matrix is 4w^2 - 1. The three half turns and the next three
    // cases have a small w and thus a negative trace, with x, y and z dominating in turn. The last
    // case has w^2 of about 0.85 and a trace of about 2.4, which covers the positive side.
    for (const Quaternionf& q : cases)
    {
        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        EXPECT_NEAR(std::fabs(Dot(back, q)), 1.0f, 1e-6f) << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
}

// Ties three ways of rotating a vector together: RotateVectorByQuat, the explicit quaternion
// product and the matrix made from the quaternion. A change of sign or multiplication order in
// just one of them breaks the agreement.
TEST(Rotation, QuaternionProductAndVectorRotationAgree)
{
    const Quaternionf a = EulerToQuaternion(Vector3f(0.3f, -1.1f, 2.0f));
    const Quaternionf b = EulerToQuaternion(Vector3f(-0.8f, 0.4f, 0.6f));
    const Vector3f v(1.0f, -2.0f, 0.5f);

    // The vector part of q (v, 0) conjugate(q).
    const Quaternionf sandwich = a * Quaternionf(v.x, v.y, v.z, 0.0f) * Conjugate(a);
    ExpectVectorNear(RotateVectorByQuat(a, v), Vector3f(sandwich.x, sandwich.y, sandwich.z), 1e-5f);

    Matrix3x3f m;
    QuaternionToMatrix(a, m);
    Matrix4x4f m4(m);
    ExpectVectorNear(RotateVectorByQuat(a, v), m4.MultiplyVector3(v), 1e-5f);

    // a * b rotates by b first.
    ExpectVectorNear(RotateVectorByQuat(a * b, v), RotateVectorByQuat(a, RotateVectorByQuat(b, v)), 1e-5f);
    // For a unit quaternion the conjugate is the inverse, so rotating by a and then by its
    // conjugate must bring v back.
    ExpectVectorNear(RotateVectorByQuat(Conjugate(a), RotateVectorByQuat(a, v)), v, 1e-5f);
}

// Slerp has two paths chosen by the dot product of its inputs. q1 and q2 are 90 degrees apart,
// which gives a dot of cos(45 degrees), about 0.707, and so the spherical path; the pair further
// down is 0.4 radians apart, with a dot of cos(0.2), about 0.98, and takes the linear one.
TEST(Rotation, SlerpAndAngularDistance)
{
    const Quaternionf q1 = EulerToQuaternion(Vector3f(0.0f, 0.0f, 0.0f));
    const Quaternionf q2 = EulerToQuaternion(Vector3f(0.0f, kPi / 2, 0.0f));

    // Far apart: true spherical interpolation.
    const Quaternionf half = Slerp(q1, q2, 0.5f);
    EXPECT_NEAR(Magnitude(half), 1.0f, 1e-6f);
    // Distances expected to be zero get a tolerance of 1e-3 because the angle is twice the arc
    // cosine of a dot near 1, where the curve is very steep: a dot that is 6e-8 too small already
    // gives about 7e-4 radians.
    EXPECT_NEAR(AngularDistance(half, EulerToQuaternion(Vector3f(0.0f, kPi / 4, 0.0f))), 0.0f, 1e-3f);
    EXPECT_NEAR(AngularDistance(Slerp(q1, q2, 0.25f), q1), kPi / 8, 1e-5f);
    EXPECT_NEAR(AngularDistance(Slerp(q1, q2, 1.0f), q2), 0.0f, 1e-3f);

    // The opposite sign is the same rotation: slerp picks the short way and returns q1.
    const Quaternionf q = EulerToQuaternion(Vector3f(0.4f, 1.0f, -0.3f));
    const Quaternionf same = Slerp(q, -q, 0.7f);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(same[i], q[i], 1e-6f);

    // Close rotations (|dot| >= 0.95) use normalized linear interpolation.
    const Quaternionf near1 = EulerToQuaternion(Vector3f(0.0f, 0.1f, 0.0f));
    const Quaternionf near2 = EulerToQuaternion(Vector3f(0.0f, 0.5f, 0.0f));
    // Guards the premise of the next checks: if the inputs were further apart, Slerp would take
    // the other path and the comparison with plain interpolation would mean nothing.
    ASSERT_GE(Dot(near1, near2), 0.95f);
    const Quaternionf lerped = Normalize(near1 + (near2 - near1) * 0.3f);
    const Quaternionf s = Slerp(near1, near2, 0.3f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(s[i], lerped[i]);

    EXPECT_NEAR(AngularDistance(q1, q2), kPi / 2, 1e-5f);
    EXPECT_NEAR(AngularDistance(q, -q), 0.0f, 1e-3f);
    // Without the clamp the dot would be 1.0001, outside the domain of the arc cosine, and the
    // result would be a NaN.
    EXPECT_EQ(AngularDistance(q1, q1 * 1.0001f), 0.0f); // the dot is clamped to 1
}

TEST(Rotation, LookRotationToMatrix)
{
    Matrix3x3f m;
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(3.0f, 0.0f, 3.0f), Vector3f(0.0f, 1.0f, 0.0f), m));
    const float h = std::sqrt(0.5f);
    // The columns of the result are the new axes: column 2 is the normalized view direction,
    // column 1 is up, and column 0 is up cross view, here (0, 1, 0) x (h, 0, h) = (h, 0, -h).
    ExpectVectorNear(Vector3f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2)), Vector3f(h, 0.0f, h), 1e-6f);
    ExpectVectorNear(Vector3f(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1)), Vector3f(0.0f, 1.0f, 0.0f), 1e-6f);
    ExpectVectorNear(Vector3f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0)), Vector3f(h, 0.0f, -h), 1e-6f);

    Matrix3x3f identity;
    identity.SetIdentity();
    const Vector3f degenerate[][2] = {
        {{0.0f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},      // view parallel to up
        {{0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},     // anti-parallel
        {{0.0f, 0.0f, 0.000001f}, {0.0f, 1.0f, 0.0f}}, // view too short
        {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},      // no up
    };
    for (const auto& c : degenerate)
    {
        // Puts 5s on the diagonal before each call, so that the check below proves a failed call
        // writes the identity rather than leaving the old contents.
        m.SetScale(Vector3f(5.0f, 5.0f, 5.0f));
        EXPECT_FALSE(LookRotationToMatrix(c[0], c[1], m));
        ExpectMatrixNear(m, identity, 0.0f);
    }
}

// ---- inverses ----

TEST(Matrix4x4, InvertFullInvertsGeneralMatrices)
{
    const Matrix4x4f cases[] = {
        SampleAffine(),
        Matrix4x4f().SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f),
        // zero in the first pivot position: needs row exchanges
        FromRows({0, 2, 0, 1, 1, 0, 0, 0, 0, 0, 0, 3, 0, 0, 4, 0}),
        FromRows({2, -1, 0, 3, 1, 4, -2, 0, 0.5f, 0, 3, 1, 1, 1, 1, 1}),
    };
    for (const Matrix4x4f& m : cases)
    {
        Matrix4x4f inv;
        // Both products are checked, inverse on the right and on the left, so an error that
        // happens to cancel on one side still shows on the other.
        ASSERT_TRUE(Matrix4x4f::Invert_Full(m, inv));
        ExpectMatrixNear(ReferenceProduct(m, inv), Matrix4x4f::identity, 2e-5f);
        ExpectMatrixNear(ReferenceProduct(inv, m), Matrix4x4f::identity, 2e-5f);
    }

    // Tiny but non-zero pivots still invert: only an exact zero fails.
    Matrix4x4f tiny;
    tiny.SetScale(Vector3f(1e-20f, 1e-10f, 1.0f));
    Matrix4x4f inv;
    ASSERT_TRUE(Matrix4x4f::Invert_Full(tiny, inv));
    EXPECT_FLOAT_EQ(inv.Get(0, 0), 1e20f);
    EXPECT_FLOAT_EQ(inv.Get(1, 1), 1e10f);

    // The output may be the input.
    Matrix4x4f self = SampleAffine();
    ASSERT_TRUE(Matrix4x4f::Invert_Full(self, self));
    // self now holds the inverse, so the original has to be built afresh for the product.
    ExpectMatrixNear(ReferenceProduct(SampleAffine(), self), Matrix4x4f::identity, 2e-5f);
}

// Since only an exact zero pivot counts as singular, the values are chosen so that elimination
// cancels without rounding. In the second matrix, row 1 is exactly twice row 0 and drops to zeros.
TEST(Matrix4x4, InvertFullFailsOnSingularMatrices)
{
    const Matrix4x4f cases[] = {
        FromRows({1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3}), // zero row
        FromRows({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 0}), // dependent rows
        FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}), // zero last pivot
        FromRows({0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), // zero column
    };
    for (const Matrix4x4f& m : cases)
    {
        // Starts from a non-zero matrix, since the contract on failure is to clear the output and
        // not merely to return false.
        Matrix4x4f out = SampleAffine();
        EXPECT_FALSE(Matrix4x4f::Invert_Full(m, out));
        EXPECT_TRUE(IsAllZero(out));
    }
}

// Unlike Invert_Full, this inverse rejects small determinants as well as zero ones. The two scales
// bracket its limit: a squared determinant of 1e-8 is accepted, and one of 1e-26 is refused with a
// cleared output.
TEST(Matrix4x4, InvertGeneral3DDeterminantThreshold)
{
    Matrix4x4f out;
    Matrix4x4f m;
    m.SetScale(Vector3f(0.0001f, 1.0f, 1.0f)); // det^2 = 1e-8
    ASSERT_TRUE(Matrix4x4f::Invert_General3D(m, out));
    EXPECT_FLOAT_EQ(out.Get(0, 0), 10000.0f);

    m.SetScale(Vector3f(1e-13f, 1.0f, 1.0f)); // det^2 = 1e-26
    out = SampleAffine();
    EXPECT_FALSE(Matrix4x4f::Invert_General3D(m, out));
    EXPECT_TRUE(IsAllZero(out));

    // Affine matrices agree with the general inverse, translation included.
    const Matrix4x4f a = SampleAffine();
    Matrix4x4f full, affine;
    ASSERT_TRUE(Matrix4x4f::Invert_Full(a, full));
    ASSERT_TRUE(Matrix4x4f::Invert_General3D(a, affine));
    ExpectMatrixNear(affine, full, 1e-5f);
    // These two elements of the bottom row are compared without a tolerance: an affine inverse
    // must keep them at exactly 1 and 0, with no rounding residue.
    EXPECT_EQ(affine.Get(3, 3), 1.0f);
    EXPECT_EQ(affine.Get(3, 0), 0.0f);
}

// Invert and InvertTranspose work in place, so the original is kept aside for the product check.
// On failure both must return false and leave the matrix filled with zeros, which means the
// caller's input is gone.
TEST(Matrix3x3, InvertThroughTheFullInverse)
{
    Matrix3x3f m(SampleAffine());
    const Matrix3x3f original = m;
    ASSERT_TRUE(m.Invert());
    Matrix3x3f product = original;
    product *= m;
    Matrix3x3f identity;
    identity.SetIdentity();
    ExpectMatrixNear(product, identity, 1e-5f);

    Matrix3x3f it = original;
    ASSERT_TRUE(it.InvertTranspose());
    // m already holds the plain inverse at this point, so the result of InvertTranspose is
    // compared with it with rows and columns swapped.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(it.Get(r, c), m.Get(c, r));

    Matrix3x3f singular;
    singular.SetScale(Vector3f(1.0f, 0.0f, 2.0f));
    EXPECT_FALSE(singular.Invert());
    for (float f : singular.m_Data)
        EXPECT_EQ(f, 0.0f);
    // The second vector is twice the first, so the matrix is singular without containing a zero
    // row or column.
    singular.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(2, 4, 6), Vector3f(0, 0, 1));
    EXPECT_FALSE(singular.InvertTranspose());
    for (float f : singular.m_Data)
        EXPECT_EQ(f, 0.0f);
}

// ---- builders and products ----

TEST(Matrix4x4, TransformBuildersAndInPlaceOperations)
{
    const Vector3f pos(1.0f, -2.0f, 3.0f);
    const Quaternionf q = EulerToQuaternion(Vector3f(0.3f, 1.2f, -0.4f));
    const Vector3f s(2.0f, 0.5f, -1.5f);
    const Vector3f p(0.7f, 0.2f, -1.1f);

    Matrix4x4f trs;
    trs.SetTRS(pos, q, s);
    // Pins down the order inside SetTRS: a point is scaled first, then rotated, then moved.
    // Different scales per axis make a swap of the first two steps visible.
    ExpectVectorNear(trs.MultiplyPoint3(p), pos + RotateVectorByQuat(q, Scale(s, p)), 1e-5f);

    Matrix4x4f tr, trInverse;
    tr.SetTR(pos, q);
    trInverse.SetTRInverse(pos, q);
    // The inverse must undo the translation before the rotation. If it simply negated pos without
    // rotating it, the last column of this product would not vanish.
    ExpectMatrixNear(ReferenceProduct(trInverse, tr), Matrix4x4f::identity, 1e-6f);

    // Scale and Translate equal a product on the right.
    Matrix4x4f scaled = trs, scaleMatrix;
    scaled.Scale(s);
    ExpectMatrixNear(scaled, ReferenceProduct(trs, scaleMatrix.SetScale(s)), 1e-6f);
    Matrix4x4f translated = trs, translateMatrix;
    translated.Translate(pos);
    ExpectMatrixNear(translated, ReferenceProduct(trs, translateMatrix.SetTranslate(pos)), 1e-5f);

    // operator*= is safe with itself as the operand.
    Matrix4x4f squared = trs;
    squared *= squared;
    ExpectMatrixNear(squared, ReferenceProduct(trs, trs), 1e-5f);

    Matrix4x4f affineProduct;
    // Both operands have the bottom row 0, 0, 0, 1, as a 3x4 product requires. Comparing with the
    // full product also checks that the output gets that same bottom row.
    MultiplyMatrices3x4(trs, tr, affineProduct);
    ExpectMatrixNear(affineProduct, ReferenceProduct(trs, tr), 1e-5f);

    Matrix4x4f transposed = trs;
    transposed.Transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(transposed.Get(r, c), trs.Get(c, r));

    // The axes form a quarter turn, with x cross y equal to z. Their components are all 0, 1 or
    // -1, so the mapped point pos + x = (1, -2, 4) can be compared exactly.
    const Vector3f x(0, 0, 1), y(0, 1, 0), z(-1, 0, 0);
    Matrix4x4f basis, basisInverse;
    basis.SetPositionAndOrthoNormalBasis(pos, x, y, z);
    ExpectVectorNear(basis.MultiplyPoint3(Vector3f(1, 0, 0)), pos + x, 0.0f);
    basisInverse.SetOrthoNormalBasisInverse(x, y, z);
    ExpectVectorNear(basisInverse.MultiplyVector3(basis.MultiplyVector3(p)), p, 1e-6f);

    // A rotation has determinant 1 and translation does not count, so what remains is the product
    // of the scales: 2 * 0.5 * -1.5 = -1.5. The sign is negative because one axis is mirrored.
    EXPECT_NEAR(trs.GetDeterminant(), double(s.x) * s.y * s.z, 1e-5);
    // Swapping two rows of the identity flips the sign of the determinant, and with entries of 0
    // and 1 the result is exact.
    EXPECT_EQ(FromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).GetDeterminant(), -1.0);

    EXPECT_TRUE(Matrix4x4f::identity.IsIdentity(1e-6f));
    Matrix4x4f almost = Matrix4x4f::identity;
    almost.Get(2, 3) = 0.001f;
    EXPECT_TRUE(almost.IsIdentity(0.0011f));
    EXPECT_FALSE(almost.IsIdentity(0.001f)); // strictly below
    EXPECT_TRUE(CompareApproximately(almost, Matrix4x4f::identity, 0.0011f));
    EXPECT_FALSE(CompareApproximately(almost, Matrix4x4f::identity, 0.001f));

    // Going down to 3x3 drops the translation, and going back up fills the added row and column
    // from the identity, so the round trip keeps the rotation and scale alone.
    Matrix3x3f upper(trs);
    Matrix4x4f extended(upper);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(extended.Get(r, c), r < 3 && c < 3 ? trs.Get(r, c) : (r == c ? 1.0f : 0.0f));
}

TEST(Matrix4x4, ProjectionsMapTheirVolumeToTheUnitCube)
{
    // Applies all four rows and then divides by the fourth coordinate. Perspective matrices need
    // this division because their w is -z rather than 1.
    auto project = [](const Matrix4x4f& m, const Vector3f& p) {
        float clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = m.Get(r, 0) * p.x + m.Get(r, 1) * p.y + m.Get(r, 2) * p.z + m.Get(r, 3);
        return Vector3f(clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]);
    };

    Matrix4x4f m;
    // With a 90 degree vertical angle and aspect 2, the y factor is cot(45) = 1 and the x factor
    // is 1 / 2. For planes at 1 and 11 the depth terms are (1 + 11) / (1 - 11) = -1.2 and 2 * 1 *
    // 11 / (1 - 11) = -2.2.
    m.SetPerspective(90.0f, 2.0f, 1.0f, 11.0f);
    EXPECT_NEAR(m.Get(1, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(m.Get(0, 0), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(m.Get(2, 2), -1.2f);
    EXPECT_FLOAT_EQ(m.Get(2, 3), -2.2f);
    EXPECT_EQ(m.Get(3, 2), -1.0f);
    EXPECT_EQ(m.Get(3, 3), 0.0f);
    // The view looks down negative z, so the near plane is z = -1. This corner gives a depth of
    // 1.2 - 2.2 = -1 with w = 1; the far corner at z = -11 gives 13.2 - 2.2 = 11 with w = 11,
    // hence 1.
    ExpectVectorNear(project(m, Vector3f(2.0f, 1.0f, -1.0f)), Vector3f(1.0f, 1.0f, -1.0f), 1e-5f);
    ExpectVectorNear(project(m, Vector3f(-22.0f, -11.0f, -11.0f)), Vector3f(-1.0f, -1.0f, 1.0f), 1e-5f);

    Matrix4x4f cotan;
    cotan.SetPerspectiveCotan(3.0f, 0.5f, 100.0f);
    EXPECT_EQ(cotan.Get(0, 0), 3.0f);
    EXPECT_EQ(cotan.Get(1, 1), 3.0f);
    // Indices 10 and 14 are (2, 2) and (2, 3) in the column-wise storage.
    EXPECT_FLOAT_EQ(cotan[10], (0.5f + 100.0f) / (0.5f - 100.0f));
    EXPECT_FLOAT_EQ(cotan[14], 2.0f * 0.5f * 100.0f / (0.5f - 100.0f));

    // The frustum takes the top edge before the bottom edge.
    m.SetFrustum(-1.0f, 3.0f, 2.0f, -0.5f, 1.0f, 10.0f);
    ExpectVectorNear(project(m, Vector3f(3.0f, 2.0f, -1.0f)), Vector3f(1.0f, 1.0f, -1.0f), 1e-5f);
    // The far corner lies on the ray through the near one: left -1 and bottom -0.5 at distance 1
    // grow to -10 and -5 at distance 10.
    ExpectVectorNear(project(m, Vector3f(-10.0f, -5.0f, -10.0f)), Vector3f(-1.0f, -1.0f, 1.0f), 1e-5f);

    // SetOrtho takes bottom before top, the reverse of SetFrustum; mixing the two up would flip
    // the image. Here w stays 1, so MultiplyPoint3 is enough and no division is needed.
    m.SetOrtho(-4.0f, 2.0f, -1.0f, 3.0f, 0.5f, 20.0f);
    EXPECT_EQ(m.Get(3, 3), 1.0f);
    ExpectVectorNear(m.MultiplyPoint3(Vector3f(-4.0f, -1.0f, -0.5f)), Vector3f(-1.0f, -1.0f, -1.0f), 1e-6f);
    ExpectVectorNear(m.MultiplyPoint3(Vector3f(2.0f, 3.0f, -20.0f)), Vector3f(1.0f, 1.0f, 1.0f), 1e-6f);
}

TEST(Matrix4x4, ComputeScaleType)
{
    struct Case
    {
        // Passed to SetTRS as the scale, so an entry may be negative although the length of the
        // resulting column is not.
        Vector3f columnLengths;
        ScaleType expected;
        // Carries the common length for a uniform scale and is 1 in the other cases. Three zero
        // lengths are equal too, yet they count as non-uniform, so callers never receive a scale
        // of 0 here.
        float expectedScale;
    };
    const Case cases[] = {
        {{1.0f, 1.0f, 1.0f}, kNoScale, 1.0f},
        {{2.0f, 2.0f, 2.0f}, kUniformScale, 2.0f},
        {{1.0f, 1.0f, 1.00001f}, kNoScale, 1.0f},
        {{1.0f, 2.0f, 1.0f}, kNonUniformScale, 1.0f},
        {{0.5f, 0.5f, 0.5f}, kUniformScale, 0.5f},
        {{0.0f, 0.0f, 0.0f}, kNonUniformScale, 1.0f},
        {{-3.0f, 3.0f, 3.0f}, kUniformScale, 3.0f}, // a mirror keeps the lengths
    };
    const Quaternionf q = EulerToQuaternion(Vector3f(0.5f, -0.2f, 1.1f));
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(5.0f, 6.0f, 7.0f), q, c.columnLengths);
        // A value no case expects, so a call that failed to write the scale would be noticed.
        float scale = -1.0f;
        EXPECT_EQ(ComputeScaleType(m, scale, 0.00001f), c.expected) << c.columnLengths.z;
        EXPECT_NEAR(scale, c.expectedScale, 1e-5f);
    }
}

TEST(Matrix4x4, TransformPointsPackedAndStrided)
{
    const Matrix4x4f m = SampleAffine();
    std::vector<Vector3f> points = {{1, 2, 3}, {-1, 0.5f, 4}, {0, 0, 0}, {7, -8, 9}};
    std::vector<Vector3f> out(points.size());
    TransformPoints3x4(m, points.data(), out.data(), int(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        ExpectVectorNear(out[i], m.MultiplyPoint3(points[i]), 1e-5f);
    // The 3x3 variant leaves out the translation, as suits directions, and so is compared with
    // MultiplyVector3 instead of MultiplyPoint3.
    TransformPoints3x3(m, points.data(), out.data(), int(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        ExpectVectorNear(out[i], m.MultiplyVector3(points[i]), 1e-5f);

    // Interleaved: a point every 20 bytes in, every 16 bytes out; the bytes between stay untouched.
    struct In
    {
        Vector3f p;
        float pad[2];
    };
    struct Out
    {
        Vector3f p;
        float pad;
    };
    std::vector<In> in(points.size());
    // One element more than there are points: it must still be zero afterwards, which catches a
    // write past the last point. The 42 in pad catches writes into the gaps.
    std::vector<Out> strided(points.size() + 1, Out{{0, 0, 0}, 42.0f});
    for (size_t i = 0; i < points.size(); ++i)
        in[i] = In{points[i], {0, 0}};
    // Strides are given in bytes from one point to the start of the next, so they are the sizes of
    // the whole structs, not of the vector.
    TransformPoints3x4(m, &in[0].p, sizeof(In), &strided[0].p, sizeof(Out), int(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
    {
        ExpectVectorNear(strided[i].p, m.MultiplyPoint3(points[i]), 1e-5f);
        EXPECT_EQ(strided[i].pad, 42.0f);
    }
    EXPECT_EQ(strided.back().p, Vector3f(0, 0, 0));
    TransformPoints3x3(m, &in[0].p, sizeof(In), &strided[0].p, sizeof(Out), int(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        ExpectVectorNear(strided[i].p, m.MultiplyVector3(points[i]), 1e-5f);
}

// ---- vector helpers ----

TEST(VectorUtility, OrthoNormalize)
{
    const Vector3f cases[][2] = {
        {{3, 0, 0}, {1, 2, 0}},
        {{1, 1, 1}, {0, 0, 5}},
        {{0, 0, 2}, {0, 0, -3}},       // v parallel to u: a perpendicular is made up
        {{0, 0, 0}, {1, 1, 0}},        // degenerate u becomes the x axis
        {{0.2f, -0.9f, 0.3f}, {0.2f, -0.9f, 0.3f}},
    };
    for (const auto& c : cases)
    {
        Vector3f u = c[0], v = c[1];
        // Both vectors are changed in place, and the promise holds for degenerate input too: two
        // unit vectors at right angles come out even when u is zero or v is parallel to u.
        OrthoNormalize(u, v);
        EXPECT_NEAR(Magnitude(u), 1.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(v), 1.0f, 1e-6f);
        EXPECT_NEAR(Dot(u, v), 0.0f, 1e-6f);
    }
    Vector3f u(0, 0, 0), v(1, 1, 0);
    OrthoNormalize(u, v);
    EXPECT_EQ(u, Vector3f(1, 0, 0));
    // With u replaced by (1, 0, 0), removing its share from v = (1, 1, 0) leaves (0, 1, 0), which
    // is already of unit length.
    ExpectVectorNear(v, Vector3f(0, 1, 0), 0.0f);

    // Both branches of the fast perpendicular.
    EXPECT_EQ(OrthoNormalVectorFast(Vector3f(0, 0, 1)), Vector3f(0, -1, 0));
    EXPECT_EQ(OrthoNormalVectorFast(Vector3f(1, 0, 0)), Vector3f(0, 1, 0));
    // n has a squared length of 0.89, so this also shows that the perpendicular gets unit length
    // without a unit input.
    const Vector3f n(0.3f, 0.4f, -0.8f);
    EXPECT_NEAR(Dot(OrthoNormalVectorFast(n), n), 0.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(OrthoNormalVectorFast(n)), 1.0f, 1e-6f);
}

TEST(VectorUtility, NormalizeRobust)
{
    struct Case
    {
        Vector3f in;
        Vector3f expected;
        // The factor that turns the input into the result: (3, 4, 0) has length 5, so it is 0.2. A
        // factor of 0 marks input too short to normalize, for which the fixed direction (0, 1, 0)
        // is returned.
        float expectedInvLength;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {{0.000001f, 0, 0}, {0, 1, 0}, 0.0f},
        {{0, 0, 0}, {0, 1, 0}, 0.0f},
        {{3, 4, 0}, {0.6f, 0.8f, 0}, 0.2f},
        {{0, -5, 0}, {0, -1, 0}, 0.2f},
        {{0, 0, -2}, {0, 0, -1}, 0.5f},
        {{1e30f, -1e30f, 0.000009f}, {h, -h, 0}, h * 1e-30f}, // no overflow; tiny z counts as 0
        {{2e-5f, 2e-5f, 0}, {h, h, 0}, h / 2e-5f},          // no underflow
        {{-2, 2, 1}, {-2.0f / 3, 2.0f / 3, 1.0f / 3}, 1.0f / 3},
    };
    for (const Case& c : cases)
    {
        float invLength = -1.0f;
        const Vector3f r = NormalizeRobust(c.in, invLength);
        SCOPED_TRACE(testing::Message() << c.in.x << " " << c.in.y << " " << c.in.z);
        ExpectVectorNear(r, c.expected, 1e-6f);
        // The tolerance is relative because the factors run from about 7e-31 to about 35000. For
        // an expected 0 it becomes 0 as well, so the marker has to be exact.
        EXPECT_NEAR(invLength, c.expectedInvLength, std::fabs(c.expectedInvLength) * 1e-6f);
    }
}

// ---- half floats ----

TEST(HalfFloat, FloatToHalfTruncates)
{
    // Copies the bits directly, since a particular NaN pattern cannot be written as an ordinary
    // float literal.
    auto fromBits = [](uint32_t bits) {
        float f;
        std::memcpy(&f, &bits, sizeof(f));
        return f;
    };
    struct Case
    {
        float in;
        // Bits of the half: sign, five exponent bits, ten mantissa bits. Denormals count in steps
        // of 2^-24, so 2^-15 is 512 steps or 0x0200, and -2^-20 is 16 steps plus the sign bit,
        // 0x8010.
        uint16_t expected;
    };
    const Case cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.5f, 0x3800},
        {1.0f + 1.0f / 1024, 0x3C01},
        {1.0f + 1.0f / 2048 + 1.0f / 4096, 0x3C00}, // truncated, not rounded
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},
        {65536.0f, 0x7C00},                         // overflow to infinity
        {-1e10f, 0xFC00},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {fromBits(0x7FC00000), 0x7E00},             // NaN keeps its mantissa
        {fromBits(0x7F802000), 0x7C01},             // a signalling NaN stays a NaN
        {std::ldexp(1.0f, -14), 0x0400},            // smallest normal half
        {std::ldexp(1.0f, -15), 0x0200},            // half denormals
        {std::ldexp(1.5f, -15), 0x0300},
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.99f, -25), 0x0000},           // below the smallest denormal
        {std::ldexp(1.0f, -130), 0x0000},           // float denormal
        {-std::ldexp(1.0f, -20), 0x8010},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(c.in), c.expected) << std::hexfloat << c.in;

    // The table covers every exponent.
    const HalfConversionTables& t = GetHalfConversionTables();
    // Comparing addresses shows that repeated calls hand out the same table.
    EXPECT_EQ(&t, &GetHalfConversionTables());
    // A shift of 24 pushes out the whole 23-bit mantissa, so zeros and float denormals end as
    // zero. A shift of 13 keeps the top ten bits, which is what lets NaNs survive at exponent 255.
    EXPECT_EQ(t.shift[0], 24);
    EXPECT_EQ(t.base[127], 0x3C00);
    EXPECT_EQ(t.shift[255], 13);
}

// ---- box helpers ----

TEST(BoxHelpers, SegmentBounds)
{
    DynamicArray<SegmentRecord> segments;
    // An empty list yields an inside-out box, with its minimum at plus infinity and its maximum at
    // minus infinity, so the first point merged in replaces both.
    const MinMaxAABB empty = ComputeSegmentListBounds(segments);
    EXPECT_EQ(empty.m_Min, Vector3f(HUGE_VALF, HUGE_VALF, HUGE_VALF));
    EXPECT_EQ(empty.m_Max, Vector3f(-HUGE_VALF, -HUGE_VALF, -HUGE_VALF));

    segments.push_back(SegmentRecord{7, {1, 5, -2}, {-3, 0, 4}});
    MinMaxAABB box = ComputeSegmentListBounds(segments);
    EXPECT_EQ(box.m_Min, Vector3f(-3, 0, -2));
    EXPECT_EQ(box.m_Max, Vector3f(1, 5, 4));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN coordinates are skipped one by one, not point by point: the 6, 2 and -5 beside them
    // still widen the box, and the minimum y stays 0.
    segments.push_back(SegmentRecord{0, {nan, 6, nan}, {2, nan, -5}});
    box = ComputeSegmentListBounds(segments);
    EXPECT_EQ(box.m_Min, Vector3f(-3, 0, -5));
    EXPECT_EQ(box.m_Max, Vector3f(2, 6, 4));
}

TEST(BoxHelpers, SegmentAgainstBoxes)
{
    const SegmentRecord segment{0, {0, 0, 0}, {2, 0, 0}};
    // Boxes are given as center and half size, so this one spans x from 2 to 4 and meets the
    // segment's end at exactly 2. Contact counts as an intersection; the next box starts at 2.5
    // and misses.
    const AABB touching({3, 0, 0}, {1, 1, 1});
    const AABB apart({3.5f, 0, 0}, {1, 1, 1});
    const AABB offAxis({1, 0, 2.5f}, {1, 1, 1});
    EXPECT_TRUE(SegmentBoundsIntersectAny(segment, &touching, 1));
    EXPECT_FALSE(SegmentBoundsIntersectAny(segment, &apart, 1));
    EXPECT_FALSE(SegmentBoundsIntersectAny(segment, &offAxis, 1));
    EXPECT_FALSE(SegmentBoundsIntersectAny(segment, &touching, 0));

    // The hit is placed last, so a count of 3 must look past two misses, while a count of 2 must
    // stop before reaching it.
    const AABB several[] = {apart, offAxis, touching};
    EXPECT_TRUE(SegmentBoundsIntersectAny(segment, several, 3));
    EXPECT_FALSE(SegmentBoundsIntersectAny(segment, several, 2));

    // A segment running backwards spans the same box.
    const SegmentRecord reversed{0, {2, 0, 0}, {0, 0, 0}};
    EXPECT_TRUE(SegmentBoundsIntersectAny(reversed, &touching, 1));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(IntersectAABBAABB(touching, touching));
    // A NaN in either the center or the half size must count as no overlap.
    EXPECT_FALSE(IntersectAABBAABB(AABB({0, nan, 0}, {1, 1, 1}), AABB({0, 0, 0}, {1, 1, 1})));
    EXPECT_FALSE(IntersectAABBAABB(AABB({0, 0, 0}, {1, 1, nan}), AABB({0, 0, 0}, {1, 1, 1})));
}

// ---- serialized names ----

namespace
{
// Stands in for a serializer: the Transfer templates of the math types call back once per field,
// and the names and values are stored in the order they arrive.
struct NameRecorder
{
    std::vector<std::string> names;
    std::vector<float> values;
    void Transfer(float& value, const char* name)
    {
        names.push_back(name);
        values.push_back(value);
    }
};
} // namespace

TEST(MathTypes, TransferNamesFieldsInStorageOrder)
{
    Matrix4x4f m;
    // Each element holds its own index, so the recorded values reveal the order in which storage
    // is visited.
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    NameRecorder r;
    m.Transfer(r);
    // Stops the test on a wrong count, since the lines below index into the lists.
    ASSERT_EQ(r.names.size(), 16u);
    EXPECT_EQ(r.names[0], "e00");
    // The second name is e10, not e01: the digits are row and column, and the elements run down
    // each column first. These names are part of the serialized form, so renaming or reordering
    // them affects stored data.
    EXPECT_EQ(r.names[1], "e10");
    EXPECT_EQ(r.names[4], "e01");
    EXPECT_EQ(r.names[14], "e23");
    EXPECT_EQ(r.names[15], "e33");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r.values[i], float(i));
    EXPECT_STREQ(Matrix4x4f::GetTypeString(), "Matrix4x4f");

    NameRecorder rq;
    Quaternionf q(1, 2, 3, 4);
    q.Transfer(rq);
    EXPECT_EQ(rq.names, (std::vector<std::string>{"x", "y", "z", "w"}));
    EXPECT_EQ(rq.values, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_STREQ(Quaternionf::GetTypeString(), "Quaternionf");

    NameRecorder rv;
    Vector3f v(5, 6, 7);
    v.Transfer(rv);
    EXPECT_EQ(rv.names, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_STREQ(Vector3f::GetTypeString(), "Vector3f");
    EXPECT_STREQ(Vector2f::GetTypeString(), "Vector2f");
    EXPECT_STREQ(Vector4f::GetTypeString(), "Vector4f");
}
