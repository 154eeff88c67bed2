/*
 * Runs two kinds of bonus creature from creation to payout. Create copies the caller's Setup to
 * the heap, Start builds the visuals from the data entry, Update moves or times the creature, and
 * KillForMoney turns it into coins. The helpers throw MissingKey for an unusable entry, and the
 * creature methods catch and log it. The roster holds plain pointers, so a creature that crosses
 * the maze, finishes, is killed or is destroyed takes itself out through Leave.
 */
#include "Game/Corlith/Maze/Effects/BonusCreatures.h"

#include <algorithm>

#include "Game/Corlith/Maze/Effects/Explosion.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Useful.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/RenderingApi.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
// Stands for a key that is absent or whose value has the wrong type; the log line does not tell
// the two apart.
struct MissingKey
{
    std::string key;
};

const GSValue& Need(const GSDict& d, std::string_view key)
{
    const GSValue* value = d.Find(key);
    if (value == nullptr)
        throw MissingKey{std::string(key)};
    return *value;
}

const std::string& NeedText(const GSDict& d, std::string_view key)
{
    const GSValue& value = Need(d, key);
    if (!value.IsString())
        throw MissingKey{std::string(key)};
    return value.AsString();
}

// Accepts a plain name or a list whose first element is the name, and skips anything else, so the
// result may be shorter than the data: "a", ["b", 3], 7 gives a and b.
std::vector<std::string> Frames(const GSDict& d, std::string_view key)
{
    const GSValue& value = Need(d, key);
    if (!value.IsList())
        throw MissingKey{std::string(key)};
    std::vector<std::string> frames;
    for (const GSValue& frame : *value.AsList().list)
        if (frame.IsString())
            frames.push_back(frame.AsString());
        else if (frame.IsList() && !frame.AsList().list->empty() && frame.AsList().list->front().IsString())
            frames.push_back(frame.AsList().list->front().AsString());
    return frames;
}

Vector2f Offset(const GSDict& d)
{
    const GSValue& offset = Need(d, "spriteOffset");
    if (!offset.IsDict())
        throw MissingKey{"spriteOffset"};
    return Vector2f(Useful::ObjectToFloat(Need(*offset.AsDict().dict, "x")), Useful::ObjectToFloat(Need(*offset.AsDict().dict, "y")));
}

// Explosions are optional: an absent key means none and is not logged. A value that is not a
// dictionary still explodes, with null passed as its data.
void Explode(const GSDict& d, std::string_view key, const ZE::Vector3& at, Maze* maze)
{
    const GSValue* data = d.Find(key);
    if (data == nullptr || maze == nullptr)
        return;
    Explosion::MakeAnExplosion(Vector2f(at.x, at.y), data->IsDict() ? data->AsDict().dict : nullptr, *maze);
}

// Off the roster for good: the creature forgets it too, since the roster may go before the creature's
// own destruction does (a dying creature outlives the build screen that listed it).
template <class T, class Setup>
void Leave(std::vector<T*>& list, T* creature, Setup& setup)
{
    // Erasing a pointer that is not in the list does nothing.
    std::erase(list, creature);
    setup.roster = nullptr;
}

// Tolerates a null renderer, so callers can pass the shadow or the animation's renderer without
// checking first.
void Tint(ZE::SpriteRenderer* renderer, float alpha)
{
    if (renderer != nullptr && ZE::Object::op_Implicit(renderer))
        renderer->set_color(ZE::Color(1, 1, 1, alpha));
}

void LogMissing(const char* who, const MissingKey& missing)
{
    ZANTH_LOG_ERROR("A %s's catalogue entry lacks a usable '%s'.", who, missing.key.c_str());
}
} // namespace

// All three counts are drawn before the first coin is spawned, so a missing key throws with
// nothing paid or shown. One ten, two fives and three ones spawn six fragments and return 23.
int32_t PayCoins(const GSDict& data, const ZE::Vector3& at, Maze* maze)
{
    const int32_t tens = ZE::Random::Range(Useful::ObjectToInt(Need(data, "minTens")), Useful::ObjectToInt(Need(data, "maxTens")));
    const int32_t fives = ZE::Random::Range(Useful::ObjectToInt(Need(data, "minFives")), Useful::ObjectToInt(Need(data, "maxFives")));
    const int32_t ones = ZE::Random::Range(Useful::ObjectToInt(Need(data, "minOnes")), Useful::ObjectToInt(Need(data, "maxOnes")));
    const ZE::Vector3 coinAt(at.x, at.y, at.z - 26);
    const std::pair<int32_t, const char*> pieces[] = {{tens, "CoinTen"}, {fives, "CoinFive"}, {ones, "CoinOne"}};
    for (const auto& [count, sprite] : pieces)
    {
        const std::vector<std::string> names = {sprite};
        for (int32_t i = 0; i < count; ++i)
            Fragment::Spawn(coinAt, maze, &names, 0.09f, 1.0f);
    }
    return 10 * tens + 5 * fives + ones;
}

