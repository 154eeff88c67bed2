#include "Runtime/Camera/KeptFrame.h"
#include "Runtime/Camera/KeptFrameRects.h"
#include "Runtime/Camera/RenderManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
using namespace keptframe;

struct KeptItem
{
    uint64_t id;  // the renderer and its material slot
    uint64_t key; // what it draws, and how it is turned and scaled
    float at[3];  // where: its matrix's translation
    PixelRect rect;
    // Its tint's alpha is 0: the still shader draws nothing of it, wherever it is.
    bool invisible;
};

// A frame moved by whole pixels from the kept one: an unchanged object that stays put in the world shows
// in the kept pixels moved by (dx, dy); one that stays put on the screen (moved with the camera) does not.
struct Scroll
{
    int dx = 0, dy = 0;
    float worldToPixelX[3] = {0, 0, 0}, worldToPixelY[3] = {0, 0, 0};

    bool Any() const { return dx != 0 || dy != 0; }
    // How far a move of an object's translation takes it on the screen, in pixels, with the camera's move.
    void ShownMove(const float* from, const float* to, float& x, float& y) const
    {
        x = float(dx), y = float(dy);
        for (int k = 0; k < 3; ++k)
        {
            x += (to[k] - from[k]) * worldToPixelX[k];
            y += (to[k] - from[k]) * worldToPixelY[k];
        }
    }
};

// Closer than this to a whole pixel, a move is taken as that whole pixel: the float error of a camera
// placed on whole pixels far from the origin is about a ten-thousandth of one.
constexpr float kWholePixel = 1e-3f;
// Cells of the map of where solid objects hide the ones moved with the camera.
constexpr int kCell = 8;

// Frames in a row that changed nearly everywhere before the camera draws straight to the screen again,
// and for how many frames it does at most (a frame that changes little from the one before ends it).
constexpr int kBusyFramesBeforeRest = 3;
constexpr int kRestFrames = 60;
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

// Each kept item's id and its first place among them, open addressed in flat arrays: built again
// whenever the list's ids change (sparkles come and go on a held screen nearly every frame), without
// allocating once it has grown.
class PlaceTable
{
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // Empties the table for `count` ids.
    void Reset(size_t count)
    {
        size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        m_Ids.resize(size);
        m_Places.assign(size, kNone);
        m_Mask = size - 1;
        m_Count = 0;
    }
    // Adds an id at a place; an id already there keeps its first place.
    void Add(uint64_t id, uint32_t place)
    {
        for (size_t slot = Slot(id);; slot = (slot + 1) & m_Mask)
        {
            if (m_Places[slot] == kNone)
            {
                m_Ids[slot] = id, m_Places[slot] = place;
                ++m_Count;
                return;
            }
            if (m_Ids[slot] == id)
                return;
        }
    }
    uint32_t Find(uint64_t id) const
    {
        if (m_Places.empty())
            return kNone;
        for (size_t slot = Slot(id);; slot = (slot + 1) & m_Mask)
            if (m_Places[slot] == kNone || m_Ids[slot] == id)
                return m_Places[slot];
    }
    // The different ids added.
    size_t Count() const { return m_Count; }

private:
    // The ids are addresses: their low bits are alike, so all of them are mixed in.
    size_t Slot(uint64_t id) const
    {
        id ^= id >> 33;
        id *= 0xff51afd7ed558ccdull;
        id ^= id >> 33;
        return size_t(id) & m_Mask;
    }

    std::vector<uint64_t> m_Ids;
    std::vector<uint32_t> m_Places;
    size_t m_Mask = 0;
    size_t m_Count = 0;
};
} // namespace

