// The action resolver's trigger against the same selection written over the tables directly, and
// a frame of explosion fragments against their arithmetic over plain arrays.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Game/Corlith/Maze/Actions/ActionResolver.h"
#include "Game/Corlith/Maze/Effects/Explosion.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/MazeSerialization.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Testing/SceneHost.h"

namespace
{
using namespace Corlith;

// A three-level type chain, each level adding words to the leaf's collide table; the actions are
// keys of the vocabulary that change nothing without a solve screen.
constexpr const char* kActionBenchCatalogue = R"({"themes": {"t": {"items": {}, "path": {"floor": [["r"]], "edge": [["r"]],
  "bottomEdge": [["r"]], "topCorner": [["r"]], "bottomCorner": [["r"]], "wallEdge": [["r"]], "wallCorner": [["r"]]}}},
  "commonItems": {
  "root": {"initialState": "idle", "states": {"idle": {"size": 0.5, "animations": {"idle": ["r"]},
           "actions": {"collide": {"always": [{"hideText": 1}, {"disableButtons": 1}], "canWalkUp": [{"enableButtons": 1}]}}}}},
  "middle": {"parent": "root", "states": {"idle": {"actions": {"collide": {"shiny": [{"hideText": 1}], "cannotWalkLeft": [{"hideText": 1}]}}}}},
  "leaf": {"parent": "middle", "states": {"idle": {"attributes": ["leaf"],
           "actions": {"collide": {"walker": [{"hideText": 1}, {"enableButtons": 1}], "ghost": [{"hideText": 1}]}}}}},
  "walker": {"initialState": "idle", "states": {"idle": {"size": 0.5, "attributes": ["walker", "shiny"], "animations": {"idle": ["w"]}}}}
}})";

// Nine tiles in list order, with only indices 4 and 5 holding an item. For the rest `type` stays
// null and the tile is an empty dictionary, without an "items" key.
DictPtr BenchMaze()
{
    auto dict = std::make_shared<GSDict>();
    dict->Set("title", GSValue("Bench"));
    dict->Set("mazeId", GSValue("bench"));
    dict->Set("userId", GSValue("u"));
    dict->Set("theme", GSValue("t"));
    dict->Set("width", GSValue(3));
    dict->Set("height", GSValue(3));
    GSList tiles;
    for (int i = 0; i < 9; ++i)
    {
        auto tile = std::make_shared<GSDict>();
        const char* type = i == 4 ? "leaf" : i == 5 ? "walker" : nullptr;
        if (type != nullptr)
        {
            auto item = std::make_shared<GSDict>();
            item->Set("type", GSValue(type));
            // The id is the tile's index, so the leaf gets 4 and the walker 5. ActionBenchWorld
            // looks both up by these numbers, so moving an item here means changing the lookups
            // there.
            item->Set("id", GSValue(i));
            tile->Set("items", GSValue::MakeList({GSValue(GSDictRef{item, false})}));
        }
        tiles.push_back(GSValue(GSDictRef{tile, false}));
    }
    dict->Set("tiles", GSValue::MakeList(std::move(tiles)));
    return dict;
}

// Stands on its own host, so the maze's items are made the same way whatever benchmark ran before.
struct ActionBenchWorld
{
    // The order matters: the catalogue, the resolver and the current maze are global state and are
    // in place before Deserialize makes the items. The two item pointers are taken last, from the
    // maze that has started.
    ActionBenchWorld()
    {
        Data::set_data(Data::Parse(kActionBenchCatalogue));
        SetIActionResolver(&GetActionResolverDoor());
        // The tiles read their theme's path pieces from the current maze.
        PlayerRecord::currentMaze = BenchMaze();
        maze = MazeSerialization::Deserialize(*PlayerRecord::currentMaze, false);
        maze->Start();
        leaf = maze->ItemWithId(4);
        walker = maze->ItemWithId(5);
    }
    // This body runs before the members are destroyed, so the maze goes while the catalogue, the
    // resolver and the host still stand. The globals are then cleared, so the next benchmark does
    // not inherit this world's.
    ~ActionBenchWorld()
    {
        maze.reset();
        PlayerRecord::currentMaze = nullptr;
        SetIActionResolver(nullptr);
        Data::set_data(nullptr);
    }
    // Declared first, so it is built before the constructor's body runs and destroyed after the
    // maze pointer. `leaf` and `walker` are plain pointers to the maze's items and are valid only
    // as long as `maze` is.
    Testing::SceneHost host;
    std::unique_ptr<Maze> maze;
    Item* leaf = nullptr;
    Item* walker = nullptr;
};

// The walker's "walker" and "shiny" pick two actions and one, and "always" picks two, which makes
// five. "canWalkUp" adds one if the way up is open and "cannotWalkLeft" one if the left is
// blocked. "ghost" matches nothing the walker carries.
void BM_ResolveCollideOverAThreeLevelTable(benchmark::State& state)
{
    ActionBenchWorld world;
    for (auto _ : state)
        ActionResolver::DoActions(*world.leaf, std::string("collide"), world.walker);
    // Selected once more after the loop, so filling the counter adds nothing to the measured time.
    // A changed count shows that the catalogue or the selection has changed, and the timings then
    // no longer compare.
    state.counters["selected"] = double(ActionResolver::SelectActions(*world.leaf, "collide", world.walker).size());
}
BENCHMARK(BM_ResolveCollideOverAThreeLevelTable);

