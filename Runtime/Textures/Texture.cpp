/*
 * Backs the part of a texture that does not depend on its kind: sampling settings, the device id,
 * the list of texture entries showing it, and state shared by the whole process. A setter stores
 * its value and calls the virtual ApplySettings, which counts the change, sends the settings to
 * the device and passes the mip bias on to the entries. Global changes to the texture limit or the
 * anisotropy mode first store the new globals, then walk the live textures so that they pick them
 * up. The id map leads from a device id back to its texture, and an entry must leave it before the
 * id is freed.
 */
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <atomic>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Textures/TextureCaps.h"

namespace
{
int g_MasterTextureLimit = 0;
int g_AnisoMode = 1;
int g_UserMinAniso = 1;
int g_UserMaxAniso = 16;
constexpr int kForcedMinAniso = 9;
constexpr int kMaxAniso = 16;

// Never destroyed: textures still alive at exit (the built-in ones) leave it from the exit handler,
// which runs after the statics made since it was registered are gone.
std::map<TextureID, Texture*>& TextureByIDMap()
{
    // Built on first use, so textures made during static start-up find it ready.
    static auto* map = new std::map<TextureID, Texture*>;
    return *map;
}
} // namespace

// Rounds up by copying the highest set bit of x - 1 into all lower bits and adding one. 100 gives
// 99, then 127, then 128. Starting from x - 1 keeps an exact power as it is: 64 gives 63, then 64.
// Zero and negative sizes give 1.
int NextPowerOfTwo(int x)
{
    if (x <= 1)
        return 1;
    unsigned v = unsigned(x - 1);
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return int(v + 1);
}

// The user minimum raises low values but never switches anisotropy on: a texture with m_Aniso 0 or
// point filtering stays at 1. Under mode 2 the limits are 9 and 16, so a stored 4 becomes 9; under
// mode 0 both are 1, so a stored 8 becomes 1.
int GLTextureSettings::EffectiveAniso() const
{
    if (m_Aniso == 0 || m_FilterMode == 0)
        return 1;
    if (m_Aniso < g_UserMinAniso)
        return g_UserMinAniso;
    return std::min(int(m_Aniso), g_UserMaxAniso);
}

void GLTextureSettings::Apply(TextureID texture, int dimension, bool hasMipMaps, int colorSpace) const
{
    GetGfxDevice().SetTextureParams(texture, TextureDimension(dimension), TextureFilterMode(m_FilterMode),
                                    TextureWrapMode(m_WrapMode), EffectiveAniso(), hasMipMaps, colorSpace);
}

void Texture::RegisterClass()
{
    CheckClassDeclaration<Texture>();
    // The base must have its class record first, since the registration below names it as the
    // parent.
    if (Object::FindClassRecord(Super::kClassID) == nullptr)
        Object::EnsureClassRegistered(Super::kClassID);
    Object::RegisterClass(kClassID, Super::kClassID, GetClassStringStatic(), int(sizeof(Texture)),
                          &ProduceAbstractObject, true);
}

