/*
 * Shakes the main camera and resizes textures, two jobs that share no state. Shake stores a
 * strength and a decay in the scene's shaker, and its Update then moves the camera each frame
 * until the strength has run down. For textures, Point and Bilinear both go to ThreadedScale,
 * which checks the sizes, copies the pixels out, has Scale compute the new ones on several threads
 * and writes them back. Engine objects are touched only in ThreadedScale, on the calling thread;
 * the workers see plain vectors.
 */
#include "Game/Corlith/Services/ScreenShake.h"

#include <cmath>
#include <thread>

#include "Platform/ScriptRuntime/Array.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

ScreenShake* ScreenShake::singleton = nullptr;

namespace
{
// Below this strength the shake counts as over. Starting from 1 with a decay of 1.1, it is reached
// after 49 updates.
constexpr float kShakeEnd = 0.01f;

void MoveCamera(float x, float y)
{
    if (ZE::Camera* camera = ZE::Camera::get_main())
        camera->get_transform()->Translate(ZE::Vector3(x, y, 0), ZE::kSpaceSelf);
}
} // namespace

void ScreenShake::Start() { singleton = this; }

void ScreenShake::Update()
{
    // Written as a negated comparison so that a NaN strength also stops here.
    if (!(shake > kShakeEnd))
        return;
    // The previous offset is taken back before a new one is drawn, so the offsets do not add up
    // and carry the camera away.
    MoveCamera(-currentShake.x, -currentShake.y);
    currentShake.x = ZE::Random::Range(-shake, shake);
    currentShake.y = ZE::Random::Range(-shake, shake);
    MoveCamera(currentShake.x, currentShake.y);
    // The division is made per update, not per second, so a shake lasts a number of frames. The
    // decay must be above 1 for the strength to fall.
    shake /= shakeDecay;
    if (shake <= kShakeEnd)
    {
        // The last offset is removed as well, which leaves the camera where it was before the
        // shake.
        MoveCamera(-currentShake.x, -currentShake.y);
        currentShake = ZE::Vector2(0, 0);
    }
}

void ScreenShake::Shake(float amount, float decay)
{
    // The static pointer can outlive the scene whose shaker it names, hence the second check.
    if (singleton == nullptr || !ZE::Object::op_Implicit(singleton))
    {
        ZANTH_LOG_WARNING("The scene has no screen shake.");
        return;
    }
    // currentShake is left alone: it is the offset the camera still carries from a shake in
    // progress, and Update needs it to take that offset back.
    singleton->shake = amount;
    singleton->shakeDecay = decay;
}

// No clamping is needed for Scale, which passes only the fractional part of a position as t.
ZE::Color TextureScale::ColorLerpUnclamped(ZE::Color c1, ZE::Color c2, float t)
{
    return ZE::Color(c1.r + (c2.r - c1.r) * t, c1.g + (c2.g - c1.g) * t, c1.b + (c2.b - c1.b) * t,
                     c1.a + (c2.a - c1.a) * t);
}

