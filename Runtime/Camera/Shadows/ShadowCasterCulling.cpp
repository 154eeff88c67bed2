/*
 * Decides which renderers can throw a light's shadows into the camera's shadow range, and with
 * which materials. CullShadowCasters stretches the receiver frustum towards the light, culls the
 * scene nodes against that volume, then thins the resulting lists in place by renderer settings,
 * layer and the light's own shape. CollectShadowCasters runs on those lists afterwards and turns
 * each surviving renderer into a caster that owns a run of consecutive parts. The casters keep
 * pointers into the scene's node lists, so those lists must stay in place for as long as the
 * casters are used.
 */
#include "Runtime/Camera/Shadows/ShadowCasterCulling.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Math/Vector4.h"

namespace
{
// Clip-cube face of each frustum plane: axis and side.
const int kFaceAxis[6] = {0, 0, 1, 1, 2, 2};
// Read together with kFaceAxis in the order left, right, bottom, top, near, far: entry 3 has axis
// 1 and side 1, so top is the face where clip y is 1.
const float kFaceSide[6] = {-1, 1, -1, 1, -1, 1};
// Side planes taken cyclically: left, bottom, right, top.
const int kSideOrder[4] = {0, 2, 1, 3};

// Appends planes through silhouette edges to out, after the face planes already counted in count.
// Add names an edge by its two faces and finds its ends as corners of the clip cube; Corner takes
// those to the world.
struct EdgePlaneBuilder
{
    const Plane* frustum;
    const Matrix4x4f& clipToWorld;
    Vector3f eye;
    float nearFactor, farFactor;
    int lightType;
    Vector3f lightVector;
    Plane* out;
    int count;

    Vector3f Corner(const float clip[3]) const
    {
        const Vector4f p = MultiplyVector4(clipToWorld, Vector4f(clip[0], clip[1], clip[2], 1.0f));
        // A w this close to zero cannot be divided by, so the corner falls back to the world
        // origin.
        const Vector3f world = std::fabs(p.w) > 1e-7f ? Vector3f(p.x / p.w, p.y / p.w, p.z / p.w) : Vector3f::zero;
        // The exact comparison holds because Add writes -1 and 1 as literals. A factor of 0.5 puts
        // the corner halfway between the eye and its unprojected place.
        const float factor = clip[2] == -1.0f ? nearFactor : farFactor;
        return eye + (world - eye) * factor;
    }

    // The plane through the edge where faces a and b meet, containing the light's direction or position.
    void Add(int a, int b)
    {
        // Leaving out a plane only makes the volume larger, so a full array can keep too many
        // casters but not lose one.
        if (count >= kMaxShadowCullingPlanes)
            return;
        float ends[2][3];
        // The three axes add up to 3, so the rest is the axis the edge runs along: left and near
        // use 0 and 2, which leaves 1, and the ends differ in clip y.
        const int free = 3 - kFaceAxis[a] - kFaceAxis[b];
        for (int e = 0; e < 2; ++e)
        {
            ends[e][kFaceAxis[a]] = kFaceSide[a];
            ends[e][kFaceAxis[b]] = kFaceSide[b];
            ends[e][free] = e == 0 ? -1.0f : 1.0f;
        }
        const Vector3f p0 = Corner(ends[0]), p1 = Corner(ends[1]);
        Plane plane;
        if (lightType == kDirectionalLight)
        {
            if (SqrMagnitude(p1 - p0) <= 0.0f)
                return;
            // The cross product gives a plane that holds both the edge and the light's direction.
            // An edge almost parallel to the light leaves a normal too short to normalise, and no
            // plane is added.
            const Vector3f n = Cross(p1 - p0, lightVector);
            const float length = Magnitude(n);
            if (length < 0.001f)
                return;
            plane = Plane(n / length, -Dot(n / length, p0));
        }
        else
        {
            // Three points fix this plane: both ends of the edge and the light itself. They give
            // no normal when the light is in line with the edge.
            const Vector3f n = Cross(p1 - lightVector, p0 - lightVector);
            const float length = Magnitude(n);
            if (length <= 0.0f)
                return;
            plane = Plane(n / length, -Dot(n / length, lightVector));
        }
        // The sign of the cross product depends on the order of the ends. Both face normals point
        // into the volume, so a normal against their sum is turned round to keep the inside
        // positive.
        if (Dot(plane.normal, frustum[a].normal + frustum[b].normal) < 0.0f)
            plane = Plane(-plane.normal, -plane.distance);
        out[count++] = plane;
    }
};

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result = a;
    result *= b;
    return result;
}

struct CasterContext
{
    const ShadowCullData& cull;
    uint32_t cullingMask;
    bool excludeLightmapped;
};

