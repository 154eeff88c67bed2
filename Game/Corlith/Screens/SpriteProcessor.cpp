/*
 * Copies PNG sprites from a source tree into output folders, recolours their transparent pixels,
 * and replaces each head or body picture by three skin variants. The behaviour does this in
 * coroutines spread over frames, while SkinTool::RunAll does it in one blocking pass. Both send
 * each file through SkinTool::HandleFile, which picks the target, skips what is already there,
 * copies the file and has ProcessFile rework the copy. The sources are only read. A changed source
 * is therefore taken up again only after its old output is gone, which is what deleteFirst is for.
 */
#include "Game/Corlith/Screens/SpriteProcessor.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/YieldInstructions.h"

namespace ZE = ZanthEngine;
namespace fs = std::filesystem;

namespace Corlith
{
namespace
{
// A null script string becomes an empty one, so callers can build paths without a check.
std::string SkinToolText(const System::String* s) { return s == nullptr ? std::string() : std::string(Script::ToUTF8(s).c_str()); }

// Turns 0 to 255 into 0 to 1, so 147 becomes about 0.5765. The division has to agree with how
// decoded pixels are scaled, because FindAndReplaceColor allows almost no difference.
ZE::Color SkinTone(int r, int g, int b) { return ZE::Color(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f); }

bool Exists(const fs::path& path)
{
    // The overload with an error code does not throw; a path that cannot be examined counts as not
    // existing.
    std::error_code error;
    return fs::exists(path, error);
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

void UnloadUnused() { ZE::Resources::UnloadUnusedAssets(); }

// A working copy: 32-bit ARGB, same size and pixels.
ZE::Texture2D* CopyOf(ZE::Texture2D* texture)
{
    // The caller owns the new texture and must destroy it.
    ZE::Texture2D* copy = ZE::Texture2D::New(texture->get_width(), texture->get_height(), ZE::TextureFormat::ARGB32, false);
    copy->SetPixels(texture->GetPixels());
    return copy;
}

// The sorted entries of a folder (files or folders), so runs are repeatable.
std::vector<fs::path> Entries(const fs::path& folder, bool folders)
{
    std::vector<fs::path> list;
    std::error_code error;
    // A missing or unreadable folder gives an empty list instead of an exception, so deleting from
    // an output folder that does not exist yet is simply no work.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (folders ? it->is_directory(error) : it->is_regular_file(error))
            list.push_back(it->path());
    // The finished list is independent of the directory walk, so callers may delete the entries
    // while they go through it.
    std::sort(list.begin(), list.end());
    return list;
}

// For example "Out/Heads/Cat.png" with skin 2 gives "Out/Heads/Cat_skin2.png". HandleFile builds
// the same "_skin1.png" ending to recognise finished work, so the two must change together.
std::string VariantPath(const fs::path& path, int skin)
{
    return (path.parent_path().generic_string() + "/" + path.stem().string() + "_skin" + std::to_string(skin) + ".png");
}
} // namespace

// ---- the behaviour ----
void SpriteProcessor::Ctor()
{
    SkinToolPaths defaults;
    inputPath = Script::NewString(defaults.inputPath.c_str());
    outputPath = Script::NewString(defaults.outputPath.c_str());
    notPackedOutputPath = Script::NewString(defaults.notPackedOutputPath.c_str());
}

void SpriteProcessor::Start()
{
    PrintConsole("Sprite processor: starting.\n");
    if (deleteFirst)
        StartCoroutine(DeleteThenCopy());
    else
        StartCoroutine(Copy(SkinToolText(inputPath)));
}

// Empties the output folder one entry per frame, first its files and then its folders with all
// they hold, and only then starts the copy; otherwise HandleFile would find the old targets and
// skip them.
Script::Generator SpriteProcessor::DeleteThenCopy()
{
    ++copiesRunning; // the copy started at the end keeps the count up
    co_yield ZE::WaitForEndOfFrame::New();
    const fs::path output = SkinToolText(outputPath);
    for (const fs::path& file : Entries(output, false))
    {
        std::error_code error;
        fs::remove(file, error);
        ++filesDeleted;
        PrintConsole("Sprite processor: deleted %d.\n", filesDeleted);
        co_yield ZE::WaitForEndOfFrame::New();
    }
    for (const fs::path& folder : Entries(output, true))
    {
        std::error_code error;
        fs::remove_all(folder, error);
        ++filesDeleted;
        PrintConsole("Sprite processor: deleted %d.\n", filesDeleted);
        co_yield ZE::WaitForEndOfFrame::New();
    }
    filesDeleted = 0;
    StartCoroutine(Copy(SkinToolText(inputPath)));
    // Lowered only after the copy has been started, so the count goes from 1 to 2 and back to 1
    // and does not touch 0 between the two stages.
    --copiesRunning;
}

// The folder is taken by value on purpose: the coroutine outlives the call that starts it, and a
// reference to the caller's temporary string would dangle after the first yield.
Script::Generator SpriteProcessor::Copy(std::string folder)
{
    ++copiesRunning;
    co_yield ZE::WaitForEndOfFrame::New();
    const SkinToolPaths paths{SkinToolText(inputPath), SkinToolText(outputPath), SkinToolText(notPackedOutputPath)};
    for (const fs::path& file : Entries(folder, false))
    {
        const SkinTool::FileResult result = SkinTool::HandleFile(file, paths);
        if (result == SkinTool::FileResult::NotPng)
            continue;
        ++filesDone;
        PrintConsole(result == SkinTool::FileResult::Processed ? "Sprite processor: %d %s\n" : "Sprite processor: %d %s skipped\n",
                     filesDone, file.generic_string().c_str());
        // Only a processed file costs a frame; skipped ones pass within the same frame, so a
        // repeated run over finished output is quick.
        if (result == SkinTool::FileResult::Processed)
            co_yield ZE::WaitForEndOfFrame::New();
    }
    // Each subfolder gets a coroutine of its own, and they take turns frame by frame. They are
    // started before this one counts itself out, so the count stays up while the tree is being
    // walked.
    for (const fs::path& subfolder : Entries(folder, true))
        StartCoroutine(Copy(subfolder.generic_string()));
    --copiesRunning;
}

// Works in place on a file already copied to the output. An ordinary sprite is rewritten under its
// own name; a head or body ends as three variant files without the plain one.
void SpriteProcessor::ProcessFile(const std::string& path)
{
    UnloadUnused();
    // Both tests look at the whole path, folders included. Leaving out "_skin" keeps a finished
    // variant from being split into variants again.
    if (!Contains(path, ".png") || Contains(path, "_skin"))
        return;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size of 2 by 2 is only a start; LoadImage gives the texture the size of the decoded
    // picture.
    ZE::Texture2D* texture = ZE::Texture2D::New(2, 2, ZE::TextureFormat::ARGB32, false);
    System::Array* data = Script::NewArray<uint8_t>(int32_t(bytes.size()));
    // An empty array has no element 0 to take the address of, hence the check. The same emptiness
    // counts as unreadable just below.
    if (!bytes.empty())
        std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(&data->At<uint8_t>(0)));
    if (bytes.empty() || !texture->LoadImage(data))
    {
        // Left as copied: a broken source is the artist's to mend, and the other files go on.
        ZANTH_LOG_ERROR("Sprite processor: %s is not a readable PNG image.", path.c_str());
        ZE::Object::DestroyImmediate(texture);
        return;
    }
    // Done before the variants are copied off, so all three inherit the filled transparent pixels.
    RemoveWhiteAlpha(texture);
    SaveImageFile(path, texture);
    if (!Contains(path, "Heads") && !Contains(path, "Bodies"))
    {
        ZE::Object::DestroyImmediate(texture);
        UnloadUnused();
        return;
    }
    std::error_code error;
    // The plain file gives way to the variants. From then on "_skin1.png" is the sign that this
    // source has been handled.
    fs::remove(path, error);

