// Baked occlusion data read from untrusted bytes, then queried as a camera would: the statics inside a
// frustum with some portals open, and boxes against the closed portals.

#include <vector>

#include "Runtime/Camera/OcclusionKit.h"
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"

void ZanthFuzzInitialize()
{
    // The foundation module is enough here, because the occlusion data is built straight from
    // bytes and not as an engine object.
    static const EngineModule* const kModules[] = {&kFoundationModule};
    StartEngineForTests(kModules);
}

namespace
{
// A cube given by its centre and half its edge: Box(0, 0, 6, 0.5f) spans z from 5.5 to 6.5.
MinMaxAABB Box(float x, float y, float z, float half)
{
    return MinMaxAABB(Vector3f(x - half, y - half, z - half), Vector3f(x + half, y + half, z + half));
}

void AddSeed(FuzzSeeds& seeds, const char* name, const DynamicArray<OcclusionData::Object>& objects,
             const DynamicArray<OcclusionData::Portal>& portals, uint32_t flags)
{
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    WriteOcclusionData(objects, portals, flags, bytes);
    seeds.Add(name, bytes.data(), bytes.size());
}
} // namespace

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    DynamicArray<OcclusionData::Object> objects(kMemTempAlloc);
    DynamicArray<OcclusionData::Portal> portals(kMemTempAlloc);
    // Must stay ahead of the push_back calls, since the same two lists are filled below for the
    // remaining seeds.
    AddSeed(seeds, "empty", objects, portals, 0);
    objects.push_back(OcclusionData::Object{0, -1, Box(0, 0, 0, 0.5f)});
    objects.push_back(OcclusionData::Object{1, 0, Box(0, 0, 6, 0.5f)});
    objects.push_back(OcclusionData::Object{2, 1, Box(3, 0, 6, 0.5f)});
    portals.push_back(OcclusionData::Portal{0, Box(0, 0, 3, 2)});
    portals.push_back(OcclusionData::Portal{1, Box(3, 0, 3, 2)});
    // This seed and the two after it hold identical objects and portals and differ only in the
    // flags value.
    AddSeed(seeds, "objects-and-portals", objects, portals, 0);
    AddSeed(seeds, "query-fails", objects, portals, 2);
    AddSeed(seeds, "deprecated", objects, portals, 1);
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    OcclusionData::Result result;
    OcclusionData* occlusion = OcclusionData::Create(data, size, result);
    // Data that Create turns down yields null, so there is nothing to query or destroy.
    if (occlusion == nullptr)
        return 0;
    Matrix4x4f projection, view, worldToClip;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    // Shifts the seed boxes centred at z 0 and 6 to view depths -10 and -4.
    view.SetTranslate(Vector3f(0, 0, -10));
    worldToClip = projection;
    // The view is multiplied on the right of the projection, so a world point goes through the
    // view first; swapping them would give wrong planes.
    worldToClip *= view;
    Plane planes[6];
    ExtractProjectionPlanes(worldToClip, planes);

    OcclusionPortalState portals(occlusion->GetPortalCount());
    // Opens every second portal so one query meets both states: with the seeds' two portals, 0 is
    // open and 1 stays closed.
    for (int i = 0; i < occlusion->GetPortalCount(); i += 2)
        portals.SetOpen(i, true);
    OcclusionQuery query(*occlusion, &portals);
    // One slot per object, plus one so that data() points at real storage even when there are no
    // objects.
    std::vector<int32_t> visible(size_t(occlusion->GetObjectCount()) + 1);
    int count = 0;
    query.QueryVisibleStatics(planes, 6, visible.data(), count);
    query.IsBoxVisible(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    // The same data queried without a portal state; the visible buffer and count are reused
    // because the earlier results are not needed.
    OcclusionQuery closed(*occlusion, nullptr);
    closed.QueryVisibleStatics(planes, 6, visible.data(), count);
    // This box lies wholly within the seeds' portal 1, which spans x 1 to 5, y -2 to 2 and z 1 to
    // 5.
    closed.IsBoxVisible(Vector3f(2, -1, 2), Vector3f(4, 1, 4));
    // Both queries were built on this data, so it is released only after their last call.
    OcclusionData::Destroy(occlusion);
    return 0;
}