// The same words, the same walk over the table and a lookup of each selected key, written inline.
void BM_TheSameSelectionOverTheTablesDirectly(benchmark::State& state)
{
    ActionBenchWorld world;
    static const std::unordered_set<std::string> keys = {"hideText", "disableButtons", "enableButtons"};
    int64_t found = 0;
    for (auto _ : state)
    {
        Item& item = *world.leaf;
        // A vector of its own, so the words added below do not reach the walker's attributes. Each
        // direction gives one word of its pair, so the walker's two attributes, "always" and four
        // directions make seven words.
        std::vector<std::string> words = world.walker->GetAttributes();
        words.emplace_back("always");
        words.emplace_back(item.CanWalkLeft() ? "canWalkLeft" : "cannotWalkLeft");
        words.emplace_back(item.CanWalkRight() ? "canWalkRight" : "cannotWalkRight");
        words.emplace_back(item.CanWalkUp() ? "canWalkUp" : "cannotWalkUp");
        words.emplace_back(item.CanWalkDown() ? "canWalkDown" : "cannotWalkDown");
        // Neither lookup is tested for null: the bench catalogue gives the leaf's idle state a
        // collide table, and this line depends on it.
        const GSValue* entry = item.stateData->Find("actions")->AsDict().dict->Find("collide");
        GSList selected;
        // The walk goes over the table and searches the words, not the other way round, so a word
        // that occurs twice among them still adds its list once. The actions come out in the
        // table's order.
        for (const auto& [word, list] : *entry->AsDict().dict)
            if (std::find(words.begin(), words.end(), word) != words.end())
                selected.insert(selected.end(), list.AsList().list->begin(), list.AsList().list->end());
        // The break counts an action once, at its first known key. In this catalogue each action
        // has a single key, so `found` grows by the size of the selection every round.
        for (const GSValue& action : selected)
            for (const auto& [key, value] : *action.AsDict().dict)
                if (keys.count(key) != 0)
                {
                    ++found;
                    break;
                }
        benchmark::DoNotOptimize(selected.data());
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_TheSameSelectionOverTheTablesDirectly);

constexpr int kFragments = 1000;

// Long-lived fragments (a large lifetime shrinks them slowly) in one scene, a frame per iteration.
void BM_ThousandFragmentsFrame(benchmark::State& state)
{
    Testing::SceneHost host({.framesPerSecond = 60});
    Maze maze;
    // Matches the spawn positions below: i % 8 gives columns 0 to 7, and the integer division i /
    // 125 gives rows 0 to 7 for 1000 fragments. Another kFragments needs another divisor to stay
    // within the grid.
    maze.gridWidth = maze.gridHeight = 8;
    const std::vector<std::string> sprites = {"bit"};
    for (int i = 0; i < kFragments; ++i)
        Fragment::Spawn(ZanthEngine::Vector3(float(i % 8), float(i / 125), 0), &maze, &sprites, 0.1f, 1.0e6f);
    // One frame before the timing, so work done only in the fragments' first frame is not
    // measured.
    host.Frame();
    for (auto _ : state)
        host.Frame();
}
BENCHMARK(BM_ThousandFragmentsFrame)->Unit(benchmark::kMicrosecond);

// The same step over plain arrays: fall, bounce or settle, move, spin and shrink.
void BM_FragmentArithmeticOverPlainArrays(benchmark::State& state)
{
    std::vector<float> height(kFragments, 0), vs(kFragments), xs(kFragments), ys(kFragments), spin(kFragments),
        sx(kFragments, 1), sy(kFragments, 1), px(kFragments), py(kFragments), pz(kFragments), angle(kFragments);
    for (int i = 0; i < kFragments; ++i)
    {
        // Launch speeds run from 0.1 to 0.2998, so the fragments land in different frames and take
        // both branches below.
        vs[i] = 0.1f + 0.0002f * float(i);
        xs[i] = ys[i] = 0.05f;
        spin[i] = 10;
    }
    // `f` is the step's length, one whole frame, and `decay` is the reciprocal of the 1.0e6 given
    // to Fragment::Spawn.
    const float f = 1, gravity = -0.02f, decay = 1.0e-6f;
    for (auto _ : state)
    {
        for (int i = 0; i < kFragments; ++i)
        {
            vs[i] += f * gravity;
            // Tests where this step would end, with gravity already added. Fragment 0 starts at
            // 0.1, rises to about 0.2 and comes down at about -0.08, which is slower than -0.2, so
            // it settles. A settled fragment comes back here every step, since gravity alone takes
            // it below zero, and its drift and spin keep shrinking.
            if (height[i] + vs[i] <= 0)
            {
                xs[i] /= 1.5f;
                ys[i] /= 1.5f;
                if (vs[i] < -0.2f)
                {
                    // Half the speed goes back up: -0.3 becomes 0.15. The height is left as it is
                    // and rises by the new speed below.
                    vs[i] = -0.5f * vs[i];
                    spin[i] = 5;
                }
                else
                {
                    height[i] = 0;
                    vs[i] = 0;
                    spin[i] /= 10 * f;
                }
            }
            height[i] += vs[i];
            px[i] += f * xs[i];
            py[i] += f * (ys[i] + vs[i]);
            pz[i] += f * ys[i] * 10;
            angle[i] += f * spin[i];
            // At scale 1 the step is 1.0e-6 * 0.01 / 10 = 1.0e-9, so the arithmetic is paid in
            // full while the fragments stay near full size.
            sx[i] -= f * decay * (1.01f - sx[i] * sx[i]) / 10;
            sy[i] -= f * decay * (1.01f - sy[i] * sy[i]) / 10;
        }
        benchmark::DoNotOptimize(px.data());
        benchmark::DoNotOptimize(sx.data());
    }
}
BENCHMARK(BM_FragmentArithmeticOverPlainArrays)->Unit(benchmark::kMicrosecond);
} // namespace
