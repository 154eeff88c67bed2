/*
 * Holds a terrain's square grid of 16-bit samples and answers height, normal, patch error and
 * bounds queries from it. A grid arrives either by Transfer, which ends a read with Validate, or
 * by SetHeights; both decide m_Valid, which the height, error and bounds queries test before they
 * index an array. The per-patch arrays share the numbering of GetPatchIndex, and an error of
 * +infinity marks a patch that RecomputeInvalidPatches must fill. The physics height field is
 * built separately on first request and follows later changes only through RefreshPhysics.
 */
#include "Runtime/Terrain/Heightmap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
// More levels would make a grid past what 16-bit patch vertex indices and memory sensibly hold.
constexpr int kMaxLevels = 12;

// Level 0 has 4^levels patches and each coarser level a quarter of that, down to one root: levels
// = 2 gives 16 + 4 + 1 = 21. At kMaxLevels the sum is 22369621, which still fits an int.
int PatchCountAllLevels(int levels)
{
    int count = 0;
    for (int level = 0; level <= levels; ++level)
        count += 1 << (2 * (levels - level));
    return count;
}

// Keeps samples in 0..32766, so a height never passes m_Scale.y: -5 becomes 0 and 32767 becomes
// 32766.
int16_t ClampSample(int16_t value) { return value < 0 ? int16_t(0) : std::min<int16_t>(value, int16_t(32766)); }
} // namespace

Heightmap::Heightmap(TerrainData* owner)
    : m_Owner(owner), m_Heights(kMemTerrain), m_PrecomputedError(kMemTerrain), m_MinMaxPatchHeights(kMemTerrain)
{
}

Heightmap::~Heightmap()
{
    if (m_NxHeightField != nullptr)
        GetIPhysics().ReleaseNxHeightField(m_NxHeightField);
}

// The order and names of these calls are the stored layout, so moving one changes how existing
// data is read.
template<class TransferFunction>
void Heightmap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Heights, "m_Heights");
    // The samples are two bytes each and a valid grid has an odd number of them: 33 x 33 take 2178
    // bytes, which leaves the next field off a four-byte boundary without this.
    transfer.Align();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_DefaultPhysicMaterial, "m_DefaultPhysicMaterial");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Levels, "m_Levels");
    transfer.Transfer(m_Scale, "m_Scale", 0x200000);
    // Runs only on reading and after the last field, as the check compares the fields with each
    // other.
    if constexpr (TransferFunction::kIsReading)
        Validate();
}

// The template's body is visible only in this source file, so each transfer type used elsewhere
// needs its instantiation here to link.
template void Heightmap::Transfer(BinaryWriteTransfer&);
template void Heightmap::Transfer(BinaryReadTransfer&);
template void Heightmap::Transfer(PPtrRemapTransfer&);
template void Heightmap::Transfer(TypeTreeGenerateTransfer&);

void Heightmap::Clear()
{
    m_Heights.clear_dealloc();
    m_PrecomputedError.clear_dealloc();
    m_MinMaxPatchHeights.clear_dealloc();
    m_Width = m_Height = m_Levels = 0;
    m_Valid = false;
}

void Heightmap::Validate()
{
    m_Valid = false;
    // A wholly empty heightmap is a normal state: it stays invalid but logs nothing.
    if (m_Width == 0 && m_Height == 0 && m_Heights.empty() && m_PrecomputedError.empty() && m_MinMaxPatchHeights.empty())
        return;
    const char* fault = nullptr;
    // The order matters. The level count is bounded before it is used as a shift, and the size is
    // confirmed before it is multiplied. One level requires 33 x 33 samples, 1089 heights, 5
    // errors and 10 range values.
    if (m_Levels < 0 || m_Levels > kMaxLevels)
        fault = "its level count is out of range";
    else if (m_Width != (16 << m_Levels) + 1 || m_Height != m_Width)
        fault = "its size is not 16 * 2^levels + 1 samples on both sides";
    else if (m_Heights.size() != size_t(m_Width) * size_t(m_Height))
        fault = "it holds another number of samples than its size";
    else if (m_PrecomputedError.size() != size_t(PatchCountAllLevels(m_Levels)) ||
             m_MinMaxPatchHeights.size() != 2 * size_t(PatchCountAllLevels(m_Levels)))
        fault = "its patch arrays do not match its levels";
    if (fault != nullptr)
    {
        // Formatted before Clear, which zeroes the sizes that the message reports.
        EngineString message = Format("Terrain heightmap refused: %s (%d x %d samples, %d levels).", fault, m_Width,
                                      m_Height, m_Levels);
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, m_Owner ? m_Owner->GetInstanceID() : 0);
        Clear();
        return;
    }
    for (int16_t& sample : m_Heights)
        sample = ClampSample(sample);
    m_Valid = true;
}

