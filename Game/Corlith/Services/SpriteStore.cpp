/*
 * Fills two static name tables with sprites, answers lookups from them and plays lists of sprite
 * names as frame animations. The load methods create the tables, GetSprite reads them, and
 * UnloadAll drops both, after which lookups give null until something is loaded again. An
 * animation resolves its names once, in SetAnimation, so the sprites must be loaded before that
 * call. Its Update then works on the resolved array alone, and callbacks are attached after
 * SetAnimation, which replaces the slots.
 */
#include "Game/Corlith/Services/SpriteStore.h"

#include "Game/Corlith/Services/PlayerRecord.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/CollectionsRegistration.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

SpriteStore::Table* SpriteStore::sprites = nullptr;
SpriteStore::Table* SpriteStore::notPackedSprites = nullptr;

namespace
{
// Both tables are made together and dropped together. GetSprite relies on this: it tests only the
// first for null before it reads the second.
void CreateTables()
{
    if (SpriteStore::sprites == nullptr)
        SpriteStore::sprites = Script::New<SpriteStore::Table>();
    if (SpriteStore::notPackedSprites == nullptr)
        SpriteStore::notPackedSprites = Script::New<SpriteStore::Table>();
}

System::String* S(const char* text) { return Script::NewString(text); }

// The alternate name fragments and the base each stands in for, in the order they are tried.
struct Substitution
{
    const char* fragment;
    const char* base;
};
// No base contains a fragment, so each replacement brings the name closer to one without
// alternates and the recursion in GetSprite ends.
constexpr Substitution kSubstitutions[] = {{"altA1", "baseA"}, {"altA2", "baseA"}, {"altB1", "baseB"}, {"altB2", "baseB"}};
} // namespace

void SpriteStore::LoadAtlas(System::String* name)
{
    // Done before the atlas is looked for: even after a failed load the store counts as filled,
    // and GetSprite answers with blanks instead of null.
    CreateTables();
    // a missing or broken atlas is bad content: logged, and its sprites are simply absent
    const std::string atlasName = name != nullptr ? Script::ToUTF8(name).c_str() : "";
    auto* prefab = name != nullptr ? ZE::Resources::Load<ZE::GameObject>(System::String::Concat(S("Atlases/"), name)) : nullptr;
    // The prefab is instantiated only to read its AtlasStore; each path that got an instance
    // destroys it again, while the table keeps the sprites.
    auto* atlas = prefab != nullptr ? ZE::Object::Instantiate<ZE::GameObject>(prefab) : nullptr;
    if (atlas == nullptr)
    {
        ZANTH_LOG_ERROR("No atlas is named %s.", atlasName.c_str());
        return;
    }
    AtlasStore* store = atlas->GetComponent<AtlasStore>();
    if (store == nullptr || store->sprites == nullptr)
    {
        ZANTH_LOG_ERROR("The atlas %s lists no sprites.", atlasName.c_str());
        ZE::Object::Destroy(atlas);
        return;
    }
    // Empty slots are skipped. A sprite whose name is already in the table replaces the earlier
    // one, so the atlas loaded last wins.
    for (int32_t i = 0; i < store->sprites->get_Length(); ++i)
        if (auto* sprite = store->sprites->At<ZE::Sprite*>(i))
            sprites->set_Item(sprite->get_name(), sprite);
    ZE::Object::Destroy(atlas);
}

void SpriteStore::LoadSprite(System::String* name)
{
    CreateTables();
    auto* sprite = ZE::Resources::Load<ZE::Sprite>(System::String::Concat(S("Sprites/"), name));
    // A missing resource isn't reported here; the error appears when GetSprite is asked for the
    // name.
    if (sprite == nullptr)
        return;
    // Filed under the name asked for, not the sprite's own, and as a copy of the resource.
    notPackedSprites->set_Item(name, ZE::Object::Instantiate(sprite));
}

