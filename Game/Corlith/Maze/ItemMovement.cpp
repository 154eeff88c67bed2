/*
 * Decides whether an item may enter a tile and starts its move there. The walk methods pass
 * through TryWalkingTo and CanWalkToTile to MayEnterTile, which asks what stands on the target
 * whether it blocks; a pushable item answers by putting the same question to the tile beyond it.
 * BeginMove then hands the item to the new tile at once, while its drawn position is still at the
 * old one. ratioToNewTile tells the two conditions apart: 0 or more is under way, negative is
 * standing. Slides and jumps also switch walking off for a while, and ForceWalk goes ahead without
 * asking.
 */
#include <cmath>

#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Services/Useful.h"

// How items move from tile to tile: blocking, half-blocking and pushing by attributes, walks, slides,
// jumps and forced walks, footsteps.

namespace Corlith
{
namespace
{
const GSList* StateList(const DictPtr& stateData, std::string_view key)
{
    const GSValue* value = stateData ? stateData->Find(key) : nullptr;
    return value != nullptr && value->IsList() ? value->AsList().list.get() : nullptr;
}

// `all` or any of the names.
bool Matches(const GSList& list, const std::vector<std::string>& names)
{
    // "all" matches even a walker with no attributes. Entries that are not strings are skipped,
    // and an empty list matches nothing.
    for (const GSValue& entry : list)
        if (entry.IsString())
        {
            if (entry.AsString() == "all")
                return true;
            for (const std::string& name : names)
                if (entry.AsString() == name)
                    return true;
        }
    return false;
}

float Distance(const Vector2f& a, const Vector2f& b)
{
    const Vector2f d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

Vector2f Centre(const Tile& tile)
{
    const Vector3f at = tile.WorldPosition();
    return Vector2f(at.x, at.y);
}

// Push chains run along a line to the grid's edge; a crafted layout must not recurse without end.
int s_pushDepth = 0;
} // namespace

// Asked of the standing item about the one that wants in. A match in "blocks" settles it;
// otherwise only an item pushable by this walker can still block, and it does so when the push
// cannot go through.
bool Item::LooksBlockingTo(Item& walker)
{
    const std::vector<std::string> attributes = walker.GetAttributes();
    if (const GSList* blocks = StateList(stateData, "blocks"); blocks != nullptr && Matches(*blocks, attributes))
        return true;
    const GSList* pushableBy = StateList(stateData, "pushableBy");
    if (pushableBy == nullptr || !Matches(*pushableBy, attributes))
        return false;
    auto has = [&attributes](const char* name) {
        for (const std::string& attribute : attributes)
            if (attribute == name)
                return true;
        return false;
    };
    // Matching pushableBy is not enough: without the pusher or shover attribute the walker is
    // simply blocked.
    if (!has("pusher") && !has("shover"))
        return true;
    // A push is an item's own walk, which does not change its mind on the way: one still between
    // tiles cannot be pushed on, so it stands in the way until it arrives.
    if (tile == nullptr || ratioToNewTile >= 0)
        return true;
    // The push goes away from the walker along the axis on which they are further apart. With the
    // walker at x 2 and this item at x 3, dx is -1 and the tile beyond is at coord.x + 1. Equal
    // distances count as vertical.
    const float dx = walker.position.x - position.x, dy = walker.position.y - position.y;
    Tile* beyond = std::fabs(dx) > std::fabs(dy) ? maze->TileAt(tile->coord.x + (dx < 0 ? 1 : -1), tile->coord.y)
                                                 : maze->TileAt(tile->coord.x, tile->coord.y + (dy < 0 ? 1 : -1));
    if (beyond == nullptr || s_pushDepth > 2 * Maze::kMaxGridSide)
        return true;
    // The counter is shared by the whole recursion, so each increment needs its decrement; the
    // loop leaves with break, not return, for that reason.
    ++s_pushDepth;
    bool blocked = false;
    const std::vector<Item*> standing = beyond->items;
    // This item is now the walker, judged by its own attributes, so a push passes on to another
    // pushable item only if this one is itself a pusher or shover.
    for (Item* other : standing)
        if (other != this && other->LooksBlockingTo(*this))
        {
            blocked = true;
            break;
        }
    --s_pushDepth;
    return blocked;
}

// Kept apart from full blocking so that overrideHalfBlocking can waive it alone.
bool Item::LooksHalfBlockingTo(Item& walker)
{
    const GSList* halfBlocks = StateList(stateData, "halfBlocks");
    return halfBlocks != nullptr && Matches(*halfBlocks, walker.GetAttributes());
}

bool Item::CanWalkToTile(Tile* dest, bool allowChangingMind, bool overrideHalfBlocking)
{
    return walkingEnabled && MayEnterTile(dest, allowChangingMind, overrideHalfBlocking);
}

// An explicit setting takes over from a running slide's lock. With the lock at 0, switching
// walking off also stops Slide from carrying on to the next tile.
void Item::SetWalkingEnabled(bool enabled)
{
    walkingEnabled = enabled;
    m_slideLock = 0;
}

// Leaves walkingEnabled out, because Slide has to get past the lock it set itself. An item under
// way is refused unless it may change its mind.
bool Item::MayEnterTile(Tile* dest, bool allowChangingMind, bool overrideHalfBlocking)
{
    if (tile == nullptr || (ratioToNewTile >= 0 && !allowChangingMind) || dest == nullptr)
        return false;
    const std::vector<Item*> standing = dest->items;
    for (Item* other : standing)
    {
        // BeginMove lists a moving item on its target already, so it can meet itself here.
        if (other == this)
            continue;
        if (other->LooksBlockingTo(*this) || (!overrideHalfBlocking && other->LooksHalfBlockingTo(*this)))
            return false;
    }
    return true;
}

// Up is y + 1 and down is y - 1. The tile test comes first because an item that is carried or off
// the grid has no coordinates to step from.
bool Item::CanWalkLeft() { return tile && CanWalkToTile(maze->TileAt(tile->coord.x - 1, tile->coord.y), false, false); }
bool Item::CanWalkRight() { return tile && CanWalkToTile(maze->TileAt(tile->coord.x + 1, tile->coord.y), false, false); }
bool Item::CanWalkUp() { return tile && CanWalkToTile(maze->TileAt(tile->coord.x, tile->coord.y + 1), false, false); }
bool Item::CanWalkDown() { return tile && CanWalkToTile(maze->TileAt(tile->coord.x, tile->coord.y - 1), false, false); }

bool Item::WalkLeft(float newSpeed, bool allowChangingMind)
{
    return tile && TryWalkingTo(maze->TileAt(tile->coord.x - 1, tile->coord.y), newSpeed, allowChangingMind, false);
}
bool Item::WalkRight(float newSpeed, bool allowChangingMind)
{
    return tile && TryWalkingTo(maze->TileAt(tile->coord.x + 1, tile->coord.y), newSpeed, allowChangingMind, false);
}
bool Item::WalkUp(float newSpeed, bool allowChangingMind)
{
    return tile && TryWalkingTo(maze->TileAt(tile->coord.x, tile->coord.y + 1), newSpeed, allowChangingMind, false);
}
bool Item::WalkDown(float newSpeed, bool allowChangingMind)
{
    return tile && TryWalkingTo(maze->TileAt(tile->coord.x, tile->coord.y - 1), newSpeed, allowChangingMind, false);
}

bool Item::TryWalkingTo(Tile* dest, float newSpeed, bool allowChangingMind, bool overrideHalfBlocking)
{
    if (!CanWalkToTile(dest, allowChangingMind, overrideHalfBlocking))
        return false;
    // Zero or a negative speed asks for the default. A refused walk returns earlier and leaves the
    // old speed as it was.
    speed = newSpeed > 0 ? newSpeed : defaultSpeed;
    WalkToTile(*dest);
    return true;
}

void Item::SetFacing(bool right)
{
    isFacingRight = right;
    position.FlipHorizontal(right);
    // What is carried turns along with its carrier.
    if (Alive(carrying))
    {
        carrying->isFacingRight = right;
        carrying->position.FlipHorizontal(right);
    }
}

// The item occupies the destination from this moment, so others are tested against it there. The
// distance is taken from the drawn position, not from the old tile's centre, which keeps it right
// when a move is changed halfway.
void Item::BeginMove(Tile& dest)
{
    if (tile != nullptr)
        std::erase(tile->items, this);
    dest.items.push_back(this);
    tile = &dest;
    oldPos = position.Position();
    distanceToNewTile = Distance(oldPos, Centre(dest));
    ratioToNewTile = 0;
}

void Item::WalkToTile(Tile& dest)
{
    BeginMove(dest);
    const Vector2f to = Centre(dest);
    // Directions are 0 left, 1 right, 2 up and 3 down, the order of the table in Slide. From (3,
    // 2) to (2, 2) the x difference is larger and negative, giving 0.
    if (std::fabs(oldPos.x - to.x) > std::fabs(oldPos.y - to.y))
        lastDirection = to.x >= oldPos.x ? 1 : 0;
    else
        lastDirection = to.y >= oldPos.y ? 2 : 3;
    const bool wasRight = isFacingRight;
    if (stateData && stateData->Contains("turns"))
    {
        // The 0.2 margin keeps an item that walks up or down slightly off centre from turning
        // round.
        if (to.x > oldPos.x + 0.2f)
            SetFacing(true);
        else if (to.x < oldPos.x - 0.2f)
            SetFacing(false);
    }
    // Further steps in the same direction leave the animation running instead of starting it over
    // at each tile; the footstep callbacks are set again only when it restarts.
    if (currentAnimation != "walk" || wasRight != isFacingRight)
    {
        SetAnimation("walk", false, false);
        if (!sprites.empty())
        {
            if (const GSValue* frame = stateData ? stateData->Find("leftFootstepFrame") : nullptr)
                sprites[0]->SetCallbackForFrame([this] { LeftFootstep(); }, Useful::ObjectToInt(*frame));
            if (const GSValue* frame = stateData ? stateData->Find("rightFootstepFrame") : nullptr)
                sprites[0]->SetCallbackForFrame([this] { RightFootstep(); }, Useful::ObjectToInt(*frame));
        }
    }
    maze->ItemStartedToLeaveTile(*this);
    maze->NeedsUpdate(*this);
}

void Item::Slide()
{
    if (tile == nullptr)
        return;
    // The way the item came into its tile; at its very centre (where a teleport puts it), the way
    // it last walked.
    Vector2f d = Centre(*tile) - position.Position();
    // Within about 0.001 of the centre there is no usable direction of entry. A lastDirection
    // outside 0 to 3 counts as down.
    if (d.x * d.x + d.y * d.y < 1e-6f)
    {
        const Vector2f ways[] = {Vector2f(-1, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(0, -1)};
        d = ways[lastDirection >= 0 && lastDirection < 4 ? lastDirection : 3];
    }
    // Coming from the left, an item at x 2.4 in a tile centred on 3 has d.x 0.6 and goes on to the
    // tile on the right.
    Tile* target = std::fabs(d.x) > std::fabs(d.y) ? maze->TileAt(tile->coord.x + (d.x > 0 ? 1 : -1), tile->coord.y)
                                                   : maze->TileAt(tile->coord.x, tile->coord.y + (d.y > 0 ? 1 : -1));
    // A slide's own lock keeps walks off while it runs, not the slide on from the next tile of a run
    // of ice, which comes before the lock ends.
    if (target == nullptr || !(walkingEnabled || m_slideLock != 0) || !MayEnterTile(target, true, false))
        return;
    walkingEnabled = false;
    if (++m_slidesStarted == 0) // 0 stands for no lock
        ++m_slidesStarted;
    // Each slide takes a new number, so the lock of a following slide can be told from the one
    // before.
    m_slideLock = m_slidesStarted;
    enableWalkingDelay = 0.2f;
    EnableWalkingAfterDelay();
    SetAnimation("slide", false, false);
    BeginMove(*target);
    // Has to follow BeginMove, which sets the distance: 1.5 gives a speed of 6, so longer ways are
    // covered faster.
    speed = 4 * distanceToNewTile;
    maze->ItemStartedToLeaveTile(*this);
    maze->NeedsUpdate(*this);
}

// Does not ask whether the tile is blocked. Clearing the slide lock means that Slide is refused
// while the jump keeps walking off.
void Item::JumpToTile(Tile& dest)
{
    walkingEnabled = false;
    m_slideLock = 0;
    enableWalkingDelay = 0.2f;
    EnableWalkingAfterDelay();
    SetAnimation("slide", false, false);
    position.SetHeightSpeed(30);
    // The first call sets the angle to 360 at once, the second eases it back to 0: one full spin.
    // In the other order there would be none.
    position.Rotate(360, 0);
    position.Rotate(0, 1);
    BeginMove(dest);
    speed = 2.2f * distanceToNewTile;
    const Vector2f to = Centre(dest);
    if (stateData && stateData->Contains("turns"))
    {
        if (to.x > oldPos.x + 0.2f)
            SetFacing(true);
        else if (to.x < oldPos.x - 0.2f)
            SetFacing(false);
    }
    maze->ItemStartedToLeaveTile(*this);
    maze->NeedsUpdate(*this);
}

// Moves without a transition and without blocking tests. A move in progress is given up, as the
// ratio goes back to -1.
void Item::PlaceOnTile(Tile& dest)
{
    if (tile != nullptr)
        std::erase(tile->items, this);
    dest.items.push_back(this);
    tile = &dest;
    position.SetPosition(Centre(dest));
    ratioToNewTile = -1;
    if (currentAnimation == "walk")
        IdleAnimation();
    halfLastMoveDistance = 0;
    halfwayLastTwoMoves = position.Position();
    maze->ItemMoved();
}

// Ignores both blocking and walkingEnabled. A step past the grid's edge takes the item off its
// tile and fades it out, with dx and dy kept as its off-grid speed.
void Item::ForceWalk(int32_t dx, int32_t dy, float newSpeed)
{
    if (tile == nullptr)
    {
        FadeOut();
        return;
    }
    Tile* dest = maze->TileAt(tile->coord.x + dx, tile->coord.y + dy);
    speed = newSpeed > 0 ? newSpeed : defaultSpeed;
    if (dest != nullptr)
        WalkToTile(*dest);
    else
    {
        std::erase(tile->items, this);
        tile = nullptr;
        offGridSpeedX = float(dx);
        offGridSpeedY = float(dy);
        FadeOut();
        ratioToNewTile = -1;
    }
    maze->NeedsUpdate(*this);
}

void Item::Footstep(const char* key)
{
    if (tile == nullptr)
        return;
    const GSList* sounds = nullptr;
    // The last item on the tile with a list for this key wins, and the walker itself is among
    // them. An empty list still counts as found, so it silences the step instead of falling back
    // to the path's sounds.
    for (const Item* standing : tile->items)
        if (standing->data)
            if (const GSValue* list = standing->data->Find(key); list != nullptr && list->IsList())
                sounds = list->AsList().list.get();
    IMazeHost& host = GetIMazeHost();
    // Declared out here so the dictionary outlives the block; sounds may point into it.
    DictPtr pathData;
    if (sounds == nullptr)
    {
        pathData = host.GetPathData();
        if (const GSValue* list = pathData ? pathData->Find(key) : nullptr; list != nullptr && list->IsList())
            sounds = list->AsList().list.get();
    }
    if (sounds == nullptr || sounds->empty())
        return;
    // The index is not checked, so the integer RandomRange has to leave out its upper bound.
    const GSValue& pick = (*sounds)[std::size_t(host.RandomRange(0, int32_t(sounds->size())))];
    if (pick.IsString())
        host.PlaySound(pick.AsString());
}
} // namespace Corlith
