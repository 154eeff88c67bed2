/*
 * Keeps a material's references, flags and kit link in order from waking to destruction, and
 * queues work for the substance system's worker. Waking turns stored references into raw pointers,
 * passes alpha sources between the textures, then queues linking or generation as the loading
 * behavior asks. A clone starts out sharing its source's textures and gets its own at its first
 * rebuild. Materials linked together hold one counted SubstanceLink, and the atomic m_Flags
 * carries state between the main thread and the worker. Calls into the system are skipped when
 * none exists.
 */
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"

#include <algorithm>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Resolves a reference the way the loading thread may (objects in memory, class checked) or the main
// thread does (loading on demand); a reference that fails is cleared.
template<class T>
T* ResolveReference(PPtr<T>& reference, bool threaded)
{
    T* object = nullptr;
    if (threaded)
    {
        // An instance ID says nothing about the class, so the object is checked before the cast
        // and counts as not found if it is something else.
        Object* found = Object::IDToPointerThreadSafe(reference.GetInstanceID());
        object = found && found->IsDerivedFrom<T>() ? static_cast<T*>(found) : nullptr;
    }
    else
        object = reference;
    // Clearing makes a failure stick: a later resolve of this reference finds ID 0, even if the
    // object has been loaded since.
    if (object == nullptr)
        reference.SetInstanceID(0);
    return object;
}
} // namespace

// The parameter is unsigned, so a negative level turns into a huge number and lands in the default
// with 1 byte, as does 4, the initial idle level. Level 3 needs its own case because its 0 means
// no limit, the opposite of the default's 1.
uint32_t GetMemoryBudgetForLevel(uint32_t level)
{
    switch (level)
    {
    case 0: return 0x4000000;
    case 1: return 0x8000000;
    case 2: return 0x10000000;
    case 3: return 0;
    default: return 1;
    }
}

void ProceduralMaterial::RegisterClass() { RegisterObjectClass<ProceduralMaterial>(false); }

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode) : Material(label, mode)
{
    // Stamps the material with the load group current at its creation. The counter is raised when
    // a load starts, so materials made before and after carry different numbers.
    if (SubstanceSystem* system = GetSubstanceSystem())
        m_LoadGroup = system->m_LoadGroup.load();
}

ProceduralMaterial::~ProceduralMaterial()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
    {
        // Removing may wait for the worker, which may need the object lock held by the destroyer.
        UnlockObjectCreation();
        system->RemoveMaterial(this);
        LockObjectCreation();
    }
    // The link and the slots go only after the system has dropped the material; freed earlier,
    // they could vanish under a generation still using them.
    ReleaseLink();
    FreeTextureInputSlots();
}

void ProceduralMaterial::FreeTextureInputSlots()
{
    // A slot owns its descriptor, image and widened buffer but not its texture, which is left
    // alone. Clearing the list afterwards keeps a second call from freeing anything twice.
    for (TextureInputSlot& slot : m_TextureInputs)
    {
        ZANTH_FREE(kMemSubstance, slot.descriptor);
        delete slot.image;
        if (slot.buffer)
            ZANTH_FREE(kMemSubstance, slot.buffer);
    }
    m_TextureInputs.clear();
}

ProceduralMaterial* ProceduralMaterial::CreateProceduralMaterial(AwakeFromLoadMode mode, MemoryLabel label)
{
    auto* material = static_cast<ProceduralMaterial*>(Object::Produce(kClassID, 0, label, kCreateObjectDefault));
    material->Reset();
    material->AwakeFromLoad(mode);
    return material;
}

SubstanceHandle* ProceduralMaterial::GetSubstanceHandle() const
{
    // The link is loaded once, so the test and the use see the same pointer even if another thread
    // replaces it in between.
    SubstanceLink* link = GetLink();
    return link ? link->handle : nullptr;
}

void ProceduralMaterial::SetPackage(SubstanceArchive* archive)
{
    // Sets the reference and the resolved pointer together, so GetPackage answers before
    // ResolveReferences has run.
    m_SubstancePackage = PPtr<SubstanceArchive>(archive);
    m_Package = archive;
}

