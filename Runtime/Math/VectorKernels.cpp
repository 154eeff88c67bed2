/*
 * Multiplies, copies and transposes 4x4 matrices, skins vertices with one, two or four bones, and
 * transforms vertex streams into packed output. Matrices are handled as four columns, so a
 * transformed point is a sum of columns scaled by its coordinates. Skinning first blends the bone
 * matrices of a vertex and then applies the result to its position, normal and tangent. Template
 * parameters fix the vertex layout at compile time, a macro turns the templates into named
 * functions, and two functions at the end pick a variant at run time. The kernels keep no state
 * between calls, and callers must supply large enough buffers.
 */
#include "Runtime/Math/VectorKernels.h"

#include <cstring>

#include "Runtime/Math/Matrix4x4.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Every kernel is written once against a four-float "Ops" interface and instantiated twice: with SSE2
// registers and with a plain struct of four floats. Each element's inputs are read before any of its
// outputs are written, which keeps in-place skinning correct. A three-float result is written with a
// four-float store only when the spare float lands on a slot of the same vertex that is written later;
// the last value of a vertex is always stored at its exact size, so nothing lands past the output.

static_assert(sizeof(Matrix4x4f) == 64, "bone matrix i starts at byte 64 i");

namespace
{

// Plain C++ form of the Ops interface. It has to offer the same members as the SSE2 form, because
// the kernels reach both through the template parameter alone.
struct ScalarOps
{
    // The lanes must stay in this order with nothing between them, since SplatLane finds a lane by
    // counting floats from x.
    struct V
    {
        float x, y, z, w;
    };

