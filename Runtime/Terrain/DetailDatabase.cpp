/*
 * Turns a terrain's detail prototypes into small meshes whose uvs point into one shared atlas, and
 * holds the grid of patches that refer to those prototypes by index. Data comes in through
 * SetDetails or a reading Transfer, and both end in ValidateLoaded, which empties the grid if it
 * is inconsistent. RebuildPrototypesIfNeeded then builds geometry and atlas while
 * m_PrototypesDirty is set. BuildAtlasOnLoadingThread can pack the atlas earlier; such an atlas
 * keeps instance ID 0, and RebuildPrototypes adopts it instead of packing again.
 */
#include "Runtime/Terrain/DetailDatabase.h"

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Sprites/TextureAtlas.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeDatabase.h"

namespace
{
constexpr int kHideAndDontSave = 13;
constexpr int kWrapClamp = 1;

int MainTexID()
{
    // The static is initialised on the first call only, so the name is looked up once.
    static const int id = FastPropertyName().Init("_MainTex");
    return id;
}

// The atlas takes the linear flag when any source has it.
void SetColorSpaceFromSources(Texture2D& atlas, const DynamicArray<Texture2D*>& textures)
{
    // Null entries are skipped, so an empty list gives 0.
    int colorSpace = 0;
    for (Texture2D* texture : textures)
        if (texture != nullptr && texture->GetColorSpace() != 0)
            colorSpace = 1;
    atlas.SetStoredColorSpace(colorSpace);
}

// The mesh of a prototype game object: one renderer with one material, a mesh filter's mesh with
// positions, uvs and triangles. False (the geometry left empty) otherwise.
bool LoadMeshPrototype(DetailPrototype& prototype, GameObject& gameObject, Texture2D*& texture)
{
    // Exactly one material is required because each prototype has a single slot in the texture
    // list, and so a single atlas rect.
    auto* renderer = static_cast<Renderer*>(gameObject.FindComponentDerivedFrom(ClassID(Renderer)));
    if (renderer == nullptr || renderer->GetMaterialCount() != 1)
        return false;
    Material* material = renderer->GetMaterial(0);
    if (material == nullptr)
        return false;
    auto* filter = static_cast<MeshFilter*>(gameObject.FindComponentDerivedFrom(ClassID(MeshFilter)));
    Mesh* mesh = filter ? static_cast<Mesh*>(filter->GetSharedMesh()) : nullptr;
    if (mesh == nullptr)
        return false;
    const uint32_t channels = mesh->GetAvailableChannels();
    if (!(channels & (1u << kVertexChannelPosition)) || !(channels & (1u << kVertexChannelTexCoord0)))
        return false;
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    if (triangles.empty() || mesh->GetVertexCount() == 0)
        return false;
    mesh->ExtractVertexArray(prototype.vertices);
    const size_t n = prototype.vertices.size();
    // Missing colours become opaque white and missing normals point up, one per vertex, so both
    // arrays stay parallel to the positions.
    if (channels & (1u << kVertexChannelColor))
        mesh->ExtractColorArray(prototype.colors);
    else
        prototype.colors.assign(n, ColorRGBA32(255, 255, 255, 255));
    if (channels & (1u << kVertexChannelNormal))
        mesh->ExtractNormalArray(prototype.normals);
    else
        prototype.normals.assign(n, Vector3f(0, 1, 0));
    mesh->ExtractUVArray(0, prototype.uvs);
    prototype.triangles.resize(triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i)
        prototype.triangles[i] = uint16_t(triangles[i]);
    // The cast gives null when the main texture is absent or not a Texture2D. The geometry still
    // counts as loaded then, with a null texture slot.
    texture = dynamic_cast<Texture2D*>(material->GetTexture(MainTexID()));
    return true;
}
} // namespace

