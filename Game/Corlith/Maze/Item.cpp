/*
 * Turns an item's catalogue data into a live thing in the maze and steps it each frame. Init takes
 * the data, enters the first state and registers the item; SetState swaps stateData and rebuilds
 * shape, facing, sprites and inputs from it, and the animation code looks up its frames there by
 * name. CustomUpdate then moves and fades the item and triggers its next actions until it may
 * leave the maze's update list. Arrivals and next actions can change the state or destroy the
 * item, so SetState and CustomUpdate test destroyed after them. The maze pointer must be set
 * before Init.
 */
#include "Game/Corlith/Maze/Item.h"

#include <algorithm>
#include <cmath>

#include "Game/Corlith/Maze/Doodle.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/TextLabel.h"
#include "Game/Corlith/Services/Useful.h"
#include "Foundation/Logging/LogAssert.h"

// Item data, states, animation, appearing, fading and sparkles; the per-frame step. Movement is in
// ItemMovement.cpp, encounters, carrying and removal in ItemEncounters.cpp.

namespace Corlith
{
namespace
{
const GSValue* FindIn(const DictPtr& dict, std::string_view key) { return dict ? dict->Find(key) : nullptr; }

const GSList* ListIn(const DictPtr& dict, std::string_view key)
{
    const GSValue* value = FindIn(dict, key);
    return value != nullptr && value->IsList() ? value->AsList().list.get() : nullptr;
}

DictPtr DictIn(const DictPtr& dict, std::string_view key)
{
    const GSValue* value = FindIn(dict, key);
    return value != nullptr && value->IsDict() ? value->AsDict().dict : nullptr;
}

bool ReadPoint(const GSValue& value, Vector2f& point)
{
    if (!value.IsDict())
        return false;
    const GSDict& dict = *value.AsDict().dict;
    const GSValue* x = dict.Find("x");
    const GSValue* y = dict.Find("y");
    point = Vector2f(x ? Useful::ObjectToFloat(*x) : 0.0f, y ? Useful::ObjectToFloat(*y) : 0.0f);
    return true;
}

bool ListHasString(const GSList* list, std::string_view name)
{
    if (list != nullptr)
        for (const GSValue& entry : *list)
            if (entry.IsString() && entry.AsString() == name)
                return true;
    return false;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // pattern is not replaced again without end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A state's own action lists and its type's base lists.
struct ActionLists
{
    DictPtr own, base;
    bool Has(std::string_view kind) const { return (own && own->Contains(kind)) || (base && base->Contains(kind)); }
};
} // namespace

Item::Item()
    : m_root(GetIMazeView().NewObject(nullptr))
{
    position.item = this;
}

// Defined here, where TextLabel and Doodle are complete types: the header only declares them, and
// their unique_ptrs need the full type to delete.
Item::~Item() = default;

const GSValue* Item::StateValue(std::string_view key) const { return FindIn(stateData, key); }

// Gives null for no live carried item and for one whose type is in this item's ignoreCarried list.
// Attributes, animations and sprite offsets all ask here, so that list switches off the three
// together.
Item* Item::InfluencingCarried() const
{
    if (!Alive(carrying))
        return nullptr;
    return ListHasString(ListIn(data, "ignoreCarried"), carrying->type) ? nullptr : carrying;
}

bool Item::HasActionsOfType(std::string_view actionType) const
{
    // The merged lists hold a type when the state's or the base lists do; asked every frame, so
    // without merging.
    const DictPtr own = DictIn(stateData, "actions");
    const DictPtr base = DictIn(data, "baseActions");
    return (own && own->Contains(actionType)) || (base && base->Contains(actionType));
}

void Item::Init() { Init(Data::GetItemData(type)); }

void Item::Init(DictPtr resolvedData)
{
    position.maze = maze;
    position.item = this;
    if (tile != nullptr)
    {
        const Vector3f at = tile->WorldPosition();
        position.SetPosition(Vector2f(at.x, at.y));
    }
    // Held at height 20 without gravity until Appear or its delayed step brings the item down.
    position.SetHeight(20);
    position.gravity = 0;
    halfwayLastTwoMoves = position.Position();
    maze->ItemMoved();
    speed = defaultSpeed;

    data = std::move(resolvedData);
    // These flags go by the presence of the key: isWall with the value false still makes a wall.
    // The facingRight and flipVertical keys of a state work the same way.
    m_isWall = data && data->Contains("isWall");
    // Done before SetState, since CreateStateSprites compares the type with a name.
    if (const GSValue* key = FindIn(data, "key"); key != nullptr && key->IsString())
        type = key->AsString();
    isFloortile = data && data->Contains("floortile");
    sparkle = data && data->Contains("sparkle");
    spawnedItemsInheritUserText = data && data->Contains("spawnsInheritUserText");
    indestructibleWhenBuilding = data && data->Contains("indestructibleWhenBuilding");

    IMazeHost& host = GetIMazeHost();
    const GSValue* initial = FindIn(data, "initialState");
    // In build mode buildState wins; failing that, noCoinsState is taken when the solve screen is
    // up and solving goes without coins and prizes; otherwise initialState stands. If the choice
    // is not a string, no state is entered here and no sprites are made.
    if (const GSValue* buildState = FindIn(data, "buildState"); buildState != nullptr && host.BuildModeRunning())
        initial = buildState;
    else if (const GSValue* noCoins = FindIn(data, "noCoinsState");
             noCoins != nullptr && host.SolveScreenAlive() && host.SolveWithoutCoinsAndPrizes())
        initial = noCoins;
    if (initial != nullptr && initial->IsString())
        SetState(initial->AsString());

    const GSValue* scaleValue = FindIn(data, "scale");
    scale = scaleValue != nullptr ? Useful::ObjectToFloat(*scaleValue) : 1.0f;

    Appear();
    maze->AddItem(*this);
    if (tile != nullptr)
        tile->items.push_back(this);
    maze->ItemReachedTile(*this);
}

void Item::SetState(const std::string& newState)
{
    if (destroyed)
        return;
    DictPtr states = DictIn(data, "states");
    DictPtr entry = DictIn(states, newState);
    // An unknown name changes nothing: the item stays in its old state with its sprites and
    // inputs.
    if (!entry)
        return;
    state = newState;
    stateData = entry;
    ApplyStateShape();

    seeingEnabled = false;
    // The lists of the state entered here: the arrival below may enter another.
    const ActionLists lists{DictIn(stateData, "actions"), DictIn(data, "baseActions")};
    const bool sees = lists.Has("seeLeft") || lists.Has("seeRight") || lists.Has("seeUp") || lists.Has("seeDown");
    if (sees && !forceSeeingDisabled)
    {
        seeingEnabled = true;
        maze->ItemReachedTile(*this);
        if (destroyed)
            return;
    }
    // After the seeing test: its arrival tests the neighbours by the state being left.
    neighbourEnabled = lists.Has("neighbour");

    // Old sprites go first because CreateStateSprites appends. Facing is reset before it runs, as
    // the depth of the sub-sprites depends on isFacingRight.
    sprites.clear();
    ResetStateFacing();
    CreateStateSprites();
    StartStateInputs();

    // ratioToNewTile is -1 at rest and runs from 0 to 1 during a move. If the state is entered
    // halfway, at 0.5, its next actions wait for CustomUpdate to call them on arrival.
    if (ratioToNewTile <= 0 && lists.Has("next"))
    {
        DoNextActions();
        if (destroyed)
            return;
    }
    maze->NeedsUpdate(*this);
}

void Item::ApplyStateShape()
{
    const GSValue* size = StateValue("size");
    // The data gives the full size and the item keeps half: 0.8 becomes 0.4. Without a size it
    // falls back to 0, so no value of the last state lingers.
    collisionSize = size != nullptr ? Useful::ObjectToFloat(*size) / 2 : 0.0f;
    if (maze != nullptr)
        maze->ItemMoved();
    const GSValue* zBonus = StateValue("zBonus");
    position.SetZBonus(zBonus != nullptr ? Useful::ObjectToFloat(*zBonus) : 0.0f);
    const GSValue* shadowName = StateValue("shadow");
    position.SetShadow(shadowName != nullptr && shadowName->IsString() ? &shadowName->AsString() : nullptr);
    if (const GSValue* pivot = StateValue("pivot"))
    {
        Vector2f point;
        // A pivot is one point, or a list with a point per sub-sprite. The first entry places the
        // whole item here; SetFramesForSubSprite uses the others.
        if (ReadPoint(*pivot, point) || (pivot->IsList() && !pivot->AsList().list->empty() &&
                                         ReadPoint(pivot->AsList().list->front(), point)))
            position.SetPivot(point);
    }
}

void Item::ResetStateFacing()
{
    // A carried item keeps its facing, because its carrier turns it along, as just below.
    if (isFacingRight && !Alive(carriedBy))
    {
        isFacingRight = false;
        position.FlipHorizontal(false);
        position.DoAnActualUpdate();
        if (Alive(carrying))
        {
            carrying->isFacingRight = false;
            carrying->position.FlipHorizontal(false);
            carrying->position.DoAnActualUpdate();
        }
    }
    if (StateValue("facingRight") != nullptr)
        SetFacing(true);
    position.FlipVertical(StateValue("flipVertical") != nullptr);
}

void Item::CreateStateSprites()
{
    const GSList* idle = ListIn(DictIn(stateData, "animations"), "idle");
    // The idle animation fixes the number of sub-sprites for the whole state. A flat list of names
    // is the frames of one sprite; a list of lists gives one sprite each, so [[a, b], [c]] makes
    // two. A missing or empty idle animation still makes one.
    const std::size_t subSprites = idle == nullptr || idle->empty() || idle->front().IsString() ? 1 : idle->size();
    for (std::size_t i = 0; i < subSprites; ++i)
    {
        MazeObjectPtr sprite = GetIMazeView().NewObject(m_root.get());
        // Several sub-sprites are layered by index, and the order turns round with the facing: the
        // third lies at 2 facing right and at -2 facing left.
        if (subSprites == 1)
            sprite->SetLocalPosition(Vector3f::zero);
        else if (i == 1 && type == "hero")
            sprite->SetLocalPosition(Vector3f(0, -0.02f, -1));
        else
            sprite->SetLocalPosition(Vector3f(0, 0, isFacingRight ? float(i) : -float(i)));
        sprite->SetScale(Vector3f::one);
        sprites.push_back(std::move(sprite));
    }
    hasSpriteList = true;
    SetAnimation("idle", false, true);
}

void Item::StartStateInputs()
{
    textLabel.reset();
    if (DictPtr labelData = DictIn(stateData, "textLabel"))
    {
        const GSValue* index = labelData->Find("index");
        const int32_t i = index != nullptr ? Useful::ObjectToInt(*index) : 0;
        // An index outside the user's texts makes no label at all, whereas a doodle is still made
        // below, only without a texture from the inputs.
        if (userTextInputs && i >= 0 && std::size_t(i) < userTextInputs->size())
        {
            textLabel = std::make_unique<TextLabel>();
            textLabel->item = this;
            textLabel->textData = labelData;
            textLabel->text = (*userTextInputs)[std::size_t(i)];
            textLabel->Start();
        }
    }
    doodle.reset();
    if (DictPtr doodleData = DictIn(stateData, "doodle"))
    {
        doodle = std::make_unique<Doodle>();
        doodle->item = this;
        doodle->doodleData = doodleData;
        const GSValue* index = doodleData->Find("index");
        const int32_t i = index != nullptr ? Useful::ObjectToInt(*index) : 0;
        if (userDoodleInputs && i >= 0 && std::size_t(i) < userDoodleInputs->size())
            doodle->doodleTexture = (*userDoodleInputs)[std::size_t(i)];
        doodle->Start();
    }
}

std::vector<std::string> Item::GetAttributes() const
{
    std::vector<std::string> names;
    auto append = [&names](const GSList* list) {
        if (list != nullptr)
            for (const GSValue& entry : *list)
                if (entry.IsString())
                    names.push_back(entry.AsString());
    };
    append(ListIn(stateData, "attributes"));
    append(ListIn(data, "baseAttributes"));
    if (const Item* carried = InfluencingCarried())
    {
        append(ListIn(carried->stateData, "carrierAttributes"));
        if (const GSList* loses = ListIn(carried->stateData, "carrierLosesAttributes"))
            for (const GSValue& entry : *loses)
                if (entry.IsString())
                    if (auto at = std::find(names.begin(), names.end(), entry.AsString()); at != names.end())
                        names.erase(at);
    }
    return names;
}

bool Item::HasAttribute(const std::string& name) const
{
    const std::vector<std::string> names = GetAttributes();
    return std::find(names.begin(), names.end(), name) != names.end();
}

void Item::SetAnimation(const std::string& requested, bool oneShot, bool startAtRandomFrame)
{
    std::string name = requested;
    // What is carried can rename the animation: with a carrierAnimations entry from walk to haul,
    // asking for walk plays haul.
    if (const Item* carried = InfluencingCarried())
        if (const GSValue* instead = FindIn(DictIn(carried->stateData, "carrierAnimations"), name);
            instead != nullptr && instead->IsString())
            name = instead->AsString();
    const GSList* animation = ListIn(DictIn(stateData, "animations"), name);
    if (animation == nullptr)
        return;
    currentAnimation = name;
    if (animation->empty() || animation->front().IsString())
    {
        SetFramesForSubSprite(0, *animation, oneShot, startAtRandomFrame);
        return;
    }
    std::size_t subSprite = 0;
    for (const GSValue& element : *animation)
    {
        if (!element.IsList())
            continue;
        // CreateStateSprites made as many sprites as idle has lists; extra lists here are logged
        // and dropped.
        if (subSprite >= sprites.size())
        {
            ZANTH_LOG_ERROR_ONCE("Animation '%s' of '%s' has more sub-sprites than its idle animation.", name.c_str(),
                                 type.c_str());
            return;
        }
        SetFramesForSubSprite(subSprite++, *element.AsList().list, oneShot, startAtRandomFrame);
    }
}

void Item::SetFramesForSubSprite(std::size_t i, const GSList& frames, bool oneShot, bool startAtRandomFrame)
{
    if (i >= sprites.size())
        return;
    std::vector<std::string> names;
    for (const GSValue& frame : frames)
    {
        if (!frame.IsString())
            continue;
        std::string name = frame.AsString();
        // Placeholders count from 1: with the replacements Red and Blue, door[2] becomes doorBlue.
        for (std::size_t n = 0; n < animationFrameReplacements.size(); ++n)
            ReplaceAll(name, "[" + std::to_string(n + 1) + "]", animationFrameReplacements[n]);
        names.push_back(std::move(name));
    }
    // The last frame is doubled and the callback below sits on the copy, so the real last frame
    // gets its time before idle returns. Three frames become four, with the callback at index 3.
    if (oneShot && !names.empty())
        names.push_back(names.back());
    MazeObject& sprite = *sprites[i];
    sprite.SetAnimation(names, startAtRandomFrame);
    // Only the first sub-sprite calls back, so IdleAnimation runs once for the item and not once
    // per sprite.
    if (i == 0 && oneShot && !names.empty())
        sprite.SetCallbackForFrame([this] { IdleAnimation(); }, int32_t(names.size()) - 1);
    // This replaces the depth CreateStateSprites gave: a sub-sprite with its own pivot entry
    // stands at z -1.
    if (i != 0)
        if (const GSValue* pivot = StateValue("pivot"); pivot != nullptr && pivot->IsList())
        {
            Vector2f point;
            const GSList& points = *pivot->AsList().list;
            if (i < points.size() && ReadPoint(points[i], point))
                sprite.SetLocalPosition(Vector3f(point.x, point.y, -1));
        }
    if (const Item* carried = InfluencingCarried())
        if (const GSValue* offset = FindIn(carried->stateData, "carrierSpriteOffset"))
        {
            Vector2f point;
            if (ReadPoint(*offset, point))
                sprite.SetLocalPosition(Vector3f(point.x, point.y, sprite.localPosition.z));
        }
}

void Item::Appear()
{
    if (animateAppear)
    {
        if (FindIn(data, "appearExplosion") != nullptr)
            position.SetHeight(0);
        AppearAfterDelay();
    }
    else
    {
        position.SetHeight(0);
        position.gravity = 150;
        position.Scale(scale, 0);
        EnableWalkingAfterDelay();
    }
    maze->NeedsUpdate(*this);
}

void Item::AppearAfterDelay()
{
    maze->After(appearDelay, *this, [this] {
        IMazeHost& host = GetIMazeHost();
        position.gravity = 150;
        // The key alone brings the explosion; its settings are passed on only if it is a
        // dictionary, else null.
        if (const GSValue* explosion = FindIn(data, "appearExplosion"))
        {
            position.Scale(scale, 0);
            position.DoAnActualUpdate();
            host.PlaySound("appearBoom");
            host.ShakeScreen(0.02f, 1.1f);
            host.MakeExplosion(position.Position(), explosion->IsDict() ? explosion->AsDict().dict : nullptr, *maze);
        }
        else
        {
            host.PlaySound("appearWhoosh");
            if (FindIn(data, "noAppearSpin") == nullptr)
            {
                position.Rotate(1280, 0);
                position.Rotate(0, 0.4f);
            }
            position.Scale(scale, 0.4f);
            position.SetHeight(4);
        }
        SetAnimation("appear", true, false);
        if (tile != nullptr)
            tile->TriggerUpdateWallEdges();
        // Starts counting only now, so the delays add up: an appearDelay of 0.5 and an
        // enableWalkingDelay of 0.2 let the item walk after 0.7.
        EnableWalkingAfterDelay();
        maze->NeedsUpdate(*this);
    });
}

void Item::EnableWalkingAfterDelay()
{
    // A slide's timer lifts that slide's lock only: walking turned off since (by glue, a finish, a
    // bite) stays off, and a later slide of the run keeps its own lock.
    const uint32_t lock = m_slideLock;
    maze->After(enableWalkingDelay, *this, [this, lock] {
        // A captured lock of 0 means no slide was under way, and walking is enabled regardless. A
        // timer that took lock 3 does nothing once m_slideLock is 4 or 0.
        if (lock == 0 || lock == m_slideLock)
            SetWalkingEnabled(true);
    });
}

void Item::FadeOut()
{
    position.SetShadow(nullptr);
    // Alpha lost per second in CustomUpdate: from 1, the item is destroyed after about a third of
    // a second.
    fadeOutDelta = 3;
}

void Item::Update()
{
    if (textLabel)
        textLabel->Update();
    if (doodle)
        doodle->Update();
    // Paused, the sparkles already shown stand still: new ones would pile up on them.
    if (!sparkle || maze->Paused())
        return;
    if (sparkleCountdown < 0)
    {
        sparkleCountdown = GetIMazeHost().RandomRange(0.01f, 0.1f);
        SpawnSparkle();
    }
    else
        sparkleCountdown -= maze->DeltaTime();
}

void Item::SpawnSparkle()
{
    IMazeHost& host = GetIMazeHost();
    // Has no parent, so it stays where it was born when the item moves on.
    MazeObjectPtr spark = GetIMazeView().NewObject(nullptr);
    const float dx = host.RandomRange(-0.3f, 0.3f);
    const float dy = host.RandomRange(-0.4f, 0.3f);
    spark->SetPosition(m_root->position + Vector3f(dx, dy, -1));
    spark->SetAnimation({"sparkleFrame1", "sparkleFrame2", "sparkleFrame3", "sparkleFrame3"}, false);
    // Shared by the callback and the maze, which keeps the spark until the flag is set. The
    // callback sits on index 3, the repeat of the third frame, so that frame is seen first.
    auto done = std::make_shared<bool>(false);
    spark->SetCallbackForFrame([done] { *done = true; }, 3);
    maze->KeepUntilDone(std::move(spark), done);
}

void Item::CustomUpdate()
{
    IMazeHost& host = GetIMazeHost();
    const float dt = maze->DeltaTime();
    maze->ItemMoved();
    if (host.BuildModeRunning())
    {
        // While building only the position settles: no walking, fading or next actions. A false
        // result takes the item off the update list.
        if (!position.CustomUpdate())
            maze->DoesNotNeedUpdate(*this);
        return;
    }
    // A carried item makes no move of its own: it takes its carrier's place and height, reports a
    // move distance of 0 and skips the rest of the step.
    if (Alive(carriedBy))
    {
        const Vector2f at = carriedBy->position.Position() + carriedBy->GetCurrentCarryOffset();
        position.x = at.x;
        position.y = at.y;
        position.height = carriedBy->position.height;
        position.needsUpdate = true;
        position.CustomUpdate();
        halfLastMoveDistance = 0;
        halfwayLastTwoMoves = at;
        return;
    }
    // Eases by 0.1 a frame without overshoot: 0.95 on the way to 1 becomes 1, not 1.05.
    if (speedMultiplier < targetSpeedMultiplier)
        speedMultiplier = std::fmin(speedMultiplier + 0.1f, targetSpeedMultiplier);
    else if (speedMultiplier > targetSpeedMultiplier)
        speedMultiplier = std::fmax(speedMultiplier - 0.1f, targetSpeedMultiplier);

    if (ratioToNewTile >= 0 && tile != nullptr)
    {
        const Vector2f before = position.Position();
        // The share of the way covered: with dt 0.02, speed 3, multiplier 1 and distance 1 it
        // grows by 0.06 a frame, so from 0 the 17th frame passes 1.
        ratioToNewTile += dt * speed * speedMultiplier / distanceToNewTile;
        const Vector3f centre = tile->WorldPosition();
        const Vector2f now = Vector2f(centre.x, centre.y) * ratioToNewTile + oldPos * (1 - ratioToNewTile);
        position.SetPosition(now);
        const Vector2f moved = now - before;
        // Half the length and the midpoint describe a circle around the whole move: going from x 1
        // to x 1.2 gives 0.1 about 1.1.
        halfLastMoveDistance = std::sqrt(moved.x * moved.x + moved.y * moved.y) / 2;
        halfwayLastTwoMoves = (before + now) * 0.5f;
        if (ratioToNewTile > 1)
        {
            maze->ItemReachedTile(*this);
            // Set to rest before the next actions, so that a new move they begin is not wiped out.
            // A ratio still below 0 afterwards means the item stops here.
            ratioToNewTile = -1;
            if (!destroyed)
                DoNextActions();
            if (destroyed || tile == nullptr)
                return;
            if (ratioToNewTile < 0)
            {
                const Vector3f at = tile->WorldPosition();
                // The last step may overshoot, for instance to a ratio of 1.02, so a stopping item
                // is put on the exact centre.
                position.SetPosition(Vector2f(at.x, at.y));
                if (currentAnimation == "walk")
                    IdleAnimation();
                halfLastMoveDistance = 0;
                halfwayLastTwoMoves = position.Position();
            }
        }
    }
    if (std::fabs(offGridSpeedX) > 0.000001f || std::fabs(offGridSpeedY) > 0.000001f)
        position.Translate(Vector2f(dt * offGridSpeedX * speed, dt * offGridSpeedY * speed));
    if (fadeOutDelta > 0)
    {
        alpha -= fadeOutDelta * dt;
        if (alpha < 0)
        {
            DestroyItem();
            return;
        }
        for (MazeObjectPtr& sprite : sprites)
            sprite->SetColor(ColorRGBAf(1, 1, 1, alpha));
    }
    nextActionsCountdown -= dt;
    // At rest, next actions run when the countdown is used up; during a move it may go below 0,
    // and the arrival above triggers them instead.
    if (nextActionsCountdown < 0 && ratioToNewTile <= 0)
    {
        DoNextActions();
        if (destroyed)
            return;
    }
    // An item standing still stays listed if it has next actions, because their countdown runs
    // down only in this method.
    if (!position.needsUpdate && !HasActionsOfType("next"))
        maze->DoesNotNeedUpdate(*this);
    position.CustomUpdate();
}
} // namespace Corlith
