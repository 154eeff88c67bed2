/*
 * Keeps a texture that the device can draw into, made of a colour surface, a depth surface and,
 * for some multisampled textures, a resolve surface. The setters and AwakeFromLoad only record
 * settings; Create fits them to the device, makes the surfaces and adds their size to a global
 * total, and DestroySurfaces undoes this. SetActive creates the surfaces if needed and passes them
 * to SetActiveMultiple, which resolves the targets being left, binds the new ones and records them
 * in g_Active. A global linked list lets ReleaseAll reach the awakened textures.
 */
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Textures/TextureCaps.h"

namespace
{
// Indexed by colour format, in bytes per pixel; the table must keep one entry for each format
// below kRTFormatCount.
const int kRTFormatByteSizes[kRTFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4};
const int kDepthBytes[kDepthFormatCount] = {0, 2, 4};

// Head of the list that AwakeFromLoad adds to and the destructor removes from. It does not own the
// textures.
RenderTexture* g_RenderTextureList = nullptr;
int64_t g_RenderTextureMemory = 0;
// Colour targets last recorded by SetActiveMultiple; null stands for the back buffer or for a slot
// without a known texture. These are plain pointers, so the destructor clears them.
RenderTexture* g_Active[4] = {nullptr, nullptr, nullptr, nullptr};
int g_ActiveCount = 1;

bool IsBackBuffer(RenderSurfaceHandle surface) { return surface == nullptr || surface->backBuffer != 0; }
} // namespace

void RenderTexture::RegisterClass() { RegisterObjectClass<RenderTexture>(false); }

RenderTexture::RenderTexture(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode), m_SecondaryTexID(GfxDevice::CreateTextureID())
{
    m_TextureSettings.m_WrapMode = 1;
}

RenderTexture::~RenderTexture()
{
    // The surfaces go first, while the texture IDs they may be bound to still exist.
    Release(this);
    if (m_Linked)
    {
        if (m_Prev)
            m_Prev->m_Next = m_Next;
        else
            g_RenderTextureList = m_Next;
        if (m_Next)
            m_Next->m_Prev = m_Prev;
        m_Linked = false;
    }
    // Release resets the slots only when slot 0 holds this texture, so slots 1 to 3 need clearing
    // here.
    for (RenderTexture*& active : g_Active)
        if (active == this)
            active = nullptr;
    EraseTextureID(m_SecondaryTexID);
    GfxDevice::FreeTextureID(m_SecondaryTexID);
}

// For 1024 x 1024 with 4 bytes of colour and 4 of depth, this gives 4194304 + 4194304 = 8388608
// bytes; a mip chain adds 4194304 / 3 = 1398101. Samples are left out: GetRuntimeMemorySize
// multiplies by them.
int EstimateRenderTextureSize(int width, int height, int volumeDepth, int colorFormat, int depthFormat, int dimension,
                              bool mipMap)
{
    const TextureCaps& caps = GetTextureCaps();
    int64_t bpp = colorFormat >= 0 && colorFormat < kRTFormatCount ? kRTFormatByteSizes[colorFormat] : 4;
    // The depth surface holds the data in these cases and its bytes are added below, so colour
    // bytes would count it twice.
    if ((colorFormat == kRTFormatDepth && caps.hasNativeDepthTexture) ||
        (colorFormat == kRTFormatShadowMap && caps.hasNativeShadowMap))
        bpp = 0;
    int64_t colour = bpp * width * height;
    if (dimension == kTexDimCUBE)
        colour *= 6;
    else if (dimension == kTexDim3D)
        colour *= volumeDepth;
    // Each level has a quarter of the pixels of the one before, and 1/4 + 1/16 + 1/64 and so on
    // tends to 1/3.
    if (mipMap && caps.hasMipMappedRenderTextures)
        colour += colour / 3;
    int64_t depth = int64_t(width) * height * (depthFormat >= 0 && depthFormat < kDepthFormatCount ? kDepthBytes[depthFormat] : 0);
    return int(std::min<int64_t>(colour + depth, INT32_MAX));
}