float Heightmap::GetHeight(int x, int y) const
{
    if (!m_Valid)
        return 0.0f;
    // Coordinates past the border repeat the edge sample, so the interpolation and the Sobel
    // filter can ask for neighbours without testing for the border.
    x = std::clamp(x, 0, m_Width - 1);
    y = std::clamp(y, 0, m_Height - 1);
    return m_Scale.y / kMaxHeight * float(Sample(x, y));
}

namespace
{
// A sample coordinate kept within one sample of the grid, where the edge clamps of GetHeight give the
// same heights: NaN, infinities and huge values never reach the conversion to int.
float ClampedSampleCoordinate(float f, int size)
{
    // Written as a negated test because NaN fails every comparison: NaN and values below -1 both
    // end up as -1.
    if (!(f >= -1.0f))
        return f > 0 ? float(size) : -1.0f;
    return f > float(size) ? float(size) : f;
}
} // namespace

float Heightmap::GetInterpolatedHeight(float u, float v) const
{
    const float fx = ClampedSampleCoordinate(u * float(m_Width - 1), m_Width);
    const float fy = ClampedSampleCoordinate(v * float(m_Height - 1), m_Height);
    const int ix = int(fx);
    const int iy = int(fy);
    const float dx = fx - float(ix);
    const float dy = fy - float(iy);
    const float h00 = GetHeight(ix, iy);
    // The cell is split along the diagonal from h00 to h11, and this is the triangle holding h10.
    // With dx = 0.6 and dy = 0.4 the result is 0.4 * h00 + 0.2 * h10 + 0.4 * h11. On the diagonal
    // both formulas agree, so equality may take either branch.
    if (dx > dy)
    {
        const float h10 = GetHeight(ix + 1, iy);
        const float h11 = GetHeight(ix + 1, iy + 1);
        return h00 + dx * (h10 - h00) + dy * (h11 - h10);
    }
    const float h01 = GetHeight(ix, iy + 1);
    const float h11 = GetHeight(ix + 1, iy + 1);
    return h00 + dx * (h11 - h01) + dy * (h01 - h00);
}

namespace
{
// Weights of 1, 2, 1 across two sample steps make each difference eight times the rise per sample,
// which the 8 in the Y component balances. A rise of 1 per sample along x with scale.x = 1 gives
// (-8, 8, 0), a 45 degree normal.
template<class HeightOf>
Vector3f SobelNormal(int x, int y, const Vector3f& scale, HeightOf height)
{
    // Each side summed before the difference, so that equal sides cancel exactly.
    const float sx = (height(x + 1, y - 1) + 2 * height(x + 1, y) + height(x + 1, y + 1)) -
                     (height(x - 1, y - 1) + 2 * height(x - 1, y) + height(x - 1, y + 1));
    const float sz = (height(x - 1, y + 1) + 2 * height(x, y + 1) + height(x + 1, y + 1)) -
                     (height(x - 1, y - 1) + 2 * height(x, y - 1) + height(x + 1, y - 1));
    return Normalize(Vector3f(-sx / scale.x, 8.0f, -sz / scale.z));
}
} // namespace

// At the border the clamped neighbour equals the edge sample, so the slope across the edge comes
// out at half strength.
Vector3f Heightmap::CalculateNormalSobel(int x, int y) const
{
    return SobelNormal(x, y, m_Scale, [this](int i, int j) { return GetHeight(i, j); });
}