ZE::Sprite* SpriteStore::GetSprite(System::String* name)
{
    if (sprites == nullptr || name == nullptr)
        return nullptr;
    System::Object* found = nullptr;
    // Atlas sprites come first: a single sprite of the same name is found only if no atlas has it.
    if (sprites->TryGetValue(name, &found) || notPackedSprites->TryGetValue(name, &found))
        return static_cast<ZE::Sprite*>(found);
    for (const Substitution& s : kSubstitutions)
    {
        System::String* fragment = S(s.fragment);
        // The new name goes through the whole lookup again, so a name with two alternates is
        // resolved step by step: "altA1_altB2", then "baseA_altB2", then "baseA_baseB", stopping
        // at the first that a table holds.
        if (name->Contains(fragment))
            return GetSprite(name->Replace(fragment, S(s.base)));
    }
    ZANTH_LOG_ERROR("No sprite is named %s.", Script::ToUTF8(name).c_str());
    // The blank goes into neither table, so a sprite loaded later under this name is still found,
    // and each further miss logs again and makes another blank.
    ZE::Texture2D* blank = ZE::Texture2D::New(4, 4, ZE::TextureFormat::BGRA32, true);
    return ZE::Sprite::Create(blank, ZE::Rect(0, 0, 4, 4), ZE::Vector2(0, 0), 100);
}

void SpriteStore::UnloadAll()
{
    if (sprites == nullptr)
        return;
    // The tables are let go before the unload, because a sprite they still refer to would count as
    // used.
    sprites->Clear();
    sprites = nullptr;
    if (notPackedSprites != nullptr)
        notPackedSprites->Clear();
    notPackedSprites = nullptr;
    ZE::Resources::UnloadUnusedAssets();
    // A static method has no object to run a coroutine on, so the player record lends itself, if
    // it exists and hasn't been destroyed. Without it only the unload above takes place.
    if (PlayerRecord::singleton != nullptr && ZE::Object::op_Implicit(PlayerRecord::singleton))
        PlayerRecord::singleton->StartCoroutine(UnloadAtEndOfFrame());
}

Script::Generator SpriteStore::UnloadAtEndOfFrame()
{
    // The second unload reaches assets that were still in use at the first and were released
    // during the rest of the frame.
    co_yield ZE::WaitForEndOfFrame::New();
    ZE::Resources::UnloadUnusedAssets();
}

// ---- the animation ----

void SpriteAnimation::Ctor() { framesPerSecond = 10; }

// Must have run before SetAnimation, which throws while there is no renderer.
void SpriteAnimation::Awake() { spriteRenderer = GetComponent<ZE::SpriteRenderer>(); }

// Shows the first frame at once and starts the count anew. An empty list leaves the renderer's
// sprite as it is, and Update then has nothing to play.
void SpriteAnimation::SetAnimation(System::Array* frames, bool startAtRandomFrame)
{
    if (spriteRenderer == nullptr || frames == nullptr)
        Script::ThrowNew<System::NullReferenceException>("Object reference not set to an instance of an object");
    const int32_t count = frames->get_Length();
    if (count > 0)
        spriteRenderer->set_sprite(SpriteStore::GetSprite(frames->At<System::String*>(0)));
    sprites = Script::NewArray<ZE::Sprite*>(count);
    for (int32_t i = 0; i < count; ++i)
        sprites->At<ZE::Sprite*>(i) = SpriteStore::GetSprite(frames->At<System::String*>(i));
    // Fresh slots drop the callbacks of the previous animation, so SetCallbackForFrame has to
    // follow this call.
    callbacks = Script::NewArray<Callback*>(count);
    numberOfFrames = count;
    currentIndex = 0;
    timeCounter = 0;
    // Only noted here; the next Update makes the jump.
    jumpToRandomFrame = startAtRandomFrame;
}

void SpriteAnimation::SetAnimation(const std::vector<std::string>& frames, bool startAtRandomFrame)
{
    System::Array* names = Script::NewArray<System::String*>(int32_t(frames.size()));
    for (std::size_t i = 0; i < frames.size(); ++i)
        names->At<System::String*>(int32_t(i)) = S(frames[i].c_str());
    SetAnimation(names, startAtRandomFrame);
}

void SpriteAnimation::SetCallbackForFrame(Callback* callback, int32_t frame)
{
    // Before the first SetAnimation there are no slots to fill.
    if (callbacks == nullptr)
        Script::ThrowNew<System::NullReferenceException>("Object reference not set to an instance of an object");
    // a frame past the animation never comes up, so its callback could never run
    if (frame >= 0 && frame < callbacks->get_Length())
        callbacks->At<Callback*>(frame) = callback;
}

