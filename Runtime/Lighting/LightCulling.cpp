/*
 * Builds a camera's list of active lights from the light manager, then answers which of them reach
 * a node and how much they matter at a position. CullLights gathers candidates as spheres, splits
 * them by the frustum into visible and nearby, thins the visible ones by occlusion, and appends
 * records group by group. The order of those appends matters: the group counts come from the
 * list's length as it grows, and a group is found by its offset. The node query and the importance
 * sort pass lights around as indices into that list, so the indices go stale at the next
 * CullLights.
 */
#include "Runtime/Lighting/LightCulling.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/FrustumGeometry.h"

namespace
{
// Working copy of a spot or point light while it is being culled; fade stays 1 unless
// SplitByFrustum puts the light among the nearby ones.
struct LightSphere
{
    Light* light;
    Vector3f center;
    float radius;
    float fade;
};

float PlaneDistance(const Vector4f& plane, const Vector3f& p) { return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w; }

// How far a point lies outside the frustum: the smallest distance among the planes it is outside of.
float DistanceOutsideFrustum(const Vector4f (&planes)[6], const Vector3f& p)
{
    // Stays 0 for a point inside. With unit normals the result never exceeds the true distance, so
    // a light is kept too often rather than too rarely: 3 outside the left plane and 5 outside the
    // top one gives 3.
    float outside = 0.0f;
    bool any = false;
    for (const Vector4f& plane : planes)
    {
        const float d = PlaneDistance(plane, p);
        if (d < 0.0f)
        {
            // The flag is needed because outside starts at 0, which would win every min.
            outside = any ? std::min(outside, -d) : -d;
            any = true;
        }
    }
    return outside;
}

// The weights add up to 1, so a white light of intensity 2 scores 2.
float Luminance(const ColorRGBAf& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

// The light's own mode counts only once it is actually lightmapped; until then the result is 0,
// whatever mode is set on it.
int EffectiveLightmapMode(const Light& light)
{
    if (light.m_Type == kAreaLight)
        return 2;
    return light.m_ActuallyLightmapped ? light.m_Lightmapping : 0;
}

// Copies what the per-node tests need, so that a light can be rejected by mask or mode without
// touching the Light. The record keeps a plain pointer, so the light must outlive the list.
void FillCommon(ActiveLight& active, Light& light)
{
    active.light = &light;
    active.lightmapMode = EffectiveLightmapMode(light);
    active.cullingMask = light.m_CullingMask.m_Bits;
    active.hasCookie = light.HasCookie();
    active.renderMode = light.m_RenderMode;
    active.type = light.m_Type;
}

// A directional light has no position: its box is infinite and its rectangle covers the whole
// view. GetLightsAffectingNode skips the box test for these records by their index.
void FillDirectionalActiveLight(ActiveLights& out, Light& light)
{
    ActiveLight active;
    FillCommon(active, light);
    active.insideShadowRange = true;
    active.onScreen = true;
    active.bounds = AABB(Vector3f(0, 0, 0), Vector3f(HUGE_VALF, HUGE_VALF, HUGE_VALF));
    active.screenRect = Rectf(0, 0, 1, 1);
    active.offScreen = false;
    active.fade = 1.0f;
    out.lights.push_back(active);
}

// The four far corners of a spot light's pyramid, then its apex.
void SpotCorners(const Light& light, Vector3f (&corners)[5])
{
    // The light shines along its local +z. Dividing by the cotangent multiplies by the tangent: a
    // half angle of 45 degrees and range 10 give half = 10, so the far corners are at (±10, ±10,
    // 10) before the transform.
    const Matrix4x4f m = light.GetLocalToWorldMatrix();
    const float range = light.m_Range;
    const float half = range / light.GetCotanHalfSpotAngle();
    corners[0] = m.MultiplyPoint3(Vector3f(-half, -half, range));
    corners[1] = m.MultiplyPoint3(Vector3f(half, -half, range));
    corners[2] = m.MultiplyPoint3(Vector3f(half, half, range));
    corners[3] = m.MultiplyPoint3(Vector3f(-half, half, range));
    corners[4] = light.GetWorldPosition();
}

// Appends one record for a spot or point light, even when the tests below turn its onScreen flag
// off. The callers' group counts come from the list's length, so such lights still count in their
// group.
void FillLocalActiveLight(const LightCullInputs& in, ActiveLights& out, const LightSphere& sphere, const Rectf& rect,
                          bool onScreen)
{
    Light& light = *sphere.light;
    ActiveLight active;
    FillCommon(active, light);
    active.onScreen = onScreen;
    active.offScreen = !onScreen;
    active.screenRect = rect;
    active.fade = sphere.fade;

    // Both limits move slightly inwards, so a volume that almost touches a clip plane counts as
    // crossing it: near 0.3 becomes 0.3003, far 1000 becomes 999.
    const float nearLimit = in.nearClip * 1.001f;
    const float farLimit = in.farClip * 0.999f;
    // Depths are measured along the view direction from the camera, so they compare directly with
    // the clip and shadow distances.
    const float cameraDepth = Dot(in.viewDirection, in.cameraPosition);
    auto depth = [&](const Vector3f& p) { return Dot(in.viewDirection, p) - cameraDepth; };
    const float z = depth(sphere.center);
    const float r = sphere.radius;
    float minDepth;
    if (light.m_Type == kPointLight)
    {
        active.bounds = AABB(sphere.center, Vector3f(r, r, r));
        // The stretched radius makes the crossing flags err towards true. With z = 12.5, r = 10
        // and a near clip of 0.3, 12.5 - 12.7 = -0.2 counts as crossing, although the sphere
        // itself begins at depth 2.5; minDepth uses the plain radius.
        active.intersectsNear = z - 1.27f * r <= nearLimit;
        active.intersectsFar = z + 1.27f * r >= farLimit;
        minDepth = z - r;
    }
    else
    {
        Vector3f corners[5];
        SpotCorners(light, corners);
        // The ranges start inverted so that the first corner sets both ends; box has to start out
        // empty in the same way.
        float dMin = HUGE_VALF, dMax = -HUGE_VALF;
        MinMaxAABB box;
        for (const Vector3f& c : corners)
        {
            const float d = depth(c);
            dMin = std::min(dMin, d);
            dMax = std::max(dMax, d);
            for (int axis = 0; axis < 3; ++axis)
            {
                box.m_Min[axis] = std::min(box.m_Min[axis], c[axis]);
                box.m_Max[axis] = std::max(box.m_Max[axis], c[axis]);
            }
        }
        active.intersectsNear = dMin <= nearLimit;
        active.intersectsFar = dMax >= farLimit;
        // The pyramid and the sphere each give a lower bound for the light's depth, and the larger
        // one is tighter. A pyramid corner can stick out of the sphere towards the camera, because
        // the radius reaches the cone's rim and not the corners.
        minDepth = std::max(dMin, z - r);
        if (minDepth > in.farClip)
        {
            // A spot light wholly beyond the far plane keeps its place in the list but shows
            // nothing; offScreen is left as it was, so both flags can be false.
            active.onScreen = false;
            active.screenRect = Rectf(0, 0, 0, 0);
        }
        active.bounds = AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
    }

    // The light must begin before the shadow distance, and that distance must lie beyond the near
    // plane. With a valid shadow sphere the light's sphere must also touch it, and then the
    // camera's callback decides; without a valid sphere the callback is not asked.
    bool inRange = false;
    if (minDepth < in.shadowDistance && in.shadowDistance > in.nearClip)
    {
        inRange = true;
        if (in.shadowSphereValid)
        {
            // Two spheres touch when their centres are no further apart than the sum of the radii;
            // comparing squares saves the root.
            const float reach = r + in.shadowSphereRadius;
            if (SqrMagnitude(sphere.center - in.shadowSphereCenter) > reach * reach)
                inRange = false;
            else if (in.isInShadowRange != nullptr)
                inRange = in.isInShadowRange(in.shadowUser, active.bounds);
        }
    }
    active.insideShadowRange = inRange;
    if (active.lightmapMode == kLightmappingAuto && !inRange)
    {
        // An automatic light outside the shadow range is not shown on screen, but its record and
        // bounds remain for the node query.
        active.onScreen = false;
        active.screenRect = Rectf(0, 0, 0, 0);
    }
    out.lights.push_back(active);
}

// Sutherland-Hodgman clip of a convex polygon against n·p + d >= 0.
int ClipPolygon(const Vector3f* in, int count, const Vector3f& n, float d, Vector3f* out)
{
    // Walks the edges, keeping inside corners and adding a point where an edge crosses the plane.
    // A convex polygon grows by at most one corner, so out needs room for count + 1. A corner
    // exactly on the plane may come out twice, which does not change the bounds taken from the
    // result.
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& a = in[i];
        const Vector3f& b = in[(i + 1) % count];
        const float da = Dot(n, a) + d;
        const float db = Dot(n, b) + d;
        if (da >= 0.0f)
            out[kept++] = a;
        // The signs differ here, so da - db is not 0. With da = 3 and db = -1 the crossing lies at
        // 3 / 4 of the way from a to b.
        if ((da >= 0.0f) != (db >= 0.0f))
            out[kept++] = a + (b - a) * (da / (da - db));
    }
    return kept;
}

// Tests the light's pyramid against the node's box in the node's own space, where the box is tight
// even if the node is rotated. The pyramid encloses the cone, so a node in one of its corners
// passes although the cone misses it.
bool SpotReachesNode(const Light& light, const AABB& localAABB, const Matrix4x4f& worldMatrix)
{
    Matrix4x4f projection;
    // A perspective projection needs a near plane above 0; it scales with the range, so range 100
    // gives 0.001, and has a floor for short ranges.
    projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), std::max(0.0001f, light.m_Range * 0.00001f),
                                   light.m_Range);
    // The light looks along +z while the projection looks along -z, hence the mirrored axis. Read
    // from right to left, the product goes from node to world, to light, to clip space, so the
    // extracted planes are in node space.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    Matrix4x4f m = projection;
    m *= flip;
    m *= light.GetWorldToLocalMatrix();
    m *= worldMatrix;
    Plane planes[6];
    ExtractProjectionPlanes(m, planes);
    return IntersectAABBFrustum(localAABB, planes);
}

