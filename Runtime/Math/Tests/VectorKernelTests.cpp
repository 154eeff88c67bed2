/*
 * Runs one set of tests over two tables of math kernels, a vector and a scalar one, and compares
 * their results with plain loops written here. Inputs sit right before an inaccessible page and
 * outputs between guard bytes, so a kernel that reads or writes too far is caught as well as one
 * that computes wrongly. The tests take their function pointers from the Backend parameter and
 * their random data from the fixture's generator. A last test, outside the parameterised suite,
 * checks how the quad-vertex entry point picks its form.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/VectorKernels.h"

namespace
{
// Input placed so that its last byte is the last byte before an inaccessible page: any read past the end
// faults, in every build.
class PageEndInput
{
public:
    explicit PageEndInput(size_t bytes) : m_Bytes(bytes)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        // Rounds the size up to whole pages and adds one, so even an empty input has a mapped page
        // before the barrier. With 4096-byte pages, 64 bytes give 2 data pages plus the
        // inaccessible one, and the data starts at 8192 - 64 = 8128.
        const size_t dataPages = (bytes + page - 1) / page + 1;
        m_MappedBytes = (dataPages + 1) * page;
        void* mapped = mmap(nullptr, m_MappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            abort();
        m_Mapped = static_cast<unsigned char*>(mapped);
        mprotect(m_Mapped + dataPages * page, page, PROT_NONE);
        // Placed by its end, not its start, so the alignment follows from the size: a 12-byte
        // input is only 4-byte aligned. Kernels given such inputs cannot assume 16-byte alignment.
        m_Data = m_Mapped + dataPages * page - bytes;
    }
    ~PageEndInput() { munmap(m_Mapped, m_MappedBytes); }
    // The destructor unmaps the pages, so a copy would unmap the same range twice.
    PageEndInput(const PageEndInput&) = delete;
    PageEndInput& operator=(const PageEndInput&) = delete;

    template<class T>
    T* As() { return reinterpret_cast<T*>(m_Data); }
    unsigned char* Data() { return m_Data; }
    // One past the last byte, which is also the first byte of the inaccessible page. Kernels take
    // it as their end pointer and must not read through it.
    unsigned char* End() { return m_Data + m_Bytes; }
    size_t Size() const { return m_Bytes; }

private:
    unsigned char* m_Mapped = nullptr;
    unsigned char* m_Data = nullptr;
    size_t m_Bytes;
    size_t m_MappedBytes = 0;
};

// Output with guard bytes on both sides; a kernel that writes a byte too many shows in GuardsIntact.
class GuardedOutput
{
public:
    static constexpr size_t kGuard = 64;
    static constexpr unsigned char kPattern = 0xCD;

    // The 16 spare bytes pay for moving the data start up to an aligned address. If the start is
    // off by 8, it moves by 8, leaving 72 guard bytes in front and 72 behind; at least kGuard
    // bytes remain on either side whatever the shift.
    explicit GuardedOutput(size_t bytes) : m_Storage(bytes + 2 * kGuard + 16, kPattern), m_Bytes(bytes)
    {
        // 16-byte aligned data start regardless of the vector's own alignment.
        const uintptr_t raw = reinterpret_cast<uintptr_t>(m_Storage.data()) + kGuard;
        m_Data = m_Storage.data() + kGuard + ((16 - raw % 16) % 16);
    }
    template<class T>
    T* As() { return reinterpret_cast<T*>(m_Data); }
    unsigned char* Data() { return m_Data; }
    bool GuardsIntact() const
    {
        // Starts at the beginning of the storage, so the bytes skipped for alignment are checked
        // along with the front guard.
        for (const unsigned char* p = m_Storage.data(); p < m_Data; ++p)
            if (*p != kPattern)
                return false;
        for (const unsigned char* p = m_Data + m_Bytes; p < m_Storage.data() + m_Storage.size(); ++p)
            if (*p != kPattern)
                return false;
        return true;
    }

private:
    std::vector<unsigned char> m_Storage;
    unsigned char* m_Data;
    size_t m_Bytes;
};

float Random(std::mt19937& rng, float lo = -2.0f, float hi = 2.0f)
{
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}

Matrix4x4f RandomMatrix(std::mt19937& rng)
{
    // All 16 elements are random, the last row too, so a product that takes its operands for
    // affine matrices does not match the reference.
    Matrix4x4f m;
    for (float& f : m.m_Data)
        f = Random(rng);
    return m;
}

Matrix4x4f KernelReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
        {
            // Element (row, c) is row `row` of a times column c of b. The result is built in a
            // separate matrix, so the operands stay intact for later comparisons.
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.Get(row, k) * b.Get(k, c);
            r.Get(row, c) = s;
        }
    return r;
}

// Element-wise comparison of float arrays with a tolerance relative to the magnitudes involved.
void ExpectFloatsNear(const float* actual, const float* expected, size_t count, float tolerance = 2e-5f)
{
    // The allowed error grows with the expected value: at the default tolerance it is 2e-5 around
    // 0 and about 2e-3 around 100. A tolerance of 0 demands equal values. ASSERT_NEAR leaves only
    // this function at the first mismatch; the calling test goes on.
    for (size_t i = 0; i < count; ++i)
        ASSERT_NEAR(actual[i], expected[i], tolerance * (1.0f + std::fabs(expected[i]))) << "float " << i;
}

// Both the SSE and the scalar form of every kernel.
struct Backend
{
    // Becomes the suffix of the test names through BackendName, so it must be unique and made of
    // letters, digits or underscores.
    const char* name;
    void (*multiply)(const Matrix4x4f*, const Matrix4x4f*, Matrix4x4f*);
    void (*multiplyArray)(const Matrix4x4f*, const Matrix4x4f*, Matrix4x4f*, size_t);
    // The first matrix is the base, a single one that multiplies the product of the two arrays
    // from the left: out[i] = base * (a[i] * b[i]).
    void (*multiplyArrayWithBase)(const Matrix4x4f*, const Matrix4x4f*, const Matrix4x4f*, Matrix4x4f*, size_t);
    void (*copy)(const Matrix4x4f*, Matrix4x4f*);
    void (*transpose)(const Matrix4x4f*, Matrix4x4f*);
    // [bones 1, 2, 4][channels 1, 2, 3]
    void (*skin[3][3])(const Matrix4x4f*, const float*, const float*, const void*, float*);
    // A table with six entries per group, indexed by 6 * group + copied / 4, where copied is 0 to
    // 20 bytes in steps of 4.
    const TransformVertexStreamFunction* streams;
    // Position only, with normal, and with normal and tangent, in that order. The arguments are
    // the source, its end, the matrix, the output and the color.
    void (*posUV[3])(const void*, const void*, const Matrix4x4f*, void*, uint32_t);
};

// Filled by position, so the order must follow the fields of Backend. Copy and transpose share a
// signature, as do the nine skinning forms, so swapping two of them still compiles and shows only
// as failing tests.
const Backend kBackends[] = {
    {"vector",
     MultiplyMatrices4x4SSE2,
     MultiplyMatrixArray4x4SSE2,
     MultiplyMatrixArrayWithBase4x4SSE2,
     CopyMatrix4x4SSE2,
     TransposeMatrix4x4SSE2,
     {{SkinVertices1BonePosSSE2, SkinVertices1BonePosNormalSSE2, SkinVertices1BonePosNormalTangentSSE2},
      {SkinVertices2BonesPosSSE2, SkinVertices2BonesPosNormalSSE2, SkinVertices2BonesPosNormalTangentSSE2},
      {SkinVertices4BonesPosSSE2, SkinVertices4BonesPosNormalSSE2, SkinVertices4BonesPosNormalTangentSSE2}},
     TransformVertexStreamSSE2,
     {TransformPosUVVerticesSSE2, TransformPosUVVerticesNormalSSE2, TransformPosUVVerticesNormalTangentSSE2}},
    {"scalar",
     MultiplyMatrices4x4Scalar,
     MultiplyMatrixArray4x4Scalar,
     MultiplyMatrixArrayWithBase4x4Scalar,
     CopyMatrix4x4Scalar,
     TransposeMatrix4x4Scalar,
     {{SkinVertices1BonePosScalar, SkinVertices1BonePosNormalScalar,
       SkinVertices1BonePosNormalTangentScalar},
      {SkinVertices2BonesPosScalar, SkinVertices2BonesPosNormalScalar,
       SkinVertices2BonesPosNormalTangentScalar},
      {SkinVertices4BonesPosScalar, SkinVertices4BonesPosNormalScalar,
       SkinVertices4BonesPosNormalTangentScalar}},
     TransformVertexStreamScalar,
     {TransformPosUVVerticesScalar, TransformPosUVVerticesNormalScalar,
      TransformPosUVVerticesNormalTangentScalar}},
};

// GoogleTest builds a new fixture for each test, so the generator restarts from the same seed and
// both backends get the same inputs whichever tests run before.
class VectorKernels : public testing::TestWithParam<Backend>
{
protected:
    std::mt19937 m_Rng{1234};
};

std::string BackendName(const testing::TestParamInfo<Backend>& info) { return info.param.name; }
// GoogleTest finds this by argument lookup and prints the name in place of the raw bytes of the
// function pointers.
void PrintTo(const Backend& backend, std::ostream* os) { *os << backend.name; }

// ---- matrix kernels ----

TEST_P(VectorKernels, MatrixProductCopyAndTranspose)
{
    const Backend& k = GetParam();
    const Matrix4x4f a = RandomMatrix(m_Rng);
    const Matrix4x4f b = RandomMatrix(m_Rng);

    Matrix4x4f out;
    k.multiply(&a, &b, &out);
    ExpectFloatsNear(out.m_Data, KernelReferenceProduct(a, b).m_Data, 16);

    // Identity on either side gives the other operand exactly.
    k.multiply(&Matrix4x4f::identity, &b, &out);
    EXPECT_EQ(std::memcmp(out.m_Data, b.m_Data, sizeof(out.m_Data)), 0);
    k.multiply(&a, &Matrix4x4f::identity, &out);
    EXPECT_EQ(std::memcmp(out.m_Data, a.m_Data, sizeof(out.m_Data)), 0);

    // The output may alias an operand.
    Matrix4x4f inPlace = a;
    // The kernel has to load what it still needs of the first operand before storing over it. The
    // expected product is taken from a, which the call does not touch.
    k.multiply(&inPlace, &b, &inPlace);
    ExpectFloatsNear(inPlace.m_Data, KernelReferenceProduct(a, b).m_Data, 16);

    Matrix4x4f copied, transposed;
    k.copy(&a, &copied);
    EXPECT_EQ(std::memcmp(copied.m_Data, a.m_Data, sizeof(a.m_Data)), 0);
    k.transpose(&a, &transposed);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(transposed.Get(r, c), a.Get(c, r));
}

TEST_P(VectorKernels, MatrixArrays)
{
    const Backend& k = GetParam();
    for (size_t count : {size_t(1), size_t(5)})
    {
        SCOPED_TRACE(testing::Message() << count << " matrices");
        const size_t bytes = count * sizeof(Matrix4x4f);
        // The base buffer holds just one matrix, so a kernel that stepped through it like the
        // arrays would fault on the second of five.
        PageEndInput a(bytes), b(bytes), base(sizeof(Matrix4x4f));
        for (size_t i = 0; i < count; ++i)
        {
            a.As<Matrix4x4f>()[i] = RandomMatrix(m_Rng);
            b.As<Matrix4x4f>()[i] = RandomMatrix(m_Rng);
        }
        *base.As<Matrix4x4f>() = RandomMatrix(m_Rng);

        GuardedOutput out(bytes);
        k.multiplyArray(a.As<Matrix4x4f>(), b.As<Matrix4x4f>(), out.As<Matrix4x4f>(), count);
        EXPECT_TRUE(out.GuardsIntact());
        for (size_t i = 0; i < count; ++i)
            ExpectFloatsNear(out.As<Matrix4x4f>()[i].m_Data,
                             KernelReferenceProduct(a.As<Matrix4x4f>()[i], b.As<Matrix4x4f>()[i]).m_Data, 16);

        GuardedOutput withBase(bytes);
        k.multiplyArrayWithBase(base.As<Matrix4x4f>(), a.As<Matrix4x4f>(), b.As<Matrix4x4f>(),
                                withBase.As<Matrix4x4f>(), count);
        EXPECT_TRUE(withBase.GuardsIntact());
        for (size_t i = 0; i < count; ++i)
        {
            const Matrix4x4f expected =
                KernelReferenceProduct(*base.As<Matrix4x4f>(), KernelReferenceProduct(a.As<Matrix4x4f>()[i], b.As<Matrix4x4f>()[i]));
            // Two products in a row round more than one, hence a wider tolerance than the default.
            ExpectFloatsNear(withBase.As<Matrix4x4f>()[i].m_Data, expected.m_Data, 16, 1e-4f);
        }
    }
}

// ---- skinning ----

const int kBoneCounts[3] = {1, 2, 4};
// Floats per vertex by channel slot: position 3, normal 3 more, tangent 4 more because it carries
// a w. The record sizes below go by bone slot: a lone int32 index takes 4 bytes, while two and
// four bones store a float weight and an int32 index per bone, 16 and 32 bytes.
const int kVertexFloats[3] = {3, 6, 10};
const int kRecordBytes[3] = {4, 16, 32};

// Plain per-vertex skinning: blend the matrices, then transform.
void ReferenceSkin(const Matrix4x4f* bones, const float* src, const unsigned char* records, float* dst,
                   int boneSlot, int channelSlot, size_t vertices)
{
    const int floats = kVertexFloats[channelSlot];
    for (size_t v = 0; v < vertices; ++v)
    {
        const unsigned char* record = records + v * kRecordBytes[boneSlot];
        Matrix4x4f m;
        // A one-bone record has no weight; its matrix is used as it stands.
        if (boneSlot == 0)
        {
            int32_t index;
            std::memcpy(&index, record, 4);
            m = bones[index];
        }
        else
        {
            const int n = kBoneCounts[boneSlot];
            std::memset(m.m_Data, 0, sizeof(m.m_Data));
            for (int j = 0; j < n; ++j)
            {
                float w;
                int32_t index;
                std::memcpy(&w, record + 4 * j, 4);
                // All weights come first, then all indices. With two bones, the second weight is
                // at byte 4 and its index at byte 4 * (2 + 1) = 12.
                std::memcpy(&index, record + 4 * (n + j), 4);
                for (int e = 0; e < 16; ++e)
                    m.m_Data[e] += w * bones[index].m_Data[e];
            }
        }
        const float* s = src + v * floats;
        float* d = dst + v * floats;
        const Vector3f p = m.MultiplyPoint3(Vector3f(s[0], s[1], s[2]));
        d[0] = p.x, d[1] = p.y, d[2] = p.z;
        if (channelSlot >= 1)
        {
            // The normal goes through the same blended matrix as the position and is not
            // renormalized, so a kernel that normalized its result would fail the comparison.
            const Vector3f n = m.MultiplyVector3(Vector3f(s[3], s[4], s[5]));
            d[3] = n.x, d[4] = n.y, d[5] = n.z;
        }
        if (channelSlot == 2)
        {
            const Vector3f t = m.MultiplyVector3(Vector3f(s[6], s[7], s[8]));
            // The tangent's w is copied from the source; neither the matrix nor the weights act on
            // it.
            d[6] = t.x, d[7] = t.y, d[8] = t.z, d[9] = s[9];
        }
    }
}

void FillRecords(std::mt19937& rng, unsigned char* records, int boneSlot, size_t vertices, int boneCount)
{
    const int n = kBoneCounts[boneSlot];
    for (size_t v = 0; v < vertices; ++v)
    {
        unsigned char* record = records + v * kRecordBytes[boneSlot];
        for (int j = 0; j < n; ++j)
        {
            // Stays within 0 to boneCount - 1. One record may name the same bone twice, and a
            // kernel has to add both weights.
            const int32_t index = int32_t(rng() % unsigned(boneCount));
            // The weights are independent and rarely sum to 1, which suits the comparison because
            // the reference does not normalize them either. With one bone the value is drawn but
            // not stored.
            const float w = Random(rng, 0.0f, 1.0f);
            if (n == 1)
                std::memcpy(record, &index, 4);
            else
            {
                std::memcpy(record + 4 * j, &w, 4);
                std::memcpy(record + 4 * (n + j), &index, 4);
            }
        }
    }
}

TEST_P(VectorKernels, SkinningMatchesScalarReferenceWithoutOverrun)
{
    const Backend& k = GetParam();
    const int kBones = 6;
    // The last bone ends at the barrier, so loading a matrix beyond index 5 faults.
    PageEndInput bones(kBones * sizeof(Matrix4x4f));
    for (int i = 0; i < kBones; ++i)
        bones.As<Matrix4x4f>()[i] = RandomMatrix(m_Rng);

    for (int boneSlot = 0; boneSlot < 3; ++boneSlot)
        for (int channelSlot = 0; channelSlot < 3; ++channelSlot)
            for (size_t vertices : {size_t(1), size_t(2), size_t(9)})
            {
                SCOPED_TRACE(testing::Message() << kBoneCounts[boneSlot] << " bones, " << kVertexFloats[channelSlot]
                                                << " floats, " << vertices << " vertices");
                const size_t floats = vertices * kVertexFloats[channelSlot];
                // A single vertex with only a position takes 12 bytes, so a 16-byte load from its
                // start would touch 4 bytes of the inaccessible page. The last vertex of a longer
                // run has the same limit.
                PageEndInput source(floats * sizeof(float));
                PageEndInput records(vertices * kRecordBytes[boneSlot]);
                for (size_t i = 0; i < floats; ++i)
                    source.As<float>()[i] = Random(m_Rng);
                FillRecords(m_Rng, records.Data(), boneSlot, vertices, kBones);

                std::vector<float> expected(floats);
                ReferenceSkin(bones.As<Matrix4x4f>(), source.As<float>(), records.Data(), expected.data(), boneSlot,
                              channelSlot, vertices);

                GuardedOutput out(floats * sizeof(float));
                // The vertex count is passed as an end pointer, here one past the last source
                // float.
                k.skin[boneSlot][channelSlot](bones.As<Matrix4x4f>(), source.As<float>(),
                                              source.As<float>() + floats, records.Data(), out.As<float>());
                EXPECT_TRUE(out.GuardsIntact());
                ExpectFloatsNear(out.As<float>(), expected.data(), floats, 1e-4f);

                // In place gives the same result.
                std::vector<float> inPlace(source.As<float>(), source.As<float>() + floats);
                // Source and output strides are equal, so each vertex is written exactly over
                // itself. A kernel must have loaded a vertex's channels before its stores reach
                // them, and must not spill into the next vertex, which is still unread.
                k.skin[boneSlot][channelSlot](bones.As<Matrix4x4f>(), inPlace.data(), inPlace.data() + floats,
                                              records.Data(), inPlace.data());
                ExpectFloatsNear(inPlace.data(), expected.data(), floats, 1e-4f);
            }
}

TEST_P(VectorKernels, SkinningWeightCases)
{
    const Backend& k = GetParam();
    // position, normal, tangent with w = -1
    const float vertex[10] = {1.5f, -2.0f, 0.25f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    float out[10];

    // One identity bone: the vertex comes back unchanged, the tangent's w included.
    const int32_t zero = 0;
    // One vertex with position, normal and tangent is 10 floats, so vertex + 10 is the end. An
    // identity bone causes no rounding, which allows the byte comparison.
    k.skin[0][2](&Matrix4x4f::identity, vertex, vertex + 10, &zero, out);
    EXPECT_EQ(std::memcmp(out, vertex, sizeof(out)), 0);

    // Two bones translating by +1 and -1 in x with weights 0.5 cancel out.
    Matrix4x4f bones[2];
    bones[0].SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
    bones[1].SetTranslate(Vector3f(-1.0f, 0.0f, 0.0f));
    // Laid out as a two-bone record, with both weights before both indices. The four-bone struct
    // further down follows the same rule.
    struct
    {
        float weight[2];
        int32_t index[2];
    } two = {{0.5f, 0.5f}, {0, 1}};
    // The blended translation is 0.5 * 1 + 0.5 * -1 = 0, and the weights sum to 1, so the whole
    // vertex comes back.
    k.skin[1][2](bones, vertex, vertex + 10, &two, out);
    ExpectFloatsNear(out, vertex, 10, 1e-6f);

    // Weights summing to 0.75 scale the result (they are not normalized).
    two.weight[1] = 0.25f;
    // The weights are now 0.5 and 0.25, so the translation is 0.5 - 0.25 = 0.25 and x becomes 0.75
    // * 1.5 + 0.25 = 1.375. This form writes three floats, so only those are checked.
    k.skin[1][0](bones, vertex, vertex + 3, &two, out);
    EXPECT_FLOAT_EQ(out[0], 0.75f * vertex[0] + 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.75f * vertex[1]);
    EXPECT_FLOAT_EQ(out[2], 0.75f * vertex[2]);

    // Four bones, all weight on the last.
    struct
    {
        float weight[4];
        int32_t index[4];
    } four = {{0.0f, 0.0f, 0.0f, 1.0f}, {0, 0, 0, 1}};
    // Only bones[1] counts, which moves x from 1.5 to 0.5. The slots with zero weight still name
    // an existing bone.
    k.skin[2][0](bones, vertex, vertex + 3, &four, out);
    EXPECT_FLOAT_EQ(out[0], vertex[0] - 1.0f);
}

// ---- vertex-stream transforms ----

const size_t kStreamStride = 52;

void ReferenceStream(const Matrix4x4f& m, int group, int copied, const unsigned char* positions,
                     const unsigned char* copySource, const unsigned char* tangents, size_t vertices,
                     std::vector<unsigned char>& out)
{
    // Builds the packed output one vertex at a time: position, normal from group 1 on, copied
    // bytes, then the tangent in group 2. The inputs are read at kStreamStride, but the output has
    // no gaps.
    out.clear();
    auto append = [&out](const void* p, size_t n) {
        out.insert(out.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
    };
    for (size_t v = 0; v < vertices; ++v)
    {
        float in[6];
        // Group 0 has no normal, and its last element ends at the barrier, so reading 24 bytes
        // there would fault in the reference itself.
        std::memcpy(in, positions + v * kStreamStride, group == 0 ? 12 : 24);
        const Vector3f p = m.MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
        append(&p, 12);
        if (group >= 1)
        {
            const Vector3f n = m.MultiplyVector3(Vector3f(in[3], in[4], in[5]));
            append(&n, 12);
        }
        append(copySource + v * kStreamStride, size_t(copied));
        if (group == 2)
        {
            float t[4];
            std::memcpy(t, tangents + v * kStreamStride, 16);
            const Vector3f r = m.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
            const float tr[4] = {r.x, r.y, r.z, t[3]};
            append(tr, 16);
        }
    }
}

TEST_P(VectorKernels, StreamTransformsMatchScalarReferenceWithoutOverrun)
{
    const Backend& k = GetParam();
    Matrix4x4f m;
    // Translation, rotation and uneven scale together, so that a mixed-up row, column or channel
    // changes the result.
    m.SetTRS(Vector3f(3.0f, -1.0f, 2.0f), EulerToQuaternion(Vector3f(0.3f, 1.0f, -0.6f)), Vector3f(2.0f, 1.0f, 0.5f));

    for (int group = 0; group < 3; ++group)
        for (int copied = 0; copied <= 20; copied += 4)
            for (size_t vertices : {size_t(1), size_t(4)})
            {
                SCOPED_TRACE(testing::Message() << "group " << group << ", " << copied << " copied bytes, "
                                                << vertices << " vertices");
                // The chooser is checked against the vector table whichever backend runs. Group 2
                // with 8 copied bytes, for example, is entry 6 * 2 + 2 = 14.
                ASSERT_EQ(GetTransformVertexStreamKernel(group, copied), TransformVertexStreamSSE2[6 * group + copied / 4]);
                // Each stream in its own buffer that ends right after the last vertex's element.
                const size_t positionBytes = group == 0 ? 12 : 24;
                // The last vertex contributes only its element, not a full stride: four vertices
                // of 24 bytes take 3 * 52 + 24 = 180. The stride is no multiple of 16, so
                // successive vertices differ in alignment.
                PageEndInput positions((vertices - 1) * kStreamStride + positionBytes);
                // With one vertex and nothing to copy this buffer is empty, so any read from it
                // faults.
                PageEndInput copy((vertices - 1) * kStreamStride + size_t(copied));
                PageEndInput tangents((vertices - 1) * kStreamStride + 16);
                for (size_t i = 0; i < positions.Size(); i += 4)
                {
                    const float f = Random(m_Rng);
                    std::memcpy(positions.Data() + i, &f, 4);
                }
                // Arbitrary bytes, some of which would be NaN if read as floats. They must pass
                // through bit for bit, which is why they are compared with memcmp.
                for (size_t i = 0; i < copy.Size(); ++i)
                    copy.Data()[i] = (unsigned char)(m_Rng());
                for (size_t i = 0; i < tangents.Size(); i += 4)
                {
                    const float f = Random(m_Rng);
                    std::memcpy(tangents.Data() + i, &f, 4);
                }

                std::vector<unsigned char> expected;
                ReferenceStream(m, group, copied, positions.Data(), copy.Data(), tangents.Data(), vertices, expected);
                const size_t outBytes = vertices * (12 + (group >= 1 ? 12 : 0) + size_t(copied) + (group == 2 ? 16 : 0));
                ASSERT_EQ(expected.size(), outBytes);

                GuardedOutput out(outBytes);
                // The end belongs to the position stream and lies less than a stride after the
                // last vertex. For four vertices of 24 bytes the offsets are 0, 52, 104 and 156
                // with the end at 180; the next offset is 208, so a loop waiting for equality
                // would miss the end.
                k.streams[6 * group + copied / 4](positions.Data(), positions.End(), copy.Data(), &m, out.Data(),
                                                  kStreamStride, tangents.Data());
                EXPECT_TRUE(out.GuardsIntact());
                // Floats compared with a tolerance, copied bytes exactly.
                const size_t vertexBytes = outBytes / vertices;
                for (size_t v = 0; v < vertices; ++v)
                {
                    const unsigned char* a = out.Data() + v * vertexBytes;
                    const unsigned char* e = expected.data() + v * vertexBytes;
                    // The copied bytes follow the transformed floats, 3 of them in group 0 and 6
                    // otherwise.
                    const size_t copyAt = group == 0 ? 12 : 24;
                    ExpectFloatsNear(reinterpret_cast<const float*>(a), reinterpret_cast<const float*>(e), copyAt / 4);
                    EXPECT_EQ(std::memcmp(a + copyAt, e + copyAt, size_t(copied)), 0);
                    if (group == 2)
                        ExpectFloatsNear(reinterpret_cast<const float*>(a + copyAt + copied),
                                         reinterpret_cast<const float*>(e + copyAt + copied), 4);
                }
            }

    // Refused in turn: a group past 2, a size that is not a multiple of 4, a size above 20 bytes,
    // and a negative group.
    EXPECT_EQ(GetTransformVertexStreamKernel(3, 0), nullptr);
    EXPECT_EQ(GetTransformVertexStreamKernel(0, 6), nullptr);
    EXPECT_EQ(GetTransformVertexStreamKernel(1, 24), nullptr);
    EXPECT_EQ(GetTransformVertexStreamKernel(-1, 0), nullptr);
}

TEST_P(VectorKernels, StreamGroupTwoLayout)
{
    // Position and normal, 8 copied bytes, then the tangent: 48 bytes in that order.
    const Backend& k = GetParam();
    Matrix4x4f m;
    m.SetTranslate(Vector3f(10.0f, 20.0f, 30.0f));
    // Scales x by 2 on top of the translation, so the position becomes (2 * 1 + 10, 2 + 20, 3 +
    // 30) = (12, 22, 33). The normal has no x part and stays as it is, which shows that directions
    // are not translated.
    m.Get(0, 0) = 2.0f;
    struct Source
    {
        float position[3];
        float normal[3];
        uint32_t copied[2];
        float tangent[4];
    } src = {{1, 2, 3}, {0, 1, 0}, {0xAABBCCDD, 0x11223344}, {1, 0, 0, -1}};
    GuardedOutput out(48);
    // All three streams point into one interleaved struct, with its size as the stride. Here the
    // end is a full stride after the only vertex, unlike the shorter ends of the previous test.
    k.streams[6 * 2 + 2](&src, reinterpret_cast<const unsigned char*>(&src) + sizeof(src), &src.copied, &m, out.Data(),
                         sizeof(src), &src.tangent);
    EXPECT_TRUE(out.GuardsIntact());
    const float* f = out.As<float>();
    const float expectedHead[6] = {12, 22, 33, 0, 1, 0};
    ExpectFloatsNear(f, expectedHead, 6, 0.0f);
    uint32_t copied[2];
    std::memcpy(copied, out.Data() + 24, 8);
    EXPECT_EQ(copied[0], 0xAABBCCDDu);
    EXPECT_EQ(copied[1], 0x11223344u);
    const float expectedTangent[4] = {2, 0, 0, -1};
    // The tangent starts at byte 24 + 8 = 32, which is float 8. Its x is doubled by the matrix and
    // its w stays -1. Small whole numbers are exact in float, so the tolerance is 0.
    ExpectFloatsNear(f + 8, expectedTangent, 4, 0.0f);
}

// ---- quad-vertex transforms ----

TEST_P(VectorKernels, QuadVerticesMatchScalarReferenceWithoutOverrun)
{
    const Backend& k = GetParam();
    Matrix4x4f m;
    m.SetTRS(Vector3f(-1.0f, 4.0f, 0.5f), EulerToQuaternion(Vector3f(0.7f, -0.2f, 0.4f)), Vector3f(1.0f, 3.0f, 2.0f));
    const uint32_t color = 0x80FF4020;
    // Position 12, color 4 and texture coordinates 8 make 24 bytes; a normal adds 12 and a tangent
    // 16 more.
    const size_t outSizes[3] = {24, 36, 52};

    for (int kind = 0; kind < 3; ++kind)
        for (size_t vertices : {size_t(1), size_t(4)})
        {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << vertices << " vertices");
            // A source vertex is five floats: the position and two texture coordinates.
            PageEndInput source(vertices * 20);
            for (size_t i = 0; i < vertices * 5; ++i)
                source.As<float>()[i] = Random(m_Rng);

            GuardedOutput out(vertices * outSizes[kind]);
            k.posUV[kind](source.Data(), source.End(), &m, out.Data(), color);
            EXPECT_TRUE(out.GuardsIntact());

            for (size_t v = 0; v < vertices; ++v)
            {
                const float* s = source.As<float>() + v * 5;
                const unsigned char* o = out.Data() + v * outSizes[kind];
                std::vector<float> expected;
                const Vector3f p = m.MultiplyPoint3(Vector3f(s[0], s[1], s[2]));
                expected.insert(expected.end(), {p.x, p.y, p.z});
                // The normal does not come from the source: it is the matrix's third column
                // negated, the image of (0, 0, -1), and is the same for all vertices. It keeps the
                // scale of the matrix.
                if (kind >= 1)
                    expected.insert(expected.end(), {-m.Get(0, 2), -m.Get(1, 2), -m.Get(2, 2)});
                const size_t colorAt = expected.size() * 4;
                ExpectFloatsNear(reinterpret_cast<const float*>(o), expected.data(), expected.size());
                uint32_t c;
                std::memcpy(&c, o + colorAt, 4);
                EXPECT_EQ(c, color);
                // The texture coordinates come right after the color and are copied unchanged.
                EXPECT_EQ(std::memcmp(o + colorAt + 4, s + 3, 8), 0);
                if (kind == 2)
                {
                    // The tangent is the matrix's first column with w = -1, taken over without
                    // arithmetic, hence the zero tolerance. It starts at 24 + 12 = 36 and ends at
                    // 52, the size of the vertex.
                    const float tangent[4] = {m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), -1.0f};
                    ExpectFloatsNear(reinterpret_cast<const float*>(o + colorAt + 12), tangent, 4, 0.0f);
                }
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Backends, VectorKernels, testing::ValuesIn(kBackends), BackendName);

TEST(VectorKernelChooser, TransformPosUVVerticesPicksTheFormByWantedChannels)
{
    Matrix4x4f m;
    m.SetIdentity();
    const float source[2 * 5] = {1, 2, 3, 0.5f, 0.25f, 4, 5, 6, 0.75f, 1.0f};
    struct Case
    {
        bool normal, tangent;
        size_t bytesPerVertex;
    };
    // A tangent is written only together with a normal: asking for the tangent alone gives the
    // plain 24-byte form.
    const Case cases[] = {{false, false, 24}, {true, false, 36}, {true, true, 52}, {false, true, 24}};
    for (const Case& c : cases)
    {
        // Sized for the expected form, so a larger one runs into the guard. Writing 52 bytes per
        // vertex where 24 are expected goes 56 bytes over, still within the 64 guard bytes.
        GuardedOutput out(2 * c.bytesPerVertex);
        // Takes the source size in bytes, 40 for two vertices, where the kernels take an end
        // pointer.
        TransformPosUVVertices(source, sizeof(source), &m, out.Data(), 0xFFFFFFFF, c.normal, c.tangent);
        EXPECT_TRUE(out.GuardsIntact()) << c.normal << c.tangent;
        // With an identity matrix the second vertex begins with its source x, 4. It is expected at
        // float 6, 9 or 13 for 24, 36 or 52 bytes, so a form with another vertex size puts it
        // elsewhere.
        EXPECT_EQ(out.As<float>()[c.bytesPerVertex / 4], 4.0f) << "second vertex starts at its form's size";
    }
}
} // namespace