int64_t GetRenderTextureMemory() { return g_RenderTextureMemory; }

int RenderTexture::GetRuntimeMemorySize() const
{
    int64_t size = int64_t(EstimateRenderTextureSize(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat,
                                                     m_Dimension, m_MipMap)) *
                   m_AntiAliasing;
    return int(std::min<int64_t>(size, INT32_MAX));
}

// ---- settings ----

void RenderTexture::SetWidth(int width)
{
    // The surfaces were made at the old size, so the size is locked until Release frees them; the
    // other setters follow the same rule.
    if (IsCreated())
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Resizing of render texture that is loaded not supported!");
        return;
    }
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated())
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Resizing of render texture that is loaded not supported!");
        return;
    }
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetAntiAliasing(int samples)
{
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Invalid antiAliasing value (must be 1, 2, 4 or 8)");
        return;
    }
    if (samples == m_AntiAliasing)
        return;
    if (IsCreated())
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Setting anti-aliasing of already created render texture is not supported!");
        return;
    }
    m_AntiAliasing = samples;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (IsCreated())
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Setting depth of render texture that is loaded not supported!");
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int format)
{
    if (IsCreated())
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Changing format of render texture that is loaded not supported!");
        return;
    }
    if (format == kRTFormatDefault)
        format = int(GetGfxDevice().GetDefaultRTFormat());
    m_ColorFormat = format;
    if (IsDepthRenderTextureFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension == m_Dimension)
        return;
    if (IsCreated())
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Setting dimension of already created render texture is not supported!");
        return;
    }
    m_Dimension = dimension;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    const TextureCaps& caps = GetTextureCaps();
    // The result depends on m_Dimension, so the dimension has to be set first. A request that the
    // device can't meet quietly becomes false, which is no error.
    bool effective = mipMap && caps.hasMipMappedRenderTextures &&
                     (m_Dimension != kTexDimCUBE || caps.hasMipMappedCubeRenderTextures) &&
                     (m_Dimension != kTexDim3D || caps.hasMipMappedVolumeRenderTextures);
    if (effective == m_MipMap)
        return;
    if (IsCreated())
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Setting mipmap mode of render texture that is loaded not supported!");
        return;
    }
    m_MipMap = effective;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (IsCreated())
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Changing srgb mode of render texture that is loaded not supported!");
        return;
    }
    int hdr = int(GetGfxDevice().GetDefaultHDRRTFormat());
    // Uses the colour format as it is now, so SetColorFormat must come before this. Without linear
    // colour space the result is false.
    m_SRGB = sRGB && GetTextureActiveColorSpace() == 1 && m_ColorFormat != hdr;
}

void RenderTexture::UpdateTexelSize()
{
    SetUVScale(1.0f, 1.0f);
    NotifyUVScaleChanged();
    // A 256 x 128 texture gets 0.00390625 and 0.0078125, while a zero side would divide by zero.
    // The new values also undo a sign set by CorrectVerticalTexelSize.
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
}

void RenderTexture::ApplySettings()
{
    // Sampled depth gets no anisotropic filtering. m_DepthSampled is chosen in CreateSurfaces, so
    // Create calls this after it.
    if (IsDepthRenderTextureFormat(m_ColorFormat) || m_DepthSampled)
        m_TextureSettings.m_Aniso = 0;
    int colorSpace = GetTextureActiveColorSpace() == 1 ? m_ColorSpace : 0;
    m_TextureSettings.Apply(m_TexID, m_Dimension, m_MipMap, colorSpace);
    if (m_DepthSampled)
        m_TextureSettings.Apply(m_SecondaryTexID, m_Dimension, m_MipMap, colorSpace);
    NotifyMipBiasChanged();
}

void RenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    // Loaded data may hold zero or negative sizes; from here on each is at least 1.
    m_Width = std::max(1, int(m_Width));
    m_Height = std::max(1, int(m_Height));
    m_VolumeDepth = std::max(1, int(m_VolumeDepth));
    m_AntiAliasing = std::clamp(int(m_AntiAliasing), 1, 8);
    bool depthColour = IsDepthRenderTextureFormat(m_ColorFormat);
    if (depthColour)
        m_MipMap = false;
    if (m_Dimension == kTexDimCUBE)
        m_Height = m_Width;
    if ((!IsPowerOfTwoSize(m_Width) || !IsPowerOfTwoSize(m_Height)) && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (depthColour)
        m_TextureSettings.m_WrapMode = 1;
    if (IsNonFilterableRenderTextureFormat(m_ColorFormat) && !GetTextureCaps().canFilterNonFilterableFormats)
        m_TextureSettings.m_FilterMode = 0;
    // m_Linked keeps a second call from linking again, which could make the head its own m_Next
    // and ReleaseAll loop for ever.
    if (!m_Linked)
    {
        m_Next = g_RenderTextureList;
        if (m_Next)
            m_Next->m_Prev = this;
        m_Prev = nullptr;
        g_RenderTextureList = this;
        m_Linked = true;
    }
    UpdateTexelSize();
}

void RenderTexture::DestroySurfaces()
{
    // Returning early also keeps a texture without surfaces from asking for a device, which batch
    // mode doesn't have.
    if (!IsCreated() && m_ResolveSurface == nullptr)
        return;
    // Subtracts the amount that Create recorded, so the total stays exact even if a new estimate
    // would differ.
    g_RenderTextureMemory -= m_CountedBytes;
    m_CountedBytes = 0;
    GfxDevice& device = GetGfxDevice();
    if (m_ColorSurface)
        device.DestroyRenderSurface(m_ColorSurface);
    if (m_ResolveSurface)
        device.DestroyRenderSurface(m_ResolveSurface);
    if (m_DepthSurface)
        device.DestroyRenderSurface(m_DepthSurface);
    m_ColorSurface = m_ResolveSurface = m_DepthSurface = nullptr;
}