bool IsShadowCaster(const CasterContext& context, const SceneNode& node, const AABB& bounds)
{
    const BaseRenderer* renderer = node.renderer;
    if (renderer == nullptr || !renderer->GetCastShadows())
        return false;
    if (context.excludeLightmapped && renderer->HasLightmapIndex())
        return false;
    // The range check comes first because shifting by a negative count or by 32 and more is
    // undefined, and the layer also indexes the distance array below.
    if (node.layer < 0 || node.layer >= 32 || (context.cullingMask & (1u << node.layer)) == 0)
        return false;
    const float distance = context.cull.layerCullDistances[node.layer];
    // Zero means the layer has no limit of its own.
    if (distance == 0.0f)
        return true;
    // The distance is taken to the box's centre: with a limit of 50, a centre 60 away fails even
    // if the box reaches in to 45.
    if (context.cull.layerCullSpherical)
        return SqrMagnitude(bounds.m_Center - context.cull.position) <= distance * distance;
    const Plane far(context.cull.shadowCullPlanes[kPlaneFrustumFar].normal, distance + context.cull.farPlaneBase);
    return IntersectAABBPlaneBounds(bounds, &far, 1);
}

Matrix4x4f SpotWorldToClip(const Light& light)
{
    Matrix4x4f projection, flip, worldToLight;
    // The near plane sits almost at the light, so the cull keeps casters close to it; RenderSpot
    // draws with a larger near distance of its own.
    projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), 0.0001f, light.m_Range);
    flip.SetScale(Vector3f(1, 1, -1));
    Matrix4x4f::Invert_General3D(light.GetLocalToWorldMatrix(), worldToLight);
    return Multiply(projection, Multiply(flip, worldToLight));
}
} // namespace

int CalculateShadowCullingPlanes(const Plane frustum[6], const Matrix4x4f& clipToWorld, const Vector3f& eye,
                                 float nearFactor, float farFactor, int lightType, const Vector3f& lightVector,
                                 const bool skip[6], Plane out[kMaxShadowCullingPlanes])
{
    bool facing[6], valid[6];
    int count = 0;
    for (int i = 0; i < 6; ++i)
    {
        Plane plane = frustum[i];
        bool accepted;
        if (lightType == kDirectionalLight)
        {
            // Normals point inwards, so a negative product means the light leaves through this
            // face, and nothing beyond it can shadow the inside. With light shining along (0, -1,
            // 0), a floor with normal (0, 1, 0) gives -1 and stays; a ceiling gives 1 and is
            // dropped, leaving the volume open upwards.
            const float v = Dot(plane.normal, lightVector);
            facing[i] = v < 0.0f;
            valid[i] = true;
            accepted = facing[i];
        }
        else
        {
            // With a positional light, a face is kept when the light is on its inner side:
            // whatever lies beyond the face is then behind the receivers as seen from the light.
            const float v = plane.GetDistanceToPoint(lightVector);
            facing[i] = false;
            valid[i] = true;
            accepted = v > -0.01f;
            if (accepted)
            {
                facing[i] = true;
                // Within 0.01 of the plane the light is nearly in it, and the edges of this face
                // would give unstable planes, so they are left out.
                valid[i] = v >= 0.01f;
                // A light just outside the plane: the plane moves out to it.
                if (v < 0.0f)
                    plane.distance -= v;
            }
        }
        if (accepted && !skip[i] && count < kMaxShadowCullingPlanes)
            out[count++] = plane;
    }

    EdgePlaneBuilder edges{frustum, clipToWorld, eye, nearFactor, farFactor, lightType, lightVector, out, count};
    // Where one side is kept and its neighbour is not, their common edge is on the silhouette. The
    // modulo closes the ring: k = 3 pairs top with left.
    for (int k = 0; k < 4; ++k)
    {
        const int a = kSideOrder[k], b = kSideOrder[(k + 1) % 4];
        if (!skip[a] && facing[a] != facing[b] && valid[a] && valid[b])
            edges.Add(a, b);
    }
    for (int a : {int(kPlaneFrustumNear), int(kPlaneFrustumFar)})
    {
        if (skip[a])
            continue;
        for (int k = 0; k < 4; ++k)
        {
            const int j = kSideOrder[k];
            if (facing[a] != facing[j] && valid[a] && valid[j])
                edges.Add(a, j);
        }
    }
    return edges.count;
}

