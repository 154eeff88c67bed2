/*
 * Swaps the globals that maze code reads (data, host, view, action resolver) for test doubles and
 * puts the earlier ones back when the scope ends. A test opens a MazeWorldScope first, since
 * ReadMaze builds its dictionary and deserializes it against whatever is installed at that moment.
 * RunFrames then advances the maze, and the test reads the results from the vectors the host has
 * filled or through CallsOf. The host's random numbers come from a generator seeded with a
 * constant, so a run repeats exactly as long as the draws keep their order.
 */
#include "Game/Corlith/Tests/MazeTestSupport.h"

#include <gtest/gtest.h>

#include <png.h>

#include "Game/Corlith/Maze/Doodle.h"
#include "Game/Corlith/Services/Data.h"

namespace MazeTesting
{
namespace
{
// Items: a three-level chain (animal <- dog <- pup), walls, coins, a crate, a fence that half-blocks,
// a hero that pushes, seeing and neighbouring watchers, texts and drawings, markers and a prize.
constexpr const char* kMazeCatalogue = R"({
  "commonItems": {
    "base": {"initialState": "idle", "cost": 1, "states": {"idle": {"animations": {"idle": ["base0"]}}}},
    "wall": {"parent": "base", "isWall": true,
             "states": {"idle": {"size": 1, "blocks": ["all"], "animations": {"idle": ["wall0"]}}}},
    "coin": {"parent": "base", "cost": 2,
             "states": {"idle": {"size": 0.6, "actions": {"collide": [{"playSound": "coin"}]},
                                 "animations": {"idle": ["coin0", "coin1"], "appear": ["coinA", "coinB"]}}}},
    "coinPile": {"parent": "coin"},
    "coinChest": {"parent": "coin"},
    "gem": {"parent": "base", "sparkle": false, "cost": 4},
    "crate": {"parent": "base",
              "states": {"idle": {"size": 0.8, "attributes": ["crate"], "pushableBy": ["all"],
                                  "animations": {"idle": ["crate0"]}},
                         "carried": {"carrierSpeed": 0.5, "carrierAttributes": ["laden"],
                                     "buttons": [{"position": "left", "thumb": "t1", "carrierActions": [{"wave": 1}],
                                                  "actions": [{"spin": 1}]},
                                                 {"position": "top", "thumb": "t2"}],
                                     "animations": {"idle": ["crateC"]}}}},
    "fence": {"parent": "base", "states": {"idle": {"halfBlocks": ["walker"], "animations": {"idle": ["fence0"]}}}},
    "hero": {"parent": "base", "cost": 0,
             "states": {"idle": {"size": 0.8, "attributes": ["walker", "pusher"], "turns": true, "leftFootstepFrame": 1,
                                 "shadow": "heroShadow",
                                 "animations": {"idle": [["[1]body"], ["[2]head"]], "walk": [["wb0", "wb1", "wb2"], ["wh0", "wh1", "wh2"]],
                                                "slide": [["sb"], ["sh"]]}}}},
    "eye": {"parent": "base",
            "states": {"idle": {"actions": {"seeLeft": [], "seeRight": [], "seeUp": [], "seeDown": []}}}},
    "friend": {"parent": "base", "states": {"idle": {"actions": {"neighbour": []}}}},
    "sign": {"parent": "base",
             "states": {"idle": {"textLabel": {"index": 0, "maxLines": 3, "lineLength": 12, "scale": 0.5, "x": 0, "y": 1},
                                 "animations": {"idle": ["sign0"]}}}},
    "picture": {"parent": "base",
                "states": {"idle": {"doodle": {"index": 0, "width": 2, "height": 1, "x": 0, "y": 0.5, "r": 1, "g": 0, "b": 0, "a": 1},
                                    "animations": {"idle": ["frame0"]}}}},
    "bomb": {"parent": "base", "explosion": {"lifetime": 12, "numFragments": 3}},
    "builder": {"parent": "base", "buildState": "plan", "noCoinsState": "bare",
                "states": {"plan": {"animations": {"idle": ["plan0"]}}, "bare": {"animations": {"idle": ["bare0"]}}}},
    "guardian": {"parent": "base", "baseActions": {"collide": [{"base": 1}], "neighbour": [{"base": 2}]},
                 "states": {"idle": {"actions": {"collide": [{"own": 1}]}, "animations": {"idle": ["g0"]}}}},
    "start": {"parent": "base"},
    "finish": {"parent": "base"},
    "animal": {"initialState": "idle", "tags": ["fur", "tail"],
               "states": {"idle": {"size": 1, "attributes": ["animal"], "animations": {"idle": ["animal0"]}}}},
    "dog": {"parent": "animal", "tags": ["bark"], "states": {"idle": {"zBonus": 2}}},
    "pup": {"parent": "dog", "scale": 2, "states": {"idle": {"size": 0.5}}},
    "prizes": {"cup": {"parent": "base", "displayName": "Cup"}}
  },
  "coinRuns": [["coin", "coin", "coin"], ["coin", "coinPile"], ["coinChest"]]
})";