    const std::vector<ZE::Color> skin1 = GetSkin1Colours();
    // Variant 1 keeps its colours: the first skin set is the one the sources are painted in, and
    // the other two are found by replacing it.
    ZE::Texture2D* variant1 = CopyOf(texture);
    SaveImageFile(VariantPath(path, 1), variant1);
    ZE::Texture2D* variant2 = CopyOf(texture);
    FindAndReplaceColors(variant2, skin1, GetSkin2Colours());
    SaveImageFile(VariantPath(path, 2), variant2);
    ZE::Texture2D* variant3 = CopyOf(texture);
    FindAndReplaceColors(variant3, skin1, GetSkin3Colours());
    SaveImageFile(VariantPath(path, 3), variant3);
    // Textures are engine objects and are not released when these pointers go out of scope, so the
    // source and its copies are destroyed here, file by file.
    for (ZE::Texture2D* t : {texture, variant1, variant2, variant3})
        ZE::Object::DestroyImmediate(t);
    UnloadUnused();
}

bool SpriteProcessor::SaveImageFile(const std::string& path, ZE::Texture2D* texture)
{
    // Encoding comes before the file is opened: if it fails, the file on disk has not been
    // truncated and keeps its old content.
    System::Array* png = texture->EncodeToPNG();
    if (png == nullptr)
    {
        ZANTH_LOG_ERROR("Sprite processor: %s could not be encoded.", path.c_str());
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (png->get_Length() > 0)
        out.write(reinterpret_cast<const char*>(&png->At<uint8_t>(0)), std::streamsize(png->get_Length()));
    // Closing flushes what is still buffered, so a full disk may show only now; the stream has to
    // be tested after this, not before.
    out.close();
    if (!out)
        ZANTH_LOG_ERROR("Sprite processor: %s could not be written.", path.c_str());
    return bool(out);
}

// Gives invisible pixels the average colour of their visible neighbours and an alpha of exactly 0.
// Texture filtering mixes in the colour of transparent pixels too, so a white one beside the
// outline would show as a pale fringe.
void SpriteProcessor::RemoveWhiteAlpha(ZE::Texture2D* texture)
{
    ZE::Texture2D* work = CopyOf(texture);
    const int32_t width = texture->get_width(), height = texture->get_height();
    // One and two steps along each axis, no diagonals: colour spreads at most two pixels out from
    // the visible part.
    static constexpr int kOffsets[8][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}, {0, 2}, {0, -2}, {-2, 0}, {2, 0}};
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = height - 1; y >= 0; --y)
        {
            // With 8-bit alpha, 2 (about 0.0078) counts as invisible and is recoloured, while 3
            // (about 0.0118) is left as it is.
            if (texture->GetPixel(x, y).a >= 0.01f)
                continue;
            float r = 0, g = 0, b = 0;
            int count = 0;
            for (const auto& offset : kOffsets)
            {
                const ZE::Color sample = texture->GetPixel(x + offset[0], y + offset[1]);
                if (sample.a > 0.01f)
                {
                    r += sample.r;
                    g += sample.g;
                    b += sample.b;
                    ++count;
                }
            }
            // Two visible neighbours with red 1.0 and 0.5 give red 0.75. With no visible neighbour
            // there is nothing to average, and the pixel becomes transparent black.
            if (count > 0)
                work->SetPixel(x, y, ZE::Color(r / float(count), g / float(count), b / float(count), 0.0f));
            else
                work->SetPixel(x, y, ZE::Color(0, 0, 0, 0));
        }
    work->Apply();
    texture->SetPixels(work->GetPixels());
    texture->Apply();
    ZE::Object::DestroyImmediate(work);
}