template<class TransferFunction>
void DetailPrototype::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(prototype, "prototype");
    transfer.Transfer(prototypeTexture, "prototypeTexture");
    transfer.Transfer(minWidth, "minWidth");
    transfer.Transfer(maxWidth, "maxWidth");
    transfer.Transfer(minHeight, "minHeight");
    transfer.Transfer(maxHeight, "maxHeight");
    transfer.Transfer(noiseSpread, "noiseSpread");
    transfer.Transfer(bendFactor, "bendFactor");
    transfer.Transfer(healthyColor, "healthyColor");
    transfer.Transfer(dryColor, "dryColor");
    transfer.Transfer(lightmapFactor, "lightmapFactor");
    transfer.Transfer(renderMode, "renderMode");
    transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
}

template<class TransferFunction>
void DetailPatch::Transfer(TransferFunction& transfer)
{
    // Reading and writing share this function, so the order of the calls is the layout of the
    // data. The layer indices are single bytes and can end at an odd offset, hence the Align
    // before the next array.
    transfer.Transfer(bounds, "bounds");
    transfer.Transfer(layerIndices, "layerIndices");
    transfer.Align();
    transfer.Transfer(numberOfObjects, "numberOfObjects");
    transfer.Align();
}

DetailDatabase::DetailDatabase(TerrainData* owner, TreeDatabase* trees) : m_Owner(owner), m_TreeDatabase(trees) {}

DetailDatabase::~DetailDatabase() { DestroyAtlas(); }

void DetailDatabase::DestroyAtlas()
{
    if (m_AtlasTexture == nullptr)
        return;
    // An atlas packed on the loading thread was never registered.
    if (m_AtlasTexture->GetInstanceID() != 0)
        Object::DestroyObject(m_AtlasTexture);
    else
        ZANTH_DELETE(m_AtlasTexture, kMemTexture);
    // Clearing the pointer makes a second call harmless and tells RebuildPrototypes to create a
    // new texture.
    m_AtlasTexture = nullptr;
}

template<class TransferFunction>
void DetailDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Patches, "m_Patches");
    transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
    transfer.Transfer(m_PatchCount, "m_PatchCount");
    transfer.Transfer(m_PatchSamples, "m_PatchSamples");
    transfer.Transfer(m_RandomRotations, "m_RandomRotations");
    // Stored without the prefix its neighbours carry; the string names the field in the data, so
    // it must not be tidied to match.
    transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
    transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
    transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
    transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
    // Trees belong to the tree database but are stored with the details, so m_TreeDatabase must be
    // set before any transfer runs.
    transfer.Transfer(m_TreeDatabase->GetInstances(), "m_TreeInstances");
    transfer.Transfer(m_TreeDatabase->GetTreePrototypes(), "m_TreePrototypes");
    transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
    // The result can be ignored here, since a refused grid has already been logged and emptied.
    if constexpr (TransferFunction::kIsReading)
        ValidateLoaded();
}

// The template body is visible only in this source file, so another transfer type needs its own
// instantiation here to link.
template void DetailDatabase::Transfer(BinaryWriteTransfer&);
template void DetailDatabase::Transfer(BinaryReadTransfer&);
template void DetailDatabase::Transfer(PPtrRemapTransfer&);
template void DetailDatabase::Transfer(TypeTreeGenerateTransfer&);

bool DetailDatabase::ValidateLoaded()
{
    const char* fault = nullptr;
    // Counts per layer in one patch, for example 16 samples give 256. A negative size yields 0
    // rather than a huge unsigned value.
    const size_t samples = m_PatchSamples > 0 ? size_t(m_PatchSamples) * size_t(m_PatchSamples) : 0;
    // Ranges are tested first, so the products below stay small: at most 4096 * 4096 patches and
    // 256 * 256 samples.
    if (m_PatchCount < 0 || m_PatchSamples < 0 || m_PatchSamples > 256 || m_PatchCount > 4096)
        fault = "its grid sizes are out of range";
    else if (m_Patches.size() != size_t(m_PatchCount) * size_t(m_PatchCount))
        fault = "it holds another number of patches than its grid";
    else
        for (const DetailPatch& patch : m_Patches)
        {
            // An empty count array is accepted. Otherwise the counts hold one full sample square
            // per layer: 3 layers at 16 samples need 768 entries.
            if (!patch.numberOfObjects.empty() && patch.numberOfObjects.size() != patch.layerIndices.size() * samples)
                fault = "a patch's object counts do not match its layers";
            for (uint8_t layer : patch.layerIndices)
                if (layer >= m_DetailPrototypes.size())
                    fault = "a patch names a detail prototype that does not exist";
            if (fault != nullptr)
                break;
        }
    if (fault == nullptr)
        return true;
    EngineString message = Format("Terrain details refused: %s.", fault);
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, m_Owner ? m_Owner->GetInstanceID() : 0);
    // An empty grid of 0 by 0 passes this same check, so the database stays consistent. Prototypes
    // and trees are kept.
    m_Patches.clear();
    m_PatchCount = 0;
    m_PatchSamples = 8;
    return false;
}

