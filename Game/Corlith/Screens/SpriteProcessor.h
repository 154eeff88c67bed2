#pragma once

// The content-preparation tool that turns the hand-drawn character sprites into the files the game
// loads: every PNG of a source tree copied into an output tree with its transparent fringe taken off,
// and every head and body sprite written as three skin-colour variants. The scene runs it a file per
// frame; the data builder runs the same steps to the end at once.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/EngineObjects.h"

namespace ZanthEngine
{
struct Texture2D;
}

namespace Corlith
{
// Where the tool reads and writes.
struct SkinToolPaths
{
    std::string inputPath = "SpriteTool/Originals";
    std::string outputPath = "SpriteTool/Packed";
    std::string notPackedOutputPath = "SpriteTool/Unpacked";
};

struct SpriteProcessor : ZanthEngine::ScriptBehaviour
{
    bool deleteFirst;
    System::String* inputPath;
    System::String* outputPath;
    System::String* notPackedOutputPath;
    int32_t filesDone;
    int32_t filesDeleted;
    // Copy coroutines still running (the tool has no other end signal; tests wait on it).
    int32_t copiesRunning;

    void Ctor();
    void Start();
    void Update() {}
    Script::Generator DeleteThenCopy();
    Script::Generator Copy(std::string folder);

    static void ProcessFile(const std::string& path);
    static bool SaveImageFile(const std::string& path, ZanthEngine::Texture2D* texture);
    static void RemoveWhiteAlpha(ZanthEngine::Texture2D* texture);
    static void FindAndReplaceColors(ZanthEngine::Texture2D* texture, const std::vector<ZanthEngine::Color>& find,
                                     const std::vector<ZanthEngine::Color>& replace);
    static void FindAndReplaceColor(ZanthEngine::Texture2D* texture, ZanthEngine::Color find, ZanthEngine::Color replace);
    static std::vector<ZanthEngine::Color> GetSkin1Colours();
    static std::vector<ZanthEngine::Color> GetSkin2Colours();
    static std::vector<ZanthEngine::Color> GetSkin3Colours();

    ZANTH_MANAGED_CLASS(SpriteProcessor);
};

namespace SkinTool
{
enum class FileResult
{
    NotPng,    // passed over
    Skipped,   // its copy or first variant is there already
    Processed, // copied and processed (the scene waits a frame after it)
};

// The first folder below the source root: the name after "Originals/" up to the next slash.
std::string SubfolderName(const std::string& folder, const std::string& inputPath);
// Copies one source file into its target folder and processes the copy.
FileResult HandleFile(const std::filesystem::path& file, const SkinToolPaths& paths);
// The whole tool at once (the data builder's command): optionally empties the output folder first.
// The count of files handled (processed or skipped), or -1 when the source root is missing.
int RunAll(const SkinToolPaths& paths, bool deleteFirst);
} // namespace SkinTool

void RegisterSpriteProcessorClasses(Script::Image* image);
} // namespace Corlith
