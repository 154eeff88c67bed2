#pragma once

#include <cstddef>
#include <cstdint>

class Matrix4x4f;

// Vector kernels: the inner loops of matrix math, skinning and dynamic batching, in two forms of the same
// code: on SSE2 registers (the "SSE2" names; every x86_64 processor has SSE2, and a build without it runs
// the scalar code under these names) and in plain scalar form (the "Scalar" names, the reference the
// SSE2 forms are checked against).
//
// Rules shared by every kernel: matrices are column-major (M * (x, y, z, 1) = c0 x + c1 y + c2 z + c3);
// loops take one element at a time while the source pointer is below the end pointer (an empty range
// does nothing); nothing is read past the last element of an input and nothing is written past the last
// element of the output. Inputs need no particular alignment; skinning may run in place.
//
// Bone influence records, one per vertex:
//   1 bone:  int32 index                                             (4 bytes)
//   2 bones: float weight0, weight1, int32 index0, index1              (16 bytes)
//   4 bones: float weight0 .. weight3, int32 index0 .. index3          (32 bytes)
// The blended matrix is sum(weight_k * bones[index_k]); weights are not normalized.
// Skinning vertex layouts (source and destination alike, packed): position (3 floats); position and normal
// (6 floats); position, normal and tangent (10 floats, the tangent's w copied).

