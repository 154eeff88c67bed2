/*
 * Keeps the placed trees valid and on the heightmap, and derives drawing data from each tree
 * prefab. RefreshPrototypes builds m_Prototypes parallel to m_TreePrototypes, so a tree's index
 * addresses both arrays. The editing methods change m_TreeInstances, run ValidateTrees and only
 * then notify the owner's users, who therefore see clamped positions and valid indices. Changing
 * the prototype list alone does not update the derived data; RefreshPrototypes must follow. The
 * owner may be null, in which case heights are not sampled and nobody is notified.
 */
#include "Runtime/Terrain/TreeDatabase.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
constexpr int kHideAndDontSave = 13;

struct TreePropertyIDs
{
    int color, cutoff, halfOverCutoff, bendTree;
    TreePropertyIDs()
    {
        FastPropertyName name;
        color = name.Init("_Color");
        cutoff = name.Init("_Cutoff");
        halfOverCutoff = name.Init("_HalfOverCutoff");
        bendTree = name.Init("_TerrainEngineBendTree");
    }
};

// The function-local static looks the names up on the first call instead of during static
// initialization, when other globals may not be constructed yet.
const TreePropertyIDs& PropertyIDs()
{
    static const TreePropertyIDs ids;
    return ids;
}

// NaN fails both comparisons and comes back unchanged, while -0.2 becomes 0 and 1.3 becomes 1.
float Clamp01KeepNaN(float value) { return value < 0 ? 0.0f : (value > 1 ? 1.0f : value); }

void LogTreeWarning(const std::string& text, InstanceID object)
{
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeScriptWarning, object);
}
} // namespace

TreeDatabase::Prototype::~Prototype() { DestroyMaterials(); }

TreeDatabase::Prototype::Prototype(Prototype&& other) noexcept { *this = std::move(other); }

// Takes over the material copies, which a Prototype owns through raw pointers. Its own copies are
// destroyed first, and the source's lists are emptied so that its destructor cannot destroy what
// was handed over. This is what lets a std::vector relocate prototypes.
TreeDatabase::Prototype& TreeDatabase::Prototype::operator=(Prototype&& other) noexcept
{
    if (this == &other)
        return *this;
    DestroyMaterials();
    prefab = other.prefab;
    mesh = other.mesh;
    inverseAlphaCutoff = std::move(other.inverseAlphaCutoff);
    materials = std::move(other.materials);
    materialColors = std::move(other.materialColors);
    imposterMaterials = std::move(other.imposterMaterials);
    other.materials.clear();
    other.imposterMaterials.clear();
    treeHeight = other.treeHeight;
    treeVisibleHeight = other.treeVisibleHeight;
    treeWidth = other.treeWidth;
    treeAspectRatio = other.treeAspectRatio;
    bounds = other.bounds;
    bendFactor = other.bendFactor;
    return *this;
}

// Destroys both sets of copies and empties the lists, so calling it again does nothing. The
// prefab's own materials are not touched, as only copies made by SetMaterial are stored here.
void TreeDatabase::Prototype::DestroyMaterials()
{
    for (Material* material : imposterMaterials)
        Object::DestroyObject(material);
    for (Material* material : materials)
        Object::DestroyObject(material);
    imposterMaterials.clear();
    materials.clear();
}