// Reads across linked terrains, so a border normal takes in the slope on the other side instead of
// a repeated edge sample.
Vector3f Heightmap::CalculateNormalSobelRespectingNeighbors(int x, int y, const TerrainRenderer* renderer) const
{
    return SobelNormal(x, y, m_Scale,
                       [this, renderer](int i, int j) { return GetHeightRespectingNeighbors(i, j, renderer); });
}

// Steps sideways first and then along y, moving the renderer too, so a corner is found through the
// side neighbour's own bottom or top neighbour. Adjacent terrains share their border samples: with
// 33 samples, x = -1 becomes 31 on the left terrain and x = 33 becomes 1 on the right one.
float Heightmap::GetHeightRespectingNeighbors(int x, int y, const TerrainRenderer* renderer) const
{
    const Heightmap* heightmap = this;
    if (renderer != nullptr)
    {
        if (x < 0 && renderer->GetNeighbor(TerrainRenderer::kLeft) != nullptr)
            if (const Heightmap* next = renderer->GetNeighbor(TerrainRenderer::kLeft)->GetHeightmap())
            {
                renderer = renderer->GetNeighbor(TerrainRenderer::kLeft);
                heightmap = next;
                x += heightmap->m_Width - 1;
            }
        if (x >= heightmap->m_Width && renderer->GetNeighbor(TerrainRenderer::kRight) != nullptr)
            if (const Heightmap* next = renderer->GetNeighbor(TerrainRenderer::kRight)->GetHeightmap())
            {
                // Subtracts the width of the terrain being left, so it must come before heightmap
                // is replaced. The left step adds the width of the terrain being entered and so
                // does it afterwards.
                x -= heightmap->m_Width - 1;
                renderer = renderer->GetNeighbor(TerrainRenderer::kRight);
                heightmap = next;
            }
        if (y < 0 && renderer->GetNeighbor(TerrainRenderer::kBottom) != nullptr)
            if (const Heightmap* next = renderer->GetNeighbor(TerrainRenderer::kBottom)->GetHeightmap())
            {
                renderer = renderer->GetNeighbor(TerrainRenderer::kBottom);
                heightmap = next;
                y += heightmap->m_Height - 1;
            }
        if (y >= heightmap->m_Height && renderer->GetNeighbor(TerrainRenderer::kTop) != nullptr)
            if (const Heightmap* next = renderer->GetNeighbor(TerrainRenderer::kTop)->GetHeightmap())
            {
                y -= heightmap->m_Height - 1;
                heightmap = next;
            }
    }
    // A coordinate with no neighbour to take it is still outside here and gets clamped to the
    // edge.
    return heightmap->GetHeight(x, y);
}

Vector3f Heightmap::GetInterpolatedNormal(float u, float v) const
{
    const float fx = ClampedSampleCoordinate(u * float(m_Width - 1), m_Width);
    const float fy = ClampedSampleCoordinate(v * float(m_Height - 1), m_Height);
    const int ix = int(fx);
    const int iy = int(fy);
    const float dx = fx - float(ix);
    const float dy = fy - float(iy);
    const Vector3f n00 = CalculateNormalSobel(ix, iy);
    const Vector3f n10 = CalculateNormalSobel(ix + 1, iy);
    const Vector3f n01 = CalculateNormalSobel(ix, iy + 1);
    const Vector3f n11 = CalculateNormalSobel(ix + 1, iy + 1);
    // Blends all four corner normals bilinearly, unlike the two-triangle rule used for heights.
    const Vector3f n = (n00 * (1 - dx) + n10 * dx) * (1 - dy) + (n01 * (1 - dx) + n11 * dx) * dy;
    const float length = Magnitude(n);
    // Blending shortens unit vectors: midway between two at right angles the length is about
    // 0.707. A zero vector is returned as it is, to avoid dividing by zero.
    return length > 0 ? n / length : n;
}

// Levels are stored one after another, finest first, with rows of x inside each. With m_Levels =
// 2, patch (1, 2) of level 0 is 1 + 2 * 4 = 9 and patch (1, 0) of level 1 is 16 + 1 = 17. The
// coordinates are not checked, so callers must keep them below 2^(m_Levels - level).
int Heightmap::GetPatchIndex(int x, int y, int level) const
{
    int index = 0;
    for (int i = 0; i < level; ++i)
        index += 1 << (2 * (m_Levels - i));
    return index + x + y * (1 << (m_Levels - level));
}