// Copies the new grid and prototypes over the old ones before checking them. On false the previous
// patches are gone too, not restored.
bool DetailDatabase::SetDetails(int patchCount, int patchSamples, const DynamicArray<DetailPrototype>& prototypes,
                                const DynamicArray<DetailPatch>& patches)
{
    m_PatchCount = patchCount;
    m_PatchSamples = patchSamples;
    m_DetailPrototypes = prototypes;
    m_Patches = patches;
    for (DetailPatch& patch : m_Patches)
        patch.dirty = true;
    m_PrototypesDirty = true;
    return ValidateLoaded();
}

void DetailDatabase::SetWavingGrass(float strength, float amount, float speed, const ColorRGBAf& tint)
{
    m_WavingGrassStrength = strength;
    m_WavingGrassAmount = amount;
    m_WavingGrassSpeed = speed;
    m_WavingGrassTint = tint;
}

// Rebuilds each prototype's arrays with uvs in their source range. The caller must size textures
// to the prototype count; slot i belongs to prototype i, and a failed prototype keeps its slot as
// null so later indices do not shift.
void DetailDatabase::LoadPrototypeGeometry(DynamicArray<Texture2D*>& textures)
{
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        DetailPrototype& prototype = m_DetailPrototypes[i];
        prototype.vertices.clear();
        prototype.uvs.clear();
        prototype.colors.clear();
        prototype.triangles.clear();
        textures[i] = nullptr;
        // A prototype that asks for a mesh but has no game object takes neither branch below and
        // ends up empty; it does not fall back to its texture.
        GameObject* gameObject = prototype.usePrototypeMesh != 0 ? static_cast<GameObject*>(prototype.prototype) : nullptr;
        bool loaded = false;
        if (gameObject != nullptr)
            loaded = LoadMeshPrototype(prototype, *gameObject, textures[i]);
        else if (prototype.usePrototypeMesh == 0)
        {
            if (Texture2D* texture = prototype.prototypeTexture)
            {
                // A unit quad standing on the ground; the bottom edge fades out (alpha 0).
                const ColorRGBA32 bottom(160, 160, 160, 0), top(255, 255, 255, 255);
                prototype.vertices = {{-0.5f, 0, 0}, {-0.5f, 1, 0}, {0.5f, 1, 0}, {0.5f, 0, 0}};
                prototype.uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
                prototype.colors = {bottom, top, top, bottom};
                // Two triangles sharing the diagonal from corner 0 to corner 2.
                prototype.triangles = {0, 1, 2, 2, 3, 0};
                textures[i] = texture;
                loaded = true;
            }
        }
        if (!loaded)
        {
            prototype.vertices.clear();
            prototype.uvs.clear();
            prototype.colors.clear();
            prototype.triangles.clear();
            textures[i] = nullptr;
        }
    }
}

// Scales and shifts uvs into each prototype's rect. With x 0.5, y 0, width 0.25 and height 0.5, uv
// (1, 1) becomes (0.75, 0.5). The change is made in place, so it may run only once after each
// LoadPrototypeGeometry; a second pass would shrink the uvs again.
void DetailDatabase::RemapUVs(const Rectf* rects)
{
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        const Rectf& r = rects[i];
        for (Vector2f& uv : m_DetailPrototypes[i].uvs)
            uv = Vector2f(uv.x * r.width + r.x, uv.y * r.height + r.y);
    }
}

