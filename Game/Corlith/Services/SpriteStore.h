#pragma once

// Every 2D image of the game is a sprite looked up by name in one static store, filled by the screens
// from atlas prefabs ("Atlases/<name>", an AtlasStore listing sprites) and single sprite resources
// ("Sprites/<name>"), and emptied at every scene change. SpriteAnimation plays sprite names as a
// looping frame animation on a sprite renderer, with callbacks on chosen frames.

#include <cstdint>
#include <string_view>
#include <vector>
#include <string>

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"

namespace Corlith
{
// The interface atlas's sprites that the game's code asks for by name, beyond those the catalogue
// names: the speech bubble, a coin's sparkle, the tip jar's and the collect button's fragments, the list
// dialogs' lock icons.
inline constexpr const char* kCodeSpriteNames[] = {"speechBubble",      "sparkleFrame1",     "sparkleFrame2",
                                                   "sparkleFrame3",     "purchaseFragment1", "purchaseFragment2",
                                                   "purchaseFragment3", "purchaseFragment4", "money",
                                                   "moneyB",            "moneyC",            "lockIcon",
                                                   "unlockIcon"};

// The component of an atlas prefab: the atlas's sprites.
struct AtlasStore : ZanthEngine::ScriptBehaviour
{
    System::Array* sprites; // Sprite[]

    ZANTH_MANAGED_CLASS(AtlasStore);
};

struct SpriteStore : ZanthEngine::ScriptBehaviour
{
    typedef System::Collections::Generic::Dictionary<System::String*, System::Object*> Table;
    // Sprites of the loaded atlases by sprite name; single sprites by the name they were asked under.
    // Both null while nothing is loaded.
    static Table* sprites;
    static Table* notPackedSprites;

    static void LoadAtlas(System::String* name);
    static void LoadAtlas(const char* name) { LoadAtlas(Script::NewString(name)); }
    static void LoadSprite(System::String* name);
    static void LoadSprite(const char* name) { LoadSprite(Script::NewString(name)); }
    // Null while the store is empty; a name no table holds is retried with its alternate fragment
    // replaced, then logged and answered with a new blank 4 x 4 sprite.
    static ZanthEngine::Sprite* GetSprite(System::String* name);
    static ZanthEngine::Sprite* GetSprite(const char* name) { return GetSprite(Script::NewString(name)); }
    static void UnloadAll();
    static Script::Generator UnloadAtEndOfFrame();

    ZANTH_MANAGED_CLASS(SpriteStore);
};

struct SpriteAnimation : ZanthEngine::ScriptBehaviour
{
    // Called with no arguments when its frame comes up.
    struct Callback : System::MulticastDelegate
    {
    };

    float framesPerSecond;
    int32_t currentIndex;
    ZanthEngine::SpriteRenderer* spriteRenderer;
    System::Array* sprites; // Sprite[]
    int32_t numberOfFrames;
    float timeCounter;
    bool jumpToRandomFrame;
    System::Array* callbacks; // Callback[], one slot per frame

    void Ctor();
    void Awake();
    void Update();
    // frames: a string[] of sprite names.
    void SetAnimation(System::Array* frames, bool startAtRandomFrame);
    void SetAnimation(const std::vector<std::string>& frames, bool startAtRandomFrame);
    void SetCallbackForFrame(Callback* callback, int32_t frame);

    ZANTH_MANAGED_CLASS(SpriteAnimation);
};

// A frame callback bound to a registered method (no arguments) of the target.
SpriteAnimation::Callback* MakeCallback(System::Object* target, const char* method);

// Whether the play screen (solve or replay) that is open is paused; animations stand still then.
bool PlayScreenPaused();

void RegisterSpriteClasses(Script::Image* image);
} // namespace Corlith
