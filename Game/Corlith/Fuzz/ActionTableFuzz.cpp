#include "Foundation/Testing/Fuzz/FuzzTarget.h"

#include <memory>
#include <string>

#include "Game/Backend/GSJson.h"
#include "Game/Corlith/Maze/Actions/ActionResolver.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/MazeSerialization.h"
#include "Game/Corlith/Services/Data.h"

// An item's action table as the catalogue or a maze's author hands it over ({"table": trigger ->
// word -> actions, "list": actions}): every trigger raised on a small solved maze, the list run, the
// dialogs answered, a few frames stepped.

namespace
{
using namespace Corlith;

// The types FuzzMaze places must be named here. The box has a second state, "open", which gives
// the setState action of the first seed a state to go to.
constexpr const char* kActionFuzzCatalogue = R"({"commonItems": {
  "wall": {"initialState": "idle", "isWall": 1, "states": {"idle": {"size": 1, "blocks": ["all"], "animations": {"idle": ["w"]}}}},
  "coin": {"initialState": "idle", "displayName": "Coin", "states": {"idle": {"size": 0.6, "attributes": ["coin"], "animations": {"idle": ["c"]}}}},
  "box": {"initialState": "idle", "displayName": "Box", "states": {"idle": {"size": 0.6, "attributes": ["box"], "animations": {"idle": ["b"]}},
          "open": {"animations": {"idle": ["o"]}}}},
  "hero": {"initialState": "idle", "displayName": "Hero", "states": {"idle": {"size": 0.8, "attributes": ["hero"], "animations": {"idle": ["h"]}}}}
}})";

// Reports a living solve screen, which lets a hero's "next" trigger get as far as HeroWalkCheck.
class FuzzSolveHost : public IMazeHost
{
public:
    bool SolveScreenAlive() const override { return true; }
};

class FuzzPlayModes : public IPlayModes
{
public:
    // Borrowed from the maze and set once the maze has started; null until then.
    Item* hero = nullptr;
    Item* SolveHero() override { return hero; }
    void MultiButtonDialog(const std::string&, const std::vector<std::string>& buttons, std::function<void(int32_t)> done) override
    {
        // Answers from inside the call, while the asking list is still on the stack. Two buttons
        // give index 0 and three give 1, while a single one gives -1, which QuestionAnswered takes
        // as cancelled.
        done(int32_t(buttons.size()) - 2);
    }
    void InputDialog(const std::string&, const std::string&, int32_t, std::function<void(const std::string&)> done) override
    {
        // The same word is the first of the box's texts in FuzzMaze.
        done("open");
    }
};

DictPtr FuzzMaze()
{
    // Four by three, so twelve tile entries, empty ones included. Boxes 1 and 2 name each other as
    // child and parent, which gives the linked actions a partner to reach.
    const char* text = R"({"title":"T","mazeId":"m","userId":"u","theme":"t","width":4,"height":3,"tiles":[)"
                       R"({"items":[{"type":"hero","id":0}]},{"items":[{"type":"box","id":1,"texts":["open","a","b","c"],"child":2}]},{},{"items":[{"type":"wall","id":3}]},)"
                       R"({},{"items":[{"type":"coin","id":4}]},{"items":[{"type":"box","id":2,"parent":1}]},{},)"
                       R"({},{},{},{"items":[{"type":"coin","id":5}]}]})";
    return Data::Parse(text);
}

