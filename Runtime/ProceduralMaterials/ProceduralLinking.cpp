/*
 * Links the graphs of one or more materials into a single binary and opens one kit handle on it,
 * which the materials share. PackSubstances drives the steps in a fixed order: push each
 * material's assembly and composed outputs, select the outputs, link, close the linker, open the
 * handle and find the inputs in it. UIDs change on the way, so textures and inputs keep the
 * package's number beside the linked one, and a linker callback updates the latter. A material
 * that fails a step is marked invalid and drops out, while the others can go on.
 */
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

namespace
{
// The material whose graph is being pushed; packings run one at a time under the system's link mutex.
ProceduralMaterial* gPackedMaterial = nullptr;

// Called by the linker when a pushed UID is already taken. Matching goes by the number from the
// package, which stays unchanged: if 5 is renamed to 9, an input keeps internalIdentifier 5 and
// gets runtimeIdentifier 9.
void OnLinkerUIDCollision(void*, unsigned kind, unsigned oldUID, unsigned newUID)
{
    ProceduralMaterial* material = gPackedMaterial;
    if (material == nullptr)
        return;
    if (kind == kSubstanceUIDOutput)
    {
        // There is no early exit here, as several textures may use the same output, as their own
        // or as their alpha source.
        for (ProceduralTexture* texture : material->GetResolvedTextures())
        {
            if (texture == nullptr)
                continue;
            if (texture->GetPackageUID() == oldUID)
                texture->SetLinkedUID(newUID);
            if (texture->GetAlphaPackageUID() == oldUID)
                texture->SetAlphaLinkedUID(newUID);
        }
    }
    else if (kind == kSubstanceUIDInput)
    {
        for (SubstanceInput& input : material->GetInputs())
            if (input.internalIdentifier == oldUID)
            {
                input.runtimeIdentifier = newUID;
                break;
            }
    }
}

// Formats not listed share code 0. The channel order of ARGB32 is not expressed here but by the
// order of entries in ShuffleOutputs.
unsigned KitFormatCode(TextureFormat format)
{
    switch (int(format))
    {
    case 10: return 1;
    case 12: return 17;
    case 32:
    case 33: return 7;
    case 34: return 11;
    default: return 0;
    }
}

void MarkInvalid(std::vector<ProceduralMaterial*>& materials)
{
    for (ProceduralMaterial* material : materials)
        material->SetFlag(ProceduralMaterial::kFlagInvalid);
}

// Owns a linker context and the handle made from it, and releases them on every way out of the
// scope.
struct LinkerScope
{
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* handle = nullptr;
    // Stops at the first step that fails; whatever was created by then is released by Close.
    bool Open()
    {
        return substanceLinkerContextInit(&context, 0x10001, 19) == 0 &&
               substanceLinkerContextSetCallback(context, kSubstanceLinkerCallbackUIDCollision,
                                                 reinterpret_cast<void*>(&OnLinkerUIDCollision), nullptr) == 0 &&
               substanceLinkerHandleInit(&handle, context) == 0;
    }
    // The handle is released before the context it was made from. Nulling both lets the destructor
    // run harmlessly after an explicit Close.
    void Close()
    {
        if (handle)
            substanceLinkerHandleRelease(handle);
        if (context)
            substanceLinkerContextRelease(context);
        handle = nullptr;
        context = nullptr;
    }
    ~LinkerScope() { Close(); }
};

// The inputs' UIDs as the graph alone gives them, found through a link of the package by itself.
bool FillInputIdentifiers(ProceduralMaterial& material, SubstanceContext* context)
{
    LinkerScope linker;
    SubstanceArchive* archive = material.GetPackage();
    const void* binary = nullptr;
    size_t size = 0;
    if (!linker.Open() || archive == nullptr ||
        substanceLinkerHandlePushAssemblyMemory(linker.handle, archive->GetBufferData(), archive->GetBufferSize()) != 0)
        return false;
    // Something must be selected for a link: every texture's own output.
    for (ProceduralTexture* texture : material.GetResolvedTextures())
    {
        SubstanceShuffleDesc desc{};
        // Passes the four channels through in their own places, as this link serves only to read
        // the input UIDs.
        for (uint32_t c = 0; c < 4; ++c)
            desc.channels[c] = {texture->GetPackageUID(), c, 0, 0};
        unsigned uid = 0;
        substanceLinkerHandleCreateOutputCompEx(linker.handle, &uid, 0, 0, 2, &desc);
        substanceLinkerHandleSelectOutputs(linker.handle, Substance_Linker_Select_Select, texture->GetPackageUID());
    }
    if (substanceLinkerHandleLink(linker.handle, &binary, &size) != 0)
        return false;
    // The handle reads the binary obtained from the linker, so it is released below while the
    // linker is still open.
    SubstanceHandle* handle = nullptr;
    if (substanceHandleInit(&handle, context, binary, size, nullptr) != 0)
        return true; // the identifiers stay 0 and packing goes on
    for (SubstanceInput& input : material.GetInputs())
    {
        SubstanceInputDesc desc;
        if (substanceHandleGetInputDesc(handle, input.internalIndex, &desc) == 0)
            input.internalIdentifier = desc.uid;
    }
    substanceHandleRelease(handle);
    return true;
}

// Composes one new output for each texture from the channels it needs and makes that the texture's
// linked UID. Returns 0, or the kit's error code from the first output that could not be created.
int ShuffleOutputs(SubstanceLinkerHandle* linker, std::vector<ProceduralTexture*>& textures, std::vector<SubstanceInput>& inputs)
{
    for (ProceduralTexture* texture : textures)
    {
        if (texture == nullptr)
            continue;
        const uint32_t u = texture->GetLinkedUID();
        // Kept because the linked UID is replaced below, while SelectPackedOutputs still selects
        // by this earlier number.
        texture->m_UIDBeforeShuffle = u;
        SubstanceShuffleDesc desc{};
        SubstanceChannelEntry r{}, g{}, b{}, a{};
        const int lightmap = texture->GetLightmapFormat();
        // Format 3 copies channel 1 into red, green and blue and puts channel 0 in alpha. Format 4
        // leaves the channels in place. In both, channel 1 has its last two numbers in the reverse
        // order of the other channels.
        if (lightmap == 3)
        {
            desc.flags = 1;
            r = g = b = {u, 1, 1.0f, 0.0f};
            a = {u, 0, 0.0f, 1.0f};
        }
        else if (lightmap == 4)
        {
            desc.flags = 1;
            r = {u, 0, 0.0f, 1.0f};
            g = {u, 1, 1.0f, 0.0f};
            b = {u, 2, 0.0f, 1.0f};
            a = {u, 3, 0.0f, 1.0f};
        }
        else
        {
            // Alpha can come from another output: with own UID 10 and a grayscale alpha output 12,
            // alpha reads channel 0 of 12. Without a linked alpha source it is read from the
            // texture's own output.
            const uint32_t s = texture->m_AlphaSource != 0 && texture->GetAlphaLinkedUID() != 0 ? texture->GetAlphaLinkedUID() : u;
            r = {u, 0, 0, 0};
            g = {u, 1, 0, 0};
            b = {u, 2, 0, 0};
            a = {s, texture->m_AlphaSourceIsGrayscale ? 0u : 3u, 0, 0};
        }
        if (texture->GetTextureFormat() == 5) // ARGB32: alpha first
        {
            desc.channels[0] = a;
            desc.channels[1] = r;
            desc.channels[2] = g;
            desc.channels[3] = b;
        }
        else
        {
            desc.channels[0] = r;
            desc.channels[1] = g;
            desc.channels[2] = b;
            desc.channels[3] = a;
        }
        unsigned uid = 0;
        if (int result = substanceLinkerHandleCreateOutputCompEx(linker, &uid, KitFormatCode(texture->GetTextureFormat()),
                                                                 texture->m_Mipmaps, 2, &desc))
            return result;
        texture->SetLinkedUID(uid);
        // The texture now depends on its alpha source as well. An input that alters output 12 is
        // made to alter texture 10 too; otherwise changing that input would leave the old alpha in
        // place.
        if (texture->m_AlphaSource != 0)
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(texture->GetAlphaPackageUID()))
                    input.alteredTexturesUID.insert(texture->GetPackageUID());
    }
    return 0;
}
// The material's assembly and outputs pushed to the linker, its inputs given their identifiers; false
// (the material marked invalid, logged) when one step fails.
bool PushMaterial(LinkerScope& linker, SubstanceContext* context, ProceduralMaterial& material)
{
    // An earlier packing may have left renamed or composed UIDs here. They go back to the
    // package's numbers before the assembly is pushed, because the collision callback writes the
    // new ones during that push.
    for (ProceduralTexture* texture : material.GetResolvedTextures())
        if (texture)
            texture->SetLinkedUID(texture->GetPackageUID());
    std::vector<SubstanceInput>& inputs = material.GetInputs();
    // An identifier of 0 on the first input means the UIDs have not been looked up yet. The first
    // input stands for the whole list.
    if (!inputs.empty() && inputs.front().internalIdentifier == 0 && !FillInputIdentifiers(material, context))
    {
        ZANTH_LOG_ERROR_FOR(material.GetInstanceID(), "Failed to initialize substance linker");
        material.SetFlag(ProceduralMaterial::kFlagInvalid);
        return false;
    }
    // Reset ahead of the push for the same reason as the textures' UIDs: the callback overwrites
    // just the ones that collide.
    for (SubstanceInput& input : inputs)
        input.runtimeIdentifier = input.internalIdentifier;
    for (ProceduralTexture* texture : material.GetResolvedTextures())
        if (texture)
            texture->SetAlphaLinkedUID(texture->GetAlphaPackageUID());
    SubstanceArchive* archive = material.GetPackage();
    if (archive == nullptr)
    {
        material.SetFlag(ProceduralMaterial::kFlagInvalid);
        return false;
    }
    // Materials of one archive share a single push as long as their prototype names differ. A
    // second material of the same prototype needs its own copy of the graph, so the assembly is
    // pushed again and the callback renames what collides.
    if (!archive->m_AssemblyPushed || archive->m_PushedPrototypes.count(material.GetPrototypeName()))
    {
        if (substanceLinkerHandlePushAssemblyMemory(linker.handle, archive->GetBufferData(), archive->GetBufferSize()) != 0)
        {
            ZANTH_LOG_ERROR_FOR(material.GetInstanceID(), "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)");
            material.SetFlag(ProceduralMaterial::kFlagInvalid);
            return false;
        }
        archive->m_AssemblyPushed = true;
    }
    archive->m_PushedPrototypes.insert(material.GetPrototypeName());
    if (int r = ShuffleOutputs(linker.handle, material.GetResolvedTextures(), inputs))
    {
        ZANTH_LOG_ERROR_FOR(material.GetInstanceID(), "Failed to pack substance (ShuffleOutputs, %d)", r);
        material.SetFlag(ProceduralMaterial::kFlagInvalid);
        return false;
    }
    // Fixes size and seed inside the linked binary. This is why ApplyInputs skips them and
    // BindLinkedInputs accepts their absence. The runtime identifier is used since a collision may
    // have renamed the input.
    if (material.HasFlag(ProceduralMaterial::kFlagSizeAndSeedLinked))
        for (SubstanceInput& input : inputs)
            if (input.IsSizeOrSeed())
            {
                const int32_t values[4] = {TruncateToInt32(input.value.scalar[0]), TruncateToInt32(input.value.scalar[1]),
                                           TruncateToInt32(input.value.scalar[2]), TruncateToInt32(input.value.scalar[3])};
                if (substanceLinkerHandleSetConstInputValues(linker.handle, input.runtimeIdentifier, values) != 0)
                    break;
            }
    return true;
}

