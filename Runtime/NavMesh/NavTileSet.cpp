/*
 * Loads a container of saved tiles into a mesh, restores single tiles from it, and supplies the
 * runtime's memory calls and default filter. The container is a 40-byte header, then entries of a
 * reference, a data size and the tile data. It is checked whole before the mesh is touched, so
 * later walks over the entries use their sizes untested. Tiles go in as copies.
 */
#include <cstring>

#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/NavMesh/NavMesh.h"

void* NavAlloc(size_t size)
{
    return AllocateWithLabel(size, 16, kMemNavigation, kAllocateOptionReturnNullIfOutOfMemory, "", 0);
}

void* NavRealloc(void* pointer, size_t size)
{
    return ReallocateWithLabel(pointer, size, 16, kMemNavigation, kAllocateOptionReturnNullIfOutOfMemory, "", 0);
}

void NavFree(void* pointer) { FreeWithLabel(pointer, kMemNavigation); }

void ResetQueryFilter(dtQueryFilter& filter)
{
    for (float& cost : filter.areaCost)
        cost = 1.0f;
    filter.includeFlags = 0xFFFFFFFFu;
}

namespace
{
constexpr size_t kSetHeaderSize = 40;
constexpr size_t kEntryHeaderSize = 8;

struct SetHeader
{
    uint32_t magic;
    uint32_t version;
    int32_t tileCount;
    Vector3f origin;
    float tileWidth;
    float tileHeight;
    int32_t maxTiles;
    int32_t maxPolys;
};
static_assert(sizeof(SetHeader) == kSetHeaderSize);

// memcpy, because tile data of odd length can leave the next entry unaligned.
uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Magic, version, and every entry inside the container: the entries' total must fit the bytes given.
dtStatus CheckTileSet(const uint8_t* bytes, size_t size, SetHeader& header)
{
    if (!bytes || size < 4 || ReadU32(bytes) != kNavTileSetMagic)
        return kNavFailure | kNavWrongMagic;
    if (size < 8 || ReadU32(bytes + 4) != kNavTileSetVersion)
        return kNavFailure | kNavWrongVersion;
    if (size < kSetHeaderSize)
        return kNavFailure | kNavInvalidParam;
    std::memcpy(&header, bytes, sizeof(header));
    // Dividing avoids an overflowing product: 100 bytes leave 60 after the header, room for at
    // most 7 entries.
    if (header.tileCount < 0 || size_t(header.tileCount) > (size - kSetHeaderSize) / kEntryHeaderSize)
        return kNavFailure | kNavInvalidParam;
    size_t offset = kSetHeaderSize;
    for (int i = 0; i < header.tileCount; ++i)
    {
        if (size - offset < kEntryHeaderSize)
            return kNavFailure | kNavInvalidParam;
        const uint32_t dataSize = ReadU32(bytes + offset + 4);
        // offset never passes size, so the subtractions can't wrap. The second limit is there
        // because InsertTile takes the size as an int.
        if (dataSize > size - offset - kEntryHeaderSize || dataSize > 0x7FFFFFFFu)
            return kNavFailure | kNavInvalidParam;
        offset += kEntryHeaderSize + dataSize;
    }
    return kNavSuccess;
}

// The offset of entry index (the container is checked).
size_t EntryOffset(const uint8_t* bytes, int index)
{
    size_t offset = kSetHeaderSize;
    // Entries vary in length, so each is walked: data sizes of 16 and 24 put entry 2 at 40 + 24 +
    // 32 = 96.
    for (int i = 0; i < index; ++i)
        offset += kEntryHeaderSize + ReadU32(bytes + offset + 4);
    return offset;
}

// kNavTileFreeData hands the copy to the mesh; after a failed insert it is still ours and is freed
// here.
dtStatus AddEntryCopy(dtNavMesh* mesh, const uint8_t* entry, dtTileRef wantedRef)
{
    const uint32_t dataSize = ReadU32(entry + 4);
    uint8_t* copy = static_cast<uint8_t*>(NavAlloc(dataSize));
    if (!copy)
        return kNavFailure | kNavOutOfMemory;
    std::memcpy(copy, entry + kEntryHeaderSize, dataSize);
    const dtStatus status = InsertTile(mesh, copy, int(dataSize), kNavTileFreeData, wantedRef, nullptr);
    if (NavFailed(status))
        NavFree(copy);
    return status;
}
} // namespace

// A set without tiles only clears the tile count and skips InitNavMesh. A failed entry ends the
// load with the earlier tiles still in the mesh.
dtStatus LoadTileSet(dtNavMesh* mesh, const uint8_t* setBytes, size_t setSize)
{
    SetHeader header;
    const dtStatus checked = CheckTileSet(setBytes, setSize, header);
    if (NavFailed(checked))
        return checked;
    if (header.tileCount == 0)
    {
        mesh->tileCount = 0;
        return kNavSuccess;
    }
    const dtStatus init = InitNavMesh(mesh, header.origin, header.tileWidth, header.tileHeight, header.maxTiles,
                                      header.maxPolys, header.tileCount);
    if (NavFailed(init))
        return init;
    size_t offset = kSetHeaderSize;
    for (int i = 0; i < header.tileCount; ++i)
    {
        const uint8_t* entry = setBytes + offset;
        const dtTileRef ref = ReadU32(entry);
        const uint32_t dataSize = ReadU32(entry + 4);
        offset += kEntryHeaderSize + dataSize;
        // An entry with no reference or no data is skipped; offset has already moved past it.
        if (!ref || !dataSize)
            continue;
        const dtStatus status = AddEntryCopy(mesh, entry, ref);
        if (NavFailed(status))
            return status;
    }
    return kNavSuccess;
}

// The entry index doubles as the tile slot. The slot's present tile is detached before the saved
// one goes in, and 0 is passed where LoadTileSet passes the saved reference.
dtStatus RestoreTileFromSet(dtNavMesh* mesh, const uint8_t* setBytes, size_t setSize, int tileIndex)
{
    SetHeader header;
    const dtStatus checked = CheckTileSet(setBytes, setSize, header);
    if (NavFailed(checked))
        return checked;
    if (tileIndex < 0 || tileIndex >= header.tileCount || !mesh->tiles || tileIndex >= mesh->maxTiles)
        return kNavFailure;
    const dtMeshTile* current = TileAtIndex(mesh, tileIndex);
    if (current->header)
        DetachTile(mesh, TileRefOf(mesh, current), nullptr, nullptr);
    const uint8_t* entry = setBytes + EntryOffset(setBytes, tileIndex);
    if (!ReadU32(entry) || !ReadU32(entry + 4))
        return kNavFailure;
    return AddEntryCopy(mesh, entry, 0);
}