void CullShadowCasters(const Light& light, const ShadowCullData& cull, bool excludeLightmapped, CullingOutput& out)
{
    if (cull.sceneCullParameters == nullptr || cull.camera == nullptr)
        return;
    const int type = light.m_Type;
    const bool directional = type == kDirectionalLight;
    const Vector3f lightVector = directional ? light.GetWorldForward() : light.GetWorldPosition();
    const bool noSkips[6] = {};
    // Works on a copy, because the planes, masks and light direction set below must not reach the
    // camera's own parameters.
    SceneCullingParameters params = *cull.sceneCullParameters;
    params.cullingPlaneCount = CalculateShadowCullingPlanes(cull.shadowCullPlanes, cull.shadowClipToWorld, cull.position,
                                                            1.0f, cull.shadowRangeRatio, type, lightVector, noSkips,
                                                            params.cullingPlanes);
    // Distances and masks are the caster test's below.
    params.layerCull = kLayerCullNone;
    params.cullingMask = light.m_CullingMask.m_Bits & cull.camera->GetCullingMask();
    if (directional)
        params.lightDir = -light.GetWorldForward();
    // With occlusion data a sun's casters are only those whose shadows can reach what the camera sees.
    if (directional && cull.occlusionCullRecord != nullptr && params.useOcclusionCulling)
        CullShadowCasterNodesWithOcclusion(params, cull.occlusionCullRecord->output, out);
    else
        CullSceneNodes(params, out);
    params.useOcclusionCulling = false;

    const CasterContext context{cull, params.cullingMask, excludeLightmapped};
    Plane spotPlanes[6];
    Matrix4x4f spotWorldToClip;
    if (type == kSpotLight)
    {
        spotWorldToClip = SpotWorldToClip(light);
        ExtractProjectionPlanes(spotWorldToClip, spotPlanes);
    }
    for (int kind = 0; kind < kCullingNodeKindCount; ++kind)
    {
        VisibleList& list = out.visible[kind];
        const CullingNodeList& nodes = params.nodeLists[kind];
        // The list is compacted in place. kept never passes i, so a write cannot overwrite an
        // index that is still to be read.
        int kept = 0;
        for (int i = 0; i < list.count; ++i)
        {
            const int32_t index = list.indices[i];
            const SceneNode& node = nodes.nodes[index];
            const AABB& bounds = nodes.bounds[index];
            if (!IsShadowCaster(context, node, bounds))
                continue;
            if (type == kSpotLight)
            {
                if (!IntersectAABBFrustum(bounds, spotPlanes))
                    continue;
                // The world box of a turned renderer is loose: its own box in its own space decides.
                const TransformInfo& info = node.renderer->GetTransformInfo();
                // Planes taken from the spot matrix times the world matrix are already in the
                // renderer's space, so the local box is tested without turning it.
                Plane local[6];
                ExtractProjectionPlanes(Multiply(spotWorldToClip, info.worldMatrix), local);
                if (!IntersectAABBFrustum(info.localAABB, local))
                    continue;
            }
            else if (type == kPointLight &&
                     !IntersectAABBSphere(bounds, Sphere{light.GetWorldPosition(), light.m_Range}))
                continue;
            list.indices[kept++] = index;
        }
        list.count = kept;
    }
}

void CollectShadowCasters(const Light& light, const ShadowCullData& cull, const SceneCullingParameters& params,
                          const CullingOutput& culled, ShadowCasters& casters, ShadowCasterParts& parts,
                          MinMaxAABB& casterBounds)
{
    const bool directional = light.m_Type == kDirectionalLight;
    Shader* replacement = cull.replacementShader;
    for (int kind = 0; kind < kCullingNodeKindCount; ++kind)
    {
        const VisibleList& list = culled.visible[kind];
        const CullingNodeList& nodes = params.nodeLists[kind];
        for (int i = 0; i < list.count; ++i)
        {
            const int32_t index = list.indices[i];
            const SceneNode& node = nodes.nodes[index];
            const AABB& bounds = nodes.bounds[index];
            BaseRenderer* renderer = node.renderer;
            if (renderer == nullptr)
                continue;
            const bool seen = directional && IntersectAABBFrustum(bounds, cull.cameraCullPlanes);
            const int32_t firstPart = int32_t(parts.size());
            const int materialCount = renderer->GetMaterialCount();
            for (int m = 0; m < materialCount; ++m)
            {
                Material* material = renderer->GetMaterial(m);
                if (material == nullptr)
                    continue;
                Shader* shader = material->GetShader();
                if (shader == nullptr)
                    continue;
                int subShader;
                if (replacement != nullptr)
                {
                    subShader = 0;
                    if (cull.replacementTagSet)
                    {
                        ParsedShader* parsed = shader->GetParsedForm();
                        const int value = parsed ? parsed->GetTag(cull.replacementTagID, false) : -1;
                        // A shader without the replacement tag has no counterpart to draw with, so
                        // this material casts nothing.
                        if (value < 0)
                            continue;
                        subShader = replacement->GetSubShaderWithTagValue(cull.replacementTagID, value);
                        if (subShader < 0)
                            continue;
                    }
                    shader = replacement;
                }
                else
                    subShader = shader->GetActiveSubShaderIndex();
                if (shader->GetShadowCasterPass(subShader) == nullptr)
                    continue;
                parts.push_back({int32_t(renderer->GetSubsetIndex(m)), int32_t(subShader), shader, material});
            }
            // Without a usable material no caster is added, so each entry's part range holds at
            // least one part.
            if (int32_t(parts.size()) == firstPart)
                continue;
            // The mask starts with bit 0 alone, which suits a single map; directional cascades and
            // cube faces set it again before drawing.
            casters.push_back({&node, &bounds, firstPart, int32_t(parts.size()), 1u});
            if (seen)
            {
                casterBounds.Encapsulate(bounds.GetMin());
                casterBounds.Encapsulate(bounds.GetMax());
            }
        }
    }
}
