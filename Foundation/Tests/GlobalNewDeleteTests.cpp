// The global operators new and delete of this binary go through the memory manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Foundation/Memory/BaseAllocator.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/MemoryTestSetup.h"

namespace
{
// Made by a static constructor, before the manager is active.
int* g_ArrayFromBeforeActivation = new int[16];

// gtest calls SetUp from RUN_ALL_TESTS, after the static constructors and before the first test.
// The array above therefore exists before this call to set up the engine memory.
class MemoryEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { EnsureEngineMemoryInitialized(); }
};
// gtest owns the environment and deletes it, so nothing here may free it. The constant is there to
// make the registration run during static initialization.
const ::testing::Environment* const g_MemoryEnvironment = ::testing::AddGlobalTestEnvironment(new MemoryEnvironment);

// A pointer that no allocator claims gives "none", so a failed comparison prints a readable name
// and a null owner is not dereferenced.
const char* OwnerName(const void* p)
{
    BaseAllocator* owner = GetMemoryManager().GetAllocatorContainingPtr(p);
    return owner ? owner->GetName() : "none";
}

BaseAllocator* NewDeleteAllocator() { return GetMemoryManager().GetAllocator(kMemNewDelete); }

// An alignment of 64 is above the default for new on common platforms, so new and delete of this
// type choose the overloads that take std::align_val_t.
struct alignas(64) Wide
{
    char bytes[64];
};

// Far more than a heap can serve, yet low enough that adding a header or alignment padding does
// not wrap around to a small size that would succeed.
constexpr size_t kImpossibleSize = SIZE_MAX / 4;
}

TEST(GlobalNewDelete, BlockFromBeforeActivationIsFreedByTheFallbackHeap)
{
    // The pointer is cleared after the delete, so repeating the tests in one process skips here
    // instead of freeing the block twice.
    if (g_ArrayFromBeforeActivation == nullptr)
        GTEST_SKIP() << "the only block from before activation is freed already";
    BaseAllocator* fallback = GetMemoryManager().GetFallbackAllocator();
    ASSERT_EQ(GetMemoryManager().GetAllocatorContainingPtr(g_ArrayFromBeforeActivation), fallback);
    size_t before = fallback->GetNumberOfAllocations();
    delete[] g_ArrayFromBeforeActivation;
    g_ArrayFromBeforeActivation = nullptr;
    EXPECT_EQ(fallback->GetNumberOfAllocations(), before - 1);
}

TEST(GlobalNewDelete, EveryFormIsServedAndFreedUnderNewDelete)
{
    int* single = new int(5);
    int* array = new int[100];
    Wide* wide = new Wide;
    Wide* wideArray = new Wide[3];
    int* quiet = new (std::nothrow) int(6);
    int* quietArray = new (std::nothrow) int[7];
    void* raw = ::operator new(24, std::align_val_t(128));
    for (void* p : {static_cast<void*>(single), static_cast<void*>(array), static_cast<void*>(wide),
                    static_cast<void*>(wideArray), static_cast<void*>(quiet), static_cast<void*>(quietArray), raw})
    {
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(OwnerName(p), "IOS new_delete");
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(raw) % 128, 0u);

    // The addresses are kept as integers because the pointers themselves must not be used once
    // their blocks are deleted.
    const uintptr_t freed[] = {reinterpret_cast<uintptr_t>(single), reinterpret_cast<uintptr_t>(array),
                               reinterpret_cast<uintptr_t>(wide), reinterpret_cast<uintptr_t>(raw)};
    delete single;
    delete[] array;
    delete wide;
    delete[] wideArray;
    ::operator delete(quiet, std::nothrow);
    ::operator delete[](quietArray, std::nothrow);
    ::operator delete(raw, std::align_val_t(128));
    // An allocation placed between the deletes and this loop could take over a freed address and
    // make Contains true again.
    for (uintptr_t address : freed)
        EXPECT_FALSE(NewDeleteAllocator()->Contains(reinterpret_cast<void*>(address)));
}

TEST(GlobalNewDelete, ZeroBytesGiveAValidFourByteBlock)
{
    void* p = ::operator new(0);
    void* q = ::operator new[](0);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    // Both blocks are still live, so even requests for zero bytes must get distinct addresses.
    EXPECT_NE(p, q);
    EXPECT_GE(NewDeleteAllocator()->GetPtrSize(p), 4u);
    // Going through a volatile pointer keeps the compiler from using its knowledge that zero bytes
    // were requested when it handles the four-byte write.
    int* volatile slot = static_cast<int*>(p);
    *slot = 42;
    ::operator delete(p);
    ::operator delete[](q);
}

TEST(GlobalNewDelete, FailedRequestsReturnNullAfterTheReport)
{
    // Lambdas without captures convert to plain function pointers, so every form fits one table.
    // The second field is the text expected after "Line:0": only the throwing array form names
    // New[], while the nothrow array form reports New.
    struct Case
    {
        void* (*allocate)();
        const char* file;
    };
    const Case cases[] = {
        {[] { return ::operator new(kImpossibleSize); }, "in Overloaded New\n"},
        {[] { return ::operator new[](kImpossibleSize); }, "in Overloaded New[]\n"},
        {[] { return ::operator new(kImpossibleSize, std::nothrow); }, "in Overloaded New\n"},
        {[] { return ::operator new[](kImpossibleSize, std::nothrow); }, "in Overloaded New\n"},
        {[] { return ::operator new(kImpossibleSize, std::align_val_t(64)); }, "in Overloaded New\n"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case keeps earlier reports out of the count of one.
        LogCapture capture;
        // Read back through a volatile: the compiler may assume the throwing forms never give null.
        void* volatile result = c.allocate();
        EXPECT_EQ(static_cast<void*>(result), nullptr);
        EXPECT_EQ(capture.Count(), 1u);
        EXPECT_TRUE(capture.Contains("Trying to allocate: " + std::to_string(kImpossibleSize) + "B with "));
        EXPECT_TRUE(capture.Contains("MemoryLabel: NewDelete\nAllocation happend at: Line:0 " + std::string(c.file)))
            << c.file;
    }
}

TEST(GlobalNewDelete, StandardContainersRunOnTheEngineHeaps)
{
    BaseAllocator* newDelete = NewDeleteAllocator();
    bool seen = false;
    {
        std::vector<std::string> strings;
        // Fifty characters do not fit the small buffer inside common std::string implementations,
        // so each string needs its own block while the vector also regrows.
        for (int i = 0; i < 1000; ++i)
            strings.push_back(std::string(50, static_cast<char>('a' + i % 26)));
        // Asked while the vector is alive, since its storage is freed at the end of the scope.
        seen = std::string(OwnerName(strings.data())) == "IOS new_delete";
        auto shared = std::make_shared<std::vector<int>>(1000, 3);
        EXPECT_EQ((*shared)[999], 3);
        EXPECT_EQ(strings[999], std::string(50, static_cast<char>('a' + 999 % 26)));
    }
    EXPECT_TRUE(seen);
    // Runs after the scope, so the heap is checked once the growing, moving and freeing are done.
    EXPECT_TRUE(newDelete->CheckIntegrity());
}
