// The skin tool over a small tree of PNG files written here: skin variants of head and body sprites,
// tones replaced only on an exact match, the transparent fringe taken off, the target folder named by
// the first folder below the source root, other sprites copied once, and an interrupted run resumed.

#include <gtest/gtest.h>

#include <png.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Game/Corlith/Screens/SpriteProcessor.h"
#include "Runtime/Textures/Testing/PictureFiles.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/String.h"

namespace
{
namespace fs = std::filesystem;
using Corlith::SpriteProcessor;
using Corlith::Testing::SceneHost;

struct SkinPx
{
    int r, g, b, a;
    bool operator==(const SkinPx&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SkinPx& p) { return out << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")"; }

// One row of pixels as an RGBA PNG file with no colour-space chunk (as the art files are).
void WriteSkinRow(const fs::path& path, const std::vector<SkinPx>& row)
{
    fs::create_directories(path.parent_path());
    std::vector<png_byte> bytes;
    for (const SkinPx& p : row)
        bytes.insert(bytes.end(), {png_byte(p.r), png_byte(p.g), png_byte(p.b), png_byte(p.a)});
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(row.size()), 1, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_row(png, bytes.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

std::vector<SkinPx> ReadSkinRow(const fs::path& path)
{
    const Picture picture = ReadPNG(path.string(), 4);
    if (picture.height != 1)
        return {};
    std::vector<SkinPx> row;
    for (std::size_t i = 0; i + 3 < picture.pixels.size(); i += 4)
        row.push_back({picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2], picture.pixels[i + 3]});
    return row;
}

std::vector<std::string> FilesUnder(const fs::path& root)
{
    std::vector<std::string> files;
    if (fs::exists(root))
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

const SkinPx kTone0{239, 147, 101, 255}, kTone1Half{250, 177, 143, 128}, kTone0OneOff{239, 148, 101, 255};
const SkinPx kWhiteClear{255, 255, 255, 0}, kRed{200, 0, 0, 255}, kBlue{0, 0, 100, 255};

struct SkinTree
{
    SkinTree()
    {
        root = fs::temp_directory_path() / ("corlith-skins-" + std::to_string(::getpid()));
        fs::remove_all(root);
        originals = root / "Originals";
        WriteSkinRow(originals / "Heads" / "hero.png", {kTone0, kTone0OneOff, kTone1Half});
        WriteSkinRow(originals / "Bodies" / "Deep" / "coat.png", {kTone0});
        // A fringe row: two transparent whites between and beside opaque red and blue, the rest clear.
        WriteSkinRow(originals / "Items" / "coin.png",
                     {kRed, kWhiteClear, kBlue, kWhiteClear, kWhiteClear, kWhiteClear, kWhiteClear, kWhiteClear, kWhiteClear, kWhiteClear});
        WriteSkinRow(originals / "Heads" / "old_skin2.png", {kWhiteClear, kTone0});
        WriteSkinRow(originals / "NotPacked" / "icon.png", {kTone0});
        std::ofstream(originals / "Heads" / "notes.txt") << "not an image";
        paths = {originals.generic_string(), (root / "Packed").generic_string(), (root / "Unpacked").generic_string()};
    }
    ~SkinTree() { fs::remove_all(root); }
    fs::path root, originals;
    Corlith::SkinToolPaths paths;
};

TEST(SkinTool, MakesThreeSkinsOfHeadsAndBodiesAndCopiesTheRestOnceDefringed)
{
    SkinTree tree;
    SceneHost host; // the data builder's run below stands on the engine too
    {
        SpriteProcessor* tool = host.AddBehaviour<SpriteProcessor>(host.NewGameObject("SpriteProcessor"));
        tool->inputPath = Script::NewString(tree.paths.inputPath.c_str());
        tool->outputPath = Script::NewString(tree.paths.outputPath.c_str());
        tool->notPackedOutputPath = Script::NewString(tree.paths.notPackedOutputPath.c_str());
        ASSERT_TRUE(host.FramesUntil([&] { return tool->filesDone == 5 && tool->copiesRunning == 0; }, 200));
    }
    // The folder below the source root names the target folder (a deeper one does not).
    EXPECT_EQ(FilesUnder(tree.root / "Packed"),
              (std::vector<std::string>{"Bodies/coat_skin1.png", "Bodies/coat_skin2.png", "Bodies/coat_skin3.png", "Heads/hero_skin1.png",
                                        "Heads/hero_skin2.png", "Heads/hero_skin3.png", "Heads/old_skin2.png", "Items/coin.png"}));
    EXPECT_EQ(FilesUnder(tree.root / "Unpacked"), std::vector<std::string>{"icon.png"});

    // Exact tones replaced (alpha kept), a tone one level off left alone; skin 1 keeps the source.
    const std::vector<SkinPx> source{kTone0, kTone0OneOff, kTone1Half};
    EXPECT_EQ(ReadSkinRow(tree.root / "Packed/Heads/hero_skin1.png"), source);
    EXPECT_EQ(ReadSkinRow(tree.root / "Packed/Heads/hero_skin2.png"),
              (std::vector<SkinPx>{{199, 146, 103, 255}, kTone0OneOff, {215, 166, 126, 128}}));
    EXPECT_EQ(ReadSkinRow(tree.root / "Packed/Heads/hero_skin3.png"),
              (std::vector<SkinPx>{{140, 98, 57, 255}, kTone0OneOff, {166, 124, 82, 128}}));

    // Transparent pixels take the mean colour of their opaque samples, or black with none.
    const std::vector<SkinPx> coin = ReadSkinRow(tree.root / "Packed/Items/coin.png");
    ASSERT_EQ(coin.size(), 10u);
    EXPECT_EQ(coin[0], kRed);
    EXPECT_EQ(coin[1], (SkinPx{100, 0, 50, 0}));
    EXPECT_EQ(coin[2], kBlue);
    EXPECT_EQ(coin[3], (SkinPx{0, 0, 100, 0}));
    EXPECT_EQ(coin[5], (SkinPx{0, 0, 0, 0}));
    // A file already named as a skin is copied untouched (its white fringe stays).
    EXPECT_EQ(ReadSkinRow(tree.root / "Packed/Heads/old_skin2.png"), (std::vector<SkinPx>{kWhiteClear, kTone0}));

    // A second run (the data builder's) finds every target and redoes nothing.
    WriteSkinRow(tree.originals / "Items" / "coin.png", {kBlue});
    EXPECT_EQ(Corlith::SkinTool::RunAll(tree.paths, false), 5);
    EXPECT_EQ(ReadSkinRow(tree.root / "Packed/Items/coin.png"), coin);
    EXPECT_FALSE(fs::exists(tree.root / "Packed/Heads/hero.png"));
    // Emptying the output first makes everything again.
    EXPECT_EQ(Corlith::SkinTool::RunAll(tree.paths, true), 5);
    EXPECT_EQ(ReadSkinRow(tree.root / "Packed/Items/coin.png"), (std::vector<SkinPx>{kBlue}));
}

TEST(SkinTool, NamesTheTargetFolderAfterTheSourceRoot)
{
    struct Case
    {
        const char* folder;
        const char* name;
    };
    for (const Case& c : {Case{"SpriteTool/Originals/Heads", "Heads"}, Case{"SpriteTool/Originals/Heads/Deep/Deeper", "Heads"},
                          Case{"SpriteTool/Originals", ""}, Case{"/art/Originals/NotPacked", "NotPacked"}})
        EXPECT_EQ(Corlith::SkinTool::SubfolderName(c.folder, "SpriteTool/Originals"), c.name) << c.folder;
    EXPECT_EQ(Corlith::SkinTool::SubfolderName("art/Sources/Bodies/x", "art/Sources"), "Bodies");
    EXPECT_EQ(Corlith::SkinTool::RunAll({"/nonexistent/Originals", "/tmp/x", "/tmp/y"}, false), -1);
}
} // namespace
