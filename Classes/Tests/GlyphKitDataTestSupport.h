#pragma once

// What the kit's tests over the data builder's font share: the data built once for the suite into a
// temporary folder, its objects loaded by local id, the headless OpenGL ES 3 device current for each
// test, and, at the suite's end, every object the suite loaded from the built file destroyed again.

#include <memory>
#include <string>
#include <vector>

#include "Classes/Tests/RenderingApiTestSupport.h"
#include "Runtime/ObjectModel/PPtr.h"

class GfxDeviceGLES30;
class RenderTexture;
class TemporaryFolder;

namespace GlyphKit
{
struct GlyphTextFont;
}

namespace GlyphKitTesting
{
class BuiltFontTest : public RenderingApiTesting::RenderingApiTest
{
protected:
    BuiltFontTest();
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // An object of the built "sharedassets0.assets", loaded on first use.
    template<class T>
    T* Load(int32_t localID)
    {
        return ObjectCast<T>(LoadObject(localID));
    }
    static Object* LoadObject(int32_t localID);
    // The built distance-field font's managed asset.
    GlyphKit::GlyphTextFont* LoadFont();
    // A material on the built canvases' default shader ("UI/Default", which writes and tests the
    // stencil the UI masks use); the test's end destroys it.
    Object* NewUIMaterial();
    // A delayed-call manager for the test (the player's engine here has none), so that what scripts
    // destroy later can be destroyed; the test's end runs the pending destructions.
    void UseDelayedCalls();
    // A path in the built data folder.
    static std::string DataPath(const char* name);

    // Null without a headless context.
    GfxDeviceGLES30* device = nullptr;
    // A width x height target with depth and stencil, cleared black and made active (null without a
    // context); read back into pixels. The test's end destroys it.
    RenderTexture* MakeTarget(int width, int height);
    void ReadTarget();
    // The overlay canvases, drawn into the active target.
    static void RenderOverlayCanvases();
    // The canvases' rect transforms brought up to the window, as each frame starts.
    static void UpdateCanvasRects();
    // The vertices a canvas renderer (engine object) holds.
    static int CanvasVertexCount(Object* canvasRenderer);
    // A canvas (engine object) drawn over the screen.
    static void MakeOverlayCanvas(Object* canvas);
    struct Rgba
    {
        int r, g, b, a;
    };
    Rgba At(int x, int y) const;
    int targetWidth = 0, targetHeight = 0;
    void TearDown() override;

private:
    RenderTexture* m_target = nullptr;
    Object* m_delayedCalls = nullptr;
    std::vector<uint8_t> m_pixels;
    static std::unique_ptr<TemporaryFolder> s_folder;
    static bool s_built;
    static bool s_ownManager;
    static std::string s_output;
};
} // namespace GlyphKitTesting
