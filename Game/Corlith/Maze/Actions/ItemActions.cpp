// The keys that make, remove and carry items, and those that change how an item stands and looks.

#include "Game/Corlith/Maze/Actions/Vocabulary.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Foundation/Logging/LogAssert.h"

namespace Corlith
{
namespace
{
using namespace Vocabulary;
using R = ActionResolver;
using A = ActionResult;

// ---- life, spawning and carrying

// The maze marks a destroyed item gone at once (not at the end of the frame), and the recorder keeps
// nothing of a gone item: these two record before they act.
A Destroy(R& r, const GSValue& value)
{
    r.Log("destroy");
    r.Record(r.currentKey, value);
    r.item->DestroyItem();
    return A::Done;
}

A Explode(R& r, const GSValue& value)
{
    r.Log("explode");
    r.Record(r.currentKey, value);
    r.item->ExplodeItem(false);
    return A::Done;
}

// Recording can follow the act here, since the item that goes is the other one, not the one whose
// resolver records. The key is recorded even if there was no live other item.
A DestroyOther(R& r, const GSValue& value)
{
    r.Log("destroyOther");
    if (Alive(r.otherItem))
        r.otherItem->DestroyItem();
    r.Record(r.currentKey, value);
    return A::Done;
}

// The first two kinds make the new item where the acting item stands, the last two on the other
// item's tile. PlaceAtOther and SpawnAtOther differ only in whether the item's appearance is
// animated.
enum class SpawnKind
{
    Spawn,
    NoCollide,
    PlaceAtOther,
    SpawnAtOther
};

// Makes one item of the type named by the value. The kind is fixed at compile time, so the four
// keys share the limit, the recording and the order of setup. The early returns come before
// Record, so a spawn that makes nothing leaves nothing to replay.
template <SpawnKind kKind>
A SpawnItem(R& r, const GSValue& value)
{
    // The running key is passed as the name, so an error names the key that was used and not the
    // shared body.
    const std::string& type = TextArg(value, r.currentKey);
    r.Log(std::string(r.currentKey) + " " + type);
    constexpr bool atOther = kKind == SpawnKind::PlaceAtOther || kKind == SpawnKind::SpawnAtOther;
    Item* source = r.item;
    Item* other = r.otherItem;
    if (atOther && !Alive(other))
        return A::Done;
    Maze* maze = atOther ? other->maze : source->maze;
    if (maze == nullptr)
        return A::Done;
    // A spawning loop would otherwise grow the maze, and every frame's encounters, without end.
    if (maze->items.size() >= std::size_t(MazeLimits::kMaxItemsPerMaze))
    {
        ZANTH_LOG_ERROR_ONCE("The maze holds %d items, its limit: %s makes nothing.", MazeLimits::kMaxItemsPerMaze,
                        std::string(r.currentKey).c_str());
        return A::Done;
    }
    // Before the new item takes its id: the replay creates it again with the same id.
    r.Record(r.currentKey, value);
    Item& made = maze->CreateItem();
    made.type = type;
    if (atOther)
        made.tile = other->tile;
    else
        made.tile = Alive(source->carriedBy) ? source->carriedBy->tile : source->tile;
    made.maze = maze;
    made.itemId = maze->NextItemId();
    made.animateAppear = kKind != SpawnKind::PlaceAtOther;
    // The texts are copied into a vector of the new item's own, so a later change to either item's
    // texts does not show in the other. Only the plain spawn passes them on.
    if (kKind == SpawnKind::Spawn && source->spawnedItemsInheritUserText && source->userTextInputs)
        made.userTextInputs = std::make_shared<std::vector<std::string>>(*source->userTextInputs);
    if (kKind == SpawnKind::NoCollide)
        made.cannotCollideWith = source;
    // Last, once type, tile, maze, id and the collision exception are in place, so that Init sees
    // the finished settings. A new field that Init depends on has to be set above this line.
    made.Init();
    return A::Done;
}

// Both items are queued with the maze, as carrying changes the standing of each. The key is
// recorded even when there is nobody to pick up.
A CarryOther(R& r, const GSValue& value)
{
    r.Log("carryOther");
    if (Alive(r.otherItem))
    {
        r.item->Carry(*r.otherItem);
        r.item->maze->NeedsUpdate(*r.item);
        r.item->maze->NeedsUpdate(*r.otherItem);
    }
    r.Record(r.currentKey, value);
    return A::Done;
}

A Drop(R& r, const GSValue& value)
{
    r.Log("drop");
    // Noted before the drop, because afterwards r.item->carrying can no longer be relied on to
    // name the item that has to be queued.
    Item* carried = r.item->carrying;
    r.item->Drop();
    if (Alive(carried))
        r.item->maze->NeedsUpdate(*carried);
    r.Record(r.currentKey, value);
    return A::Done;
}

// The carrier is the one that drops, so the link is undone by the same Drop as when the carrier
// lets go by itself. The item is queued and the key recorded even if nobody carried it.
A LeaveCarrier(R& r, const GSValue& value)
{
    r.Log("leaving the carrier");
    if (Alive(r.item->carriedBy))
        r.item->carriedBy->Drop();
    r.item->maze->NeedsUpdate(*r.item);
    r.Record(r.currentKey, value);
    return A::Done;
}

A Teleport(R& r, const GSValue& value)
{
    r.Log("teleporting");
    Item* other = r.otherItem;
    if (!Alive(other))
        return A::Done;
    // The other item is the entrance and its link is the exit. A live child is preferred to a live
    // parent, so a linked pair works both ways: entering the parent leads to the child, and
    // entering the child, which has no child of its own, leads back to the parent.
    Item* target = Alive(other->childItem) ? other->childItem : Alive(other->parentItem) ? other->parentItem : nullptr;
    if (target == nullptr)
        return A::Done;
    Item& self = *r.item;
    // A missing link just ends the action, but a missing tile is an error. It is raised before
    // anything has moved, so neither item is left half changed.
    if (self.tile == nullptr || target->tile == nullptr)
        throw ActionDataError{"teleport needs the item and its target on tiles"};
    // Moved at once: a walk under way ends on the target's tile rather than gliding on to it.
    self.PlaceOnTile(*target->tile);
    // Arriving counts as a collision already under way: no new collide on arrival.
    self.AddColliding(*target);
    // Marked on both sides, as each item keeps its own list. In a pair linked both ways, a fresh
    // collision on arrival could send the item straight back.
    target->AddColliding(self);
    r.Record(r.currentKey, value);
    return A::Done;
}

// ---- shape and appearance

template <bool kExplode>
A CarriedGoes(R& r, const GSValue& value)
{
    r.Log(std::string(r.currentKey));
    if (Alive(r.item->carrying))
    {
        if (kExplode)
            r.item->carrying->ExplodeItem(false);
        else
            r.item->carrying->DestroyItem();
    }
    r.Record(r.currentKey, value);
    return A::Done;
}

A Explosion(R& r, const GSValue& value)
{
    const GSDict& data = DictArg(value, "explosion");
    // Taken from the item's actual position, not its tile, so an item caught between two tiles
    // explodes where it is seen.
    const Vector2f at = r.item->position.Position();
    r.Log("explosion " + Describe(value) + " at " + Describe(GSValue(double(at.x))) + ", " + Describe(GSValue(double(at.y))));
    // The host gets a copy of the data and may hold on to it after this action's value is gone,
    // without sharing changes with the item's table.
    GetIMazeHost().MakeExplosion(at, std::make_shared<GSDict>(data), *r.item->maze);
    r.Record(r.currentKey, value);
    return A::Done;
}

A Shake(R& r, const GSValue& value)
{
    r.Log("shake");
    const GSDict& d = DictArg(value, "shake");
    // Both fields must be there. If one is missing the throw comes before the shake and before the
    // recording, so neither happens.
    GetIMazeHost().ShakeScreen(FloatArg(Field(d, "amount")), FloatArg(Field(d, "decay")));
    r.Record(r.currentKey, value);
    return A::Done;
}

// The keys that queue the item first, then change its pose.
using PoseChange = void (*)(Item& item, const GSValue& value);

// Turns a plain change function into a branch, so the functions below need no logging, queueing or
// recording of their own. If the change throws on bad data, the item has been queued already but
// nothing is recorded.
template <PoseChange kChange>
A Pose(R& r, const GSValue& value)
{
    r.Log(std::string(r.currentKey) + " " + Describe(value));
    if (r.item->maze != nullptr)
        r.item->maze->NeedsUpdate(*r.item);
    kChange(*r.item, value);
    r.Record(r.currentKey, value);
    return A::Done;
}

void SpeedMultiplier(Item& item, const GSValue& v) { item.targetSpeedMultiplier = FloatArg(v); }
void Height(Item& item, const GSValue& v) { item.position.SetHeight(FloatArg(v)); }
void HeightSpeed(Item& item, const GSValue& v) { item.position.SetHeightSpeed(FloatArg(v)); }
void Gravity(Item& item, const GSValue& v) { item.position.gravity = FloatArg(v); }
// The same Scale call as in ScaleOverTime with a time of 0. This one leaves a carried item alone.
void SetScale(Item& item, const GSValue& v) { item.position.Scale(FloatArg(v), 0); }
void ScaleOverTime(Item& item, const GSValue& v)
{
    const GSDict& d = DictArg(v, "scale");
    item.position.Scale(FloatArg(Field(d, "scale")), FloatArg(Field(d, "time")));
    if (Alive(item.carrying))
    {
        const float s = FloatArg(Field(d, "scale"));
        // The carried item follows only a strong shrinking: at 0.3 it goes to 0.3 as well, while
        // at 0.5 or 2 it goes to its full size of 1. So it does not grow with its carrier, and it
        // comes back when the carrier does.
        item.carrying->position.Scale(s < 0.5f ? s : 1.0f, FloatArg(Field(d, "time")));
    }
}
void Rotate(Item& item, const GSValue& v)
{
    const GSDict& d = DictArg(v, "rotate");
    item.position.Rotate(FloatArg(Field(d, "rotation")), FloatArg(Field(d, "time")));
}
void Shadow(Item& item, const GSValue& v)
{
    // Null is a valid value here and is passed on as no shadow name. Without this test TextArg
    // would reject it as malformed.
    if (v.IsNull())
        return item.position.SetShadow(nullptr);
    item.position.SetShadow(&TextArg(v, "shadow"));
}
void Pivot(Item& item, const GSValue& v)
{
    const GSDict& d = DictArg(v, "pivot");
    item.position.SetPivot(Vector2f(FloatArg(Field(d, "x")), FloatArg(Field(d, "y"))));
}
void RotationPivotOffset(Item& item, const GSValue& v) { item.position.rotationPivotOffset = FloatArg(v); }
void Tint(Item& item, const GSValue& v)
{
    const GSDict& d = DictArg(v, "color");
    // The same colour goes to each of the item's sprites, and all four channels are required,
    // alpha included. They are read inside the loop, so an item without sprites has none of them
    // looked up.
    for (MazeObjectPtr& sprite : item.sprites)
        sprite->SetColor(ColorRGBAf(FloatArg(Field(d, "r")), FloatArg(Field(d, "g")), FloatArg(Field(d, "b")),
                                    FloatArg(Field(d, "a"))));
}
} // namespace

namespace Vocabulary
{
void AddLifeActions(Table& table)
{
    table.insert(table.end(), {{"destroy", &Destroy},
                               {"explode", &Explode},
                               {"destroyOther", &DestroyOther},
                               {"spawn", &SpawnItem<SpawnKind::Spawn>},
                               {"spawnNoCollide", &SpawnItem<SpawnKind::NoCollide>},
                               {"placeAtOther", &SpawnItem<SpawnKind::PlaceAtOther>},
                               {"spawnAtOther", &SpawnItem<SpawnKind::SpawnAtOther>},
                               {"carryOther", &CarryOther},
                               {"drop", &Drop},
                               {"leaveCarrier", &LeaveCarrier},
                               {"teleport", &Teleport}});
}

// Each Pose entry names its change function as a template argument, which makes a separate branch
// for each key. A new pose key needs only a change function above and a line here.
void AddShapeActions(Table& table)
{
    table.insert(table.end(), {{"destroyCarried", &CarriedGoes<false>},
                               {"explodeCarried", &CarriedGoes<true>},
                               {"explosion", &Explosion},
                               {"shake", &Shake},
                               {"speedMultiplier", &Pose<&SpeedMultiplier>},
                               {"height", &Pose<&Height>},
                               {"heightSpeed", &Pose<&HeightSpeed>},
                               {"gravity", &Pose<&Gravity>},
                               {"setScale", &Pose<&SetScale>},
                               {"scale", &Pose<&ScaleOverTime>},
                               {"rotate", &Pose<&Rotate>},
                               {"shadow", &Pose<&Shadow>},
                               {"pivot", &Pose<&Pivot>},
                               {"rotationPivotOffset", &Pose<&RotationPivotOffset>},
                               {"color", &Pose<&Tint>}});
}
} // namespace Vocabulary
} // namespace Corlith
