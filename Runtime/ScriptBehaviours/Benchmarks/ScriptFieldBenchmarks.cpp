// Reading the fields of 10,000 script behaviours with a dozen fields each, against reading native
// records of the same 68 bytes through their own transfer.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptFieldSerialization.h"
#include "Runtime/ScriptBehaviours/Benchmarks/BehaviourBenchmarkWorld.h"
#include "Runtime/ScriptBehaviours/Tests/ScriptFieldTestScripts.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
constexpr int kBehaviours = 10000;
// Six integers take 24 bytes, four floats 16, the vector 12 and the colour 16, together 68.
constexpr size_t kRecordBytes = 6 * 4 + 4 * 4 + 12 + 16;

// The reader takes bytes in sequence, so the order of the transfers fixes which bytes each member
// gets.
struct NativeDozen
{
    int32_t a, b, c, d, e, f;
    float g, h, i, j;
    Vector3f k;
    ColorRGBAf l;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(a); TRANSFER(b); TRANSFER(c); TRANSFER(d); TRANSFER(e); TRANSFER(f);
        TRANSFER(g); TRANSFER(h); TRANSFER(i); TRANSFER(j);
        TRANSFER(k); TRANSFER(l);
    }
};

std::vector<uint8_t>& Data()
{
    // Every byte is 1, so an integer reads as 0x01010101, or 16,843,009, and the floats are
    // finite. The size is 68 times 10,000 plus 16, which is 680,016.
    static std::vector<uint8_t> bytes(kRecordBytes * kBehaviours + 16, 1);
    return bytes;
}

// The loop shared by both benchmarks, so they differ only in how one record is read. Nothing seeks
// between records, so readOne must consume exactly 68 bytes: record 3 starts at 204 only if the
// three before it did.
template<class ReadOne>
void ReadAll(benchmark::State& state, ReadOne readOne)
{
    // All the data lies in one block, so no read crosses from one block into another.
    uint8_t* blocks[1] = {Data().data()};
    MemoryCacherReadBlocks cacher(blocks, Data().size(), Data().size() + 16);
    for (auto _ : state)
    {
        BinaryReadTransfer transfer;
        // Each iteration starts again at offset 0 and covers the 680,000 record bytes, without the
        // 16 extra ones.
        transfer.GetCachedReader().InitRead(cacher, 0, kRecordBytes * kBehaviours);
        for (int n = 0; n < kBehaviours; ++n)
            readOne(transfer, n);
        transfer.GetCachedReader().EndReadGetPosition();
    }
}
} // namespace

static void BM_ReadScriptFieldsOf10000Behaviours(benchmark::State& state)
{
    StartScriptEngineForTests();
    FieldTests::RegisterFieldTestScripts();
    ScriptWorld& world = BehaviourBenchmarkWorld();
    std::vector<ScriptBehaviour*> behaviours;
    // Each behaviour gets a game object of its own, which is why the clean-up below destroys one
    // object per behaviour.
    for (int n = 0; n < kBehaviours; ++n)
        behaviours.push_back(world.AddScript(world.MakeObject("Dozen", nullptr), Script::ClassOf<FieldTests::Dozen>()));
    ReadAll(state, [&](BinaryReadTransfer& transfer, int n) {
        ScriptBehaviour* b = behaviours[size_t(n)];
        TransferScriptInstanceRead(transfer, b->GetInstance(), b->GetScriptClass(), b->GetCache());
    });
    for (ScriptBehaviour* b : behaviours)
        DestroyObjectImmediate(&b->GetGameObject());
}
BENCHMARK(BM_ReadScriptFieldsOf10000Behaviours)->Unit(benchmark::kMicrosecond);

static void BM_ReadNativeRecordsOf10000Components(benchmark::State& state)
{
    // Allocated once and overwritten in each iteration, as the script instances are.
    std::vector<NativeDozen> records(kBehaviours);
    ReadAll(state, [&](BinaryReadTransfer& transfer, int n) { records[size_t(n)].Transfer(transfer); });
    benchmark::DoNotOptimize(records.data());
}
BENCHMARK(BM_ReadNativeRecordsOf10000Components)->Unit(benchmark::kMicrosecond);