// ---- fliers

BonusFlier* BonusFlier::Create(const Setup& values)
{
    ZE::GameObject* gameObject = ZE::GameObject::New("BonusFlier");
    BonusFlier* flier = gameObject->AddComponent<BonusFlier>();
    // The creature's own copy, freed in OnDestroy; the caller's Setup need not outlive this call.
    // The maze and roster inside it are still only borrowed.
    flier->setup = new Setup(values);
    flier->radius = 1.0f;
    flier->fadeSpeed = 0.05f;
    flier->speed = 2.0f;
    flier->gravity = 0.005f;
    flier->fallSpeed = 0;
    flier->alpha = 0;
    flier->fading = false;
    flier->shadow = nullptr;
    flier->falling = false;
    flier->spriteAnimation = nullptr;
    return flier;
}

// Frames and offset are read before any component is added, so an entry lacking them leaves the
// object without visuals. Update copes with that: the flier still crosses the maze unseen and is
// then destroyed.
void BonusFlier::Start()
{
    if (setup == nullptr || !setup->data || setup->maze == nullptr)
        return;
    try
    {
        const GSDict& d = *setup->data;
        const std::vector<std::string> frames = Frames(d, "flyFrames");
        const Vector2f offset = Offset(d);
        get_gameObject()->AddComponent<ZE::SpriteRenderer>();
        spriteAnimation = get_gameObject()->AddComponent<SpriteAnimation>();
        spriteAnimation->SetAnimation(frames, false);
        // Starts invisible; Update fades it in.
        Tint(spriteAnimation->spriteRenderer, 0);
        Tile* row = setup->maze->TileAt(0, setup->yCoord);
        Tile* origin = setup->maze->TileAt(0, 0);
        const float rowY = row ? row->WorldPosition().y : 0.0f;
        const float originZ = origin ? origin->WorldPosition().z : 0.0f;
        // Begins left of the maze and one unit above its row, with missing tiles counting as 0.
        // For a row at y 3 and an offset of (0, 0.5) the flier starts at (-2, 4.5) and its shadow
        // at y 3.5.
        const ZE::Vector3 at(offset.x - 2, offset.y + rowY + 1, originZ - 30);
        get_transform()->set_position(at);
        // The shadow is an object of its own, not a child, so Update has to move it and destroy it
        // separately.
        ZE::GameObject* shadowObject = ZE::GameObject::New("BonusFlierShadow");
        shadow = shadowObject->AddComponent<ZE::SpriteRenderer>();
        shadow->set_sprite(SpriteStore::GetSprite(NeedText(d, "shadowSprite").c_str()));
        shadowObject->get_transform()->set_position(ZE::Vector3(at.x, at.y - 1, at.z));
        Tint(shadow, 0);
    }
    catch (const MissingKey& missing)
    {
        LogMissing("bonus flier", missing);
    }
}

