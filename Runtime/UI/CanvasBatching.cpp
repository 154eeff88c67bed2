#include "Runtime/UI/CanvasBatching.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Textures/Texture.h"

int UIRenderList::Append(UIRendererSlot* slot)
{
    records.emplace_back();
    owners.push_back(slot);
    batchesDirty = true;
    rendererListDirty = true;
    return int(records.size()) - 1;
}

void UIRenderList::Clear()
{
    for (UIRendererSlot* slot : owners)
        if (slot != nullptr && slot->list == this)
            slot->Reset();
    owners.clear();
    records.clear();
}

namespace
{
struct SortKey
{
    int depth;
    int index;
    int link;
    int material;
    int texture;
};

bool Overlaps(const Rectf& a, const Rectf& b)
{
    return !(a.x + a.width < b.x || b.x + b.width < a.x || a.y + a.height < b.y || b.y + b.height < a.y);
}

Rectf Union(const Rectf& a, const Rectf& b)
{
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

bool IsDrawable(const UIRenderRecord& r) { return r.nested || (r.vertexCount > 0 && r.vertices != nullptr && r.material != 0); }

float SRGBToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    return std::pow(x, 2.4f);
}

uint8_t ToByte(float x)
{
    if (x < 0)
        return 0;
    if (x > 1)
        return 255;
    return uint8_t(x * 255.0f);
}

struct Run
{
    int vertexCount = 0;
    int first = 0; // into the sorted records
    int count = 0;
    bool draw = true;
};

int gMainTexPropertyID = -1;

void FillGroup(const std::vector<const UIRenderRecord*>& sorted, const Run* runs, int runCount, float canvasAlpha,
               UIBatchGroup& group)
{
    if (group.mesh == nullptr)
    {
        group.mesh = NewMeshObject();
        group.mesh->SetName("BatchedMesh");
        group.mesh->SetHideFlags(13);
    }
    Mesh& mesh = *group.mesh;
    int total = 0;
    for (int i = 0; i < runCount; ++i)
        total += runs[i].vertexCount;

    if (gMainTexPropertyID < 0)
        gMainTexPropertyID = FastPropertyName().Init("_MainTex");
    for (int i = 0; i < runCount; ++i)
    {
        const Run& run = runs[i];
        const UIRenderRecord& first = *sorted[size_t(run.first)];
        group.materials.push_back(run.draw ? first.material : 0);
        MaterialPropertyBlock* block = nullptr;
        if (run.draw && first.texture != 0)
            if (Texture* texture = ObjectCast<Texture>(static_cast<Object*>(PPtr<Object>(first.texture))))
            {
                block = ZANTH_NEW(MaterialPropertyBlock, kMemShader)();
                block->AddPropertyTexture(gMainTexPropertyID, texture->GetShaderTextureDimension(),
                                          int(texture->GetTextureID().m_ID));
            }
        group.blocks.push_back(block);
        group.nested.push_back(run.draw ? 0 : 1);
    }

    if (total > kMaxCanvasVertices)
    {
        ZANTH_LOG_ERROR("Canvas element contains more than %d vertices. This is not supported", kMaxCanvasVertices);
        mesh.Clear(false);
        return;
    }

    // All six channels laid out once; the vertices are written straight into the mesh's buffer.
    mesh.Clear(false);
    const uint32_t count = uint32_t(total);
    mesh.ResizeVerticesWithCurrentLayouts(count, kVertexChannelsAll);
    VertexData& data = mesh.GetVertexData();
    struct Channel
    {
        uint8_t* at;
        uint32_t stride;
    };
    auto channel = [&](int c) { return Channel{data.GetChannelPointer(c), data.GetChannelStride(c)}; };
    Channel position = channel(kVertexChannelPosition), normal = channel(kVertexChannelNormal),
            color = channel(kVertexChannelColor), uv0 = channel(kVertexChannelTexCoord0),
            uv1 = channel(kVertexChannelTexCoord1), tangent = channel(kVertexChannelTangent);
    auto put = [](Channel& c, const void* value, size_t size) {
        std::memcpy(c.at, value, size);
        c.at += c.stride;
    };
    const bool linear = GetIColorSpace().GetActiveColorSpace() == 1;
    const int a = int(canvasAlpha * 255.0f + 0.5f);
    const float tintAlpha = float(a) / 255.0f;
    MinMaxAABB all;
    for (int i = 0; i < runCount && count > 0; ++i)
    {
        const Run& run = runs[i];
        for (int k = 0; k < run.count && run.draw; ++k)
        {
            const UIRenderRecord& r = *sorted[size_t(run.first + k)];
            ColorRGBAf c = r.color;
            if (linear)
                c = ColorRGBAf(SRGBToLinear(c.r), SRGBToLinear(c.g), SRGBToLinear(c.b), c.a);
            c.a = c.a * tintAlpha * r.alpha;
            const Matrix4x4f& m = r.matrix;
            const float columnLength = std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
            const float inverse = columnLength > 0.000001f ? 1.0f / columnLength : 1.0f;
            const float scale[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
            for (int n = 0; n < r.vertexCount; ++n)
            {
                const UIVertex& in = r.vertices[n];
                const Vector3f p = m.MultiplyPoint3(in.position);
                all.Encapsulate(p);
                put(position, &p, sizeof(p));
                const Vector3f nrm = m.MultiplyVector3(in.normal) * inverse;
                put(normal, &nrm, sizeof(nrm));
                ColorRGBA32 out;
                if (linear)
                    out = ColorRGBA32(ToByte(c.r * SRGBToLinear(in.color.r / 255.0f)),
                                      ToByte(c.g * SRGBToLinear(in.color.g / 255.0f)),
                                      ToByte(c.b * SRGBToLinear(in.color.b / 255.0f)), ToByte(scale[3] * in.color.a));
                else
                    out = ColorRGBA32(ToByte(scale[0] * in.color.r), ToByte(scale[1] * in.color.g),
                                      ToByte(scale[2] * in.color.b), ToByte(scale[3] * in.color.a));
                put(color, &out, sizeof(out));
                put(uv0, &in.uv0, sizeof(in.uv0));
                put(uv1, &in.uv1, sizeof(in.uv1));
                const Vector3f t = m.MultiplyVector3(Vector3f(in.tangent.x, in.tangent.y, in.tangent.z)) * inverse;
                const Vector4f t4(t.x, t.y, t.z, in.tangent.w);
                put(tangent, &t4, sizeof(t4));
            }
        }
    }
    mesh.SetSubMeshCount(uint32_t(std::max(runCount, 1)), false);
    std::vector<uint16_t> indices;
    uint32_t base = 0;
    for (int i = 0; i < runCount; ++i)
    {
        indices.clear();
        // Whole quads only: a remainder would index past the run.
        const uint32_t quads = uint32_t(runs[i].vertexCount) / 4;
        indices.reserve(quads * 6);
        for (uint32_t q = 0; q < quads; ++q)
        {
            const uint16_t b = uint16_t(base + q * 4);
            indices.insert(indices.end(), {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3), b});
        }
        base += uint32_t(runs[i].vertexCount);
        mesh.SetIndices(indices.data(), uint32_t(indices.size()), uint32_t(i), kMeshTopologyTriangles,
                        kMeshIndices16Bit | kMeshIndicesDontComputeBounds);
    }
    mesh.SetChannelsDirty(kVertexChannelsAll, true);
    mesh.SetBounds(all.IsEmpty() ? AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)) : all.ToAABB());
}
} // namespace

