// Reading serialized files against the plain read() of the same bytes, and per-frame integration of
// objects loaded in the background.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/AssetFiles/SerializedFile.h"
#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Serialize/ObjectTransfer.h"

// Registration and Object::Produce both use this number, so they have to agree on it.
inline constexpr int CLASS_BenchAsset = 10;

// A small asset: a name, a number, a reference and a byte array (empty for small objects).
class BenchAsset : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(BenchAsset, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit BenchAsset(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : NamedObject(label, mode) {}
    int32_t m_Value = 0;
    PPtr<Object> m_Ref;
    DynamicArray<uint8_t> m_Data{kMemDefault};
};

void BenchAsset::RegisterClass() { RegisterObjectClass<BenchAsset>(kConcreteClass); }

// The order of these calls is the stored order, with the base class's data first; changing it
// changes the layout of the files written here.
template<class TransferFunction>
void BenchAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Ref);
    TRANSFER(m_Data);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(BenchAsset)

namespace
{
void RegisterBenchClasses()
{
    Object::RegisterClassCallbacks(CLASS_BenchAsset, &BenchAsset::RegisterClass, nullptr, nullptr, nullptr);
}

const EngineModule kBenchModule = {.name = "SerializedFileBenchmarks", .registerClasses = &RegisterBenchClasses};

// The benchmark module comes last, after the modules that its asset class builds on.
void Start()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kBenchModule};
    StartEngineForTests(kModules);
}

// A file of count objects with dataSize bytes of array each, written once per shape.
struct BenchFile
{
    // The engine is started first because Produce needs the registered class. All objects stay
    // alive until the file is written, since each one refers to the one before it; the first keeps
    // a null reference.
    BenchFile(int count, size_t dataSize)
    {
        Start();
        path = folder.Path("bench.assets");
        SerializedFileWriter writer;
        std::vector<BenchAsset*> made;
        for (int i = 0; i < count; ++i)
        {
            BenchAsset* asset = static_cast<BenchAsset*>(Object::Produce(CLASS_BenchAsset, 0, kMemBaseObject, kCreateObjectDefault));
            asset->SetName("asset");
            asset->m_Value = i;
            asset->m_Data.resize(dataSize, uint8_t(i));
            if (!made.empty())
                asset->m_Ref = PPtr<Object>(made.back());
            // Identifiers in the file run from 1 to count; the integration benchmark asks for them
            // by these numbers.
            writer.AddObject(i + 1, *asset);
            made.push_back(asset);
        }
        writer.WriteToFile(path.c_str());
        for (BenchAsset* asset : made)
            Object::DestroyObject(asset);
        size = GetFileLength(path);
    }
    // Held as a member so that the folder lives as long as the path into it is used.
    TemporaryFolder folder;
    std::string path;
    size_t size = 0;
};

// Every iteration opens the file anew and reads all its objects. Deleting the objects is not
// timed, but closing the file is, because serialized goes out of scope after timing resumes.
void ReadFile(benchmark::State& state, BenchFile& file)
{
    std::vector<Object*> objects;
    for (auto _ : state)
    {
        SerializedFile serialized;
        serialized.InitializeRead(file.path.c_str(), ResourceImageGroup(), SerializedFile::kFileCacheBlockSize, 2, 0);
        const DynamicArray<ObjectInfo>& table = serialized.GetObjects();
        for (size_t i = 0; i < table.size(); ++i)
        {
            Object* object = nullptr;
            // Gives the objects the distinct even IDs 2, 4, 6 and so on. The same IDs return in
            // the next iteration, which is why the objects are deleted in between.
            serialized.ReadObject(table[i].localIdentifierInFile, InstanceID(2 * (i + 1)), kCreateObjectFromNonMainThread,
                                  true, nullptr, object);
            objects.push_back(object);
        }
        state.PauseTiming();
        for (Object* object : objects)
            Object::DeleteObject(object);
        objects.clear();
        state.ResumeTiming();
    }
    // Counts file bytes, as the system read does, so the two throughput figures compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
}