bool RenderTexture::Create()
{
    const TextureCaps& caps = GetTextureCaps();
    if (!caps.hasRenderToTexture || !HasGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    // Old surfaces go first, so calling Create again does not leak them or count them twice. A
    // failure after this leaves the texture with none.
    DestroySurfaces();
    if (!FitSettingsToDevice(caps, device) || !CreateSurfaces(caps, device))
        return false;
    m_CountedBytes = GetRuntimeMemorySize();
    g_RenderTextureMemory += m_CountedBytes;
    if (m_PooledHint)
    {
        device.SetSurfaceFlags(m_ColorSurface, 2, ~3u);
        device.SetSurfaceFlags(m_DepthSurface, 2, ~3u);
    }
    SetStoredColorSpace(m_SRGB ? 1 : 0);
    ApplySettings();
    UpdateTexelSize();
    return true;
}

bool RenderTexture::FitSettingsToDevice(const TextureCaps& caps, GfxDevice& device)
{
    const int id = GetInstanceID();
    if (m_Width < 1 || m_Height < 1)
    {
        ZANTH_LOG_ERROR_FOR(id, "RenderTexture.Create failed: width & height must be larger than 0");
        return false;
    }
    bool cube = m_Dimension == kTexDimCUBE, volume = m_Dimension == kTexDim3D;
    if (cube && (!IsPowerOfTwoSize(m_Width) || !IsPowerOfTwoSize(m_Height) || m_Width != m_Height))
    {
        ZANTH_LOG_ERROR_FOR(id, "RenderTexture.Create failed: cube maps must be power of two and width must match height");
        return false;
    }
    // If the device took at most 2048 a side, 8192 x 1024 would become 4096 x 512 and then 2048 x
    // 256. Only power-of-two sizes are halved, and the smaller size stays in the texture's
    // settings.
    while (!device.IsValidRenderTargetSize(m_Width, m_Height, RenderTextureFormat(m_ColorFormat), m_DepthFormat))
    {
        if (!IsPowerOfTwoSize(m_Width) || !IsPowerOfTwoSize(m_Height))
        {
            ZANTH_LOG_ERROR_FOR(id, "RenderTexture.Create failed: requested size is too large.");
            return false;
        }
        // Ends the loop: with both sides at 4, halving changes nothing more.
        if (caps.maxRenderTextureSize < 4 || (m_Width <= 4 && m_Height <= 4))
        {
            ZANTH_LOG_ERROR_FOR(id, "RenderTexture.Create failed: maxRenderTextureSize is too small");
            return false;
        }
        m_Width = std::max(4, m_Width / 2);
        m_Height = std::max(4, m_Height / 2);
    }
    // The range is tested first because the format indexes the support table.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRTFormatCount || !caps.supportsRenderTextureFormat[m_ColorFormat])
    {
        ZANTH_LOG_ERROR_FOR(id, "RenderTexture.Create failed: format unsupported.");
        return false;
    }
    if ((!IsPowerOfTwoSize(m_Width) || !IsPowerOfTwoSize(m_Height)) && !caps.hasNPOTRenderTextures)
    {
        ZANTH_LOG_ERROR_FOR(id, "RenderTexture.Create failed: non-power-of-two sizes not supported.");
        return false;
    }
    if (cube && (!caps.hasRenderToCubemap || IsDepthRenderTextureFormat(m_ColorFormat)))
    {
        ZANTH_LOG_ERROR_FOR(id, "RenderTexture.Create failed: cubemap not supported.");
        return false;
    }
    if (volume && (!caps.has3DTextures || !caps.hasRenderTo3D))
    {
        ZANTH_LOG_ERROR_FOR(id, "RenderTexture.Create failed: volume texture not supported.");
        return false;
    }
    bool nativeDepthColour = (m_ColorFormat == kRTFormatDepth && caps.hasNativeDepthTexture) ||
                             (m_ColorFormat == kRTFormatShadowMap && caps.hasNativeShadowMap);
    // The depth surface is what gets sampled here, so one with a real depth format has to exist.
    if (nativeDepthColour && m_DepthFormat == kDepthFormatNone)
    {
        ZANTH_LOG_WARNING_FOR(id, "RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth "
                                  "buffer. Changing to a 16 bit depth buffer.");
        m_DepthFormat = kDepthFormat16;
    }
    return true;
}

bool RenderTexture::CreateSurfaces(const TextureCaps& caps, GfxDevice& device)
{
    const bool cube = m_Dimension == kTexDimCUBE, volume = m_Dimension == kTexDim3D;
    const bool depthColour = IsDepthRenderTextureFormat(m_ColorFormat);
    bool mips = caps.hasMipMappedRenderTextures && m_MipMap && (!cube || caps.hasMipMappedCubeRenderTextures);
    // Only 2D textures are multisampled; a cube or volume is made with one sample whatever
    // m_AntiAliasing says.
    int samples = m_Dimension == kTexDim2D && caps.hasMultisample ? std::clamp(int(m_AntiAliasing), 1, 8) : 1;

    // An ID left unset makes a surface that is not bound to a texture. For a 2D colour texture
    // with 4 samples, when canRenderIntoMultisampledTexture is false, colourID stays unset and
    // m_TexID goes to a one-sample resolve surface instead.
    TextureID colourID, depthID;
    bool needResolve = false;
    if (depthColour)
    {
        // The depth itself is what is sampled: the texture is the depth surface's, the colour a stand-in.
        if (samples < 2)
            depthID = m_TexID;
        m_DepthSampled = false;
    }
    else
    {
        if (samples > 1 && !caps.canRenderIntoMultisampledTexture)
            needResolve = true;
        else
            colourID = m_TexID;
        m_DepthSampled = false;
        // Depth can be sampled beside colour only through the second ID, as m_TexID is already
        // taken by the colour.
        if (m_Dimension == kTexDim2D && m_DepthFormat != kDepthFormatNone && samples < 2 && caps.canSampleRenderTextureDepth)
        {
            depthID = m_SecondaryTexID;
            m_DepthSampled = true;
        }
    }
    uint32_t colourFlags = 0;
    if (mips && (!volume || caps.hasMipMappedVolumeRenderTextures) && IsPowerOfTwoSize(m_Width) &&
        IsPowerOfTwoSize(m_Height) && samples < 2)
        colourFlags |= 0x02;
    if (m_GenerateMips)
        colourFlags |= 0x80;
    if (m_SRGB)
        colourFlags |= 0x04;
    if (m_SurfaceOption)
        colourFlags |= 0x10;
    if (m_ScreenLayout)
        colourFlags |= 0x100;
    if (depthColour || (samples < 2 && !colourID.IsValid()))
        colourFlags |= 0x40;
    m_ColorSurface = device.CreateRenderColorSurface(colourID, m_Width, m_Height, samples, m_VolumeDepth,
                                                     TextureDimension(m_Dimension), RenderTextureFormat(m_ColorFormat),
                                                     colourFlags);
    // Takes m_TexID with one sample, so that shaders read the resolved colour rather than the
    // multisampled surface.
    if (needResolve)
        m_ResolveSurface = device.CreateRenderColorSurface(m_TexID, m_Width, m_Height, 1, m_VolumeDepth,
                                                           TextureDimension(m_Dimension),
                                                           RenderTextureFormat(m_ColorFormat), colourFlags);
    uint32_t depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowMap)
        depthFlags |= 0x08;
    if (m_DepthOption)
        depthFlags |= 0x20;
    // A surface is requested even when no depth was asked for, because the check below treats a
    // null depth surface as a failure.
    if (!depthID.IsValid() && m_DepthFormat == kDepthFormatNone)
        depthFlags |= 0x40;
    m_DepthSurface = device.CreateRenderDepthSurface(depthID, m_Width, m_Height, samples, TextureDimension(m_Dimension),
                                                     DepthBufferFormat(m_DepthFormat), depthFlags);
    // One failed surface fails the whole set, and DestroySurfaces frees those that were made.
    // m_CountedBytes is still 0 then, so the total doesn't change.
    if (m_ColorSurface == nullptr || m_DepthSurface == nullptr || (needResolve && m_ResolveSurface == nullptr))
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "RenderTexture.Create failed");
        DestroySurfaces();
        return false;
    }
    return true;
}

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Width);
    TRANSFER(m_Height);
    TRANSFER(m_AntiAliasing);
    TRANSFER(m_DepthFormat);
    TRANSFER(m_ColorFormat);
    TRANSFER(m_MipMap);
    TRANSFER(m_GenerateMips);
    TRANSFER(m_SRGB);
    transfer.Align();
    TRANSFER(m_TextureSettings);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(RenderTexture)