struct KeptFrame
{
    RenderTexture* texture = nullptr;
    int width = 0, height = 0;
    // The texture is a ring: the screen's pixel (x, y) lies at ((x + originX) mod width, (y + originY) mod
    // height), so that a move of the camera moves the origin instead of the pixels.
    int originX = 0, originY = 0;
    uint64_t cameraKey = 0;
    float cameraAt[2] = {0, 0}; // the world-to-clip matrix's translation on the screen
    Scroll scroll;
    // the unchanged objects that moved with the camera (places in the list), and where they and their
    // moved kept pixels lie
    std::vector<uint32_t> fixed;
    PixelRect fixedRect;
    std::vector<uint8_t> hidden;
    // the objects that moved with the camera drawn alone over the background colour, as every frame
    // draws them first (bottom row first), and what they were
    std::vector<uint32_t> underlay;
    uint64_t underlayKey = 0;
    std::vector<float> underlayAt, at; // the objects' places on the screen (pixels, x and y)
    bool valid = false;
    // the device cannot copy this camera's frame exactly, or cannot read a texture back
    bool refused = false, unread = false;
    int busyFrames = 0;
    int restFrames = 0;
    std::vector<KeptItem> items, current;
    std::vector<uint8_t> seen;
    // unchanged objects (old place, new place), the longest run in order through them
    std::vector<std::pair<uint32_t, uint32_t>> unchanged;
    std::vector<int32_t> tails, before;
    std::vector<uint8_t> inOrder;
    // each kept item's id and its first place among them; whether every id is there once
    PlaceTable previous;
    bool uniqueIds = false;
    std::vector<PixelRect> rects;
    RenderObjectDataList subset{kMemRenderer};
    const Shader* stillShader = nullptr;
    // counts the frames listed: the key of an object that cannot tell what it draws
    uint64_t listings = 0;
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

// Everything of the camera's view but where on the screen it puts the world.
uint64_t CameraKey(const Camera& camera, int width, int height)
{
    Hash hash;
    const float* m = camera.GetWorldToClipMatrix().GetPtr();
    hash.MixFloats(m, 12);
    hash.MixFloats(m + 14, 2);
    hash.MixFloats(&camera.GetBackgroundColor().r, 4);
    hash.Mix(uint64_t(width) << 32 | uint64_t(uint32_t(height)));
    return hash.h;
}

bool SameCamera(const KeptFrame& frame, uint64_t cameraKey, const Matrix4x4f& worldToClip)
{
    const float* m = worldToClip.GetPtr();
    return cameraKey == frame.cameraKey && std::memcmp(m + 12, frame.cameraAt, sizeof frame.cameraAt) == 0;
}

void KeepCamera(KeptFrame& frame, uint64_t cameraKey, const Matrix4x4f& worldToClip)
{
    frame.cameraKey = cameraKey;
    std::memcpy(frame.cameraAt, worldToClip.GetPtr() + 12, sizeof frame.cameraAt);
}

// Whether the camera's view differs from the kept frame's only by a move of whole pixels across an
// orthographic screen (every point of the world moves alike); then `scroll` is that move.
bool FindScroll(const KeptFrame& frame, uint64_t cameraKey, const Matrix4x4f& worldToClip, int width, int height,
                Scroll& scroll)
{
    scroll = Scroll();
    const float* m = worldToClip.GetPtr();
    if (cameraKey != frame.cameraKey || m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1)
        return false;
    const float x = (m[12] - frame.cameraAt[0]) * 0.5f * float(width);
    const float y = (m[13] - frame.cameraAt[1]) * 0.5f * float(height);
    const float wholeX = std::round(x), wholeY = std::round(y);
    if (!(std::fabs(x - wholeX) < kWholePixel && std::fabs(y - wholeY) < kWholePixel) || std::fabs(wholeX) >= float(width) ||
        std::fabs(wholeY) >= float(height))
        return false;
    scroll.dx = int(wholeX);
    scroll.dy = int(wholeY);
    for (int k = 0; k < 3; ++k)
    {
        scroll.worldToPixelX[k] = m[4 * k] * 0.5f * float(width);
        scroll.worldToPixelY[k] = m[4 * k + 1] * 0.5f * float(height);
    }
    return scroll.Any();
}

// The built-in sprite shader reads nothing but its texture, the tint and the matrix: what it draws
// changes only with what the items' keys hold. Another shader may read the time or other globals.
bool IsStillShader(KeptFrame& frame, const Shader* shader) { return IsBuiltinSpriteShader(shader, frame.stillShader); }

// The loop's transparent objects as kept items. A sprite or a mesh that cannot tell what it draws
// (another shader, a renderer without a content key) draws only inside its bounds: it is taken as changed
// every frame, drawn again where it was and where it is, and the rest stays kept. The bounds of other
// kinds may lag behind what they draw (skinning, cloth): one of those refuses the frame.
bool ListItems(RenderLoop& loop, KeptFrame& frame, int width, int height)
{
    const Matrix4x4f& worldToClip = loop.camera->GetWorldToClipMatrix();
    frame.current.clear();
    ++frame.listings;
    static const int colorID = FastPropertyName().Init("_Color");
    Material* lastMaterial = nullptr;
    uint64_t lastTint = 0;
    bool clearTint = false;
    for (const RenderObjectData& ro : loop.transparentObjects)
    {
        const VisibleNode& node = *ro.node;
        uint64_t content = 0;
        if (node.renderer == nullptr)
            return false;
        const bool settled = IsStillShader(frame, ro.shader) && node.renderer->GetDrawnContentKey(content);
        if (!settled && node.rendererType != kRendererSprite && node.rendererType != kRendererMesh)
            return false;
        Hash hash;
        hash.Mix(settled ? content : frame.listings);
        hash.Mix(settled ? 0 : 1);
        hash.Mix(uint64_t(reinterpret_cast<uintptr_t>(ro.material)));
        // the material's tint: the one property of the still shader no renderer's block overrides
        if (ro.material != lastMaterial)
        {
            lastMaterial = ro.material;
            const ColorRGBAf tint = ro.material != nullptr ? ro.material->GetColor(colorID) : ColorRGBAf(0, 0, 0, 0);
            Hash tintHash;
            tintHash.MixFloats(&tint.r, 4);
            lastTint = tintHash.h;
            clearTint = ro.material != nullptr && tint.a == 0.0f;
        }
        hash.Mix(lastTint);
        hash.Mix(uint64_t(reinterpret_cast<uintptr_t>(ro.shader)));
        hash.Mix(uint64_t(uint16_t(ro.queue)) | uint64_t(uint16_t(ro.subsetIndex)) << 16 |
                 uint64_t(uint16_t(ro.subShaderIndex)) << 32 | uint64_t(uint16_t(ro.sortingOrder)) << 48);
        hash.Mix(uint64_t(uint16_t(ro.sortingLayerValue)) | uint64_t(ro.lightmapIndex) << 16 |
                 uint64_t(ro.renderQueueTag) << 32);
        hash.Mix(uint64_t(uint32_t(ro.staticBatchIndex)) | uint64_t(node.customPropertiesHash) << 32);
        const float* w = node.worldMatrix.GetPtr();
        hash.MixFloats(w, 12);
        hash.MixFloats(w + 15, 1);
        hash.MixFloats(&ro.lodFade, 1);
        const uint64_t id = uint64_t(reinterpret_cast<uintptr_t>(node.renderer)) ^ uint64_t(uint16_t(ro.materialIndex)) << 48;
        // only the still shader draws nothing of a clear tint
        frame.current.push_back({id, hash.h, {w[12], w[13], w[14]}, ScreenRect(node.worldAABB, worldToClip, width, height),
                                 settled && (clearTint || node.renderer->HasInvisibleTint())});
    }
    return true;
}

void AddRect(KeptFrame& frame, const PixelRect& r)
{
    if (!r.Empty())
        frame.rects.push_back(r);
}

// Where an old object's pixels are now: moved with the kept picture.
PixelRect MovedWithPicture(const Scroll& scroll, PixelRect r, int width, int height)
{
    r.x0 = std::max(0, r.x0 + scroll.dx), r.x1 = std::min(width, r.x1 + scroll.dx);
    r.y0 = std::max(0, r.y0 + scroll.dy), r.y1 = std::min(height, r.y1 + scroll.dy);
    return r;
}

// Each listed object against its kept self: a new or changed one adds its rectangles, an unchanged one
// joins the unchanged, and one that moved with the camera joins the fixed ones too.
void MatchItems(KeptFrame& frame, int width, int height)
{
    const Scroll& scroll = frame.scroll;
    // A held scene lists its objects in the same order, with the few that came or went between them:
    // most are found just after the last one found, without the table.
    uint32_t next = 0;
    for (uint32_t i = 0; i < frame.current.size(); ++i)
    {
        const KeptItem& item = frame.current[i];
        uint32_t place = next;
        if (!frame.uniqueIds || place >= frame.items.size() || frame.items[place].id != item.id)
            place = frame.previous.Find(item.id);
        if (place != UINT32_MAX)
            next = place + 1;
        if (place == UINT32_MAX || frame.seen[place])
        {
            if (!item.invisible)
                AddRect(frame, item.rect);
            continue;
        }
        const KeptItem& old = frame.items[place];
        frame.seen[place] = 1;
        // Unseen before and after, wherever it went and in whatever order.
        if (old.invisible && item.invisible)
            continue;
        bool same = old.key == item.key;
        if (same && !scroll.Any())
            same = std::memcmp(old.at, item.at, sizeof old.at) == 0;
        else if (same)
        {
            float x, y;
            scroll.ShownMove(old.at, item.at, x, y);
            const bool withWorld = std::fabs(x - float(scroll.dx)) < kWholePixel && std::fabs(y - float(scroll.dy)) < kWholePixel;
            const bool withCamera = std::fabs(x) < kWholePixel && std::fabs(y) < kWholePixel;
            same = withWorld || withCamera;
            if (withCamera && !withWorld)
            {
                frame.fixed.push_back(i);
                for (const PixelRect& r : {item.rect, MovedWithPicture(scroll, old.rect, width, height)})
                    if (!r.Empty())
                        frame.fixedRect = frame.fixedRect.Empty() ? r : frame.fixedRect.Union(r);
            }
        }
        if (!same)
        {
            AddRect(frame, item.rect);
            AddRect(frame, MovedWithPicture(scroll, old.rect, width, height));
            continue;
        }
        frame.unchanged.push_back({place, i});
    }
}

// Where the kept objects that are gone were, and what the move brought into view.
void AddGoneAndUncovered(KeptFrame& frame, int width, int height)
{
    const Scroll& scroll = frame.scroll;
    for (size_t i = 0; i < frame.items.size(); ++i)
        if (!frame.seen[i] && !frame.items[i].invisible)
            AddRect(frame, MovedWithPicture(scroll, frame.items[i].rect, width, height));
    if (scroll.dx > 0)
        AddRect(frame, {0, 0, scroll.dx, height});
    else if (scroll.dx < 0)
        AddRect(frame, {width + scroll.dx, 0, width, height});
    if (scroll.dy > 0)
        AddRect(frame, {0, 0, width, scroll.dy});
    else if (scroll.dy < 0)
        AddRect(frame, {0, height + scroll.dy, width, height});
}

// The unchanged objects outside the longest run of them in their old order (patience sorting on the old
// places) add their rectangles.
void AddReordered(KeptFrame& frame)
{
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
            AddRect(frame, frame.current[frame.unchanged[k].second].rect);
}

// The rectangles that changed since the kept frame: where an object came, went or changed, and where an
// unchanged one now draws in another order among the others (the list's order decides between equal
// sort keys). The objects outside the longest run that kept its order are taken as the ones that moved:
// any two that swapped overlap only inside one of those.
void FindChangedRects(KeptFrame& frame, int width, int height)
{
    frame.rects.clear();
    frame.seen.assign(frame.items.size(), 0);
    frame.unchanged.clear();
    frame.fixed.clear();
    frame.fixedRect = PixelRect();
    MatchItems(frame, width, height);
    AddGoneAndUncovered(frame, width, height);
    AddReordered(frame);
}

// Whether the transparent list surely draws `a` after `b`: a later layer, order or queue, or in the same
// ones nearer the camera (the smaller sort distance first); ties are decided by what follows, so not sure.
bool DrawnAfter(const RenderObjectData& a, const RenderObjectData& b)
{
    if (a.sortingLayerValue != b.sortingLayerValue)
        return a.sortingLayerValue > b.sortingLayerValue;
    if (a.sortingOrder != b.sortingOrder)
        return a.sortingOrder > b.sortingOrder;
    if (a.queue != b.queue)
        return a.queue > b.queue;
    return a.sortDistance > b.sortDistance;
}

// The pixels of the objects that moved with the camera that no solid object in front of them hides: the
// kept picture moved by the camera's move shows them as they were under what now lies elsewhere.
// The picture of the objects that moved with the camera drawn alone, kept while they and the view stay
// as they are; false when another object draws before one of them, so that the picture is not what each
// frame holds under the rest.
bool FindUnderlay(RenderLoop& loop, KeptFrame& frame, const RenderObjectData& last, int width, int height,
                  const ActiveLights* lights, bool linear)
{
    Hash hash;
    hash.Mix(frame.cameraKey);
    const float* m = loop.camera->GetWorldToClipMatrix().GetPtr();
    frame.at.clear();
    for (uint32_t i = 0, k = 0; i < frame.current.size(); ++i)
    {
        if (k < frame.fixed.size() && frame.fixed[k] == i)
        {
            const KeptItem& item = frame.current[i];
            hash.Mix(item.id);
            hash.Mix(item.key);
            float x = (m[12] + 1.0f) * 0.5f * float(width), y = (m[13] + 1.0f) * 0.5f * float(height);
            for (int c = 0; c < 3; ++c)
                x += frame.scroll.worldToPixelX[c] * item.at[c], y += frame.scroll.worldToPixelY[c] * item.at[c];
            frame.at.push_back(x);
            frame.at.push_back(y);
            ++k;
        }
        else if (!DrawnAfter(loop.transparentObjects[i], last))
            return false;
    }
    bool same = hash.h == frame.underlayKey && frame.underlay.size() == size_t(width) * size_t(height) &&
                frame.at.size() == frame.underlayAt.size();
    for (size_t k = 0; same && k < frame.at.size(); ++k)
        same = std::fabs(frame.at[k] - frame.underlayAt[k]) < kWholePixel;
    if (same)
        return true;
    if (frame.unread)
        return false;
    frame.underlayKey = 0;
    frame.underlayAt = frame.at;
    frame.underlay.clear();
    RenderTexture* target = GetRenderBufferManager().GetTempBuffer(width, height, 2, kRTFormatARGB32,
                                                                   RenderBufferManager::kFlagScreenLayout, 1, 1);
    if (target == nullptr)
        return false;
    bool drawn = false;
    GfxDevice& device = GetGfxDevice();
    if (RenderTexture::SetActive(target))
    {
        device.SetViewport(0, 0, width, height);
        loop.camera->ClearArea(RectInt(0, 0, width, height));
        frame.subset.clear();
        for (uint32_t i : frame.fixed)
            frame.subset.push_back(loop.transparentObjects[i]);
        DoForwardShaderRenderLoop(loop, frame.subset, false, false, nullptr, lights, linear, false);
        frame.underlay.resize(size_t(width) * size_t(height));
        drawn = device.CaptureScreenshot(0, 0, width, height, reinterpret_cast<uint8_t*>(frame.underlay.data()));
    }
    RenderTexture::SetActive(nullptr);
    GetRenderBufferManager().ReleaseTempBuffer(target);
    if (!drawn)
    {
        frame.unread = true;
        frame.underlay.clear();
        return false;
    }
    frame.underlayKey = hash.h;
    return true;
}

void AddUnhidden(RenderLoop& loop, KeptFrame& frame, int width, int height, const ActiveLights* lights, bool linear)
{
    if (frame.fixed.empty() || frame.fixedRect.Empty())
        return;
    // The one of them drawn last (the list is not yet in draw order).
    const RenderObjectData* last = &loop.transparentObjects[frame.fixed[0]];
    for (uint32_t i : frame.fixed)
        if (DrawnAfter(loop.transparentObjects[i], *last))
            last = &loop.transparentObjects[i];
    // Where the objects moved with the camera show the same pixels where the kept ones came from, the
    // kept ones are what the frame draws.
    const bool underlay = FindUnderlay(loop, frame, *last, width, height, lights, linear);
    const int dx = frame.scroll.dx, dy = frame.scroll.dy;
    auto differs = [&](int x, int y) {
        if (!underlay || x - dx < 0 || x - dx >= width || y - dy < 0 || y - dy >= height)
            return true;
        return frame.underlay[size_t(y) * size_t(width) + size_t(x)] !=
               frame.underlay[size_t(y - dy) * size_t(width) + size_t(x - dx)];
    };
    frame.hidden.assign(size_t(width) * size_t(height), 0);
    const Matrix4x4f& worldToClip = loop.camera->GetWorldToClipMatrix();
    for (size_t i = 0; i < frame.current.size(); ++i)
    {
        const RenderObjectData& ro = loop.transparentObjects[i];
        if (!DrawnAfter(ro, *last))
            continue;
        PixelRect inside;
        if (!frame.current[i].rect.Overlaps(frame.fixedRect) || !OpaqueInside(ro, worldToClip, width, height, inside))
            continue;
        for (int y = inside.y0; y < inside.y1; ++y)
            std::memset(&frame.hidden[size_t(y) * size_t(width) + size_t(inside.x0)], 1, size_t(inside.x1 - inside.x0));
    }
    // Cells with a pixel not hidden, in runs along each row of cells, runs of the same span merged down.
    const PixelRect& f = frame.fixedRect;
    std::vector<PixelRect> open;
    for (int cy = f.y0; cy < f.y1; cy += kCell)
    {
        const int cy1 = std::min(f.y1, cy + kCell);
        std::vector<PixelRect> row;
        for (int cx = f.x0; cx < f.x1; cx += kCell)
        {
            const int cx1 = std::min(f.x1, cx + kCell);
            bool shows = false;
            const bool sourceInside = underlay && cx - dx >= 0 && cx1 - dx <= width && cy - dy >= 0 && cy1 - dy <= height;
            for (int y = cy; y < cy1 && !shows; ++y)
            {
                const uint8_t* line = &frame.hidden[size_t(y) * size_t(width)];
                // Most rows of a cell show where they came from, hidden or not: one compare settles them.
                if (sourceInside &&
                    std::memcmp(&frame.underlay[size_t(y) * size_t(width) + size_t(cx)],
                                &frame.underlay[size_t(y - dy) * size_t(width) + size_t(cx - dx)],
                                size_t(cx1 - cx) * sizeof(uint32_t)) == 0)
                    continue;
                if (!underlay)
                {
                    shows = std::memchr(line + cx, 0, size_t(cx1 - cx)) != nullptr;
                    continue;
                }
                for (int x = cx; x < cx1; ++x)
                    if (line[x] == 0 && differs(x, y))
                    {
                        shows = true;
                        break;
                    }
            }
            if (!shows)
                continue;
            if (!row.empty() && row.back().x1 == cx)
                row.back().x1 = cx1;
            else
                row.push_back({cx, cy, cx1, cy1});
        }
        std::vector<PixelRect> next;
        for (PixelRect& r : row)
        {
            auto above = std::find_if(open.begin(), open.end(), [&r](const PixelRect& o) { return o.x0 == r.x0 && o.x1 == r.x1; });
            if (above != open.end())
            {
                r.y0 = above->y0;
                open.erase(above);
            }
            next.push_back(r);
        }
        for (const PixelRect& o : open)
            frame.rects.push_back(o);
        open.swap(next);
    }
    for (const PixelRect& o : open)
        frame.rects.push_back(o);
}

// The pixels of the changed rectangles, merged.
int64_t ChangedArea(RenderLoop& loop, KeptFrame& frame, int width, int height, const ActiveLights* lights, bool linear)
{
    FindChangedRects(frame, width, height);
    if (frame.scroll.Any())
        AddUnhidden(loop, frame, width, height, lights, linear);
    MergeRects(frame.rects);
    int64_t area = 0;
    for (const PixelRect& r : frame.rects)
        area += r.Area();
    return area;
}

// Whether drawing the changed rectangles into the kept frame costs less than drawing the frame whole.
// Without a move, by their pixels; with one, by the fill of the objects over them, beside the whole
// frame's fill: what comes into view beside a maze is mostly the background alone.
bool ChangedLittle(RenderLoop& loop, KeptFrame& frame, int width, int height, const ActiveLights* lights, bool linear)
{
    const int64_t wholeArea = int64_t(width) * height;
    const int64_t area = ChangedArea(loop, frame, width, height, lights, linear);
    if (!frame.scroll.Any())
        return area * 2 <= wholeArea;
    int64_t redraw = area, whole = wholeArea;
    for (const KeptItem& item : frame.current)
    {
        if (item.invisible)
            continue;
        whole += item.rect.Area();
        for (const PixelRect& r : frame.rects)
            if (item.rect.Overlaps(r))
                redraw += PixelRect{std::max(r.x0, item.rect.x0), std::max(r.y0, item.rect.y0), std::min(r.x1, item.rect.x1),
                                    std::min(r.y1, item.rect.y1)}.Area();
    }
    return redraw <= whole;
}

void KeepItems(KeptFrame& frame)
{
    // The same ids in the same places keep the map as it is.
    const bool sameIds = frame.current.size() == frame.items.size() &&
                         std::equal(frame.current.begin(), frame.current.end(), frame.items.begin(),
                                    [](const KeptItem& a, const KeptItem& b) { return a.id == b.id; });
    frame.items.swap(frame.current);
    if (sameIds)
        return;
    frame.previous.Reset(frame.items.size());
    for (size_t i = 0; i < frame.items.size(); ++i)
        frame.previous.Add(frame.items[i].id, uint32_t(i));
    frame.uniqueIds = frame.previous.Count() == frame.items.size();
}

// One frame of a rest: counted down, with the scene still followed.
void FollowWhileResting(RenderLoop& loop, KeptFrame& frame, int width, int height, const ActiveLights* lights,
                        bool linear)
{
    --frame.restFrames;
    frame.valid = false;
    // Drawn straight to the screen, the scene is still followed: once a frame changes little from the
    // last (the camera stopped, a change everywhere is over), the next is kept again.
    if (ListItems(loop, frame, width, height))
    {
        const uint64_t cameraKey = CameraKey(*loop.camera, width, height);
        const Matrix4x4f& worldToClip = loop.camera->GetWorldToClipMatrix();
        const bool same = SameCamera(frame, cameraKey, worldToClip);
        if (same || FindScroll(frame, cameraKey, worldToClip, width, height, frame.scroll))
        {
            if (same)
                frame.scroll = Scroll();
            if (ChangedLittle(loop, frame, width, height, lights, linear))
                frame.restFrames = 0;
        }
        KeepItems(frame);
        KeepCamera(frame, cameraKey, worldToClip);
    }
}

// Redraws the changed rectangles into the kept frame: each cleared and drawn with the objects over it,
// in as many pieces as the ring's wrap cuts it into, each through a projection shifted by its piece's
// move, so that the viewport stays the target's (the opaque cover asks for that). A held frame's
// rectangles, small pieces round what changed, are drawn without the cover.
void RedrawChangedRects(RenderLoop& loop, KeptFrame& frame, GfxDevice& device, int width, int height,
                        const ActiveLights* lights, bool linear, bool held)
{
    device.SetViewport(0, 0, width, height);
    Camera& camera = *loop.camera;
    float projection[16], shifted[16];
    std::memcpy(projection, device.GetProjectionMatrix(), sizeof projection);
    // Screen columns and rows from the wrap on lie at the start of the texture.
    const int wrapX = width - frame.originX, wrapY = height - frame.originY;
    // Each piece clears its depth with its colour before it draws, and nothing else reads the kept
    // texture's depth: the opaque cover's depth a piece leaves needs no clear of its own.
    loop.keepCoverDepth = true;
    loop.noOpaqueCover = held;
    for (const PixelRect& r : frame.rects)
    {
        for (int part = 0; part < 4; ++part)
        {
            const bool right = (part & 1) != 0, top = (part & 2) != 0;
            const PixelRect piece{right ? std::max(r.x0, wrapX) : r.x0, top ? std::max(r.y0, wrapY) : r.y0,
                                  right ? r.x1 : std::min(r.x1, wrapX), top ? r.y1 : std::min(r.y1, wrapY)};
            if (piece.Empty())
                continue;
            const int sx = right ? frame.originX - width : frame.originX, sy = top ? frame.originY - height : frame.originY;
            const RectInt at(piece.x0 + sx, piece.y0 + sy, piece.x1 - piece.x0, piece.y1 - piece.y0);
            camera.ClearArea(at);
            frame.subset.clear();
            for (size_t i = 0; i < frame.current.size(); ++i)
                if (!frame.current[i].invisible && frame.current[i].rect.Overlaps(piece))
                    frame.subset.push_back(loop.transparentObjects[i]);
            if (frame.subset.empty())
                continue;
            const bool moved = sx != 0 || sy != 0;
            if (moved)
            {
                ShiftProjection(projection, sx, sy, width, height, shifted);
                device.SetProjectionMatrix(shifted);
            }
            device.SetScissorRect(at.x, at.y, at.width, at.height);
            DoForwardShaderRenderLoop(loop, frame.subset, false, false, nullptr, lights, linear, false);
            device.DisableScissor();
            if (moved)
                device.SetProjectionMatrix(projection);
        }
        frame.stats.redrawnPixels += r.Area();
    }
    loop.keepCoverDepth = false;
    loop.noOpaqueCover = false;
    frame.stats.redrawnRects = int(frame.rects.size());
}

// Copies the ring to the screen unwrapped: a piece for each side of its wrap.
bool CopyRingToScreen(const KeptFrame& frame, GfxDevice& device)
{
    RenderSurfaceHandle color = frame.texture->GetColorSurface();
    const int xs[2] = {-frame.originX, frame.width - frame.originX}, ys[2] = {-frame.originY, frame.height - frame.originY};
    for (int part = 0; part < 4; ++part)
    {
        const int x = xs[part & 1], y = ys[part >> 1];
        if ((x == frame.width && (part & 1) != 0) || (y == frame.height && (part & 2) != 0))
            continue;
        if (!device.CopyColorSurfaceIntoTarget(color, x, y))
            return false;
    }
    return true;
}
// The loop's kept frame, made on first use, when the camera qualifies and the frame was not refused; null
// otherwise (a frame that no longer qualifies lets its texture go).
KeptFrame* FrameToDrawThrough(RenderLoop& loop, bool linear, int& width, int& height)
{
    if (!Qualifies(loop, linear, width, height))
    {
        if (loop.keptFrame != nullptr)
        {
            loop.keptFrame->ReleaseTexture();
            loop.keptFrame->stats = KeptFrameStats();
        }
        return nullptr;
    }
    if (loop.keptFrame == nullptr)
        loop.keptFrame = new KeptFrame();
    KeptFrame& frame = *loop.keptFrame;
    frame.stats = KeptFrameStats();
    return frame.refused ? nullptr : &frame;
}

// The rectangles to redraw: those that changed, or the whole frame when the view changed otherwise than by
// a scroll, when too much changed or when nothing is kept; false when the scene has been busy for long
// enough that the camera draws straight to the screen for a rest.
bool ChooseRects(RenderLoop& loop, KeptFrame& frame, int width, int height, const ActiveLights* lights, bool linear,
                 uint64_t cameraKey, const Matrix4x4f& worldToClip)
{
    const PixelRect whole{0, 0, width, height};
    const bool fresh = !frame.valid || frame.width != width || frame.height != height;
    frame.scroll = Scroll();
    bool redrawAll = fresh;
    if (!redrawAll && !SameCamera(frame, cameraKey, worldToClip))
        redrawAll = !FindScroll(frame, cameraKey, worldToClip, width, height, frame.scroll);
    if (!redrawAll)
        redrawAll = !ChangedLittle(loop, frame, width, height, lights, linear);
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
        frame.scroll = Scroll();
    }
    else
        frame.busyFrames = 0;
    return true;
}