void BonusFlier::Update()
{
    if (setup == nullptr || setup->maze == nullptr)
        return;
    const float dt = ZE::Time::get_deltaTime();
    ZE::Transform* transform = get_transform();
    transform->Translate(ZE::Vector3(speed * dt, 0, 0), ZE::kSpaceSelf);
    const bool hasShadow = shadow != nullptr && ZE::Object::op_Implicit(shadow);
    if (hasShadow)
        shadow->get_transform()->Translate(ZE::Vector3(speed * dt, 0, 0), ZE::kSpaceSelf);
    Tile* last = setup->maze->TileAt(setup->maze->gridWidth - 1, 0);
    const float lastX = last ? last->WorldPosition().x : 0.0f;
    // This stays true on later frames, but Leave clears the roster pointer, so the flier is taken
    // out once.
    if (!falling && transform->get_position().x > lastX + 1)
    {
        if (setup->roster)
            Leave(setup->roster->fliers, this, *setup);
        fading = true;
    }
    if (falling)
    {
        // Fall speed builds up frame by frame: with a gravity of 0.005 the first three frames drop
        // 0.005, 0.01 and 0.015. The sideways flight above goes on during the fall.
        fallSpeed += gravity;
        transform->Translate(ZE::Vector3(0, -fallSpeed, 0), ZE::kSpaceSelf);
        if (transform->get_position().y < -1)
            fading = true;
    }
    ZE::SpriteRenderer* renderer = spriteAnimation ? spriteAnimation->spriteRenderer : nullptr;
    if (!fading && alpha < 1)
    {
        alpha = std::min(1.0f, alpha + fadeSpeed);
        Tint(renderer, alpha);
        // The cube keeps the shadow fainter than the flier until both are opaque: at alpha 0.5 it
        // is 0.125.
        if (hasShadow)
            Tint(shadow, alpha * alpha * alpha);
    }
    if (fading)
    {
        alpha -= fadeSpeed;
        if (alpha < 0)
        {
            // The shadow goes first, because nothing else here would remove it once the flier is
            // gone.
            if (hasShadow)
                ZE::Object::Destroy(shadow->get_gameObject());
            ZE::Object::Destroy(get_gameObject());
            return;
        }
        Tint(renderer, alpha);
        // KillForMoney has hidden the shadow of a falling flier; tinting it here would bring it
        // back.
        if (!falling && hasShadow)
            Tint(shadow, alpha * alpha * alpha);
    }
}

// The order matters when a key is missing. The flier leaves the roster before coins are paid, and
// `paid` is set before the death frames are read, so a lack of those still returns the money.
// `falling` comes last: after any failure the flier keeps flying instead of dropping.
int32_t BonusFlier::KillForMoney()
{
    if (setup == nullptr || !setup->data)
        return 0;
    Tint(shadow, 0);
    int32_t paid = 0;
    try
    {
        const GSDict& d = *setup->data;
        GetIMazeHost().PlaySound(NeedText(d, "killSound"));
        if (setup->roster)
            Leave(setup->roster->fliers, this, *setup);
        paid = PayCoins(d, get_transform()->get_position(), setup->maze);
        if (spriteAnimation != nullptr)
            spriteAnimation->SetAnimation(Frames(d, "deathFrames"), false);
        falling = true;
    }
    catch (const MissingKey& missing)
    {
        LogMissing("bonus flier", missing);
    }
    return paid;
}

// Covers destruction by any other route, which would otherwise leave a dangling pointer in the
// roster. If the flier has already left, the roster pointer is null and this is skipped.
void BonusFlier::OnDestroy()
{
    if (setup && setup->roster)
        Leave(setup->roster->fliers, this, *setup);
    delete setup;
    setup = nullptr;
}

// ---- undergrounders

BonusUndergrounder* BonusUndergrounder::Create(const Setup& values)
{
    ZE::GameObject* gameObject = ZE::GameObject::New("BonusUndergrounder");
    BonusUndergrounder* creature = gameObject->AddComponent<BonusUndergrounder>();
    // The copy also carries the creature's running state: the single-frame timer and the finished
    // flag.
    creature->setup = new Setup(values);
    creature->spriteAnimation = nullptr;
    return creature;
}

void BonusUndergrounder::Start()
{
    if (setup == nullptr || !setup->data || setup->tile == nullptr)
        return;
    try
    {
        const GSDict& d = *setup->data;
        GetIMazeHost().PlaySound(NeedText(d, "appearSound"));
        const std::vector<std::string> frames = Frames(d, "animateOnce");
        const Vector2f offset = Offset(d);
        get_gameObject()->AddComponent<ZE::SpriteRenderer>();
        spriteAnimation = get_gameObject()->AddComponent<SpriteAnimation>();
        spriteAnimation->SetAnimation(frames, false);
        // A one-frame animation never shows its last frame anew: it ends after that frame instead.
        setup->singleFrame = frames.size() <= 1;
        if (!setup->singleFrame)
            spriteAnimation->SetCallbackForFrame(MakeCallback(this, "AnimationFinished"), int32_t(frames.size()) - 1);
        const Vector3f tileAt = setup->tile->WorldPosition();
        const ZE::Vector3 at(tileAt.x + offset.x, tileAt.y + offset.y, tileAt.z - 20);
        get_transform()->set_position(at);
        Explode(d, "appearExplosion", at, setup->tile->maze);
    }
    catch (const MissingKey& missing)
    {
        LogMissing("bonus undergrounder", missing);
    }
}

