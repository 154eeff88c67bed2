/*
 * Draws a terrain's trees as bent, lit meshes near the camera and as camera-facing billboards
 * farther out. Render walks the binary tree of leaves, which sorts trees into a mesh list, a list
 * of single billboards and whole leaves with cached billboard meshes. It then sets the lights,
 * updates the imposter pictures, submits the billboards and fills in per-tree properties on mesh
 * renderers that were created beforehand. CollectTreeRenderers hands out the mesh list that the
 * last Render left, so it belongs after it. Instance numbers index the database, m_InstanceRanges
 * and the lists alike.
 */
#include "Runtime/Terrain/TreeRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/TreeImposter.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr int kHideAndDontSave = 13;
constexpr int kHideInHierarchyDontSave = 4;
constexpr float kDegreesToRadians = 0.0174533f;

// Shader property IDs looked up by name once, so the per-tree loops pass integers instead of
// strings.
struct TreeRendererPropertyIDs
{
    int mainTex, bendTree, color, cutoff, scale, squashPlaneNormal, squashAmount, wind;
    int lightDirections[TreeRenderer::kMaxLights], lightColors[TreeRenderer::kMaxLights];
    TreeRendererPropertyIDs()
    {
        FastPropertyName name;
        mainTex = name.Init("_MainTex");
        bendTree = name.Init("_TerrainEngineBendTree");
        color = name.Init("_Color");
        cutoff = name.Init("_Cutoff");
        scale = name.Init("_Scale");
        squashPlaneNormal = name.Init("_SquashPlaneNormal");
        squashAmount = name.Init("_SquashAmount");
        wind = name.Init("_Wind");
        // These tables hold four names each, so the loop below relies on kMaxLights being at most
        // four.
        const char* const directions[] = {"_TerrainTreeLightDirections0", "_TerrainTreeLightDirections1",
                                          "_TerrainTreeLightDirections2", "_TerrainTreeLightDirections3"};
        const char* const colors[] = {"_TerrainTreeLightColors0", "_TerrainTreeLightColors1",
                                      "_TerrainTreeLightColors2", "_TerrainTreeLightColors3"};
        for (int i = 0; i < TreeRenderer::kMaxLights; ++i)
        {
            lightDirections[i] = name.Init(directions[i]);
            lightColors[i] = name.Init(colors[i]);
        }
    }
};

const TreeRendererPropertyIDs& PropertyIDs()
{
    // Built on the first call rather than at program start, so the names are registered when a
    // renderer first needs them.
    static const TreeRendererPropertyIDs ids;
    return ids;
}

// Returns null when there is no script mapper; the constructor treats that like a shader that was
// not found.
Shader* FindShaderNamed(const char* name)
{
    auto* mapper = static_cast<ScriptMapper*>(GetManagerPtrFromContext(ManagerContext::kScriptMapper));
    return mapper ? mapper->FindShader(EngineString(name)) : nullptr;
}

int ActiveColorSpace() { return IsActiveColorSpaceLinear() ? 1 : 0; }

Vector4f ComputeWindForce(const AABB& bounds) { return WindManager::GetInstance().ComputeWindForce(bounds); }

// x-z distance squared from a point to a box.
float SqrDistanceXZ(const Vector3f& p, const AABB& box)
{
    // An axis on which the point lies within the box adds nothing, so a point above, below or
    // inside the box gets 0. With centre 0 and extent 5 on x, a point at x = 8 adds (8 - 5)^2 = 9,
    // and one at -8 adds (-8 + 5)^2 = 9.
    float d2 = 0;
    for (int axis : {0, 2})
    {
        const float d = p[axis] - box.m_Center[axis], e = box.m_Extent[axis];
        if (d < -e)
            d2 += (d + e) * (d + e);
        else if (d > e)
            d2 += (d - e) * (d - e);
    }
    return d2;
}

float SqrDistanceXZ(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// World box of one tree. The prototype's bounds are relative to the tree's origin, so they are
// scaled first and moved afterwards: centre y 4, extent y 4 and a height scale of 2 give a box
// from 0 to 16 above the tree's position. Width scale serves both x and z.
AABB TreeBox(const TreeInstance& tree, const TreeDatabase::Prototype& prototype, const Vector3f& world)
{
    const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
    const Vector3f c = prototype.bounds.m_Center, e = prototype.bounds.m_Extent;
    const Vector3f low = world + Vector3f(scale.x * (c.x - e.x), scale.y * (c.y - e.y), scale.z * (c.z - e.z));
    const Vector3f high = world + Vector3f(scale.x * (c.x + e.x), scale.y * (c.y + e.y), scale.z * (c.z + e.z));
    return AABB((low + high) * 0.5f, (high - low) * 0.5f);
}

} // namespace

// Multiplies the tree's colour by its lightmap colour as fractions of 255 and rounds to bytes: 200
// with 128 gives 0.394, which is stored as 100. The result is baked into billboard vertices, so a
// change of colour space means building those meshes again.
ColorRGBA32 TreeRenderer::BillboardColor(const TreeInstance& tree, bool linear)
{
    float c[4] = {tree.color.r / 255.0f * (tree.lightmapColor.r / 255.0f), tree.color.g / 255.0f * (tree.lightmapColor.g / 255.0f),
                  tree.color.b / 255.0f * (tree.lightmapColor.b / 255.0f), tree.color.a / 255.0f * (tree.lightmapColor.a / 255.0f)};
    // Alpha is left out of the conversion because it is not a gamma-encoded colour value.
    if (linear)
        for (int i = 0; i < 3; ++i)
            c[i] = GammaToLinearSpace(c[i]);
    uint8_t out[4];
    for (int i = 0; i < 4; ++i)
        out[i] = c[i] < 0 ? 0 : (c[i] > 1 ? 255 : uint8_t(c[i] * 255.0f + 0.5f));
    return ColorRGBA32(out[0], out[1], out[2], out[3]);
}

