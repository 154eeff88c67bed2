/*
 * Partitions the terrain's trees into a binary tree whose leaves hold indices into the database's
 * instance array. Create puts every index into a root, which Split divides recursively, storing a
 * plane in each inner node. InsertLastTree later follows those planes to file one new instance
 * without a rebuild. Because nodes keep indices rather than copies, removing or reordering
 * instances makes an existing partition stale.
 */
#include "Runtime/Terrain/TreeBinaryTree.h"

#include <cmath>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/TreeDatabase.h"

// Entry (1 - z) * 3 + (x + 1) holds direction (x, 0, z): {1, 0, 0} is entry 5 and the zero vector
// is entry 4. The diagonals are not unit length.
const Vector3f kTerrainTreeSortDirections[9] = {{-1, 0, 1}, {0, 0, 1},  {1, 0, 1},  {-1, 0, 0}, {0, 0, 0},
                                                {1, 0, 0},  {-1, 0, -1}, {0, 0, -1}, {1, 0, -1}};

Vector3f TreeSpace::WorldPosition(const TreeInstance& tree) const
{
    return Vector3f(tree.position.x * size.x, tree.position.y * size.y, tree.position.z * size.z) + position;
}

TreeBinaryTree::~TreeBinaryTree() { DestroyBillboardMeshes(); }

void TreeBinaryTree::DestroyBillboardMeshes()
{
    for (Mesh* mesh : billboardMeshes)
        Object::DestroyObject(mesh);
    billboardMeshes.clear();
}

void TreeBinaryTree::EncapsulateTree(AABB& box, int instance, const TreeSpace& space) const
{
    const TreeInstance& tree = database->GetInstances()[size_t(instance)];
    const Vector3f world = space.WorldPosition(tree);
    const std::vector<TreeDatabase::Prototype>& prototypes = database->GetPrototypes();
    // Without a valid prototype there are no mesh bounds to scale, so only the position counts.
    if (tree.index < 0 || size_t(tree.index) >= prototypes.size())
    {
        box.Encapsulate(world);
        return;
    }
    const AABB& local = prototypes[size_t(tree.index)].bounds;
    const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
    const Vector3f c = local.m_Center, e = local.m_Extent;
    // Two opposite corners are enough for an axis-aligned box. With centre and extent both 5 in y
    // and heightScale 2, it runs from 0 to 20 above the tree's position.
    box.Encapsulate(world + Vector3f(scale.x * (c.x - e.x), scale.y * (c.y - e.y), scale.z * (c.z - e.z)));
    box.Encapsulate(world + Vector3f(scale.x * (c.x + e.x), scale.y * (c.y + e.y), scale.z * (c.z + e.z)));
}

AABB TreeBinaryTree::CalculateBounds(const std::vector<int>& list, const TreeSpace& space) const
{
    if (list.empty())
        return AABB(Vector3f::zero, Vector3f::zero);
    // Seeded with the first tree's position, since a box started at zero would also take in the
    // world origin.
    AABB box(space.WorldPosition(database->GetInstances()[size_t(list[0])]), Vector3f::zero);
    for (int instance : list)
        EncapsulateTree(box, instance, space);
    return box;
}

AABB TreeBinaryTree::CalculatePositionBounds(const std::vector<int>& list, const TreeSpace& space) const
{
    if (list.empty())
        return AABB(Vector3f::zero, Vector3f::zero);
    const auto& instances = database->GetInstances();
    AABB box(space.WorldPosition(instances[size_t(list[0])]), Vector3f::zero);
    for (int instance : list)
        box.Encapsulate(space.WorldPosition(instances[size_t(instance)]));
    return box;
}

std::unique_ptr<TreeBinaryTree> TreeBinaryTree::Create(TreeDatabase* database, const TreeSpace& space, int leafSize)
{
    auto root = std::make_unique<TreeBinaryTree>(database);
    const size_t n = database->GetInstances().size();
    if (n == 0)
        return root;
    root->trees.resize(n);
    for (size_t i = 0; i < n; ++i)
        root->trees[i] = int(i);
    root->Split(space, leafSize);
    return root;
}

void TreeBinaryTree::Split(const TreeSpace& space, int leafSize)
{
    bounds = CalculateBounds(trees, space);
    if (trees.size() <= size_t(leafSize))
        return;
    // Positions alone place the plane, so one wide crown cannot pull it away from the middle.
    const AABB P = CalculatePositionBounds(trees, space);
    // Trees at one x, z spot cannot be parted along either axis, so this leaf may exceed leafSize.
    if (std::fabs(P.m_Extent.x) < 1e-6f && std::fabs(P.m_Extent.z) < 1e-6f)
        return;
    const Vector3f normal = P.m_Extent.x > P.m_Extent.z ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
    // Positions spanning x 10 to 50 give distance -30: a tree at 45 scores 15 and goes positive,
    // one at exactly 30 scores 0 and goes negative.
    const float distance = -Dot(normal, P.m_Center);
    std::vector<int> positiveList, negativeList;
    const auto& instances = database->GetInstances();
    for (int instance : trees)
        (Dot(normal, space.WorldPosition(instances[size_t(instance)])) + distance > 0 ? positiveList : negativeList)
            .push_back(instance);
    // Rounding can leave one side empty. Going on only when both have trees makes each child
    // smaller than its parent, so the recursion ends.
    if (positiveList.empty() || negativeList.empty())
        return;
    splitNormal = normal;
    splitDistance = distance;
    // Swapping with a temporary frees the memory, which clear() would keep; inner nodes hold no
    // indices.
    std::vector<int>().swap(trees);
    positive = std::make_unique<TreeBinaryTree>(database);
    positive->trees = std::move(positiveList);
    negative = std::make_unique<TreeBinaryTree>(database);
    negative->trees = std::move(negativeList);
    positive->Split(space, leafSize);
    negative->Split(space, leafSize);
}

bool TreeBinaryTree::InsertLastTree(TreeBinaryTree& node, const TreeSpace& space, int leafSize)
{
    const int newest = int(node.database->GetInstances().size()) - 1;
    if (newest < 0)
        return false;
    // Bounds grow on the way down, before the leaf is known to have room, so they include the tree
    // even when false is returned.
    node.EncapsulateTree(node.bounds, newest, space);
    if (!node.IsLeaf())
    {
        const Vector3f world = space.WorldPosition(node.database->GetInstances()[size_t(newest)]);
        TreeBinaryTree& child = Dot(node.splitNormal, world) + node.splitDistance > 0 ? *node.positive : *node.negative;
        return InsertLastTree(child, space, leafSize);
    }
    // -1 is no index into kTerrainTreeSortDirections, so it equals none of the nine zones.
    node.lastSortDirection = -1;
    if (node.meshUsage != 0)
    {
        node.meshUsage = 0;
        node.DestroyBillboardMeshes();
    }
    // An empty leaf's box sits at the origin and was just stretched from there, so it is computed
    // afresh.
    if (node.trees.empty())
    {
        node.trees.push_back(newest);
        node.bounds = node.CalculateBounds(node.trees, space);
        return true;
    }
    // A leaf may grow to twice the size Split aims for, which spares rebuilds: with leafSize 50
    // the 101st tree is refused.
    if (node.trees.size() >= size_t(2 * leafSize))
        return false;
    node.trees.push_back(newest);
    node.EncapsulateTree(node.bounds, newest, space);
    return true;
}
