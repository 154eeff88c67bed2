// The keys that move an item over the grid. What depends on chance, blocking or the other item's
// motion records a forced move to where the item went, so a replay draws nothing.

#include <algorithm>
#include <cmath>

#include "Game/Corlith/Maze/Actions/Vocabulary.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Services/Useful.h"

namespace Corlith
{
namespace
{
using namespace Vocabulary;
using R = ActionResolver;
using A = ActionResult;

// The values are indexes into kForceKeys, kDx and kDy, so the order here and in those three tables
// must change together. KeepWalking also relies on kLeft being the lowest value and kDown the
// highest.
enum Direction
{
    kLeft = 0,
    kRight = 1,
    kUp = 2,
    kDown = 3
};

const char* const kForceKeys[] = {"forceWalkLeft", "forceWalkRight", "forceWalkUp", "forceWalkDown"};
// Grid steps per direction, with y growing upwards: kUp is (0, 1) and kDown is (0, -1).
constexpr int32_t kDx[] = {-1, 1, 0, 0};
constexpr int32_t kDy[] = {0, 0, 1, -1};

// Passes on the item's own answer whether it walks; the callers record a forced move only on true.
// The default branch takes kDown and every value out of range, so a direction that comes from data
// has to be checked before the call.
bool Walk(Item& item, int direction, float speed, bool allowChangingMind)
{
    switch (direction)
    {
    case kLeft: return item.WalkLeft(speed, allowChangingMind);
    case kRight: return item.WalkRight(speed, allowChangingMind);
    case kUp: return item.WalkUp(speed, allowChangingMind);
    default: return item.WalkDown(speed, allowChangingMind);
    }
}

// The speed is a float and goes out as one; held as a double, the kind the readers take.
void RecordForced(R& r, int direction, float speed) { r.Record(kForceKeys[direction], GSValue(Useful::FloatAsWritten(speed))); }

bool IsFree(Tile& tile, Item& walker)
{
    // The loop runs over a copy of the list, so it stays valid should the tile's items change
    // during a call. It does not stop at the first blocker: every item on the tile is asked.
    bool free = true;
    for (Item* other : std::vector<Item*>(tile.items))
        if (other->LooksBlockingTo(walker))
            free = false;
    return free;
}

// The engine's shuffle with the maze's generator: one draw per element but the first.
template <class T>
void ShuffleWithHost(std::vector<T>& list)
{
    int32_t n = int32_t(list.size());
    while (n > 1)
    {
        // k is drawn before n shrinks, so an element may stay where it is. The upper bound has to
        // be exclusive, because k is used as an index: three elements draw from 0..2 and then from
        // 0..1.
        const int32_t k = GetIMazeHost().RandomRange(0, n);
        --n;
        std::swap(list[std::size_t(k)], list[std::size_t(n)]);
    }
}

template <int kDirection>
A WalkKey(R& r, const GSValue& value)
{
    // The outcome is recorded under the matching forceWalk key, not under the key that ran; a
    // refused walk records nothing.
    r.Log(std::string(r.currentKey));
    const float speed = FloatArg(value);
    // The walks need a tile: an item off the grid does not walk.
    if (r.item->tile != nullptr && Walk(*r.item, kDirection, speed, true))
        RecordForced(r, kDirection, FloatArg(value));
    return A::Done;
}

template <int kDirection>
A TryWalkKey(R& r, const GSValue& value)
{
    r.Log(std::string(r.currentKey));
    const GSDict& d = DictArg(value, r.currentKey);
    const float speed = FloatArg(Field(d, "speed"));
    if (r.item->tile != nullptr && Walk(*r.item, kDirection, speed, true))
    {
        RecordForced(r, kDirection, speed);
        return A::Done;
    }
    // Reached when the walk is refused and also when the item has no tile. The "actions" field is
    // read only here, so a missing list raises its data error only once the fallback is needed.
    // The fallback runs without an other item.
    ActionResolver::DoActions(*r.item, ListArg(Field(d, "actions"), "the fallback"), nullptr);
    return A::Done;
}

template <int kDirection>
A ForceWalkKey(R& r, const GSValue& value)
{
    // Nothing here is drawn or asked of the item, so the key can be recorded with its own value
    // and needs no substitute.
    r.Log(std::string(r.currentKey));
    r.item->ForceWalk(kDx[kDirection], kDy[kDirection], FloatArg(value));
    r.Record(r.currentKey, value);
    return A::Done;
}

A ForceWalkToTile(R& r, const GSValue& value)
{
    r.Log("forceWalkToTile");
    const GSDict& d = DictArg(value, "forceWalkToTile");
    if (r.item->tile == nullptr)
        return A::Done;
    // The target becomes an offset from the present tile: from (2, 3) to x 5, y 3 the item is
    // forced by (3, 0). The record keeps the absolute target, not this offset.
    const Coord at = r.item->tile->coord;
    // Far outside the grid is as good as just outside it (and keeps the sums in range).
    auto delta = [](int32_t to, int32_t from) {
        // The subtraction is done in 64 bits, since a target near the int32 limits could overflow
        // before the clamp saw it.
        return int32_t(std::clamp<int64_t>(int64_t(to) - from, -4 * Maze::kMaxGridSide, 4 * Maze::kMaxGridSide));
    };
    r.item->ForceWalk(delta(IntArg(Field(d, "x")), at.x), delta(IntArg(Field(d, "y")), at.y), FloatArg(Field(d, "speed")));
    r.Record(r.currentKey, value);
    return A::Done;
}

A KeepWalking(R& r, const GSValue& value)
{
    r.Log("keepWalking");
    const int direction = r.item->lastDirection;
    // lastDirection is a plain number. Outside 0..3 it would read past kForceKeys in RecordForced,
    // and Walk would take it for down.
    if (r.item->tile == nullptr || direction < kLeft || direction > kDown)
        return A::Done;
    if (Walk(*r.item, direction, FloatArg(value), false))
        RecordForced(r, direction, FloatArg(value));
    return A::Done;
}

A RandomWalk(R& r, const GSValue& value)
{
    r.Log("randomWalk");
    Item& self = *r.item;
    if (self.tile == nullptr)
        return A::Done;
    const Coord at = self.tile->coord;
    std::vector<Tile*> candidates;
    // Up, down, right, left: the drawn number is an index into what remains of this order, so
    // reordering changes which tile the same draw picks.
    for (const Coord c : {Coord(at.x, at.y + 1), Coord(at.x, at.y - 1), Coord(at.x + 1, at.y), Coord(at.x - 1, at.y)})
        if (Tile* tile = self.maze->TileAt(c); tile != nullptr && IsFree(*tile, self))
            candidates.push_back(tile);
    if (candidates.empty())
        return A::Done;
    // One draw, one attempt: if the chosen tile then refuses the walk, no other candidate is tried
    // and nothing is recorded.
    Tile* chosen = candidates[std::size_t(GetIMazeHost().RandomRange(0, int32_t(candidates.size())))];
    const float speed = FloatArg(value);
    if (!self.TryWalkingTo(chosen, speed, false, false))
        return A::Done;
    const Coord to = chosen->coord;
    // The candidates differ from the start in one coordinate only, so the first difference names
    // the direction: from (4, 4) to (4, 5) is kUp, recorded as "forceWalkUp".
    RecordForced(r, to.x > at.x ? kRight : to.x < at.x ? kLeft : to.y > at.y ? kUp : kDown, speed);
    return A::Done;
}

A WalkAway(R& r, const GSValue& value)
{
    r.Log("walkAway");
    if (!Alive(r.otherItem))
        return A::Done;
    const float dx = r.otherItem->position.x - r.item->position.x;
    const float dy = r.otherItem->position.y - r.item->position.y;
    // Walks against the axis with the larger gap: with the other item 3 to the right and 1 above,
    // the walk goes left. Equal gaps count as vertical, and two items at the same position give
    // kUp.
    const int direction = std::fabs(dx) > std::fabs(dy) ? (dx > 0 ? kLeft : kRight) : (dy > 0 ? kDown : kUp);
    if (r.item->tile != nullptr && Walk(*r.item, direction, FloatArg(value), false))
        RecordForced(r, direction, FloatArg(value));
    return A::Done;
}

A WalkToOther(R& r, const GSValue& value)
{
    r.Log("walkToOther");
    // Both tiles are needed: the other item's is the target and is dereferenced below.
    if (!Alive(r.otherItem) || r.otherItem->tile == nullptr || r.item->tile == nullptr)
        return A::Done;
    r.item->WalkToTile(*r.otherItem->tile);
    r.Record(r.currentKey, value);
    return A::Done;
}

A MakeWay(R& r, const GSValue& value)
{
    r.Log("makeWay");
    Item* mover = r.otherItem;
    // Only a living other item that is on its way to a new tile is made way for. The negated
    // comparison also turns away a ratio that is not a number.
    if (!Alive(mover) || !(mover->ratioToNewTile > 0) || mover->tile == nullptr || r.item->tile == nullptr)
        return A::Done;
    const float speed = FloatArg(value);
    const Coord moverAt = mover->tile->coord;
    // The heading is the mover's tile minus the position it left: from (3, 5) to tile (4, 5) gives
    // dx 1 and so sx 1, sy 0. Exactly one of sx and sy ends up non-zero; equal distances count as
    // vertical.
    const float dx = float(moverAt.x) - mover->oldPos.x;
    const float dy = float(moverAt.y) - mover->oldPos.y;
    int32_t sx = 0, sy = 0;
    if (std::fabs(dx) > std::fabs(dy))
        sx = dx > 0 ? 1 : -1;
    else
        sy = dy > 0 ? 1 : -1;
    Maze& maze = *r.item->maze;
    const Coord at = r.item->tile->coord;
    std::vector<Tile*> candidates;
    if (sx != 0)
        candidates = {maze.TileAt(at.x, at.y + 1), maze.TileAt(at.x, at.y - 1)};
    else
        candidates = {maze.TileAt(at.x + 1, at.y), maze.TileAt(at.x - 1, at.y)};
    ShuffleWithHost(candidates);
    candidates.push_back(maze.TileAt(at.x - sx, at.y - sy));
    // The final order is the tile beyond the mover's, the two sideways tiles in random order, then
    // the tile against the mover's heading. With the mover heading right onto (4, 5) and the item
    // there too, that is (5, 5), then (4, 6) and (4, 4) shuffled, then (3, 5). Only the sideways
    // pair may be shuffled, so the other two are added afterwards.
    candidates.insert(candidates.begin(), maze.TileAt(moverAt.x + sx, moverAt.y + sy));
    for (Tile* candidate : candidates)
    {
        // The list is not filtered for places without a tile, so a null candidate has to be
        // refused by this call: the coordinates are read after a success.
        if (!r.item->TryWalkingTo(candidate, speed, true, true))
            continue;
        GSValue substitute = GSValue::MakeDict();
        GSDict& d = *substitute.AsDict().dict;
        d.Set("speed", GSValue(double(speed)));
        d.Set("x", GSValue(candidate->coord.x));
        d.Set("y", GSValue(candidate->coord.y));
        r.Record("forceWalkToTile", substitute);
        break;
    }
    return A::Done;
}

A RandomJump(R& r, const GSValue& value)
{
    r.Log("randomJump " + Describe(value));
    Item& self = *r.item;
    if (self.tile == nullptr)
        return A::Done;
    const Coord at = self.tile->coord;
    std::vector<Tile*> candidates;
    // Past the grid's longer side no tile is found: a larger distance looks no further.
    const int32_t reach = std::max(self.maze->gridWidth, self.maze->gridHeight);
    // Each distance adds up to four tiles in straight lines, and a blocked tile does not hide
    // those behind it. A distance of zero or less adds none.
    for (int32_t n = 1; n <= IntArg(value) && n <= reach; ++n)
        for (const Coord c : {Coord(at.x, at.y + n), Coord(at.x, at.y - n), Coord(at.x + n, at.y), Coord(at.x - n, at.y)})
            if (Tile* tile = self.maze->TileAt(c); tile != nullptr && IsFree(*tile, self))
                candidates.push_back(tile);
    // With nowhere to go the item's own tile is the sole candidate, so a draw, a jump and a record
    // still happen.
    if (candidates.empty())
        candidates.push_back(self.tile);
    Tile* chosen = candidates[std::size_t(GetIMazeHost().RandomRange(0, int32_t(candidates.size())))];
    const Coord to = chosen->coord;
    self.JumpToTile(*chosen);
    GSValue substitute = GSValue::MakeDict();
    substitute.AsDict().dict->Set("x", GSValue(to.x));
    substitute.AsDict().dict->Set("y", GSValue(to.y));
    r.Record("jumpToTile", substitute);
    return A::Done;
}

A JumpToTile(R& r, const GSValue& value)
{
    r.Log("jumping");
    const GSDict& d = DictArg(value, "jumpToTile");
    if (r.item->tile == nullptr)
        return A::Done;
    // Outside the grid there is no tile to jump to: the item stays.
    if (Tile* tile = r.item->maze->TileAt(IntArg(Field(d, "x")), IntArg(Field(d, "y"))))
        r.item->JumpToTile(*tile);
    // Recorded even when the target lay outside the grid and the item stayed.
    r.Record(r.currentKey, value);
    return A::Done;
}

A Slide(R& r, const GSValue& value)
{
    r.Log("sliding");
    r.item->Slide();
    r.Record(r.currentKey, value);
    return A::Done;
}

A UncollideWith(R& r, const GSValue& value)
{
    const std::string& word = TextArg(value, "uncollideWith");
    r.Log("uncollideWith " + word);
    r.item->ForceUncollideWith(word);
    return A::Done;
}
} // namespace

namespace Vocabulary
{
// The keys that the actions above record in place of their own, the four forceWalk directions,
// "forceWalkToTile" and "jumpToTile", must keep these exact names here, or a recorded move would
// find no action.
void AddMovementActions(Table& table)
{
    table.insert(table.end(), {{"walkLeft", &WalkKey<kLeft>},
                               {"walkRight", &WalkKey<kRight>},
                               {"walkUp", &WalkKey<kUp>},
                               {"walkDown", &WalkKey<kDown>},
                               {"tryWalkLeft", &TryWalkKey<kLeft>},
                               {"tryWalkRight", &TryWalkKey<kRight>},
                               {"tryWalkUp", &TryWalkKey<kUp>},
                               {"tryWalkDown", &TryWalkKey<kDown>},
                               {"forceWalkLeft", &ForceWalkKey<kLeft>},
                               {"forceWalkRight", &ForceWalkKey<kRight>},
                               {"forceWalkUp", &ForceWalkKey<kUp>},
                               {"forceWalkDown", &ForceWalkKey<kDown>},
                               {"forceWalkToTile", &ForceWalkToTile},
                               {"keepWalking", &KeepWalking},
                               {"randomWalk", &RandomWalk},
                               {"walkAway", &WalkAway},
                               {"walkToOther", &WalkToOther},
                               {"makeWay", &MakeWay},
                               {"randomJump", &RandomJump},
                               {"jumpToTile", &JumpToTile},
                               {"slide", &Slide},
                               {"uncollideWith", &UncollideWith}});
}
} // namespace Vocabulary
} // namespace Corlith
