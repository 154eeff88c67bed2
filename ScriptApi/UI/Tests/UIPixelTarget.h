#pragma once

// Pixels of the UI tests: the OpenGL ES device of the headless context drawing the overlay canvases into
// an offscreen target, and the UI shaders installed where the canvases look up their default materials.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"

class GfxDevice;
class RenderTexture;
namespace ZanthEngine
{
struct Font;
}

namespace UITests
{
// The OpenGL ES device of the headless context, made current once for the whole run (the engine draws
// through one device, as a player does); null without one.
GfxDevice* TestDevice();
// The script mapper with "UI/Default" and "UI/Default Font" read from the built-in shader sources; the
// per-test worlds empty the manager context, so each test that draws installs it again.
void InstallUIShaders();
// DejaVu Sans as a dynamic font of size 16 with a material showing its glyph texture; one for the run,
// null when the font file is missing.
ZanthEngine::Font* DejaVuFont();

class UIPixelTarget
{
public:
    UIPixelTarget(int width, int height);
    ~UIPixelTarget();
    UIPixelTarget(const UIPixelTarget&) = delete;
    UIPixelTarget& operator=(const UIPixelTarget&) = delete;
    // False without an OpenGL ES device (logged).
    bool Ready() const { return m_Ready; }
    // Clears to black, runs the canvases' frame update, draws the overlay canvases and reads them back.
    void Render();
    // RGBA at (x, y), y from the bottom.
    Pixel At(int x, int y) const;
    // Pixels in the rectangle [x0, x1) x [y0, y1) for which the test holds.
    template<class F>
    int Count(int x0, int y0, int x1, int y1, F test) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(At(x, y)) ? 1 : 0;
        return n;
    }

private:
    int m_Width, m_Height;
    bool m_Ready = false;
    RenderTexture* m_Target = nullptr;
    std::vector<uint8_t> m_Pixels;
};
} // namespace UITests
