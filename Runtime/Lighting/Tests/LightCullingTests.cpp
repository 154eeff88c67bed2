/*
 * Runs light culling against one fixed camera and checks which lights survive, in what order and
 * with what visibility data, then which survivors are handed to a single node. The tests put
 * lights into the global light manager, fill LightCullInputs through CameraInputs, let CullLights
 * write an ActiveLights list and recognise the results by light address. The per-node test passes
 * that list on to GetLightsAffectingNode, so CullLights has to run first. The manager is shared
 * between tests, which is why the fixture empties it before a test adds its own lights.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/Tests/LightingTestEnvironment.h"
#include "Runtime/ObjectModel/GameObject.h"

namespace
{
// A camera at the origin looking along +z: 60 degrees, square, near 0.3, far 100.
LightCullInputs CameraInputs()
{
    LightCullInputs in;
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    Matrix4x4f view;
    // The projection looks along -z, so mirroring z turns the view towards +z and lets the tests
    // give depths as positive z.
    view.SetScale(Vector3f(1, 1, -1));
    in.worldToClip = projection;
    in.worldToClip *= view;
    const Matrix4x4f& m = in.worldToClip;
    for (int i = 0; i < 3; ++i)
        for (int sign = 0; sign < 2; ++sign)
        {
            // Adding row i to the last row, or subtracting it, gives the plane where that clip
            // coordinate equals -w or +w. Even slots take the sum and odd slots the difference, so
            // slots 0 to 3 are left, right, bottom and top.
            const float s = sign == 0 ? 1.0f : -1.0f;
            Vector4f p(m.Get(3, 0) + s * m.Get(i, 0), m.Get(3, 1) + s * m.Get(i, 1), m.Get(3, 2) + s * m.Get(i, 2),
                       m.Get(3, 3) + s * m.Get(i, 3));
            // Dividing by the length of the normal turns the plane equation into a distance,
            // positive inside the frustum, that can be compared with a light's radius.
            in.frustumPlanes[i * 2 + sign] = p * (1.0f / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
        }
    // Exact clip planes: the extracted ones carry the projection's rounding.
    in.frustumPlanes[4] = Vector4f(0, 0, 1, -0.3f);
    // This plane evaluates to 100 - z, so a point at z = 103 gets -3 and lies three units outside.
    in.frustumPlanes[5] = Vector4f(0, 0, -1, 100.0f);
    in.cameraPosition = Vector3f(0, 0, 0);
    in.viewDirection = Vector3f(0, 0, 1);
    in.nearClip = in.projectionNear = 0.3f;
    in.farClip = 100.0f;
    // Half the far distance, which leaves a stretch from 50 to 100 where a light is visible but
    // out of shadow range. The lights at z = 70 below depend on it.
    in.shadowDistance = 50.0f;
    return in;
}

class LightCullingTest : public LightingTest
{
protected:
    // The loop relies on RemoveLight unlinking the head of the list, so that First moves on until
    // it returns null.
    void SetUp() override
    {
        LightingTest::SetUp();
        // Lights left enabled by other tests would join the camera's list.
        while (Light* stray = GetLightManager().First())
            GetLightManager().RemoveLight(*stray);
    }

    // The fields are written directly, so Precalc has to follow to refresh what is derived from
    // them, such as the final colour.
    Light& Make(int type, const Vector3f& position, float range = 10.0f, float intensity = 1.0f)
    {
        Light& light = MakeLight(type, position);
        light.m_Range = range;
        light.m_Intensity = intensity;
        light.Precalc();
        return light;
    }

    // Matches by address. The -1 for an absent light lets a test assert that it was culled.
    int IndexOf(const ActiveLights& active, const Light& light)
    {
        for (size_t i = 0; i < active.lights.size(); ++i)
            if (active.lights[i].light == &light)
                return int(i);
        return -1;
    }
};
} // namespace

// Twelve lights go in and seven come out. The far point light, the area light, the dim one, the
// baked-only one and the one on a hidden layer are dropped.
TEST_F(LightCullingTest, ActiveLightsComeInSixGroupsWithTheBrightestDirectionalFirst)
{
    Light& dimDirectional = Make(kDirectionalLight, Vector3f(0, 0, 0), 10, 1.0f);
    Light& brightDirectional = Make(kDirectionalLight, Vector3f(0, 0, 0), 10, 3.0f);
    Light& shadowedDirectional = Make(kDirectionalLight, Vector3f(0, 0, 0), 10, 0.2f);
    shadowedDirectional.m_Shadows.m_Type = 1; // 0.2 · 16 beats 3
    Light& offPoint = Make(kPointLight, Vector3f(0, 0, 103), 2);   // 1.5 radii beyond the far plane
    Light& point = Make(kPointLight, Vector3f(2, 0, 20), 3);
    // At the default 30-degree angle the bounding radius is 2 · 1.035, about 2.07. Lying 2.5
    // beyond the far plane, the spot misses the view but stays within two radii of it.
    Light& offSpot = Make(kSpotLight, Vector3f(0, 0, 102.5f), 2);
    Light& spot = Make(kSpotLight, Vector3f(0, 0, 20), 5);
    Make(kPointLight, Vector3f(0, 0, 104.5f), 2);                    // too far out
    Make(kAreaLight, Vector3f(0, 0, 20));
    Make(kPointLight, Vector3f(0, 0, 20), 3, 0.005f);               // too dim
    Light& baked = Make(kPointLight, Vector3f(0, 0, 20), 3);
    baked.m_ActuallyLightmapped = true;
    baked.m_Lightmapping = kLightmappingBakedOnly;
    Light& otherLayer = Make(kPointLight, Vector3f(0, 0, 20), 3);
    otherLayer.m_CullingMask.m_Bits = 1u << 5;

    LightCullInputs in = CameraInputs();
    // The camera leaves out layer 5 and otherLayer lights nothing else, so the two masks share no
    // bit.
    in.cullingMask = ~(1u << 5);
    ActiveLights active;
    CullLights(in, active);

    ASSERT_EQ(active.lights.size(), 7u);
    EXPECT_TRUE(active.hasMainLight);
    EXPECT_EQ(active.directionalCount, 3);
    EXPECT_EQ(active.onScreenSpotCount, 1);
    EXPECT_EQ(active.onScreenPointCount, 1);
    EXPECT_EQ(active.offScreenSpotCount, 1);
    EXPECT_EQ(active.offScreenPointCount, 1);
    // The main light moves to the front and the other directionals keep the order they were made
    // in, so the dimmer one comes before the brighter one.
    const Light* expected[] = {&shadowedDirectional, &dimDirectional, &brightDirectional, &spot, &point, &offSpot, &offPoint};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(active.lights[i].light, expected[i]) << i;

    // A directional light has no reach to project, so it covers the whole viewport and its bounds
    // are infinite.
    const ActiveLight& sun = active.lights[0];
    EXPECT_TRUE(sun.onScreen && sun.insideShadowRange);
    EXPECT_EQ(sun.screenRect, Rectf(0, 0, 1, 1));
    EXPECT_TRUE(std::isinf(sun.bounds.m_Extent.x));

    // The point light's cube, nearest face at depth 17, seen through a 60-degree lens.
    const ActiveLight& onScreen = active.lights[4];
    // One unit at depth 17 spans c, about 0.102, in clip space. The cube runs from x = -1 to 5, so
    // its left edge lands at (1 - c) / 2, about 0.449, and its width is 6c / 2 = 3c, about 0.306.
    // In y it runs from -3 to 3, which centres it.
    const float c = 1.0f / std::tan(3.14159265f / 6.0f) / 17.0f;
    EXPECT_TRUE(onScreen.onScreen);
    EXPECT_FALSE(onScreen.offScreen);
    EXPECT_NEAR(onScreen.screenRect.x, (1.0f - c) * 0.5f, 1e-4f);
    EXPECT_NEAR(onScreen.screenRect.width, 3.0f * c, 1e-4f);
    EXPECT_NEAR(onScreen.screenRect.y, (1.0f - 3.0f * c) * 0.5f, 1e-4f);
    EXPECT_NEAR(onScreen.screenRect.height, 3.0f * c, 1e-4f);
    EXPECT_EQ(onScreen.bounds.m_Center, Vector3f(2, 0, 20));
    EXPECT_TRUE(onScreen.insideShadowRange);

    const ActiveLight& farPoint = active.lights[6];
    EXPECT_TRUE(farPoint.offScreen);
    EXPECT_FALSE(farPoint.onScreen);
    // Fade drops from 1 at one radius outside the frustum to 0 at two. The centre is 3 beyond the
    // far plane and the radius is 2, giving 1 - (3 - 2) / 2 = 0.5.
    EXPECT_NEAR(farPoint.fade, 0.5f, 1e-4f);
    EXPECT_TRUE(farPoint.intersectsFar);
    EXPECT_FALSE(farPoint.insideShadowRange);
    EXPECT_EQ(farPoint.screenRect, Rectf(0, 0, 0, 0));
    // A spot fades by its widened bounding radius instead of its range, which gives about 0.79
    // here.
    const float spotRadius = 2.0f * offSpot.GetInvCosHalfSpotAngle();
    EXPECT_NEAR(active.lights[5].fade, 1.0f - (2.5f - spotRadius) / spotRadius, 1e-4f);
}

TEST_F(LightCullingTest, LightsThatReachTheViewButCannotLightWhatItShows)
{
    // A spot whose sphere pokes into the frustum while its pyramid lies beyond the far plane.
    Light& beyond = Make(kSpotLight, Vector3f(0, 0, 101), 5);
    // An automatically baked light outside the shadow range lights only through its lightmaps.
    Light& baked = Make(kPointLight, Vector3f(0, 0, 70), 3);
    baked.m_ActuallyLightmapped = true;
    baked.m_Lightmapping = kLightmappingAuto;
    Light& realtime = Make(kPointLight, Vector3f(0, 0, 70), 3);
    // Behind the camera, more than two radii outside the side planes: dropped.
    Make(kPointLight, Vector3f(0, 0, -30), 3);

    ActiveLights active;
    CullLights(CameraInputs(), active);
    ASSERT_EQ(active.lights.size(), 3u);
    const ActiveLight& spot = active.lights[size_t(IndexOf(active, beyond))];
    EXPECT_FALSE(spot.onScreen);
    EXPECT_FALSE(spot.offScreen);
    EXPECT_EQ(spot.screenRect, Rectf(0, 0, 0, 0));
    // The count follows the group the light was sorted into by its sphere, so it stays 1 although
    // the finer pyramid test cleared onScreen.
    EXPECT_EQ(active.onScreenSpotCount, 1);

    const ActiveLight& lightmapped = active.lights[size_t(IndexOf(active, baked))];
    EXPECT_EQ(lightmapped.lightmapMode, kLightmappingAuto);
    // The light's nearest point is at z = 67, past the shadow distance of 50.
    EXPECT_FALSE(lightmapped.insideShadowRange);
    EXPECT_FALSE(lightmapped.onScreen);
    const ActiveLight& live = active.lights[size_t(IndexOf(active, realtime))];
    // This light is not marked m_ActuallyLightmapped, so it is reported as realtime and stays on
    // screen at the very same place.
    EXPECT_EQ(live.lightmapMode, kLightmappingRealtimeOnly);
    EXPECT_TRUE(live.onScreen);
}

TEST_F(LightCullingTest, ShadowRangeAndOcclusionHooks)
{
    Light& near = Make(kPointLight, Vector3f(0, 0, 20), 3);
    Light& hidden = Make(kPointLight, Vector3f(0, 0, 30), 3);
    Light& queried = Make(kPointLight, Vector3f(0, 0, 40), 3);

    LightCullInputs in = CameraInputs();
    in.shadowSphereValid = true;
    in.shadowSphereCenter = Vector3f(0, 0, 0);
    in.shadowSphereRadius = 18.0f; // reaches the first light's sphere only
    // The hooks choose by depth, so each of them decides about a known light: the box test removes
    // the one at 30 and the sphere query the one at 40.
    in.isInShadowRange = [](void*, const AABB& box) { return box.m_Center.z < 25.0f; };
    in.isBoxOccluded = [](void*, const AABB& box) { return box.m_Center.z == 30.0f; };
    in.querySphereVisibility = [](void*, const Vector4f* spheres, int count, bool* visible) {
        for (int i = 0; i < count; ++i)
            visible[i] = spheres[i].z != 40.0f;
    };
    ActiveLights active;
    CullLights(in, active);
    ASSERT_EQ(active.lights.size(), 1u);
    EXPECT_EQ(active.lights[0].light, &near);
    EXPECT_TRUE(active.lights[0].insideShadowRange);
    EXPECT_EQ(IndexOf(active, hidden), -1);
    EXPECT_EQ(IndexOf(active, queried), -1);

    in.isBoxOccluded = nullptr;
    in.querySphereVisibility = nullptr;
    // The isInShadowRange hook still accepts this light at z = 20, so the false result shows that
    // passing the hook is not enough: the sphere must be reached too.
    in.shadowSphereRadius = 1.0f; // now the first light lies outside the shadow sphere
    CullLights(in, active);
    // The list is reused from the first call. Three entries instead of four show that CullLights
    // starts it afresh, and that null hooks hide nothing.
    ASSERT_EQ(active.lights.size(), 3u);
    EXPECT_FALSE(active.lights[0].insideShadowRange);
}

TEST_F(LightCullingTest, NodesGetTheLightsThatReachThem)
{
    Light& sun = Make(kDirectionalLight, Vector3f(0, 0, 0));
    Light& point = Make(kPointLight, Vector3f(0, 0, 20), 3);
    // A spot at (10, 0, 20) shining along +z.
    Light& spot = Make(kSpotLight, Vector3f(10, 0, 20), 10);
    Light& layered = Make(kPointLight, Vector3f(0, 0, 20), 3);
    layered.m_CullingMask.m_Bits = 1u << 4;
    Light& autoBaked = Make(kPointLight, Vector3f(0, 0, 20), 3);
    autoBaked.m_ActuallyLightmapped = true;
    autoBaked.m_Lightmapping = kLightmappingAuto;

    LightCullInputs in = CameraInputs();
    in.shadowDistance = 100.0f;
    ActiveLights active;
    CullLights(in, active);
    ASSERT_EQ(active.lights.size(), 5u);

    struct Case
    {
        const char* name;
        Vector3f center;
        float half;
        // Kind 1 is tested against the light's true shape, while kind 4 is satisfied by its
        // bounding box.
        int kind;
        uint32_t layerMask;
        // excludeAuto drops lights baked in auto mode, and dual brings them back.
        bool excludeAuto, dual;
        std::vector<const Light*> lights;
    };
    // With a half size of 0.3 the node's nearest corner is 2.3 from the light on each axis. That
    // is within the box's 3, but 2.3 · √3 is about 3.98, outside the sphere.
    const float corner = 2.6f; // inside the point light's box, outside its sphere
    // The spot's half angle is 15 degrees. Eight units along its axis the cone is about 2.1 wide
    // to each side, so the node at (10, 0, 28) is lit. The node beside the cone starts 2.1 off the
    // axis where the cone is less than 0.4 wide.
    const std::vector<Case> kCases = {
        {"near the point light", Vector3f(0, 0, 21), 0.5f, 1, 1, false, false, {&sun, &point, &autoBaked}},
        {"in the box corner", Vector3f(corner, corner, 20 + corner), 0.3f, 1, 1, false, false, {&sun}},
        {"a sprite in the box corner", Vector3f(corner, corner, 20 + corner), 0.3f, 4, 1, false, false, {&sun, &point, &autoBaked}},
        {"on the layer of the masked light", Vector3f(0, 0, 21), 0.5f, 1, 1u << 4, false, false, {&sun, &point, &layered, &autoBaked}},
        {"lightmapped", Vector3f(0, 0, 21), 0.5f, 1, 1, true, false, {&sun, &point}},
        {"lightmapped with dual maps", Vector3f(0, 0, 21), 0.5f, 1, 1, true, true, {&sun, &point, &autoBaked}},
        {"in the spot's cone", Vector3f(10, 0, 28), 0.5f, 1, 1, false, false, {&sun, &spot}},
        {"beside the cone", Vector3f(12.5f, 0, 21), 0.4f, 1, 1, false, false, {&sun}},
        {"far away", Vector3f(0, 0, 60), 0.5f, 1, 1, false, false, {&sun}},
    };
    for (const Case& c : kCases)
    {
        Matrix4x4f world;
        world.SetTranslate(c.center);
        const AABB worldBox(c.center, Vector3f(c.half, c.half, c.half));
        // Both boxes describe the same volume, since world carries the local box to the node's
        // centre.
        const AABB localBox(Vector3f(0, 0, 0), Vector3f(c.half, c.half, c.half));
        DynamicArray<int> indices(kMemTempAlloc);
        GetLightsAffectingNode(active, worldBox, localBox, world, 1.0f, c.kind, c.layerMask, c.excludeAuto, c.dual, indices);
        std::vector<const Light*> got;
        for (int index : indices)
            got.push_back(active.lights[size_t(index)].light);
        // Reported in the order of the active lights.
        std::vector<const Light*> ordered;
        // The case lists name which lights are expected, not their order. Rebuilding them in
        // active order makes the comparison catch wrong order and duplicates as well.
        for (size_t i = 0; i < active.lights.size(); ++i)
            for (const Light* l : c.lights)
                if (active.lights[i].light == l)
                    ordered.push_back(l);
        EXPECT_EQ(got, ordered) << c.name;
    }
}
