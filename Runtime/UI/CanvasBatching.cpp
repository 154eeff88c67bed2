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

bool IsDrawable(const UIRenderRecord& r) { return r.nested || (r.vertexCount > 0 && r.vertices != nullptr && r.material != 0); }

// The drawable elements by the cells of a uniform grid over their bounds that they touch, so an
// element's depth search visits only the earlier elements near it: about n log n for elements spread
// over the canvas, where testing every earlier element is n squared. Two rectangles that overlap share
// a point, so they share the cell of that point. A rectangle with a coordinate that is not finite
// overlaps in ways no grid can hold: such elements are tested against every other.
class DepthGrid
{
public:
    DepthGrid(const std::vector<Rectf>& rects, const UIRenderRecord* records, int count)
    {
        bool any = false;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        double extent = 0;
        std::vector<int> placed;
        for (int i = 0; i < count; ++i)
        {
            if (!IsDrawable(records[i]))
                continue;
            float left = 0, bottom = 0, right = 0, top = 0;
            if (!Span(rects[size_t(i)], left, bottom, right, top))
            {
                m_Odd.push_back(i);
                continue;
            }
            placed.push_back(i);
            if (!any)
                x0 = left, y0 = bottom, x1 = right, y1 = top;
            x0 = std::min(x0, left), y0 = std::min(y0, bottom), x1 = std::max(x1, right), y1 = std::max(y1, top);
            extent += double(right - left) + double(top - bottom);
            any = true;
        }
        if (!any)
            return;
        m_X0 = x0;
        m_Y0 = y0;
        // About one cell an element, and cells no smaller than an average element, so that an element
        // touches a few cells and a cell holds a few elements.
        const double width = double(x1) - double(x0), height = double(y1) - double(y0);
        const double average = extent / (2.0 * double(placed.size()));
        const double side = std::sqrt(width * height / double(placed.size()));
        const double cell = std::max({side, average, 1e-6});
        // At most a few cells an element, however the elements lie (all in a row, all points).
        const double cap = 4.0 * double(placed.size()) + 16.0;
        double columns = std::clamp(width / cell, 1.0, cap), rows = std::clamp(height / cell, 1.0, cap);
        if (columns * rows > cap)
        {
            const double shrink = std::sqrt(cap / (columns * rows));
            columns = std::max(1.0, columns * shrink);
            rows = std::max(1.0, rows * shrink);
        }
        m_Columns = int(columns);
        m_Rows = int(rows);
        m_CellWidth = width > 0 ? width / double(m_Columns) : 1.0;
        m_CellHeight = height > 0 ? height / double(m_Rows) : 1.0;
        m_Start.assign(size_t(m_Columns) * size_t(m_Rows) + 1, 0);
        m_Range.resize(static_cast<size_t>(count));
        for (int i : placed)
        {
            Range& range = m_Range[size_t(i)];
            float left = 0, bottom = 0, right = 0, top = 0;
            Span(rects[size_t(i)], left, bottom, right, top);
            range = {Column(left), Row(bottom), Column(right), Row(top)};
            for (int y = range.row0; y <= range.row1; ++y)
                for (int x = range.column0; x <= range.column1; ++x)
                    ++m_Start[size_t(y * m_Columns + x) + 1];
        }
        for (size_t c = 1; c < m_Start.size(); ++c)
            m_Start[c] += m_Start[c - 1];
        m_Cells.resize(size_t(m_Start.back()));
        std::vector<int> fill(m_Start.begin(), m_Start.end() - 1);
        // In element order, so each cell lists its elements in drawing order.
        for (int i : placed)
        {
            const Range& range = m_Range[size_t(i)];
            for (int y = range.row0; y <= range.row1; ++y)
                for (int x = range.column0; x <= range.column1; ++x)
                    m_Cells[size_t(fill[size_t(y * m_Columns + x)]++)] = i;
        }
        m_Placed.assign(static_cast<size_t>(count), 0);
        for (int i : placed)
            m_Placed[size_t(i)] = 1;
    }