void Exercise(const GSDict& input)
{
    FuzzSolveHost host;
    FuzzPlayModes modes;
    IMazeHost* previousHost = &GetIMazeHost();
    IPlayModes* previousModes = &GetIPlayModes();
    IActionResolver* previousResolver = &GetIActionResolver();
    SetIMazeHost(&host);
    SetIPlayModes(&modes);
    // The real resolver is plugged in, so triggers raised by the maze's items run the code under
    // test.
    SetIActionResolver(&GetActionResolverDoor());
    {
        // The inner scope makes the maze go while the local doors are still plugged in; whatever
        // its destruction calls still finds them.
        std::unique_ptr<Maze> maze = MazeSerialization::Deserialize(*FuzzMaze(), false);
        if (maze)
        {
            maze->Start();
            modes.hero = maze->ItemWithId(0);
            Item* box = maze->ItemWithId(1);
            Item* coin = maze->ItemWithId(4);
            const GSValue* table = input.Find("table");
            if (box != nullptr && coin != nullptr && table != nullptr)
            {
                // A copy of the state takes the input's table, so whatever else holds the old
                // dictionary keeps its own actions.
                auto state = box->stateData ? std::make_shared<GSDict>(*box->stateData) : std::make_shared<GSDict>();
                state->Set("actions", *table);
                box->stateData = state;
                box->walkingEnabled = true;
                box->CollideWith(*coin);
                // The collision may already have run a list that destroys the box or the coin, as
                // "destroyOther" or "explode" could. Both are therefore looked up by id again
                // before they are used.
                if (Item* live = maze->ItemWithId(1); live != nullptr && maze->ItemWithId(4) != nullptr)
                    live->NeighbourWith(*coin);
                for (const char* trigger : {"seeLeft", "signal", "next"})
                    if (Item* live = maze->ItemWithId(1))
                        ActionResolver::DoActions(*live, std::string(trigger), maze->ItemWithId(0));
            }
            // Runs even when the input has no table. Item 4 may be gone by now, and a null other
            // item is allowed.
            if (const GSValue* list = input.Find("list"); list != nullptr && list->IsList())
                if (Item* live = maze->ItemWithId(1))
                    ActionResolver::DoActions(*live, *list->AsList().list, maze->ItemWithId(4));
            // Six steps of 0.2 make 1.2 in all, longer than the 0.3 delay and the 0 to 1 random
            // delay in the seeds, so lists that wait get a chance to resume.
            for (int frame = 0; frame < 6; ++frame)
                maze->Update(0.2f);
        }
    }
    SetIActionResolver(previousResolver);
    SetIPlayModes(previousModes);
    SetIMazeHost(previousHost);
}
} // namespace

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    GSValue value;
    try
    {
        value = GSJson::From(text);
    }
    catch (const GSJsonError&)
    {
        // Text that is not JSON is an ordinary rejected input, not a finding.
        return 0;
    }
    if (value.IsDict())
        Exercise(*value.AsDict().dict);
    return 0;
}

void ZanthFuzzInitialize() { Data::set_data(Data::Parse(kActionFuzzCatalogue)); }

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    ZanthFuzzInitialize();
    // Between them the seeds nest lists inside actions, wait for items to part, and give numbers
    // at the edge: the int32 limits as walk targets, a jump of 2147483647, and tile (9, -9)
    // outside the 4 by 3 maze.
    const char* seedsText[] = {
        R"({"table":{"collide":{"coin":[{"playSound":"s"},{"delay":0.3},{"win":1}],"always":[{"randomAction":[{"spawn":"coin"},{"teleport":1}]}]}},
            "list":[{"askQuestion":{"correct":[{"coins":5}],"wrong":[{"lose":1}]}},{"askPassword":{"correct":[{"setState":"open"}]}}]})",
        R"({"table":{"signal":{"always":[{"signalLinked":1},{"randomJump":3}]},"next":{"canWalkRight":[{"walkRight":0},{"makeWay":1}]},
            "neighbour":{"coin":[{"waitForUnneighbour":"coin"},{"explode":1}]}},
            "list":[{"specialAction":"x","scale":{"scale":0.3,"time":1}},{"randomDelay":{"min":0,"max":1}},{"destroyOther":1},
                    {"forceWalkToTile":{"speed":1,"x":-2147483648,"y":2147483647}},{"showText":{"text":"nameToken!"}},{"color":{"r":1,"g":1,"b":1,"a":0.5}}]})",
        R"({"table":{"collide":{"always":[{"tryWalkUp":{"speed":1,"actions":[{"keepWalking":1},{"randomWalk":1}]}},{"carryOther":1},{"drop":1}]}},
            "list":[{"randomJump":2147483647},{"jumpToTile":{"x":9,"y":-9}},{"shake":{"amount":1}},{"waitForUncollide":"coin"},{"slide":1}]})",
    };
    int n = 0;
    for (const char* text : seedsText)
        seeds.Add("actions" + std::to_string(n++), text);
}