// ---- activation ----

RenderTexture* RenderTexture::CreateIfNeeded(RenderTexture* rt)
{
    // Returns null when the texture can't be rendered to, which SetActive turns into the back
    // buffer.
    if (!GetTextureCaps().hasRenderToTexture || rt == nullptr)
        return nullptr;
    if (rt->m_ColorSurface)
        return rt;
    // Create runs only when both surfaces are missing; a depth surface alone is enough to count as
    // usable.
    if (rt->m_DepthSurface == nullptr)
    {
        rt->Create();
        if (rt->m_ColorSurface)
            return rt;
    }
    return rt->m_DepthSurface ? rt : nullptr;
}

namespace
{
// The target and the depth surface are set or cleared as a pair. SetActive binds the surface in
// place of the target's own depth, and nothing here destroys it.
RenderTexture* gDepthSubstituteTarget = nullptr;
RenderSurfaceHandle gDepthSubstitute = nullptr;
} // namespace

void RenderTexture::SetDepthSubstitute(RenderTexture* target, RenderSurfaceHandle depth)
{
    gDepthSubstituteTarget = depth != nullptr ? target : nullptr;
    gDepthSubstitute = gDepthSubstituteTarget != nullptr ? depth : nullptr;
}

bool RenderTexture::SetActive(RenderTexture* rt, int mipLevel, int face, uint32_t flags)
{
    // No target can be made active in batch mode.
    if (!HasGfxDevice())
        return false;
    rt = CreateIfNeeded(rt);
    RenderSurfaceHandle colour, depth;
    if (rt)
    {
        colour = rt->m_ColorSurface;
        depth = rt == gDepthSubstituteTarget ? gDepthSubstitute : rt->m_DepthSurface;
        if (!rt->m_MipMap)
            mipLevel = 0;
    }
    else
    {
        colour = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
        mipLevel = 0;
    }
    return SetActiveMultiple(1, &colour, depth, &rt, mipLevel, face, flags);
}