namespace
{

// The billboard vertex: position, colour, atlas u and half size, the corner's outline offsets.
struct BillboardVertex
{
    // The four corners of a quad share this one world position, the tree's own; the offsets that
    // spread them apart travel in uv0.y and uv1.
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv0;
    Vector2f uv1;
};
// 12 + 4 + 8 + 8 bytes, so the fields must pack without padding.
static_assert(sizeof(BillboardVertex) == 32);

constexpr uint32_t kBillboardChannels = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor) |
                                        (1u << kVertexChannelTexCoord0) | (1u << kVertexChannelTexCoord1);

// Two triangles for quad q, whose vertices are stored as bottom left, bottom right, top left, top
// right. Quad 2 starts at vertex 8 and gives 8, 9, 10 and 10, 9, 11. Indices are 16 bits wide, so
// q may not exceed 16383 (vertices 65532 to 65535).
void WriteQuadIndices(uint16_t* out, int q)
{
    const uint16_t b = uint16_t(4 * q);
    out[0] = b;
    out[1] = uint16_t(b + 1);
    out[2] = uint16_t(b + 2);
    out[3] = uint16_t(b + 2);
    out[4] = uint16_t(b + 1);
    out[5] = uint16_t(b + 3);
}

Mesh* NewBillboardMesh(bool dynamic)
{
    Mesh* mesh = NewMeshObject();
    mesh->SetHideFlags(kHideInHierarchyDontSave);
    mesh->SetName("tree billboard");
    if (dynamic)
        mesh->MarkDynamic();
    return mesh;
}
} // namespace

// ----- block pool -----

TreeBlockAllocator::~TreeBlockAllocator()
{
    // Frees raw memory without running destructors; objects placed in the pool must have been
    // destroyed by their owner first.
    for (Block& block : m_Blocks)
        ZANTH_FREE(kMemTerrain, block.memory);
}

// Hands out memory by moving a cursor through the newest block; single allocations cannot be given
// back. The alignment must be a power of two for the mask to work. From a 16-aligned base with the
// cursor at 20, a request for 40 bytes aligned to 16 starts at offset 32 and leaves the cursor at
// 72.
void* TreeBlockAllocator::Allocate(size_t size, size_t alignment)
{
    if (!m_Blocks.empty())
    {
        Block& last = m_Blocks.back();
        const uintptr_t base = uintptr_t(last.memory);
        const uintptr_t aligned = (base + m_Cursor + alignment - 1) & ~(uintptr_t(alignment) - 1);
        if (aligned + size <= base + last.size)
        {
            m_Cursor = aligned + size - base;
            return reinterpret_cast<void*>(aligned);
        }
    }
    // A request larger than the usual block gets a block of its own size. Adding the alignment
    // leaves room to move the start forward. What was left of the previous block is not used again
    // before Reset, because m_Cursor describes the last block alone.
    const size_t blockSize = std::max(kBlockSize, size + alignment);
    auto* memory = static_cast<uint8_t*>(ZANTH_MALLOC_ALIGNED(kMemTerrain, blockSize, 16));
    m_Blocks.push_back({memory, blockSize});
    const uintptr_t base = uintptr_t(memory);
    const uintptr_t aligned = (base + alignment - 1) & ~(uintptr_t(alignment) - 1);
    m_Cursor = aligned + size - base;
    return reinterpret_cast<void*>(aligned);
}

// Invalidates everything handed out so far but keeps the first block, so that filling the pool
// again starts without a new allocation.
void TreeBlockAllocator::Reset()
{
    for (size_t i = 1; i < m_Blocks.size(); ++i)
        ZANTH_FREE(kMemTerrain, m_Blocks[i].memory);
    if (m_Blocks.size() > 1)
        m_Blocks.resize(1);
    m_Cursor = 0;
}

// ----- renderer -----

TreeRenderer::TreeRenderer(TreeDatabase* database, const Vector3f& position, int lightmapIndex)
    : m_LightmapIndex(lightmapIndex), m_ColorSpace(ActiveColorSpace())
{
    if (database == nullptr)
        return;
    bool anyMaterial = false;
    for (const TreeDatabase::Prototype& prototype : database->GetPrototypes())
        anyMaterial = anyMaterial || !prototype.materials.empty();
    // Without a single material there is nothing to draw. Returning before m_Database is set
    // leaves the object inert: Render, ReloadTrees and InjectTree return at once when it is null.
    if (!anyMaterial)
        return;
    m_Database = database;
    m_Space.position = position;
    // m_Space turns stored tree positions into world positions, so it has to be set before the
    // tree and the renderers are created below. Without an owning terrain the size falls back to
    // one unit per axis.
    m_Space.size = database->GetOwner() ? database->GetOwner()->GetHeightmap().GetSize() : Vector3f(1, 1, 1);
    m_Imposter = std::make_unique<TreeImposter>(database);
    Shader* shader = FindShaderNamed("Hidden/TerrainEngine/BillboardTree");
    if (shader == nullptr)
    {
        LogMessage("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in "
                   "Graphics settings.",
                   0, __FILE__, __LINE__, kLogModeError, 0);
        shader = FindShaderNamed("Diffuse");
    }
    // If neither shader was found the material stays null, and RenderBillboardMesh then skips its
    // draws.
    if (shader != nullptr)
    {
        m_BillboardMaterial = Material::CreateMaterial(*shader, kHideAndDontSave);
        SetBillboardTexture();
    }
    if (!database->GetInstances().empty() && !database->GetPrototypes().empty())
    {
        m_Root = TreeBinaryTree::Create(database, m_Space, kLeafSize);
        for (size_t i = 0; i < database->GetInstances().size(); ++i)
            CreateTreeRenderers(int(i));
    }
}

