/*
 * Runs what happens when items meet, carry, drop or destroy one another. Collisions and
 * neighbourships are one-way lists on the acting item, mirrored by a "by" list on the other, so a
 * full pair takes a call from both sides. Changes to these links are made first and the action
 * resolver is told afterwards, so actions see the new state. Carry takes an item off its tile and
 * Drop puts it back on the carrier's. DestroyItem goes through Drop and the paired removals before
 * it strips the item's visuals.
 */
#include <algorithm>

#include "Game/Corlith/Maze/Doodle.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/TextLabel.h"
#include "Game/Corlith/Services/Useful.h"

// Action lists by trigger, the partner lists of collisions and neighbourships, carrying, and the two
// ways an item leaves the maze.

namespace Corlith
{
namespace
{
// A null dictionary, an absent key and a value of another type all give null, so callers need a
// single test.
DictPtr StateDict(const DictPtr& dict, std::string_view key)
{
    const GSValue* value = dict ? dict->Find(key) : nullptr;
    return value != nullptr && value->IsDict() ? value->AsDict().dict : nullptr;
}

// The pointer is borrowed from the value inside the dictionary and holds only as long as that list
// does; code that runs actions while walking it must take a copy, as DoButtonActions does.
const GSList* StateList(const DictPtr& dict, std::string_view key)
{
    const GSValue* value = dict ? dict->Find(key) : nullptr;
    return value != nullptr && value->IsList() ? value->AsList().list.get() : nullptr;
}
} // namespace

// With no baseActions the result is the state's own dictionary, not a copy, so writing to it would
// change the item's state data.
DictPtr Item::GetActions() const
{
    DictPtr own = StateDict(stateData, "actions");
    if (!own)
        own = std::make_shared<GSDict>();
    if (DictPtr base = StateDict(data, "baseActions"))
        return MergeDicts(*base, *own);
    return own;
}

// The resolver works on lists, so a single action is wrapped in a list of one.
void Item::DoAction(const DictPtr& action, Item* otherItem)
{
    GSList list;
    list.emplace_back(GSDictRef{action, false});
    GetIActionResolver().DoActions(*this, list, otherItem);
}

void Item::DoNextActions()
{
    IMazeHost& host = GetIMazeHost();
    if (host.ReplayScreenAlive())
        return;
    GetIActionResolver().DoActions(*this, "next", nullptr);
    // A countdown of 1 or more, perhaps set by the actions just run, is left alone; anything lower
    // gets a fresh wait between 1 and 2.
    if (nextActionsCountdown < 1)
        nextActionsCountdown = host.RandomRange(1.0f, 2.0f);
}

// Records one direction only and runs no actions. The bit set doubles the list for quick tests,
// and an item with a negative mazeIndex is kept in the list alone.
void Item::AddColliding(Item& other)
{
    collidingWith.push_back(&other);
    other.m_collidedBy.push_back(this);
    if (other.mazeIndex < 0)
        return;
    const std::size_t word = std::size_t(other.mazeIndex) / 64;
    if (word >= m_collidingBits.size())
        m_collidingBits.resize(word + 1, 0);
    // Index 70 lands in word 1, bit 6, as 70 / 64 is 1 and 70 % 64 is 6.
    m_collidingBits[word] |= uint64_t(1) << (other.mazeIndex % 64);
}

void Item::RemoveColliding(Item& other)
{
    // std::erase takes out every matching entry, so one call agrees with clearing the single bit
    // even if the pair was added twice.
    std::erase(collidingWith, &other);
    std::erase(other.m_collidedBy, this);
    if (other.mazeIndex >= 0 && std::size_t(other.mazeIndex) / 64 < m_collidingBits.size())
        m_collidingBits[std::size_t(other.mazeIndex) / 64] &= ~(uint64_t(1) << (other.mazeIndex % 64));
}

// Items with an index are answered from the bits, the others by searching the list. An item's
// mazeIndex must therefore stay the same while a pair is recorded, or the wrong bit would be
// tested.
bool Item::IsCollidingWith(const Item* other) const
{
    if (other == nullptr || collidingWith.empty())
        return false;
    if (other->mazeIndex < 0)
        return std::find(collidingWith.begin(), collidingWith.end(), other) != collidingWith.end();
    const std::size_t word = std::size_t(other->mazeIndex) / 64;
    return word < m_collidingBits.size() && (m_collidingBits[word] >> (other->mazeIndex % 64) & 1) != 0;
}

void Item::CollideWith(Item& other)
{
    // Recorded before the actions run, so an action that asks IsCollidingWith already gets true.
    AddColliding(other);
    GetIActionResolver().DoActions(*this, "collide", &other);
}

void Item::UncollideWith(Item& other)
{
    RemoveColliding(other);
    GetIActionResolver().Uncollide(*this, other);
}

// Same two-list scheme as collisions, without the bits.
void Item::NeighbourWith(Item& other)
{
    neighbourWith.push_back(&other);
    other.m_neighbouredBy.push_back(this);
    GetIActionResolver().DoActions(*this, "neighbour", &other);
}

void Item::UnneighbourWith(Item& other)
{
    std::erase(neighbourWith, &other);
    std::erase(other.m_neighbouredBy, this);
    GetIActionResolver().Unneighbour(*this, other);
}

void Item::SeeLeft(Item& other) { GetIActionResolver().DoActions(*this, "seeLeft", &other); }
void Item::SeeRight(Item& other) { GetIActionResolver().DoActions(*this, "seeRight", &other); }
void Item::SeeUp(Item& other) { GetIActionResolver().DoActions(*this, "seeUp", &other); }
void Item::SeeDown(Item& other) { GetIActionResolver().DoActions(*this, "seeDown", &other); }

void Item::ForceUncollideWith(const std::string& attribute)
{
    // UncollideWith erases from collidingWith, which would invalidate the loop's iterators, so the
    // loop walks a copy. Alive is asked at each step because resolving an earlier pair may have
    // destroyed a later item.
    const std::vector<Item*> colliding = collidingWith;
    for (Item* other : colliding)
        if (Alive(other) && other->HasAttribute(attribute))
        {
            UncollideWith(*other);
            other->UncollideWith(*this);
        }
}

void Item::Carry(Item& carried)
{
    if (destroyed)
        return;
    // An item carries one thing at a time. Dropping first also resets the speed multipliers, so it
    // has to come before carrierSpeed is applied below.
    Drop();
    carrying = &carried;
    carried.carriedBy = this;
    // Off the tile's list, the carried item no longer takes part in the blocking tests, which look
    // only at what stands on a tile.
    if (carried.tile != nullptr)
        std::erase(carried.tile->items, &carried);
    carried.tile = nullptr;
    carried.SetState("carried");
    carried.isFacingRight = isFacingRight;
    carried.position.FlipHorizontal(isFacingRight);
    // Looked up after SetState, so the factor comes from the state data the item has once carried.
    if (const GSValue* factor = carried.stateData ? carried.stateData->Find("carrierSpeed") : nullptr)
        speedMultiplier = targetSpeedMultiplier = Useful::ObjectToFloat(*factor);
    IMazeHost& host = GetIMazeHost();
    if (type == "hero" && host.SolveScreenAlive())
        if (const GSList* buttons = StateList(carried.stateData, "buttons"))
            for (const GSValue& button : *buttons)
            {
                if (!button.IsDict())
                    continue;
                const GSValue* at = button.AsDict().dict->Find("position");
                const GSValue* thumb = button.AsDict().dict->Find("thumb");
                // A button needs a string position to be shown; without a string thumb it is still
                // shown, with an empty name.
                if (at != nullptr && at->IsString())
                    host.ShowItemButton(at->AsString(), thumb && thumb->IsString() ? thumb->AsString() : std::string());
            }
    maze->NeedsUpdate(carried);
    IdleAnimation();
    DoNextActions();
}

void Item::Drop()
{
    // Reset even when nothing is carried.
    speedMultiplier = targetSpeedMultiplier = 1;
    // Covers empty hands as well as a carried item that died meanwhile; there is nothing to put
    // down, so only the pointer is cleared.
    if (!Alive(carrying))
    {
        carrying = nullptr;
        return;
    }
    Item& c = *carrying;
    c.carriedBy = nullptr;
    if (const GSValue* initial = c.data ? c.data->Find("initialState") : nullptr; initial && initial->IsString())
        c.SetState(initial->AsString());
    // A carrier that is off the grid has no tile to give, so the dropped item then keeps a null
    // tile and its old position.
    if (tile != nullptr)
    {
        c.tile = tile;
        tile->items.push_back(&c);
        const Vector3f at = tile->WorldPosition();
        c.position.SetPosition(Vector2f(at.x, at.y));
        c.halfLastMoveDistance = 0;
        c.halfwayLastTwoMoves = Vector2f(at.x, at.y);
        maze->ItemMoved();
    }
    // The two now overlap, so both directions are recorded, but through AddColliding: CollideWith
    // would run the collide actions of both at the moment of dropping.
    AddColliding(c);
    c.AddColliding(*this);
    c.isFacingRight = false;
    c.position.FlipHorizontal(false);
    maze->NeedsUpdate(c);
    carrying = nullptr;
    IMazeHost& host = GetIMazeHost();
    if (type == "hero" && host.SolveScreenAlive())
        host.HideItemButtons();
}

// Finds the list for the current animation, then the point for the first sprite's current frame. A
// missing list, a frame outside it or an entry of another type gives no offset.
Vector2f Item::GetCurrentCarryOffset() const
{
    const GSValue* offsets = StateDict(stateData, "carryOffsets") ? StateDict(stateData, "carryOffsets")->Find(currentAnimation)
                                                                    : nullptr;
    if (offsets == nullptr || !offsets->IsList() || sprites.empty())
        return Vector2f(0, 0);
    const GSList& points = *offsets->AsList().list;
    const int32_t index = sprites[0]->CurrentIndex();
    if (index < 0 || std::size_t(index) >= points.size() || !points[std::size_t(index)].IsDict())
        return Vector2f(0, 0);
    const GSDict& point = *points[std::size_t(index)].AsDict().dict;
    const GSValue* x = point.Find("x");
    const GSValue* y = point.Find("y");
    Vector2f offset((x ? Useful::ObjectToFloat(*x) : 0.0f) * scale, (y ? Useful::ObjectToFloat(*y) : 0.0f) * scale);
    // Offsets are written for an item facing left: x 0.5 at scale 2 gives 1, and -1 when a turning
    // item faces right.
    if (stateData->Contains("turns") && isFacingRight)
        offset.x = -offset.x;
    return offset;
}

void Item::DoButtonActions(const std::string& at)
{
    const GSList* buttons = StateList(stateData, "buttons");
    if (buttons == nullptr)
        return;
    // Actions may replace the state data and with it this list, so the loop walks a copy.
    const GSList snapshot = *buttons;
    for (const GSValue& button : snapshot)
    {
        if (!button.IsDict())
            continue;
        const GSDict& entry = *button.AsDict().dict;
        const GSValue* where = entry.Find("position");
        if (where == nullptr || !where->IsString() || where->AsString() != at)
            continue;
        // The carrier's actions go first and may destroy this item, hence the separate Alive test
        // before its own.
        if (const GSValue* carrierActions = entry.Find("carrierActions");
            carrierActions != nullptr && carrierActions->IsList() && Alive(carriedBy))
            GetIActionResolver().DoActions(*carriedBy, *carrierActions->AsList().list, nullptr);
        if (const GSValue* actions = entry.Find("actions"); actions != nullptr && actions->IsList() && Alive(this))
            GetIActionResolver().DoActions(*this, *actions->AsList().list, nullptr);
    }
}

void Item::ExplodeItem(bool mute)
{
    IMazeHost& host = GetIMazeHost();
    DictPtr explosion = StateDict(data, "explosion");
    if (host.BuildModeRunning())
    {
        if (!mute)
            host.PlaySound("destroy");
        host.ShakeScreen(0.065f, 1.2f);
        // In build mode attached items blow up together. Each link is cut on both sides before the
        // recursive call, or child and parent would keep exploding each other; the mute flag
        // leaves one sound for the group.
        if (Alive(childItem))
        {
            Item& child = *childItem;
            child.parentItem = nullptr;
            childItem = nullptr;
            child.ExplodeItem(true);
        }
        if (Alive(parentItem))
        {
            Item& parent = *parentItem;
            parent.childItem = nullptr;
            parentItem = nullptr;
            parent.ExplodeItem(true);
        }
        // The explosion data is the catalogue's own dictionary, shared by the type: cap a copy.
        if (explosion)
            if (const GSValue* lifetime = explosion->Find("lifetime"); lifetime && Useful::ObjectToFloat(*lifetime) > 9)
            {
                explosion = std::make_shared<GSDict>(*explosion);
                explosion->Set("lifetime", GSValue(9));
            }
    }
    host.MakeExplosion(position.Position(), explosion, *maze);
    DestroyItem();
}

// An item destroyed in frame 120 is not yet gone during frame 120, but is from frame 121 on.
// Without a maze there is no frame to compare, so it is gone at once.
bool Item::Gone() const { return destroyed && (maze == nullptr || maze->frameCount != destroyedInFrame); }

void Item::DestroyItem()
{
    if (destroyed)
        return;
    // Drop needs this item's tile and adds a collision with the dropped item, so it must precede
    // both the collision loop and the removal from the tile.
    Drop();
    const std::vector<Item*> colliding = collidingWith;
    for (Item* other : colliding)
        if (other != nullptr)
        {
            UncollideWith(*other);
            other->UncollideWith(*this);
        }
    const std::vector<Item*> neighbours = neighbourWith;
    for (Item* other : neighbours)
        if (other != nullptr)
        {
            UnneighbourWith(*other);
            other->UnneighbourWith(*this);
        }
    textLabel.reset();
    doodle.reset();
    // A link is cleared only if it still points back here, so a relative that has since been
    // attached elsewhere keeps its new one.
    if (Alive(childItem) && childItem->parentItem == this)
        childItem->parentItem = nullptr;
    if (Alive(parentItem) && parentItem->childItem == this)
        parentItem->childItem = nullptr;
    Tile* lastTile = tile;
    if (tile != nullptr)
        std::erase(tile->items, this);
    maze->RemoveItem(*this);
    // Comes after the item has left the tile's list and the maze, so the edges are worked out
    // without it.
    if (lastTile != nullptr)
        lastTile->TriggerUpdateWallEdges();
    position.SetShadow(nullptr);
    destroyed = true;
    destroyedInFrame = maze->frameCount;
    maze->DoesNotNeedUpdate(*this);
    sprites.clear();
    // An empty object takes the old root's place, so m_root is not null afterwards.
    m_root = std::make_unique<MazeObject>();
}
} // namespace Corlith

