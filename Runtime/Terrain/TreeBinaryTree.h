#pragma once

#include <memory>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"

class Mesh;
class TreeDatabase;
struct TreeInstance;

// Where the terrain's trees stand in the world: normalized positions times size, plus position.
struct TreeSpace
{
    Vector3f position{0, 0, 0};
    Vector3f size{1, 1, 1};

    Vector3f WorldPosition(const TreeInstance& tree) const;
};

// A node of the trees' space partition: each split along world x or z at the middle of its trees'
// positions, leaves of at most the leaf size (unless their trees cannot be told apart). A leaf beyond
// the mesh distance is drawn as billboard meshes whose indices are sorted back to front per direction
// zone of the camera.
struct TreeBinaryTree
{
    // A billboard mesh holds the quads of at most this many trees: its 16-bit indices reach 4q + 3.
    static constexpr int kMaxTreesPerBillboardMesh = 16384;

    explicit TreeBinaryTree(TreeDatabase* treeDatabase) : database(treeDatabase) {}
    ~TreeBinaryTree();
    TreeBinaryTree(const TreeBinaryTree&) = delete;
    TreeBinaryTree& operator=(const TreeBinaryTree&) = delete;

    static std::unique_ptr<TreeBinaryTree> Create(TreeDatabase* database, const TreeSpace& space, int leafSize);
    // Adds the database's newest instance; false when its leaf is full (the caller rebuilds).
    static bool InsertLastTree(TreeBinaryTree& node, const TreeSpace& space, int leafSize);

    AABB CalculateBounds(const std::vector<int>& list, const TreeSpace& space) const;
    AABB CalculatePositionBounds(const std::vector<int>& list, const TreeSpace& space) const;
    void EncapsulateTree(AABB& box, int instance, const TreeSpace& space) const;
    void DestroyBillboardMeshes();
    bool IsLeaf() const { return positive == nullptr; }

    TreeDatabase* database;
    std::vector<int> trees;
    AABB bounds{Vector3f::zero, Vector3f::zero};
    // The leaf's quads, kMaxTreesPerBillboardMesh trees of the list a mesh; owned.
    std::vector<Mesh*> billboardMeshes;
    int lastSortDirection = 0;
    int sortDirection = 0;
    // 0 no billboard mesh, 1 used by the current pass, -1 not (yet) used by it.
    int meshUsage = 0;
    Vector3f splitNormal{0, 0, 0};
    float splitDistance = 0;
    std::unique_ptr<TreeBinaryTree> positive;
    std::unique_ptr<TreeBinaryTree> negative;

private:
    void Split(const TreeSpace& space, int leafSize);
};

// The directions the quads of a leaf are sorted along, by the camera's zone around the leaf.
extern const Vector3f kTerrainTreeSortDirections[9];