TreeRenderer::~TreeRenderer()
{
    // Runs while m_Root still exists, since m_UsedNodes points into that tree and its nodes are
    // written to.
    CleanupBillboardMeshes();
    if (m_BillboardMaterial != nullptr)
        Object::DestroyObject(m_BillboardMaterial);
    DeleteTreeRenderers();
}

// Points the billboard material at the texture the imposter currently uses. Needed again whenever
// the imposter is replaced or switches between its two textures, or the material would keep the
// earlier one.
void TreeRenderer::SetBillboardTexture()
{
    const int mainTex = PropertyIDs().mainTex;
    if (m_BillboardMaterial != nullptr && m_Imposter != nullptr && m_BillboardMaterial->HasProperty(mainTex))
        m_BillboardMaterial->SetTexture(mainTex, m_Imposter->GetTextureInUse());
}

void TreeRenderer::CreateTreeRenderers(int instance)
{
    // The empty range goes in before the checks, so that m_InstanceRanges keeps one entry per
    // instance even when a tree has a bad prototype index or no mesh. A first of -1 marks such a
    // tree for the other methods.
    m_InstanceRanges.push_back({-1, 0});
    const TreeInstance& tree = m_Database->GetInstances()[size_t(instance)];
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    if (tree.index < 0 || size_t(tree.index) >= prototypes.size())
        return;
    const TreeDatabase::Prototype& prototype = prototypes[size_t(tree.index)];
    Mesh* mesh = prototype.mesh;
    if (mesh == nullptr)
        return;
    Matrix4x4f matrix;
    // The matrix only moves the tree. Its scale goes to the shader as _Scale, so the local bounds
    // have to be scaled by hand here.
    matrix.SetTranslate(m_Space.WorldPosition(tree));
    const AABB& meshBounds = mesh->GetBounds();
    const Vector3f c = meshBounds.m_Center, e = meshBounds.m_Extent;
    // Height grows from the bottom of the mesh, not from its centre. With centre y 4, extent y 4
    // and height scale 2 the centre becomes 4 + 8 - 4 = 8 and the extent 8, so the box runs from 0
    // to 16 and its lower edge stays in place.
    const AABB local(Vector3f(c.x, c.y + e.y * tree.heightScale - e.y, c.z),
                     Vector3f(e.x * tree.widthScale, e.y * tree.heightScale, e.z * tree.widthScale));
    // One renderer per submesh that also has a material; surplus materials or submeshes get none.
    // A tree's renderers lie next to each other in m_SceneNodes, which lets a first index and a
    // count describe them.
    const int count = int(std::min<size_t>(prototype.materials.size(), mesh->GetSubMeshCount()));
    m_InstanceRanges.back() = {int(m_SceneNodes.size()), count};
    for (int k = 0; k < count; ++k)
    {
        void* memory = m_RendererPool.Allocate(sizeof(TreeMeshIntermediateRenderer), alignof(TreeMeshIntermediateRenderer));
        std::memset(memory, 0, sizeof(TreeMeshIntermediateRenderer));
        auto* renderer = new (memory) TreeMeshIntermediateRenderer();
        renderer->Initialize(matrix, mesh, local, PPtr<Material>(prototype.materials[size_t(k)]), 0, false, false, k);
        SceneNode node;
        node.renderer = renderer;
        node.layer = 0;
        m_SceneNodes.push_back(node);
        AABB world;
        renderer->GetWorldAABB(world);
        // m_NodeBounds runs parallel to m_SceneNodes; CollectTreeRenderers reads both with the
        // same index.
        m_NodeBounds.push_back(world);
    }
}

// The renderers were built in pool memory, so their destructors are called by hand before the pool
// takes the memory back. m_InstanceRanges is left alone and refers to removed nodes until the
// caller clears it.
void TreeRenderer::DeleteTreeRenderers()
{
    for (SceneNode& node : m_SceneNodes)
        static_cast<TreeMeshIntermediateRenderer*>(node.renderer)->~TreeMeshIntermediateRenderer();
    m_SceneNodes.clear();
    m_NodeBounds.clear();
    m_RendererPool.Reset();
}

// Drops the meshes of the leaves and those of the single billboards. Setting meshUsage to 0 makes
// GetNodeBillboardMesh build a leaf's meshes afresh when it is next visible.
void TreeRenderer::CleanupBillboardMeshes()
{
    for (TreeBinaryTree* node : m_UsedNodes)
        if (node->meshUsage != 0)
        {
            node->DestroyBillboardMeshes();
            node->meshUsage = 0;
        }
    m_UsedNodes.clear();
    for (Mesh* mesh : m_NearBillboardMeshes)
        Object::DestroyObject(mesh);
    m_NearBillboardMeshes.clear();
}

// Rebuilds the partition and the renderers after the database's trees have changed. Pointers
// obtained earlier from GetTreeMeshRenderer are invalid afterwards.
void TreeRenderer::ReloadTrees(int leafSize)
{
    if (m_Database == nullptr)
        return;
    // These are plain pointers into the old tree, so they are cleared before the root is replaced.
    m_UsedNodes.clear();
    m_Root = m_Database->GetInstances().empty() ? nullptr : TreeBinaryTree::Create(m_Database, m_Space, leafSize);
    DeleteTreeRenderers();
    m_InstanceRanges.clear();
    m_MeshTrees.clear();
    m_SingleBillboards.clear();
    for (size_t i = 0; i < m_Database->GetInstances().size(); ++i)
        CreateTreeRenderers(int(i));
}

