/*
 * Turns an indexed triangle list into one triangle strip. Init records each triangle's neighbours
 * by sorting all edges so that shared ones fall next to each other, and fails on an edge with more
 * than two triangles. Compute then visits the triangles from fewest neighbours to most, and
 * ComputeBestStrip grows the longest of three candidate strips through each one still uncovered,
 * using TrackStrip to walk the links. ConnectStrips finally joins the strips with zero-area
 * triangles. Winding is kept throughout by tracking whether a triangle sits at an odd or even
 * strip position.
 */
#include "Runtime/Math/Stripifier.h"

#include <algorithm>
#include <cstring>

namespace
{
const MemoryLabel kStripLabel = kMemGeometry;
const uint32_t kNoNeighbour = 0xFFFFFFFFu;
const uint32_t kTriangleMask = 0x3FFFFFFFu;
const uint32_t kMaxTriangles = kTriangleMask; // a link keeps the triangle in 30 bits

template<class T>
T* AllocateArray(size_t count)
{
    return static_cast<T*>(ZANTH_MALLOC(kStripLabel, (count ? count : 1) * sizeof(T)));
}

template<class T>
void FreeArray(T*& p)
{
    if (p)
        ZANTH_FREE(kStripLabel, p);
    p = nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Result lists: a chain of blocks doubling from 4096 bytes, copied into one array when read.

class Stripifier::IntList
{
public:
    IntList() = default;
    IntList(const IntList&) = delete;
    IntList& operator=(const IntList&) = delete;
    ~IntList() { Reset(); }

    void Add(uint32_t value)
    {
        if (!m_Last || m_Last->used == m_Last->capacity)
            AddBlock();
        m_Last->Data()[m_Last->used++] = value;
        ++m_Count;
    }
    uint32_t Count() const { return m_Count; }

    // All values in one array owned by the list, valid until the list changes.
    const uint32_t* Collect()
    {
        // Each call frees the array handed out by the call before.
        FreeArray(m_Contiguous);
        m_Contiguous = AllocateArray<uint32_t>(m_Count);
        uint32_t* out = m_Contiguous;
        for (Block* b = m_First; b; b = b->next)
        {
            std::memcpy(out, b->Data(), b->used * sizeof(uint32_t));
            out += b->used;
        }
        return m_Contiguous;
    }

    void Reset()
    {
        while (m_First)
        {
            Block* next = m_First->next;
            ZANTH_FREE(kStripLabel, m_First);
            m_First = next;
        }
        m_Last = nullptr;
        m_Count = 0;
        m_NextBytes = kFirstBlockBytes;
        FreeArray(m_Contiguous);
    }

private:
    static const uint32_t kFirstBlockBytes = 4096;

    // Header of one allocation; the values follow it directly, which is why Data points just past
    // the struct.
    struct Block
    {
        Block* next;
        uint32_t capacity;
        uint32_t used;
        uint32_t* Data() { return reinterpret_cast<uint32_t*>(this + 1); }
    };

    void AddBlock()
    {
        Block* block = static_cast<Block*>(ZANTH_MALLOC(kStripLabel, sizeof(Block) + m_NextBytes));
        block->next = nullptr;
        block->capacity = m_NextBytes / sizeof(uint32_t);
        block->used = 0;
        if (m_Last)
            m_Last->next = block;
        else
            m_First = block;
        m_Last = block;
        m_NextBytes *= 2;
    }

    Block* m_First = nullptr;
    Block* m_Last = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_NextBytes = kFirstBlockBytes;
    uint32_t* m_Contiguous = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// Stripifier

struct Stripifier::AdjacentTriangle
{
    uint32_t vertices[3];
    // A link packs the neighbour's index into the low 30 bits and the number of the shared edge
    // within that neighbour into the top two: triangle 5 across its edge 2 is 0x80000005. Edge
    // numbers stop at 2, so no real link equals kNoNeighbour.
    uint32_t links[3]; // per edge 0 = {A, B}, 1 = {A, C}, 2 = {B, C}

    // The number of the undirected edge {a, b}, or -1.
    int FindEdge(uint32_t a, uint32_t b) const
    {
        const uint32_t* v = vertices;
        if ((v[0] == a && v[1] == b) || (v[0] == b && v[1] == a))
            return 0;
        if ((v[0] == a && v[2] == b) || (v[0] == b && v[2] == a))
            return 1;
        if ((v[1] == a && v[2] == b) || (v[1] == b && v[2] == a))
            return 2;
        return -1;
    }
    // True when a -> b runs along the triangle's winding (A -> B, B -> C or C -> A).
    bool HasDirectedEdge(uint32_t a, uint32_t b) const
    {
        const uint32_t* v = vertices;
        return (v[0] == a && v[1] == b) || (v[1] == a && v[2] == b) || (v[2] == a && v[0] == b);
    }
    uint32_t OppositeVertex(uint32_t a, uint32_t b) const
    {
        for (uint32_t v : vertices)
            if (v != a && v != b)
                return v;
        return vertices[2]; // degenerate triangle
    }
};

Stripifier::Stripifier() = default;

Stripifier::~Stripifier()
{
    Release();
}

// Runs on destruction, before each build and after a failed one. With m_Triangles null, Compute
// refuses to run. The sorter keeps its buffers.
void Stripifier::Release()
{
    FreeArray(m_Triangles);
    FreeArray(m_Used);
    FreeArray(m_NeighbourCounts);
    FreeArray(m_TryUsed);
    for (int i = 0; i < 3; ++i)
    {
        FreeArray(m_TryStrips[i]);
        FreeArray(m_TryFaces[i]);
    }
    ZANTH_DELETE(m_StripLengths, kStripLabel);
    ZANTH_DELETE(m_StripVertices, kStripLabel);
    m_StripLengths = nullptr;
    m_StripVertices = nullptr;
    m_TriangleCount = 0;
    m_CoveredCount = 0;
    m_StripCount = 0;
}

bool Stripifier::Init(uint32_t triangleCount, const uint32_t* indices)
{
    return BuildAdjacency(triangleCount, indices);
}

bool Stripifier::Init(uint32_t triangleCount, const uint16_t* indices)
{
    return BuildAdjacency(triangleCount, indices);
}

template<class Index>
bool Stripifier::BuildAdjacency(uint32_t triangleCount, const Index* indices)
{
    Release();
    if (triangleCount > kMaxTriangles || (triangleCount > 0 && indices == nullptr))
        return false;

    m_TriangleCount = triangleCount;
    m_Triangles = AllocateArray<AdjacentTriangle>(triangleCount);
    // With at most 0x3FFFFFFF triangles this reaches 0xBFFFFFFD, so it fits in 32 bits.
    const uint32_t edgeCount = triangleCount * 3;
    uint32_t* first = AllocateArray<uint32_t>(edgeCount);
    uint32_t* second = AllocateArray<uint32_t>(edgeCount);
    uint32_t* faces = AllocateArray<uint32_t>(edgeCount);

    static const int kEdgeVertices[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        AdjacentTriangle& tri = m_Triangles[t];
        for (int k = 0; k < 3; ++k)
        {
            tri.vertices[k] = uint32_t(indices[t * 3 + k]);
            tri.links[k] = kNoNeighbour;
        }
        for (int e = 0; e < 3; ++e)
        {
            uint32_t a = tri.vertices[kEdgeVertices[e][0]], b = tri.vertices[kEdgeVertices[e][1]];
            // Ordering the pair makes an edge look the same from both triangles, whichever way
            // each winds.
            first[t * 3 + e] = std::min(a, b);
            second[t * 3 + e] = std::max(a, b);
            faces[t * 3 + e] = t;
        }
    }

    // Equal edges become neighbours: by triangle, then first vertex, then second vertex, each pass stable.
    m_Sorter.Sort(faces, edgeCount);
    m_Sorter.Sort(first, edgeCount, true);
    const uint32_t* sorted = m_Sorter.Sort(second, edgeCount, true);

    bool ok = true;
    uint32_t run[2];
    uint32_t runLength = 0;
    uint32_t runFirst = 0, runSecond = 0;
    // Links the two triangles of a finished run. A run of one is a border edge and keeps
    // kNoNeighbour; a run of zero occurs before the first edge. For triangles (0, 1, 2) and (2, 1,
    // 3), edge {1, 2} is number 2 in the first and 0 in the second, so the links become 1 and
    // 0x80000000.
    auto closeRun = [&]() {
        if (runLength != 2)
            return true;
        AdjacentTriangle& t0 = m_Triangles[run[0]];
        AdjacentTriangle& t1 = m_Triangles[run[1]];
        int e0 = t0.FindEdge(runFirst, runSecond);
        int e1 = t1.FindEdge(runFirst, runSecond);
        if (e0 < 0 || e1 < 0)
            return false;
        t0.links[e0] = run[1] | (uint32_t(e1) << 30);
        t1.links[e1] = run[0] | (uint32_t(e0) << 30);
        return true;
    };
    for (uint32_t i = 0; i < edgeCount && ok; ++i)
    {
        uint32_t id = sorted[i];
        if (runLength > 0 && first[id] == runFirst && second[id] == runSecond)
        {
            if (runLength == 2)
                ok = false; // a third triangle on one edge: not manifold
            else
                run[runLength++] = faces[id];
        }
        else
        {
            // The finished run must be linked before its vertices and triangles are overwritten.
            ok = closeRun();
            runFirst = first[id];
            runSecond = second[id];
            run[0] = faces[id];
            runLength = 1;
        }
    }
    // The last run has no following edge to close it.
    if (ok)
        ok = closeRun();

    FreeArray(first);
    FreeArray(second);
    FreeArray(faces);
    if (!ok)
    {
        Release();
        return false;
    }
    return true;
}

// Walks from face across the edge (middle, newest) until it meets a border, a used triangle or one
// of the wrong winding. It writes two more vertices than faces and returns the vertex count, at
// least 3. Marks go into the given used array, not m_Used. For triangles (0, 1, 2) and (2, 1, 3),
// starting with 0, 1 and parity 0, the strip is 0, 1, 2, 3.
uint32_t Stripifier::TrackStrip(uint32_t face, uint32_t oldest, uint32_t middle, int parity, uint32_t* strip,
                                uint32_t* faces, uint8_t* used) const
{
    uint32_t length = 0;
    strip[length++] = oldest;
    strip[length++] = middle;
    for (;;)
    {
        const AdjacentTriangle& tri = m_Triangles[face];
        uint32_t newest = tri.OppositeVertex(oldest, middle);
        strip[length++] = newest;
        *faces++ = face;
        used[face] = 1;

        int edge = tri.FindEdge(middle, newest);
        if (edge < 0 || tri.links[edge] == kNoNeighbour)
            break;
        uint32_t next = tri.links[edge] & kTriangleMask;
        if (used[next])
            break;
        // The next strip triangle reads (middle, newest) swapped on odd steps; it must keep its winding.
        int nextParity = parity ^ 1;
        const AdjacentTriangle& candidate = m_Triangles[next];
        if (!(nextParity ? candidate.HasDirectedEdge(newest, middle) : candidate.HasDirectedEdge(middle, newest)))
            break;
        oldest = middle;
        middle = newest;
        parity = nextParity;
        face = next;
    }
    return length;
}

// Grows three strips through face, one per starting edge and each in both directions, and keeps
// the longest, the first on a tie. The trials mark m_TryUsed; only the winner's triangles go into
// m_Used.
void Stripifier::ComputeBestStrip(uint32_t face)
{
    const AdjacentTriangle& tri = m_Triangles[face];
    // All three pairs run along the winding, so the forward walk can begin with parity 0.
    const uint32_t starts[3][2] = {{tri.vertices[0], tri.vertices[1]},
                                   {tri.vertices[2], tri.vertices[0]},
                                   {tri.vertices[1], tri.vertices[2]}};
    uint32_t lengths[3];
    uint32_t forwardLengths[3];
    for (int j = 0; j < 3; ++j)
    {
        uint32_t* strip = m_TryStrips[j];
        uint32_t* faces = m_TryFaces[j];
        std::memcpy(m_TryUsed, m_Used, m_TriangleCount);

        uint32_t length = TrackStrip(face, starts[j][0], starts[j][1], 0, strip, faces, m_TryUsed);
        forwardLengths[j] = length;
        // Reversing puts the start triangle at the end, so the second walk can append beyond it,
        // across the starting edge.
        std::reverse(strip, strip + length);
        std::reverse(faces, faces + (length - 2));

        // Extend backwards from the start triangle, which now ends the reversed strip.
        uint32_t extra = TrackStrip(face, strip[length - 3], strip[length - 2], 1, strip + length - 3,
                                    faces + length - 3, m_TryUsed);
        // The second walk writes the start triangle's three vertices again in the same places, so
        // they count once: 5 forward and 4 backward give 6.
        lengths[j] = length + extra - 3;
    }

    int best = 0;
    for (int j = 1; j < 3; ++j)
        if (lengths[j] > lengths[best])
            best = j;

    uint32_t* strip = m_TryStrips[best];
    uint32_t length = lengths[best];
    for (uint32_t i = 0; i + 2 < length; ++i)
        m_Used[m_TryFaces[best][i]] = 1;
    // Counted before the flip below, since a padding vertex covers no further triangle.
    m_CoveredCount += length - 2;

    // An odd forward part leaves every triangle back-facing: flip the whole strip.
    if (forwardLengths[best] & 1)
    {
        // Swapping these two vertices reverses the winding of the one or two triangles without
        // needing a padding vertex.
        if (length == 3 || length == 4)
            std::swap(strip[1], strip[2]);
        else
        {
            std::reverse(strip, strip + length);
            // The forward part is odd here, so this holds just when the whole length is even.
            // Reversing an even strip also moves each triangle between odd and even positions,
            // which cancels the flip; doubling the first vertex restores it, so 6 vertices become
            // 7.
            if ((length - forwardLengths[best]) & 1)
            {
                std::memmove(strip + 1, strip, length * sizeof(uint32_t));
                ++length; // a degenerate triangle shifts the parity
            }
        }
    }

    m_StripLengths->Add(length);
    for (uint32_t i = 0; i < length; ++i)
        m_StripVertices->Add(strip[i]);
    ++m_StripCount;
}

// Joins the strips by repeating the last vertex of one and the first of the next; the triangles in
// between repeat a vertex and have no area. Strips 0, 1, 2, 3 and 4, 5, 6 become 0, 1, 2, 3, 3, 4,
// 4, 5, 6, with the second starting at position 6.
void Stripifier::ConnectStrips()
{
    const uint32_t* lengths = m_StripLengths->Collect();
    const uint32_t* vertices = m_StripVertices->Collect();

    IntList* joined = ZANTH_NEW(IntList, kStripLabel)();
    uint32_t total = 0;
    uint32_t last = 0;
    for (uint32_t s = 0; s < m_StripCount; ++s)
    {
        const uint32_t* v = vertices;
        const uint32_t length = lengths[s];
        vertices += length;
        uint32_t start = 0;
        if (s > 0)
        {
            const bool odd = (total & 1) != 0;
            joined->Add(last);
            joined->Add(v[0]);
            total += 2;
            // Keep the next strip on an even position so its winding survives.
            if (odd)
            {
                // A strip that already opens with a doubled vertex drops one copy; another gains
                // one. Thus 0, 1, 2 and 4, 5, 6 become 0, 1, 2, 2, 4, 4, 4, 5, 6.
                if (length > 1 && v[0] == v[1])
                    start = 1;
                else
                {
                    joined->Add(v[0]);
                    ++total;
                }
            }
        }
        for (uint32_t i = start; i < length; ++i)
            joined->Add(v[i]);
        total += length - start;
        if (length > 0)
            last = v[length - 1];
    }

    // The lengths and vertices read above belong to the old lists, so these are released only
    // after the last read.
    ZANTH_DELETE(m_StripVertices, kStripLabel);
    m_StripVertices = joined;
    m_StripLengths->Reset();
    if (m_StripCount > 0)
    {
        m_StripLengths->Add(total);
        m_StripCount = 1;
    }
}

// Can be repeated after one Init, since the adjacency is only read. Returns false with a default
// result when no adjacency is held; an Init with zero triangles leads to true and no strips. The
// arrays in the result come from the lists, which the next Compute or Init deletes.
bool Stripifier::Compute(StripResult& result)
{
    result = StripResult();
    if (m_Triangles == nullptr)
        return false;

    const uint32_t n = m_TriangleCount;
    // Fresh state for a repeated computation.
    FreeArray(m_Used);
    FreeArray(m_NeighbourCounts);
    FreeArray(m_TryUsed);
    for (int i = 0; i < 3; ++i)
    {
        FreeArray(m_TryStrips[i]);
        FreeArray(m_TryFaces[i]);
    }
    ZANTH_DELETE(m_StripLengths, kStripLabel);
    ZANTH_DELETE(m_StripVertices, kStripLabel);
    m_StripLengths = ZANTH_NEW(IntList, kStripLabel)();
    m_StripVertices = ZANTH_NEW(IntList, kStripLabel)();
    m_CoveredCount = 0;
    m_StripCount = 0;

    m_Used = AllocateArray<uint8_t>(n);
    m_TryUsed = AllocateArray<uint8_t>(n);
    m_NeighbourCounts = AllocateArray<uint8_t>(n);
    std::memset(m_Used, 0, n);
    for (int i = 0; i < 3; ++i)
    {
        // A strip through all n triangles has n + 2 vertices, and the doubled first vertex can
        // make it n + 3.
        m_TryStrips[i] = AllocateArray<uint32_t>(size_t(n) + 4);
        m_TryFaces[i] = AllocateArray<uint32_t>(size_t(n) + 4);
    }

    // Start with the triangles that have the fewest neighbours, so strips begin at the borders.
    uint32_t* counts = AllocateArray<uint32_t>(n);
    for (uint32_t t = 0; t < n; ++t)
    {
        uint8_t c = 0;
        for (uint32_t link : m_Triangles[t].links)
            c += link != kNoNeighbour;
        m_NeighbourCounts[t] = c;
        counts[t] = c;
    }
    const uint32_t* order = m_Sorter.Sort(counts, n);
    // The order array lives in the sorter's buffer, so nothing in this loop may sort again. A face
    // may already be covered by an earlier strip.
    for (uint32_t i = 0; i < n && m_CoveredCount < n; ++i)
    {
        uint32_t face = order[i];
        if (!m_Used[face])
            ComputeBestStrip(face);
    }
    FreeArray(counts);

    ConnectStrips();
    result.stripCount = m_StripCount;
    result.stripLengths = m_StripLengths->Collect();
    result.strips = m_StripVertices->Collect();
    return true;
}