void SpriteProcessor::FindAndReplaceColors(ZE::Texture2D* texture, const std::vector<ZE::Color>& find,
                                           const std::vector<ZE::Color>& replace)
{
    // Colours are paired by position, and a longer list's surplus is ignored. The passes follow
    // one another on the same texture, so a replacement equal to a later search colour would be
    // changed twice; the skin sets here share no colour.
    for (std::size_t i = 0; i < std::min(find.size(), replace.size()); ++i)
        FindAndReplaceColor(texture, find[i], replace[i]);
}

void SpriteProcessor::FindAndReplaceColor(ZE::Texture2D* texture, ZE::Color find, ZE::Color replace)
{
    const int32_t width = texture->get_width(), height = texture->get_height();
    // One 8-bit step is about 0.0039, far above this limit, so only the exact colour matches;
    // blended shades at the edges of a skin area stay.
    constexpr float kSame = 0.00001f;
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = height - 1; y >= 0; --y)
        {
            const ZE::Color pixel = texture->GetPixel(x, y);
            // Alpha is not compared and is carried over, so half-transparent skin pixels are
            // recoloured as well.
            if (std::fabs(pixel.r - find.r) < kSame && std::fabs(pixel.g - find.g) < kSame && std::fabs(pixel.b - find.b) < kSame)
                texture->SetPixel(x, y, ZE::Color(replace.r, replace.g, replace.b, pixel.a));
        }
    texture->Apply();
}

// The order within the three sets is what links them: 239, 147, 101 here becomes 199, 146, 103 in
// variant 2 and 140, 98, 57 in variant 3.
std::vector<ZE::Color> SpriteProcessor::GetSkin1Colours() { return {SkinTone(239, 147, 101), SkinTone(250, 177, 143), SkinTone(190, 124, 93)}; }
std::vector<ZE::Color> SpriteProcessor::GetSkin2Colours() { return {SkinTone(199, 146, 103), SkinTone(215, 166, 126), SkinTone(173, 122, 85)}; }
std::vector<ZE::Color> SpriteProcessor::GetSkin3Colours() { return {SkinTone(140, 98, 57), SkinTone(166, 124, 82), SkinTone(117, 76, 36)}; }