// Adds the newest tree without rebuilding the existing renderers. The instance must not have a
// range yet, because CreateTreeRenderers appends its range at the end.
void TreeRenderer::InjectTree(int instance)
{
    if (m_Database == nullptr)
        return;
    // A full rebuild of the partition happens when there is no root yet or when the insertion into
    // the existing one reports failure.
    if (m_Root == nullptr || !TreeBinaryTree::InsertLastTree(*m_Root, m_Space, kLeafSize))
    {
        // The old nodes go with the old root.
        m_UsedNodes.clear();
        m_Root = TreeBinaryTree::Create(m_Database, m_Space, kLeafSize);
    }
    // Ranges are kept per instance in order: one is added for the newest.
    while (m_InstanceRanges.size() < size_t(instance))
        CreateTreeRenderers(int(m_InstanceRanges.size()));
    CreateTreeRenderers(instance);
}

// Null for an instance or submesh out of range and for trees without renderers. The pointer stays
// owned by the pool.
TreeMeshIntermediateRenderer* TreeRenderer::GetTreeMeshRenderer(int instance, int submesh) const
{
    if (instance < 0 || size_t(instance) >= m_InstanceRanges.size())
        return nullptr;
    const InstanceRange& range = m_InstanceRanges[size_t(instance)];
    if (range.first < 0 || submesh < 0 || submesh >= range.count)
        return nullptr;
    return static_cast<TreeMeshIntermediateRenderer*>(m_SceneNodes[size_t(range.first + submesh)].renderer);
}

// Says how far a tree is from its billboard look: 1 is a full mesh, 0 is as flat as the billboard.
// With start 50 and fade 5, a tree at distance 52.5 gets s = 0.5, fade 0.5 and squashAmount 0.52,
// and no shadows.
TreeDrawValues TreeRenderer::ComputeDrawValues(float start, float fade, float sqrDistance)
{
    TreeDrawValues values;
    // Without a cross-fade zone the division below would be by zero, so the tree counts as a full
    // mesh.
    if (std::fabs(fade) < 1e-6f)
        values.fade = 1;
    else
    {
        const float s = std::clamp(((start + fade) - std::sqrt(sqrDistance)) / fade, 0.0f, 1.0f);
        values.fade = 3 * s * s - 2 * s * s * s;
    }
    // A fully faded tree keeps 4% of its depth instead of collapsing to zero.
    values.squashAmount = values.fade + 0.04f * (1 - values.fade);
    values.shadows = values.fade >= 1;
    return values;
}

