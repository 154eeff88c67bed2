/*
 * Makes game data in code: it reads the catalogue from a path fixed at compile time, synthesises
 * sound clips and writes the tutorial maze as JSON. MakeClip looks a name up in the table of
 * Clips, and the kind found there picks the synthesis. Length, pitch and noise come from a hash of
 * the name, so a clip sounds the same in each run, and renaming it changes its sound.
 */
#include "Tools/DataBuilder/Corlith/CorlithData.h"

#include "Foundation/Logging/LogAssert.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace CorlithData
{
std::optional<std::string> CatalogueText()
{
    std::ifstream file(ZANTH_CORLITH_CATALOGUE, std::ios::binary);
    std::ostringstream text;
    if (file)
        text << file.rdbuf();
    // Streaming an empty file sets the fail state on text, not on file, so emptiness needs its own
    // test.
    if (!file || text.str().empty())
    {
        ZANTH_LOG_ERROR("Cannot read the catalogue %s.", ZANTH_CORLITH_CATALOGUE);
        return std::nullopt;
    }
    return text.str();
}

const std::vector<ClipRecipe>& Clips()
{
    using K = ClipKind;
    static const std::vector<ClipRecipe> clips = {
        // dialogs, buttons and the guide
        {"dialogOpen", K::Tone}, {"tap", K::Tone}, {"close", K::Tone}, {"click", K::Tone}, {"buy", K::Tone},
        {"sageOk", K::Tone}, {"startPlay", K::Tone}, {"coinLand", K::Tone}, {"missionComplete", K::Tone},
        // play
        {"win", K::Tone}, {"lose", K::Tone}, {"coin", K::Tone}, {"collectCoins", K::Tone}, {"pop", K::Tone},
        {"bell", K::Tone}, {"chime", K::Tone}, {"alarm", K::Tone}, {"boing", K::Tone}, {"squeak", K::Tone},
        {"baa", K::Tone}, {"bonusKill", K::Tone},
        {"appearWhoosh", K::Noise}, {"appearBoom", K::Noise}, {"destroy", K::Noise}, {"land", K::Noise},
        {"whoosh", K::Noise}, {"dig", K::Noise}, {"squelch", K::Noise},
        // footsteps
        {"stepLeft", K::Noise}, {"stepRight", K::Noise}, {"stepGrass", K::Noise}, {"stepStone", K::Noise}, {"iceStep", K::Noise},
        // musics and ambiences
        {"menuTheme", K::Loop}, {"menuStroll", K::Loop}, {"meadowSolve", K::Loop}, {"caveSolve", K::Loop},
        {"WinMusic", K::Loop}, {"birds", K::Loop}, {"drips", K::Loop},
    };
    return clips;
}

namespace
{
// FNV-1a: each clip's notes and noise follow from its name alone.
std::uint32_t NameSeed(std::string_view name)
{
    std::uint32_t hash = 2166136261u;
    // The cast keeps a char above 127 from being sign-extended into the upper bits of the hash.
    for (char c : name)
        hash = (hash ^ std::uint8_t(c)) * 16777619u;
    return hash;
}

struct ClipNoise
{
    std::uint32_t state;
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly: 0 gives -1, and the largest value stays just below
        // 1. The dropped low bits are the least random ones of such a generator.
        return float(state >> 8) / float(1u << 23) - 1.0f;
    }
};

constexpr float kTwoPi = 6.28318530718f;
} // namespace

