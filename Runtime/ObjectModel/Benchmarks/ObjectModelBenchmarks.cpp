/*
 * Measures what the object model's indirections cost next to plain C++. One pair compares
 * following a PPtr with using a raw pointer; the other benchmarks set Object::IsDerivedFrom beside
 * dynamic_cast and a virtual call on a small hierarchy. The pointer benchmarks share one set of
 * objects, built on first use and kept until the process ends.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/PPtr.h"

namespace
{
void StartObjects()
{
    // The list is static, so it stays valid after this function returns. Several benchmarks can
    // lead here, since each may be run alone through a filter.
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule};
    StartEngineForTests(kModules);
}

// Must stay a power of two: the loops wrap their index with & (kObjects - 1), so 1023 is followed
// by 0.
constexpr int kObjects = 1024;

struct Objects
{
    Objects()
    {
        StartObjects();
        for (int i = 0; i < kObjects; ++i)
        {
            Object* object = Object::Produce(CLASS_EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
            // The cast is unchecked and relies on the class id passed to Produce in the line
            // above.
            pointers.push_back(static_cast<EditorExtension*>(object));
            pptrs.push_back(PPtr<EditorExtension>(object->GetInstanceID()));
        }
    }
    std::vector<EditorExtension*> pointers;
    std::vector<PPtr<EditorExtension>> pptrs;
};

Objects& GetObjects()
{
    static Objects objects;
    return objects;
}

void BM_PPtrDereference(benchmark::State& state)
{
    Objects& objects = GetObjects();
    size_t i = 0;
    for (auto _ : state)
    {
        // The conversion from PPtr to a pointer is the work being timed.
        EditorExtension* object = objects.pptrs[i++ & (kObjects - 1)];
        benchmark::DoNotOptimize(object);
    }
}
BENCHMARK(BM_PPtrDereference);

void BM_DirectPointer(benchmark::State& state)
{
    Objects& objects = GetObjects();
    size_t i = 0;
    for (auto _ : state)
    {
        EditorExtension* object = objects.pointers[i++ & (kObjects - 1)];
        // Makes the pointer opaque to the optimizer, so the id below is really read through it in
        // each round.
        benchmark::DoNotOptimize(object);
        benchmark::DoNotOptimize(object->GetInstanceID());
    }
}
BENCHMARK(BM_DirectPointer);

// A plain C++ hierarchy of the same shape as Transform : Component : EditorExtension : Object.
struct PlainObject
{
    virtual ~PlainObject() = default;
    virtual int GetClassID() const { return 0; }
};
struct PlainExtension : PlainObject { int GetClassID() const override { return 18; } };
struct PlainComponent : PlainExtension { int GetClassID() const override { return 2; } };
struct PlainTransform : PlainComponent { int GetClassID() const override { return 4; } };
struct PlainCamera : PlainComponent { int GetClassID() const override { return 20; } };

void BM_IsDerivedFrom(benchmark::State& state)
{
    StartObjects();
    // Three of the four derive from Component and Mesh does not, the same share of hits and misses
    // as in BM_DynamicCast.
    const int classes[4] = {CLASS_Transform, CLASS_Camera, CLASS_RectTransform, CLASS_Mesh};
    size_t i = 0;
    for (auto _ : state)
    {
        int classID = classes[i++ & 3];
        benchmark::DoNotOptimize(Object::IsDerivedFrom(classID, CLASS_Component));
    }
}
BENCHMARK(BM_IsDerivedFrom);

void BM_DynamicCast(benchmark::State& state)
{
    PlainTransform transform;
    PlainCamera camera;
    PlainExtension extension;
    PlainComponent component;
    PlainObject* objects[4] = {&transform, &camera, &component, &extension};
    size_t i = 0;
    for (auto _ : state)
    {
        PlainObject* object = objects[i++ & 3];
        // Hides which object was chosen; otherwise the compiler could settle the cast from the
        // known types of the locals.
        benchmark::DoNotOptimize(object);
        benchmark::DoNotOptimize(dynamic_cast<PlainComponent*>(object));
    }
}
BENCHMARK(BM_DynamicCast);

void BM_VirtualClassIDCall(benchmark::State& state)
{
    PlainTransform transform;
    PlainCamera camera;
    PlainExtension extension;
    PlainComponent component;
    // The same four objects in the same order as in BM_DynamicCast, so the two differ only in the
    // cast or call they time.
    PlainObject* objects[4] = {&transform, &camera, &component, &extension};
    size_t i = 0;
    for (auto _ : state)
    {
        PlainObject* object = objects[i++ & 3];
        benchmark::DoNotOptimize(object);
        benchmark::DoNotOptimize(object->GetClassID());
    }
}
BENCHMARK(BM_VirtualClassIDCall);
} // namespace