// Copies 16 floats.
void CopyMatrix4x4SSE2(const Matrix4x4f* source, Matrix4x4f* destination);
// destination = transpose of source.
void TransposeMatrix4x4SSE2(const Matrix4x4f* source, Matrix4x4f* destination);
// out = a * b.
void MultiplyMatrices4x4SSE2(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i] * b[i] for i < count.
void MultiplyMatrixArray4x4SSE2(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
// out[i] = base * (a[i] * b[i]) for i < count (the bone matrices of a skinned mesh).
void MultiplyMatrixArrayWithBase4x4SSE2(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                        Matrix4x4f* out, size_t count);

// Skins the vertices in [sourceStart, sourceEnd) into destination with 1, 2 or 4 bones per vertex.
void SkinVertices1BonePosSSE2(const Matrix4x4f* bones, const float* sourceStart, const float* sourceEnd,
                              const void* influences, float* destination);
void SkinVertices1BonePosNormalSSE2(const Matrix4x4f* bones, const float* sourceStart, const float* sourceEnd,
                                    const void* influences, float* destination);
void SkinVertices1BonePosNormalTangentSSE2(const Matrix4x4f* bones, const float* sourceStart, const float* sourceEnd,
                                           const void* influences, float* destination);
void SkinVertices2BonesPosSSE2(const Matrix4x4f* bones, const float* sourceStart, const float* sourceEnd,
                               const void* influences, float* destination);
void SkinVertices2BonesPosNormalSSE2(const Matrix4x4f* bones, const float* sourceStart, const float* sourceEnd,
                                     const void* influences, float* destination);
void SkinVertices2BonesPosNormalTangentSSE2(const Matrix4x4f* bones, const float* sourceStart, const float* sourceEnd,
                                            const void* influences, float* destination);
void SkinVertices4BonesPosSSE2(const Matrix4x4f* bones, const float* sourceStart, const float* sourceEnd,
                               const void* influences, float* destination);
void SkinVertices4BonesPosNormalSSE2(const Matrix4x4f* bones, const float* sourceStart, const float* sourceEnd,
                                     const void* influences, float* destination);
void SkinVertices4BonesPosNormalTangentSSE2(const Matrix4x4f* bones, const float* sourceStart, const float* sourceEnd,
                                            const void* influences, float* destination);

// Vertex-stream transform of dynamic batching. Reads, stride bytes apart, positions from positionStart to
// positionEnd (group 1 and 2: a normal right after each position), the copied bytes from copySource and
// (group 2) a four-float tangent from tangentSource; writes packed per vertex:
//   group 0: M * position, copied bytes
//   group 1: M * position, M3 * normal, copied bytes
//   group 2: M * position, M3 * normal, copied bytes, (M3 * tangent.xyz, tangent.w)
// M3 is the upper 3x3 of the matrix; normals and tangents are not renormalized.
typedef void (*TransformVertexStreamFunction)(const void* positionStart, const void* positionEnd,
                                              const void* copySource, const Matrix4x4f* matrix, void* destination,
                                              size_t stride, const void* tangentSource);
// The eighteen kernels, index 6 * group + copied bytes / 4 (copied bytes 0, 4, .. 20).
extern const TransformVertexStreamFunction TransformVertexStreamSSE2[18];
// The kernel for a group (0..2) and copied byte count, or null when there is none.
TransformVertexStreamFunction GetTransformVertexStreamKernel(int group, int copiedBytes);

// Quad-vertex transforms. The source is packed (x, y, z, u, v), 20 bytes a vertex; each writes per vertex
// M * position, then (normal forms) normal = -(matrix column 2), then color, uv and (tangent form)
// tangent = (matrix column 0 xyz, -1): 24, 36 or 52 bytes.
void TransformPosUVVerticesSSE2(const void* sourceStart, const void* sourceEnd, const Matrix4x4f* matrix,
                                void* destination, uint32_t color);
void TransformPosUVVerticesNormalSSE2(const void* sourceStart, const void* sourceEnd, const Matrix4x4f* matrix,
                                      void* destination, uint32_t color);
void TransformPosUVVerticesNormalTangentSSE2(const void* sourceStart, const void* sourceEnd, const Matrix4x4f* matrix,
                                             void* destination, uint32_t color);
// Runs the tangent form when both normal and tangent are wanted, the normal form for a normal only, else the plain form.
void TransformPosUVVertices(const void* source, size_t sourceBytes, const Matrix4x4f* matrix, void* destination,
                            uint32_t color, bool wantNormal, bool wantTangent);

// The same kernels in plain scalar code.
void CopyMatrix4x4Scalar(const Matrix4x4f* source, Matrix4x4f* destination);
void TransposeMatrix4x4Scalar(const Matrix4x4f* source, Matrix4x4f* destination);
void MultiplyMatrices4x4Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
void MultiplyMatrixArray4x4Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
void MultiplyMatrixArrayWithBase4x4Scalar(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                        Matrix4x4f* out, size_t count);
void SkinVertices1BonePosScalar(const Matrix4x4f*, const float*, const float*, const void*, float*);
void SkinVertices1BonePosNormalScalar(const Matrix4x4f*, const float*, const float*, const void*, float*);
void SkinVertices1BonePosNormalTangentScalar(const Matrix4x4f*, const float*, const float*, const void*, float*);
void SkinVertices2BonesPosScalar(const Matrix4x4f*, const float*, const float*, const void*, float*);
void SkinVertices2BonesPosNormalScalar(const Matrix4x4f*, const float*, const float*, const void*, float*);
void SkinVertices2BonesPosNormalTangentScalar(const Matrix4x4f*, const float*, const float*, const void*, float*);
void SkinVertices4BonesPosScalar(const Matrix4x4f*, const float*, const float*, const void*, float*);
void SkinVertices4BonesPosNormalScalar(const Matrix4x4f*, const float*, const float*, const void*, float*);
void SkinVertices4BonesPosNormalTangentScalar(const Matrix4x4f*, const float*, const float*, const void*, float*);
extern const TransformVertexStreamFunction TransformVertexStreamScalar[18];
void TransformPosUVVerticesScalar(const void*, const void*, const Matrix4x4f*, void*, uint32_t);
void TransformPosUVVerticesNormalScalar(const void*, const void*, const Matrix4x4f*, void*, uint32_t);
void TransformPosUVVerticesNormalTangentScalar(const void*, const void*, const Matrix4x4f*, void*, uint32_t);