void TreeRenderer::Render(Camera& camera, const std::vector<Light*>& lights, float billboardStart, float treeDistance,
                          float crossFadeLength, int layer)
{
    if (m_Root == nullptr || m_Database == nullptr)
        return;
    // Covers both directions of a change in render texture support. The new imposter has its own
    // textures, so the material must be pointed at them at once.
    if (TreeImpostersSupported() != (m_Imposter != nullptr && m_Imposter->IsEnabled()))
    {
        m_Imposter = std::make_unique<TreeImposter>(m_Database);
        SetBillboardTexture();
    }
    const bool imposters = m_Imposter->IsEnabled();
    float start, fade;
    if (imposters)
    {
        // Keeps start + fade within the tree distance. With a tree distance of 100, a billboard
        // start of 95 and a cross-fade of 10, the fade shrinks to 5 and meshes reach exactly to
        // 100. Distances are kept squared so that culling needs no square root.
        start = std::min(billboardStart, treeDistance);
        fade = crossFadeLength < 0 ? 0.0f : std::min(crossFadeLength, treeDistance - start);
        m_SqrTreeDistance = treeDistance * treeDistance;
        m_SqrMeshDistance = (start + fade) * (start + fade);
    }
    else
    {
        // Without billboards trees are meshes up to the billboard start and nothing beyond.
        start = billboardStart;
        fade = 0;
        m_SqrTreeDistance = billboardStart * billboardStart;
        m_SqrMeshDistance = m_SqrTreeDistance;
    }
    const Vector3f cameraPosition = camera.GetPosition();
    Plane planes[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
    // Vertex colours are baked for one colour space, so the cached meshes are dropped before the
    // walk below can reuse them.
    if (ActiveColorSpace() != m_ColorSpace)
    {
        m_ColorSpace = ActiveColorSpace();
        CleanupBillboardMeshes();
    }

    // Leaves that keep drawing as billboard meshes are marked used again by the walk; the others lose
    // their meshes after it.
    std::vector<TreeBinaryTree*> previous = m_UsedNodes;
    // meshUsage is 1 for a leaf drawn as billboards, -1 while it waits to be confirmed by this
    // walk, and 0 when it has no meshes. Leaves still at -1 after CullNode were not reached as
    // billboards this time.
    for (TreeBinaryTree* node : previous)
        if (node->meshUsage == 1)
            node->meshUsage = -1;
    m_UsedNodes.clear();
    m_MeshTrees.clear();
    m_SingleBillboards.clear();
    CullNode(m_Root.get(), planes, cameraPosition);
    for (TreeBinaryTree* node : previous)
        if (node->meshUsage == -1)
        {
            node->DestroyBillboardMeshes();
            node->meshUsage = 0;
        }
    auto& instances = m_Database->GetInstances();
    // Farthest first, so that nearer billboards are drawn over those behind them.
    std::sort(m_SingleBillboards.begin(), m_SingleBillboards.end(), [&](int a, int b) {
        return instances[size_t(a)].temporaryDistance > instances[size_t(b)].temporaryDistance;
    });

    const TreeRendererPropertyIDs& ids = PropertyIDs();
    Prismol::PropertySheet& globals = GetGlobalProperties();
    // Set before the imposter update, so that pictures drawn there use the current lights. Entries
    // of the list must not be null.
    for (int i = 0; i < kMaxLights; ++i)
    {
        if (size_t(i) < lights.size())
        {
            const Vector3f d = lights[size_t(i)]->GetWorldForward();
            // The light's forward vector is negated to give the direction towards the light.
            globals.SetVector(ids.lightDirections[i], Vector4f(-d.x, -d.y, -d.z, 0));
            const ColorRGBAf& c = lights[size_t(i)]->GetFinalColor();
            globals.SetVector(ids.lightColors[i], Vector4f(c.r, c.g, c.b, c.a));
        }
        else
            globals.SetVector(ids.lightColors[i], Vector4f(0, 0, 0, 0));
    }
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetupAmbient();
    // Comes before the billboard properties and the mesh trees, because both read the view angle
    // or camera matrix that the imposter holds after this call.
    if (imposters && m_Imposter->Update(camera))
        SetBillboardTexture();
    UpdateBillboardCameraProperties(camera);
    // The walk visited the far side of each split first, so m_UsedNodes already runs from back to
    // front. The single billboards follow because they come from leaves nearer to the camera.
    for (TreeBinaryTree* node : m_UsedNodes)
        for (Mesh* mesh : node->billboardMeshes)
            RenderBillboardMesh(*mesh, m_BillboardMaterial, layer, camera, m_BillboardProperties);
    if (imposters && !m_SingleBillboards.empty())
        RenderNearBillboards(camera, layer);
    RenderMeshTrees(camera, start, fade, layer);
}

// Rebuilds the meshes for the single billboards on each call, since their order changes with the
// camera. The pool of dynamic meshes grows or shrinks to the number of chunks.
void TreeRenderer::RenderNearBillboards(Camera& camera, int layer)
{
    // Farthest first: the chunks follow the sorted list.
    const size_t per = size_t(TreeBinaryTree::kMaxTreesPerBillboardMesh);
    // Rounds up: with n trees per mesh, 2n + 1 trees need three meshes, the last holding one tree.
    const size_t chunks = (m_SingleBillboards.size() + per - 1) / per;
    while (m_NearBillboardMeshes.size() < chunks)
        m_NearBillboardMeshes.push_back(NewBillboardMesh(true));
    while (m_NearBillboardMeshes.size() > chunks)
    {
        Object::DestroyObject(m_NearBillboardMeshes.back());
        m_NearBillboardMeshes.pop_back();
    }
    for (size_t c = 0; c < chunks; ++c)
    {
        const size_t first = c * per;
        const size_t count = std::min(per, m_SingleBillboards.size() - first);
        GenerateBillboardMesh(*m_NearBillboardMeshes[c], m_SingleBillboards.data() + first, count, true);
        RenderBillboardMesh(*m_NearBillboardMeshes[c], m_BillboardMaterial, layer, camera, m_BillboardProperties);
    }
}

// Trims the mesh list to trees within mesh distance and writes this frame's fade, wind, colour and
// squash values to their renderers. Nothing is drawn here; CollectTreeRenderers passes the
// renderers on.
void TreeRenderer::RenderMeshTrees(const Camera& camera, float start, float fade, int layer)
{
    const TreeRendererPropertyIDs& ids = PropertyIDs();
    auto& instances = m_Database->GetInstances();
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    TimeManager* time = GetTimeManagerPtr();
    const float T = time ? float(time->GetTimeSinceLevelLoad()) : 0.0f;
    float squashScale = 1, factor1 = 0;
    if (m_Imposter->IsEnabled())
        m_Imposter->GetBillboardFactors(factor1, squashScale);
    const Transform* cameraTransform = camera.GetGameObject().GetTransformComponent();
    const Vector3f forward = cameraTransform ? RotateVectorByQuat(cameraTransform->GetRotation(), Vector3f(0, 0, 1))
                                             : Vector3f(0, 0, 1);
    // Compacts the list in place. It drops the trees CullNode put there although they lie beyond
    // the mesh distance, namely those whose billboard was outside the view or whose prototype
    // index is invalid.
    size_t kept = 0;
    for (int instance : m_MeshTrees)
        if (instances[size_t(instance)].temporaryDistance < m_SqrMeshDistance)
            m_MeshTrees[kept++] = instance;
    m_MeshTrees.resize(kept);
    for (int instance : m_MeshTrees)
    {
        const InstanceRange& range = m_InstanceRanges[size_t(instance)];
        // Must precede the prototype lookup: a tree with an invalid prototype index has a first of
        // -1, and its index would read outside the array.
        if (range.first == -1 || range.count == 0)
            continue;
        const TreeInstance& tree = instances[size_t(instance)];
        const TreeDatabase::Prototype& prototype = prototypes[size_t(tree.index)];
        Mesh* mesh = prototype.mesh;
        if (mesh == nullptr)
            continue;
        const TreeDrawValues values = ComputeDrawValues(start, fade, tree.temporaryDistance);
        const Vector3f world = m_Space.WorldPosition(tree);
        const Vector3f e = prototype.bounds.m_Extent;
        const Vector4f wind = ComputeWindForce(
            AABB(world, Vector3f(tree.widthScale * e.x, tree.heightScale * e.y, tree.widthScale * e.z)));
        float L = std::sqrt(wind.x * wind.x + wind.z * wind.z);
        Vector3f axis;
        // The axis lies in the ground plane at right angles to the wind, so the tree leans with
        // it. Wind along +x gives the axis (0, 0, -1), which tips the top towards +x. In still air
        // L becomes 0, the angle is 0 and the axis has no effect; the branch avoids dividing by
        // zero.
        if (L > 1e-5f)
            axis = Vector3f(wind.z / L, 0, -wind.x / L);
        else
        {
            axis = Vector3f(wind.z, 0, 1);
            L = 0;
        }
        // The world position enters the noise so that trees in different places sway out of step.
        // Without a time manager T is 0 and the sway stands still.
        const float noiseX = PerlinNoise(0.22f * world.x - 4.7f * T, 9.005f * world.x);
        const float noiseZ = PerlinNoise(0.22f * world.z - 4.3f * T, 9.005f * world.z);
        // Sway and bend are both multiplied by the fade, so a tree has come to rest by the time
        // the still billboard picture takes over.
        const float a = values.fade * prototype.bendFactor * wind.w * kDegreesToRadians;
        const Quaternionf sway = EulerToQuaternion(
            Vector3f((noiseX + 0.69f) / 1.483f * 0.7f * a, 0, (noiseZ + 0.69f) / 1.483f * 0.5f * a));
        // Up to the fade and bend factor, a wind of length 1 leans the tree by 7 degrees. The
        // quaternion takes the sine and cosine of half the angle.
        const float angle = 7 * kDegreesToRadians * values.fade * prototype.bendFactor * L;
        const float sinHalf = std::sin(angle / 2);
        const Quaternionf bend(axis.x * sinHalf, axis.y * sinHalf, axis.z * sinHalf, std::cos(angle / 2));
        Matrix4x4f bendMatrix;
        bendMatrix.SetTRS(Vector3f::zero, bend * sway, Vector3f(1, 1, 1));
        // Adding 1 makes a lightmap value of 255 leave the colour unchanged: 255 * 256 >> 8 is
        // 255. A colour of 200 with a lightmap value of 127 gives 200 * 128 >> 8 = 100.
        auto channel = [](uint8_t color, uint8_t lightmap) { return float((color * (lightmap + 1)) >> 8) / 255.0f; };
        const float treeColor[4] = {channel(tree.color.r, tree.lightmapColor.r), channel(tree.color.g, tree.lightmapColor.g),
                                    channel(tree.color.b, tree.lightmapColor.b), channel(tree.color.a, tree.lightmapColor.a)};
        const float halfWidth = 0.5f * prototype.treeWidth * tree.widthScale;
        // range.count was fixed when the renderers were created. Taking the minimum with the
        // current submeshes and materials keeps the indices valid if either has become fewer
        // since.
        const int count = std::min({int(mesh->GetSubMeshCount()), int(prototype.materials.size()), range.count});
        for (int k = 0; k < count; ++k)
        {
            MaterialPropertyBlock& block = m_TreeProperties;
            // The block is shared by all trees and submeshes, so the previous one's values are
            // cleared before new ones are added.
            block.Clear();
            block.AddPropertyMatrix(ids.bendTree, bendMatrix.GetPtr());
            const ColorRGBAf& own = prototype.materialColors[size_t(k)];
            const float color[4] = {own.r * treeColor[0], own.g * treeColor[1], own.b * treeColor[2], own.a * treeColor[3]};
            block.AddPropertyColor(ids.color, color);
            block.AddPropertyFloat(ids.cutoff, 0.5f / prototype.inverseAlphaCutoff[size_t(k)]);
            const float scale[4] = {tree.widthScale, tree.heightScale, tree.widthScale, 1};
            block.AddPropertyVector(ids.scale, scale);
            // The plane faces along the view direction. Its fourth value is half the tree's width
            // times the imposter's second factor, or times 1 when imposters are off.
            const float squashPlane[4] = {forward.x, forward.y, forward.z, halfWidth * squashScale};
            block.AddPropertyVector(ids.squashPlaneNormal, squashPlane);
            block.AddPropertyFloat(ids.squashAmount, values.squashAmount);
            const float windValues[4] = {wind.x, wind.y, wind.z, wind.w};
            block.AddPropertyVector(ids.wind, windValues);
            const size_t node = size_t(range.first + k);
            auto* renderer = static_cast<TreeMeshIntermediateRenderer*>(m_SceneNodes[node].renderer);
            renderer->SetLayer(layer);
            renderer->SetCastShadows(values.shadows);
            renderer->SetReceiveShadows(values.shadows);
            renderer->SetLightmapIndex(m_LightmapIndex == -1 ? -1 : 254);
            renderer->SetPropertyBlock(block);
            // The layer is stored in the scene node as well as in the renderer, and the two have
            // to agree.
            m_SceneNodes[node].layer = layer;
        }
    }
}

// Appends the nodes and world bounds of the trees on the mesh list, one bound per node in the same
// order. The arrays are not cleared first. The list holds instance numbers from the last Render,
// so that must have run since the trees last changed.
void TreeRenderer::CollectTreeRenderers(DynamicArray<SceneNode>& nodes, DynamicArray<AABB>& bounds) const
{
    for (int instance : m_MeshTrees)
    {
        const InstanceRange& range = m_InstanceRanges[size_t(instance)];
        if (range.first == -1 || range.count < 1)
            continue;
        for (int k = 0; k < range.count; ++k)
        {
            nodes.push_back(m_SceneNodes[size_t(range.first + k)]);
            bounds.push_back(m_NodeBounds[size_t(range.first + k)]);
        }
    }
}

// ----- the partition walk -----

void TreeRenderer::CullNode(TreeBinaryTree* node, const Plane planes[6], const Vector3f& camera)
{
    if (node == nullptr)
        return;
    const float D = SqrDistanceXZ(camera, node->bounds);
    if (D > m_SqrTreeDistance)
        return;
    if (!node->IsLeaf())
    {
        // The far side first.
        if (Dot(node->splitNormal, camera) + node->splitDistance > 0)
        {
            CullNode(node->negative.get(), planes, camera);
            CullNode(node->positive.get(), planes, camera);
        }
        else
        {
            CullNode(node->positive.get(), planes, camera);
            CullNode(node->negative.get(), planes, camera);
        }
        return;
    }
    auto& instances = m_Database->GetInstances();
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    if (D <= m_SqrMeshDistance)
    {
        for (int instance : node->trees)
        {
            TreeInstance& tree = instances[size_t(instance)];
            const Vector3f world = m_Space.WorldPosition(tree);
            const float d = SqrDistanceXZ(camera, world);
            // The squared distance is stored for the sort in Render and the fade in
            // RenderMeshTrees. It is current just for leaves that came through this branch in the
            // present walk.
            tree.temporaryDistance = d;
            if (d >= m_SqrTreeDistance)
                continue;
            // Trees within mesh distance are listed without a view test, so the list can include
            // trees outside the frustum. The test below decides about billboards alone.
            if (d < m_SqrMeshDistance)
                m_MeshTrees.push_back(instance);
            else if (tree.index >= 0 && size_t(tree.index) < prototypes.size() &&
                     IntersectAABBFrustum(TreeBox(tree, prototypes[size_t(tree.index)], world), planes))
                m_SingleBillboards.push_back(instance);
            else
                m_MeshTrees.push_back(instance);
        }
        return;
    }
    if (!IntersectAABBFrustum(node->bounds, planes))
        return;
    const Vector3f low = node->bounds.GetMin(), high = node->bounds.GetMax();
    // Numbers the camera's place around the leaf in a 3 by 3 grid: x beyond the high side and z
    // beyond the high side give 2 + 0 = 2, x inside and z below the low side give 1 + 6 = 7. The
    // middle, 4, means inside on both axes.
    const int xZone = camera.x > high.x ? 2 : (camera.x > low.x ? 1 : 0);
    const int zZone = camera.z > high.z ? 0 : (camera.z > low.z ? 3 : 6);
    node->sortDirection = xZone + zZone;
    // Must come before the comparison, since building new meshes resets lastSortDirection and so
    // forces the indices to be written.
    GetNodeBillboardMesh(*node);
    if (node->sortDirection == node->lastSortDirection)
        return;
    node->lastSortDirection = node->sortDirection;
    SortLeafIndices(*node);
}

// Reorders a leaf's quads for the side the camera is on by rewriting the indices; the vertices
// stay as they are. It runs when the camera moves to another zone or the meshes are new, not on
// each frame.
void TreeRenderer::SortLeafIndices(TreeBinaryTree& node)
{
    ++m_BillboardIndexBuilds;
    auto& instances = m_Database->GetInstances();
    const Vector3f direction = kTerrainTreeSortDirections[node.sortDirection];
    const size_t per = size_t(TreeBinaryTree::kMaxTreesPerBillboardMesh);
    std::vector<std::pair<int, float>> pairs;
    DynamicArray<uint16_t> indices(kMemTempAlloc);
    for (size_t c = 0; c < node.billboardMeshes.size(); ++c)
    {
        // Chunks are cut exactly as in GetNodeBillboardMesh, so quad q of mesh c is tree first +
        // q. Sorting stays within one mesh, whose quads are numbered from 0.
        const size_t first = c * per;
        const size_t count = std::min(per, node.trees.size() - first);
        pairs.resize(count);
        for (size_t q = 0; q < count; ++q)
        {
            const TreeInstance& tree = instances[size_t(node.trees[first + q])];
            pairs[q] = {int(q), node.sortDirection == 4 ? 0.0f : Dot(direction, tree.position)};
        }
        // Orders quads by their position along the zone's direction, smallest first. Zone 4 has no
        // such direction and keeps the stored order.
        if (node.sortDirection != 4)
            std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        indices.resize_uninitialized(count * 6);
        for (size_t i = 0; i < count; ++i)
            WriteQuadIndices(indices.data() + i * 6, pairs[i].first);
        Mesh& mesh = *node.billboardMeshes[c];
        mesh.SetSubMeshCount(1, false);
        mesh.SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles,
                        kMeshIndices16Bit | kMeshIndicesDontComputeRange);
    }
}