int Heightmap::GetPatchCountAllLevels() const { return m_Valid ? PatchCountAllLevels(m_Levels) : 0; }

float Heightmap::GetMaximumHeightError(int x, int y, int level) const
{
    return m_Valid ? m_PrecomputedError[size_t(GetPatchIndex(x, y, level))] : 0.0f;
}

AABB Heightmap::GetPatchBounds(int x, int y, int level) const
{
    if (!m_Valid)
        return AABB(Vector3f::zero, Vector3f::zero);
    const int index = GetPatchIndex(x, y, level);
    // A patch has 17 samples but spans 16 steps, because neighbouring patches share their border
    // samples.
    const float step = float(16 << level);
    // The stored range is a fraction of m_Scale.y, so it is scaled back to a height here.
    const Vector3f min(m_Scale.x * step * float(x), m_Scale.y * m_MinMaxPatchHeights[size_t(2 * index)],
                       m_Scale.z * step * float(y));
    const Vector3f max(m_Scale.x * step * float(x + 1), m_Scale.y * m_MinMaxPatchHeights[size_t(2 * index + 1)],
                       m_Scale.z * step * float(y + 1));
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}

// Finds the largest vertical gap between the full grid and the surface interpolated from the
// patch's 17 x 17 samples. It visits each full-resolution sample under the patch, so a level 3
// patch costs 129 x 129 comparisons.
float Heightmap::ComputeMaximumHeightError(int x, int y, int level) const
{
    // Level 0 uses every sample, so it has no error.
    if (level == 0 || !m_Valid)
        return 0.0f;
    const int step = 1 << level;
    float grid[kPatchSize][kPatchSize];
    const float toHeight = m_Scale.y / kMaxHeight;
    for (int i = 0; i < kPatchSize; ++i)
        for (int j = 0; j < kPatchSize; ++j)
            grid[i][j] = toHeight * float(Sample((16 * x + i) * step, (16 * y + j) * step));
    const int n = 16 * step;
    float error = 0.0f;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
        {
            // The 17s cancel, leaving i / step: with step 2, i = 3 gives 1.5, halfway between grid
            // samples 1 and 2.
            const float a = 17.0f * (float(i) / (17.0f * float(step)));
            const float b = 17.0f * (float(j) / (17.0f * float(step)));
            const int ia = int(a), ib = int(b);
            const float fa = a - float(ia), fb = b - float(ib);
            // At the far edge ia is 16, and ia + 1 would index past the 17 entries.
            const int ia1 = std::min(ia + 1, 16), ib1 = std::min(ib + 1, 16);
            const float predicted = fb * ((1 - fa) * grid[ia][ib1] + fa * grid[ia1][ib1]) +
                                    (1 - fb) * ((1 - fa) * grid[ia][ib] + fa * grid[ia1][ib]);
            const float actual = GetHeight(16 * x * step + i, 16 * y * step + j);
            error = std::max(error, std::fabs(predicted - actual));
        }
    return error;
}

void Heightmap::RecalculateMinMaxHeight(int x, int y, int level)
{
    if (!m_Valid)
        return;
    const int step = 1 << level;
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    const float toHeight = m_Scale.y / kMaxHeight;
    for (int i = 0; i < kPatchSize; ++i)
        for (int j = 0; j < kPatchSize; ++j)
        {
            const float h = toHeight * float(Sample((16 * x + i) * step, (16 * y + j) * step));
            low = std::min(low, h);
            high = std::max(high, h);
        }
    const size_t index = size_t(GetPatchIndex(x, y, level));
    m_MinMaxPatchHeights[2 * index] = low / m_Scale.y;
    m_MinMaxPatchHeights[2 * index + 1] = high / m_Scale.y;
}

void Heightmap::RecomputeInvalidPatches(DynamicArray<int>& out)
{
    out.clear();
    if (!m_Valid)
        return;
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int n = 1 << (m_Levels - level);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                const int index = GetPatchIndex(x, y, level);
                // Only +infinity counts as a request; any other stored error is kept along with
                // its height range.
                if (m_PrecomputedError[size_t(index)] != std::numeric_limits<float>::infinity())
                    continue;
                m_PrecomputedError[size_t(index)] = ComputeMaximumHeightError(x, y, level);
                RecalculateMinMaxHeight(x, y, level);
                out.push_back(index);
            }
    }
}