// Fills a freshly constructed prototype from a prefab. Each failed check logs and returns early,
// leaving the material lists empty and the measures at their defaults; the entry still keeps its
// slot, so later prototypes keep their indices. TreeImposter skips such an entry when drawing
// because it has no imposter materials.
void TreeDatabase::Prototype::Set(const TreePrototype& source, float bend, TerrainData* terrainData)
{
    prefab = source.prefab.GetInstanceID();
    GameObject* gameObject = source.prefab;
    // The id was stored before this check, so it is kept even when the prefab cannot be found. The
    // error points at the terrain data, as there is no prefab object to point at.
    if (gameObject == nullptr)
    {
        EngineString message = Format("A tree couldn't be loaded because the prefab is missing.\nPlease select any "
                                      "instance of the %s asset in a scene and make it reference only tree prefabs "
                                      "that exist.",
                                      terrainData ? terrainData->GetName() : "");
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, terrainData ? terrainData->GetInstanceID() : 0);
        return;
    }
    const std::string name = gameObject->GetName();
    auto* filter = static_cast<MeshFilter*>(gameObject->FindComponentDerivedFrom(ClassID(MeshFilter)));
    auto* renderer = static_cast<Renderer*>(gameObject->FindComponentDerivedFrom(ClassID(Renderer)));
    Mesh* sourceMesh = filter ? static_cast<Mesh*>(filter->GetSharedMesh()) : nullptr;
    if (sourceMesh == nullptr || renderer == nullptr)
    {
        LogTreeWarning("The tree " + name + " couldn't be instanced because the prefab contains no valid mesh renderer",
                       prefab);
        return;
    }
    mesh = PPtr<Mesh>(sourceMesh);
    const int count = renderer->GetMaterialCount();
    // All materials are checked before any is copied, so a prototype never ends up with only some
    // of its slots filled.
    for (int i = 0; i < count; ++i)
        if (static_cast<Material*>(renderer->GetMaterial(i)) == nullptr)
        {
            LogTreeWarning("The tree " + name + " couldn't be instanced because one of the materials is missing", prefab);
            return;
        }
    // The lists must have their final size before SetMaterial runs, since it ignores an index
    // beyond them.
    inverseAlphaCutoff.resize(size_t(count), 0.0f);
    materials.resize(size_t(count), nullptr);
    materialColors.resize(size_t(count), ColorRGBAf(0, 0, 0, 0));
    imposterMaterials.resize(size_t(count), nullptr);
    // A false result only warns: the material copies stay in place and the prototype is still
    // measured below.
    for (int i = 0; i < count; ++i)
        if (!SetMaterial(i, renderer->GetMaterial(i)))
            LogTreeWarning("The tree " + name +
                               " must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not "
                               "work correctly.",
                           prefab);
    bounds = sourceMesh->GetBounds();
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    treeHeight = 2 * e.y;
    // The top of the mesh above the prefab's pivot, which differs from treeHeight when the mesh
    // does not start at y 0: centre 4 and extent 5 give height 10 but visible height 9.
    treeVisibleHeight = c.y + e.y;
    // Measured from the pivot, not the mesh centre, because the imposter camera aims at x = z = 0.
    // With centre 0.5 and extent 2 in x, and z narrower, the farthest edge is 2.5 away and the
    // width is 4.75.
    treeWidth = 1.9f * std::max({std::fabs(c.x - e.x), std::fabs(c.x + e.x), std::fabs(c.z - e.z), std::fabs(c.z + e.z)});
    treeAspectRatio = treeWidth / treeHeight;
    bendFactor = bend;
}

// Replaces one slot's two material copies, one for the mesh and one for the billboard. Returns
// false only if the shader names no "BillboardShader" dependency; the billboard copy then keeps
// the source's shader. A null material or a bad index is ignored and returns true, so Set does not
// warn for it.
bool TreeDatabase::Prototype::SetMaterial(int index, Material* material)
{
    if (index < 0 || size_t(index) >= materials.size() || material == nullptr)
        return true;
    const TreePropertyIDs& ids = PropertyIDs();
    const size_t i = size_t(index);
    materialColors[i] = material->HasProperty(ids.color) ? material->GetColor(ids.color) : ColorRGBAf(1, 1, 1, 1);
    // Half over the cutoff: a _Cutoff of 0.25 gives 2. A material without the property gets 1, the
    // same as a cutoff of 0.5.
    inverseAlphaCutoff[i] = material->HasProperty(ids.cutoff) ? 0.5f / material->GetFloat(ids.cutoff) : 1.0f;
    if (materials[i] != nullptr)
        Object::DestroyObject(materials[i]);
    materials[i] = Material::CreateMaterialCopy(*material, kHideAndDontSave);
    if (imposterMaterials[i] != nullptr)
        Object::DestroyObject(imposterMaterials[i]);
    imposterMaterials[i] = Material::CreateMaterialCopy(*material, kHideAndDontSave);
    Shader* shader = imposterMaterials[i]->GetShader();
    Shader* billboard = shader ? shader->GetDependency("BillboardShader") : nullptr;
    if (billboard == nullptr)
        return false;
    imposterMaterials[i]->SetShader(billboard);
    imposterMaterials[i]->SetColor(ids.color, materialColors[i]);
    imposterMaterials[i]->SetFloat(ids.halfOverCutoff, inverseAlphaCutoff[i]);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    imposterMaterials[i]->SetMatrix(ids.bendTree, identity);
    return true;
}

TreeDatabase::TreeDatabase(TerrainData* owner) : m_Owner(owner) {}

