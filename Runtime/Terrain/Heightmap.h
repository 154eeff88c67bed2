#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/PPtr.h"

class TerrainData;
class TerrainRenderer;
class VBO;
struct QuadTreeNode;

// The persistent pointer to the default physic material, stored under its class's name although the
// 3D physics classes live in another module.
struct PhysicMaterialPPtr
{
    InstanceID id = 0;
    static const char* GetTypeString() { return "PPtr<PhysicMaterial>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { TransferPPtrInstanceID(id, transfer); }
};

// A terrain's height grid: m_Width x m_Height 16-bit samples (32766 = m_Scale.y), sample (x, y) at
// x * m_Height + y, x along local X and y along local Z. Patches are 17 x 17 samples of step 2^level;
// level 0 is the finest, level m_Levels the single root. The per-patch error and height range are
// stored data; a patch whose error is +infinity is recomputed on request.
class Heightmap
{
public:
    static constexpr int kPatchSize = 17;
    static constexpr float kMaxHeight = 32766.0f;

    explicit Heightmap(TerrainData* owner);
    virtual ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    // True when width = height = 16 * 2^levels + 1 and the stored arrays hold their counts. A heightmap
    // that breaks this answers every query as an empty one (Validate reports and empties it).
    bool IsValid() const { return m_Valid; }
    // Checks the loaded sizes and arrays; logs one error naming the owner and empties an inconsistent
    // heightmap. Patches marked +infinity stay for RecomputeInvalidPatches.
    void Validate();

    // Local height of a sample, the coordinates clamped into the grid (0 for an empty heightmap).
    float GetHeight(int x, int y) const;
    // Local height at normalized (u, v) by the cell's two-triangle rule.
    float GetInterpolatedHeight(float u, float v) const;
    Vector3f GetInterpolatedNormal(float u, float v) const;
    Vector3f CalculateNormalSobel(int x, int y) const;
    Vector3f CalculateNormalSobelRespectingNeighbors(int x, int y, const TerrainRenderer* renderer) const;
    float GetHeightRespectingNeighbors(int x, int y, const TerrainRenderer* renderer) const;

    int GetPatchIndex(int x, int y, int level) const;
    int GetPatchCountAllLevels() const;
    float GetMaximumHeightError(int x, int y, int level) const;
    AABB GetPatchBounds(int x, int y, int level) const;
    float ComputeMaximumHeightError(int x, int y, int level) const;
    void RecalculateMinMaxHeight(int x, int y, int level);
    // Recomputes every patch stored as +infinity; out lists their indices, finest level first.
    void RecomputeInvalidPatches(DynamicArray<int>& out);

    // (m_Scale.x * (m_Width - 1), m_Scale.y, m_Scale.z * (m_Height - 1)).
    Vector3f GetSize() const;
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetLevels() const { return m_Levels; }
    const Vector3f& GetScale() const { return m_Scale; }
    int16_t GetRawHeight(int x, int y) const { return m_Heights[size_t(x) * size_t(m_Height) + size_t(y)]; }

    // Replaces the grid (levels of patches from the size) with the samples clamped to 0..32766 and
    // every patch recomputed; a size that is not 16 * 2^L + 1 is refused with an error.
    bool SetHeights(int size, const int16_t* samples, const Vector3f& scale);
    // The stored errors, for authoring code that marks patches +infinity to be recomputed.
    DynamicArray<float>& GetPrecomputedErrorForAuthoring() { return m_PrecomputedError; }

    // The physics side: the height field through the physics module (null without one).
    void* GetNxHeightField();
    void RefreshPhysics();
    int GetDefaultPhysicMaterialIndex() const;
    void BuildHeightFieldDesc(DynamicArray<uint32_t>& samples) const;

    // Patch vertices and indices for drawing (TerrainPatchMesh.cpp).
    void FillPatchVertices(Vector3f* positions, int positionStride, Vector3f* normals, int normalStride,
                           float* uvs, int uvStride, int x, int y, int level, const TerrainRenderer* renderer) const;
    void UpdatePatchMesh(VBO& vbo, QuadTreeNode& node, int x, int y, int level, const TerrainRenderer* renderer) const;
    void UpdatePatchIndices(VBO& vbo, QuadTreeNode& node, int edgeMask) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "Heightmap"; }

    TerrainData* GetOwner() const { return m_Owner; }
    const DynamicArray<int16_t>& GetHeights() const { return m_Heights; }
    const DynamicArray<float>& GetPrecomputedError() const { return m_PrecomputedError; }
    const DynamicArray<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }

private:
    int16_t Sample(int x, int y) const { return m_Heights[size_t(x) * size_t(m_Height) + size_t(y)]; }
    void Clear();

    TerrainData* m_Owner;
    DynamicArray<int16_t> m_Heights;
    DynamicArray<float> m_PrecomputedError;
    DynamicArray<float> m_MinMaxPatchHeights;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Levels = 0;
    Vector3f m_Scale{1, 1, 1};
    PhysicMaterialPPtr m_DefaultPhysicMaterial;
    void* m_NxHeightField = nullptr;
    bool m_Valid = false;
};
