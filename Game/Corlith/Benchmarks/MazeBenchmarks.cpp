// The maze's frame against the collision arithmetic it does, and the maze reader and writer against
// the backend codec alone.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "Game/Backend/GSJson.h"
#include "Foundation/Logging/LogMessage.h"
#include "Game/Corlith/Maze/Actions/ActionResolver.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/MazeSerialization.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Testing/SceneHost.h"

namespace
{
using namespace Corlith;

constexpr const char* kBenchCatalogue = R"({"themes": {"t": {"items": {}, "path": {"floor": [["b"]], "edge": [["b"]], "bottomEdge": [["b"]],
  "topCorner": [["b"]], "bottomCorner": [["b"]], "wallEdge": [["b"]], "wallCorner": [["b"]]}}},
  "commonItems": {
  "base": {"initialState": "idle", "cost": 1, "states": {"idle": {"animations": {"idle": ["b"]}}}},
  "walker": {"parent": "base", "states": {"idle": {"size": 0.8, "attributes": ["walker"], "turns": 1,
             "animations": {"idle": ["w0"], "walk": ["w1", "w2", "w3"]}}}},
  "stone": {"parent": "base", "states": {"idle": {"size": 0.6, "animations": {"idle": ["s0"]}}}}
}})";

class QuietResolver : public IActionResolver
{
public:
    void DoActions(Item&, const std::string&, Item*) override {}
    void DoActions(Item&, const GSList&, Item*) override {}
    void Uncollide(Item&, Item&) override {}
    void Unneighbour(Item&, Item&) override {}
};

// A 16 x 16 maze: 64 walkers on the even rows' first four columns, a stone on every odd row's tiles
// (128), the walkers going back and forth along their rows.
DictPtr BenchMazeDictionary()
{
    auto dict = std::make_shared<GSDict>();
    dict->Set("title", GSValue("Bench"));
    dict->Set("mazeId", GSValue("bench"));
    dict->Set("userId", GSValue("u"));
    dict->Set("theme", GSValue("t"));
    dict->Set("width", GSValue(16));
    dict->Set("height", GSValue(16));
    GSList tiles;
    int32_t id = 0;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
        {
            auto tile = std::make_shared<GSDict>();
            const char* type = (y % 2 == 0 && x % 2 == 0) ? "walker" : (y % 2 == 1) ? "stone" : nullptr;
            if (type != nullptr)
            {
                auto item = std::make_shared<GSDict>();
                item->Set("type", GSValue(type));
                item->Set("id", GSValue(id++));
                tile->Set("items", GSValue::MakeList({GSValue(GSDictRef{item, false})}));
            }
            if (x == 3 && y == 3)
                tile->Set("hint", GSValue("A hint"));
            tiles.push_back(GSValue(GSDictRef{tile, false}));
        }
    dict->Set("tiles", GSValue::MakeList(std::move(tiles)));
    return dict;
}

// Counts the errors logged while it lives: a maze benchmark that logs one measures a broken setup
// and reports it as its error, which fails its test.
class ErrorWatch
{
public:
    ErrorWatch()
    {
        m_previous = GetLogCallback(&m_previousThreaded);
        Errors() = 0;
        SetLogCallback(&ErrorWatch::OnLog, true);
    }
    ~ErrorWatch() { SetLogCallback(m_previous, m_previousThreaded); }
    ErrorWatch(const ErrorWatch&) = delete;
    ErrorWatch& operator=(const ErrorWatch&) = delete;
    void Report(benchmark::State& state) const
    {
        if (Errors() > 0)
            state.SkipWithError("an error was logged");
    }

private:
    static std::atomic<int>& Errors()
    {
        static std::atomic<int> errors{0};
        return errors;
    }
    static void OnLog(const char*, const char*, LogType type)
    {
        if (type == kLogTypeError || type == kLogTypeAssert || type == kLogTypeException)
            ++Errors();
    }
    LogCallback m_previous = nullptr;
    bool m_previousThreaded = false;
};

// Stands on its own host, so the maze's items are made the same way whatever benchmark ran before.
struct BenchWorld
{
    BenchWorld()
    {
        Data::set_data(Data::Parse(kBenchCatalogue));
        SetIActionResolver(&resolver);
        // The tiles read their theme's path pieces from the current maze.
        PlayerRecord::currentMaze = Data::Parse(R"({"theme": "t"})");
    }
    ~BenchWorld()
    {
        PlayerRecord::currentMaze = nullptr;
        SetIActionResolver(nullptr);
        Data::set_data(nullptr);
    }
    Testing::SceneHost host;
    // After the host: what its engine logs as it starts is not the maze's doing.
    ErrorWatch errors;
    QuietResolver resolver;
};

void KeepWalking(Maze& maze, std::vector<Item*>& walkers)
{
    for (Item* walker : walkers)
        if (walker->ratioToNewTile < 0)
        {
            const int32_t x = walker->tile->coord.x;
            Tile* next = maze.TileAt(x + (walker->lastDirection == 1 ? (x < 15 ? 1 : -1) : (x > 0 ? -1 : 1)), walker->tile->coord.y);
            walker->speed = 3;
            walker->WalkToTile(*next);
        }
}

void BM_MazeFrameWithSixtyFourWalkers(benchmark::State& state)
{
    BenchWorld world;
    std::unique_ptr<Maze> maze = MazeSerialization::Deserialize(*BenchMazeDictionary(), false);
    maze->Start();
    std::vector<Item*> walkers;
    for (Item* item : maze->items)
        if (item->type == "walker")
            walkers.push_back(item);
    maze->Update(1.0f / 60.0f);
    for (auto _ : state)
    {
        KeepWalking(*maze, walkers);
        maze->Update(1.0f / 60.0f);
    }
    state.counters["movers"] = double(maze->itemsToUpdate.size());
    world.errors.Report(state);
}
BENCHMARK(BM_MazeFrameWithSixtyFourWalkers);

