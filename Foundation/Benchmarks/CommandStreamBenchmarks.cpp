/*
 * Measures how fast 16 MiB passes from one thread to another through a CommandStreamBuffer, next
 * to a plain memcpy of the same amount. In the ring case the benchmark thread writes while
 * ReadItems runs on a second thread. Both share one Transfer and step through the same total in
 * the same item size, so as many items are read as are submitted. The reader is joined before the
 * next iteration calls Create again.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Foundation/Threads/CommandStreamBuffer.h"
#include "Foundation/Threads/Thread.h"

namespace
{
// Item sizes must divide this evenly, or the last memcpy would run past the end of source. At 64
// bytes one iteration moves 262144 items, at 16384 bytes 1024.
const uint32_t kBytesPerIteration = 16u << 20;
const uint32_t kRingSize = 256u << 10;

struct Transfer
{
    CommandStreamBuffer stream;
    const uint8_t* source;
    uint32_t itemSize;
};

int ReadItems(void* data)
{
    Transfer* transfer = static_cast<Transfer*>(data);
    std::vector<uint8_t> sink(transfer->itemSize);
    for (uint32_t done = 0; done < kBytesPerIteration; done += transfer->itemSize)
    {
        const void* p = transfer->stream.GetReadDataPointer(transfer->itemSize, 16);
        memcpy(sink.data(), p, transfer->itemSize);
        transfer->stream.ReadReleaseData();
    }
    benchmark::DoNotOptimize(sink.data());
    return 0;
}

// Writer (this thread) to reader thread through a ring: items copied in, submitted, copied out, released.
void BM_CommandStream_RingTransfer(benchmark::State& state)
{
    const uint32_t itemSize = uint32_t(state.range(0));
    std::vector<uint8_t> source(kBytesPerIteration, 0x5A);
    Transfer transfer;
    transfer.source = source.data();
    transfer.itemSize = itemSize;
    for (auto _ : state)
    {
        // Create, the thread's start and its join lie inside the timed loop, so they are part of
        // the result.
        transfer.stream.Create(CommandStreamBuffer::kModeThreaded, kRingSize);
        Thread reader;
        reader.Run(&ReadItems, &transfer);
        for (uint32_t done = 0; done < kBytesPerIteration; done += itemSize)
        {
            void* p = transfer.stream.GetWriteDataPointer(itemSize, 16);
            memcpy(p, source.data() + done, itemSize);
            transfer.stream.WriteSubmitData();
        }
        reader.WaitForExit(false);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytesPerIteration);
}

// The same bytes copied once with memcpy, in the same item sizes.
void BM_CommandStream_Memcpy(benchmark::State& state)
{
    const uint32_t itemSize = uint32_t(state.range(0));
    std::vector<uint8_t> source(kBytesPerIteration, 0x5A), destination(kBytesPerIteration);
    for (auto _ : state)
    {
        for (uint32_t done = 0; done < kBytesPerIteration; done += itemSize)
            memcpy(destination.data() + done, source.data() + done, itemSize);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytesPerIteration);
}
}

// Real time is used because the work is spread over two threads.
BENCHMARK(BM_CommandStream_RingTransfer)->Arg(64)->Arg(1024)->Arg(16384)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandStream_Memcpy)->Arg(64)->Arg(1024)->Arg(16384)->Unit(benchmark::kMillisecond);
