/*
 * Lends out render textures and takes them back, so that repeated requests with the same settings
 * reuse a texture. GetTempBuffer moves a match from m_Free to m_Taken or creates a new one;
 * ReleaseTempBuffer moves it back with the current frame stamp, and GarbageCollectTempBuffers
 * advances that stamp and destroys entries that have waited too long. Both containers hold
 * instance IDs, not pointers, so a texture destroyed elsewhere resolves to null and is skipped.
 */
#include "Runtime/Textures/RenderBufferManager.h"

#include <cstdio>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureCaps.h"

namespace
{
RenderBufferManager* g_Manager = nullptr;

RenderTexture* Resolve(InstanceID id) { return ObjectCast<RenderTexture>(Object::IDToPointerNoLock(id)); }
} // namespace

void InitRenderBufferManager()
{
    if (g_Manager == nullptr)
        g_Manager = new RenderBufferManager();
}

void CleanupRenderBufferManager()
{
    if (g_Manager)
        g_Manager->Cleanup();
    delete g_Manager;
    g_Manager = nullptr;
}

bool HasRenderBufferManager() { return g_Manager != nullptr; }

RenderBufferManager& GetRenderBufferManager()
{
    InitRenderBufferManager();
    return *g_Manager;
}

RenderBufferManager::~RenderBufferManager() { Cleanup(); }

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                  uint32_t flags, int readWrite, int antiAliasing)
{
    // The null device keeps the default formats as they are asked.
    const int defaultHDR = int(GetGfxDevice().GetDefaultHDRRTFormat());
    // Default formats are replaced by real ones first, because the search below compares with the
    // format a pooled texture stores.
    if (colorFormat == kRTFormatDefault)
        colorFormat = int(GetGfxDevice().GetDefaultRTFormat());
    else if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = defaultHDR;
    const bool cube = (flags & kFlagCubeMap) != 0;
    const int dimension = cube ? kTexDimCUBE : kTexDim2D;
    const bool linear = GetTextureActiveColorSpace() == 1;
    // readWrite 0 follows the colour space, giving sRGB only in linear; the default HDR format
    // does not get it in either case.
    const bool sRGB = (readWrite == 2 || (readWrite == 0 && linear)) && colorFormat != defaultHDR;
    if (width < 1 || height < 1)
    {
        if (cube)
            return nullptr;
        int rect[4];
        if (!GetIRendering().GetCurrentCameraPixelRect(rect))
            return nullptr;
        // A negative side divides the camera's: -2 with a camera 1920 wide gives 960. A side of 0
        // takes the camera's full side, and a result of 0, such as 1 / 2, is refused below.
        width = width < 0 ? rect[2] / -width : rect[2];
        height = height < 0 ? rect[3] / -height : rect[3];
        // One side below 1 replaces both.
        if (width == 0 || height == 0)
            return nullptr;
    }
    if (cube && (width != height || !IsPowerOfTwoSize(width)))
        return nullptr;
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        return nullptr;
    const bool depthOption = (flags & kFlagDepthOption) != 0;
    const bool screenLayout = (flags & kFlagScreenLayout) != 0;

    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* rt = Resolve(it->texture);
        if (rt == nullptr || rt->GetDepthFormat() != depthFormat || rt->GetColorFormat() != colorFormat ||
            rt->GetDimension() != dimension || rt->GetSRGB() != sRGB || rt->GetAntiAliasing() != antiAliasing ||
            rt->GetDepthOption() != depthOption || rt->GetScreenLayout() != screenLayout || rt->GetWidth() != width || rt->GetHeight() != height)
            continue;
        m_Taken.insert(it->texture);
        m_Free.erase(it);
        // The last user may have changed the sampler settings, so they go back to the pool's own
        // values before the texture is handed out.
        rt->GetSettings().Reset();
        rt->GetSettings().m_WrapMode = 1;
        rt->GetSettings().m_Aniso = 0;
        rt->ApplySettings();
        rt->SetPooledHint((flags & kFlagDiscardAndPooledHint) != 0);
        if (flags & kFlagDiscardAndPooledHint)
            RenderTexture::DiscardContents(rt);
        return rt;
    }

    ++m_CreatedCount;
    RenderTexture* rt =
        static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemBaseObject, kCreateObjectDefault));
    if (rt == nullptr)
        return nullptr;
    rt->Reset();
    rt->SetHideFlags(4);
    char name[32];
    std::snprintf(name, sizeof(name), "TempBuffer %d", m_CreatedCount);
    rt->SetName(name);
    rt->SetWidth(width);
    rt->SetHeight(height);
    // The format has to be set before SetSRGBReadWrite, which compares it with the default HDR
    // format.
    rt->SetColorFormat(colorFormat);
    rt->SetDepthFormat(depthFormat);
    rt->SetDimension(dimension);
    rt->SetSRGBReadWrite(sRGB);
    rt->SetAntiAliasing(antiAliasing);
    rt->SetDepthOption(depthOption);
    rt->SetScreenLayout(screenLayout);
    rt->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    m_Taken.insert(rt->GetInstanceID());
    return rt;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* rt)
{
    if (rt == nullptr)
        return;
    auto it = m_Taken.find(rt->GetInstanceID());
    // Catches a second release of the same texture too, which would otherwise put it in m_Free
    // twice and lend it to two users.
    if (it == m_Taken.end())
    {
        ZANTH_LOG_ERROR_FOR(rt->GetInstanceID(), "Attempting to release RenderTexture that were not gotten as a temp buffer");
        return;
    }
    m_Taken.erase(it);
    m_Free.push_back(FreeEntry{m_FrameStamp, rt->GetInstanceID()});
}

void RenderBufferManager::GarbageCollectTempBuffers(int frames)
{
    ++m_FrameStamp;
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        int age = m_FrameStamp - it->frame;
        // With frames = 2, a texture released at stamp 5 has age 1 and 2 at the next two
        // collections and is destroyed at the third, when 8 - 5 = 3. A negative age counts as
        // expired.
        if (age > frames || age < 0)
        {
            if (RenderTexture* rt = Resolve(it->texture))
                Object::DestroyObject(rt);
            it = m_Free.erase(it);
        }
        else
            ++it;
    }
}

void RenderBufferManager::Cleanup()
{
    // Textures still lent out are destroyed as well, so pointers that callers kept are dangling
    // after this.
    for (InstanceID id : m_Taken)
        if (RenderTexture* rt = Resolve(id))
            Object::DestroyObject(rt);
    m_Taken.clear();
    for (const FreeEntry& entry : m_Free)
        if (RenderTexture* rt = Resolve(entry.texture))
            Object::DestroyObject(rt);
    m_Free.clear();
}