    static V Load4(const float* p) { return V{p[0], p[1], p[2], p[3]}; }
    static void Store4(float* p, V v)
    {
        p[0] = v.x;
        p[1] = v.y;
        p[2] = v.z;
        p[3] = v.w;
    }
    // Leaves p[3] untouched, which the kernels rely on when a three-float value ends a vertex.
    static void Store3(float* p, V v)
    {
        p[0] = v.x;
        p[1] = v.y;
        p[2] = v.z;
    }
    static V Splat(float f) { return V{f, f, f, f}; }
    template<int Lane>
    static V SplatLane(V v)
    {
        const float f = (&v.x)[Lane];
        return V{f, f, f, f};
    }
    static V Add(V a, V b) { return V{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
    static V Mul(V a, V b) { return V{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
    static V MulAdd(V a, V b, V c) { return Add(Mul(a, b), c); }
    static V Negate(V v) { return V{-v.x, -v.y, -v.z, -v.w}; }
    // Replaces the fourth lane. Tangents need this because the matrix transform fills that lane
    // from the fourth matrix row, while their own fourth float has to pass through unchanged.
    static V WithW(V v, float w) { return V{v.x, v.y, v.z, w}; }
    static void Transpose(V& a, V& b, V& c, V& d)
    {
        // The arguments are both input and output, so all four new rows are built before the first
        // one is assigned.
        V ra{a.x, b.x, c.x, d.x}, rb{a.y, b.y, c.y, d.y}, rc{a.z, b.z, c.z, d.z}, rd{a.w, b.w, c.w, d.w};
        a = ra;
        b = rb;
        c = rc;
        d = rd;
    }
    // Does nothing, but must exist so that the shared kernels compile with this type.
    template<int Distance>
    static void Prefetch(const void*) {}
};

#if defined(__SSE2__)
struct SseOps
{
    typedef __m128 V;

    // Unaligned loads and stores are needed because the kernels address floats at offsets such as
    // 12 bytes into a vertex, which are not multiples of 16.
    static V Load4(const float* p) { return _mm_loadu_ps(p); }
    static void Store4(float* p, V v) { _mm_storeu_ps(p, v); }
    static void Store3(float* p, V v)
    {
        // Writes x and y as one 8-byte half, then moves z down to the lowest lane and writes it
        // alone, for exactly 12 bytes.
        _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
        _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
    }
    static V Splat(float f) { return _mm_set1_ps(f); }
    template<int Lane>
    static V SplatLane(V v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(Lane, Lane, Lane, Lane)); }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    // A separate multiply and add, since SSE2 has no fused instruction for it.
    static V MulAdd(V a, V b, V c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
    // -0.0f has just the sign bit set, so the XOR flips the sign of each lane and leaves the other
    // bits alone.
    static V Negate(V v) { return _mm_xor_ps(v, _mm_set1_ps(-0.0f)); }
    static V WithW(V v, float w)
    {
        const V zw = _mm_movehl_ps(_mm_set1_ps(w), v); // v.z, v.w, w, w
        // Takes x and y from v, then lanes 0 and 2 of zw, which are v.z and w.
        return _mm_shuffle_ps(v, zw, _MM_SHUFFLE(2, 0, 1, 0));
    }
    static void Transpose(V& a, V& b, V& c, V& d) { _MM_TRANSPOSE4_PS(a, b, c, d); }
    // A prefetch never faults, so it may point past the end of the data.
    template<int Distance>
    static void Prefetch(const void* p)
    {
        // The distance is added to an integer because pointer arithmetic beyond the end of an
        // array is undefined, even if the address is not read.
        _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + Distance), _MM_HINT_T0);
    }
};
typedef SseOps BestOps;
#else
typedef ScalarOps BestOps;
#endif

// Both distances are in bytes ahead of the current vertex. With 24-byte vertices, 256 bytes is a
// little over ten vertices. They affect speed, not results.
const int kSkinPrefetch = 256;
const int kStreamPrefetch = 512;

// A 4x4 matrix held as four column registers. Kernels load into this form, compute, and store
// back, which is what makes aliased operands workable.
template<class Ops>
struct Columns
{
    typename Ops::V c0, c1, c2, c3;
};

// Column i starts at float 4 * i, so m[12] to m[14] hold the translation that TransformPoint adds.
template<class Ops>
inline Columns<Ops> LoadColumns(const float* m)
{
    return Columns<Ops>{Ops::Load4(m), Ops::Load4(m + 4), Ops::Load4(m + 8), Ops::Load4(m + 12)};
}

template<class Ops>
inline void StoreColumns(float* m, const Columns<Ops>& c)
{
    Ops::Store4(m, c.c0);
    Ops::Store4(m + 4, c.c1);
    Ops::Store4(m + 8, c.c2);
    Ops::Store4(m + 12, c.c3);
}

// a * column: c0(a) * col.x + c1(a) * col.y + c2(a) * col.z + c3(a) * col.w.
template<class Ops>
inline typename Ops::V MultiplyColumn(const Columns<Ops>& a, typename Ops::V column)
{
    // The first term is a bare multiply, so r needs no zero to start from.
    typename Ops::V r = Ops::Mul(a.c0, Ops::template SplatLane<0>(column));
    r = Ops::MulAdd(a.c1, Ops::template SplatLane<1>(column), r);
    r = Ops::MulAdd(a.c2, Ops::template SplatLane<2>(column), r);
    return Ops::MulAdd(a.c3, Ops::template SplatLane<3>(column), r);
}

// Column j of the product is a applied to column j of b. The result therefore applies b first and
// a second, and swapping the operands changes it.
template<class Ops>
inline Columns<Ops> Multiply(const Columns<Ops>& a, const Columns<Ops>& b)
{
    return Columns<Ops>{MultiplyColumn(a, b.c0), MultiplyColumn(a, b.c1), MultiplyColumn(a, b.c2),
                        MultiplyColumn(a, b.c3)};
}

// Upper 3x3 * (x, y, z).
template<class Ops>
inline typename Ops::V TransformVector(const Columns<Ops>& m, float x, float y, float z)
{
    // c3 is left out, so translation does not move directions. The fourth lane ends up with a sum
    // from the fourth matrix row, which callers overwrite or do not store.
    typename Ops::V r = Ops::Mul(m.c0, Ops::Splat(x));
    r = Ops::MulAdd(m.c1, Ops::Splat(y), r);
    return Ops::MulAdd(m.c2, Ops::Splat(z), r);
}

// M * (x, y, z, 1).
template<class Ops>
inline typename Ops::V TransformPoint(const Columns<Ops>& m, float x, float y, float z)
{
    // Starting from c3 stands for the implied w of 1 and saves a multiply. Nothing divides by the
    // fourth lane, so the matrix is taken to be affine. With identity axes and a translation of
    // (5, 0, 0), the point (1, 2, 3) becomes (6, 2, 3).
    typename Ops::V r = Ops::MulAdd(m.c0, Ops::Splat(x), m.c3);
    r = Ops::MulAdd(m.c1, Ops::Splat(y), r);
    return Ops::MulAdd(m.c2, Ops::Splat(z), r);
}

// Adds one weighted bone matrix to a running sum. sum must already hold a value, so ScaledColumns
// supplies the first term and this adds the rest.
template<class Ops>
inline void AccumulateWeighted(Columns<Ops>& sum, const float* m, float weight)
{
    const typename Ops::V w = Ops::Splat(weight);
    sum.c0 = Ops::MulAdd(Ops::Load4(m), w, sum.c0);
    sum.c1 = Ops::MulAdd(Ops::Load4(m + 4), w, sum.c1);
    sum.c2 = Ops::MulAdd(Ops::Load4(m + 8), w, sum.c2);
    sum.c3 = Ops::MulAdd(Ops::Load4(m + 12), w, sum.c3);
}

// Forms the first term of a blend directly, which avoids clearing a matrix and adding to it.
template<class Ops>
inline Columns<Ops> ScaledColumns(const float* m, float weight)
{
    const typename Ops::V w = Ops::Splat(weight);
    return Columns<Ops>{Ops::Mul(Ops::Load4(m), w), Ops::Mul(Ops::Load4(m + 4), w), Ops::Mul(Ops::Load4(m + 8), w),
                        Ops::Mul(Ops::Load4(m + 12), w)};
}

// ---- matrix kernels ----

template<class Ops>
void CopyMatrix(const Matrix4x4f* source, Matrix4x4f* destination)
{
    // The whole source is loaded before the first store, so the two matrices may overlap.
    StoreColumns<Ops>(destination->m_Data, LoadColumns<Ops>(source->m_Data));
}

template<class Ops>
void TransposeMatrix(const Matrix4x4f* source, Matrix4x4f* destination)
{
    Columns<Ops> c = LoadColumns<Ops>(source->m_Data);
    // Works on the loaded copy, so source and destination may be the same matrix.
    Ops::Transpose(c.c0, c.c1, c.c2, c.c3);
    StoreColumns<Ops>(destination->m_Data, c);
}

template<class Ops>
void MultiplyMatrices(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    // Both operands are fully loaded before the first store, so out may alias either.
    const Columns<Ops> ca = LoadColumns<Ops>(a->m_Data);
    const Columns<Ops> cb = LoadColumns<Ops>(b->m_Data);
    StoreColumns<Ops>(out->m_Data, Multiply(ca, cb));
}

template<class Ops>
void MultiplyMatrixArray(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    // Aliasing holds element by element: out may equal a or b. A shifted overlap such as out == a
    // + 1 would not work, because the first store would replace a[1] before it is read.
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices<Ops>(a + i, b + i, out + i);
}

template<class Ops>
void MultiplyMatrixArrayWithBase(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                 size_t count)
{
    // Loaded once before the loop, so writing to out cannot change the base used for later
    // elements.
    const Columns<Ops> cbase = LoadColumns<Ops>(base->m_Data);
    for (size_t i = 0; i < count; ++i)
    {
        // Each result is base * (a[i] * b[i]): b is applied first, then a, then base. Both inputs
        // are loaded before the store, so out may equal a or b here too.
        const Columns<Ops> ab = Multiply(LoadColumns<Ops>(a[i].m_Data), LoadColumns<Ops>(b[i].m_Data));
        StoreColumns<Ops>(out[i].m_Data, Multiply(cbase, ab));
    }
}

// ---- skinning ----

struct Influence2
{
    // The weights come first and the indices follow, 16 bytes in all. Records are copied into this
    // struct byte for byte, so its order and size are the data format and must agree with
    // kRecordBytes in SkinVertices.
    float weight[2];
    int32_t index[2];
};
struct Influence4
{
    // The same arrangement for four bones: 16 bytes of weights, then 16 bytes of indices.
    float weight[4];
    int32_t index[4];
};

// Builds the one matrix that a vertex is transformed with. Blending matrices rather than
// transformed results means that the blend is done once, however many channels the vertex has.
// Bone indices are used as they come, so they must lie within the bones array.
template<class Ops, int Bones>
inline Columns<Ops> BlendedBoneMatrix(const Matrix4x4f* bones, const unsigned char* record)
{
    if constexpr (Bones == 1)
    {
        int32_t index;
        // Copying the bytes out avoids any alignment demand on the influence data.
        std::memcpy(&index, record, sizeof(index));
        // A one-bone record is just an index with no weight, so the bone matrix is used at full
        // strength.
        return LoadColumns<Ops>(bones[index].m_Data);
    }
    else if constexpr (Bones == 2)
    {
        Influence2 inf;
        std::memcpy(&inf, record, sizeof(inf));
        // Weights are applied as given and not rescaled, so they should add up to 1. With weights
        // 0.75 and 0.25 and x translations of 4 and 8, the blended translation is 3 + 2 = 5.
        Columns<Ops> m = ScaledColumns<Ops>(bones[inf.index[0]].m_Data, inf.weight[0]);
        AccumulateWeighted<Ops>(m, bones[inf.index[1]].m_Data, inf.weight[1]);
        return m;
    }
    else
    {
        Influence4 inf;
        std::memcpy(&inf, record, sizeof(inf));
        // All four bones are read whatever their weights, so an unused slot needs a valid index as
        // well as a weight of 0.
        Columns<Ops> m = ScaledColumns<Ops>(bones[inf.index[0]].m_Data, inf.weight[0]);
        AccumulateWeighted<Ops>(m, bones[inf.index[1]].m_Data, inf.weight[1]);
        AccumulateWeighted<Ops>(m, bones[inf.index[2]].m_Data, inf.weight[2]);
        AccumulateWeighted<Ops>(m, bones[inf.index[3]].m_Data, inf.weight[3]);
        return m;
    }
}

// Channels: 1 position, 2 position and normal, 3 position, normal and tangent.
template<class Ops, int Bones, int Channels>
void SkinVertices(const Matrix4x4f* bones, const float* sourceStart, const float* sourceEnd, const void* influences,
                  float* destination)
{
    // Floats per vertex: 3 for the position, 3 more for the normal and 4 more for the tangent.
    // Source and destination share this layout, so one index serves both.
    constexpr size_t kFloats = Channels == 1 ? 3 : Channels == 2 ? 6 : 10;
    constexpr size_t kRecordBytes = Bones == 1 ? 4 : Bones == 2 ? 16 : 32;
    // An empty or reversed range writes nothing. Without this check, a negative difference would
    // turn into a huge unsigned count below.
    if (sourceEnd <= sourceStart)
        return;
    const size_t floats = size_t(sourceEnd - sourceStart);
    const unsigned char* record = static_cast<const unsigned char*>(influences);

    // The range should cover whole vertices, because a partial one at the end would still be
    // processed in full. With position and normal, 12 floats make two passes, at i = 0 and i = 6,
    // and the influence record moves on by one each time.
    for (size_t i = 0; i < floats; i += kFloats, record += kRecordBytes)
    {
        const float* src = sourceStart + i;
        float* dst = destination + i;
        Ops::template Prefetch<kSkinPrefetch>(src);
        const Columns<Ops> m = BlendedBoneMatrix<Ops, Bones>(bones, record);

        const typename Ops::V p = TransformPoint(m, src[0], src[1], src[2]);
        if constexpr (Channels == 1)
        {
            // The position is the last value of this vertex, so a four-float store would run into
            // the next one. In place, that would damage its x before it is read.
            Ops::Store3(dst, p);
        }
        else
        {
            // Computed before the position is stored: in place, that store's fourth float would
            // overwrite src[3]. The normal takes the blended matrix as it is and is not normalized
            // afterwards, so bone scale shows in its length.
            const typename Ops::V n = TransformVector(m, src[3], src[4], src[5]);
            if constexpr (Channels == 2)
            {
                // The spare lane falls on dst[3], the x of the normal, and the next store puts the
                // right value there. The two stores must keep this order.
                Ops::Store4(dst, p);
                Ops::Store3(dst + 3, n);
            }
            else
            {
                // The fourth tangent float is carried over unchanged by the matrix.
                const float tw = src[9];
                const typename Ops::V t = Ops::WithW(TransformVector(m, src[6], src[7], src[8]), tw);
                Ops::Store4(dst, p);
                Ops::Store4(dst + 3, n);
                // Fills floats 6 to 9, which ends exactly at the 10-float vertex boundary. It also
                // replaces the spare lane that the normal left in dst[6].
                Ops::Store4(dst + 6, t);
            }
        }
    }
}

// ---- vertex-stream transforms ----

template<class Ops, int Group, int CopiedBytes>
void TransformVertexStream(const void* positionStart, const void* positionEnd, const void* copySource,
                           const Matrix4x4f* matrix, void* destination, size_t stride, const void* tangentSource)
{
    // Output vertices are packed in the order position, normal, copied bytes, tangent. Group 2
    // with 8 copied bytes takes 12 + 12 + 8 + 16 = 48 bytes.
    constexpr size_t kOutBytes = 12 + (Group >= 1 ? 12 : 0) + CopiedBytes + (Group == 2 ? 16 : 0);
    const unsigned char* start = static_cast<const unsigned char*>(positionStart);
    const unsigned char* end = static_cast<const unsigned char*>(positionEnd);
    // A zero stride has to be turned away here, since the loop below would never advance.
    if (end <= start || stride == 0)
        return;
    const size_t bytes = size_t(end - start);
    const unsigned char* copy = static_cast<const unsigned char*>(copySource);
    const unsigned char* tangent = static_cast<const unsigned char*>(tangentSource);
    unsigned char* out = static_cast<unsigned char*>(destination);
    const Columns<Ops> m = LoadColumns<Ops>(matrix->m_Data);

    // The input moves by the caller's stride and the output by its own packed size. With a stride
    // of 32 and a 96-byte range there are three vertices, at offsets 0, 32 and 64.
    for (size_t offset = 0; offset < bytes; offset += stride, out += kOutBytes)
    {
        const unsigned char* src = start + offset;
        Ops::template Prefetch<kStreamPrefetch>(src);
        float in[6];
        // The normal must directly follow the position in the source. Group 0 reads just 12 bytes,
        // so it does not touch what comes after the position.
        std::memcpy(in, src, Group == 0 ? 12 : 24);
        float* outFloats = reinterpret_cast<float*>(out);

        const typename Ops::V p = TransformPoint(m, in[0], in[1], in[2]);
        if constexpr (Group == 0)
        {
            // When bytes are copied, they start at byte 12 and replace the spare lane. Without
            // them the position ends the vertex and has to be stored at its exact size.
            if constexpr (CopiedBytes > 0)
                Ops::Store4(outFloats, p);
            else
                Ops::Store3(outFloats, p);
        }
        else
        {
            const typename Ops::V n = TransformVector(m, in[3], in[4], in[5]);
            Ops::Store4(outFloats, p);
            // The spare lane of the normal lands on bytes 24 to 27, where either the copied bytes
            // or the tangent is written next. With neither present, the normal ends the vertex.
            if constexpr (Group == 2 || CopiedBytes > 0)
                Ops::Store4(outFloats + 3, n);
            else
                Ops::Store3(outFloats + 3, n);
        }
        const size_t copyOffset = Group == 0 ? 12 : 24;
        // The copy source is stepped by the same stride as the positions. It is read after the
        // stores above, so the output must not overlap it. This copy must also stay after those
        // stores, because it replaces their spare lane.
        if constexpr (CopiedBytes > 0)
            std::memcpy(out + copyOffset, copy + offset, CopiedBytes);
        if constexpr (Group == 2)
        {
            float t[4];
            // The tangent source shares the position stride as well, and its pointer is used for
            // Group 2 alone.
            std::memcpy(t, tangent + offset, sizeof(t));
            const typename Ops::V tv = Ops::WithW(TransformVector(m, t[0], t[1], t[2]), t[3]);
            float stored[4];
            Ops::Store4(stored, tv);
            // The tangent goes after the copied bytes: with 8 of them it starts at byte 24 + 8 =
            // 32.
            std::memcpy(out + copyOffset + CopiedBytes, stored, sizeof(stored));
        }
    }
}

// ---- quad-vertex transforms ----

// Normals: 0 none, 1 normal, 2 normal and tangent.
template<class Ops, int Normals>
void TransformPosUV(const void* sourceStart, const void* sourceEnd, const Matrix4x4f* matrix, void* destination,
                    uint32_t color)
{
    // An input vertex is three position floats followed by two UV floats.
    constexpr size_t kInBytes = 20;
    // The smallest output is 12 bytes of position, 4 of color and 8 of UV. A normal adds 12 and a
    // tangent 16.
    constexpr size_t kOutBytes = Normals == 0 ? 24 : Normals == 1 ? 36 : 52;
    const unsigned char* start = static_cast<const unsigned char*>(sourceStart);
    const unsigned char* end = static_cast<const unsigned char*>(sourceEnd);
    if (end <= start)
        return;
    const size_t bytes = size_t(end - start);
    unsigned char* out = static_cast<unsigned char*>(destination);
    const Columns<Ops> m = LoadColumns<Ops>(matrix->m_Data);
    // The input has no normals, so one is derived for the whole batch: the negated third column is
    // what the matrix makes of (0, 0, -1). It is not normalized, so matrix scale stays in it.
    const typename Ops::V normal = Ops::Negate(m.c2);
    // The first column is what the matrix makes of (1, 0, 0). The fourth float is fixed at -1 for
    // the whole batch.
    const typename Ops::V tangent = Ops::WithW(m.c0, -1.0f);

    for (size_t offset = 0; offset < bytes; offset += kInBytes, out += kOutBytes)
    {
        float in[5];
        std::memcpy(in, start + offset, sizeof(in));
        float* o = reinterpret_cast<float*>(out);
        // Every four-float store below spills into a slot written right after it.
        Ops::Store4(o, TransformPoint(m, in[0], in[1], in[2]));
        size_t at = 12;
        if constexpr (Normals >= 1)
        {
            // Covers bytes 12 to 27. The last four are spare and are replaced by the color, which
            // moves from byte 12 to byte 24 in this layout.
            Ops::Store4(o + 3, normal);
            at = 24;
        }
        // The color must be written after the stores above, as it replaces their spare lane. Its
        // four bytes are copied as they are, and the UV pair follows from in[3] and in[4].
        std::memcpy(out + at, &color, 4);
        std::memcpy(out + at + 4, in + 3, 8);
        if constexpr (Normals == 2)
        {
            float t[4];
            Ops::Store4(t, tangent);
            // Here at is 24, so the tangent fills bytes 36 to 51 and ends the 52-byte vertex.
            std::memcpy(out + at + 12, t, sizeof(t));
        }
    }
}

// Table of stream kernels with six entries per Group, ordered by CopiedBytes in steps of 4.
// GetTransformVertexStreamKernel computes its index from this order, so entries cannot be moved on
// their own.
template<class Ops>
struct StreamTable
{
    static constexpr TransformVertexStreamFunction kEntries[18] = {
        &TransformVertexStream<Ops, 0, 0>,  &TransformVertexStream<Ops, 0, 4>,  &TransformVertexStream<Ops, 0, 8>,
        &TransformVertexStream<Ops, 0, 12>, &TransformVertexStream<Ops, 0, 16>, &TransformVertexStream<Ops, 0, 20>,
        &TransformVertexStream<Ops, 1, 0>,  &TransformVertexStream<Ops, 1, 4>,  &TransformVertexStream<Ops, 1, 8>,
        &TransformVertexStream<Ops, 1, 12>, &TransformVertexStream<Ops, 1, 16>, &TransformVertexStream<Ops, 1, 20>,
        &TransformVertexStream<Ops, 2, 0>,  &TransformVertexStream<Ops, 2, 4>,  &TransformVertexStream<Ops, 2, 8>,
        &TransformVertexStream<Ops, 2, 12>, &TransformVertexStream<Ops, 2, 16>, &TransformVertexStream<Ops, 2, 20>,
    };
};

} // namespace

// The public entry points, once on SSE2 registers (scalar code where SSE2 is absent) and once in scalar form.
#define ZANTH_DEFINE_VECTOR_KERNELS(OPS, SUFFIX)                                                                          \
    void CopyMatrix4x4##SUFFIX(const Matrix4x4f* s, Matrix4x4f* d) { CopyMatrix<OPS>(s, d); }                             \
    void TransposeMatrix4x4##SUFFIX(const Matrix4x4f* s, Matrix4x4f* d) { TransposeMatrix<OPS>(s, d); }                   \
    void MultiplyMatrices4x4##SUFFIX(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)                           \
    {                                                                                                                     \
        MultiplyMatrices<OPS>(a, b, out);                                                                                 \
    }                                                                                                                     \
    void MultiplyMatrixArray4x4##SUFFIX(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)          \
    {                                                                                                                     \
        MultiplyMatrixArray<OPS>(a, b, out, count);                                                                       \
    }                                                                                                                     \
    void MultiplyMatrixArrayWithBase4x4##SUFFIX(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,         \
                                            Matrix4x4f* out, size_t count)                                                \
    {                                                                                                                     \
        MultiplyMatrixArrayWithBase<OPS>(base, a, b, out, count);                                                         \
    }                                                                                                                     \
    void SkinVertices1BonePos##SUFFIX(const Matrix4x4f* m, const float* s, const float* e, const void* i, float* d)       \
    {                                                                                                                     \
        SkinVertices<OPS, 1, 1>(m, s, e, i, d);                                                                           \
    }                                                                                                                     \
    void SkinVertices1BonePosNormal##SUFFIX(const Matrix4x4f* m, const float* s, const float* e, const void* i, float* d) \
    {                                                                                                                     \
        SkinVertices<OPS, 1, 2>(m, s, e, i, d);                                                                           \
    }                                                                                                                     \
    void SkinVertices1BonePosNormalTangent##SUFFIX(const Matrix4x4f* m, const float* s, const float* e, const void* i,    \
                                               float* d)                                                                  \
    {                                                                                                                     \
        SkinVertices<OPS, 1, 3>(m, s, e, i, d);                                                                           \
    }                                                                                                                     \
    void SkinVertices2BonesPos##SUFFIX(const Matrix4x4f* m, const float* s, const float* e, const void* i, float* d)      \
    {                                                                                                                     \
        SkinVertices<OPS, 2, 1>(m, s, e, i, d);                                                                           \
    }                                                                                                                     \
    void SkinVertices2BonesPosNormal##SUFFIX(const Matrix4x4f* m, const float* s, const float* e, const void* i,          \
                                         float* d)                                                                        \
    {                                                                                                                     \
        SkinVertices<OPS, 2, 2>(m, s, e, i, d);                                                                           \
    }                                                                                                                     \
    void SkinVertices2BonesPosNormalTangent##SUFFIX(const Matrix4x4f* m, const float* s, const float* e, const void* i,   \
                                                float* d)                                                                 \
    {                                                                                                                     \
        SkinVertices<OPS, 2, 3>(m, s, e, i, d);                                                                           \
    }                                                                                                                     \
    void SkinVertices4BonesPos##SUFFIX(const Matrix4x4f* m, const float* s, const float* e, const void* i, float* d)      \
    {                                                                                                                     \
        SkinVertices<OPS, 4, 1>(m, s, e, i, d);                                                                           \
    }                                                                                                                     \
    void SkinVertices4BonesPosNormal##SUFFIX(const Matrix4x4f* m, const float* s, const float* e, const void* i,          \
                                         float* d)                                                                        \
    {                                                                                                                     \
        SkinVertices<OPS, 4, 2>(m, s, e, i, d);                                                                           \
    }                                                                                                                     \
    void SkinVertices4BonesPosNormalTangent##SUFFIX(const Matrix4x4f* m, const float* s, const float* e, const void* i,   \
                                                float* d)                                                                 \
    {                                                                                                                     \
        SkinVertices<OPS, 4, 3>(m, s, e, i, d);                                                                           \
    }                                                                                                                     \
    const TransformVertexStreamFunction TransformVertexStream##SUFFIX[18] = {                                             \
        StreamTable<OPS>::kEntries[0],  StreamTable<OPS>::kEntries[1],  StreamTable<OPS>::kEntries[2],                    \
        StreamTable<OPS>::kEntries[3],  StreamTable<OPS>::kEntries[4],  StreamTable<OPS>::kEntries[5],                    \
        StreamTable<OPS>::kEntries[6],  StreamTable<OPS>::kEntries[7],  StreamTable<OPS>::kEntries[8],                    \
        StreamTable<OPS>::kEntries[9],  StreamTable<OPS>::kEntries[10], StreamTable<OPS>::kEntries[11],                   \
        StreamTable<OPS>::kEntries[12], StreamTable<OPS>::kEntries[13], StreamTable<OPS>::kEntries[14],                   \
        StreamTable<OPS>::kEntries[15], StreamTable<OPS>::kEntries[16], StreamTable<OPS>::kEntries[17],                   \
    };                                                                                                                    \
    void TransformPosUVVertices##SUFFIX(const void* s, const void* e, const Matrix4x4f* m, void* d, uint32_t color)       \
    {                                                                                                                     \
        TransformPosUV<OPS, 0>(s, e, m, d, color);                                                                        \
    }                                                                                                                     \
    void TransformPosUVVerticesNormal##SUFFIX(const void* s, const void* e, const Matrix4x4f* m, void* d,                 \
                                          uint32_t color)                                                                 \
    {                                                                                                                     \
        TransformPosUV<OPS, 1>(s, e, m, d, color);                                                                        \
    }                                                                                                                     \
    void TransformPosUVVerticesNormalTangent##SUFFIX(const void* s, const void* e, const Matrix4x4f* m, void* d,          \
                                                 uint32_t color)                                                          \
    {                                                                                                                     \
        TransformPosUV<OPS, 2>(s, e, m, d, color);                                                                        \
    }