// Brings the light's centre and range into the node's space and measures the distance to the local
// box there. A light that just touches the box does not reach it.
bool PointReachesNode(const Light& light, const AABB& localAABB, const Matrix4x4f& m, float inverseScale)
{
    const Vector3f d = light.GetWorldPosition() - Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
    Vector3f center(m.Get(0, 0) * d.x + m.Get(1, 0) * d.y + m.Get(2, 0) * d.z,
                    m.Get(0, 1) * d.x + m.Get(1, 1) * d.y + m.Get(2, 1) * d.z,
                    m.Get(0, 2) * d.x + m.Get(1, 2) * d.y + m.Get(2, 2) * d.z);
    // Multiplying by the transposed matrix undoes the rotation but applies the scale once more, so
    // the inverse scale is needed twice. At scale 2, a light 10 units away along an axis gives 20,
    // and 20 * 0.25 = 5 local units. This holds for uniform scale.
    center *= inverseScale * inverseScale;
    const float radius = light.m_Range * inverseScale;
    return CalculateSqrDistance(center, localAABB) < radius * radius;
}
} // namespace

// Clips the faces of the light's volume to the part in front of the camera, projects what is left
// and takes its bounds. Clipping has to come before the divide, since points behind the camera
// would project to the wrong side. outRect is written even on failure and means something only
// when the result is true.
bool CalculateLightScreenRect(const LightCullInputs& in, const Light& light, Rectf& outRect)
{
    // The volume's faces: a cube's six quads, or a spot pyramid's base and four sides.
    Vector3f faces[6][4];
    int faceSizes[6];
    int faceCount = 0;
    if (light.m_Type == kPointLight)
    {
        const Vector3f c = light.GetWorldPosition();
        const float r = light.m_Range;
        Vector3f v[8];
        // Bits 0, 1 and 2 of the index choose +x, +y and +z: corner 5 is (+r, -r, +r). The quads
        // below list their corners in ring order, as ClipPolygon needs neighbouring corners to
        // share an edge.
        for (int i = 0; i < 8; ++i)
            v[i] = c + Vector3f(i & 1 ? r : -r, i & 2 ? r : -r, i & 4 ? r : -r);
        static const int kQuads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (int f = 0; f < 6; ++f)
        {
            for (int k = 0; k < 4; ++k)
                faces[f][k] = v[kQuads[f][k]];
            faceSizes[f] = 4;
        }
        faceCount = 6;
    }
    else
    {
        Vector3f corners[5];
        SpotCorners(light, corners);
        // The base comes first, then four triangles that join the apex to one base edge each.
        for (int k = 0; k < 4; ++k)
            faces[0][k] = corners[k];
        faceSizes[0] = 4;
        for (int s = 0; s < 4; ++s)
        {
            faces[1 + s][0] = corners[4];
            faces[1 + s][1] = corners[s];
            faces[1 + s][2] = corners[(s + 1) % 4];
            faceSizes[1 + s] = 3;
        }
        faceCount = 5;
    }

    const Vector3f& v = in.viewDirection;
    // u is the near plane's depth along the view direction, which must have unit length. The clip
    // plane sits a little beyond it, by a margin that grows with the numbers involved: range 10
    // and u = 0.3 give 0.00103.
    const float u = Dot(v, in.cameraPosition + v * in.projectionNear);
    const float d = -u - 0.0001f * (light.m_Range + std::fabs(u));
    // If every face is clipped away these stay inverted, and the final comparison returns false.
    float minX = HUGE_VALF, minY = HUGE_VALF, maxX = -HUGE_VALF, maxY = -HUGE_VALF;
    for (int f = 0; f < faceCount; ++f)
    {
        Vector3f clipped[8];
        const int kept = ClipPolygon(faces[f], faceSizes[f], v, d, clipped);
        for (int k = 0; k < kept; ++k)
        {
            const Vector3f& p = clipped[k];
            const Matrix4x4f& m = in.worldToClip;
            const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
            const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
            const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
            const float invW = w != 0.0f ? 1.0f / w : 0.0f;
            minX = std::min(minX, x * invW);
            maxX = std::max(maxX, x * invW);
            minY = std::min(minY, y * invW);
            maxY = std::max(maxY, y * invW);
        }
    }
    // Maps clip space -1..1 to 0..1 without clamping: x from -0.5 to 1.5 becomes a left edge of
    // 0.25 and a width of 1, which runs past the view's edge.
    outRect = Rectf((minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f);
    return minX < maxX || minY < maxY;
}

namespace
{
// The lights that may light this view: directional ones apart, spot and point lights as spheres.
void GatherLights(const LightCullInputs& in, LightManager& manager, DynamicArray<LightSphere>& spheres,
                  DynamicArray<Light*>& directional)
{
    for (Light* light = manager.First(); light != nullptr; light = manager.Next(*light))
    {
        // Area lights leave before the type checks, so they do not end up in the error log at the
        // bottom.
        if (light->m_Type == kAreaLight)
            continue;
        if (light->m_ActuallyLightmapped && light->m_Lightmapping == kLightmappingBakedOnly)
            continue;
        if ((light->m_CullingMask.m_Bits & in.cullingMask) == 0 || light->m_Intensity < 0.01f || !light->IsValidToRender())
            continue;
        if (light->m_Type == kDirectionalLight)
            directional.push_back(light);
        else if (light->m_Type == kSpotLight || light->m_Type == kPointLight)
        {
            float radius = light->m_Range;
            // The sphere sits at the apex, so its radius is the slant length to the cone's rim:
            // range 10 with a half angle of 60 degrees gives 20.
            if (light->m_Type == kSpotLight)
                radius *= light->GetInvCosHalfSpotAngle();
            spheres.push_back(LightSphere{light, light->GetWorldPosition(), radius, 1.0f});
        }
        else
            LogMessage("Unsupported light type", 0, __FILE__, __LINE__, kLogModeError, light->GetInstanceID());
    }
}

// Visible and nearby lights; nearby ones fade out over one more radius.
void SplitByFrustum(const LightCullInputs& in, const DynamicArray<LightSphere>& spheres, DynamicArray<LightSphere>& visible,
                    DynamicArray<LightSphere>& nearby)
{
    visible.reserve(spheres.size());
    nearby.reserve(spheres.size());
    for (const LightSphere& sphere : spheres)
    {
        const float o = DistanceOutsideFrustum(in.frustumPlanes, sphere.center);
        // With radius 10, a distance below 10 is visible, 15 is nearby with fade 0.5, and 20 or
        // more is dropped. A radius of 0 passes neither test, so the division below never sees it.
        if (o < sphere.radius)
            visible.push_back(sphere);
        else if (o < 2.0f * sphere.radius)
        {
            LightSphere near = sphere;
            near.fade = 1.0f - (o - sphere.radius) / sphere.radius;
            nearby.push_back(near);
        }
    }
}

// Drops the visible lights whose box is occluded, then those the sphere query finds hidden.
void DropOccluded(const LightCullInputs& in, DynamicArray<LightSphere>& visible)
{
    // A hidden light is dropped altogether and does not move to the nearby ones. The box test runs
    // first to keep the sphere query short.
    DynamicArray<LightSphere> kept(kMemTempAlloc);
    kept.reserve(visible.size());
    for (const LightSphere& sphere : visible)
    {
        const AABB box(sphere.center, Vector3f(sphere.radius, sphere.radius, sphere.radius));
        if (in.isBoxOccluded == nullptr || !in.isBoxOccluded(in.occlusionUser, box))
            kept.push_back(sphere);
    }
    if (in.querySphereVisibility != nullptr && !kept.empty())
    {
        DynamicArray<Vector4f> query(kMemTempAlloc);
        // The flags start true because the query only clears those of hidden spheres; query and
        // flags share the order of kept.
        DynamicArray<bool> flags(kept.size(), true, kMemTempAlloc);
        query.reserve(kept.size());
        for (const LightSphere& s : kept)
            query.push_back(Vector4f(s.center.x, s.center.y, s.center.z, s.radius));
        in.querySphereVisibility(in.occlusionUser, query.data(), int(query.size()), flags.data());
        visible.clear();
        for (size_t i = 0; i < kept.size(); ++i)
            if (flags[i])
                visible.push_back(kept[i]);
    }
    else
    {
        visible.clear();
        for (const LightSphere& s : kept)
            visible.push_back(s);
    }
}

// The directional lights, the main light first: the brightest; ties keep the earlier one, weight 0 never wins.
void AddDirectionalLights(ActiveLights& out, const DynamicArray<Light*>& directional)
{
    // Has to run on an empty list, since directionalCount is taken from the list's length at the
    // end.
    int mainIndex = -1;
    float best = 0.0f;
    for (size_t i = 0; i < directional.size(); ++i)
    {
        const Light& light = *directional[i];
        float weight = 0.0f;
        if (light.m_RenderMode != kLightRenderNotImportant &&
            !(light.m_ActuallyLightmapped && light.m_Lightmapping == kLightmappingBakedOnly))
        {
            // Shadows outweigh plain brightness: a white light of intensity 0.5 with shadows
            // scores 8 and beats one of intensity 4 without.
            weight = light.m_Intensity * Luminance(light.m_Color);
            if (light.m_Shadows.m_Type != 0)
                weight *= 16.0f;
        }
        if (weight > best)
        {
            best = weight;
            mainIndex = int(i);
        }
    }
    // There may be no main light, for example when the directional lights are all marked not
    // important; they are then appended below with hasMainLight false.
    if (mainIndex >= 0)
    {
        FillDirectionalActiveLight(out, *directional[size_t(mainIndex)]);
        out.hasMainLight = true;
    }
    for (size_t i = 0; i < directional.size(); ++i)
        if (int(i) != mainIndex)
            FillDirectionalActiveLight(out, *directional[i]);
    out.directionalCount = int(out.lights.size());
}

// The visible spot, then point lights with their screen rectangles; one without a rectangle joins the
// nearby ones, unfaded.
void AddOnScreenLights(const LightCullInputs& in, ActiveLights& out, const DynamicArray<LightSphere>& visible,
                       DynamicArray<LightSphere>& nearby)
{
    // Spot before point is the group order that the Begin methods of ActiveLights rely on. This
    // step also adds to nearby, so it must run before AddOffScreenLights.
    for (int type : {int(kSpotLight), int(kPointLight)})
    {
        const size_t before = out.lights.size();
        for (const LightSphere& sphere : visible)
        {
            if (sphere.light->m_Type != type)
                continue;
            // A light whose rectangle is valid but practically without width or height goes into
            // neither list.
            Rectf rect;
            if (!CalculateLightScreenRect(in, *sphere.light, rect))
            {
                LightSphere near = sphere;
                near.fade = 1.0f;
                nearby.push_back(near);
            }
            else if (rect.width > 1e-5f && rect.height > 1e-5f)
                FillLocalActiveLight(in, out, sphere, rect, true);
        }
        (type == kSpotLight ? out.onScreenSpotCount : out.onScreenPointCount) = int(out.lights.size() - before);
    }
}

// Off-screen lights carry an empty rectangle and the fade from SplitByFrustum, or 1 when they came
// from AddOnScreenLights.
void AddOffScreenLights(const LightCullInputs& in, ActiveLights& out, const DynamicArray<LightSphere>& nearby)
{
    for (int type : {int(kSpotLight), int(kPointLight)})
    {
        const size_t before = out.lights.size();
        for (const LightSphere& sphere : nearby)
            if (sphere.light->m_Type == type)
                FillLocalActiveLight(in, out, sphere, Rectf(0, 0, 0, 0), false);
        (type == kSpotLight ? out.offScreenSpotCount : out.offScreenPointCount) = int(out.lights.size() - before);
    }
}
} // namespace

void CullLights(const LightCullInputs& in, ActiveLights& out)
{
    // Reset before the manager is looked up, so that without one the caller gets an empty list and
    // not the previous one.
    out.lights.clear();
    out.hasMainLight = false;
    out.directionalCount = out.onScreenSpotCount = out.onScreenPointCount = 0;
    out.offScreenSpotCount = out.offScreenPointCount = 0;
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return;

    const int total = manager->GetLightCount();
    DynamicArray<LightSphere> spheres(kMemTempAlloc);
    DynamicArray<Light*> directional(kMemTempAlloc);
    spheres.reserve(size_t(total));
    directional.reserve(size_t(total));
    GatherLights(in, *manager, spheres, directional);
    DynamicArray<LightSphere> visible(kMemTempAlloc);
    DynamicArray<LightSphere> nearby(kMemTempAlloc);
    SplitByFrustum(in, spheres, visible, nearby);
    if (in.isBoxOccluded != nullptr || in.querySphereVisibility != nullptr)
        DropOccluded(in, visible);
    // Enough for the worst case: a light moved from visible to nearby leaves the sum unchanged.
    out.lights.reserve(visible.size() + nearby.size() + directional.size());
    AddDirectionalLights(out, directional);
    AddOnScreenLights(in, out, visible, nearby);
    AddOffScreenLights(in, out, nearby);
}

void GetLightsAffectingNode(const ActiveLights& activeLights, const AABB& worldAABB, const AABB& localAABB,
                            const Matrix4x4f& worldMatrix, float inverseScale, int rendererKind, uint32_t layerMask,
                            bool excludeAutoLights, bool dualLightmaps, DynamicArray<int>& outIndices)
{
    // With dual lightmaps automatic lights stay in, even for nodes that ask to exclude them.
    const bool excludeAuto = excludeAutoLights && !dualLightmaps;
    for (size_t i = 0; i < activeLights.lights.size(); ++i)
    {
        const ActiveLight& active = activeLights.lights[i];
        if ((active.cullingMask & layerMask) == 0)
            continue;
        if (excludeAuto && active.lightmapMode == kLightmappingAuto)
            continue;
        // The directional lights lead the list and need no spatial test. For the others the cheap
        // world box test comes before the exact one; point lights on kind 4 renderers stop at the
        // box. onScreen is not checked, so off-screen lights are returned too.
        if (int(i) >= activeLights.directionalCount)
        {
            if (!IntersectAABBAABBStrict(worldAABB, active.bounds))
                continue;
            if (active.type == kSpotLight)
            {
                if (!SpotReachesNode(*active.light, localAABB, worldMatrix))
                    continue;
            }
            else if (rendererKind != 4 && !PointReachesNode(*active.light, localAABB, worldMatrix, inverseScale))
                continue;
        }
        // Appends without clearing, in list order, so the result keeps the grouping of
        // ActiveLights.
        outIndices.push_back(int(i));
    }
}

// Brightness at the position, with shadows favoured for directional lights. The render mode then
// shifts the key by 1000, which separates the modes as long as brightness stays well below that:
// 0.2 marked important gives 1000.2, 5 marked not important gives -995.
float GetLightImportanceKey(const Light& light, const Vector3f& position)
{
    float importance = light.m_Intensity * Luminance(light.m_Color);
    if (light.m_Type == kDirectionalLight)
    {
        if (light.m_Shadows.m_Type != 0)
            importance *= 16.0f;
    }
    else
        importance *= GetAttenuationForSquaredDistance(light, SqrMagnitude(light.GetWorldPosition() - position));
    if (light.m_RenderMode == kLightRenderImportant)
        importance += 1000.0f;
    else if (light.m_RenderMode == kLightRenderNotImportant)
        importance -= 1000.0f;
    return importance;
}

// Keys are computed once per light, before sorting, so comparisons stay cheap. The sort is not
// stable: lights with equal keys may come out in either order.
void SortLightsByImportance(LightSortEntry* entries, const int* indices, int count, const ActiveLights& activeLights,
                            const Vector3f& position)
{
    for (int i = 0; i < count; ++i)
    {
        entries[i].index = indices[i];
        entries[i].key = GetLightImportanceKey(*activeLights.lights[size_t(indices[i])].light, position);
    }
    std::sort(entries, entries + count, [](const LightSortEntry& a, const LightSortEntry& b) { return a.key > b.key; });
}
