#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Text/TextMeshGenerator.h" // UIVertex

class MaterialPropertyBlock;
class Mesh;
struct UIRenderList;

static_assert(sizeof(UIVertex) == 60, "canvas vertices are packed 60-byte records");

// Where a canvas renderer's geometry sits in a canvas's render list.
struct UIRendererSlot
{
    UIRenderList* list = nullptr;
    int record = -1;
    int owner = -1;
    int depth = -1;

    bool IsRegistered() const { return list != nullptr; }
    void Reset() { *this = UIRendererSlot(); }
};

// One drawable thing of a canvas: an element's geometry, the stencil-restoring pass of a mask, or a
// nested canvas's place.
struct UIRenderRecord
{
    int material = 0;
    int texture = 0;
    int link = 0;
    Matrix4x4f matrix;
    Vector3f boundsMin{INFINITY, INFINITY, INFINITY};
    Vector3f boundsMax{-INFINITY, -INFINITY, -INFINITY};
    Rectf rect;
    ColorRGBAf color{1, 1, 1, 1};
    float alpha = 1;
    const UIVertex* vertices = nullptr; // the renderer's own buffer
    int vertexCount = 0;
    int maskMode = 0; // 0 normal, 1 writes the stencil, 2 restores it
    bool nested = false;
    // A mask's pass whose material writes no colour (its colour mask is 0): it writes the stencil alone.
    bool colorless = false;
};

struct UIRenderList
{
    Matrix4x4f worldToLocal;
    std::vector<UIRendererSlot*> owners;
    std::vector<UIRenderRecord> records;
    bool batchesDirty = true;
    bool rendererListDirty = true;

    UIRenderList() { worldToLocal.SetIdentity(); }
    // A fresh record owned by slot (null for a nested-canvas record); returns its index.
    int Append(UIRendererSlot* slot);
    // Drops every record, resetting the slots that still point here.
    void Clear();
};

// The batched meshes of one group: one submesh per run.
struct UIBatchGroup
{
    std::vector<int> materials;
    std::vector<MaterialPropertyBlock*> blocks;
    std::vector<uint8_t> nested;
    Mesh* mesh = nullptr;

    int GetBatchCount() const { return int(materials.size()); }
};
typedef std::map<int, UIBatchGroup> UIBatchGroups;

namespace CanvasBatcher
{
// Rebuilds the groups from the records (count 0 batches nothing). Elements of clearMaterial (the
// built-in canvas material, or 0 for none) that would draw with alpha 0 everywhere are left out.
void Batch(const UIRenderRecord* records, int count, float canvasAlpha, UIBatchGroups& groups, int clearMaterial = 0);
// Destroys the meshes and property blocks; the keys stay.
void ReleaseGroups(UIBatchGroups& groups, bool eraseKeys);
// The drawable records in drawing order (for tests and the batcher).
void SortRecords(const UIRenderRecord* records, int count, std::vector<const UIRenderRecord*>& sorted);
} // namespace CanvasBatcher

// The largest vertex count of one mesh.
constexpr int kMaxCanvasVertices = 65535;