    // Calls visit(j) for the drawable elements j < i that may overlap element i (some more than once).
    template<class Visit>
    void ForEachEarlier(int i, Visit&& visit) const
    {
        if (m_Placed.empty() || m_Placed[size_t(i)] == 0)
        {
            // Not finite: every earlier drawable element.
            for (int j = 0; j < i; ++j)
                if ((!m_Placed.empty() && m_Placed[size_t(j)] != 0) || IsOdd(j))
                    visit(j);
            return;
        }
        for (int j : m_Odd)
        {
            if (j >= i)
                break;
            visit(j);
        }
        const Range& range = m_Range[size_t(i)];
        for (int y = range.row0; y <= range.row1; ++y)
            for (int x = range.column0; x <= range.column1; ++x)
            {
                const size_t cell = size_t(y * m_Columns + x);
                for (int at = m_Start[cell]; at < m_Start[cell + 1]; ++at)
                {
                    const int j = m_Cells[size_t(at)];
                    if (j >= i)
                        break;
                    visit(j);
                }
            }
    }

private:
    struct Range
    {
        int column0, row0, column1, row1;
    };

    // The rectangle's extent on both axes (a negative size spans backwards); false when not finite.
    static bool Span(const Rectf& r, float& left, float& bottom, float& right, float& top)
    {
        const float x2 = r.x + r.width, y2 = r.y + r.height;
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(x2) || !std::isfinite(y2))
            return false;
        left = std::min(r.x, x2);
        right = std::max(r.x, x2);
        bottom = std::min(r.y, y2);
        top = std::max(r.y, y2);
        return true;
    }
    int Column(float x) const { return std::clamp(int((double(x) - double(m_X0)) / m_CellWidth), 0, m_Columns - 1); }
    int Row(float y) const { return std::clamp(int((double(y) - double(m_Y0)) / m_CellHeight), 0, m_Rows - 1); }
    bool IsOdd(int j) const { return std::binary_search(m_Odd.begin(), m_Odd.end(), j); }

    float m_X0 = 0, m_Y0 = 0;
    double m_CellWidth = 1, m_CellHeight = 1;
    int m_Columns = 1, m_Rows = 1;
    std::vector<int> m_Start;   // each cell's first entry in m_Cells, and the end
    std::vector<int> m_Cells;   // the elements of every cell, cell after cell
    std::vector<Range> m_Range; // the cells each placed element touches
    std::vector<uint8_t> m_Placed;
    std::vector<int> m_Odd;     // drawable elements whose rectangle is not finite, in order
};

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

// What a vertex's alpha byte is multiplied by before it is packed: the record's tint and group alpha and
// the canvas's alpha (rounded to a byte, as a tint).
float AlphaScale(const UIRenderRecord& r, float canvasAlpha)
{
    const float tintAlpha = float(int(canvasAlpha * 255.0f + 0.5f)) / 255.0f;
    return r.color.a * tintAlpha * r.alpha / 255.0f;
}

// An element of the given material whose every vertex packs to alpha 0: that material draws the texture
// times the vertex colour blended over what is there, so such an element leaves every pixel as it was
// (a faded-out panel, a hidden dimmer covering the screen). Masks are kept: they write the stencil (but
// see LeaveOutEmptyMasks).
bool DrawsNothing(const UIRenderRecord& r, float canvasAlpha, int clearMaterial)
{
    if (r.nested || r.maskMode != 0 || clearMaterial == 0 || r.material != clearMaterial)
        return false;
    const float scale = AlphaScale(r, canvasAlpha);
    for (int n = 0; n < r.vertexCount; ++n)
        if (!(scale * float(r.vertices[n].color.a) * 255.0f < 1.0f))
            return false;
    return true;
}