// The frame's texture at the screen's size (a new one is redrawn whole), bound after the screen's depth
// and stencil are cleared; false, the frame refused for good, when there is none to draw into.
bool BindKeptTexture(KeptFrame& frame, GfxDevice& device, int width, int height)
{
    if (frame.texture != nullptr && (frame.width != width || frame.height != height))
        frame.ReleaseTexture();
    if (frame.texture == nullptr)
    {
        frame.texture = GetRenderBufferManager().GetTempBuffer(width, height, 2, kRTFormatARGB32,
                                                                    RenderBufferManager::kFlagScreenLayout, 1, 1);
        frame.width = width, frame.height = height;
        frame.rects.assign(1, PixelRect{0, 0, width, height});
    }
    // The camera's own clear would have left the screen's depth and stencil cleared. Done while the
    // screen is still bound, before any draw of the frame's into it: a driver that still holds the
    // frame's first clear of the screen pending takes this one with it instead of filling them again.
    const float black[4] = {0, 0, 0, 0};
    device.Clear(kGfxClearDepth | kGfxClearStencil, black, 1.0f, 0);
    if (frame.texture == nullptr || !RenderTexture::SetActive(frame.texture))
    {
        frame.ReleaseTexture();
        frame.refused = true;
        return false;
    }
    return true;
}