// The first frame of a maze with n items piled on one tile (more than a maze may hold, built past the
// reader): every pair meets. Its time grows with the square of n (each item's test is linear in the
// items of its tile), not the cube.
void BM_FirstFrameWithAPileOnOneTile(benchmark::State& state)
{
    BenchWorld world;
    double movers = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<Maze> maze = MazeSerialization::Deserialize(*BenchMazeDictionary(), false);
        Tile& tile = *maze->TileAt(1, 0);
        for (int64_t i = 0; i < state.range(0); ++i)
        {
            Item& item = maze->CreateItem();
            item.maze = maze.get();
            item.type = "stone";
            item.tile = &tile;
            item.itemId = maze->NextItemId();
            item.Init();
        }
        maze->Start();
        movers = double(maze->itemsToUpdate.size());
        state.ResumeTiming();
        maze->Update(1.0f / 60.0f);
        state.PauseTiming();
        maze.reset();
        state.ResumeTiming();
    }
    state.counters["movers"] = movers;
    world.errors.Report(state);
}
BENCHMARK(BM_FirstFrameWithAPileOnOneTile)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same square tests over the same kind of positions, written over plain arrays.
void BM_SquareTestsInAPlainLoop(benchmark::State& state)
{
    struct Body
    {
        float x, y, radius, halfMove;
    };
    std::vector<Body> bodies;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
        {
            if (y % 2 == 0 && x % 2 == 0)
                bodies.push_back({float(x) + 0.3f, float(y), 0.4f, 0.025f});
            else if (y % 2 == 1)
                bodies.push_back({float(x), float(y), 0.3f, 0.0f});
        }
    std::vector<std::size_t> movers;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i].halfMove > 0)
            movers.push_back(i);
    std::vector<uint8_t> touching(bodies.size() * bodies.size());
    for (auto _ : state)
    {
        for (std::size_t m : movers)
        {
            Body& a = bodies[m];
            a.x += 0.05f;
            if (a.x > 15)
                a.x = 0;
            for (std::size_t j = 0; j < bodies.size(); ++j)
            {
                if (j == m)
                    continue;
                const Body& b = bodies[j];
                const float reach = a.radius + b.radius + a.halfMove + b.halfMove;
                const bool meet = std::fabs(a.x - b.x) < reach && std::fabs(a.y - b.y) < reach;
                touching[m * bodies.size() + j] = meet;
            }
        }
        benchmark::DoNotOptimize(touching.data());
    }
}
BENCHMARK(BM_SquareTestsInAPlainLoop);

// The largest horde within the limits: 2 032 creatures, eight a tile on 16 x 16, under the game's
// catalogue and action interpreter, one frame of the maze's own update each round; with every pair
// tested (range 0) and through the tile index (range 1).
void BM_MazeFrameOfTheLargestHorde(benchmark::State& state)
{
    std::stringstream catalogue, horde;
    catalogue << std::ifstream(ZANTH_GAME_CATALOGUE, std::ios::binary).rdbuf();
    horde << std::ifstream(ZANTH_CORLITH_HORDE_MAZE, std::ios::binary).rdbuf();
    Testing::SceneHost host;
    ErrorWatch errors;
    Data::set_data(Data::Parse(catalogue.str()));
    SetIActionResolver(&GetActionResolverDoor());
    const DictPtr dict = Data::Parse(horde.str());
    PlayerRecord::currentMaze = dict;
    std::unique_ptr<Maze> maze = dict ? MazeSerialization::Deserialize(*dict, false) : nullptr;
    if (!maze)
    {
        state.SkipWithError("the horde maze cannot be read");
        return;
    }
    maze->pairIndex = state.range(0) != 0;
    maze->Start();
    for (int i = 0; i < 30; ++i)
        maze->Update(1.0f / 60.0f);
    for (auto _ : state)
        maze->Update(1.0f / 60.0f);
    state.counters["items"] = double(maze->items.size());
    state.counters["movers"] = double(maze->itemsToUpdate.size());
    errors.Report(state);
    maze.reset();
    PlayerRecord::currentMaze = nullptr;
    SetIActionResolver(nullptr);
    Data::set_data(nullptr);
}
BENCHMARK(BM_MazeFrameOfTheLargestHorde)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::string BenchMazeText()
{
    BenchWorld world;
    std::unique_ptr<Maze> maze = MazeSerialization::Deserialize(*BenchMazeDictionary(), false);
    return GSJson::To(GSValue(GSDictRef{MazeSerialization::Serialize(*maze), false}));
}

void BM_MazeReadAndWrite(benchmark::State& state)
{
    const std::string text = BenchMazeText();
    BenchWorld world;
    for (auto _ : state)
    {
        const GSValue value = GSJson::From(text);
        std::unique_ptr<Maze> maze = MazeSerialization::Deserialize(*value.AsDict().dict, false);
        std::string out = GSJson::To(GSValue(GSDictRef{MazeSerialization::Serialize(*maze), false}));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    world.errors.Report(state);
}
BENCHMARK(BM_MazeReadAndWrite);

void BM_CodecAloneOnTheSameText(benchmark::State& state)
{
    const std::string text = BenchMazeText();
    for (auto _ : state)
    {
        const GSValue value = GSJson::From(text);
        std::string out = GSJson::To(value);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CodecAloneOnTheSameText);
} // namespace
