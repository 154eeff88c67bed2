/*
 * Runs a camera's post-processing filters in two stages and provides the full-screen blit used for
 * copying. RenderImageFilters is the way in: it grabs the back buffer if the camera drew straight
 * into it, sets the viewport and calls Render. Prepare has to run earlier, since it takes the two
 * textures the stages share. The opaque stage reads the first texture and may leave its result in
 * the second; the final stage reads whichever holds the image, writes the target and returns both
 * to the pool. Blit replaces the device matrices while it draws and restores them afterwards.
 */
#include "Runtime/Camera/ImageFilters.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Pixels/TextureFormat.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureCaps.h"

namespace
{
PPtr<Material> gBlitCopyMaterial;

Material* BlitCopyMaterial()
{
    if (Material* material = gBlitCopyMaterial)
        return material;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        shader = mapper->FindShader(EngineString("Hidden/BlitCopy"));
    // Reached when there is no script mapper or it does not know the name. If this fails too,
    // nothing is cached and the next call searches again.
    if (shader == nullptr)
        shader = ObjectCast<Shader>(GetBuiltinResourceTable().GetResource(Shader::kClassID, "Internal-BlitCopy.shader"));
    if (shader == nullptr)
        return nullptr;
    // Kept for the run, never saved.
    Material* material = Material::CreateMaterial(*shader, 13);
    gBlitCopyMaterial = material;
    return material;
}

int MainTexID()
{
    static FastPropertyName name;
    // A negative index means the name has not been looked up yet, so the string lookup is needed
    // just once.
    return name.GetIndex() >= 0 ? name.GetIndex() : name.Init("_MainTex");
}

int ComponentIndex(const Component* component)
{
    const GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    // A missing or detached component gives -1, which sorts it ahead of attached ones in
    // AddImageFilter.
    return gameObject != nullptr ? gameObject->GetComponentIndex(component) : -1;
}

bool IsHDRTexture(const RenderTexture* texture)
{
    // Where the device's HDR and ordinary default formats are the same, this is false, and Render
    // then has no reason to drop the texture early.
    return texture != nullptr && texture->GetColorFormat() == int(GetGfxDevice().GetDefaultHDRRTFormat()) &&
           texture->GetColorFormat() != int(GetGfxDevice().GetDefaultRTFormat());
}

// Makes destination the active target with the discard hints of a surface about to be overwritten. The
// back buffer is never discarded: other cameras and the GUI share it outside this camera's rect.
void ActivateForOverwrite(RenderTexture* destination, RenderTexture* source)
{
    RenderTexture::SetActive(destination);
    if (destination == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle color = destination->GetColorSurface();
    if (color != nullptr)
        device.DiscardContents(color);
    RenderSurfaceHandle depth = destination->GetDepthSurface();
    // A depth surface shared with the source still holds the scene's depth, which discarding would
    // lose.
    const bool sourceDepth = source != nullptr && depth == source->GetDepthSurface();
    if (depth != nullptr && depth != device.GetBackBufferDepthSurface() && !sourceDepth)
        device.DiscardContents(depth);
}
} // namespace

bool CanUseImageFilters()
{
    const TextureCaps& caps = GetTextureCaps();
    return HasGfxDevice() && caps.hasRenderToTexture && caps.hasNPOTRenderTextures;
}

ImageFilters::ImageFilters() : m_Opaque(kMemRenderer), m_Final(kMemRenderer) {}

ImageFilters::~ImageFilters() { ReleaseTextures(); }

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    DynamicArray<ImageFilter>& list = filter.opaque ? m_Opaque : m_Final;
    const int index = ComponentIndex(filter.component);
    size_t at = 0;
    // Searches from the back and falls through to position 0 if no entry qualifies. With component
    // indices 1, 3, 3 in the list, a new 3 goes to position 3, a 2 to position 1 and a 0 to the
    // front.
    for (size_t i = list.size(); i-- > 0;)
        if (ComponentIndex(list[i].component) <= index)
        {
            at = i + 1;
            break;
        }
    list.insert(list.begin() + at, filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    for (DynamicArray<ImageFilter>* list : {&m_Opaque, &m_Final})
        for (size_t i = list->size(); i-- > 0;)
            if ((*list)[i].component == filter.component && (*list)[i].render == filter.render)
                list->erase(list->begin() + i);
}

RenderTexture* ImageFilters::GetTemporaryTexture(bool depth, bool hdr, int antiAliasing)
{
    const int readWrite = IsActiveColorSpaceLinear() && !hdr ? 2 : 1;
    RenderTexture* texture =
        GetRenderBufferManager().GetTempBuffer(-1, -1, depth ? kDepthFormat24Stencil : kDepthFormatNone,
                                               hdr ? kRTFormatDefaultHDR : kRTFormatDefault, 0, readWrite, antiAliasing);
    if (texture != nullptr)
        RenderTexture::CorrectVerticalTexelSize(texture, true);
    return texture;
}

void ImageFilters::ReleaseTemporary(RenderTexture* texture)
{
    // The destructor also comes through here, possibly after the buffer manager has gone; the
    // pointer is then simply dropped.
    if (texture != nullptr && HasRenderBufferManager())
        GetRenderBufferManager().ReleaseTempBuffer(texture);
}

void ImageFilters::Prepare(bool needsTexture, bool hdr, int antiAliasing)
{
    if (!HasImageFilters() && !needsTexture)
        return;
    if (!CanUseImageFilters())
    {
        ZANTH_LOG_ERROR_ONCE("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        return;
    }
    // Returns textures left from an earlier call, so preparing twice without a final stage does
    // not leak them.
    ReleaseTextures();
    m_First = GetTemporaryTexture(true, hdr, antiAliasing);
    bool opaqueToLDR = false;
    for (const ImageFilter& filter : m_Opaque)
        opaqueToLDR |= filter.transformsToLDR;
    // One converting filter is enough to make the opaque stage's result LDR, so its texture need
    // not be HDR. It has no depth of its own; the first texture carries the scene's.
    m_Second = GetTemporaryTexture(false, hdr && !opaqueToLDR, antiAliasing);
}

RenderTexture* ImageFilters::GetStageTexture(bool needsTexture, bool direct) const
{
    // The opaque stage writes the second texture only when it has filters; otherwise the image is
    // still in the first.
    const bool second = !m_Opaque.empty() && (!m_Final.empty() || needsTexture) && (needsTexture || !direct);
    return second ? m_Second : m_First;
}

void ImageFilters::ReleaseTextures()
{
    // Keeps GetCurrentTarget from returning a texture that has gone back to the pool.
    if (m_CurrentTarget == m_Second || m_CurrentTarget == m_First)
        m_CurrentTarget = nullptr;
    ReleaseTemporary(m_First);
    ReleaseTemporary(m_Second);
    m_First = m_Second = nullptr;
}

// Binding a target resets the viewport to the whole of it; a camera covering part of the screen keeps
// its own rect, and the blit that follows draws into the target as bound.
void ImageFilters::ActivateTarget(RenderTexture* target, RenderTexture* source)
{
    ActivateForOverwrite(target, source);
    // An empty rectangle, the initial value, leaves the viewport covering the whole target.
    if (m_TargetViewport.width > 0 && m_TargetViewport.height > 0)
        GetGfxDevice().SetViewport(m_TargetViewport.x, m_TargetViewport.y, m_TargetViewport.width, m_TargetViewport.height);
}

namespace
{
// Draws one filter; while it draws, binding the stage's destination keeps the scene's depth.
void RunFilter(const ImageFilter& filter, RenderTexture* source, RenderTexture* into, RenderTexture* destination,
               RenderTexture* stageSource)
{
    // The scene's depth can stand in only for a target of equal size. A null destination, the back
    // buffer, gets no substitute.
    const bool sameSize = destination != nullptr && stageSource != nullptr &&
                          destination->GetWidth() == stageSource->GetWidth() &&
                          destination->GetHeight() == stageSource->GetHeight();
    RenderTexture::SetDepthSubstitute(sameSize ? destination : nullptr,
                                      sameSize ? stageSource->GetDepthSurface() : nullptr);
    if (filter.render != nullptr)
        filter.render(filter.component, source, into);
    // Cleared after each filter so that later bindings of the destination do not pick up the
    // scene's depth.
    RenderTexture::SetDepthSubstitute(nullptr, nullptr);
}
} // namespace

// The camera's picture into the target unfiltered: the device's pixel copy when it fills the whole target
// with the same pixels the copy material would draw, else that draw.
bool ImageFilters::CopyWhole(RenderTexture* source, RenderTexture* target)
{
    GfxDevice& device = GetGfxDevice();
    const RectInt& v = m_TargetViewport;
    // The pixel copy neither scales, clips nor flips, so it is used just when the draw would not
    // either. A 1280x720 source needs the viewport 0, 0, 1280, 720; a 640-wide viewport, an
    // enabled scissor or a negative texel height goes to BlitCopy.
    const bool whole = v.x == 0 && v.y == 0 && v.width == source->GetWidth() && v.height == source->GetHeight();
    if (whole && !device.IsScissorEnabled() && source->GetTexelSizeY() >= 0.0f &&
        device.CopyColorSurfaceIntoTarget(source->GetColorSurface(), 0, 0))
        return true;
    return BlitCopy(source, target);
}

void ImageFilters::Render(RenderTexture* target, bool needsTexture, bool opaqueStage, bool direct, bool hdr)
{
    if (!CanUseImageFilters())
        return;
    // Stays as the reported target if this stage turns out to write nothing.
    m_CurrentTarget = RenderTexture::GetActive();
    const DynamicArray<ImageFilter>& list = opaqueStage ? m_Opaque : m_Final;
    RenderTexture* source;
    RenderTexture* destination;
    if (opaqueStage)
    {
        source = m_First;
        // The image stays in a texture when final filters or the camera will read it later;
        // otherwise the opaque stage writes straight to the target.
        destination = (!direct && !m_Final.empty()) || needsTexture ? m_Second : target;
    }
    else
    {
        source = GetStageTexture(needsTexture, direct);
        destination = target;
    }
    // Remembered because source moves along the chain, while the depth substitute must keep coming
    // from the stage's input.
    RenderTexture* const stageSource = source;

    // Pool textures taken by this stage; the first and second texture are released at the final stage.
    RenderTexture* taken[4] = {};
    int takenCount = 0;
    RenderTexture* temporary = nullptr;
    bool hdrOn = hdr;
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i)
    {
        // The filter may change the camera's list; work on a copy of the entry.
        const ImageFilter filter = list[i];
        RenderTexture* into = destination;
        bool switchedToLDR = false;
        if (i + 1 < count)
        {
            // Taken only when a filter has another after it, so a single filter needs no extra
            // texture. Three filters share one, A: first to A, A back to first, then first to the
            // destination.
            if (temporary == nullptr && takenCount < 4)
                temporary = taken[takenCount++] = GetTemporaryTexture(false, hdrOn, 1);
            if (filter.transformsToLDR && hdrOn && takenCount < 4)
            {
                // The intermediate on hand is HDR, but from this filter on the image is LDR, so it
                // is swapped for an LDR one. If it was the first or second texture, that member
                // takes over the replacement, which ReleaseTextures then returns.
                RenderTexture* ldr = taken[takenCount++] = GetTemporaryTexture(false, false, 1);
                if (temporary == m_First)
                    m_First = ldr;
                else if (temporary == m_Second)
                    m_Second = ldr;
                ReleaseTemporary(temporary);
                // Empties the slot so that the clean-up at the end does not release the same
                // texture twice.
                for (int k = 0; k < takenCount; ++k)
                    if (taken[k] == temporary)
                        taken[k] = nullptr;
                temporary = ldr;
                hdrOn = false;
                switchedToLDR = true;
            }
            into = temporary;
        }
        else if (filter.transformsToLDR && hdrOn)
        {
            // The last filter writes the given destination whatever its format; the flag just lets
            // the HDR source be released below.
            hdrOn = false;
            switchedToLDR = true;
        }

        // The camera's viewport applies to the real target alone; intermediate textures are drawn
        // over their whole area.
        if (into == target)
            ActivateTarget(into, source);
        else
            ActivateForOverwrite(into, source);
        RunFilter(filter, source, into, destination, stageSource);

        RenderTexture* next = source;
        // After the switch, an HDR source is of no more use as an intermediate. Its owner, whether
        // member or slot, is cleared along with it, and the null next makes a following filter
        // that needs an intermediate take a new LDR texture.
        if (hdr && switchedToLDR && IsHDRTexture(source))
        {
            if (source == m_First)
                m_First = nullptr;
            else if (source == m_Second)
                m_Second = nullptr;
            ReleaseTemporary(source);
            for (int k = 0; k < takenCount; ++k)
                if (taken[k] == source)
                    taken[k] = nullptr;
            next = nullptr;
        }
        else
            RenderTexture::CorrectVerticalTexelSize(source, true);
        // The output becomes the next input, and the old input becomes the next scratch texture.
        source = into;
        temporary = next;
    }

    bool copied = false;
    // With no final filter to carry it over, the image would otherwise stay in the stage texture
    // and not reach the target.
    if (!opaqueStage && needsTexture && count == 0 && stageSource != nullptr)
    {
        ActivateTarget(target, stageSource);
        copied = CopyWhole(stageSource, target);
    }
    if (count > 0 || copied)
        m_CurrentTarget = destination;

    // Replacements adopted as the first or second texture are skipped, because ReleaseTextures
    // returns those.
    for (int k = 0; k < takenCount; ++k)
        if (taken[k] != nullptr && taken[k] != m_First && taken[k] != m_Second)
            ReleaseTemporary(taken[k]);
    // The opaque stage keeps both textures, as the final stage still reads one of them.
    if (!opaqueStage)
        ReleaseTextures();
    // Blit may have turned sRGB writing on for its destination; this stops it from carrying over
    // into later drawing.
    GetGfxDevice().SetSRGBWrite(false);
}

void ReleaseBlitCopyMaterial()
{
    if (Material* material = gBlitCopyMaterial)
        Object::DestroyObject(material);
    gBlitCopyMaterial = PPtr<Material>();
}

void DrawFullScreenQuad(bool flipped, float u, float v)
{
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(1, 1, 1, 1);
    // Flipping swaps the two v values: with an extent of 0.75, the bottom edge samples 0.75 and
    // the top edge 0. The corners span 0 to 1, so the caller must have set a matching projection,
    // as Blit does.
    device.ImmediateTexCoordAll(0, flipped ? v : 0, 0);
    device.ImmediateVertex(0, 0, 0.1f);
    device.ImmediateTexCoordAll(0, flipped ? 0 : v, 0);
    device.ImmediateVertex(0, 1, 0.1f);
    device.ImmediateTexCoordAll(u, flipped ? 0 : v, 0);
    device.ImmediateVertex(1, 1, 0.1f);
    device.ImmediateTexCoordAll(u, flipped ? v : 0, 0);
    device.ImmediateVertex(1, 0, 0.1f);
    device.ImmediateEnd();
}

bool Blit(Texture* source, RenderTexture* destination, Material* material, int pass, bool setTarget)
{
    if (material == nullptr || !HasGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    // A blit requested outside a frame opens one for itself and closes it at the end; inside a
    // frame it leaves the caller's alone.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();

    // Read to decide how to bind, but not bound again afterwards: a destination made active here
    // is still active on return.
    RenderTexture* previous = RenderTexture::GetActive();
    const bool antiAliased = previous != nullptr && previous->GetAntiAliasing() > 1;
    // A destination already bound keeps the viewport its caller set (flag 1).
    const bool bound = destination == previous &&
                       (destination != nullptr || device.GetActiveRenderColorSurface(0) == device.GetBackBufferColorSurface());
    if (setTarget || antiAliased)
    {
        RenderTexture::SetActive(destination, 0, -1, (antiAliased ? 2u : 0u) | (bound ? 1u : 0u));
        RenderTexture::SetSRGBWrite(destination);
    }

    bool flipped = false;
    float u = 1.0f, v = 1.0f;
    if (source != nullptr)
    {
        if (material->GetProperties() == nullptr)
            material->BuildProperties();
        // A material without this property still draws; it just does not receive the source.
        if (material->HasProperty(MainTexID()))
            material->SetTexture(MainTexID(), source);
        flipped = source->GetTexelSizeY() < 0.0f;
        // A texture whose data fills only part of its device texture samples that part.
        if (source->GetGLWidth() > 0 && source->GetGLHeight() > 0 &&
            (source->GetGLWidth() != source->GetWidth() || source->GetGLHeight() != source->GetHeight()))
        {
            // For an image 1000 wide in a device texture 1024 wide, u is 1000 / 1024, about 0.977,
            // which keeps the unused border out of the picture.
            u = float(source->GetWidth()) / float(source->GetGLWidth());
            v = float(source->GetHeight()) / float(source->GetGLHeight());
        }
    }

    float world[16], view[16], projection[16];
    for (int i = 0; i < 16; ++i)
    {
        world[i] = device.GetWorldMatrix()[i];
        view[i] = device.GetViewMatrix()[i];
        projection[i] = device.GetProjectionMatrix()[i];
    }
    Matrix4x4f identity, ortho;
    identity.SetIdentity();
    // Maps the unit square onto the whole viewport; the quad's depth of 0.1 lies inside the -1 to
    // 100 range.
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    device.SetProjectionMatrix(ortho.GetPtr());
    device.SetViewMatrix(identity.GetPtr());
    device.SetWorldMatrix(identity.GetPtr());

    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    const int passCount = material->GetPassCount();
    bool drawn = false;
    if (pass != -1)
    {
        // A bad pass number is logged without returning, so the matrices and the frame are still
        // restored below.
        if (pass < 0 || pass >= passCount)
            ZANTH_LOG_ERROR("Invalid pass number for Graphics.Blit");
        else if (material->SetPass(pass, subShader) != nullptr)
        {
            DrawFullScreenQuad(flipped, u, v);
            drawn = true;
        }
    }
    else
        for (int i = 0; i < passCount; ++i)
            if (material->SetPass(i, subShader) != nullptr)
            {
                DrawFullScreenQuad(flipped, u, v);
                drawn = true;
            }

    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    if (beganFrame)
        device.EndFrame();
    return drawn;
}

bool BlitCopy(Texture* source, RenderTexture* destination)
{
    // The material is looked up only if there is something to copy.
    Material* material = source != nullptr ? BlitCopyMaterial() : nullptr;
    return material != nullptr && Blit(source, destination, material, -1, true);
}

void RenderImageFilters(RenderLoop& loop, RenderTexture* target, bool opaqueStage)
{
    Camera& camera = *loop.camera;
    ImageFilters& filters = loop.imageFilters;
    const bool needsTexture = camera.NeedsImageEffectTexture();
    const bool direct = filters.HasImageFilters() && camera.DrawsToBackBufferDirectly(needsTexture);
    if (direct)
    {
        // The grab must land in the texture Render is about to read: the first for the opaque
        // stage, and for the final stage whatever GetStageTexture names. An opaque stage without
        // filters needs no grab.
        RenderTexture* grab = opaqueStage ? (filters.GetOpaqueFilters().empty() ? nullptr : filters.GetFirstTexture())
                                          : filters.GetStageTexture(needsTexture, true);
        if (grab != nullptr)
        {
            RectInt rect = RectfToRectInt(camera.GetCameraRect(false));
            // Limits the grab to the texture's size, so a rectangle 1920 wide is cut to 1280 for a
            // texture of that width.
            rect.width = std::min(rect.width, grab->GetWidth());
            rect.height = std::min(rect.height, grab->GetHeight());
            RenderTexture::GrabPixels(grab, rect.x, rect.y, rect.width, rect.height);
            RenderTexture::CorrectVerticalTexelSize(grab, true);
        }
    }
    RectInt viewport = target == nullptr ? GetRenderManager().GetCurrentViewport() : RectfToRectInt(camera.GetCameraRect(true));
    if (target == nullptr)
        FlipScreenRectIfNeeded(viewport);
    // Has to precede Render, which reads it when binding the target and when choosing between the
    // pixel copy and the draw.
    filters.SetTargetViewport(viewport);
    filters.Render(target, needsTexture, opaqueStage, direct, camera.GetUsingHDR());
    // What the camera draws next must go on top of the filtered image, wherever the stage left it.
    // A camera drawing directly stays on the back buffer.
    if (opaqueStage && !direct)
        camera.SetCurrentRenderTarget(filters.GetStageTexture(needsTexture, false));
}