constexpr const char* kPathData = R"({"floor": [["f0", "f1"], ["g0"]], "edge": [["e0"], ["e1"]], "bottomEdge": [["be"]],
  "topCorner": [["tc"]], "bottomCorner": [["bc"]], "wallEdge": [["we"]], "wallCorner": [["wc"]],
  "leftFootsteps": ["stepL"], "rightFootsteps": ["stepR"]})";
} // namespace

TestMazeHost::TestMazeHost() : pathData(Data::Parse(kPathData)) {}

// The upper bound is exclusive: for (2, 5) the remainder is 0, 1 or 2, so the result is 2, 3 or 4.
int32_t TestMazeHost::RandomRange(int32_t min, int32_t max)
{
    // Recorded ahead of the early return, so a test also sees the draws whose range is empty.
    intDraws.emplace_back(min, max);
    // An empty or reversed range gives min and takes no number from the generator, so later draws
    // are not shifted.
    if (max <= min)
        return min;
    return min + int32_t(generator() % uint32_t(max - min));
}

// Both ends can be reached, unlike the integer overload: a remainder of 0 gives min and 999 gives
// max, in 1000 even steps. It shares the generator with the integer draws but leaves no entry in
// intDraws.
float TestMazeHost::RandomRange(float min, float max)
{
    return min + (max - min) * float(generator() % 1000u) / 999.0f;
}

// Looks through the ids that AddFailedMaze has appended; an id added twice is kept twice, which
// does not change the answer.
bool TestMazeHost::HasFailedMaze(const std::string& id) const
{
    return std::find(failed.begin(), failed.end(), id) != failed.end();
}

// Answers before it returns, with saveFails as the value handed to the completion, so a test sets
// that flag before the replay is sent. The completion must hold a callable, because calling an
// empty std::function throws.
void TestMazeHost::SendSaveReplay(const GSDict& saved, int32_t firstFailure, std::function<void(bool)> completion)
{
    // The dictionary object is copied because the caller's reference may not outlive the call. The
    // entry is added before the completion runs, so the completion can already find it.
    savedReplays.emplace_back(std::make_shared<GSDict>(saved), firstFailure);
    completion(saveFails);
}

bool TestMazeView::DecodeImage(const std::vector<uint8_t>& bytes, DoodleTexture& texture)
{
    // The test's own reader of the engine writer's PNG, so drawings round-trip without an engine.
    png_image image{};
    // libpng compares this field with its own version and refuses the image if it is not set
    // before the read begins.
    image.version = PNG_IMAGE_VERSION;
    // This step reads only the header, which gives the width and height needed to size the pixel
    // buffer. Bytes that are not a PNG end here, with the texture untouched.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    // Asks libpng to convert whatever the file stores to four 8-bit channels. It has to be set
    // between the two read calls, since the first one fills in the file's own format.
    image.format = PNG_FORMAT_RGBA;
    // The cast comes first so that the product is computed in size_t. libpng writes raw bytes into
    // this buffer, so a ColorRGBA32 has to be exactly four bytes in red, green, blue, alpha order.
    std::vector<ColorRGBA32> pixels(std::size_t(image.width) * image.height);
    // PNG rows run top down, the texture's bottom up: a negative stride flips them.
    const int stride = -int(image.width) * 4;
    // Even with a negative stride the pointer is the start of the buffer; libpng works out for
    // itself where the last row lies. For a width of 2 the stride is -8, one byte per channel.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), stride, nullptr))
        return false;
    return texture.Resize(int32_t(image.width), int32_t(image.height), std::move(pixels));
}

