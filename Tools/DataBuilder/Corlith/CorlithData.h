#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The maze game's own data that the data builder writes: the hand-written content catalogue (the
// text asset "data"), every sound clip the game plays, made in code, and the tutorial maze.
namespace CorlithData
{
// The text asset's resource path.
inline constexpr std::string_view kCatalogueAssetName = "data";
inline constexpr std::string_view kTutorialMazeId = "tutorial";
inline constexpr int kClipRate = 44100;

// The catalogue text exactly as written (its key order is the menus' order); absent, logged, when
// the file cannot be read.
std::optional<std::string> CatalogueText();

enum class ClipKind : std::uint8_t
{
    Tone,  // a short tone falling away
    Noise, // a burst of noise
    Loop,  // a few notes that repeat seamlessly (musics and ambiences)
};

struct ClipRecipe
{
    std::string_view name;
    ClipKind kind;
};

// Every clip of the game by name.
const std::vector<ClipRecipe>& Clips();
// The clip's mono samples in [-1, 1] at kClipRate; empty for an unknown name. The same every run.
std::vector<float> MakeClip(std::string_view name);

// The tutorial maze dictionary (JSON): 14 x 14 tiles of the starter theme, a winding path blown
// through the walls from start to finish with coins on it, a prize beside it and, beside the first
// steps, a sign that tells the player to swipe.
std::string TutorialMazeJson();
} // namespace CorlithData