// The physical limit: the same bytes with read() into memory.
void ReadWithSystemRead(benchmark::State& state, BenchFile& file)
{
    std::vector<uint8_t> buffer(file.size);
    for (auto _ : state)
    {
        int fd = open(file.path.c_str(), O_RDONLY);
        size_t done = 0;
        // read() may deliver less than was asked for, so the loop continues from done until the
        // size is reached or read() reports the end or an error.
        while (done < file.size)
        {
            ssize_t got = read(fd, buffer.data() + done, file.size - done);
            if (got <= 0)
                break;
            done += size_t(got);
        }
        close(fd);
        // Keeps the compiler from dropping reads whose result is otherwise unused.
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
}

// Built on the first call and shared by both benchmarks of this shape. The call is made before the
// timed loop begins, so writing the file is not measured.
BenchFile& SmallObjects()
{
    static BenchFile file(100000, 0);
    return file;
}

BenchFile& LargeObjects()
{
    // 8u << 20 is 8,388,608 bytes per object, about 32 MiB for the four.
    static BenchFile file(4, 8u << 20);
    return file;
}

void BM_Read100000SmallObjects(benchmark::State& state) { ReadFile(state, SmallObjects()); }
void BM_Read100000SmallObjectsSystemRead(benchmark::State& state) { ReadWithSystemRead(state, SmallObjects()); }
void BM_ReadFourLargeObjects(benchmark::State& state) { ReadFile(state, LargeObjects()); }
void BM_ReadFourLargeObjectsSystemRead(benchmark::State& state) { ReadWithSystemRead(state, LargeObjects()); }

BENCHMARK(BM_Read100000SmallObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read100000SmallObjectsSystemRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFourLargeObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFourLargeObjectsSystemRead)->Unit(benchmark::kMillisecond);

// 10,000 objects read on a loading thread, integrated on the main thread in frames of the given budget
// (microseconds); reports the frames needed and the objects integrated per second.
void BM_Integrate10000Objects(benchmark::State& state)
{
    static BenchFile file(10000, 0);
    // Microseconds to seconds: an argument of 1000 becomes 0.001.
    const float budget = float(state.range(0)) * 1e-6f;
    InitPersistentManager();
    PersistentManager& manager = GetPersistentManager();
    manager.RaiseInstanceIDFloor();
    int64_t frames = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        DynamicArray<InstanceID> ids(kMemDefault);
        ids.resize(10000);
        DynamicArray<int32_t> locals(kMemDefault);
        // Matches the identifiers 1 to 10000 that BenchFile wrote.
        for (int i = 0; i < 10000; ++i)
            locals.push_back(i + 1);
        manager.LoadFileCompletelyThreaded(file.path.c_str(), locals.data(), ids.data(), 10000, true, nullptr);
        std::atomic<bool> done{false};
        // The wait needs a thread of its own, because this thread has to run the integration
        // frames being waited for.
        std::thread waiter([&] {
            manager.WaitForIntegration();
            done = true;
        });
        // Lets the waiter ask for integration before the first frame.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.ResumeTiming();
        // Objects integrate in reading order: a frame counts when the integrated prefix grew (a call
        // before the waiter's request does nothing).
        size_t integrated = 0;
        while (manager.HasThreadedObjectsToIntegrate())
        {
            manager.IntegrateThreadedObjects(budget);
            // Binary search for the end of the integrated prefix, starting from the last known
            // end. With 2500 of 10000 objects ready, 5000 and 2500 are found missing, 1250
            // present, and the search closes in on 2500. This takes about 14 lookups at most,
            // which keeps the bookkeeping inside the timed section small.
            size_t low = integrated, high = ids.size();
            while (low < high)
            {
                size_t middle = (low + high) / 2;
                if (Object::IDToPointerNoLock(ids[middle]) != nullptr)
                    low = middle + 1;
                else
                    high = middle;
            }
            frames += low > integrated ? 1 : 0;
            integrated = low;
        }
        state.PauseTiming();
        // Joined before the objects are destroyed and before the locals that the thread captured
        // by reference go out of scope.
        waiter.join();
        // Cleared away so that the next iteration loads and integrates the full set again.
        for (InstanceID id : ids)
            Object::DestroyObject(Object::IDToPointerNoLock(id));
        state.ResumeTiming();
    }
    // Average number of productive frames per iteration.
    state.counters["frames"] = benchmark::Counter(double(frames) / double(state.iterations()));
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
    CleanupPersistentManager();
}

// Frame budgets of 1 ms and 4 ms.
BENCHMARK(BM_Integrate10000Objects)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
} // namespace