namespace CanvasBatcher
{
void SortRecords(const UIRenderRecord* records, int count, std::vector<const UIRenderRecord*>& sorted)
{
    sorted.clear();
    if (count <= 0)
        return;
    // The overlap test reads packed copies: the records themselves are large.
    std::vector<SortKey> keys(static_cast<size_t>(count));
    std::vector<Rectf> rects(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        rects[size_t(i)] = records[i].rect;
    const int groupCount = (count + 15) / 16;
    std::vector<Rectf> groupRects(static_cast<size_t>(groupCount));
    for (int t = 0; t < groupCount; ++t)
    {
        Rectf r = rects[size_t(t * 16)];
        for (int i = t * 16 + 1; i < std::min(count, t * 16 + 16); ++i)
            r = Union(r, rects[size_t(i)]);
        groupRects[size_t(t)] = r;
    }
    for (int i = 0; i < count; ++i)
    {
        const UIRenderRecord& r = records[i];
        SortKey& key = keys[size_t(i)];
        key = SortKey{-1, i, r.link, r.material, r.texture};
        if (!IsDrawable(r))
            continue;
        const Rectf& rect = rects[size_t(i)];
        int depth = 0;
        const int own = i / 16;
        for (int t = 0; t <= own; ++t)
        {
            if (!Overlaps(groupRects[size_t(t)], rect))
                continue;
            const int end = std::min(i, t * 16 + 16);
            for (int j = t * 16; j < end; ++j)
            {
                const SortKey& other = keys[size_t(j)];
                if (other.depth == -1 || !Overlaps(rects[size_t(j)], rect))
                    continue;
                const bool shares = other.material == key.material && other.texture == key.texture;
                depth = std::max(depth, shares ? other.depth : other.depth + 1);
            }
        }
        key.depth = depth;
    }
    std::stable_sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        if (a.depth != b.depth)
            return a.depth < b.depth;
        if (a.material != b.material)
            return a.material < b.material;
        if (a.texture != b.texture)
            return a.texture < b.texture;
        return a.link < b.link;
    });
    for (const SortKey& key : keys)
        if (key.depth != -1)
            sorted.push_back(&records[key.index]);
}