Vector3f Heightmap::GetSize() const
{
    return Vector3f(m_Scale.x * float(m_Width - 1), m_Scale.y, m_Scale.z * float(m_Height - 1));
}

bool Heightmap::SetHeights(int size, const int16_t* samples, const Vector3f& scale)
{
    int levels = 0;
    // Finds the level whose size matches, for example 33 at level 1. Without a match the loop
    // stops at kMaxLevels + 1, which the next test refuses before any member has changed.
    while (levels <= kMaxLevels && (16 << levels) + 1 != size)
        ++levels;
    if (levels > kMaxLevels || samples == nullptr)
    {
        EngineString message = Format("Terrain heightmap refused: %d samples is not 16 * 2^levels + 1.", size);
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, m_Owner ? m_Owner->GetInstanceID() : 0);
        return false;
    }
    m_Width = m_Height = size;
    m_Levels = levels;
    m_Scale = scale;
    const size_t count = size_t(size) * size_t(size);
    m_Heights.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        m_Heights[i] = ClampSample(samples[i]);
    const int patches = PatchCountAllLevels(levels);
    // Cleared first because resize fills only the elements it adds; old errors would otherwise
    // survive and their patches would not be recomputed.
    m_PrecomputedError.clear();
    m_PrecomputedError.resize(size_t(patches), std::numeric_limits<float>::infinity());
    m_MinMaxPatchHeights.clear();
    m_MinMaxPatchHeights.resize(2 * size_t(patches), 0.0f);
    // Must be set before the recompute, which returns at once on an invalid heightmap.
    m_Valid = true;
    DynamicArray<int> recomputed(kMemTempAlloc);
    RecomputeInvalidPatches(recomputed);
    return true;
}

int Heightmap::GetDefaultPhysicMaterialIndex() const
{
    // Without a 3D physics module no physic material resolves.
    return 0;
}

void Heightmap::BuildHeightFieldDesc(DynamicArray<uint32_t>& samples) const
{
    const uint32_t material = uint32_t(GetDefaultPhysicMaterialIndex()) & 0x7F;
    samples.resize_uninitialized(m_Heights.size());
    // Packs the height into the low 16 bits, the material into bits 16 to 22 and again from bit
    // 24, and sets bit 23. The 7-bit mask keeps the material off bit 23. A sample of 977 with
    // material 0 becomes 0x8003D1.
    for (size_t i = 0; i < m_Heights.size(); ++i)
        samples[i] = uint32_t(uint16_t(m_Heights[i])) | material << 16 | material << 24 | 1u << 23;
}

namespace
{
void* CreateOrUpdateHeightField(const Heightmap& heightmap, void* existing)
{
    // This buffer is freed on return, so the pointer in the descriptor holds only for the duration
    // of the physics call.
    DynamicArray<uint32_t> samples(kMemTerrain);
    heightmap.BuildHeightFieldDesc(samples);
    PhysicsHeightFieldDesc desc;
    // Rows follow the width because x is the slow index in the sample order x * m_Height + y.
    desc.rows = uint32_t(heightmap.GetWidth());
    desc.columns = uint32_t(heightmap.GetHeight());
    desc.samples = samples.data();
    if (existing != nullptr)
    {
        GetIPhysics().LoadNxHeightFieldSamples(existing, desc);
        return existing;
    }
    return GetIPhysics().CreateNxHeightField(desc);
}
} // namespace

// Later calls return the same field, even after SetHeights, until RefreshPhysics reloads it.
void* Heightmap::GetNxHeightField()
{
    if (m_NxHeightField == nullptr && m_Valid)
        m_NxHeightField = CreateOrUpdateHeightField(*this, nullptr);
    return m_NxHeightField;
}

// Updates an existing field in place, so its pointer stays the same, and creates one if there is
// none. An invalid heightmap leaves the field as it was.
void Heightmap::RefreshPhysics()
{
    if (m_Valid)
        m_NxHeightField = CreateOrUpdateHeightField(*this, m_NxHeightField);
}