std::vector<ZE::Color> TextureScale::Scale(const std::vector<ZE::Color>& tex, int32_t w, int32_t h, int32_t w2,
                                           int32_t h2, bool bilinear, int32_t threads)
{
    std::vector<ZE::Color> out(std::size_t(w2) * std::size_t(h2));
    // Bilinear sampling spreads the new pixels over w - 1 steps, so that the neighbour at xFloor +
    // 1 still exists. From 4 to 8 columns the ratio is 3/8: column 7 falls on 2.625 and blends
    // columns 2 and 3. Nearest sampling uses 4/8 there, and column 7 reads column 3.
    const float ratioX = bilinear ? 1.0f / (float(w2) / float(w - 1)) : float(w) / float(w2);
    const float ratioY = bilinear ? 1.0f / (float(h2) / float(h - 1)) : float(h) / float(h2);
    // Each call writes only the output rows from start up to but not including end, in a vector
    // that already has its full size, so the threads need no lock.
    auto rows = [&](int32_t start, int32_t end) {
        for (int32_t y = start; y < end; ++y)
        {
            if (!bilinear)
            {
                // The row is cut to a whole number before it is multiplied by w; otherwise a
                // fraction of a row would shift the columns.
                const int32_t thisY = int32_t(ratioY * float(y)) * w;
                for (int32_t x = 0; x < w2; ++x)
                    out[std::size_t(y * w2 + x)] = tex[std::size_t(int32_t(float(thisY) + ratioX * float(x)))];
                continue;
            }
            const int32_t yFloor = int32_t(std::floor(float(y) * ratioY));
            const int32_t row1 = yFloor * w;
            const int32_t row2 = (yFloor + 1) * w;
            for (int32_t x = 0; x < w2; ++x)
            {
                const int32_t xFloor = int32_t(std::floor(float(x) * ratioX));
                const float xLerp = float(x) * ratioX - float(xFloor);
                const ZE::Color top = ColorLerpUnclamped(tex[std::size_t(row1 + xFloor)], tex[std::size_t(row1 + xFloor + 1)], xLerp);
                const ZE::Color bottom =
                    ColorLerpUnclamped(tex[std::size_t(row2 + xFloor)], tex[std::size_t(row2 + xFloor + 1)], xLerp);
                out[std::size_t(y * w2 + x)] = ColorLerpUnclamped(top, bottom, float(y) * ratioY - float(yFloor));
            }
        }
    };
    // There are no more threads than rows, so a slice has at least one row. With 10 rows and 4
    // threads a slice is 2: the workers take rows 0 to 5 and the calling thread takes 6 to 9,
    // remainder included.
    const int32_t cores = std::max(1, std::min(threads, h2));
    const int32_t slice = h2 / cores;
    std::vector<std::thread> workers;
    for (int32_t i = 0; i + 1 < cores; ++i)
        workers.emplace_back(rows, slice * i, slice * (i + 1));
    rows(slice * (cores - 1), h2);
    // The workers use this call's locals by reference, so they must end before it returns.
    for (std::thread& worker : workers)
        worker.join();
    return out;
}

bool TextureScale::ThreadedScale(ZE::Texture2D* texture, int32_t newWidth, int32_t newHeight, bool useBilinear)
{
    if (texture == nullptr)
        return false;
    const int32_t w = texture->get_width();
    const int32_t h = texture->get_height();
    // a zero size would divide by zero; bilinear sampling needs a second row and column to blend in
    if (newWidth <= 0 || newHeight <= 0 || w <= 0 || h <= 0 || (useBilinear && (w < 2 || h < 2)))
    {
        ZANTH_LOG_ERROR("A %dx%d texture cannot be scaled to %dx%d%s.", w, h, newWidth, newHeight,
                        useBilinear ? " bilinearly" : "");
        return false;
    }
    System::Array* pixels = texture->GetPixels();
    // Copied out before Resize changes the texture, and into memory that the workers can read
    // without touching a script array.
    std::vector<ZE::Color> source(pixels->Elements<ZE::Color>(), pixels->Elements<ZE::Color>() + pixels->get_Length());
    // hardware_concurrency may return 0 when the number is not known.
    const int32_t processors = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    const std::vector<ZE::Color> scaled = Scale(source, w, h, newWidth, newHeight, useBilinear, processors);
    // The size is changed first because SetPixels is given an array of the new size; Apply then
    // makes the change visible to rendering.
    texture->Resize(newWidth, newHeight);
    System::Array* result = Script::NewArray<ZE::Color>(int32_t(scaled.size()));
    std::copy(scaled.begin(), scaled.end(), result->Elements<ZE::Color>());
    texture->SetPixels(result);
    texture->Apply();
    return true;
}

void TextureScale::Point(ZE::Texture2D* texture, int32_t newWidth, int32_t newHeight)
{
    ThreadedScale(texture, newWidth, newHeight, false);
}

void TextureScale::Bilinear(ZE::Texture2D* texture, int32_t newWidth, int32_t newHeight)
{
    ThreadedScale(texture, newWidth, newHeight, true);
}

ZANTH_REGISTER(ScreenShake)
{
    c.Name("Corlith", "ScreenShake").Parent<ZE::ScriptBehaviour>();
    c.StaticField("singleton", &ScreenShake::singleton);
    ZANTH_FIELD(shake);
    ZANTH_FIELD(shakeDecay);
    ZANTH_PRIVATE_FIELD(currentShake);
    ZANTH_METHOD_AS(".ctor", &ScreenShake::Ctor);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}

void RegisterShakeClasses(Script::Image* image) { Script::RegisterClass<ScreenShake>(image); }
} // namespace Corlith
