#pragma once

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"

// A camera's post-processing chain: the filters of the opaque stage (after the opaque objects and the
// sky) and of the final stage (after everything), each stage passing its image through pool textures
// into its destination. Also the blit every filter and the deferred path copy with.

class Material;
class RenderTexture;
class Texture;

class ImageFilters
{
public:
    ImageFilters();
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Into its stage's list after the last filter whose component stands at or before its own on the
    // game object (filters of one component keep the order they came in).
    void AddImageFilter(const ImageFilter& filter);
    // Every entry of either list with the filter's component and function.
    void RemoveImageFilter(const ImageFilter& filter);
    bool HasImageFilters() const { return !m_Opaque.empty() || !m_Final.empty(); }
    const DynamicArray<ImageFilter>& GetOpaqueFilters() const { return m_Opaque; }
    const DynamicArray<ImageFilter>& GetFinalFilters() const { return m_Final; }

    // Takes the camera's texture (with depth) and the opaque stage's result texture from the pool, when
    // filters run or a texture is needed; logs once when the device cannot.
    void Prepare(bool needsTexture, bool hdr, int antiAliasing);
    RenderTexture* GetFirstTexture() const { return m_First; }
    RenderTexture* GetSecondTexture() const { return m_Second; }
    RenderTexture* GetCurrentTarget() const { return m_CurrentTarget; }
    // Where the camera's image stands once the opaque stage is done.
    RenderTexture* GetStageTexture(bool needsTexture, bool direct) const;
    // Runs one stage into target (null: the back buffer). direct: the camera drew into the back buffer
    // and its image was grabbed into the stage texture.
    void Render(RenderTexture* target, bool needsTexture, bool opaqueStage, bool direct, bool hdr);
    // The device viewport of the camera on its target: what a stage writing the target draws within.
    void SetTargetViewport(const RectInt& viewport) { m_TargetViewport = viewport; }
    // Gives the first and second texture back (the end of the final stage does; a camera whose final
    // stage did not run calls it after rendering).
    void ReleaseTextures();

private:
    RenderTexture* GetTemporaryTexture(bool depth, bool hdr, int antiAliasing);
    void ReleaseTemporary(RenderTexture* texture);
    void ActivateTarget(RenderTexture* target, RenderTexture* source);
    bool CopyWhole(RenderTexture* source, RenderTexture* target);

    DynamicArray<ImageFilter> m_Opaque;
    DynamicArray<ImageFilter> m_Final;
    RenderTexture* m_First = nullptr;
    RenderTexture* m_Second = nullptr;
    RenderTexture* m_CurrentTarget = nullptr;
    RectInt m_TargetViewport{0, 0, 0, 0};
};

// Whether this device can run image filters at all (render textures of any size).
bool CanUseImageFilters();

// Draws source through the material into destination (null: the back buffer): every pass for pass -1,
// else that one ("Invalid pass number for Graphics.Blit" beyond the material's passes). setTarget makes
// destination active first (a multisampled active target always is). False when nothing was drawn.
bool Blit(Texture* source, RenderTexture* destination, Material* material, int pass, bool setTarget);
// Copies source over the destination with the built-in "Hidden/BlitCopy" (found by name through the
// script mapper, else the built-in resources). False when there is no source or no copy shader.
bool BlitCopy(Texture* source, RenderTexture* destination);
// Destroys the copy material (the next copy makes it again), for a caller that replaces the shader.
void ReleaseBlitCopyMaterial();
// The unit square at depth 0.1 with white vertices; u and v are the texture's used extent, flipped
// samples it upside down.
void DrawFullScreenQuad(bool flipped, float uExtent, float vExtent);