// Drops each mask whose stencil write and restore write no colour and have nothing drawn between them
// over the mask's rectangle (the scroll view of a hidden panel, its rows faded out with it; the sort
// may put elements elsewhere on the screen between them): the restore clears the bits the write set,
// so the pair leaves the stencil as it found it. Masks inside masks are settled first.
void LeaveOutEmptyMasks(std::vector<const UIRenderRecord*>& sorted)
{
    auto touch = [](const Rectf& a, const Rectf& b) {
        return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
    };
    std::vector<uint8_t> out(sorted.size(), 0);
    bool any = false;
    for (size_t i = sorted.size(); i-- > 0;)
    {
        const UIRenderRecord& mask = *sorted[i];
        if (mask.maskMode != 1 || !mask.colorless || mask.nested)
            continue;
        // Its restore closes as many masks as were opened after it.
        size_t restore = i + 1;
        int open = 0;
        bool empty = true;
        for (; restore < sorted.size(); ++restore)
        {
            const UIRenderRecord& r = *sorted[restore];
            if (r.maskMode == 2 && open == 0)
                break;
            open += r.maskMode == 1 ? 1 : r.maskMode == 2 ? -1 : 0;
            if (!out[restore] && (r.nested || touch(r.rect, mask.rect)))
                empty = false;
        }
        if (empty && restore < sorted.size() && sorted[restore]->colorless)
            out[i] = out[restore] = 1, any = true;
    }
    if (!any)
        return;
    size_t kept = 0;
    for (size_t i = 0; i < sorted.size(); ++i)
        if (!out[i])
            sorted[kept++] = sorted[i];
    sorted.resize(kept);
}

struct Run
{
    int vertexCount = 0;
    int first = 0; // into the sorted records
    int count = 0;
    bool draw = true;
};

int gMainTexPropertyID = -1;

// Each run's material, or 0 for a nested canvas's run, and its texture's property block.
void AddRunMaterials(const std::vector<const UIRenderRecord*>& sorted, const Run* runs, int runCount, UIBatchGroup& group)
{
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
}

// Writes the six channels of each vertex straight into the mesh's buffer.
class ChannelWriter
{
public:
    explicit ChannelWriter(VertexData& data)
        : m_Position(Of(data, kVertexChannelPosition)), m_Normal(Of(data, kVertexChannelNormal)),
          m_Color(Of(data, kVertexChannelColor)), m_UV0(Of(data, kVertexChannelTexCoord0)),
          m_UV1(Of(data, kVertexChannelTexCoord1)), m_Tangent(Of(data, kVertexChannelTangent))
    {
    }
    void Write(const Vector3f& position, const Vector3f& normal, ColorRGBA32 color, const UIVertex& in, const Vector4f& tangent)
    {
        Put(m_Position, &position, sizeof(position));
        Put(m_Normal, &normal, sizeof(normal));
        Put(m_Color, &color, sizeof(color));
        Put(m_UV0, &in.uv0, sizeof(in.uv0));
        Put(m_UV1, &in.uv1, sizeof(in.uv1));
        Put(m_Tangent, &tangent, sizeof(tangent));
    }

private:
    struct Channel
    {
        uint8_t* at;
        uint32_t stride;
    };
    static Channel Of(VertexData& data, int c) { return Channel{data.GetChannelPointer(c), data.GetChannelStride(c)}; }
    static void Put(Channel& c, const void* value, size_t size)
    {
        std::memcpy(c.at, value, size);
        c.at += c.stride;
    }
    Channel m_Position, m_Normal, m_Color, m_UV0, m_UV1, m_Tangent;
};