// Selects every packed material's outputs; a material whose output cannot be selected leaves the list.
void SelectPackedOutputs(LinkerScope& linker, std::vector<ProceduralMaterial*>& packed)
{
    // Runs backwards so that erasing an entry does not shift the ones still to be visited.
    for (size_t i = packed.size(); i-- > 0;)
    {
        ProceduralMaterial* material = packed[i];
        for (ProceduralTexture* texture : material->GetResolvedTextures())
        {
            if (texture == nullptr)
                continue;
            if (int r = substanceLinkerHandleSelectOutputs(linker.handle, Substance_Linker_Select_Select, texture->m_UIDBeforeShuffle))
            {
                ZANTH_LOG_ERROR_FOR(material->GetInstanceID(), "Failed to pack substance (Substance_Linker_Select_Select, %d)", r);
                material->SetFlag(ProceduralMaterial::kFlagInvalid);
                packed.erase(packed.begin() + ptrdiff_t(i));
                break;
            }
        }
    }
}

// Finds each packed material's inputs in the linked handle and shares the link with the materials that
// have them all.
void BindLinkedInputs(SubstanceLink& link, std::vector<ProceduralMaterial*>& packed)
{
    for (ProceduralMaterial* material : packed)
    {
        bool found = true;
        for (SubstanceInput& input : material->GetInputs())
        {
            // The index from an earlier link means nothing in this handle, so it is cleared before
            // the search, and -1 afterwards means not found.
            input.internalIndex = uint32_t(-1);
            SubstanceInputDesc desc;
            // The kit refuses an index past its last input, which ends the search.
            for (unsigned index = 0; substanceHandleGetInputDesc(link.handle, index, &desc) == 0; ++index)
                if (desc.uid == input.runtimeIdentifier)
                {
                    input.internalIndex = index;
                    break;
                }
            // Linked size and seed inputs may be missing, having been turned into constants; any
            // other missing input fails the material.
            if (input.internalIndex == uint32_t(-1) &&
                !(input.IsSizeOrSeed() && material->HasFlag(ProceduralMaterial::kFlagSizeAndSeedLinked)))
                found = false;
        }
        if (!found)
        {
            ZANTH_LOG_ERROR_FOR(material->GetInstanceID(), "Failed to pack substances (SubstanceInputDesc)");
            material->SetFlag(ProceduralMaterial::kFlagInvalid);
            continue;
        }
        // Counts the materials that hold the link. PackSubstances frees the link itself when the
        // count stays 0.
        ++link.shareCount;
        material->SetLink(&link);
    }
}
// The packed materials linked into one binary, kept by the archive for a lone clone or else copied
// into the link's own memory (privateCopy); null (the materials marked invalid, logged) on failure.
SubstanceLink* LinkPacked(LinkerScope& linker, std::vector<ProceduralMaterial*>& packed, size_t& size, bool& privateCopy)
{
    auto* link = static_cast<SubstanceLink*>(AllocateWithLabel(sizeof(SubstanceLink), 32, kMemSubstance,
                                                               kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (link == nullptr)
    {
        ZANTH_LOG_ERROR("Could not allocate memory for Substance data (PackSubstances)");
        MarkInvalid(packed);
        return nullptr;
    }
    *link = SubstanceLink{};
    ProceduralMaterial* first = packed.front();
    SubstanceArchive* firstArchive = first->GetPackage();
    // A clone packed alone can use a binary stored in the archive under its prototype name, so
    // later clones of that prototype skip the link step.
    const bool loneClone = packed.size() == 1 && first->HasFlag(ProceduralMaterial::kFlagClone);
    const void* binary = nullptr;
    size = 0;
    if (loneClone && firstArchive->HasLinkedBinaryData(first->GetPrototypeName()))
        binary = firstArchive->GetLinkedBinaryData(first->GetPrototypeName()); // its size travels inside it
    else if (substanceLinkerHandleLink(linker.handle, &binary, &size) != 0)
    {
        ZANTH_LOG_ERROR_FOR(first->GetInstanceID(), "Failed to pack substances (substanceLinkerHandleLink)");
        MarkInvalid(packed);
        ZANTH_FREE(kMemSubstance, link);
        return nullptr;
    }
    privateCopy = true;
    if (loneClone)
    {
        if (!firstArchive->HasLinkedBinaryData(first->GetPrototypeName()) &&
            !firstArchive->SaveLinkedBinaryData(first->GetPrototypeName(), binary, size))
            ZANTH_LOG_WARNING("Failed to save SBSBIN data for material %s", first->GetName());
        // Asked again because the save may have failed, in which case the binary is copied like
        // any other.
        if (firstArchive->HasLinkedBinaryData(first->GetPrototypeName()))
        {
            // This memory stays the archive's: ownsData is not set, and PackSubstances does not
            // free it when privateCopy is false.
            link->data = const_cast<void*>(firstArchive->GetLinkedBinaryData(first->GetPrototypeName()));
            privateCopy = false;
            size = 0;
        }
    }
    if (privateCopy)
    {
        // The binary comes from the linker, which PackSubstances closes before it opens the
        // handle, so the bytes need a home of their own.
        link->data = AllocateWithLabel(size, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (link->data == nullptr)
        {
            ZANTH_LOG_ERROR("Could not allocate memory for Substance linked data");
            MarkInvalid(packed);
            ZANTH_FREE(kMemSubstance, link);
            return nullptr;
        }
        std::memcpy(link->data, binary, size);
        link->ownsData = true;
    }
    return link;
}
} // namespace

// Packs the given materials together and leaves those that succeed holding the shared link.
// Materials already invalid are skipped, and a failure of the linker itself marks the whole group
// invalid.
void PackSubstances(std::vector<ProceduralMaterial*>& materials)
{
    if (materials.empty())
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    SubstanceContext* context = system ? system->m_Context : nullptr;
    LinkerScope linker;
    if (context == nullptr || !linker.Open())
    {
        ZANTH_LOG_ERROR("Failed to initialize substance linker");
        MarkInvalid(materials);
        return;
    }
    std::vector<ProceduralMaterial*> packed;
    packed.reserve(materials.size());
    for (ProceduralMaterial* material : materials)
    {
        if (material->HasFlag(ProceduralMaterial::kFlagInvalid))
            continue;
        // Set before the push, as the collision callback runs inside it and has no other way to
        // know the material.
        gPackedMaterial = material;
        if (!PushMaterial(linker, context, *material))
            continue;
        packed.push_back(material);
    }
    // From here on a collision call finds no material and changes nothing.
    gPackedMaterial = nullptr;

    // The push marks describe this linker alone. If they survived, the next packing would skip the
    // push into its own new linker. The loop covers all materials, since one that failed may have
    // pushed its archive before it did.
    auto resetArchives = [&] {
        for (ProceduralMaterial* material : materials)
            if (SubstanceArchive* archive = material->GetPackage())
            {
                archive->m_AssemblyPushed = false;
                archive->m_PushedPrototypes.clear();
            }
    };
    // Starts from an empty selection, so that the link takes in just the outputs chosen next and
    // not those of materials that dropped out.
    if (!packed.empty() && substanceLinkerHandleSelectOutputs(linker.handle, Substance_Linker_Select_UnselectAll, 0) != 0)
    {
        ZANTH_LOG_ERROR("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
        MarkInvalid(packed);
        resetArchives();
        return;
    }
    SelectPackedOutputs(linker, packed);
    if (packed.empty())
    {
        resetArchives();
        return;
    }

    size_t size = 0;
    bool privateCopy = true;
    SubstanceLink* link = LinkPacked(linker, packed, size, privateCopy);
    if (link == nullptr)
    {
        resetArchives();
        return;
    }
    ProceduralMaterial* first = packed.front();
    resetArchives();
    // Nothing needs the linker any more: link->data is either a private copy or the archive's own
    // memory.
    linker.Close();

    // For a binary kept by the archive, size is 0 here and the length is read from the data.
    if (substanceHandleInit(&link->handle, context, link->data, size, nullptr) != 0)
    {
        ZANTH_LOG_ERROR_FOR(first->GetInstanceID(), "Failed to pack substances (substanceHandleInit)");
        MarkInvalid(packed);
        link->handle = nullptr;
    }
    else
        BindLinkedInputs(*link, packed);
    // No material holds the link, because the handle failed to open or none had all its inputs.
    // The handle is released before the data it was opened on.
    if (link->shareCount == 0)
    {
        if (link->handle)
            substanceHandleRelease(link->handle);
        if (privateCopy)
            ZANTH_FREE(kMemSubstance, link->data);
        ZANTH_FREE(kMemSubstance, link);
    }
}