Texture::Texture(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_TexID(GfxDevice::CreateTextureID())
{
}

Texture::~Texture()
{
    // The qualified call runs this class's own cleanup. It does nothing harmful when cleanup
    // already ran, because the id is then invalid and the user list empty.
    Texture::MainThreadCleanup();
    if (m_Users)
        ZANTH_FREE(kMemDynamicArray, m_Users);
    m_Users = nullptr;
}

void Texture::MainThreadCleanup()
{
    if (m_TexID.IsValid())
    {
        // The map entry goes while the id is still ours, so the map never leads from a freed id to
        // this texture.
        EraseTextureID(m_TexID);
        GfxDevice::FreeTextureID(m_TexID);
        m_TexID = TextureID();
    }
    DetachAllTexEnvUsers();
}

void Texture::CheckConsistency()
{
    // Stored settings can hold values outside the known modes: a filter mode of 5 becomes 2, a
    // wrap mode of -1 becomes 0.
    m_TextureSettings.m_FilterMode = std::clamp(int(m_TextureSettings.m_FilterMode), 0, 2);
    m_TextureSettings.m_WrapMode = std::clamp(int(m_TextureSettings.m_WrapMode), 0, 1);
}

void Texture::Reset()
{
    NamedObject::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

int Texture::GetUploadColorSpace() const { return GetTextureActiveColorSpace() == 1 ? m_ColorSpace : 0; }

namespace
{
std::atomic<uint32_t> gTextureContentChanges{0};
} // namespace

// Relaxed order is enough because the counter only tells that something changed; it does not
// publish other data between threads.
uint32_t Texture::GetContentChangeCount() { return gTextureContentChanges.load(std::memory_order_relaxed); }
void Texture::NoteContentChange() { gTextureContentChanges.fetch_add(1, std::memory_order_relaxed); }

void Texture::ApplySettings()
{
    NoteContentChange();
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMaps(), GetUploadColorSpace());
    NotifyMipBiasChanged();
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetMipBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    // Apply does not hand the bias to the device. It takes effect through NotifyMipBiasChanged,
    // which ApplySettings calls last.
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetLightmapFormat(int format)
{
    if (m_LightmapFormat == format)
        return;
    m_LightmapFormat = format;
    ApplySettings();
}

void Texture::SetColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

// Appends the entry and returns its slot, which the entry also keeps as m_UserIndex for its later
// removal. Capacity grows 0, 1, 2, 4, 8. If the larger array cannot be allocated, -1 is returned
// with the old list and the entry unchanged.
int Texture::AddTexEnvUser(TexEnv* user)
{
    if (m_UserCount == m_UserCapacity)
    {
        int capacity = m_UserCapacity == 0 ? 1 : m_UserCapacity * 2;
        TexEnv** grown = static_cast<TexEnv**>(ZANTH_MALLOC(kMemDynamicArray, sizeof(TexEnv*) * size_t(capacity)));
        if (grown == nullptr)
            return -1;
        std::copy(m_Users, m_Users + m_UserCount, grown);
        if (m_Users)
            ZANTH_FREE(kMemDynamicArray, m_Users);
        m_Users = grown;
        m_UserCapacity = capacity;
    }
    user->m_Texture = this;
    user->m_UserIndex = m_UserCount;
    m_Users[m_UserCount] = user;
    return m_UserCount++;
}

// Removes in constant time by moving the last entry into the gap, so the order of users is not
// kept. With four users, removing slot 1 moves slot 3 there and updates its m_UserIndex. An index
// out of range is ignored.
void Texture::RemoveTexEnvUser(int index)
{
    if (index < 0 || index >= m_UserCount)
        return;
    TexEnv* removed = m_Users[index];
    TexEnv* last = m_Users[m_UserCount - 1];
    m_Users[index] = last;
    last->m_Texture = this;
    last->m_UserIndex = index;
    --m_UserCount;
    // Cleared after the move, because removed and last are the same entry when the last slot goes;
    // the other order would leave it pointing here.
    removed->m_Texture = nullptr;
    removed->m_UserIndex = -1;
}

void Texture::NotifyMipBiasChanged()
{
    for (int i = 0; i < m_UserCount; ++i)
        m_Users[i]->SetMipBias(m_TextureSettings.m_MipBias);
}

void Texture::NotifyUVScaleChanged()
{
    for (int i = 0; i < m_UserCount; ++i)
        m_Users[i]->SetUVScale(m_UVScaleX, m_UVScaleY);
}

void Texture::DetachAllTexEnvUsers()
{
    for (int i = 0; i < m_UserCount; ++i)
    {
        m_Users[i]->m_Texture = nullptr;
        m_Users[i]->m_UserIndex = -1;
    }
    if (m_Users)
        ZANTH_FREE(kMemDynamicArray, m_Users);
    m_Users = nullptr;
    m_UserCount = m_UserCapacity = 0;
}

int Texture::GetMasterTextureLimit() { return g_MasterTextureLimit; }

namespace
{
void CollectTextures(DynamicArray<Texture*>& out, bool sorted)
{
    // Ids are gathered first and resolved one at a time; those that do not yield a texture are
    // left out.
    DynamicArray<InstanceID, alignof(InstanceID)> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(ClassID(Texture), &ids, sorted);
    for (InstanceID id : ids)
        if (Texture* texture = ObjectCast<Texture>(Object::IDToPointerNoLock(id)))
            out.push_back(texture);
}
} // namespace

void Texture::SetMasterTextureLimit(int limit, bool reload)
{
    if (limit == g_MasterTextureLimit)
        return;
    // Stored before the reload, since uploads read the limit to decide how many top mips to skip.
    // With reload false, existing textures keep their device copy until their next upload.
    g_MasterTextureLimit = limit;
    if (!reload)
        return;
    DynamicArray<Texture*> textures(kMemTempAlloc);
    CollectTextures(textures, false);
    for (Texture* texture : textures)
    {
        if (texture->GetClassID() == ClassID(ProceduralTexture))
            continue;
        texture->ReleaseDeviceTexture(false);
        texture->RecreateDeviceTexture();
    }
    GetISprites().TexturesReloaded(true, true);
    GetIProceduralMaterials().TexturesReloaded(true, true);
}

void Texture::ReloadAll(bool unload, bool load, bool forceUnloadAll)
{
    DynamicArray<Texture*> textures(kMemTempAlloc);
    CollectTextures(textures, true);
    for (Texture* texture : textures)
    {
        if (texture->GetClassID() == ClassID(ProceduralTexture))
            continue;
        if (unload)
        {
            // Unloading also detaches the entries, and loading does not attach them again here.
            // The two halves can run in separate calls, first with unload alone and then with load
            // alone.
            texture->ReleaseDeviceTexture(forceUnloadAll);
            texture->DetachAllTexEnvUsers();
        }
        if (load)
            texture->RecreateDeviceTexture();
    }
    GetISprites().TexturesReloaded(unload, load);
    GetIProceduralMaterials().TexturesReloaded(unload, load);
}

int Texture::GetAnisotropicFilteringMode() { return g_AnisoMode; }

void Texture::SetAnisotropicFilteringMode(int mode, bool force)
{
    if (mode == g_AnisoMode && !force)
        return;
    g_AnisoMode = mode;
    // The limits must be in place before the loop below, as each ApplySettings reads them through
    // EffectiveAniso. With force, an unchanged mode still resets the limits and sends all settings
    // again.
    if (mode == 2)
        SetUserAnisoLimits(kForcedMinAniso, kMaxAniso);
    else if (mode == 0)
        SetUserAnisoLimits(1, 1);
    else
        SetUserAnisoLimits(1, kMaxAniso);
    DynamicArray<Object*, alignof(Object*)> objects(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID(Texture), &objects, false);
    for (Object* object : objects)
        static_cast<Texture*>(object)->ApplySettings();
}

// Changes only the globals; a texture follows at its next ApplySettings or upload.
void Texture::SetUserAnisoLimits(int minimum, int maximum)
{
    g_UserMinAniso = minimum;
    g_UserMaxAniso = maximum;
    if (minimum < 1)
        ZANTH_LOG_ERROR("gUserMinAniso < 1");
    if (maximum > 16)
        ZANTH_LOG_ERROR("gUserMaxAniso > 16");
}

void Texture::GetUserAnisoLimits(int& minimum, int& maximum)
{
    minimum = g_UserMinAniso;
    maximum = g_UserMaxAniso;
}

Texture* Texture::FindTextureByID(TextureID id)
{
    auto it = TextureByIDMap().find(id);
    return it == TextureByIDMap().end() ? nullptr : it->second;
}

// An id already in the map keeps its first entry, so entering the same texture again after each
// upload changes nothing.
void Texture::EnterTextureID(TextureID id, Texture* texture) { TextureByIDMap().emplace(id, texture); }

void Texture::EraseTextureID(TextureID id) { TextureByIDMap().erase(id); }

void Texture::ResetGlobalState()
{
    g_MasterTextureLimit = 0;
    g_AnisoMode = 1;
    g_UserMinAniso = 1;
    g_UserMaxAniso = 16;
}