// Where the ring's origin lies now: at the corner when the frame is drawn whole, else moved against the
// scroll. True when the frame is drawn whole.
bool PlaceRingOrigin(KeptFrame& frame, int width, int height)
{
    const bool drawnWhole = frame.rects.size() == 1 && frame.rects[0].Area() == int64_t(width) * height;
    if (drawnWhole)
        frame.originX = 0, frame.originY = 0;
    else if (frame.scroll.Any())
    {
        // The kept pixels stay where they lie in the ring: the screen's pixel (x, y) shows what (x - dx,
        // y - dy) showed.
        frame.originX = ((frame.originX - frame.scroll.dx) % width + width) % width;
        frame.originY = ((frame.originY - frame.scroll.dy) % height + height) % height;
        frame.stats.scrolled = true;
    }
    return drawnWhole;
}
} // namespace

bool DrawThroughKeptFrame(RenderLoop& loop, const ActiveLights* lights, bool linear)
{
    int width = 0, height = 0;
    KeptFrame* kept = FrameToDrawThrough(loop, linear, width, height);
    if (kept == nullptr)
        return false;
    KeptFrame& frame = *kept;
    if (frame.restFrames > 0)
    {
        FollowWhileResting(loop, frame, width, height, lights, linear);
        return false;
    }
    if (!ListItems(loop, frame, width, height))
    {
        frame.valid = false;
        return false;
    }
    const uint64_t cameraKey = CameraKey(*loop.camera, width, height);
    const Matrix4x4f& worldToClip = loop.camera->GetWorldToClipMatrix();
    if (!ChooseRects(loop, frame, width, height, lights, linear, cameraKey, worldToClip))
        return false;
    GfxDevice& device = GetGfxDevice();
    if (!BindKeptTexture(frame, device, width, height))
        return false;
    const bool drawnWhole = PlaceRingOrigin(frame, width, height);
    RedrawChangedRects(loop, frame, device, width, height, lights, linear, !drawnWhole && !frame.scroll.Any());

    RenderTexture::SetActive(nullptr);
    device.SetViewport(0, 0, width, height);
    if (!CopyRingToScreen(frame, device))
    {
        // Nothing reached the screen: the caller draws this frame, and every later one, as usual.
        frame.ReleaseTexture();
        frame.refused = true;
        return false;
    }
    KeepItems(frame);
    KeepCamera(frame, cameraKey, worldToClip);
    frame.valid = true;
    frame.stats.kept = true;
    return true;
}