// These names are defined in builds without SSE2 too, where BestOps is the scalar type, so the
// functions below can use them without a platform check.
ZANTH_DEFINE_VECTOR_KERNELS(BestOps, SSE2)

ZANTH_DEFINE_VECTOR_KERNELS(ScalarOps, Scalar)

#undef ZANTH_DEFINE_VECTOR_KERNELS

TransformVertexStreamFunction GetTransformVertexStreamKernel(int group, int copiedBytes)
{
    // Accepts exactly the combinations that the table holds: groups 0 to 2 and 0 to 20 copied
    // bytes in multiples of 4. Anything else returns null, which the caller must check for.
    if (group < 0 || group > 2 || copiedBytes < 0 || copiedBytes > 20 || copiedBytes % 4 != 0)
        return nullptr;
    // Group 1 with 8 copied bytes gives 6 * 1 + 8 / 4 = 8, the entry for <1, 8>.
    return TransformVertexStreamSSE2[6 * group + copiedBytes / 4];
}

void TransformPosUVVertices(const void* source, size_t sourceBytes, const Matrix4x4f* matrix, void* destination,
                            uint32_t color, bool wantNormal, bool wantTangent)
{
    // sourceBytes should be a multiple of the 20-byte input vertex: 40 bytes make two vertices,
    // and 0 makes the kernel return without writing.
    const void* end = static_cast<const unsigned char*>(source) + sourceBytes;
    // The flags also decide the output vertex size: 52 bytes with both, 36 with the normal alone
    // and 24 otherwise. wantTangent has no effect without wantNormal, so the destination must be
    // laid out to match.
    if (wantNormal && wantTangent)
        TransformPosUVVerticesNormalTangentSSE2(source, end, matrix, destination, color);
    else if (wantNormal)
        TransformPosUVVerticesNormalSSE2(source, end, matrix, destination, color);
    else
        TransformPosUVVerticesSSE2(source, end, matrix, destination, color);
}