// Does work only for a single-frame animation, where no callback was set; longer ones end through
// the callback.
void BonusUndergrounder::Update()
{
    if (setup == nullptr || !setup->singleFrame || setup->finished || spriteAnimation == nullptr)
        return;
    setup->singleFrameTime += ZE::Time::get_deltaTime();
    // Without a usable rate 10 frames a second is assumed, so the frame shows for 0.1 seconds.
    const float fps = spriteAnimation->framesPerSecond > 0 ? spriteAnimation->framesPerSecond : 10.0f;
    if (setup->singleFrameTime >= 1.0f / fps)
        AnimationFinished();
}

// Reached from the animation callback or from Update. The finished flag lets it run once, and not
// at all after a kill.
void BonusUndergrounder::AnimationFinished()
{
    if (setup == nullptr || setup->finished)
        return;
    setup->finished = true;
    if (setup->data)
    {
        if (const GSValue* sound = setup->data->Find("disappearSound"); sound != nullptr && sound->IsString())
            GetIMazeHost().PlaySound(sound->AsString());
        else
            LogMissing("bonus undergrounder", MissingKey{"disappearSound"});
    }
    if (setup->roster)
        Leave(setup->roster->undergrounders, this, *setup);
    if (setup->data && setup->tile)
        Explode(*setup->data, "disappearExplosion", get_transform()->get_position(), setup->tile->maze);
    ZE::Object::Destroy(get_gameObject());
}

// Returns 0 once finished, so a creature is paid for at most once. Unlike the flier, it is
// destroyed even if the entry proves unusable; money counted before the failure is still returned.
int32_t BonusUndergrounder::KillForMoney()
{
    if (setup == nullptr || !setup->data || setup->finished)
        return 0;
    int32_t paid = 0;
    try
    {
        const GSDict& d = *setup->data;
        GetIMazeHost().PlaySound(NeedText(d, "killSound"));
        if (setup->roster)
            Leave(setup->roster->undergrounders, this, *setup);
        Maze* maze = setup->tile ? setup->tile->maze : nullptr;
        paid = PayCoins(d, get_transform()->get_position(), maze);
        Explode(d, "deathExplosion", get_transform()->get_position(), maze);
    }
    catch (const MissingKey& missing)
    {
        LogMissing("bonus undergrounder", missing);
    }
    // Set before Destroy so that a late callback or a second tap finds the creature finished and
    // does nothing.
    setup->finished = true;
    ZE::Object::Destroy(get_gameObject());
    return paid;
}

// Setup is deleted only here, so the other methods can rely on it until destruction and check for
// null afterwards.
void BonusUndergrounder::OnDestroy()
{
    if (setup && setup->roster)
        Leave(setup->roster->undergrounders, this, *setup);
    delete setup;
    setup = nullptr;
}

ZANTH_REGISTER(BonusFlier)
{
    c.Name("Corlith", "BonusFlier").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(radius);
    ZANTH_PRIVATE_FIELD(fadeSpeed);
    ZANTH_PRIVATE_FIELD(speed);
    ZANTH_PRIVATE_FIELD(gravity);
    ZANTH_PRIVATE_FIELD(fallSpeed);
    ZANTH_PRIVATE_FIELD(alpha);
    ZANTH_PRIVATE_FIELD(fading);
    ZANTH_PRIVATE_FIELD(shadow);
    ZANTH_PRIVATE_FIELD(falling);
    ZANTH_PRIVATE_FIELD(spriteAnimation);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(KillForMoney);
    ZANTH_METHOD(OnDestroy);
}

ZANTH_REGISTER(BonusUndergrounder)
{
    c.Name("Corlith", "BonusUndergrounder").Parent<ZE::ScriptBehaviour>();
    ZANTH_PRIVATE_FIELD(spriteAnimation);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    // Start hands this method's name to MakeCallback as a string, so a rename has to change both.
    ZANTH_METHOD(AnimationFinished);
    ZANTH_METHOD(KillForMoney);
    ZANTH_METHOD(OnDestroy);
}

void RegisterBonusClasses(Script::Image* image)
{
    Script::RegisterClass<BonusFlier>(image);
    Script::RegisterClass<BonusUndergrounder>(image);
}
} // namespace Corlith
