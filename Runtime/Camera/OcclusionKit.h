#pragma once

#include <cstddef>
#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/AABB.h"

struct Plane;
class Matrix4x4f;

// The engine's own small occlusion kit over baked data in a format of ours (little-endian):
//   "ZOC1", u32 flags, u32 object count, u32 portal count,
//   per object: u32 user index, i32 portal (-1: none), 6 floats min and max;
//   per portal: u32 user index, 6 floats min and max.
// An object behind a closed portal is hidden; a dynamic box wholly inside a closed portal's box is hidden.
// Flag bit 0 marks data of the older, unsupported kind; bit 1 makes every query fail (kept for tests of
// the fall-back to frustum culling).
class OcclusionData
{
public:
    struct Object
    {
        uint32_t userIndex;
        int32_t portal;
        MinMaxAABB bounds;
    };
    struct Portal
    {
        uint32_t userIndex;
        MinMaxAABB bounds;
    };

    enum Result
    {
        kOk = 0,
        kDeprecated = 1,
        kCorrupt = 2,
    };
    enum QueryResult
    {
        kQuerySucceeded = 0,
        kQueryFailed = 5,
    };

    // Null with the reason for data that is not ours or is cut short.
    static OcclusionData* Create(const uint8_t* bytes, size_t size, Result& result);
    static void Destroy(OcclusionData* data);

    int GetObjectCount() const { return int(m_Objects.size()); }
    int GetPortalCount() const { return int(m_Portals.size()); }
    uint32_t GetObjectUserIndex(int i) const { return m_Objects[i].userIndex; }
    uint32_t GetPortalUserIndex(int i) const { return m_Portals[i].userIndex; }
    // The bytes the data was built from.
    const DynamicArray<uint8_t>& GetBytes() const { return m_Bytes; }

private:
    friend class OcclusionQuery;
    DynamicArray<Object> m_Objects;
    DynamicArray<Portal> m_Portals;
    DynamicArray<uint8_t> m_Bytes;
    uint32_t m_Flags = 0;
};

// The open state of each portal, all closed at first.
class OcclusionPortalState
{
public:
    explicit OcclusionPortalState(int count) : m_Open(size_t(count), uint8_t(0)) {}
    bool SetOpen(int index, bool open);
    bool IsOpen(int index) const { return index >= 0 && index < int(m_Open.size()) && m_Open[index] != 0; }

private:
    DynamicArray<uint8_t> m_Open;
};

// One camera's visibility query over the data.
class OcclusionQuery
{
public:
    OcclusionQuery(const OcclusionData& data, const OcclusionPortalState* portals);
    // The visible static objects inside the planes; kQueryFailed when the data cannot answer.
    int QueryVisibleStatics(const Plane* planes, int planeCount, int32_t* outIndices, int& outCount) const;
    // Whether a dynamic box may be seen.
    bool IsBoxVisible(const Vector3f& min, const Vector3f& max) const;
    // What can throw a shadow of a directional light onto the receivers: the static objects and the
    // dynamic boxes inside the planes, not hidden by a closed portal, that swept along the light's travel
    // (away from towardsLight) meet a receiver box. Statics are object indices, boxes indices into the
    // boxes given. kQueryFailed when the data cannot answer.
    int QueryShadowCasters(const Plane* planes, int planeCount, const Vector3f& towardsLight,
                           const MinMaxAABB* receivers, int receiverCount, const MinMaxAABB* boxes, int boxCount,
                           int32_t* outStatics, int& outStaticCount, int32_t* outBoxes, int& outBoxCount) const;

private:
    bool PortalClosed(int portal) const { return m_Portals == nullptr || !m_Portals->IsOpen(portal); }
    const OcclusionData& m_Data;
    const OcclusionPortalState* m_Portals;
};

// Serializes data in the format above (the bake's side; used by tests and the data builder).
void WriteOcclusionData(const DynamicArray<OcclusionData::Object>& objects,
                        const DynamicArray<OcclusionData::Portal>& portals, uint32_t flags,
                        DynamicArray<uint8_t>& out);