// Returns true when it has recorded new targets or bound the back buffer. In flags, value 1 keeps
// the viewport and value 2 resolves multisampled targets even if they stay bound; values 4 and 8
// are shifted down and go on to the device. With null rts the slots in g_Active become null.
bool RenderTexture::SetActiveMultiple(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                      RenderTexture** rts, int mipLevel, int face, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    count = std::clamp(count, 1, 4);
    RenderSurfaceHandle colours[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < count; ++i)
        colours[i] = colors[i];
    if (!GetTextureCaps().hasRenderToTexture)
    {
        colours[0] = device.GetBackBufferColorSurface();
        for (int i = 1; i < 4; ++i)
            colours[i] = nullptr;
        depth = device.GetBackBufferDepthSurface();
    }
    int width = 1, height = 1;
    if (!IsBackBuffer(colours[0]))
    {
        width = colours[0]->width;
        height = colours[0]->height;
    }
    mipLevel = std::clamp(mipLevel, 0, std::max(0, CalculateMipMapCount3D(width, height, 1) - 1));
    RenderSurfaceHandle oldColour = device.GetActiveRenderColorSurface(0);
    RenderSurfaceHandle oldDepth = device.GetActiveRenderDepthSurface();
    // Resolving has to happen before the device changes targets, so that a texture has its
    // finished pixels once it is no longer bound.
    for (int i = 0; i < g_ActiveCount; ++i)
    {
        RenderSurfaceHandle current = device.GetActiveRenderColorSurface(i);
        bool leaving = std::find(colours, colours + count, current) == colours + count;
        if ((leaving || (flags & 2)) && g_Active[i] && g_Active[i]->m_AntiAliasing >= 2)
            ResolveAntiAliasedSurface(g_Active[i]);
    }
    uint32_t deviceFlags = ((flags >> 2) & 3) | ((flags & 2) ? 8 : 0);
    device.SetRenderTargetsWithFlags(count, colours, depth, mipLevel, face, deviceFlags);
    // The device was still called, since level, face or flags may differ, but the viewport and
    // projection state stay as they were.
    if (colours[0] == oldColour && depth == oldDepth && !IsBackBuffer(colours[0]))
        return false;
    for (int i = 0; i < 4; ++i)
        g_Active[i] = i < count && rts ? rts[i] : nullptr;
    g_ActiveCount = count;
    if (IsBackBuffer(colours[0]))
    {
        if (!(flags & 1))
        {
            int windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
            GetIRendering().GetWindowRect(windowX, windowY, windowWidth, windowHeight);
            device.SetViewport(windowX, windowY, windowWidth, windowHeight);
        }
        device.SetInvertProjectionMatrix(false);
        return true;
    }
    // Level 7 of a 256 x 64 target gives 2 x 1, as 64 >> 7 is 0 and max raises it.
    if (!(flags & 1))
        device.SetViewport(0, 0, std::max(1, width >> mipLevel), std::max(1, height >> mipLevel));
    // Flips only for a texture with m_FlipWhenBound, and only where the device's target origin is
    // not at the bottom left.
    bool flip = g_Active[0] && g_Active[0]->m_FlipWhenBound && !GetTextureCaps().renderTargetOriginBottomLeft;
    device.SetInvertProjectionMatrix(flip);
    return true;
}

RenderTexture* RenderTexture::GetActive(int index) { return index >= 0 && index < 4 ? g_Active[index] : nullptr; }

// Forgets the record only; the device keeps its bound surfaces.
void RenderTexture::ResetActive()
{
    for (RenderTexture*& active : g_Active)
        active = nullptr;
    g_ActiveCount = 1;
}

