#include "Runtime/Terrain/DetailDatabase.h"

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeDatabase.h"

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
    transfer.Transfer(bounds, "bounds");
    transfer.Transfer(layerIndices, "layerIndices");
    transfer.Align();
    transfer.Transfer(numberOfObjects, "numberOfObjects");
    transfer.Align();
}

DetailDatabase::DetailDatabase(TerrainData* owner, TreeDatabase* trees) : m_Owner(owner), m_TreeDatabase(trees) {}

template<class TransferFunction>
void DetailDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Patches, "m_Patches");
    transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
    transfer.Transfer(m_PatchCount, "m_PatchCount");
    transfer.Transfer(m_PatchSamples, "m_PatchSamples");
    transfer.Transfer(m_RandomRotations, "m_RandomRotations");
    transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
    transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
    transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
    transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
    transfer.Transfer(m_TreeDatabase->GetInstances(), "m_TreeInstances");
    transfer.Transfer(m_TreeDatabase->GetTreePrototypes(), "m_TreePrototypes");
    transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
    if constexpr (TransferFunction::kIsReading)
        ValidateLoaded();
}

template void DetailDatabase::Transfer(BinaryWriteTransfer&);
template void DetailDatabase::Transfer(BinaryReadTransfer&);
template void DetailDatabase::Transfer(PPtrRemapTransfer&);
template void DetailDatabase::Transfer(TypeTreeGenerateTransfer&);

void DetailDatabase::ValidateLoaded()
{
    const char* fault = nullptr;
    const size_t samples = m_PatchSamples > 0 ? size_t(m_PatchSamples) * size_t(m_PatchSamples) : 0;
    if (m_PatchCount < 0 || m_PatchSamples < 0 || m_PatchSamples > 256)
        fault = "its grid sizes are out of range";
    else if (m_Patches.size() != size_t(m_PatchCount) * size_t(m_PatchCount))
        fault = "it holds another number of patches than its grid";
    else
        for (const DetailPatch& patch : m_Patches)
            if (!patch.numberOfObjects.empty() && patch.numberOfObjects.size() != patch.layerIndices.size() * samples)
            {
                fault = "a patch's object counts do not match its layers";
                break;
            }
    if (fault == nullptr)
        return;
    EngineString message = Format("Terrain details refused: %s.", fault);
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, m_Owner ? m_Owner->GetInstanceID() : 0);
    m_Patches.clear();
    m_PatchCount = 0;
    m_PatchSamples = 8;
}