void SpriteAnimation::Update()
{
    // Returns before time is counted, so after a pause the current frame goes on for the rest of
    // its time.
    if (PlayScreenPaused())
        return;
    int32_t next = currentIndex;
    timeCounter += ZE::Time::get_deltaTime();
    const float step = 1.0f / framesPerSecond;
    // A slow frame may pass several steps: at 10 frames per second, 0.25 s advances two frames and
    // leaves 0.05 s for the next Update.
    while (timeCounter > step)
    {
        timeCounter -= step;
        ++next;
    }
    if (jumpToRandomFrame)
    {
        // The jump replaces whatever the time count gave, and happens once per SetAnimation.
        next = ZE::Random::Range(0, numberOfFrames);
        jumpToRandomFrame = false;
    }
    else if (next >= numberOfFrames)
        next = 0;
    // A callback needs a change of frame, so a one-frame animation doesn't run its own, and frame
    // 0's waits until the loop comes round. Frames skipped by a long step don't run theirs either.
    if (next == currentIndex || sprites == nullptr || numberOfFrames == 0)
        return;
    currentIndex = next;
    spriteRenderer->set_sprite(sprites->At<ZE::Sprite*>(next));
    // Comes last, when index and sprite are up to date, so a callback can start another animation
    // without this Update writing over it.
    if (Callback* callback = callbacks->At<Callback*>(next))
        Script::InvokeDelegate(callback, nullptr);
}

// The method is looked up on the target's own class, so it must be registered there and take no
// parameters.
SpriteAnimation::Callback* MakeCallback(System::Object* target, const char* method)
{
    const Script::Method* found = Script::FindMethod(target->klass, method, 0);
    return static_cast<SpriteAnimation::Callback*>(
        Script::CreateDelegate(Script::ClassOf<SpriteAnimation::Callback>(), target, found));
}

bool PlayScreenPaused()
{
    // A screen that was destroyed can still be referred to here; the conversion test leaves it
    // out.
    for (PlayScreenLogic* screen : {PlayerRecord::solveLogic, PlayerRecord::replayLogic})
        if (screen != nullptr && ZE::Object::op_Implicit(screen) && screen->paused)
            return true;
    return false;
}

ZANTH_REGISTER(AtlasStore)
{
    c.Name("Corlith", "AtlasStore").Parent<ZE::ScriptBehaviour>();
    // The field is declared as a plain array, so the registration supplies the element type.
    c.ArrayField<ZE::Sprite*>("sprites", &AtlasStore::sprites);
}

ZANTH_REGISTER(SpriteStore)
{
    c.Name("Corlith", "SpriteStore").Parent<ZE::ScriptBehaviour>();
    c.StaticField("sprites", &SpriteStore::sprites, Script::kFieldPrivate);
    c.StaticField("notPackedSprites", &SpriteStore::notPackedSprites, Script::kFieldPrivate);
}

ZANTH_REGISTER(SpriteAnimation)
{
    c.Name("Corlith", "SpriteAnimation").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(framesPerSecond);
    ZANTH_FIELD(currentIndex);
    ZANTH_FIELD(spriteRenderer);
    c.ArrayField<ZE::Sprite*>("sprites", &SpriteAnimation::sprites, Script::kFieldPrivate);
    ZANTH_PRIVATE_FIELD(numberOfFrames);
    ZANTH_PRIVATE_FIELD(timeCounter);
    ZANTH_PRIVATE_FIELD(jumpToRandomFrame);
    c.ArrayField<SpriteAnimation::Callback*>("callbacks", &SpriteAnimation::callbacks, Script::kFieldPrivate);
    ZANTH_METHOD_AS(".ctor", &SpriteAnimation::Ctor);
    ZANTH_METHOD(Awake);
    ZANTH_METHOD(Update);
}

// Besides the classes, registers the dictionary type behind the store's tables and the callback
// delegate, whose definition is given here in place.
void RegisterSpriteClasses(Script::Image* image)
{
    Script::RegisterDictionary<System::String*, System::Object*>(image);
    Script::RegisterClass<SpriteAnimation::Callback>(image, [](Script::ClassBuilder<SpriteAnimation::Callback>& c) {
        c.Name("Corlith", "Callback").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<AtlasStore>(image);
    Script::RegisterClass<SpriteStore>(image);
    Script::RegisterClass<SpriteAnimation>(image);
}
} // namespace Corlith
