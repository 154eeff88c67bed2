/*
 * Checks the path string functions with tables of inputs and expected results. Rows are
 * independent, and a failing row prints its input while the loop continues. Most of the functions
 * return a new string; ConvertSeparatorsToForward changes its argument instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "Foundation/Strings/PathUtility.h"

namespace
{
struct TwoInOneOut
{
    const char* a;
    const char* b;
    const char* expected;
};

TEST(PathUtility, AppendPathNameUsesExactlyOneSeparator)
{
    // An empty part adds no separator, so "" and "b" give "b", while a lone "/" is kept as the
    // root.
    const TwoInOneOut cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"},
        {"", "b", "b"},      {"a", "", "a"},    {"", "", ""},       {"/", "x", "/x"},
    };
    for (const TwoInOneOut& c : cases)
        EXPECT_EQ(AppendPathName(c.a, c.b), c.expected) << c.a << " + " << c.b;
    EXPECT_EQ(AppendPathNameExtension("file", "txt"), "file.txt");
    // An empty extension adds no dot either.
    EXPECT_EQ(AppendPathNameExtension("file", ""), "file");
}

TEST(PathUtility, ExtensionsAndComponents)
{
    struct Case
    {
        const char* path;
        const char* extension;
        const char* withoutExtension;
        const char* last;
        const char* withoutLast;
    };
    // Only a dot in the last component starts an extension, so "dir.x/file" has none, and only the
    // last dot counts. "name." has an empty extension but still loses its dot.
    const Case cases[] = {
        {"dir.x/file", "", "dir.x/file", "file", "dir.x"},
        {"file.tar.gz", "gz", "file.tar", "file.tar.gz", ""},
        {"file", "", "file", "file", ""},
        {"/file", "", "/file", "file", ""},
        {"a/b/c.png", "png", "a/b/c", "c.png", "a/b"},
        {"a/b/", "", "a/b/", "", "a/b"},
        {"name.", "", "name", "name.", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetPathNameExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(DeletePathNameExtension(c.path), c.withoutExtension) << c.path;
        EXPECT_EQ(GetLastPathNameComponent(c.path), c.last) << c.path;
        EXPECT_EQ(DeleteLastPathNameComponent(c.path), c.withoutLast) << c.path;
    }
}

TEST(PathUtility, ConvertSeparatorsInPlace)
{
    // Separators are converted one for one: the doubled backslash becomes "//" and is not merged.
    EngineString path("a\\b\\\\c/d");
    ConvertSeparatorsToForward(path);
    EXPECT_EQ(path, "a/b//c/d");
}

TEST(PathUtility, StripPathVolume)
{
    // Results use forward slashes even when nothing else changes. A network path loses both server
    // and share, so "//server" leaves nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"//?/UNC/server/share/dir", "/dir"},
        {"\\\\?\\UNC\\server\\share\\dir", "/dir"},
        {"//?/C:/dir/file", "/dir/file"},
        {"//./pipe/name", "/name"},
        {"//server/share/dir/x", "/dir/x"},
        {"C:/dir", "/dir"},
        {"C:\\dir\\x", "/dir/x"},
        {"/plain/path", "/plain/path"},
        {"relative/path", "relative/path"},
        {"//server", ""},
        {"", ""},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(StripPathVolume(path), expected) << path;
}

TEST(PathUtility, NormalizePathName)
{
    struct Case
    {
        const char* path;
        bool dropLeadingParent;
        const char* expected;
    };
    // A ".." cancels the component before it. In "a/b/../../.." two cancel b and a, and the third
    // stays unless the flag drops it. The flag also removes a leading slash.
    const Case cases[] = {
        {"a/./b/../c/", true, "a/c/"},
        {"/x/y", true, "x/y"},
        {"/x/y", false, "/x/y"},
        {"a//b///c", false, "a/b/c"},
        {"../a/b", false, "../a/b"},
        {"../a/b", true, "a/b"},
        {"../../a", false, "../../a"},
        {"a/b/../../..", false, ".."},
        {"a/b/../../..", true, ""},
        {"./a/./", false, "a/"},
        {"a/..", false, ""},
        {"a/../", false, ""},
        {"/", false, "/"},
        {"C:\\dir\\..\\x", false, "/x"},
        {"", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizePathName(c.path, c.dropLeadingParent), c.expected)
            << c.path << " drop=" << c.dropLeadingParent;
}
}
