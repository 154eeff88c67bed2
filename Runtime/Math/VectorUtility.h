#pragma once

struct Vector3f;

// Makes u unit length and v unit length and perpendicular to u (Gram-Schmidt); degenerate inputs get fixed axes.
void OrthoNormalize(Vector3f& u, Vector3f& v);
// A unit vector perpendicular to n (n need not be unit length, but must not be zero).
Vector3f OrthoNormalVectorFast(const Vector3f& n);
// v normalized without overflow or loss for tiny or huge components; (0, 1, 0) with inverse length 0 for a
// vector whose components are all below 0.00001. invLength receives 1 / |v|.
Vector3f NormalizeRobust(const Vector3f& v, float& invLength);