// The initializers save what is installed before the body replaces it. The host, view and resolver
// are declared ahead of the saved pointers, so they are fully built by the time their addresses
// are handed out.
MazeWorldScope::MazeWorldScope()
    : m_previousHost(&GetIMazeHost()), m_previousView(&GetIMazeView()), m_previousResolver(&GetIActionResolver()),
      m_previousData(Data::get_data())
{
    Data::set_data(Data::Parse(kMazeCatalogue));
    SetIMazeView(&view);
    SetIMazeHost(&host);
    SetIActionResolver(&resolver);
}

// The body runs before the members are destroyed, so the globals stop pointing at this scope's
// host, view and resolver while those still exist. Nested scopes work as long as they end in
// reverse order, because each puts back what it found.
MazeWorldScope::~MazeWorldScope()
{
    SetIActionResolver(m_previousResolver);
    SetIMazeHost(m_previousHost);
    SetIMazeView(m_previousView);
    Data::set_data(m_previousData);
}

// Tiles are stored row by row: in a maze 5 wide, the placement (2, 1) goes to index 2 + 1 * 5 = 7.
// Each x must lie in 0 to width - 1 and each y in 0 to height - 1, as the index is used directly.
DictPtr MakeMazeDictionary(int32_t width, int32_t height, const std::vector<Placement>& items)
{
    auto dict = std::make_shared<GSDict>();
    dict->Set("title", GSValue("Test"));
    dict->Set("mazeId", GSValue("maze-1"));
    dict->Set("userId", GSValue("author-1"));
    dict->Set("theme", GSValue("forest"));
    dict->Set("width", GSValue(width));
    dict->Set("height", GSValue(height));
    std::vector<DictPtr> tiles;
    // Every tile gets a dictionary of its own; sharing one would make an item appear on all of
    // them.
    for (int32_t i = 0; i < width * height; ++i)
        tiles.push_back(std::make_shared<GSDict>());
    for (const Placement& p : items)
    {
        GSDict& tile = *tiles[std::size_t(p.x + p.y * width)];
        // The list is made for the first item on a tile, so an empty tile has no "items" key at
        // all. Later placements on the same tile append to that list and keep their order.
        if (!tile.Contains("items"))
            tile.Set("items", GSValue::MakeList());
        auto item = std::make_shared<GSDict>();
        item->Set("type", GSValue(p.type));
        item->Set("id", GSValue(p.id));
        tile.Find("items")->AsList().list->push_back(GSValue(GSDictRef{item, false}));
    }
    GSList list;
    for (auto& tile : tiles)
        list.push_back(GSValue(GSDictRef{tile, false}));
    dict->Set("tiles", GSValue::MakeList(std::move(list)));
    return dict;
}

// The expectation is not fatal: after a failed read the function still returns, and the caller
// receives null.
std::unique_ptr<Maze> ReadMaze(int32_t width, int32_t height, const std::vector<Placement>& items)
{
    std::unique_ptr<Maze> maze = MazeSerialization::Deserialize(*MakeMazeDictionary(width, height, items), false);
    EXPECT_NE(maze, nullptr);
    // Start is called here, so a test gets a maze that is ready for RunFrames.
    if (maze)
        maze->Start();
    return maze;
}

// With the default step, 60 frames make one second of maze time; a count of zero or less runs
// nothing.
void RunFrames(Maze& maze, int frames, float dt)
{
    for (int i = 0; i < frames; ++i)
        maze.Update(dt);
}

// An empty actionsType matches every trigger type. A call without another item gets -999 in the
// second place, so item 3 acting alone comes out as (3, -999), and the pairs keep the order of the
// recorded calls.
std::vector<std::pair<int32_t, int32_t>> CallsOf(const StandInActionResolver& resolver, const std::string& kind,
                                                 const std::string& actionsType)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const auto& call : resolver.calls)
        if (call.kind == kind && (actionsType.empty() || call.actionsType == actionsType))
            out.emplace_back(call.itemId, call.hasOther ? call.otherId : -999);
    return out;
}
} // namespace MazeTesting
