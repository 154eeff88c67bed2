/*
 * Reads and writes the baked occlusion block, and answers visibility and shadow caster queries by
 * linear scans over its boxes. Create checks the block before handing out an object, so a query
 * can take an object's portal index as it stands. A query joins that fixed data with a separate
 * open state per portal, which may change between calls. WriteOcclusionData mirrors Create, and
 * the field order of the two has to stay the same.
 */
#include "Runtime/Camera/OcclusionKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Math/FrustumGeometry.h"

namespace
{
// Four characters without a terminating zero, so compare them with memcmp and not as a string.
const char kMagic[4] = {'Z', 'O', 'C', '1'};
// Objects and portals are each at most this many: a count beyond it cannot be data of a level.
const uint32_t kMaxEntries = 1u << 20;

// A forward cursor over the bytes. A read that finds fewer than four left yields 0, leaves the
// cursor where it is and clears ok for good, so a caller can read whole records and test ok once
// at the end.
struct Reader
{
    const uint8_t* p;
    size_t left;
    bool ok = true;
    uint32_t U32()
    {
        uint32_t v = 0;
        if (left < 4)
        {
            ok = false;
            return 0;
        }
        // Copied rather than read through a cast pointer, since the bytes need not be aligned for
        // a uint32_t.
        std::memcpy(&v, p, 4);
        p += 4;
        left -= 4;
        return v;
    }
    float F32()
    {
        uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    MinMaxAABB Box()
    {
        MinMaxAABB b;
        for (int i = 0; i < 3; ++i)
            b.m_Min[i] = F32();
        for (int i = 0; i < 3; ++i)
            b.m_Max[i] = F32();
        return b;
    }
};

// Lowest byte first whatever the host's order: 0x01020304 goes out as 04 03 02 01.
void PutU32(DynamicArray<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void PutF32(DynamicArray<uint8_t>& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutU32(out, bits);
}
void PutBox(DynamicArray<uint8_t>& out, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
        PutF32(out, b.m_Min[i]);
    for (int i = 0; i < 3; ++i)
        PutF32(out, b.m_Max[i]);
}

// Touching faces still count as inside, so a box equal to the outer one is contained.
bool Contains(const MinMaxAABB& outer, const Vector3f& min, const Vector3f& max)
{
    for (int i = 0; i < 3; ++i)
        if (min[i] < outer.m_Min[i] || max[i] > outer.m_Max[i])
            return false;
    return true;
}
} // namespace

OcclusionData* OcclusionData::Create(const uint8_t* bytes, size_t size, Result& result)
{
    // Set up front so that the plain early returns below report corrupt data; the other outcomes
    // overwrite it.
    result = kCorrupt;
    if (bytes == nullptr || size < 16 || std::memcmp(bytes, kMagic, 4) != 0)
        return nullptr;
    Reader in{bytes + 4, size - 4};
    uint32_t flags = in.U32();
    uint32_t objectCount = in.U32();
    uint32_t portalCount = in.U32();
    // Tested before the counts, so data of the older kind is reported as deprecated even when its
    // counts make no sense here.
    if (flags & 1u)
    {
        result = kDeprecated;
        return nullptr;
    }
    // Each object takes 32 bytes and each portal 28: the counts must fit what is left.
    if (objectCount > kMaxEntries || portalCount > kMaxEntries ||
        uint64_t(objectCount) * 32 + uint64_t(portalCount) * 28 > in.left)
        return nullptr;
    OcclusionData* data = ZANTH_NEW(OcclusionData, kMemRenderer)();
    data->m_Flags = flags;
    data->m_Objects.resize(objectCount);
    for (Object& object : data->m_Objects)
    {
        object.userIndex = in.U32();
        object.portal = int32_t(in.U32());
        object.bounds = in.Box();
        // An index equal to the portal count is already outside the table. The loop carries on,
        // and the check of ok below discards the object.
        if (object.portal < -1 || object.portal >= int32_t(portalCount))
            in.ok = false;
    }
    data->m_Portals.resize(portalCount);
    for (Portal& portal : data->m_Portals)
    {
        portal.userIndex = in.U32();
        portal.bounds = in.Box();
    }
    // The size check above leaves enough bytes for these reads, so what fails here is an object
    // with a bad portal index.
    if (!in.ok)
    {
        Destroy(data);
        return nullptr;
    }
    // Keeps the whole input, including bytes after the last portal, which the size check lets
    // through.
    data->m_Bytes.assign(bytes, bytes + size);
    result = kOk;
    return data;
}

void OcclusionData::Destroy(OcclusionData* data)
{
    // Null is accepted. The memory label has to match the one Create allocates with.
    if (data != nullptr)
        ZANTH_DELETE(data, kMemRenderer);
}

bool OcclusionPortalState::SetOpen(int index, bool open)
{
    // An index out of range changes nothing and returns false; true means the index was valid, not
    // that the state changed.
    if (index < 0 || index >= int(m_Open.size()))
        return false;
    m_Open[index] = open ? 1 : 0;
    return true;
}

// Keeps a reference and a pointer, so both arguments must outlive the query. Null portals count as
// all closed, and so does a portal whose index lies beyond the state's count.
OcclusionQuery::OcclusionQuery(const OcclusionData& data, const OcclusionPortalState* portals)
    : m_Data(data), m_Portals(portals)
{
}

// Writes object indices, not user indices, in ascending order. The out array is not bounds checked
// and needs room for GetObjectCount() entries.
int OcclusionQuery::QueryVisibleStatics(const Plane* planes, int planeCount, int32_t* out, int& outCount) const
{
    outCount = 0;
    if (m_Data.m_Flags & 2u)
        return OcclusionData::kQueryFailed;
    for (int i = 0; i < m_Data.GetObjectCount(); ++i)
    {
        const OcclusionData::Object& object = m_Data.m_Objects[i];
        if (object.portal >= 0 && PortalClosed(object.portal))
            continue;
        if (IntersectAABBPlaneBounds(object.bounds.ToAABB(), planes, planeCount))
            out[outCount++] = i;
    }
    return OcclusionData::kQuerySucceeded;
}

// The box must lie within a single closed portal to be hidden; one that sticks out, or is covered
// only by two portals together, stays visible. The flags are not consulted here.
bool OcclusionQuery::IsBoxVisible(const Vector3f& min, const Vector3f& max) const
{
    for (int i = 0; i < m_Data.GetPortalCount(); ++i)
        if (PortalClosed(i) && Contains(m_Data.m_Portals[i].bounds, min, max))
            return false;
    return true;
}

namespace
{
// Whether the box, moved from where it stands along the direction as far as it likes, meets the other:
// a ray from its centre against the other grown by its half size.
bool SweepMeets(const MinMaxAABB& box, const Vector3f& direction, const MinMaxAABB& other)
{
    // Growing the other box by the half size turns box against box into point against box. With
    // half size 1, a target spanning 5 to 7 on x becomes 4 to 8; a centre at 0 moving along +x
    // enters at 4 and leaves at 8.
    const Vector3f centre = (box.m_Min + box.m_Max) * 0.5f, half = (box.m_Max - box.m_Min) * 0.5f;
    // Starting at 0 leaves out what lies behind: moving along -x in that example gives -8 to -4,
    // so leave falls below enter and the test fails.
    float enter = 0.0f, leave = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis)
    {
        const float lo = other.m_Min[axis] - half[axis], hi = other.m_Max[axis] + half[axis];
        const float c = centre[axis], d = direction[axis];
        // Without movement on this axis the division below would blow up. The centre must already
        // lie in the slab, which then puts no limit on the distance.
        if (std::fabs(d) < 1e-6f)
        {
            if (c < lo || c > hi)
                return false;
            continue;
        }
        float t0 = (lo - c) / d, t1 = (hi - c) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    return true;
}

// With no receivers the result is false, so nothing is picked as a caster.
bool ShadeAReceiver(const MinMaxAABB& box, const Vector3f& travel, const MinMaxAABB* receivers, int count)
{
    for (int i = 0; i < count; ++i)
        if (SweepMeets(box, travel, receivers[i]))
            return true;
    return false;
}
} // namespace

int OcclusionQuery::QueryShadowCasters(const Plane* planes, int planeCount, const Vector3f& towardsLight,
                                       const MinMaxAABB* receivers, int receiverCount, const MinMaxAABB* boxes,
                                       int boxCount, int32_t* outStatics, int& outStaticCount, int32_t* outBoxes,
                                       int& outBoxCount) const
{
    // Both counts are cleared before the flag test, so a failed query leaves them at 0.
    outStaticCount = outBoxCount = 0;
    if (m_Data.m_Flags & 2u)
        return OcclusionData::kQueryFailed;
    // Shadows fall away from the light, so the sweep runs against towardsLight.
    const Vector3f travel = -towardsLight;
    for (int i = 0; i < m_Data.GetObjectCount(); ++i)
    {
        const OcclusionData::Object& object = m_Data.m_Objects[i];
        if (object.portal >= 0 && PortalClosed(object.portal))
            continue;
        // The plane test runs first, sparing rejected objects the loop over the receivers.
        if (IntersectAABBPlaneBounds(object.bounds.ToAABB(), planes, planeCount) &&
            ShadeAReceiver(object.bounds, travel, receivers, receiverCount))
            outStatics[outStaticCount++] = i;
    }
    for (int i = 0; i < boxCount; ++i)
    {
        const MinMaxAABB& box = boxes[i];
        // Dynamic boxes have no baked portal index, so closed portals are tested by containment
        // instead.
        if (IntersectAABBPlaneBounds(box.ToAABB(), planes, planeCount) && IsBoxVisible(box.m_Min, box.m_Max) &&
            ShadeAReceiver(box, travel, receivers, receiverCount))
            outBoxes[outBoxCount++] = i;
    }
    return OcclusionData::kQuerySucceeded;
}

// Replaces the contents of out. The size is 16 + 32 per object + 28 per portal: two objects and
// one portal make 108 bytes.
void WriteOcclusionData(const DynamicArray<OcclusionData::Object>& objects,
                        const DynamicArray<OcclusionData::Portal>& portals, uint32_t flags, DynamicArray<uint8_t>& out)
{
    out.clear();
    for (char c : kMagic)
        out.push_back(uint8_t(c));
    PutU32(out, flags);
    PutU32(out, uint32_t(objects.size()));
    PutU32(out, uint32_t(portals.size()));
    for (const OcclusionData::Object& object : objects)
    {
        PutU32(out, object.userIndex);
        // A portal of -1 is stored as 0xFFFFFFFF, and the cast in Create turns it back.
        PutU32(out, uint32_t(object.portal));
        PutBox(out, object.bounds);
    }
    for (const OcclusionData::Portal& portal : portals)
    {
        PutU32(out, portal.userIndex);
        PutBox(out, portal.bounds);
    }
}
