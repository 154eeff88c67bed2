/*
 * Drives the process-wide memory manager through its labelled allocate, resize and free calls and
 * judges them by which heap owns the returned address, which bytes the block holds and what the
 * heaps' counters say. Many tests take a Snapshot, allocate and free, then compare with a second
 * Snapshot. The tests share one manager and one main-thread temporary stack, so temporary blocks
 * must be given back for the empty-stack checks of later tests to hold. The fallback heap and the
 * thread temporary allocator are not registered heaps, so Snapshot does not cover them and tests
 * read them separately.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Memory/AllocationRun.h"
#include "Foundation/Memory/BaseAllocator.h"
#include "Foundation/Memory/DefaultAllocator.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Memory/StackAllocator.h"
#include "Foundation/Memory/TLSAllocator.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/MemoryTestSetup.h"

namespace
{
// Taken by a static constructor, before anything activates the manager.
void* g_BlockFromBeforeActivation = AllocateWithLabel(64, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);

// googletest runs SetUp after all static constructors and before the first test. That order is
// what lets the block above be taken while the manager is still inactive.
class MemoryEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { EnsureEngineMemoryInitialized(); }
};
// Registered from a static initializer so that it is in place before the tests start. googletest
// takes ownership of the object, so nothing here deletes it.
const ::testing::Environment* const g_MemoryEnvironment = ::testing::AddGlobalTestEnvironment(new MemoryEnvironment);

MemoryManager& Manager() { return GetMemoryManager(); }

// Compares names by content and returns the first match, or null when no registered heap has the
// name. "ALLOC_FALLBACK" and "ALLOC_TEMP_THREAD" are not in the registered list, so they cannot be
// found this way.
BaseAllocator* FindRegistered(const char* name)
{
    for (int i = 0; i < Manager().GetAllocatorCount(); ++i)
        if (strcmp(Manager().GetAllocatorAt(i)->GetName(), name) == 0)
            return Manager().GetAllocatorAt(i);
    return nullptr;
}

// Asks the manager who owns the address instead of trusting a label. The "none" result keeps the
// pointer non-null, which matters where a test assigns it to a std::string.
const char* OwnerName(const void* p)
{
    BaseAllocator* owner = Manager().GetAllocatorContainingPtr(p);
    return owner ? owner->GetName() : "none";
}

// Equality is defined here because EXPECT_EQ on two vectors of Counters compares them element by
// element.
struct Counters
{
    size_t allocated;
    size_t count;
    bool operator==(const Counters& o) const { return allocated == o.allocated && count == o.count; }
};
// Entries follow registration order, so an index has a fixed meaning: entry 3 is ALLOC_GFX, which
// the statistics test relies on.
std::vector<Counters> Snapshot()
{
    std::vector<Counters> result;
    for (int i = 0; i < Manager().GetAllocatorCount(); ++i)
    {
        BaseAllocator* a = Manager().GetAllocatorAt(i);
        result.push_back({a->GetAllocatedMemorySize(), a->GetNumberOfAllocations()});
    }
    return result;
}

// Writes a pattern that depends on the position, so bytes copied to the wrong offset show up as
// well as lost ones. Values wrap at 256: with seed 3, the byte at index 253 is 0.
void Fill(void* p, size_t n, unsigned char seed)
{
    for (size_t i = 0; i < n; ++i)
        static_cast<unsigned char*>(p)[i] = static_cast<unsigned char>(seed + i);
}
bool Holds(const void* p, size_t n, unsigned char seed)
{
    // The cast repeats the wrap done by Fill. Without it, seed + i would be compared as a size_t
    // and could not match a byte once it passed 255.
    for (size_t i = 0; i < n; ++i)
        if (static_cast<const unsigned char*>(p)[i] != static_cast<unsigned char>(seed + i))
            return false;
    return true;
}

// Far larger than any heap can serve, yet low enough that adding a header or alignment padding
// does not wrap size_t round to a small, servable request.
constexpr size_t kImpossibleSize = SIZE_MAX / 4;
}

TEST(MemoryManager, BlockTakenBeforeActivationGoesBackToTheFallbackHeap)
{
    // The block exists once per process. When the tests are repeated in the same process, the
    // pointer is already null and there is nothing left to check.
    if (g_BlockFromBeforeActivation == nullptr)
        GTEST_SKIP() << "the only block from before activation is freed already";
    ASSERT_TRUE(Manager().IsActive());
    BaseAllocator* fallback = Manager().GetFallbackAllocator();
    ASSERT_EQ(Manager().GetAllocatorContainingPtr(g_BlockFromBeforeActivation), fallback);
    size_t before = fallback->GetAllocatedMemorySize();
    FreeWithLabel(g_BlockFromBeforeActivation, kMemDefault);
    // The drop is exactly the 64 bytes asked for in the static initializer, so this counter works
    // in requested bytes, without padding or headers.
    EXPECT_EQ(fallback->GetAllocatedMemorySize(), before - 64);
    // Clearing the pointer is what sends a repeated run to the skip above instead of to a second
    // free.
    g_BlockFromBeforeActivation = nullptr;
}

TEST(MemoryManager, DefaultAllocatorsAreRegisteredInOrder)
{
    const char* expected[] = {"ALLOC_DEFAULT", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"};
    // An ASSERT, because the loop below indexes both the manager's list and the expected names up
    // to 5.
    ASSERT_EQ(Manager().GetAllocatorCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(Manager().GetAllocatorAt(i)->GetName(), expected[i]);
}

TEST(MemoryManager, LabelsAreRoutedToTheirAllocators)
{
    struct Case
    {
        MemoryLabel label;
        const char* allocator;
    };
    const Case cases[] = {
        {kMemDefault, "ALLOC_DEFAULT"},          {kMemNewDelete, "IOS new_delete"},
        {kMemDynamicGeometry, "ALLOC_GFX"},      {kMemVertexData, "ALLOC_GFX"},
        {kMemImmediateGeometry, "ALLOC_GFX"},    {kMemGeometry, "ALLOC_GFX"},
        {kMemBatchedGeometry, "ALLOC_GFX"},      {kMemTexture, "ALLOC_GFX"},
        {kMemParticles, "ALLOC_DEFAULT"},        {kMemShader, "ALLOC_DEFAULT"},
        {kMemBaseObject, "ALLOC_GAMEOBJECT"},    {kMemProfiler, "ALLOC_PROFILER"},
        {kMemMemoryProfiler, "ALLOC_PROFILER"},  {kMemMemoryProfilerString, "ALLOC_PROFILER"},
        {kMemStaticString, "ALLOC_FALLBACK"},    {kMemTempAlloc, "ALLOC_TEMP_THREAD"},
        {kMemTempOverflow, "ALLOC_DEFAULT"},     {kMemWinRTTLS, "ALLOC_DEFAULT"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(GetMemoryLabelName(c.label));
        ASSERT_NE(Manager().GetAllocator(c.label), nullptr);
        // The route is checked twice: here by looking up the label, and below by asking who owns a
        // block that was really allocated. A table entry that the allocation path did not follow
        // would fail only the second check.
        EXPECT_STREQ(Manager().GetAllocator(c.label)->GetName(), c.allocator);
        void* p = AllocateWithLabel(48, 16, c.label);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(OwnerName(p), c.allocator);
        FreeWithLabel(p, c.label);
    }
}

// Labels that GetAllocator maps to null must still work for the whole life of a block: allocate,
// resize and free all have to agree on ALLOC_DEFAULT, or the counters would not return to the
// baseline.
TEST(MemoryManager, LabelsWithoutAllocatorAreServedByDefault)
{
    EXPECT_EQ(Manager().GetAllocator(kMemLabelCount), nullptr);
    EXPECT_EQ(Manager().GetAllocator(150), nullptr);
    BaseAllocator* defaultHeap = FindRegistered("ALLOC_DEFAULT");
    for (MemoryLabel label : {MemoryLabel(kMemLabelCount), MemoryLabel(150), MemoryLabel(-1)})
    {
        SCOPED_TRACE(label);
        auto baseline = Snapshot();
        void* p = AllocateWithLabel(40, 16, label);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Manager().GetAllocatorContainingPtr(p), defaultHeap);
        Fill(p, 40, 7);
        // Grows from 40 to 400 bytes under the same unmapped label. Only the first 40 bytes have
        // defined contents afterwards, so only those are compared.
        p = ReallocateWithLabel(p, 400, 16, label);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Holds(p, 40, 7));
        EXPECT_EQ(Manager().GetAllocatorContainingPtr(p), defaultHeap);
        FreeWithLabel(p, label);
        EXPECT_EQ(Snapshot(), baseline);
    }
}

TEST(MemoryManager, AlignmentIsRoundedUpToMultiplesOf16)
{
    struct Case
    {
        size_t requested;
        int rounded;
    };
    // The smallest result is 16, even for a request of 0, and anything between two multiples goes
    // up: 17 becomes 32, while 32 and 64 stay as they are.
    const Case cases[] = {{0, 16}, {1, 16}, {4, 16}, {16, 16}, {17, 32}, {32, 32}, {64, 64}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        for (MemoryLabel label : {kMemDefault, kMemNewDelete, kMemTempAlloc, kMemStaticString})
        {
            void* p = AllocateWithLabel(24, c.requested, label);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.rounded, 0u) << GetMemoryLabelName(label);
            FreeWithLabel(p, label);
        }
        LogCapture capture;
        // An address may be aligned to more than was asked by chance, so the address check alone
        // does not prove the rounding. The failure report prints the alignment after rounding, so
        // a request of 17 must read "with 32 alignment."
        EXPECT_EQ(AllocateWithLabel(kImpossibleSize, c.requested, kMemDefault), nullptr);
        EXPECT_TRUE(capture.Contains(" with " + std::to_string(c.rounded) + " alignment."));
    }
}

TEST(MemoryManager, OutOfMemoryReportNamesTheRequestAndEveryHeap)
{
    LogCapture capture;
    EXPECT_EQ(AllocateWithLabel(kImpossibleSize, 16, kMemTexture, kAllocateOptionNone, "Some/File.cpp", 77), nullptr);

    // Must hold before the first entry is read, and also shows that one failed request produces
    // one log entry, not one per heap.
    ASSERT_EQ(capture.Count(), 1u);
    const LogCapture::Entry entry = capture.Entries()[0];
    EXPECT_EQ(entry.type, kLogTypeError);
    // The expected text stops right after the first "used: " because the figures that follow
    // depend on what is allocated at that moment. The later checks search for heap names and fixed
    // fragments for the same reason.
    const std::string expectedStart = "Could not allocate memory: System out of memory!\n"
                                      "Trying to allocate: " + std::to_string(kImpossibleSize) +
                                      "B with 16 alignment. MemoryLabel: Texture\n"
                                      "Allocation happend at: Line:77 in Some/File.cpp\n"
                                      "Memory overview\n\n"
                                      "\n[ ALLOC_DEFAULT ] used: ";
    EXPECT_EQ(entry.message.substr(0, expectedStart.size()), expectedStart);
    for (const char* name : {"ALLOC_DEFAULT", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"})
        EXPECT_NE(entry.message.find(std::string("\n[ ") + name + " ] used: "), std::string::npos) << name;
    EXPECT_NE(entry.message.find("B | peak: "), std::string::npos);
    EXPECT_EQ(entry.message.back(), '\n');
    EXPECT_EQ(entry.message.substr(entry.message.size() - 3), "B \n");
    // The same text goes to the console before the log entry.
    EXPECT_EQ(capture.Console().substr(0, entry.message.size()), entry.message);

    // Emptied so that the count of 0 below speaks only of the second request, which fails just the
    // same but asks for a silent null.
    capture.Clear();
    EXPECT_EQ(AllocateWithLabel(kImpossibleSize, 16, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory), nullptr);
    EXPECT_EQ(capture.Count(), 0u);
}

TEST(MemoryManager, OutOfMemoryReportNamesCustomAndBuiltInLabels)
{
    struct Case
    {
        MemoryLabel label;
        const char* name;
    };
    const Case cases[] = {{150, "Custom"}, {kMemLabelCount, "Custom"}, {kMemTempAlloc, "TempAlloc"}, {kMemWinRTTLS, "WinRTTLS"}};
    for (const Case& c : cases)
    {
        LogCapture capture;
        // Calls the reporting function directly, so no allocation has to fail and the size can be
        // a small 100. The arguments are size, alignment, label, line and file. The function
        // returns after reporting, which lets the loop go on.
        Manager().OutOfMemoryError(100, 16, c.label, 5, "here");
        EXPECT_TRUE(capture.Contains("Trying to allocate: 100B with 16 alignment. MemoryLabel: " + std::string(c.name) + "\n"))
            << c.label;
    }
}

// The label passed to a free is only a hint: the block must go back to the heap that owns its
// address. The pairs include blocks from the temporary stack and the fallback heap, and one block
// freed under the temporary label that came from elsewhere.
TEST(MemoryManager, FreeUnderTheWrongLabelFreesThroughTheOwner)
{
    struct Case
    {
        MemoryLabel allocatedUnder;
        MemoryLabel freedUnder;
    };
    const Case cases[] = {{kMemTexture, kMemDefault}, {kMemDefault, kMemTexture}, {kMemNewDelete, kMemBaseObject},
                          {kMemTempAlloc, kMemDefault}, {kMemStaticString, kMemProfiler}, {kMemBaseObject, kMemTempAlloc}};
    BaseAllocator* fallback = Manager().GetFallbackAllocator();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(GetMemoryLabelName(c.allocatedUnder)) + " freed as " + GetMemoryLabelName(c.freedUnder));
        auto baseline = Snapshot();
        // Read apart from the snapshot because the kMemStaticString block comes from the fallback
        // heap, which is not in the registered list.
        size_t fallbackBefore = fallback->GetAllocatedMemorySize();
        void* p = AllocateWithLabel(200, 16, c.allocatedUnder);
        ASSERT_NE(p, nullptr);
        BaseAllocator* owner = Manager().GetAllocatorContainingPtr(p);
        FreeWithLabel(p, c.freedUnder);
        // A pool heap answers for any address inside a live pool, so only the block heaps can say the block is gone.
        if (owner != fallback)
        {
            // Uses p only as an address; the freed block is not read. For the thread temporary
            // allocator the second operand is false, so the expectation holds whatever Contains
            // answers.
            EXPECT_FALSE(owner->Contains(p) && owner != Manager().GetThreadTempAllocator());
        }
        // A free charged to the wrong heap would leave the owner's counters too high and the other
        // heap's too low, so comparing all registered heaps at once catches both halves.
        EXPECT_EQ(Snapshot(), baseline);
        EXPECT_EQ(fallback->GetAllocatedMemorySize(), fallbackBefore);
    }
}

TEST(MemoryManager, BlockOwnedByNoAllocatorGoesToTheSystemFree)
{
    // Comes straight from the C library, so no heap recognises the address and FreeWithLabel has
    // to pass it on to free.
    void* p = malloc(64);
    EXPECT_EQ(Manager().GetAllocatorContainingPtr(p), nullptr);
    FreeWithLabel(p, kMemDefault); // the sanitizer build would flag a leak or a bad free
}

// When the new label belongs to another heap, a resize has to allocate there, copy and release the
// old block. The caller then holds only the new pointer and frees it under the new label.
TEST(MemoryManager, ReallocateAcrossHeapsCopiesTheSmallerSize)
{
    struct Case
    {
        MemoryLabel from;
        MemoryLabel to;
        size_t oldSize;
        size_t newSize;
        const char* newOwner;
    };
    // Covers growing, shrinking and equal sizes. Going from 300 to 20 bytes, 20 must survive;
    // going from 64 to 128, the first 64 must, and the rest is unspecified.
    const Case cases[] = {
        {kMemDefault, kMemTexture, 64, 128, "ALLOC_GFX"},   {kMemTexture, kMemDefault, 300, 20, "ALLOC_DEFAULT"},
        {kMemTempAlloc, kMemBaseObject, 50, 90, "ALLOC_GAMEOBJECT"}, {kMemStaticString, kMemProfiler, 33, 33, "ALLOC_PROFILER"},
        {kMemNewDelete, kMemDefault, 70, 500, "ALLOC_DEFAULT"},    {kMemDefault, kMemNewDelete, 70, 10, "IOS new_delete"},
    };
    BaseAllocator* fallback = Manager().GetFallbackAllocator();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(GetMemoryLabelName(c.from)) + " to " + GetMemoryLabelName(c.to));
        auto baseline = Snapshot();
        size_t fallbackBefore = fallback->GetAllocatedMemorySize();
        void* p = AllocateWithLabel(c.oldSize, 16, c.from);
        ASSERT_NE(p, nullptr);
        Fill(p, c.oldSize, 3);
        void* q = ReallocateWithLabel(p, c.newSize, 16, c.to);
        ASSERT_NE(q, nullptr);
        EXPECT_STREQ(OwnerName(q), c.newOwner);
        EXPECT_TRUE(Holds(q, c.oldSize < c.newSize ? c.oldSize : c.newSize, 3));
        FreeWithLabel(q, c.to);
        // The old block is gone as well: had the resize left it behind, its source heap would
        // still count it. The fallback heap is compared separately for the case that starts under
        // kMemStaticString.
        EXPECT_EQ(Snapshot(), baseline);
        EXPECT_EQ(fallback->GetAllocatedMemorySize(), fallbackBefore);
    }
}

TEST(MemoryManager, FailedReallocateKeepsTheOldBlock)
{
    LogCapture capture;
    // The first label keeps the block in its own heap and the second asks for a move to another
    // heap, so both resize paths are made to fail.
    for (MemoryLabel label : {kMemDefault, kMemTexture})
    {
        void* p = AllocateWithLabel(32, 16, kMemDefault);
        Fill(p, 32, 9);
        // The result is compared and not stored in p. After a failed resize the caller still owns
        // the old block, and overwriting p with null would lose it.
        EXPECT_EQ(ReallocateWithLabel(p, kImpossibleSize, 16, label), nullptr);
        EXPECT_TRUE(Holds(p, 32, 9));
        EXPECT_STREQ(OwnerName(p), "ALLOC_DEFAULT");
        FreeWithLabel(p, kMemDefault);
    }
    // The capture spans both rounds, so the two failed resizes add up to two reports.
    EXPECT_EQ(capture.CountContaining("Could not allocate memory"), 2u);
}

TEST(MemoryManager, StatisticsReturnToBaselineAfterFreeing)
{
    auto baseline = Snapshot();
    std::vector<std::pair<void*, MemoryLabel>> blocks;
    const MemoryLabel labels[] = {kMemDefault, kMemTexture, kMemBaseObject, kMemProfiler, kMemNewDelete, kMemString};
    for (int i = 0; i < 600; ++i)
    {
        MemoryLabel label = labels[i % 6];
        // Sizes run from 1 to 3000 bytes; i = 100 gives 1 + 3700 % 3000 = 701. Alignment cycles
        // through 16, 32 and 64. As 6 is a multiple of 3, a given label meets the same alignment
        // throughout, for example 32 for kMemTexture.
        blocks.push_back({AllocateWithLabel(static_cast<size_t>(1 + (i * 37) % 3000), 16 << (i % 3), label), label});
    }
    // Steps of 3 hit the indices where i % 6 is 0 or 3, so the resized blocks are those under
    // kMemDefault and kMemProfiler. New sizes go from 100 to 697 bytes, which grows some blocks
    // and shrinks others.
    for (size_t i = 0; i < blocks.size(); i += 3)
        blocks[i].first = ReallocateWithLabel(blocks[i].first, 100 + i, 16, blocks[i].second);
    // Shows that the counters really move while blocks are live; otherwise the final comparison
    // could pass with counters stuck at one value.
    EXPECT_GT(FindRegistered("ALLOC_GFX")->GetAllocatedMemorySize(), baseline[3].allocated);
    for (auto& block : blocks)
        FreeWithLabel(block.first, block.second);
    EXPECT_EQ(Snapshot(), baseline);
}

TEST(MemoryManager, TempAllocComesFromTheMainThreadStack)
{
    auto* temp = Manager().GetThreadTempAllocator();
    ASSERT_NE(temp, nullptr);
    StackAllocator* stack = temp->GetCurrentAllocator();
    ASSERT_NE(stack, nullptr);
    // 0x80000 bytes is 512 KiB, the size the overflow request further down is chosen to exceed.
    EXPECT_EQ(stack->GetBlockSize(), 0x80000u);

    void* a = AllocateWithLabel(100, 16, kMemTempAlloc);
    void* b = AllocateWithLabel(200, 16, kMemTempAlloc);
    EXPECT_TRUE(stack->InBlock(a));
    EXPECT_TRUE(stack->InBlock(b));
    // b is the newest block, so it is resized at the top of the stack. The frees below then run in
    // reverse order of allocation, b before a, after which the stack must be empty.
    b = ReallocateWithLabel(b, 300, 16, kMemTempAlloc);
    EXPECT_TRUE(stack->InBlock(b));
    FreeWithLabel(b, kMemTempAlloc);
    FreeWithLabel(a, kMemTempAlloc);
    EXPECT_TRUE(stack->IsEmpty());

    // Beyond the stack: an overflow block, still freed under "TempAlloc".
    void* big = AllocateWithLabel(0x100000, 16, kMemTempAlloc);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(stack->InBlock(big));
    EXPECT_STREQ(OwnerName(big), "ALLOC_DEFAULT");
    // The request is twice the size of the stack, so it cannot fit even when the stack is empty.
    // The stack counts what it passed on, and the comparison is "at least" so that the count may
    // include more than the requested bytes.
    EXPECT_GE(stack->GetOverflowBytes(), 0x100000u);
    FreeWithLabel(big, kMemTempAlloc);
    EXPECT_EQ(stack->GetOverflowBytes(), 0u);
}

TEST(MemoryManager, WorkerThreadGetsItsOwnStack)
{
    auto* temp = Manager().GetThreadTempAllocator();
    // One temporary allocator object serves all threads, and its reserved size covers their stacks
    // together. The worker's stack is therefore seen as a difference from this value.
    size_t reservedBefore = temp->GetReservedMemorySize();
    size_t reservedWhileRunning = 0;
    bool servedFromOwnStack = false, blockSize = false, resized = false, refusedWhileLive = false;
    std::string defaultOwner;
    // The lambda writes its findings into locals of the test by reference. That works because the
    // thread is joined before they are read or go out of scope.
    std::thread worker([&] {
        ThreadInitializeMemory();
        StackAllocator* stack = temp->GetCurrentAllocator();
        blockSize = stack != nullptr && stack->GetBlockSize() == MemoryManager::kThreadTempSize;
        void* t = AllocateWithLabel(1000, 16, kMemTempAlloc);
        servedFromOwnStack = stack != nullptr && stack->InBlock(t) && stack != nullptr;
        // t still lives on the stack here, so resizing must be refused. The same call succeeds
        // further down once t has been freed.
        refusedWhileLive = !Manager().SetTempAllocatorSize(0x40000);
        void* d = AllocateWithLabel(1000, 16, kMemDefault);
        defaultOwner = OwnerName(d);
        // Taken before the resize below, so the difference is the default thread stack size and
        // not 0x40000.
        reservedWhileRunning = temp->GetReservedMemorySize();
        FreeWithLabel(d, kMemDefault);
        FreeWithLabel(t, kMemTempAlloc);
        // The stack pointer fetched at the start is used again after the resize, so this also
        // checks that the same stack object now reports the new size.
        resized = Manager().SetTempAllocatorSize(0x40000) && stack->GetBlockSize() == 0x40000;
        ThreadCleanupMemory();
    });
    worker.join();
    EXPECT_TRUE(blockSize);
    EXPECT_TRUE(servedFromOwnStack);
    EXPECT_EQ(defaultOwner, "ALLOC_DEFAULT");
    EXPECT_EQ(reservedWhileRunning, reservedBefore + MemoryManager::kThreadTempSize);
    EXPECT_TRUE(refusedWhileLive);
    EXPECT_TRUE(resized);
    // ThreadCleanupMemory gave the worker's stack back, including its changed size, so the total
    // returns to where it began.
    EXPECT_EQ(temp->GetReservedMemorySize(), reservedBefore);
    EXPECT_TRUE(Manager().IsActive());
}

TEST(MemoryManager, TempAllocOnThreadWithoutStackIsServedByDefault)
{
    auto baseline = Snapshot();
    std::string owner;
    // Starts as true so that the check after the join passes only if the worker has really stored
    // false.
    bool assigned = true;
    // This worker deliberately skips ThreadInitializeMemory. Temporary requests must then be
    // allocated, resized and freed through ALLOC_DEFAULT, and there is no stack whose size could
    // be set.
    std::thread worker([&] {
        assigned = Manager().GetThreadTempAllocator()->IsAssigned();
        void* p = AllocateWithLabel(128, 16, kMemTempAlloc);
        owner = OwnerName(p);
        p = ReallocateWithLabel(p, 256, 16, kMemTempAlloc);
        FreeWithLabel(p, kMemTempAlloc);
        EXPECT_FALSE(Manager().SetTempAllocatorSize(0x1000));
        ThreadCleanupMemory(); // harmless without a stack
    });
    worker.join();
    EXPECT_FALSE(assigned);
    EXPECT_EQ(owner, "ALLOC_DEFAULT");
    EXPECT_EQ(Snapshot(), baseline);
}

// The main thread already has a stack with a live block on it. If a second initialization replaced
// the stack, p would be left on the old one and the final free could not empty it.
TEST(MemoryManager, SecondInitializeKeepsTheThreadsStack)
{
    StackAllocator* stack = Manager().GetThreadTempAllocator()->GetCurrentAllocator();
    void* p = AllocateWithLabel(64, 16, kMemTempAlloc);
    ThreadInitializeMemory();
    EXPECT_EQ(Manager().GetThreadTempAllocator()->GetCurrentAllocator(), stack);
    FreeWithLabel(p, kMemTempAlloc);
    EXPECT_TRUE(stack->IsEmpty());
}

TEST(MemoryManager, ManyThreadsAllocateAndFreeConcurrently)
{
    auto baseline = Snapshot();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        // t is captured by value because the loop variable changes while earlier threads are still
        // running. It shifts the label order, so at the same step neighbouring threads work on
        // different labels.
        threads.emplace_back([t] {
            ThreadInitializeMemory();
            const MemoryLabel labels[] = {kMemDefault, kMemTexture, kMemTempAlloc, kMemNewDelete, kMemStaticString};
            std::vector<std::pair<void*, MemoryLabel>> live;
            for (int i = 0; i < 2000; ++i)
            {
                MemoryLabel label = labels[(i + t) % 5];
                // The smallest size is 8, so the 8-byte pattern written next fits in any of these
                // blocks.
                void* p = AllocateWithLabel(static_cast<size_t>(8 + (i * 13) % 700), 16, label);
                Fill(p, 8, static_cast<unsigned char>(i));
                live.push_back({p, label});
                if (i % 3 == 2)
                {
                    // Free in stack order so that temporary blocks pop.
                    for (int k = 0; k < 3; ++k)
                    {
                        auto [q, l] = live.back();
                        // The block at the back was allocated k steps ago and carries that step's
                        // seed. At i = 5 the seeds checked are 5, 4 and 3.
                        EXPECT_TRUE(Holds(q, 8, static_cast<unsigned char>(i - k)));
                        FreeWithLabel(q, l);
                        live.pop_back();
                    }
                }
            }
            // 2000 is not a multiple of 3: steps 1998 and 1999 leave two blocks behind, which must
            // be freed before the thread gives up its stack.
            while (!live.empty())
            {
                FreeWithLabel(live.back().first, live.back().second);
                live.pop_back();
            }
            ThreadCleanupMemory();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(Snapshot(), baseline);
}

TEST(MemoryManager, FrameMaintenanceLeavesLiveBlocksAlone)
{
    void* t = AllocateWithLabel(64, 16, kMemTempAlloc);
    void* d = AllocateWithLabel(64, 16, kMemDefault);
    Fill(t, 64, 1);
    // A different seed from the other block, so the checks would also notice if one block's bytes
    // ended up in the other.
    Fill(d, 64, 2);
    Manager().FrameMaintenance(false);
    EXPECT_TRUE(Holds(t, 64, 1));
    EXPECT_TRUE(Holds(d, 64, 2));
    FreeWithLabel(d, kMemDefault);
    FreeWithLabel(t, kMemTempAlloc);
}

// Records are keyed by address alone. The two ints are never allocated by the manager; their
// addresses merely serve as distinct keys.
TEST(ExternalAllocations, DuplicateRegistrationIsReportedAndTheFirstRecordKept)
{
    int key = 0, other = 0;
    LogCapture capture;
    RegisterExternalAllocation(&key, 100, nullptr, "first.cpp", 10);
    RegisterExternalAllocation(&other, 5, &key, "other.cpp", 1);
    EXPECT_EQ(capture.Count(), 0u);
    RegisterExternalAllocation(&key, 200, nullptr, "second.cpp", 20);
    char expected[256];
    // Formatted at run time because the address differs between runs, and with %p so that the
    // pointer takes the form this platform's C library gives it.
    snprintf(expected, sizeof(expected),
             "allocation 0x%p already registered @ first.cpp:l10 size 100; now calling from second.cpp:l20 size 200?",
             static_cast<void*>(&key));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, expected);
    EXPECT_EQ(capture.Entries()[0].type, kLogTypeError);

    UnregisterExternalAllocation(nullptr);
    UnregisterExternalAllocation(&key);
    UnregisterExternalAllocation(&key); // unknown now: ignored
    RegisterExternalAllocation(&key, 300, nullptr, "third.cpp", 30);
    // Still one message: registering the address again is accepted only because the earlier
    // unregister removed its record, and unregistering null or an unknown address logs nothing.
    EXPECT_EQ(capture.Count(), 1u);
    UnregisterExternalAllocation(&key);
    UnregisterExternalAllocation(&other);
}

TEST(MemoryManager, RunBlocksAreFreedOneByOneInAnyOrderAndOutliveTheirRun)
{
    BaseAllocator* heap = Manager().GetAllocator(kMemBaseObject);
    const size_t blocksBefore = heap->GetNumberOfAllocations();
    const size_t bytesBefore = heap->GetAllocatedMemorySize();
    std::vector<std::pair<void*, size_t>> blocks;
    {
        AllocationRun run(kMemBaseObject);
        // Declared after the run, so it is destroyed first: the run stops being the current one
        // before it goes away itself.
        AllocationRunScope scope(run);
        // Enough blocks to fill several chunks; another label and a large block take the heap's path.
        for (size_t i = 0; i < 3000; ++i)
        {
            size_t size = 1 + (i * 37) % 200;
            void* p = NewWithLabel(size, kMemBaseObject, true, 16, __FILE__, __LINE__);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            // Fills the whole block with its index, so blocks that overlapped would overwrite each
            // other's first or last byte, which are compared after the run has ended.
            memset(p, int(i & 0xFF), size);
            blocks.push_back({p, size});
        }
        // The blocks came from a few chunks, each counted once (builds that check memory keep no pool).
        if (SizeClassPool::kEnabled)
        {
            // A generous limit: sizes reach 200 bytes at most, and at 224 bytes for each of the
            // 3000 blocks they need 672000 bytes of chunks. The division rounds down, so 1 is
            // added for a partly filled chunk.
            EXPECT_LE(heap->GetNumberOfAllocations() - blocksBefore, 3000 * 224 / SizeClassPool::kChunkSize + 1);
        }
        void* other = NewWithLabel(32, kMemDefault, true, 16, __FILE__, __LINE__);
        EXPECT_STREQ(OwnerName(other), "ALLOC_DEFAULT");
        FreeWithLabel(other, kMemDefault);
        // One byte above the run's limit, so it must be served by the heap itself even though its
        // label matches the run.
        void* large = NewWithLabel(AllocationRun::kMaxSize + 1, kMemBaseObject, true, 16, __FILE__, __LINE__);
        FreeWithLabel(large, kMemBaseObject);
        // Half the blocks go while the run still holds its chunk.
        for (size_t i = 0; i < blocks.size(); i += 2)
        {
            EXPECT_TRUE(heap->Contains(blocks[i].first));
            // The heap reports the exact size requested for a block inside a chunk, for example 38
            // for index 1, not a rounded one.
            EXPECT_EQ(heap->GetPtrSize(blocks[i].first), blocks[i].second);
            FreeWithLabel(blocks[i].first, kMemBaseObject);
        }
    }
    // The rest outlive the run, keep their bytes and go in a scrambled order, one moved by a resize.
    std::vector<std::pair<void*, size_t>> rest;
    for (size_t i = 1; i < blocks.size(); i += 2)
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(blocks[i].first);
        ASSERT_TRUE(bytes[0] == (i & 0xFF) && bytes[blocks[i].second - 1] == (i & 0xFF)) << i;
        rest.push_back(blocks[i]);
    }
    // rest[0] is blocks[1], 38 bytes filled with the value 1. Growing it to 400 bytes exceeds the
    // sizes used above, and its first byte must still be 1 afterwards.
    rest[0].first = ReallocateWithLabel(rest[0].first, 400, 16, kMemBaseObject);
    ASSERT_NE(rest[0].first, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(rest[0].first)[0], 1);
    // Swapping only reorders the entries, so no block is lost or freed twice. With 1500 entries, i
    // = 1 swaps with 7919 % 1500 = 419.
    for (size_t i = 0; i < rest.size(); ++i)
        std::swap(rest[i], rest[(i * 7919) % rest.size()]);
    for (const auto& block : rest)
        FreeWithLabel(block.first, kMemBaseObject);
    // Chunks are counted as allocations of the heap, so this holds only if they were returned once
    // their last block was freed, long after the run itself was destroyed.
    EXPECT_EQ(heap->GetNumberOfAllocations(), blocksBefore);
    EXPECT_EQ(heap->GetAllocatedMemorySize(), bytesBefore);
}
