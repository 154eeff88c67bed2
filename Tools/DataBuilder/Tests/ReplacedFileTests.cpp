#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "Tools/DataBuilder/DataFile.h"
#include "Tools/DataBuilder/ReplacedFile.h"

namespace
{
class Folder
{
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "replaced-XXXXXX").string();
        m_Path = mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(m_Path); }
    std::string Path(const char* name) const { return m_Path + "/" + name; }
    const std::string& Path() const { return m_Path; }
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Path))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    std::string m_Path;
};

std::string Read(std::istream& in)
{
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Read(in);
}
} // namespace

// A player reading a level while another run writes the data again reads the old file whole; a new
// reader finds the new one, readable by everyone, and nothing else is left in the folder.
TEST(ReplacedFile, AReaderHoldingTheOldFileReadsItWholeWhileADataFileReplacesIt)
{
    Folder folder;
    const std::string old(64 << 10, 'o');
    ASSERT_TRUE(ReplaceFileWith(folder.Path("level0"), old));
    std::ifstream held(folder.Path("level0"), std::ios::binary);
    ASSERT_TRUE(held);

    DataFile level("level0", "level0");
    ASSERT_TRUE(level.Write(folder.Path()));
    EXPECT_EQ(Read(held), old);
    const std::string written = ReadFile(folder.Path("level0"));
    EXPECT_FALSE(written.empty());
    EXPECT_NE(written, old);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"level0"});
    const auto permissions = std::filesystem::status(folder.Path("level0")).permissions();
    EXPECT_EQ(permissions & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

// A write that fails keeps the old file and leaves no temporary file: the writer failing half way,
// a file of that name that cannot be replaced, a folder that is not there.
TEST(ReplacedFile, AFailedWriteKeepsTheOldFile)
{
    Folder folder;
    ASSERT_TRUE(ReplaceFileWith(folder.Path("Info.json"), "{\"old\":1}"));
    EXPECT_FALSE(ReplaceFile(folder.Path("Info.json"), [](const std::string& temporary) {
        std::ofstream(temporary, std::ios::binary) << "{\"ne";
        return false;
    }));
    EXPECT_EQ(ReadFile(folder.Path("Info.json")), "{\"old\":1}");

    std::filesystem::create_directories(folder.Path("taken") + std::string("/inside"));
    EXPECT_FALSE(ReplaceFileWith(folder.Path("taken"), "bytes"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path("taken")));

    EXPECT_FALSE(ReplaceFileWith(folder.Path("missing/tutorial.json"), "{}"));
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"Info.json", "taken"}));
}
