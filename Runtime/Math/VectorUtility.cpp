/*
 * Builds unit and perpendicular vectors, with fixed fallbacks for input too short to normalize.
 * OrthoNormalize settles u first, removes u's share from v, and turns to OrthoNormalVectorFast
 * when nothing usable of v is left.
 */
#include "Runtime/Math/VectorUtility.h"

#include <cmath>

#include "Runtime/Math/Vector3.h"

void OrthoNormalize(Vector3f& u, Vector3f& v)
{
    const float kMinLength = 0.00001f;
    const float uLength = Magnitude(u);
    u = uLength > kMinLength ? u / uLength : Vector3f(1.0f, 0.0f, 0.0f);

    v -= u * Dot(u, v);
    const float vLength = Magnitude(v);
    if (vLength < kMinLength)
        v = OrthoNormalVectorFast(u);
    else
        v = v / vLength;
}

Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    // For a unit n, the larger-z branch has y*y + z*z above 0.5 and the other has x*x + y*y of at
    // least 0.5, so neither root comes near zero.
    const float kOneOverSqrt2 = 0.70710677f;
    if (std::fabs(n.z) > kOneOverSqrt2)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

Vector3f NormalizeRobust(const Vector3f& v, float& invLength)
{
    const float kTiny = 0.00001f;
    float c[3];
    float magnitude[3];
    for (int i = 0; i < 3; ++i)
    {
        magnitude[i] = std::fabs(v[i]);
        c[i] = magnitude[i] < kTiny ? 0.0f : v[i];
        if (c[i] == 0.0f)
            magnitude[i] = 0.0f;
    }

    // Ties go to the earlier axis.
    int largest = 0;
    if (magnitude[1] > magnitude[largest])
        largest = 1;
    if (magnitude[2] > magnitude[largest])
        largest = 2;

    const float divisor = magnitude[largest];
    // The negated test also sends a NaN x here.
    if (!(divisor > 0.0f))
    {
        invLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    // Ratios to the largest component stay within -1..1, so their squares cannot overflow. For (3,
    // 0, 4): ra 0.75, rb 0, k 0.8, result (0.6, 0, 0.8), invLength 0.2.
    const int a = (largest + 1) % 3;
    const int b = (largest + 2) % 3;
    const float ra = c[a] / divisor;
    const float rb = c[b] / divisor;
    const float k = float(1.0 / std::sqrt(double(ra) * ra + double(rb) * rb + 1.0));

    Vector3f result;
    result[largest] = c[largest] < 0.0f ? -k : k;
    result[a] = ra * k;
    result[b] = rb * k;
    invLength = k / divisor;
    return result;
}
