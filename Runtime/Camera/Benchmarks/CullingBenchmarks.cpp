/*
 * Times two ways of finding the visible boxes in one made-up scene. Fixture builds the planes,
 * boxes and output in its constructor, outside the timed loops; one benchmark hands them to
 * CullSceneNodes, the other tests the same boxes against the same six planes itself. Both report
 * how many boxes passed as "visible", so the results can be compared along with the times.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Math/Matrix4x4.h"

// Culling 10,000 scene renderers against a camera frustum, against a plain loop of the same box-plane
// tests over an array of boxes.

namespace
{
const int kRenderers = 10000;

struct Fixture
{
    std::vector<AABB> bounds;
    std::vector<SceneNode> nodes;
    std::vector<int32_t> indices;
    SceneCullingParameters params;
    CullingOutput output;

    Fixture() : bounds(kRenderers), nodes(kRenderers), indices(kRenderers)
    {
        // A camera at (0, 0, -10) looking along +z with a 60 degree view; boxes scattered around it so
        // that about half are seen.
        Matrix4x4f projection, view, worldToClip;
        // The translation applies first, then the flip of z: the world origin moves to z = 10 and
        // then to -10, in front of a view that looks along -z. The far plane thus lies at world z
        // = 190, and boxes scattered from -40 to 220 fall behind the camera and beyond it too.
        projection.SetPerspective(60.0f, 1.5f, 0.3f, 200.0f);
        view.SetScale(Vector3f(1, 1, -1));
        Matrix4x4f translate;
        translate.SetTranslate(Vector3f(0, 0, 10));
        view *= translate;
        worldToClip = projection;
        worldToClip *= view;
        ExtractProjectionPlanes(worldToClip, params.cullingPlanes);
        params.cullingPlaneCount = 6;
        params.cullingMask = 0xFFFFFFFFu;
        params.layerCull = kLayerCullPlanar;
        // Every layer gets the far plane's own distance, so no layer is cut off nearer than the
        // frustum.
        for (float& d : params.layerFarCullDistances)
            d = params.cullingPlanes[kPlaneFrustumFar].distance;

        // The fixed seed gives both benchmarks the same boxes, though each builds its own Fixture.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> xy(-120.0f, 120.0f), z(-40.0f, 220.0f), size(0.2f, 2.0f);
        static BaseRenderer* const kSomeRenderer = reinterpret_cast<BaseRenderer*>(uintptr_t(16));
        for (int i = 0; i < kRenderers; ++i)
        {
            bounds[size_t(i)] = AABB(Vector3f(xy(rng), xy(rng), z(rng)), Vector3f(size(rng), size(rng), size(rng)));
            nodes[size_t(i)].renderer = kSomeRenderer; // never dereferenced by culling
            nodes[size_t(i)].layer = i & 7;
        }
        // The list keeps raw pointers into the two vectors, so neither may be resized from here
        // on. The output is allocated from the lists and therefore after them.
        params.nodeLists[kDynamicRenderers] = {bounds.data(), nodes.data(), kRenderers};
        AllocateCullingOutput(params.nodeLists, output);
    }
    ~Fixture() { FreeCullingOutput(output); }
};

void BM_CullSceneNodes(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
    {
        CullSceneNodes(f.params, f.output);
        benchmark::DoNotOptimize(f.output.visible[kDynamicRenderers].count);
    }
    state.counters["visible"] = double(f.output.visible[kDynamicRenderers].count);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}
BENCHMARK(BM_CullSceneNodes);

void BM_PlainBoxPlaneLoop(benchmark::State& state)
{
    Fixture f;
    int count = 0;
    for (auto _ : state)
    {
        // Starting again from 0 keeps the writes inside indices, which has room for every box
        // passing once.
        count = 0;
        for (int i = 0; i < kRenderers; ++i)
            if (IntersectAABBPlaneBounds(f.bounds[size_t(i)], f.params.cullingPlanes, 6))
                f.indices[size_t(count++)] = i;
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(f.indices.data());
    }
    state.counters["visible"] = double(count);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}
BENCHMARK(BM_PlainBoxPlaneLoop);
} // namespace