// ---- the steps shared with the data builder ----
namespace SkinTool
{
std::string SubfolderName(const std::string& folder, const std::string& inputPath)
{
    // The name after "Originals/" (the bare "Originals" skipped its nine letters and kept the slash,
    // which made every name empty). A root named otherwise: the first folder below it.
    std::string rest;
    const std::string generic = fs::path(folder).generic_string();
    const std::size_t at = generic.find("Originals/");
    // Ten is the length of "Originals/" with its slash: "Art/Originals/Heads/Cats" leaves
    // "Heads/Cats", which is cut to "Heads" at the end.
    if (at != std::string::npos)
        rest = generic.substr(at + 10);
    else if (generic.size() < 9 || generic.compare(generic.size() - 9, 9, "Originals") != 0)
    {
        std::error_code error;
        // With the root "Src", the folder "Src/Bodies/Big" becomes "Bodies/Big" and then "Bodies".
        // The root itself gives ".", which is turned into an empty name.
        const fs::path relative = fs::path(folder).lexically_relative(inputPath);
        rest = relative.empty() || relative == "." ? std::string() : relative.generic_string();
    }
    const std::size_t slash = rest.find('/');
    return slash == std::string::npos ? rest : rest.substr(0, slash);
}

FileResult HandleFile(const fs::path& file, const SkinToolPaths& paths)
{
    // The comparison is case-sensitive, so a file ending in ".PNG" is passed over.
    if (file.extension() != ".png")
        return FileResult::NotPng;
    const std::string subfolder = SubfolderName(file.parent_path().generic_string(), paths.inputPath);
    // Deeper folders are flattened into their first-level one: "Heads/Cats/a.png" and
    // "Heads/Dogs/a.png" share one target, and the second is skipped. File names must therefore be
    // unique below each first-level folder.
    const std::string targetFolder = subfolder == "NotPacked" ? paths.notPackedOutputPath : paths.outputPath + "/" + subfolder;
    std::error_code error;
    // An error here is not looked at, because the copy below then fails and reports it.
    fs::create_directories(targetFolder, error);
    const std::string target = targetFolder + "/" + file.filename().string();
    const std::string test = targetFolder + "/" + file.stem().string() + "_skin1.png";
    // Two signs of finished work are needed: an ordinary sprite keeps its name, while a head or
    // body has only its variants left.
    if (Exists(target) || Exists(test))
        return FileResult::Skipped;
    fs::copy_file(file, target, fs::copy_options::overwrite_existing, error);
    if (error)
    {
        ZANTH_LOG_ERROR("Sprite processor: %s could not be copied to %s.", file.generic_string().c_str(), target.c_str());
        return FileResult::Skipped;
    }
    SpriteProcessor::ProcessFile(target);
    return FileResult::Processed;
}

// Returns how many PNG files were met, skipped ones included, or -1 when the source folder is
// missing.
int RunAll(const SkinToolPaths& paths, bool deleteFirst)
{
    // Checked before anything is deleted, so a wrong source path does not cost the existing
    // output.
    if (!fs::is_directory(paths.inputPath))
    {
        ZANTH_LOG_ERROR("Sprite processor: the source folder %s is missing.", paths.inputPath.c_str());
        return -1;
    }
    // Only outputPath is emptied. Where notPackedOutputPath lies outside it, its files stay and
    // are skipped as already there.
    if (deleteFirst)
    {
        std::error_code error;
        for (const fs::path& entry : Entries(paths.outputPath, false))
            fs::remove(entry, error);
        for (const fs::path& entry : Entries(paths.outputPath, true))
            fs::remove_all(entry, error);
    }
    int handled = 0;
    std::vector<fs::path> folders{paths.inputPath};
    // Walks the tree level by level, with the list growing during the loop. It goes by index
    // because push_back may move the elements and would invalidate iterators.
    for (std::size_t i = 0; i < folders.size(); ++i)
    {
        for (const fs::path& file : Entries(folders[i], false))
            if (HandleFile(file, paths) != FileResult::NotPng)
                ++handled;
        for (const fs::path& sub : Entries(folders[i], true))
            folders.push_back(sub);
    }
    return handled;
}
} // namespace SkinTool

// Copy and DeleteThenCopy are not registered by name here; Start launches them directly from C++.
ZANTH_REGISTER(SpriteProcessor)
{
    c.Name("Corlith", "SpriteProcessor").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(deleteFirst);
    ZANTH_FIELD(inputPath);
    ZANTH_FIELD(outputPath);
    ZANTH_FIELD(notPackedOutputPath);
    ZANTH_PRIVATE_FIELD(filesDone);
    ZANTH_PRIVATE_FIELD(filesDeleted);
    ZANTH_PRIVATE_FIELD(copiesRunning);
    ZANTH_METHOD_AS(".ctor", &SpriteProcessor::Ctor);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}

void RegisterSpriteProcessorClasses(Script::Image* image) { Script::RegisterClass<SpriteProcessor>(image); }
} // namespace Corlith