// Makes sure the leaf has billboard meshes and registers it as used. A leaf marked -1 by Render
// keeps its meshes and goes back to 1, which saves it from the clean-up after the walk.
void TreeRenderer::GetNodeBillboardMesh(TreeBinaryTree& node)
{
    if (node.meshUsage == 0)
    {
        node.DestroyBillboardMeshes();
        const size_t per = size_t(TreeBinaryTree::kMaxTreesPerBillboardMesh);
        for (size_t first = 0; first < node.trees.size(); first += per)
        {
            Mesh* mesh = NewBillboardMesh(false);
            // Indices are left out here because SortLeafIndices writes them in the right order
            // straight afterwards.
            GenerateBillboardMesh(*mesh, node.trees.data() + first, std::min(per, node.trees.size() - first), false);
            node.billboardMeshes.push_back(mesh);
        }
        // Zones run from 0 to 8, so -1 differs from whichever one the leaf has and the new meshes
        // get their indices.
        node.lastSortDirection = -1;
    }
    node.meshUsage = 1;
    m_UsedNodes.push_back(&node);
}

// ----- billboard meshes -----

void TreeRenderer::GenerateBillboardMesh(Mesh& mesh, const int* trees, size_t count, bool buildIndices) const
{
    mesh.ResizeVertices(uint32_t(count * 4), kBillboardChannels, mesh.GetStreamsLayout(), mesh.GetChannelsLayout());
    VertexData& data = mesh.GetVertexData();
    size_t positionStride, colorStride, uv0Stride, uv1Stride;
    auto* positions = reinterpret_cast<uint8_t*>(data.GetChannelAs<Vector3f>(kVertexChannelPosition, positionStride));
    auto* colors = reinterpret_cast<uint8_t*>(data.GetChannelAs<ColorRGBA32>(kVertexChannelColor, colorStride));
    auto* uv0 = reinterpret_cast<uint8_t*>(data.GetChannelAs<Vector2f>(kVertexChannelTexCoord0, uv0Stride));
    auto* uv1 = reinterpret_cast<uint8_t*>(data.GetChannelAs<Vector2f>(kVertexChannelTexCoord1, uv1Stride));
    auto& instances = m_Database->GetInstances();
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    const bool linear = m_ColorSpace == 1;
    AABB bounds(Vector3f::zero, Vector3f::zero);
    for (size_t q = 0; q < count; ++q)
    {
        const TreeInstance& tree = instances[size_t(trees[q])];
        const Vector3f world = m_Space.WorldPosition(tree);
        const ColorRGBA32 color = BillboardColor(tree, linear);
        // A tree with an invalid prototype index still gets its quad, one unit in size with an
        // empty atlas area, so that quad numbers keep matching the tree list.
        float h = 1, vh = 1, w = 1;
        Rectf area(0, 0, 0, 0);
        if (tree.index >= 0 && size_t(tree.index) < prototypes.size())
        {
            const TreeDatabase::Prototype& prototype = prototypes[size_t(tree.index)];
            h = prototype.treeHeight;
            vh = prototype.treeVisibleHeight;
            w = prototype.treeWidth;
            if (m_Imposter != nullptr && size_t(tree.index) < m_Imposter->GetAreas().size())
                area = m_Imposter->GetAreas()[size_t(tree.index)];
        }
        // The atlas picture is square with side S, the larger of height and width, so the shorter
        // dimension is padded equally on both sides. Height 4, visible height 4, width 8 and
        // scales of 1 give S = 8, bottom -2 and top 6. For height 10, visible height 9 and width 6
        // they are -1 and 9, with the part below ground at the bottom.
        const float ws = tree.widthScale, hs = tree.heightScale, S = std::max(h, w);
        const float u0 = area.x, u1 = area.x + area.width;
        const float bottom = -hs * ((h - vh) + (S - h) / 2), top = hs * (vh + (S - h) / 2);
        const Vector2f tex0[4] = {{u0, -0.5f * ws * S}, {u1, -0.5f * ws * S}, {u0, 0.5f * ws * S}, {u1, 0.5f * ws * S}};
        const Vector2f tex1[4] = {{-0.5f * w * ws, bottom}, {0.5f * w * ws, bottom}, {-0.5f * w * ws, top}, {0.5f * w * ws, top}};
        for (int corner = 0; corner < 4; ++corner)
        {
            const size_t v = q * 4 + size_t(corner);
            *reinterpret_cast<Vector3f*>(positions + v * positionStride) = world;
            *reinterpret_cast<ColorRGBA32*>(colors + v * colorStride) = color;
            *reinterpret_cast<Vector2f*>(uv0 + v * uv0Stride) = tex0[corner];
            *reinterpret_cast<Vector2f*>(uv1 + v * uv1Stride) = tex1[corner];
        }
        const Vector3f centre(world.x, world.y + hs * (vh - h / 2), world.z);
        const Vector3f extent(0.5f * w * ws, 0.5f * h * hs, 0.5f * w * ws);
        // The first tree replaces the starting box, which would otherwise stretch the bounds to
        // the world origin.
        if (q == 0)
            bounds = AABB(centre, Vector3f::zero);
        bounds.Encapsulate(centre - extent);
        bounds.Encapsulate(centre + extent);
    }
    mesh.SetBounds(bounds);
    mesh.SetChannelsDirty(mesh.GetAvailableChannels(), false);
    if (!buildIndices)
        return;
    DynamicArray<uint16_t> indices(kMemTempAlloc);
    indices.resize_uninitialized(count * 6);
    for (size_t q = 0; q < count; ++q)
        WriteQuadIndices(indices.data() + q * 6, int(q));
    mesh.SetSubMeshCount(1, false);
    mesh.SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles,
                    kMeshIndices16Bit | kMeshIndicesDontComputeRange);
}