void ReleaseGroups(UIBatchGroups& groups, bool eraseKeys)
{
    for (auto& [index, group] : groups)
    {
        (void)index;
        if (group.mesh != nullptr)
            DestroyObjectImmediate(group.mesh);
        group.mesh = nullptr;
        for (MaterialPropertyBlock* block : group.blocks)
            if (block != nullptr)
                ZANTH_DELETE(block, kMemShader);
        group.blocks.clear();
        group.materials.clear();
        group.nested.clear();
    }
    if (eraseKeys)
        groups.clear();
}

void Batch(const UIRenderRecord* records, int count, float canvasAlpha, UIBatchGroups& groups)
{
    ReleaseGroups(groups, false);
    std::vector<const UIRenderRecord*> sorted;
    SortRecords(records, count, sorted);

    std::vector<Run> runs;
    for (size_t i = 0; i < sorted.size();)
    {
        Run run;
        run.first = int(i);
        const UIRenderRecord& r = *sorted[i];
        if (r.nested)
        {
            run.count = 1;
            run.draw = false;
            runs.push_back(run);
            ++i;
            continue;
        }
        // A run is cut before it passes the mesh limit, so only one element that alone passes it is refused.
        while (i < sorted.size() && !sorted[i]->nested && sorted[i]->material == r.material &&
               sorted[i]->texture == r.texture &&
               (run.count == 0 || run.vertexCount + sorted[i]->vertexCount <= kMaxCanvasVertices))
        {
            run.vertexCount += sorted[i]->vertexCount;
            ++run.count;
            ++i;
        }
        runs.push_back(run);
    }

    int group = 0;
    int start = 0;
    int sum = 0;
    for (int i = 0; i < int(runs.size()); ++i)
    {
        sum += runs[size_t(i)].vertexCount;
        if (sum >= kMaxCanvasVertices + 1 && i > start)
        {
            FillGroup(sorted, runs.data() + start, i - start, canvasAlpha, groups[group]);
            ++group;
            start = i;
            sum = runs[size_t(i)].vertexCount;
        }
    }
    FillGroup(sorted, runs.data() + start, int(runs.size()) - start, canvasAlpha, groups[group]);
    // Groups left over from a larger batch draw nothing.
    for (auto it = groups.begin(); it != groups.end();)
        it = it->first > group ? groups.erase(it) : std::next(it);
}
} // namespace CanvasBatcher