// One record's vertices in canvas space, their colours tinted by the record's and the canvas's.
void WriteRecordVertices(const UIRenderRecord& r, float canvasAlpha, bool linear, ChannelWriter& writer, MinMaxAABB& all)
{
    ColorRGBAf c = r.color;
    if (linear)
        c = ColorRGBAf(SRGBToLinear(c.r), SRGBToLinear(c.g), SRGBToLinear(c.b), c.a);
    const Matrix4x4f& m = r.matrix;
    const float columnLength = std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
    const float inverse = columnLength > 0.000001f ? 1.0f / columnLength : 1.0f;
    const float scale[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, AlphaScale(r, canvasAlpha)};
    for (int n = 0; n < r.vertexCount; ++n)
    {
        const UIVertex& in = r.vertices[n];
        const Vector3f p = m.MultiplyPoint3(in.position);
        all.Encapsulate(p);
        const Vector3f nrm = m.MultiplyVector3(in.normal) * inverse;
        ColorRGBA32 out;
        if (linear)
            out = ColorRGBA32(ToByte(c.r * SRGBToLinear(in.color.r / 255.0f)), ToByte(c.g * SRGBToLinear(in.color.g / 255.0f)),
                              ToByte(c.b * SRGBToLinear(in.color.b / 255.0f)), ToByte(scale[3] * in.color.a));
        else
            out = ColorRGBA32(ToByte(scale[0] * in.color.r), ToByte(scale[1] * in.color.g), ToByte(scale[2] * in.color.b),
                              ToByte(scale[3] * in.color.a));
        const Vector3f t = m.MultiplyVector3(Vector3f(in.tangent.x, in.tangent.y, in.tangent.z)) * inverse;
        writer.Write(p, nrm, out, in, Vector4f(t.x, t.y, t.z, in.tangent.w));
    }
}

// One submesh a run, of its whole quads.
void WriteRunIndices(Mesh& mesh, const Run* runs, int runCount)
{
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
}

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
    AddRunMaterials(sorted, runs, runCount, group);
    if (total > kMaxCanvasVertices)
    {
        ZANTH_LOG_ERROR("Canvas element contains more than %d vertices. This is not supported", kMaxCanvasVertices);
        mesh.Clear(false);
        return;
    }

    // All six channels laid out once.
    mesh.Clear(false);
    const uint32_t count = uint32_t(total);
    mesh.ResizeVerticesWithCurrentLayouts(count, kVertexChannelsAll);
    ChannelWriter writer(mesh.GetVertexData());
    const bool linear = GetIColorSpace().GetActiveColorSpace() == 1;
    MinMaxAABB all;
    for (int i = 0; i < runCount && count > 0; ++i)
    {
        const Run& run = runs[i];
        for (int k = 0; k < run.count && run.draw; ++k)
            WriteRecordVertices(*sorted[size_t(run.first + k)], canvasAlpha, linear, writer, all);
    }
    WriteRunIndices(mesh, runs, runCount);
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
    DepthGrid grid(rects, records, count);
    std::vector<int> seen(static_cast<size_t>(count), -1);
    for (int i = 0; i < count; ++i)
    {
        const UIRenderRecord& r = records[i];
        SortKey& key = keys[size_t(i)];
        key = SortKey{-1, i, r.link, r.material, r.texture};
        if (!IsDrawable(r))
            continue;
        const Rectf& rect = rects[size_t(i)];
        // The deepest earlier element it overlaps decides: one level below it, or the same level when
        // both draw with the same material and texture.
        int depth = 0;
        grid.ForEachEarlier(i, [&](int j) {
            if (seen[size_t(j)] == i)
                return;
            seen[size_t(j)] = i;
            const SortKey& other = keys[size_t(j)];
            if (other.depth == -1 || !Overlaps(rects[size_t(j)], rect))
                return;
            const bool shares = other.material == key.material && other.texture == key.texture;
            depth = std::max(depth, shares ? other.depth : other.depth + 1);
        });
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

void Batch(const UIRenderRecord* records, int count, float canvasAlpha, UIBatchGroups& groups, int clearMaterial)
{
    ReleaseGroups(groups, false);
    std::vector<const UIRenderRecord*> sorted;
    SortRecords(records, count, sorted);
    // Dropping elements keeps the others' order valid; with sRGB writes the blend need not give back
    // the same bytes, so nothing is dropped there.
    if (clearMaterial != 0 && GetIColorSpace().GetActiveColorSpace() != 1)
    {
        sorted.erase(std::remove_if(sorted.begin(), sorted.end(),
                                    [&](const UIRenderRecord* r) { return DrawsNothing(*r, canvasAlpha, clearMaterial); }),
                     sorted.end());
        LeaveOutEmptyMasks(sorted);
    }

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
