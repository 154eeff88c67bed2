#pragma once

// The navigation runtime's status words, references and the byte layout of its tiles, used in place.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"

typedef uint32_t dtStatus;
typedef uint32_t dtPolyRef;
typedef uint32_t dtTileRef;

enum : uint32_t
{
    kNavFailure = 0x80000000u,
    kNavSuccess = 0x40000000u,
    kNavInProgress = 0x20000000u,
    kNavWrongMagic = 0x1,
    kNavWrongVersion = 0x2,
    kNavOutOfMemory = 0x4,
    kNavInvalidParam = 0x8,
    kNavBufferTooSmall = 0x10,
    kNavOutOfNodes = 0x20,
    kNavPartialResult = 0x40,
    kNavDetailMask = 0x0FFFFFFFu,
};

inline bool NavFailed(dtStatus status) { return (status & kNavFailure) != 0; }
inline bool NavSucceeded(dtStatus status) { return (status & kNavSuccess) != 0; }
inline bool NavInProgress(dtStatus status) { return (status & kNavInProgress) != 0; }

constexpr uint32_t kNavTileMagic = 0x444E4156;
constexpr uint32_t kNavTileVersion = 13;
constexpr uint32_t kNavTileSetMagic = 0x4D534554;
constexpr uint32_t kNavTileSetVersion = 1;
constexpr int kNavMaxPolyVerts = 6;
constexpr uint32_t kNavNullLink = 0xFFFFFFFFu;
constexpr uint16_t kNavExternalLink = 0x8000;
constexpr uint8_t kNavNoSide = 0xFF;
constexpr float kNavFloatMax = 3.4028235e38f;
constexpr int kNavTileFreeData = 1; // InsertTile flag: the mesh frees the tile data
constexpr int kNavMaxTilesPerCell = 32;

enum NavPolyType : uint8_t
{
    kNavPolyGround = 0,
    kNavPolyOffMesh = 1,
};

struct NavTileHeader
{
    uint32_t magic;
    uint32_t version;
    int32_t x, y, layer;
    uint32_t userId;
    int32_t polyCount;
    int32_t vertCount;
    int32_t maxLinkCount;
    int32_t detailMeshCount;
    int32_t detailVertCount;
    int32_t detailTriCount;
    int32_t bvNodeCount;
    int32_t offMeshConCount;
    int32_t offMeshBase;
    uint8_t flags[4]; // bit 0 of the first: the detail triangles form a height mesh
    float walkableHeight;
    float walkableRadius;
    float walkableClimb;
    Vector3f bmin, bmax;
    float bvQuantFactor;
};

struct NavPoly
{
    uint32_t firstLink;
    uint16_t verts[kNavMaxPolyVerts];
    uint16_t neis[kNavMaxPolyVerts];
    uint32_t flags;
    uint8_t vertCount;
    uint8_t areaAndType;
    uint8_t pad[2];

    uint8_t Area() const { return areaAndType & 0x3F; }
    uint8_t Type() const { return areaAndType >> 6; }
};

struct NavLink
{
    dtPolyRef ref;
    uint32_t next;
    uint8_t edge;
    uint8_t side;
    uint8_t bmin;
    uint8_t bmax;
};

struct NavPolyDetail
{
    uint32_t vertBase;
    uint32_t triBase;
    uint16_t vertCount;
    uint16_t triCount;
};

struct NavBVNode
{
    uint16_t bmin[3];
    uint16_t bmax[3];
    int32_t i;
};

struct NavOffMeshConnection
{
    Vector3f start;
    Vector3f end;
    float radius;
    float costOverride;
    uint16_t poly;
    uint8_t flags; // bit 0: usable both ways
    uint8_t side;
    uint32_t userId;
};

static_assert(sizeof(Vector3f) == 12);
static_assert(sizeof(NavTileHeader) == 104);
static_assert(sizeof(NavPoly) == 36);
static_assert(sizeof(NavLink) == 12);
static_assert(sizeof(NavPolyDetail) == 12);
static_assert(sizeof(NavBVNode) == 16);
static_assert(sizeof(NavOffMeshConnection) == 40);

// The size the header's counts ask for; -1 when a count is negative or too large to be real.
int64_t NavTileDataSize(const NavTileHeader& header);

// The 32 area costs and the include mask of a search.
struct dtQueryFilter
{
    float areaCost[32];
    uint32_t includeFlags;
};
// Every cost 1, every polygon allowed.
void ResetQueryFilter(dtQueryFilter& filter);

// Runtime memory: 16-byte aligned under the "Navigation" label; null when it cannot be had.
void* NavAlloc(size_t size);
void* NavRealloc(void* pointer, size_t size);
void NavFree(void* pointer);
