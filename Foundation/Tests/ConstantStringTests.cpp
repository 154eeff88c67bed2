/*
 * Exercises a string that can hold its characters in three ways: as an entry of a common table, in
 * place inside the object, or in a counted heap block. Tests build strings, copy, assign and clean
 * them up, then tell the form apart with IsShared and IsInline, with the allocator's block count,
 * or by reading the block's header directly. That header carries the holder count in its low 16
 * bits and the memory label in its high 16. The later tests sweep lengths and zero positions to
 * compare the counted ways of setting a string with one another.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Memory/BaseAllocator.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Utilities/ConstantString.h"

namespace
{
TEST(ConstantString, CommonNamesShareTheTableEntry)
{
    ConstantString a("TextMesh", kMemBaseObject);
    ConstantString b("TextMesh", kMemBaseObject);
    EXPECT_TRUE(a.IsShared());
    EXPECT_EQ(a.GetWord(), b.GetWord());
    EXPECT_EQ(a.c_str(), CommonStringTable::Find("TextMesh"));

    // A default-constructed string stands for the empty text, so a copy of it must point at the
    // table's first entry and not at null. Null is what Cleanup leaves behind.
    ConstantString empty;
    ConstantString copy(empty);
    EXPECT_EQ(copy.c_str(), CommonStringTable::GetFirst());
    EXPECT_STREQ(copy.c_str(), "");
}

// Reads the four bytes just before the characters, so it has meaning only for a string in a heap
// block; in the other two forms those bytes are no header. The copy through memcpy avoids reading
// a uint32_t through a char pointer.
uint32_t HeaderWord(const ConstantString& s)
{
    uint32_t header;
    std::memcpy(&header, s.c_str() - 4, 4);
    return header;
}

TEST(ConstantString, HeapNamesAreCountedAndFreedOnce)
{
    ConstantString* a = new ConstantString("Cube of the first room", kMemBaseObject);
    EXPECT_FALSE(a->IsShared());
    // A new block has one holder, and its label sits above the count: the shift binds tighter than
    // the or, so this is label * 65536 + 1.
    EXPECT_EQ(HeaderWord(*a), 1u | uint32_t(kMemBaseObject) << 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a->c_str()) % 16, 4u); // characters follow the 4-byte header

    ConstantString b(*a);
    ConstantString c;
    c = b;
    EXPECT_EQ(b.c_str(), a->c_str());
    // The holders are now a, b and c, all on one block. Each release below takes the count down by
    // one: 3, then 2 after the delete, then 1 after b is cleaned up, while c still reads the text.
    EXPECT_EQ(HeaderWord(*a) & 0xFFFF, 3u);
    delete a;
    EXPECT_EQ(HeaderWord(b) & 0xFFFF, 2u);
    b.Cleanup();
    EXPECT_EQ(b.c_str(), nullptr);
    EXPECT_STREQ(c.c_str(), "Cube of the first room");
    c.Cleanup(); // the third release frees the block
}

// The source pointer lies inside the string being assigned, so Assign has to take the characters
// before it releases or overwrites its old storage. The two texts differ in length so that the
// long one starts from a heap block.
TEST(ConstantString, AssignFromItsOwnCharacters)
{
    for (const char* text : {"Sphere", "Sphere of the second room"})
    {
        ConstantString a(text, kMemBaseObject);
        a.Assign(a.c_str(), kMemBaseObject);
        EXPECT_STREQ(a.c_str(), text);
        // Shortens the string from its own storage: both texts end as "Sph", which must get its
        // own terminator since the source goes on after the third character.
        a.Assign(a.c_str(), 3, kMemBaseObject);
        EXPECT_EQ(std::string(a.c_str()), std::string(text, 3));
        // Self-assignment must not release the storage it is about to copy from.
        a = a;
        EXPECT_STREQ(a.c_str(), std::string(text, 3).c_str());
    }
}

TEST(ConstantString, ShortNamesAreKeptInPlaceAndCopiedWithoutAHeapBlock)
{
    BaseAllocator* heap = GetMemoryManager().GetAllocator(kMemBaseObject);
    // The label may already have blocks from elsewhere, so the checks below compare with this
    // starting count and not with zero.
    const size_t blocks = heap->GetNumberOfAllocations();
    // Exactly kInlineCapacity characters, the last length that still fits in place.
    const std::string longest(ConstantString::kInlineCapacity, 'x');
    {
        ConstantString shortName("Brick", kMemBaseObject);
        ConstantString longestName(longest.c_str(), kMemBaseObject);
        EXPECT_TRUE(shortName.IsInline());
        EXPECT_TRUE(longestName.IsInline());
        EXPECT_FALSE(shortName.IsShared());
        EXPECT_EQ(heap->GetNumberOfAllocations(), blocks);

        ConstantString copy(shortName);
        ConstantString assigned;
        assigned = longestName;
        shortName.Assign("Wall", kMemBaseObject);
        EXPECT_STREQ(copy.c_str(), "Brick") << "a copy keeps its own characters";
        EXPECT_STREQ(shortName.c_str(), "Wall");
        EXPECT_STREQ(assigned.c_str(), longest.c_str());
        EXPECT_TRUE(copy == ConstantString("Brick", kMemBaseObject));
        EXPECT_FALSE(copy == shortName);
        // Two constructions, a copy, two assignments and a comparison with a temporary have all
        // left the heap untouched.
        EXPECT_EQ(heap->GetNumberOfAllocations(), blocks);

        // One character more takes a heap block; going back to a short name frees it.
        ConstantString grown((longest + "y").c_str(), kMemBaseObject);
        EXPECT_FALSE(grown.IsInline());
        EXPECT_EQ(heap->GetNumberOfAllocations(), blocks + 1);
        grown.Assign("Door", kMemBaseObject);
        EXPECT_TRUE(grown.IsInline());
        EXPECT_EQ(heap->GetNumberOfAllocations(), blocks);
        // A cleaned-up string has null characters and counts as neither text nor inline, although
        // it was inline a moment before.
        grown.Cleanup();
        EXPECT_EQ(grown.c_str(), nullptr);
        EXPECT_FALSE(grown.IsInline());
    }
    EXPECT_EQ(heap->GetNumberOfAllocations(), blocks);
}

// The count has 16 bits, so one increment past 65535 would carry into the label above it.
TEST(ConstantString, HolderCountNeverOverflowsIntoTheLabel)
{
    ConstantString original("Crowded by its many holders", kMemBaseObject);
    // With the original as the first holder, 65534 assignments bring the count to 65535. The
    // remaining 4466 of the 70000 must not add to it.
    std::vector<ConstantString> holders(70000);
    for (ConstantString& h : holders)
        h = original;
    EXPECT_EQ(HeaderWord(original) & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(HeaderWord(original) >> 16, uint32_t(kMemBaseObject));
    EXPECT_NE(holders.back().c_str(), original.c_str()); // copies beyond the count got their own block
    EXPECT_STREQ(holders.back().c_str(), "Crowded by its many holders");
}

TEST(ConstantString, CopiesOnSeveralThreads)
{
    // Each thread holds at most one copy at a time, so the count moves between 1 and 5 while the
    // threads race on it.
    ConstantString shared("Loaded from the loading thread", kMemBaseObject);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 10000; ++i)
            {
                ConstantString copy(shared);
                // A failed ASSERT here returns from the lambda only; the other threads run on and
                // are still joined.
                ASSERT_STREQ(copy.c_str(), "Loaded from the loading thread");
            }
        });
    for (std::thread& t : threads)
        t.join();
    // After 40000 copies have come and gone only the original holds the block. A lost increment or
    // decrement would leave another number, or free the block early.
    EXPECT_EQ(HeaderWord(shared) & 0xFFFF, 1u);
}

TEST(ConstantString, AssignOfCountedCharactersMatchesAssignOfText)
{
    // Characters with no end of their own, as they lie in a file's bytes.
    const char bytes[] = "TextMeshXCube of the long name\0Z";
    // Where a string of the case's expected text must end up; anything but kShared also means the
    // text is not found in the common table.
    enum Form
    {
        kShared,
        kInline,
        kHeap
    };
    struct Case
    {
        const char* text;
        size_t length;
        const char* expected;
        Form form;
    };
    // Offsets count from the T: "Cube" starts at 9, "name" at 26, and the embedded zero is at 30.
    // A count may run past that zero, as in 9 + 24, and the result still ends before it. Eight
    // characters match a table entry while nine do not, so the lookup must respect the count and
    // not just a prefix.
    const Case cases[] = {
        {bytes, 8, "TextMesh", kShared},
        {bytes, 9, "TextMeshX", kInline},
        {bytes, 0, "", kShared},
        {bytes + 9, 4, "Cube", kInline},
        {bytes + 26, 6, "name", kInline},
        {bytes + 13, 1, " ", kInline},
        {bytes + 9, 14, "Cube of the lo", kInline},
        {bytes + 22, 10, "ong name", kInline},
        {bytes + 9, 21, "Cube of the long name", kHeap},
        {bytes + 9, 24, "Cube of the long name", kHeap},
        {bytes + 30, 2, "", kShared},
        {nullptr, 3, "", kShared},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        ConstantString counted;
        counted.Assign(c.text, c.length, kMemBaseObject);
        ConstantString text(c.expected, kMemBaseObject);
        EXPECT_STREQ(counted.c_str(), c.expected);
        EXPECT_EQ(counted.IsShared(), c.form == kShared);
        EXPECT_EQ(text.IsShared(), c.form == kShared);
        EXPECT_EQ(counted.IsInline(), c.form == kInline);
        if (c.form == kShared)
        {
            // Both routes must arrive at the same table entry, not merely at equal text.
            EXPECT_EQ(counted.GetWord(), text.GetWord());
        }
        if (c.form == kHeap)
        {
            EXPECT_EQ(HeaderWord(counted), 1u | uint32_t(kMemBaseObject) << 16);
        }
    }
}

// Counted characters of every short length, with a zero at every place among them or none, keep exactly
// the characters before the first zero.
TEST(ConstantString, ShortCountedCharactersKeepWhatPrecedesTheirFirstZero)
{
    // zeroAt equal to length stands for no zero at all. The longest length is one past what fits
    // in place, so the sweep also crosses into heap blocks.
    for (size_t length = 1; length <= ConstantString::kInlineCapacity + 1; ++length)
        for (size_t zeroAt = 0; zeroAt <= length; ++zeroAt)
        {
            char bytes[32];
            for (size_t i = 0; i < sizeof(bytes); ++i)
                bytes[i] = char('a' + i % 26);
            // Moves the start of the source by 0, 1 or 2 bytes. With length 4 the offset is 1 and
            // the characters are "bcde"; a zero at 2 leaves "bc". The letters go on after the
            // count, so reading too far shows up in the result.
            const size_t offset = length % 3;
            if (zeroAt < length)
                bytes[offset + zeroAt] = '\0';
            const std::string expected(bytes + offset, zeroAt < length ? zeroAt : length);
            SCOPED_TRACE(testing::Message() << length << " characters, zero at " << zeroAt);
            // Starting from a heap block makes every Assign also give up old storage.
            ConstantString name("previous name, long enough for a heap block", kMemBaseObject);
            name.Assign(bytes + offset, length, kMemBaseObject);
            EXPECT_EQ(std::string(name.c_str()), expected);
            // A zero at the front gives the empty text, which is a table entry and so not inline.
            EXPECT_EQ(name.IsInline(), !expected.empty() && expected.size() <= ConstantString::kInlineCapacity);
        }
}

// Keeping characters in place without a call gives what Assign gives whenever it takes them, and takes
// none it could not keep so: zeros among them, a common entry's first character, a heap block held.
TEST(ConstantString, KeepingInPlaceMatchesAssignOrLeavesTheStringAlone)
{
    for (size_t length = 0; length <= ConstantString::kInlineCapacity + 1; ++length)
        for (size_t zeroAt = 0; zeroAt <= length; ++zeroAt)
            for (const char first : {'a', 'T'})
                for (const bool heapBefore : {false, true})
                {
                    // Past the characters, even places hold zeros and odd places letters, so the
                    // byte after them is a zero for some lengths and a letter for others. The
                    // outcome may depend on neither.
                    char bytes[32];
                    for (size_t i = 0; i < sizeof(bytes); ++i)
                        bytes[i] = char(i % 2 == 0 ? 0 : 'a' + i % 26); // garbage past the characters
                    for (size_t i = 0; i < length; ++i)
                        bytes[i] = char('a' + i % 26);
                    if (length > 0)
                        bytes[0] = first;
                    if (zeroAt < length)
                        bytes[zeroAt] = '\0';
                    SCOPED_TRACE(testing::Message() << length << " characters, zero at " << zeroAt << ", first " << first
                                                    << (heapBefore ? ", heap block before" : ""));
                    const char* before = heapBefore ? "previous name, long enough for a heap block" : "old";
                    ConstantString kept(before, kMemBaseObject);
                    const bool took = kept.KeepInPlace(bytes, length);
                    // The refusal for 'T' rests on the first character alone: "Tbcd" is turned
                    // down too, whether or not the table has it, and is left for Assign to look
                    // up. A held heap block is refused because it would first have to be released.
                    const bool canTake = length >= 1 && length <= ConstantString::kInlineCapacity && zeroAt == length &&
                                         bytes[0] != 'T' && !heapBefore;
                    EXPECT_EQ(took, canTake);
                    if (!took)
                    {
                        EXPECT_STREQ(kept.c_str(), before);
                        continue;
                    }
                    ConstantString assigned(before, kMemBaseObject);
                    assigned.Assign(bytes, length, kMemBaseObject);
                    EXPECT_TRUE(kept.IsInline());
                    // Compares every byte of the two objects, including those after the text. Both
                    // start from the same earlier string, so leftovers that one route clears and
                    // the other keeps would show here.
                    EXPECT_EQ(std::memcmp(&kept, &assigned, sizeof(ConstantString)), 0);
                }
}
}