void RenderTexture::ResolveAntiAliasedSurface(RenderTexture* rt)
{
    if (rt && rt->m_ResolveSurface)
        GetGfxDevice().ResolveColorSurface(rt->m_ColorSurface, rt->m_ResolveSurface);
}

void RenderTexture::DiscardContents(RenderTexture* rt, bool color, bool depth)
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle c = rt ? rt->m_ColorSurface : device.GetBackBufferColorSurface();
    RenderSurfaceHandle r = rt ? rt->m_ResolveSurface : nullptr;
    RenderSurfaceHandle d = rt ? rt->m_DepthSurface : device.GetBackBufferDepthSurface();
    if (color)
    {
        if (c)
            device.DiscardContents(c);
        if (r)
            device.DiscardContents(r);
    }
    if (depth && d)
        device.DiscardContents(d);
}

void RenderTexture::DiscardContents(RenderTexture* rt)
{
    // Unlike the overload above, null does nothing here rather than discarding the back buffer.
    if (rt && rt->IsCreated())
        DiscardContents(rt, true, true);
}

void RenderTexture::Release(RenderTexture* rt)
{
    if (rt == nullptr)
        return;
    if (g_Active[0] == rt)
    {
        ZANTH_LOG_ERROR_FOR(rt->GetInstanceID(), "Releasing render texture that is set to be RenderTexture.active!");
        ResetActive();
    }
    // The object and its settings stay, so SetActive can create the surfaces again later.
    rt->DestroySurfaces();
}

void RenderTexture::ReleaseAll()
{
    // With the back buffer bound first, Release doesn't find its texture in slot 0 and log an
    // error.
    SetActive(nullptr, 0, -1, 0);
    for (RenderTexture* rt = g_RenderTextureList; rt; rt = rt->m_Next)
        Release(rt);
}

void RenderTexture::GrabPixels(RenderTexture* rt, int x, int y, int width, int height)
{
    if (rt == nullptr)
        return;
    if (!rt->IsCreated())
        rt->Create();
    // A multisampled texture takes the pixels in its resolve surface; when it has none, nothing is
    // grabbed.
    RenderSurfaceHandle target = rt->m_AntiAliasing > 1 ? rt->m_ResolveSurface : rt->m_ColorSurface;
    if (target == nullptr)
        return;
    // The part left of 0 is cut off: x = -10 with width 100 becomes x = 0 with width 90.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(int(rt->m_Width), width);
    height = std::min(int(rt->m_Height), height);
    GetGfxDevice().GrabIntoRenderTexture(target, rt->m_DepthSurface, x, y, width, height);
}

// Sets the sign of the vertical texel size and keeps its magnitude. Returns true when there is
// nothing to correct, or when the size was negative and stays so; a negative size with positive =
// true turns positive and the result is false.
bool RenderTexture::CorrectVerticalTexelSize(RenderTexture* rt, bool positive)
{
    if (GetTextureCaps().renderTargetOriginBottomLeft || rt == nullptr)
        return true;
    float height = rt->GetTexelSizeY();
    bool wasNegative = height < 0.0f;
    float magnitude = height < 0.0f ? -height : height;
    rt->SetTexelSize(rt->GetTexelSizeX(), positive ? magnitude : -magnitude);
    return wasNegative && !positive;
}

void RenderTexture::SetSRGBWrite(RenderTexture* rt)
{
    bool linear = GetTextureActiveColorSpace() == 1;
    // The back buffer (null) is written as sRGB whenever the colour space is linear; a texture
    // also needs its own m_SRGB.
    GetGfxDevice().SetSRGBWrite(rt ? linear && rt->m_SRGB : linear);
}

void SetTextureGlobalProperty(Texture* texture, int propertyID)
{
    TexEnv* entry = GetGlobalProperties().SetTexture(propertyID, texture);
    if (entry == nullptr)
        return;
    // The entry may still hold a transform from an earlier texture, so it is reset to identity.
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    entry->SetMatrix(identity);
    entry->m_MatrixProperty = -1;
    entry->SetScale(1.0f, 1.0f);
    entry->SetOffset(0.0f, 0.0f);
    entry->m_IdentityMatrix = true;
}