std::vector<float> MakeClip(std::string_view name)
{
    const ClipRecipe* recipe = nullptr;
    for (const ClipRecipe& clip : Clips())
        if (clip.name == name)
            recipe = &clip;
    // An unknown name gives an empty clip, not an error.
    if (recipe == nullptr)
        return {};
    const std::uint32_t seed = NameSeed(name);
    ClipNoise noise{seed | 1u};
    std::vector<float> out;
    if (recipe->kind == ClipKind::Tone)
    {
        // 0.15 s to 0.35 s, two partials, an exponential fall.
        const float seconds = 0.15f + float(seed % 5u) * 0.05f;
        // One of 24 semitones upwards from 330 Hz, the highest near 1246 Hz.
        const float pitch = 330.0f * std::pow(2.0f, float((seed >> 4) % 24u) / 12.0f);
        out.resize(std::size_t(seconds * kClipRate));
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            const float t = float(i) / kClipRate;
            // The second factor rises from 0 to 1 in the first 2.5 ms, so that the tone does not
            // start with a click.
            const float envelope = std::exp(-t * 12.0f) * std::min(1.0f, t * 400.0f);
            out[i] = 0.5f * envelope * (std::sin(kTwoPi * pitch * t) + 0.3f * std::sin(kTwoPi * 2.0f * pitch * t));
        }
    }
    else if (recipe->kind == ClipKind::Noise)
    {
        const float seconds = 0.1f + float(seed % 4u) * 0.1f;
        out.resize(std::size_t(seconds * kClipRate));
        float low = 0;
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            const float t = float(i) / kClipRate;
            low += 0.2f * (noise.Next() - low); // a soft low-pass: thuds rather than hiss
            out[i] = 0.8f * low * std::exp(-t * 8.0f);
        }
    }
    else
    {
        // Eight notes of a pentatonic scale, each a whole number of its own periods so the loop joins.
        static const float scale[] = {0, 2, 4, 7, 9, 12, 14, 16};
        const float base = 196.0f * std::pow(2.0f, float(seed % 5u) / 12.0f);
        const std::size_t noteLength = kClipRate / 4;
        for (int note = 0; note < 8; ++note)
        {
            // Each note takes its own three bits of the seed; the last shift is 21, so all eight
            // stay within 32 bits.
            const float pitch = base * std::pow(2.0f, scale[(seed >> (note * 3)) % 8u] / 12.0f);
            // At 207.65 Hz a quarter of a second holds about 51.9 periods, which become 52; the
            // note moves by at most 2 Hz.
            const float cycles = std::round(pitch * float(noteLength) / kClipRate);
            for (std::size_t i = 0; i < noteLength; ++i)
            {
                const float phase = kTwoPi * cycles * float(i) / float(noteLength);
                const float x = float(i) / float(noteLength);
                // Fades in and out over a fortieth of the note, so neighbouring notes meet near
                // silence.
                const float envelope = std::min(1.0f, x * 40.0f) * std::min(1.0f, (1.0f - x) * 40.0f);
                out.push_back(0.35f * envelope * std::sin(phase));
            }
        }
    }
    return out;
}

std::string TutorialMazeJson()
{
    constexpr const char* kTutorialSignText = "Swipe to walk";
    constexpr int kSide = 14;
    // Cells blown out of the walls, in walking order: a serpentine from the start to the finish.
    std::vector<std::pair<int, int>> path;
    // Rows lie at y = 1, 4, 7 and 10, joined by two cells at x = 12 or x = 1 in turn. That makes
    // 54 cells, from (1,1) to (1,10), and leaves the outer border as wall.
    for (int row = 1, y = 1; y <= 12; y += 3, ++row)
    {
        const bool rightward = row % 2 == 1;
        for (int i = 1; i <= 12; ++i)
            path.emplace_back(rightward ? i : 13 - i, y);
        if (y + 3 <= 12)
            for (int step = 1; step <= 2; ++step)
                path.emplace_back(rightward ? 12 : 1, y + step);
    }
    std::vector<std::string> cell(kSide * kSide, "wall");
    for (const auto& [x, y] : path)
        cell[std::size_t(x + y * kSide)] = "";
    cell[std::size_t(path.front().first + path.front().second * kSide)] = "start";
    cell[std::size_t(path.back().first + path.back().second * kSide)] = "finish";
    // Hits path steps 4, 11, 18 and so on up to 46, which keeps clear of the start and finish set
    // above.
    for (std::size_t i = 4; i + 4 < path.size(); i += 7)
        cell[std::size_t(path[i].first + path[i].second * kSide)] = i % 2 ? "coinPile" : "coin";
    // The prize sits in a nook beside the second row: one the player owns, drawn when the maze is read.
    cell[std::size_t(6 + 5 * kSide)] = "randomPrize";
    // A sign in a nook beside the first steps says how to move before the player has to guess.
    cell[std::size_t(2 + 2 * kSide)] = "signpost";

    std::ostringstream json;
    // Width and height are written out here and have to change together with kSide.
    json << R"({"version":1,"title":"Tutorial","cost":0,"mazeId":"tutorial","userId":"","userName":"",)"
         << R"("appVersion":1,"theme":"starterTheme","prize":"randomPrize","width":14,"height":14,"plays":0,"rating":0,"tiles":[)";
    int id = 0;
    for (std::size_t i = 0; i < cell.size(); ++i)
    {
        json << (i ? "," : "");
        if (cell[i].empty())
            json << "{}";
        else
        {
            // Only cells with an item use up an id, so ids run without gaps in row order. The
            // sign's text is not escaped and must hold no quotes or backslashes.
            json << R"({"items":[{"type":")" << cell[i] << R"(","id":)" << id++;
            if (cell[i] == "signpost")
                json << R"(,"texts":[")" << kTutorialSignText << R"("])";
            json << "}]}";
        }
    }
    json << "]}";
    return json.str();
}
} // namespace CorlithData