void DetailDatabase::RebuildPrototypesIfNeeded()
{
    if (m_PrototypesDirty)
        RebuildPrototypes();
}

void DetailDatabase::RebuildPrototypes()
{
    DynamicArray<Texture2D*> textures(kMemTempAlloc);
    textures.resize(m_DetailPrototypes.size(), nullptr);
    // Must come before either remap below: it resets the uvs and fills the texture list.
    LoadPrototypeGeometry(textures);
    if (m_AtlasTexture != nullptr && m_AtlasTexture->GetInstanceID() == 0)
    {
        // Packed while the asset loaded: register it and upload it as it is.
        Object::AllocateAndAssignInstanceID(m_AtlasTexture);
        m_AtlasTexture->SetHideFlags(kHideAndDontSave);
        m_AtlasTexture->SetWrapMode(kWrapClamp);
        // These rects were made from the preload list, which is stored separately from the
        // prototypes. They are paired by index, so they apply only when the counts agree.
        if (m_AtlasRects.size() == m_DetailPrototypes.size())
            RemapUVs(m_AtlasRects.data());
        m_AtlasTexture->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        m_PrototypesDirty = false;
        return;
    }
    // Created once and then reused by later rebuilds. With no prototypes nothing is packed and it
    // stays 2 by 2.
    if (m_AtlasTexture == nullptr)
    {
        m_AtlasTexture = NewTexture2DObject(kAwakeFromLoadCreatedFromCode);
        m_AtlasTexture->SetHideFlags(kHideAndDontSave);
        m_AtlasTexture->InitTexture(2, 2, ARGB32, Texture2D::kMipMapFlag, 1);
        m_AtlasTexture->SetWrapMode(kWrapClamp);
    }
    SetColorSpaceFromSources(*m_AtlasTexture, textures);
    DynamicArray<Rectf> rects(kMemTempAlloc);
    // Starts every rect at zero, and a rect left that way collapses its prototype's uvs to (0, 0).
    rects.resize(m_DetailPrototypes.size(), Rectf(0, 0, 0, 0));
    if (!textures.empty())
        PackTextures(m_AtlasTexture, kMaxAtlasSize, int(textures.size()), textures.data(), rects.data(), 0, true, false);
    RemapUVs(rects.data());
    m_PrototypesDirty = false;
}

// Packs the preload textures before the prototypes are built. The atlas gets no instance ID here;
// RebuildPrototypes registers it and applies m_AtlasRects, so those must survive until then.
void DetailDatabase::BuildAtlasOnLoadingThread()
{
    if (m_PreloadTextureAtlasData.empty())
        return;
    DynamicArray<Texture2D*> textures(kMemTempAlloc);
    textures.resize(m_PreloadTextureAtlasData.size(), nullptr);
    for (size_t i = 0; i < m_PreloadTextureAtlasData.size(); ++i)
    {
        Object* object = Object::IDToPointerThreadSafe(m_PreloadTextureAtlasData[i].GetInstanceID());
        textures[i] = ObjectCast<Texture2D>(object);
        // One unavailable texture abandons the whole attempt. Nothing has been changed yet, so an
        // existing atlas and its rects remain, and without one RebuildPrototypes packs its own.
        if (textures[i] == nullptr)
            return;
    }
    DestroyAtlas();
    m_AtlasTexture = ZANTH_NEW(Texture2D, kMemTexture)(kMemTexture, kCreateObjectDefault);
    m_AtlasTexture->Reset();
    m_AtlasRects.clear();
    m_AtlasRects.resize(textures.size(), Rectf(0, 0, 0, 0));
    SetColorSpaceFromSources(*m_AtlasTexture, textures);
    PackTextures(m_AtlasTexture, kMaxAtlasSize, int(textures.size()), textures.data(), m_AtlasRects.data(), 0, false,
                 false);
    // Queued for upload only once filled: the main thread uploads whatever the queue holds.
    m_AtlasTexture->AwakeFromLoadThreaded();
}
