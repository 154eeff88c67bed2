#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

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

    ConstantString empty;
    ConstantString copy(empty);
    EXPECT_EQ(copy.c_str(), CommonStringTable::GetFirst());
    EXPECT_STREQ(copy.c_str(), "");
}

uint32_t HeaderWord(const ConstantString& s)
{
    uint32_t header;
    std::memcpy(&header, s.c_str() - 4, 4);
    return header;
}

TEST(ConstantString, HeapNamesAreCountedAndFreedOnce)
{
    ConstantString* a = new ConstantString("Cube", kMemBaseObject);
    EXPECT_FALSE(a->IsShared());
    EXPECT_EQ(HeaderWord(*a), 1u | uint32_t(kMemBaseObject) << 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a->c_str()) % 16, 4u); // characters follow the 4-byte header

    ConstantString b(*a);
    ConstantString c;
    c = b;
    EXPECT_EQ(b.c_str(), a->c_str());
    EXPECT_EQ(HeaderWord(*a) & 0xFFFF, 3u);
    delete a;
    EXPECT_EQ(HeaderWord(b) & 0xFFFF, 2u);
    b.Cleanup();
    EXPECT_EQ(b.c_str(), nullptr);
    EXPECT_STREQ(c.c_str(), "Cube");
    c.Cleanup(); // the third release frees the block
}

TEST(ConstantString, AssignFromItsOwnCharacters)
{
    ConstantString a("Sphere", kMemBaseObject);
    a.Assign(a.c_str(), kMemBaseObject);
    EXPECT_STREQ(a.c_str(), "Sphere");
    a = a;
    EXPECT_STREQ(a.c_str(), "Sphere");
}

TEST(ConstantString, HolderCountNeverOverflowsIntoTheLabel)
{
    ConstantString original("Crowded", kMemBaseObject);
    std::vector<ConstantString> holders(70000);
    for (ConstantString& h : holders)
        h = original;
    EXPECT_EQ(HeaderWord(original) & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(HeaderWord(original) >> 16, uint32_t(kMemBaseObject));
    EXPECT_NE(holders.back().c_str(), original.c_str()); // copies beyond the count got their own block
    EXPECT_STREQ(holders.back().c_str(), "Crowded");
}

TEST(ConstantString, CopiesOnSeveralThreads)
{
    ConstantString shared("Loaded", kMemBaseObject);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 10000; ++i)
            {
                ConstantString copy(shared);
                ASSERT_STREQ(copy.c_str(), "Loaded");
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(HeaderWord(shared) & 0xFFFF, 1u);
}

TEST(ConstantString, AssignOfCountedCharactersMatchesAssignOfText)
{
    // Characters with no end of their own, as they lie in a file's bytes.
    const char bytes[] = {'T', 'e', 'x', 't', 'M', 'e', 's', 'h', 'X', 'C', 'u', 'b', 'e', '\0', 'Z'};
    struct Case
    {
        const char* text;
        size_t length;
        const char* expected;
        bool shared;
    };
    const Case cases[] = {
        {bytes, 8, "TextMesh", true},      {bytes, 9, "TextMeshX", false}, {bytes, 4, "Text", false},
        {bytes, 0, "", true},              {bytes + 9, 4, "Cube", false},  {bytes + 9, 6, "Cube", false},
        {bytes + 13, 2, "", true},         {nullptr, 3, "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        ConstantString counted;
        counted.Assign(c.text, c.length, kMemBaseObject);
        ConstantString text(c.expected, kMemBaseObject);
        EXPECT_STREQ(counted.c_str(), c.expected);
        EXPECT_EQ(counted.IsShared(), c.shared);
        EXPECT_EQ(text.IsShared(), c.shared);
        if (c.shared)
            EXPECT_EQ(counted.GetWord(), text.GetWord());
        else
            EXPECT_EQ(HeaderWord(counted), 1u | uint32_t(kMemBaseObject) << 16);
    }
}
}
