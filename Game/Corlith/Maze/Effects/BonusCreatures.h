#pragma once

// The build screen's bonus creatures: fliers that cross one row of the maze and undergrounders that
// rise out of a free tile; tapped, they burst into coin fragments and pay 10 x tens + 5 x fives + ones.

#include <vector>

#include "Game/Corlith/Services/Data.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/RenderingApi.h"

namespace Corlith
{
class Maze;
class Tile;
struct BonusFlier;
struct BonusUndergrounder;
struct SpriteAnimation;

// The live creatures of a build screen; each creature takes itself out when it leaves or dies.
struct BonusRoster
{
    std::vector<BonusFlier*> fliers;
    std::vector<BonusUndergrounder*> undergrounders;
};

struct BonusFlier : ZanthEngine::ScriptBehaviour
{
    // Native, set by the creator before the first frame.
    struct Setup
    {
        DictPtr data;
        Maze* maze = nullptr;
        int32_t yCoord = 0;
        bool rightToLeft = false;
        BonusRoster* roster = nullptr;
    };
    Setup* setup;
    float radius;
    float fadeSpeed;
    float speed;
    float gravity;
    float fallSpeed;
    float alpha;
    bool fading;
    ZanthEngine::SpriteRenderer* shadow;
    bool falling;
    SpriteAnimation* spriteAnimation;

    // A flier on a new object with its fields at their starting values.
    static BonusFlier* Create(const Setup& setup);
    void Start();
    void Update();
    int32_t KillForMoney();
    void OnDestroy();

    ZANTH_MANAGED_CLASS(BonusFlier);
};

struct BonusUndergrounder : ZanthEngine::ScriptBehaviour
{
    struct Setup
    {
        DictPtr data;
        Tile* tile = nullptr;
        BonusRoster* roster = nullptr;
        float singleFrameTime = 0.0f;
        bool singleFrame = false;
        bool finished = false;
    };
    Setup* setup;
    SpriteAnimation* spriteAnimation;

    static BonusUndergrounder* Create(const Setup& setup);
    void Start();
    void Update();
    void AnimationFinished();
    int32_t KillForMoney();
    void OnDestroy();

    ZANTH_MANAGED_CLASS(BonusUndergrounder);
};

// Draws the coin pieces of an entry, spawns their fragments at the point and returns their worth.
int32_t PayCoins(const GSDict& data, const ZanthEngine::Vector3& at, Maze* maze);

void RegisterBonusClasses(Script::Image* image);
} // namespace Corlith
