#include "Runtime/Camera/KeptFrame.h"
#include "Runtime/Camera/RenderManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/OpaqueCover.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Pixels/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Pixels [x0, x1) x [y0, y1) of the target, bottom-left origin.
struct PixelRect
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    int64_t Area() const { return Empty() ? 0 : int64_t(x1 - x0) * int64_t(y1 - y0); }
    bool Overlaps(const PixelRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool Touches(const PixelRect& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    PixelRect Union(const PixelRect& o) const
    {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
};

struct KeptItem
{
    uint64_t id;  // the renderer and its material slot
    uint64_t key; // what it draws and where
    PixelRect rect;
};

// Frames in a row that changed nearly everywhere before the camera draws straight to the screen again,
// and for how many frames it does at most (a frame that changes little from the one before ends it).
constexpr int kBusyFramesBeforeRest = 3;
constexpr int kRestFrames = 60;
// More rectangles than this are merged: each costs a pass over the objects it touches, but a union of
// far-apart sparkles redraws every layer stacked between them, which costs far more.
constexpr size_t kMaxRects = 16;

struct Hash
{
    uint64_t h = 1469598103934665603ull;
    void Mix(uint64_t v) { h = (h ^ v) * 1099511628211ull; }
    void MixFloats(const float* values, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            uint32_t bits;
            std::memcpy(&bits, &values[i], sizeof bits);
            Mix(bits);
        }
    }
};

// The pixels a box can touch, a pixel wider on each side for the rasteriser's rounding; the whole
// target when part of it is behind the camera.
PixelRect ScreenRect(const AABB& box, const Matrix4x4f& worldToClip, int width, int height)
{
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (int corner = 0; corner < 8; ++corner)
    {
        const float x = box.m_Center.x + ((corner & 1) ? box.m_Extent.x : -box.m_Extent.x);
        const float y = box.m_Center.y + ((corner & 2) ? box.m_Extent.y : -box.m_Extent.y);
        const float z = box.m_Center.z + ((corner & 4) ? box.m_Extent.z : -box.m_Extent.z);
        const float* m = worldToClip.GetPtr();
        const float cx = m[0] * x + m[4] * y + m[8] * z + m[12];
        const float cy = m[1] * x + m[5] * y + m[9] * z + m[13];
        const float cw = m[3] * x + m[7] * y + m[11] * z + m[15];
        if (!(cw > 1e-6f))
            return {0, 0, width, height};
        const float px = (cx / cw * 0.5f + 0.5f) * float(width);
        const float py = (cy / cw * 0.5f + 0.5f) * float(height);
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
    if (!(minX <= maxX) || !(minY <= maxY) || maxX < -1e6f || minX > 1e6f || maxY < -1e6f || minY > 1e6f)
        return {0, 0, width, height};
    PixelRect r;
    r.x0 = std::max(0, int(std::floor(std::max(minX, -2.0f))) - 1);
    r.y0 = std::max(0, int(std::floor(std::max(minY, -2.0f))) - 1);
    r.x1 = std::min(width, int(std::ceil(std::min(maxX, float(width) + 2.0f))) + 1);
    r.y1 = std::min(height, int(std::ceil(std::min(maxY, float(height) + 2.0f))) + 1);
    return r;
}
} // namespace

struct KeptFrame
{
    RenderTexture* texture = nullptr;
    int width = 0, height = 0;
    uint64_t cameraKey = 0;
    bool valid = false;
    // the device cannot copy this camera's frame exactly
    bool refused = false;
    int busyFrames = 0;
    int restFrames = 0;
    std::vector<KeptItem> items, current;
    std::vector<uint8_t> seen;
    // unchanged objects (old place, new place), the longest run in order through them
    std::vector<std::pair<uint32_t, uint32_t>> unchanged;
    std::vector<int32_t> tails, before;
    std::vector<uint8_t> inOrder;
    std::unordered_map<uint64_t, uint32_t> previous;
    std::vector<PixelRect> rects;
    RenderObjectDataList subset{kMemRenderer};
    const Shader* stillShader = nullptr;
    KeptFrameStats stats;

    void ReleaseTexture()
    {
        if (texture != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(texture);
        texture = nullptr;
        valid = false;
    }
};

void DeleteKeptFrame(KeptFrame* frame)
{
    if (frame == nullptr)
        return;
    frame->ReleaseTexture();
    delete frame;
}

KeptFrameStats GetKeptFrameStats(const RenderLoop& loop)
{
    return loop.keptFrame != nullptr ? loop.keptFrame->stats : KeptFrameStats();
}

namespace
{
// The camera draws the whole screen itself, cleared to a colour, with nothing but the transparent list,
// on a device that draws with the back buffer's origin.
bool Qualifies(RenderLoop& loop, bool linear, int& width, int& height)
{
    Camera& camera = *loop.camera;
    // Camera renderables (projectors, halos) draw outside the kept items.
    if (!HasGfxDevice() || linear || loop.hasReplacementShader || loop.skipCameraRenderables ||
        !GetRenderManager().GetRenderables().empty() ||
        !loop.opaqueObjects.empty() || camera.GetClearFlags() != Camera::kSolidColor ||
        camera.GetTargetTexture() != nullptr || camera.GetCurrentRenderTarget() != nullptr ||
        RenderTexture::GetActive() != nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle color = device.GetActiveRenderColorSurface(0);
    if (device.GetInvertProjectionMatrix() || color == nullptr || color != device.GetBackBufferColorSurface() ||
        color->samples > 1)
        return false;
    int viewport[4];
    device.GetViewport(viewport);
    width = color->width;
    height = color->height;
    return width > 0 && height > 0 && viewport[0] == 0 && viewport[1] == 0 && viewport[2] == width &&
           viewport[3] == height;
}

uint64_t CameraKey(const Camera& camera, int width, int height)
{
    Hash hash;
    hash.MixFloats(camera.GetWorldToClipMatrix().GetPtr(), 16);
    hash.MixFloats(&camera.GetBackgroundColor().r, 4);
    hash.Mix(uint64_t(width) << 32 | uint64_t(uint32_t(height)));
    return hash.h;
}

// The built-in sprite shader reads nothing but its texture, the tint and the matrix: what it draws
// changes only with what the items' keys hold. Another shader may read the time or other globals.
bool IsStillShader(KeptFrame& frame, const Shader* shader) { return IsBuiltinSpriteShader(shader, frame.stillShader); }

// The loop's transparent objects as kept items; false when one of them cannot tell what it draws.
bool ListItems(RenderLoop& loop, KeptFrame& frame, int width, int height)
{
    const Matrix4x4f& worldToClip = loop.camera->GetWorldToClipMatrix();
    frame.current.clear();
    static const int colorID = FastPropertyName().Init("_Color");
    Material* lastMaterial = nullptr;
    uint64_t lastTint = 0;
    for (const RenderObjectData& ro : loop.transparentObjects)
    {
        const VisibleNode& node = *ro.node;
        uint64_t content = 0;
        if (node.renderer == nullptr || !IsStillShader(frame, ro.shader) || !node.renderer->GetDrawnContentKey(content))
            return false;
        Hash hash;
        hash.Mix(content);
        hash.Mix(uint64_t(reinterpret_cast<uintptr_t>(ro.material)));
        // the material's tint: the one property of the still shader no renderer's block overrides
        if (ro.material != lastMaterial)
        {
            lastMaterial = ro.material;
            const ColorRGBAf tint = ro.material != nullptr ? ro.material->GetColor(colorID) : ColorRGBAf(0, 0, 0, 0);
            Hash tintHash;
            tintHash.MixFloats(&tint.r, 4);
            lastTint = tintHash.h;
        }
        hash.Mix(lastTint);
        hash.Mix(uint64_t(reinterpret_cast<uintptr_t>(ro.shader)));
        hash.Mix(uint64_t(uint16_t(ro.queue)) | uint64_t(uint16_t(ro.subsetIndex)) << 16 |
                 uint64_t(uint16_t(ro.subShaderIndex)) << 32 | uint64_t(uint16_t(ro.sortingOrder)) << 48);
        hash.Mix(uint64_t(uint16_t(ro.sortingLayerValue)) | uint64_t(ro.lightmapIndex) << 16 |
                 uint64_t(ro.renderQueueTag) << 32);
        hash.Mix(uint64_t(uint32_t(ro.staticBatchIndex)) | uint64_t(node.customPropertiesHash) << 32);
        hash.MixFloats(node.worldMatrix.GetPtr(), 16);
        hash.MixFloats(&ro.lodFade, 1);
        const uint64_t id = uint64_t(reinterpret_cast<uintptr_t>(node.renderer)) ^ uint64_t(uint16_t(ro.materialIndex)) << 48;
        frame.current.push_back({id, hash.h, ScreenRect(node.worldAABB, worldToClip, width, height)});
    }
    return true;
}

// The rectangles that changed since the kept frame: where an object came, went or changed, and where an
// unchanged one now draws in another order among the others (the list's order decides between equal
// sort keys). The objects outside the longest run that kept its order are taken as the ones that moved:
// any two that swapped overlap only inside one of those.
void FindChangedRects(KeptFrame& frame)
{
    frame.rects.clear();
    frame.seen.assign(frame.items.size(), 0);
    frame.unchanged.clear();
    auto add = [&frame](const PixelRect& r) {
        if (!r.Empty())
            frame.rects.push_back(r);
    };
    for (uint32_t i = 0; i < frame.current.size(); ++i)
    {
        const KeptItem& item = frame.current[i];
        auto found = frame.previous.find(item.id);
        if (found == frame.previous.end() || frame.seen[found->second])
        {
            add(item.rect);
            continue;
        }
        const KeptItem& old = frame.items[found->second];
        frame.seen[found->second] = 1;
        if (old.key != item.key)
        {
            add(item.rect);
            add(old.rect);
            continue;
        }
        frame.unchanged.push_back({found->second, i});
    }
    for (size_t i = 0; i < frame.items.size(); ++i)
        if (!frame.seen[i])
            add(frame.items[i].rect);

    // The longest run of unchanged objects in their old order (patience sorting on the old places).
    const size_t n = frame.unchanged.size();
    frame.tails.clear();
    frame.before.assign(n, -1);
    for (size_t k = 0; k < n; ++k)
    {
        const uint32_t place = frame.unchanged[k].first;
        auto at = std::lower_bound(frame.tails.begin(), frame.tails.end(), place,
                                   [&frame](int32_t t, uint32_t p) { return frame.unchanged[size_t(t)].first < p; });
        if (at != frame.tails.begin())
            frame.before[k] = *(at - 1);
        if (at == frame.tails.end())
            frame.tails.push_back(int32_t(k));
        else
            *at = int32_t(k);
    }
    frame.inOrder.assign(n, 0);
    for (int32_t k = frame.tails.empty() ? -1 : frame.tails.back(); k >= 0; k = frame.before[size_t(k)])
        frame.inOrder[size_t(k)] = 1;
    for (size_t k = 0; k < n; ++k)
        if (!frame.inOrder[k])
            add(frame.current[frame.unchanged[k].second].rect);
}

// Merges touching rectangles, then the closest pairs down to kMaxRects.
void MergeRects(std::vector<PixelRect>& rects)
{
    if (rects.size() > 256)
    {
        PixelRect all = rects[0];
        for (const PixelRect& r : rects)
            all = all.Union(r);
        rects.assign(1, all);
        return;
    }
    for (bool merged = true; merged;)
    {
        merged = false;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                if (rects[i].Touches(rects[j]))
                {
                    rects[i] = rects[i].Union(rects[j]);
                    rects.erase(rects.begin() + std::ptrdiff_t(j));
                    merged = true;
                    --j;
                }
    }
    while (rects.size() > kMaxRects)
    {
        size_t bestI = 0, bestJ = 1;
        int64_t bestGrowth = INT64_MAX;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
            {
                const int64_t growth = rects[i].Union(rects[j]).Area() - rects[i].Area() - rects[j].Area();
                if (growth < bestGrowth)
                    bestGrowth = growth, bestI = i, bestJ = j;
            }
        rects[bestI] = rects[bestI].Union(rects[bestJ]);
        rects.erase(rects.begin() + std::ptrdiff_t(bestJ));
    }
}

// The pixels of the changed rectangles, merged.
int64_t ChangedArea(KeptFrame& frame)
{
    FindChangedRects(frame);
    MergeRects(frame.rects);
    int64_t area = 0;
    for (const PixelRect& r : frame.rects)
        area += r.Area();
    return area;
}

void KeepItems(KeptFrame& frame)
{
    frame.items.swap(frame.current);
    frame.previous.clear();
    for (size_t i = 0; i < frame.items.size(); ++i)
        frame.previous.emplace(frame.items[i].id, uint32_t(i));
}

// One frame of a rest: counted down, with the scene still followed.
void FollowWhileResting(RenderLoop& loop, KeptFrame& frame, int width, int height, int64_t wholeArea)
{
    --frame.restFrames;
    frame.valid = false;
    // Drawn straight to the screen, the scene is still followed: once a frame changes little from the
    // last (the camera stopped, a change everywhere is over), the next is kept again.
    if (ListItems(loop, frame, width, height))
    {
        const uint64_t cameraKey = CameraKey(*loop.camera, width, height);
        if (cameraKey == frame.cameraKey && ChangedArea(frame) * 2 <= wholeArea)
            frame.restFrames = 0;
        KeepItems(frame);
        frame.cameraKey = cameraKey;
    }
}

// Redraws the changed rectangles into the kept frame: each cleared and drawn with the objects over it.
void RedrawChangedRects(RenderLoop& loop, KeptFrame& frame, GfxDevice& device, int width, int height,
                        const ActiveLights* lights, bool linear)
{
    device.SetViewport(0, 0, width, height);
    Camera& camera = *loop.camera;
    for (const PixelRect& r : frame.rects)
    {
        camera.ClearArea(RectInt(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0));
        frame.subset.clear();
        for (size_t i = 0; i < frame.current.size(); ++i)
            if (frame.current[i].rect.Overlaps(r))
                frame.subset.push_back(loop.transparentObjects[i]);
        device.SetScissorRect(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        if (!frame.subset.empty())
            DoForwardShaderRenderLoop(loop, frame.subset, false, false, nullptr, lights, linear, false);
        device.DisableScissor();
        frame.stats.redrawnPixels += r.Area();
    }
    frame.stats.redrawnRects = int(frame.rects.size());
}
} // namespace

bool DrawThroughKeptFrame(RenderLoop& loop, const ActiveLights* lights, bool linear)
{
    int width = 0, height = 0;
    if (!Qualifies(loop, linear, width, height))
    {
        if (loop.keptFrame != nullptr)
        {
            loop.keptFrame->ReleaseTexture();
            loop.keptFrame->stats = KeptFrameStats();
        }
        return false;
    }
    if (loop.keptFrame == nullptr)
        loop.keptFrame = new KeptFrame();
    KeptFrame& frame = *loop.keptFrame;
    frame.stats = KeptFrameStats();
    if (frame.refused)
        return false;
    const int64_t wholeArea = int64_t(width) * height;
    if (frame.restFrames > 0)
    {
        FollowWhileResting(loop, frame, width, height, wholeArea);
        return false;
    }
    if (!ListItems(loop, frame, width, height))
    {
        frame.valid = false;
        return false;
    }

    const uint64_t cameraKey = CameraKey(*loop.camera, width, height);
    const PixelRect whole{0, 0, width, height};
    const bool fresh = !frame.valid || frame.width != width || frame.height != height;
    bool redrawAll = fresh || cameraKey != frame.cameraKey;
    if (!redrawAll)
        redrawAll = ChangedArea(frame) * 2 > wholeArea;
    if (redrawAll)
    {
        // A frame with nothing kept to draw over says nothing of how busy the scene is.
        if (!fresh && ++frame.busyFrames >= kBusyFramesBeforeRest)
        {
            // Changing everywhere (a moving camera): the copy would only add to the frame.
            frame.busyFrames = 0;
            frame.restFrames = kRestFrames;
            frame.ReleaseTexture();
            return false;
        }
        frame.rects.assign(1, whole);
    }
    else
        frame.busyFrames = 0;

    if (frame.texture != nullptr && (frame.width != width || frame.height != height))
        frame.ReleaseTexture();
    if (frame.texture == nullptr)
    {
        frame.texture = GetRenderBufferManager().GetTempBuffer(width, height, 2, kRTFormatARGB32,
                                                                    RenderBufferManager::kFlagScreenLayout, 1, 1);
        frame.width = width, frame.height = height;
        frame.rects.assign(1, whole);
    }
    if (frame.texture == nullptr || !RenderTexture::SetActive(frame.texture))
    {
        frame.ReleaseTexture();
        frame.refused = true;
        return false;
    }

    GfxDevice& device = GetGfxDevice();
    RedrawChangedRects(loop, frame, device, width, height, lights, linear);

    RenderTexture::SetActive(nullptr);
    device.SetViewport(0, 0, width, height);
    if (!device.CopyColorSurfaceIntoTarget(frame.texture->GetColorSurface()))
    {
        // Nothing reached the screen: the caller draws this frame, and every later one, as usual.
        frame.ReleaseTexture();
        frame.refused = true;
        return false;
    }
    // The camera's own clear would have left the screen's depth and stencil cleared.
    const float black[4] = {0, 0, 0, 0};
    device.Clear(kGfxClearDepth | kGfxClearStencil, black, 1.0f, 0);
    KeepItems(frame);
    frame.cameraKey = cameraKey;
    frame.valid = true;
    frame.stats.kept = true;
    return true;
}