void TreeDatabase::RefreshPrototypes()
{
    // Clearing before resizing destroys the old material copies and gives Set default-constructed
    // entries. Resizing alone would keep old entries, whose data would survive a failed Set.
    m_Prototypes.clear();
    m_Prototypes.resize(m_TreePrototypes.size());
    for (size_t i = 0; i < m_TreePrototypes.size(); ++i)
        m_Prototypes[i].Set(m_TreePrototypes[i], m_TreePrototypes[i].bendFactor, m_Owner);
    // Sent last, so users that respond read the rebuilt prototypes.
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(kTerrainFlushEverythingImmediately);
}

// Compacts the array in place, keeping the order of the remaining trees. With two prototypes,
// indices 0, 7, 1, 7 become 0, 1 and log a single error for 7, as the set holds each bad index
// once. Instance numbers after a removed tree shift down, and nobody is notified here; that is
// left to the caller.
void TreeDatabase::ValidateTrees()
{
    std::set<int> badIndices;
    const int prototypeCount = int(m_TreePrototypes.size());
    size_t kept = 0;
    for (size_t i = 0; i < m_TreeInstances.size(); ++i)
    {
        TreeInstance& tree = m_TreeInstances[i];
        tree.position.x = Clamp01KeepNaN(tree.position.x);
        tree.position.y = Clamp01KeepNaN(tree.position.y);
        tree.position.z = Clamp01KeepNaN(tree.position.z);
        if (tree.index < 0 || tree.index >= prototypeCount)
        {
            badIndices.insert(tree.index);
            continue;
        }
        if (kept != i)
            m_TreeInstances[kept] = tree;
        ++kept;
    }
    m_TreeInstances.resize(kept);
    for (int index : badIndices)
    {
        EngineString message = Format("Tree removed: invalid prototype index %d", index);
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0);
    }
}

void TreeDatabase::RecalculateTreePositions()
{
    if (m_Owner == nullptr)
        return;
    const Heightmap& heightmap = m_Owner->GetHeightmap();
    const Vector3f size = heightmap.GetSize();
    // Stored as a fraction of the terrain's height: a sampled height of 30 on a terrain 120 high
    // gives 0.25.
    for (TreeInstance& tree : m_TreeInstances)
        tree.position.y = heightmap.GetInterpolatedHeight(tree.position.x, tree.position.z) / size.y;
    ValidateTrees();
    m_Owner->NotifyUsers(kTerrainTreeInstances);
}

bool TreeDatabase::AddTree(const TreeInstance& instance)
{
    // Checked before appending, so ValidateTrees cannot drop the new tree. It stays last in the
    // array, where TreeBinaryTree::InsertLastTree looks for it.
    if (instance.index < 0 || instance.index >= int(m_TreePrototypes.size()))
    {
        EngineString message = Format("Cannot add tree instance: invalid prototype index %d", instance.index);
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0);
        return false;
    }
    m_TreeInstances.push_back(instance);
    if (m_Owner != nullptr)
    {
        const Heightmap& heightmap = m_Owner->GetHeightmap();
        TreeInstance& added = m_TreeInstances.back();
        // With an owner, the caller's y is overwritten by the heightmap's; without one it is kept
        // and merely clamped.
        added.position.y = heightmap.GetInterpolatedHeight(added.position.x, added.position.z) / heightmap.GetSize().y;
    }
    ValidateTrees();
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(kTerrainTreeInstances);
    return true;
}

int TreeDatabase::RemoveTrees(const Vector2f& position, float radius, int prototypeIndex)
{
    DynamicArray<TreeInstance> kept(kMemTerrain);
    int removed = 0;
    for (const TreeInstance& tree : m_TreeInstances)
    {
        const float dx = tree.position.x - position.x;
        // The 2D position's y is the terrain's z. Distances are normalized, so on a 1000 by 500
        // terrain a radius of 0.1 reaches 100 units along x but 50 along z.
        const float dz = tree.position.z - position.y;
        if ((tree.index == prototypeIndex || prototypeIndex == -1) && dx * dx + dz * dz <= radius * radius)
            ++removed;
        else
            kept.push_back(tree);
    }
    // Nothing matched, so the array stays as it was and users are not made to update.
    if (removed == 0)
        return 0;
    m_TreeInstances = std::move(kept);
    ValidateTrees();
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(kTerrainTreeInstances);
    return removed;
}