void ProceduralMaterial::SetTextures(const std::vector<ProceduralTexture*>& textures)
{
    // Changes only the references; m_ResolvedTextures keeps its old content until
    // ResolveReferences runs.
    m_Textures.clear();
    for (ProceduralTexture* texture : textures)
        m_Textures.push_back(PPtr<ProceduralTexture>(texture));
}

// A material is valid when it has at least one texture, all of them resolve, and its package
// resolves or its behavior is baked. Otherwise kFlagInvalid is set; success does not clear a flag
// set earlier.
void ProceduralMaterial::ResolveReferences(bool threaded)
{
    bool valid = false;
    if (!m_Textures.empty())
    {
        m_Package = ResolveReference(m_SubstancePackage, threaded);
        if (m_Package != nullptr || m_LoadingBehavior == kLoadBaked)
        {
            // k counts image inputs only: for inputs float, image, float, image, the second image
            // uses slot 1. Slots are added when missing and reused on later calls, so their
            // descriptors are not allocated again.
            size_t k = 0;
            for (SubstanceInput& input : m_Inputs)
            {
                if (input.internalType != kInternalImage)
                    continue;
                if (m_TextureInputs.size() <= k)
                {
                    TextureInputSlot slot;
                    slot.descriptor = static_cast<SubstanceTextureInputDesc*>(
                        ZANTH_MALLOC_ALIGNED(kMemSubstance, sizeof(SubstanceTextureInputDesc), 16));
                    std::memset(slot.descriptor, 0, sizeof(SubstanceTextureInputDesc));
                    m_TextureInputs.push_back(slot);
                }
                m_TextureInputs[k].texture = ResolveReference(input.value.texture, threaded);
                ++k;
            }
            // Filled with nulls first because the loop stops at the first failure. With three
            // textures and the second missing, the list ends as first, null, null, and the third
            // is given no owner; BindAlphaSources therefore tests for null.
            m_ResolvedTextures.assign(m_Textures.size(), nullptr);
            valid = true;
            for (size_t j = 0; j < m_Textures.size() && valid; ++j)
            {
                m_ResolvedTextures[j] = ResolveReference(m_Textures[j], threaded);
                if (m_ResolvedTextures[j] == nullptr)
                    valid = false;
                else
                    m_ResolvedTextures[j]->SetOwnerMaterial(this);
            }
        }
    }
    if (!valid)
        SetFlag(kFlagInvalid);
}

// Gives a texture that names an alpha source type the package UID of the first resolved texture of
// that type. A UID already set is kept, so repeated calls are harmless; without a match it stays 0
// and the next call tries again.
void ProceduralMaterial::BindAlphaSources()
{
    for (ProceduralTexture* texture : m_ResolvedTextures)
    {
        if (texture == nullptr || texture->m_AlphaSource == 0 || texture->GetAlphaPackageUID() != 0)
            continue;
        for (ProceduralTexture* source : m_ResolvedTextures)
            if (source && source->m_Type == texture->m_AlphaSource)
            {
                texture->SetAlphaPackageUID(source->GetPackageUID());
                break;
            }
    }
}

void ProceduralMaterial::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    ResolveReferences(true);
    BindAlphaSources();
    // Queued last, when pointers and alpha UIDs are in place, since the worker may take the
    // material from here on. Other behaviors wait for AwakeFromLoad.
    if (m_LoadingBehavior == kLoadLinkEarly || m_LoadingBehavior == kLoadLinkEarlyCached)
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->QueueLinking(this);
}

void ProceduralMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SubstanceSystem* system = GetSubstanceSystem();
    if ((mode & 0x2) == 0)
    {
        ResolveReferences(false);
        BindAlphaSources();
        // The two on-demand behaviors wait for a request; the other four, baked included, are
        // queued at once.
        if (system && m_LoadingBehavior != kLoadOnDemand && m_LoadingBehavior != kLoadOnDemandCached)
            system->QueueGeneration(this);
    }
    if (system)
        system->AddAnimatedMaterial(this);
}

