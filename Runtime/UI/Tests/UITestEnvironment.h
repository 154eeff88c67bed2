#pragma once

// The canvas tests: the engine with the canvas module and a script runtime (the bindings resolve through
// the internal-call table), objects made for one test and destroyed after it, and an offscreen target on
// the headless OpenGL ES 3 context for pixels.

#include <vector>

#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Text/TextMeshGenerator.h"

class Canvas;
class CanvasRenderer;
class GameObject;
class Material;
class RectTransform;
class RenderTexture;
class Shader;
class Texture2D;

#include "ScriptApi/EngineObjects.h"

class ScriptBehaviour;

namespace UITests
{
// A behaviour that notes its tag in DimensionLog() when its rect transform's dimensions change.
struct DimensionListener : ZanthEngine::ScriptBehaviour
{
    int32_t m_Tag;
    void OnRectTransformDimensionsChange();
};
std::vector<int>& DimensionLog();
// Static handlers the tests hand to the managed canvas events; each counts its calls.
struct EventCounters
{
    static int32_t willRender;
    static int32_t reapplied;
    static void OnWillRenderCanvases() { ++willRender; }
    static void OnReapplyDrivenProperties(System::Object*) { ++reapplied; }
};
} // namespace UITests

void StartUITests();

class UIWorld
{
public:
    UIWorld();
    ~UIWorld();
    UIWorld(const UIWorld&) = delete;
    UIWorld& operator=(const UIWorld&) = delete;

    // An active game object with a rect transform, under parent when given.
    GameObject& MakeObject(const char* name, GameObject* parent = nullptr);
    RectTransform& Rect(GameObject& gameObject);
    template<class T>
    T& Add(GameObject& gameObject);
    // A root canvas of the mode (overlay by default).
    Canvas& MakeCanvas(const char* name, int mode = 0, GameObject* parent = nullptr);
    // An element with a canvas renderer drawing one quad of the colour over (x, y, w, h) of its canvas.
    CanvasRenderer& MakeQuad(const char* name, GameObject& parent, float x, float y, float w, float h,
                             const ColorRGBA32& color, Material* material);
    // A material of the "UI/Default" shader read from the built-in shaders (named for separate batches).
    Material* UIMaterial(const char* name = "UI test");
    // One white texture for the whole run.
    Texture2D* WhiteTexture();
    void Keep(int instanceID) { m_Objects.push_back(instanceID); }
    ScriptBehaviour& AddDimensionListener(GameObject& gameObject, int tag);

private:
    std::vector<int> m_Objects;
};

// Four vertices of one quad over (x, y, w, h) with the colour, in the generated order.
std::vector<UIVertex> MakeQuadVertices(float x, float y, float w, float h, const ColorRGBA32& color);

// The OpenGL ES device drawing into a width x height render texture with depth and stencil, cleared to
// black; not ready without a device.
class UIPixels
{
public:
    UIPixels(int width, int height);
    ~UIPixels();
    bool Ready() const { return m_Ready; }
    // RGBA of the pixel at (x, y), y from the bottom.
    Pixel At(int x, int y) const;
    // Reads the target back (after drawing).
    void Read();

private:
    int m_Width, m_Height;
    bool m_Ready = false;
    RenderTexture* m_Target = nullptr;
    std::vector<uint8_t> m_Pixels;
};
