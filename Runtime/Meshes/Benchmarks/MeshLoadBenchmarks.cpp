/*
 * Times the loading of a 65,000-vertex mesh at compression levels 0 to 3, next to a plain read of
 * the level 0 bytes as a baseline. Both benchmarks start the engine, have WriteSheet serialize a
 * generated mesh, and put the bytes into a File, whose blocks the timed loop reads. Building and
 * writing the mesh happen before the loop, so they are not part of the measured time.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

namespace
{
constexpr uint32_t kVertices = 65000;

// Every benchmark calls this first, and the library may run a benchmark function several times, so
// only the first call does the work.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                   &kMeshesModule};
    StartEngineForTests(kModules);
    // Static, because SetGfxDevice gets its address and the device is used after this function
    // returns.
    static RecordingGfxDevice device;
    SetGfxDevice(&device);
}

// A 65,000-vertex sheet with normals, tangents, one UV set and colours, written at the level.
std::vector<uint8_t> WriteSheet(uint8_t level)
{
    std::vector<Vector3f> positions(kVertices), normals(kVertices, Vector3f(0, 0.6f, 0.8f));
    std::vector<Vector4f> tangents(kVertices, Vector4f(1, 0, 0, 1));
    std::vector<Vector2f> uv(kVertices);
    std::vector<ColorRGBA32> colors(kVertices, ColorRGBA32(200, 100, 50, 255));
    for (uint32_t i = 0; i < kVertices; ++i)
    {
        // The sheet is 250 columns by 260 rows, with z as a small ripple. Vertex 501 lies at
        // column 1, row 2, height 0.4.
        positions[i] = Vector3f(float(i % 250), float(i / 250), float(i % 7) * 0.1f);
        uv[i] = Vector2f(float(i % 250) / 250.0f, float(i / 250) / 260.0f);
    }
    std::vector<uint32_t> indices;
    for (uint32_t y = 0; y + 1 < kVertices / 250; ++y)
        for (uint32_t x = 0; x + 1 < 250; ++x)
        {
            const uint32_t a = y * 250 + x;
            // Two triangles per cell share the edge from a + 1 to a + 250. With 249 by 259 cells
            // this makes 386,946 indices, the largest being 64,999, which still fits 16 bits.
            indices.insert(indices.end(), {a, a + 1, a + 250, a + 250, a + 1, a + 251});
        }
    Mesh* mesh = NewMeshObject();
    mesh->SetVertices(positions.data(), kVertices);
    mesh->SetNormals(normals.data(), kVertices);
    mesh->SetTangents(tangents.data(), kVertices);
    mesh->SetUv(0, uv.data(), kVertices);
    mesh->SetColors32(colors.data(), kVertices);
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, 0);
    mesh->SetMeshCompression(level);

    BlockMemoryCacheWriter writer(kMemTempAlloc);
    BinaryWriteTransfer write(0);
    write.SetCacheWriter(writer);
    mesh->TransferWrite(write);
    write.CompleteWriting();
    std::vector<uint8_t> bytes(writer.GetFileLength());
    // The writer keeps its output in blocks; this read joins them into one contiguous array.
    MemoryCacherReadBlocks(writer.GetBlocks(), bytes.size(), BlockMemoryCacheWriter::kBlockSize)
        .Read(bytes.data(), 0, bytes.size());
    DestroyObjectImmediate(mesh);
    return bytes;
}

// Holds serialized bytes in a block cache again, the form the timed loops read from. It is built
// ahead of the loop so that filling the cache is not measured.
struct File
{
    BlockMemoryCacheWriter writer{kMemTempAlloc};
    explicit File(const std::vector<uint8_t>& bytes)
    {
        BinaryWriteTransfer write(0);
        write.SetCacheWriter(writer);
        write.WriteBytes(bytes.data(), bytes.size());
        write.CompleteWriting();
    }
};

// Argument: the compression level. Reads the mesh and lays it out for the device.
void LoadMesh65k(benchmark::State& state)
{
    StartEngine();
    const std::vector<uint8_t> bytes = WriteSheet(uint8_t(state.range(0)));
    File file(bytes);
    // One mesh serves all iterations, which keeps object creation out of the timing. From the
    // second iteration on, each read replaces the data of the one before.
    Mesh* mesh = NewMeshObject();
    for (auto _ : state)
    {
        MemoryCacherReadBlocks blocks(file.writer.GetBlocks(), file.writer.GetFileLength(),
                                      BlockMemoryCacheWriter::kBlockSize);
        BinaryReadTransfer read(0);
        read.GetCachedReader().InitRead(blocks, 0, file.writer.GetFileLength());
        mesh->TransferRead(read);
        read.GetCachedReader().EndReadGetPosition();
        mesh->AwakeFromLoad(kAwakeFromLoadQueue);
        benchmark::DoNotOptimize(mesh->GetVertexCount());
    }
    // Throughput counts serialized bytes, not decoded ones, so levels with different file sizes
    // compare better by time; file_bytes shows the size.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["file_bytes"] = double(bytes.size());
    DestroyObjectImmediate(mesh);
}
BENCHMARK(LoadMesh65k)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The floor: reading the raw file's bytes out of the same block cache.
void ReadMesh65kBytes(benchmark::State& state)
{
    StartEngine();
    const std::vector<uint8_t> bytes = WriteSheet(0);
    File file(bytes);
    std::vector<uint8_t> out(bytes.size());
    for (auto _ : state)
    {
        MemoryCacherReadBlocks(file.writer.GetBlocks(), file.writer.GetFileLength(), BlockMemoryCacheWriter::kBlockSize)
            .Read(out.data(), 0, out.size());
        // Keeps the compiler from dropping a copy whose result is otherwise unused.
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(ReadMesh65kBytes)->Unit(benchmark::kMicrosecond);
} // namespace