// Fills the shared property block for this frame's billboards. It is left unchanged while
// imposters are off, when no billboards are drawn.
void TreeRenderer::UpdateBillboardCameraProperties(const Camera& camera)
{
    const Vector3f position = camera.GetPosition();
    if (m_Imposter == nullptr || !m_Imposter->IsEnabled())
        return;
    // The axes come from the imposter's camera rather than the viewing one, so the quads face the
    // way the pictures were drawn. Columns 0, 1 and 2 are right, up and front; the two billboard
    // factors ride in the spare fourth values of position and up.
    const Matrix4x4f& m = m_Imposter->GetCameraToWorldMatrix();
    float factor1, factor2;
    m_Imposter->GetBillboardFactors(factor1, factor2);
    static const int right = FastPropertyName().Init("_TreeBillboardCameraRight");
    static const int up = FastPropertyName().Init("_TreeBillboardCameraUp");
    static const int front = FastPropertyName().Init("_TreeBillboardCameraFront");
    static const int cameraPos = FastPropertyName().Init("_TreeBillboardCameraPos");
    static const int distances = FastPropertyName().Init("_TreeBillboardDistances");
    m_BillboardProperties.Clear();
    const float r[4] = {m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), 0};
    const float u[4] = {m.Get(0, 1), m.Get(1, 1), m.Get(2, 1), factor2};
    const float f[4] = {m.Get(0, 2), m.Get(1, 2), m.Get(2, 2), 0};
    const float p[4] = {position.x, position.y, position.z, factor1};
    // A cached leaf mesh also holds trees beyond the tree distance, because the walk tests the
    // leaf and not its trees. The squared limit is passed along with the billboards.
    const float d[4] = {m_SqrTreeDistance, 0, 0, 0};
    m_BillboardProperties.AddPropertyVector(right, r);
    m_BillboardProperties.AddPropertyVector(up, u);
    m_BillboardProperties.AddPropertyVector(front, f);
    m_BillboardProperties.AddPropertyVector(cameraPos, p);
    m_BillboardProperties.AddPropertyVector(distances, d);
}

void TreeRenderer::RenderBillboardMesh(Mesh& mesh, Material* material, int layer, Camera& camera,
                                       const MaterialPropertyBlock& block)
{
    if (material == nullptr)
        return;
    // The vertices are already in world space, so the mesh is queued with an identity matrix. It
    // goes into this camera's own list of intermediate renderers.
    Matrix4x4f identity;
    identity.SetIdentity();
    MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(identity, &mesh, PPtr<Material>(material), layer,
                                                                     true, true, 0, &camera.GetIntermediateRenderers());
    renderer->SetPropertyBlock(block);
}
