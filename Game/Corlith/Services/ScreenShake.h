#pragma once

// ScreenShake jolts the main camera by random offsets that shrink every frame; TextureScale resizes a
// texture in place by nearest-pixel or bilinear sampling, its rows split over the processors.

#include <cstdint>
#include <vector>

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Vectors.h"

namespace ZanthEngine
{
struct Texture2D;
}

namespace Corlith
{
struct ScreenShake : ZanthEngine::ScriptBehaviour
{
    static ScreenShake* singleton;
    float shake;
    float shakeDecay;
    ZanthEngine::Vector2 currentShake;

    void Ctor() { shakeDecay = 1.1f; }
    void Start();
    void Update();
    // A new shake replaces one in progress; nothing without a shaker in the scene.
    static void Shake(float amount, float decay);

    ZANTH_MANAGED_CLASS(ScreenShake);
};

struct TextureScale
{
    static void Point(ZanthEngine::Texture2D* texture, int32_t newWidth, int32_t newHeight);
    static void Bilinear(ZanthEngine::Texture2D* texture, int32_t newWidth, int32_t newHeight);
    // False (logged, the texture unchanged) for a size it cannot scale to or from: no pixels, or a
    // single row or column to sample bilinearly.
    static bool ThreadedScale(ZanthEngine::Texture2D* texture, int32_t newWidth, int32_t newHeight, bool useBilinear);
    static ZanthEngine::Color ColorLerpUnclamped(ZanthEngine::Color c1, ZanthEngine::Color c2, float t);
    // The scaling itself, on plain pixel rows (bottom row first), over `threads` threads at most.
    static std::vector<ZanthEngine::Color> Scale(const std::vector<ZanthEngine::Color>& source, int32_t width,
                                                 int32_t height, int32_t newWidth, int32_t newHeight, bool bilinear,
                                                 int32_t threads);
};

void RegisterShakeClasses(Script::Image* image);
} // namespace Corlith
