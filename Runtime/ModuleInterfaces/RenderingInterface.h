#pragma once

#include <cstdint>

// What the engine asks of the rendering modules outside the frame's phases: the cameras (window and
// camera rectangles, screenshots, lightmaps of added levels), the project's colour space, the shader
// state, the textures (uploads, the render-texture pool, procedural materials, reloads), the sprites and
// the text layouts. Each module installs its part at start-up; every operation defaults to the neutral
// answer or to doing nothing, so callers never test for null.

class Object;
class AwakeFromLoadQueue;
class Component;

// One entry of a camera's image-effect chain: a component (a script behaviour's OnRenderImage) that
// draws source into destination (render textures; a null destination is the back buffer).
struct ImageFilter
{
    Component* component;
    void (*render)(Component* component, Object* source, Object* destination);
    bool transformsToLDR;
    bool opaque;
};

// What a grab pass needs of the camera being rendered.
struct GrabPassCamera
{
    float pixelWidth = 0.0f; // the camera's pixel rectangle
    float pixelHeight = 0.0f;
    int renderRect[4] = {}; // the render rectangle in whole pixels: x, y, width, height
    float projection[16] = {};
    bool hdr = false;
};

// Cameras, screenshots and lightmaps.
class IRendering
{
public:
    virtual ~IRendering() = default;
    // The window's rectangle in pixels (empty: no window).
    virtual void GetWindowRect(int& x, int& y, int& width, int& height) { x = y = width = height = 0; }
    // The rendering camera's pixel rectangle {x, y, width, height}; false when no camera renders.
    virtual bool GetCurrentCameraPixelRect(int rect[4])
    {
        (void)rect;
        return false;
    }
    // The rendering camera's world-to-camera matrix (raw mesh draws use its view); false: none renders.
    virtual bool GetCurrentCameraView(float outMatrix[16])
    {
        (void)outMatrix;
        return false;
    }
    // The rendering camera as a grab pass needs it; false when none renders (the grab does nothing).
    virtual bool GetGrabPassCamera(GrabPassCamera& out)
    {
        (void)out;
        return false;
    }
    virtual void ClearGrabPassTextures() {}
    // A camera component's image-effect chain gains or loses a behaviour's filter.
    virtual void AddImageFilter(Component* camera, const ImageFilter& filter) { (void)camera, (void)filter; }
    virtual void RemoveImageFilter(Component* camera, const ImageFilter& filter) { (void)camera, (void)filter; }
    // Super-sized screenshots: prepare (texture bias, anisotropy, camera viewports), render the tile in
    // (row, column) of factor x factor with shifted projections (cameras, GUI repaint, overlay
    // canvases), restore.
    virtual void BeginSupersizedCapture(int factor) { (void)factor; }
    virtual void RenderScreenshotTile(int row, int column, int factor) { (void)row, (void)column, (void)factor; }
    virtual void EndSupersizedCapture() {}
    // The lightmaps of an additive level join the current ones (the lighting module owns the lists).
    virtual void MergeLoadedLightmaps(Object* loadedLightmapSettings, AwakeFromLoadQueue& loaded)
    {
        (void)loadedLightmapSettings, (void)loaded;
    }
    // The quality level's level-of-detail settings for the LOD groups: the distance bias and the
    // highest level shown (the cameras own the LOD registry).
    virtual void SetLODBias(float bias) { (void)bias; }
    virtual void SetMaximumLODLevel(int level) { (void)level; }
};

// The project's colour space as the device renders in it (the player settings own it): 0 gamma, 1 linear.
class IColorSpace
{
public:
    virtual ~IColorSpace() = default;
    virtual int GetActiveColorSpace() { return 0; }
};

class IShaders
{
public:
    virtual ~IShaders() = default;
    // After a lost context: every shader is parsed and made again.
    virtual void ReloadShaders() {}
    // The global property sheet and built-in shader state.
    virtual void CreateShaderGlobalState() {}
    virtual void LoadErrorShader() {}
    virtual void CleanupShaders() {}
    // Clears the current target by drawing the clear shader's quad over the viewport (flags: 1 colour,
    // 2 depth, 4 stencil); nothing without the shader system.
    virtual void ClearWithQuad(uint32_t flags, const float color[4]) { (void)flags, (void)color; }
};

class ITextures
{
public:
    virtual ~ITextures() = default;
    // Uploads the textures the loading thread prepared.
    virtual void UploadPreparedTextures() {}
    // The pool of temporary render textures: releases those unused for the given number of frames.
    virtual void GarbageCollectRenderBuffers(int unusedFrames) { (void)unusedFrames; }
    virtual void CreateRenderBufferManager() {}
    // Destroys every pooled render texture.
    virtual void CleanupRenderBuffers() {}
    virtual void ReleaseRenderBufferManager() {}
    // After a lost context: every texture is uploaded again; every render texture is released (it is
    // made again when next used).
    virtual void ReloadTextures() {}
    virtual void ReloadRenderTextures() {}
    // The quality level's texture settings: the anisotropic filtering mode (0 off, 1 per texture,
    // 2 forced on) and the master texture limit (mip levels dropped; the textures are uploaded again
    // when reloadTextures).
    virtual void SetGlobalAnisotropicMode(int mode) { (void)mode; }
    virtual void SetMasterTextureLimit(int limit, bool reloadTextures) { (void)limit, (void)reloadTextures; }
};

// The sprites follow the textures: after a reload of textures their UVs and the procedural materials are
// brought up to date (unload, load as the reload did).
class ISprites
{
public:
    virtual ~ISprites() = default;
    virtual void TexturesReloaded(bool unload, bool load) { (void)unload, (void)load; }
};

// Procedural materials: the step that integrates generated textures (clear drops queued generations, at
// the preload manager's shut-down), the preload's load groups, and the regeneration after a reload of
// textures (unload, load as the reload did).
class IProceduralMaterials
{
public:
    virtual ~IProceduralMaterials() = default;
    virtual void Update(bool clear) { (void)clear; }
    virtual bool IsLoadGroupDone() { return true; }
    virtual void LoadingStarted() {}
    virtual void LoadingEnded() {}
    virtual void TexturesReloaded(bool unload, bool load) { (void)unload, (void)load; }
};

class IText
{
public:
    virtual ~IText() = default;
    virtual void ClearTextLayoutCache() {}
    // Makes the built-in "Arial.ttf" the default font, once the built-in resources exist.
    virtual void LoadDefaultFont() {}
};

// The installed parts, or do-nothing ones; Set with null puts the do-nothing part back.
IRendering& GetIRendering();
void SetIRendering(IRendering* rendering);
IColorSpace& GetIColorSpace();
void SetIColorSpace(IColorSpace* colorSpace);
IShaders& GetIShaders();
void SetIShaders(IShaders* shaders);
IProceduralMaterials& GetIProceduralMaterials();
void SetIProceduralMaterials(IProceduralMaterials* procedural);
ITextures& GetITextures();
void SetITextures(ITextures* textures);
IText& GetIText();
void SetIText(IText* text);
ISprites& GetISprites();
void SetISprites(ISprites* sprites);