void ProceduralMaterial::ReleaseLink()
{
    if (SubstanceLink* link = GetLink())
    {
        // The last holder frees everything, the handle before the binary it was linked from. With
        // a count of 3, two releases bring it to 1 and the third frees.
        if (link->shareCount == 1)
        {
            substanceHandleRelease(link->handle);
            // The link knows whose binary it holds: a clone linked with others holds a private copy.
            if (link->ownsData)
                ZANTH_FREE(kMemSubstance, link->data);
            ZANTH_FREE(kMemSubstance, link);
        }
        else
            --link->shareCount;
    }
    SetLink(nullptr);
    // The next handle will not have seen this material's values, so each input is marked to be
    // pushed again.
    for (SubstanceInput& input : m_Inputs)
        input.flags |= kInputNeedsApply;
}

Material* ProceduralMaterial::CloneForInstance() { return Clone(*this); }

ProceduralMaterial* ProceduralMaterial::Clone(ProceduralMaterial& source)
{
    // The new material wakes while still empty, so everything its wake-up derived from textures
    // and package is redone below. The link is not copied: the clone gets one through
    // CloneTextures.
    ProceduralMaterial* m = CreateProceduralMaterial(kAwakeFromLoadCreatedFromCode, kMemBaseObject);
    // A copy draws with what the source draws with.
    m->CopyMaterialFieldsFrom(source);
    m->m_SubstancePackage = source.m_SubstancePackage;
    m->m_PrototypeName = source.m_PrototypeName;
    m->m_Width = source.m_Width;
    m->m_Height = source.m_Height;
    m->m_Textures = source.m_Textures;
    m->m_AnimationUpdateRate = source.m_AnimationUpdateRate;
    {
        // Transfer holds the same mutex around the inputs, so the copy cannot catch a list that is
        // half read.
        MutexLock inputs(GetSubstanceInputMutex());
        m->m_Inputs = source.m_Inputs;
    }
    // A full store, so a kFlagInvalid set while the clone had no textures is replaced by the
    // source's state. Source flags 0x24 become 0x04 after masking and 0x8C with the two clone
    // bits.
    m->SetFlags((source.GetFlags() & ~uint32_t(kFlagSizeAndSeedLinked | kFlagClone | kFlagCloneTextures)) | kFlagClone |
                kFlagCloneTextures);
    m->m_LoadingBehavior = source.m_LoadingBehavior;
    m->ResolveReferences(false);
    // Its wake-up ran before the flags were copied: an animated clone joins the animated list now.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->AddAnimatedMaterial(m);
    return m;
}

void ProceduralMaterial::RebuildTextures()
{
    // A clone's first rebuild makes its own textures and queues linking instead of generation, so
    // it must not fall through.
    if (HasFlag(kFlagCloneTextures))
    {
        CloneTextures();
        return;
    }
    if (IsPlaying() && m_LoadingBehavior == kLoadBaked)
        return;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueGeneration(this);
}

void ProceduralMaterial::CloneTextures()
{
    // Cleared before the baked test: a baked clone in play mode keeps the shared textures, and
    // later rebuilds skip this method.
    ClearFlag(kFlagCloneTextures);
    if (IsPlaying() && m_LoadingBehavior == kLoadBaked)
        return;
    for (PPtr<ProceduralTexture>& entry : m_Textures)
    {
        ProceduralTexture* texture = entry;
        ProceduralTexture* copy = texture ? ProceduralTexture::Clone(*texture, this) : nullptr;
        // A texture that is missing or cannot be copied leaves ID 0, which makes ResolveReferences
        // below mark the material invalid.
        entry.SetInstanceID(copy ? copy->GetInstanceID() : 0);
    }
    for (SubstanceInput& input : m_Inputs)
        input.flags |= kInputNeedsApply;
    // Points the resolved list at the copies and makes this material their owner; it has to happen
    // before the worker is given the material.
    ResolveReferences(false);
    // An on-demand clone arrives here through a rebuild, which is a request to generate. Since
    // only linking is queued, the request is kept as a flag.
    if (m_LoadingBehavior == kLoadOnDemand || m_LoadingBehavior == kLoadOnDemandCached)
        SetFlag(kFlagGenerateRequested);
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueLinking(this);
}

