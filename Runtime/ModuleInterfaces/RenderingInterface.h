#pragma once

// What the player asks of the rendering modules outside the frame's phases: the cameras (window,
// screenshots, lightmaps of added levels), the shader state, the textures (uploads, the render-texture
// pool, procedural materials), and the text layouts. Each module installs its part at
// start-up; every operation defaults to doing nothing, so callers never test for null.

class Object;
class AwakeFromLoadQueue;

// Cameras, screenshots and lightmaps.
class IRendering
{
public:
    virtual ~IRendering() = default;
    // The window's rectangle in pixels (empty: no window).
    virtual void GetWindowRect(int& x, int& y, int& width, int& height) { x = y = width = height = 0; }
    virtual void ClearGrabPassTextures() {}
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
};

class IShaders
{
public:
    virtual ~IShaders() = default;
    // The global property sheet and built-in shader state.
    virtual void CreateShaderGlobalState() {}
    virtual void LoadErrorShader() {}
    virtual void CleanupShaders() {}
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
    virtual void ProceduralMaterialUpdate(bool force) { (void)force; }
    virtual void ProceduralMaterialLoadingStarted() {}
    virtual void ProceduralMaterialLoadingEnded() {}
};

// What a cached text layout is asked for: the text (UTF-16 units), the font's instance id (0 for the
// built-in "Arial.ttf"), anchor 0..8 (9: any), line alignment 0..2 (3: from the anchor), wrap width (0 or
// less: none), tab size, line spacing, rich text, whole-pixel positions, colour RGBA, size and style.
struct TextLayoutRequest
{
    const char16_t* text = nullptr;
    int length = 0;
    int fontID = 0;
    int anchor = 0;
    int alignment = 0;
    float wrapWidth = 0;
    float tabSize = 16;
    float lineSpacing = 1;
    bool richText = true;
    bool pixelCorrect = true;
    unsigned char color[4] = {255, 255, 255, 255};
    int fontSize = 0;
    int fontStyle = 0;
};

// One entry of the text module's layout cache, kept by the cache.
class TextLayout;

class IText
{
public:
    virtual ~IText() = default;
    virtual void ClearTextLayoutCache() {}
    // Makes the built-in "Arial.ttf" the default font, once the built-in resources exist.
    virtual void LoadDefaultFont() {}
    // The cached layout of the request; null without a text module.
    virtual const TextLayout* GetTextLayout(const TextLayoutRequest& request) { (void)request; return nullptr; }
    // Width and height of the laid-out text.
    virtual void GetTextLayoutSize(const TextLayout* layout, float size[2]) { (void)layout; size[0] = size[1] = 0; }
    // Where the layout's origin goes in the rectangle (x, y, width, height), and where the cursor before
    // the character index sits.
    virtual void GetTextLayoutAlignmentOffset(const TextLayout* layout, const float rect[4], float offset[2])
    {
        (void)layout, (void)rect;
        offset[0] = offset[1] = 0;
    }
    virtual void GetTextLayoutCursorPosition(const TextLayout* layout, const float rect[4], int index, float position[2])
    {
        (void)layout, (void)rect, (void)index;
        position[0] = position[1] = 0;
    }
    // The instance id of the texture the layout's glyphs sample (0 for none).
    virtual int GetTextLayoutTexture(const TextLayout* layout) { (void)layout; return 0; }
    // Draws the layout's mesh with the pass already set, and marks it used this frame.
    virtual void RenderTextLayout(const TextLayout* layout) { (void)layout; }
    // The line height of the font (0: the built-in one) at a size (0: its own).
    virtual float GetFontLineHeight(int fontID, int fontSize) { (void)fontID, (void)fontSize; return 0; }
};

// The installed parts, or do-nothing ones; Set with null puts the do-nothing part back.
IRendering& GetIRendering();
void SetIRendering(IRendering* rendering);
IShaders& GetIShaders();
void SetIShaders(IShaders* shaders);
ITextures& GetITextures();
void SetITextures(ITextures* textures);
IText& GetIText();
void SetIText(IText* text);