void ProceduralMaterial::UpdateAnimation(float time)
{
    if (m_AnimationUpdateRate < 1)
        return;
    // With a rate of 42 and a last update at 1.0 s, 1.03 s is skipped and 1.05 s updates. A time
    // that runs backwards also updates; otherwise a restarted clock would freeze the animation
    // until it passed the old time.
    if (!(time < m_LastAnimationTime || time > m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f))
        return;
    m_LastAnimationTime = time;
    const float value[4] = {time, 0, 0, 0};
    SetInputValue("$time", value);
    RebuildTextures();
}

void ProceduralMaterial::ReloadAll(bool unload, bool load)
{
    DynamicArray<InstanceID, alignof(InstanceID)> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(kClassID, &ids, true);
    SubstanceSystem* system = GetSubstanceSystem();
    if (ids.empty() || system == nullptr)
        return;
    // Waits for work in progress before the loop touches textures that it may be filling.
    system->WaitForLoadGroup(nullptr);
    for (InstanceID id : ids)
    {
        auto* m = static_cast<ProceduralMaterial*>(Object::IDToPointerNoLock(id));
        if (m == nullptr)
            continue;
        bool changed = false;
        for (PPtr<ProceduralTexture>& entry : m->m_Textures)
        {
            ProceduralTexture* texture = entry;
            if (texture && (texture->GetUploadState() == ProceduralTexture::kUploadBaked ||
                            texture->GetUploadState() == ProceduralTexture::kUploadGenerated))
            {
                texture->ResetUploadedSize();
                // A rebuild makes sense only when loading; a plain unload just forgets the
                // uploaded size.
                changed = load;
            }
        }
        // A plain unload releases the device textures of all materials. When loading, only baked
        // ones are handled here, because the others get their textures back through the rebuild
        // below.
        if (m->m_LoadingBehavior == kLoadBaked || (unload && !load))
            for (PPtr<ProceduralTexture>& entry : m->m_Textures)
                if (ProceduralTexture* texture = entry)
                {
                    if (unload)
                        texture->ReleaseDeviceTexture(false);
                    if (load)
                        texture->RecreateDeviceTexture();
                }
        if (changed)
            m->RebuildTextures();
    }
    // Waits again, now for the generations the loop has queued.
    system->WaitForLoadGroup(nullptr);
}

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    // The order of the transfers is the stored layout, so moving one changes the format. The flags
    // pass through a local because the member is atomic; on reading, a stored 0x10084 becomes
    // 0x84.
    Super::Transfer(transfer);
    TRANSFER(m_Width);
    TRANSFER(m_Height);
    TRANSFER(m_GenerateMipmaps);
    transfer.Align();
    TRANSFER(m_Textures);
    uint32_t flags = GetFlags();
    transfer.Transfer(flags, "m_Flags");
    // Bits the system keeps for itself never come from a file: a stored "removed" would keep a
    // destroyed material in the system's lists.
    if constexpr (TransferFunction::kIsReading)
        SetFlags(flags & ~uint32_t(0x1 | kFlagInputsChanged | kFlagRemoved | kFlagLastOfLinkBatch));
    else
        ClearFlag(kFlagInputsChanged);
    TRANSFER(m_LoadingBehavior);
    TRANSFER(m_SubstancePackage);
    {
        MutexLock inputs(GetSubstanceInputMutex());
        TRANSFER(m_Inputs);
    }
    TRANSFER(m_PrototypeName);
    if (m_PrototypeName.empty())
        m_PrototypeName = GetName();
    TRANSFER(m_AnimationUpdateRate);
    TRANSFER(m_Hash);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(ProceduralMaterial)
