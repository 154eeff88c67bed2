/*
 * Holds the steps that the play screens share: camera zoom and following, the hero and his
 * sprites, the speech bubble, music, and loading the maze. These are free functions without state
 * of their own; they read the player's record and the game data and hand what they make back to
 * the calling controller. A screen loads the sprites and music first, then the maze, then makes
 * the hero in it and centres the camera on him, and from then on calls FollowHero on each update.
 * When the maze can't be loaded the caller gets null and must stop there.
 */
#include <algorithm>
#include <cmath>

#include "Game/Backend/BackendResponses.h"
#include "Game/Corlith/Maze/Effects/Background.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/MazeScene.h"
#include "Game/Corlith/Maze/MazeSerialization.h"
#include "Game/Corlith/PlayModes/SolveState.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Usage.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/RenderingApi.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace PlayModes
{
namespace
{
bool IsAlive(ZE::Object* object) { return object != nullptr && ZE::Object::op_Implicit(object); }

// Takes the strings out of a data list and skips other entries; a value that is not a list gives
// an empty result.
std::vector<std::string> Names(const GSValue& list)
{
    std::vector<std::string> names;
    if (list.IsList())
        for (const GSValue& name : *list.AsList().list)
            if (name.IsString())
                names.push_back(name.AsString());
    return names;
}
} // namespace

float OpeningZoom()
{
    // The orthographic size is half the view's height, so dividing by the aspect ratio keeps half
    // the width at 3.52 units on every screen. At 1080 by 1920 the ratio is 0.5625 and the size
    // about 6.26; at 1000 by 1000 it is 3.52.
    const int32_t width = ZE::Screen::get_width(), height = ZE::Screen::get_height();
    // Guards the division when the screen reports no size yet.
    if (width <= 0 || height <= 0)
        return 3.52f;
    return 3.52f / (float(width) / float(height));
}

ZE::Camera* MainCamera()
{
    ZE::Camera* camera = ZE::Camera::get_main();
    return IsAlive(camera) ? camera : nullptr;
}

std::string ReplacePlaceholders(const std::string& frame, const std::vector<std::string>& replacements)
{
    std::string name = frame;
    for (std::size_t n = 0; n < replacements.size(); ++n)
    {
        // Placeholders count from 1 while the list counts from 0: "[1]" takes replacements[0].
        // With {"a", "b", "c"}, "[1]arm[3]" becomes "aarmc"; a number beyond the list stays in the
        // name as it is.
        const std::string placeholder = "[" + std::to_string(n + 1) + "]";
        for (std::size_t at = name.find(placeholder); at != std::string::npos;
             at = name.find(placeholder, at + replacements[n].size()))
            name.replace(at, placeholder.size(), replacements[n]);
    }
    return name;
}

void LoadHeroSprites(const std::vector<std::string>& replacements)
{
    // Walks the hero's data from states to animations to sub-sprites to frames and loads every
    // frame under its replaced name. Missing or differently shaped data is passed over, so a gap
    // in one state doesn't keep the others from loading.
    DictPtr hero = Data::GetItemData("hero");
    const GSValue* states = hero ? hero->Find("states") : nullptr;
    if (states == nullptr || !states->IsDict())
        return;
    for (const auto& [stateName, state] : *states->AsDict().dict)
    {
        const GSValue* animations = state.IsDict() ? state.AsDict().dict->Find("animations") : nullptr;
        if (animations == nullptr || !animations->IsDict())
            continue; // a state without animations is skipped
        for (const auto& [animationName, subSprites] : *animations->AsDict().dict)
        {
            if (!subSprites.IsList())
                continue;
            for (const GSValue& frames : *subSprites.AsList().list)
            {
                // one frame list a sub-sprite; a plain list of names is one sub-sprite
                if (frames.IsString())
                    SpriteStore::LoadSprite(ReplacePlaceholders(frames.AsString(), replacements).c_str());
                else
                    for (const std::string& frame : Names(frames))
                        SpriteStore::LoadSprite(ReplacePlaceholders(frame, replacements).c_str());
            }
        }
    }
}

void PlayThemeMusic(bool ambienceOnly)
{
    System::String* key = Script::NewString("musicOn");
    // A player who has never touched the setting has no key, which counts as music on. With music
    // off, or when only ambience is wanted, the theme's ambiences are played in its place.
    const bool musicOn = !ZE::PlayerPrefs::HasKey(key) || ZE::PlayerPrefs::GetInt(key) != 0;
    MainAudio::PlaySolveMusic(Names(musicOn && !ambienceOnly ? Data::GetCurrentSolveMusics() : Data::GetCurrentAmbiences()));
}

Tile* StartTile(const Maze& maze)
{
    // The empty tile nearest the origin is the fallback for a maze without a start item; if there
    // are several live ones, the last in the list wins.
    Tile* start = maze.NearestEmptyTile(Vector2f(0, 0));
    for (Item* item : std::vector<Item*>(maze.items))
        if (Alive(item) && item->type == "start")
            start = item->tile;
    return start;
}

Item& MakeHero(Maze& maze, const std::vector<std::string>& replacements)
{
    Item& hero = maze.CreateItem();
    // Everything the hero needs is filled in before Init runs; a field set after it could come too
    // late. The maze makes the item, and the caller gets only a reference to it.
    hero.type = "hero";
    hero.maze = &maze;
    hero.tile = StartTile(maze);
    hero.itemId = -1;
    hero.animateAppear = true;
    hero.appearDelay = 2.0f;
    for (const std::string& replacement : replacements)
        hero.animationFrameReplacements.push_back(replacement);
    hero.Init();
    return hero;
}

MazeObjectPtr MakeBubble()
{
    MazeObjectPtr bubble = GetIMazeView().NewObject(nullptr);
    bubble->SetSprite("speechBubble");
    bubble->SetPosition(Vector3f(0, 1.4f, 1));
    // Starts fully transparent: the bubble exists for the whole play, and speaking and falling
    // silent only switch its alpha between 1 and 0.
    bubble->SetColor(ColorRGBAf(1, 1, 1, 0));
    return bubble;
}

DictPtr SpeechTextData()
{
    auto data = std::make_shared<GSDict>();
    data->Set("x", GSValue(0));
    data->Set("y", GSValue(3.0));
    data->Set("scale", GSValue(0.07));
    data->Set("maxLines", GSValue(9));
    data->Set("lineLength", GSValue(20));
    return data;
}

void FollowHero(const Item& hero, float dt)
{
    ZE::Camera* camera = MainCamera();
    if (camera == nullptr)
        return;
    ZE::Transform* transform = camera->get_transform();
    const ZE::Vector3 at = transform->get_position();
    // The share of the remaining gap covered in this frame, so the camera slows as it nears the
    // hero. At 60 frames a second it is about 0.067, a fifteenth of the gap.
    const float k = dt / 0.25f;
    // Moved by whole pixels of the screen, so that the screen's kept picture of the maze moves with it and
    // only what comes into view is drawn again; within a pixel of the hero it lands on him.
    const float pixelHeight = camera->get_pixelHeight();
    // The height of one screen pixel in world units: a size of 5 on 1000 pixels gives 0.01.
    const float pixel = pixelHeight > 0 ? 2.0f * camera->get_orthographicSize() / pixelHeight : 0.0f;
    auto follow = [&](float from, float to) {
        const float move = (to - from) * k;
        // Without a usable pixel size, or with a move that isn't finite, rounding makes no sense
        // and the plain move is taken.
        if (!(pixel > 0) || !std::isfinite(move))
            return from + move;
        if (std::fabs(to - from) < pixel)
            return to;
        // With a pixel of 0.01, a gap of 1 and k of 0.067, the move is 6.7 pixels and becomes 7,
        // that is 0.07.
        float whole = std::round(move / pixel);
        // A slow approach would round to nothing and leave the camera stuck short of the hero, so
        // any move goes at least one pixel his way. A move of exactly 0, as with a dt of 0, stays
        // 0.
        if (whole == 0)
            whole = move > 0 ? 1.0f : move < 0 ? -1.0f : 0.0f;
        return from + whole * pixel;
    };
    // Only x and y follow; z keeps the camera's own depth.
    transform->set_position(ZE::Vector3(follow(at.x, hero.position.x), follow(at.y, hero.position.y), at.z));
}

std::string TextOf(const GSDict* dict, std::string_view key)
{
    // A null dictionary, a missing key and a value that isn't a string all give an empty string,
    // so callers needn't check first.
    const GSValue* value = dict ? dict->Find(key) : nullptr;
    return value && value->IsString() ? value->AsString() : std::string();
}

void AnalyticsEvent(const char* name)
{
    Usage::Record(name);
}

void BackToMenuMusic()
{
    MainAudio::FadeOutSolveMusic();
    MainAudio::FadeInMenuMusic();
}

void RefuseUnreadableMaze(System::Object* screen, const char* closedMethod)
{
    // The dimmer is lifted here because a screen that gets no maze doesn't reach its own
    // undimming.
    SceneManager::Undim();
    // The closing method is looked up by name and takes no arguments, so the screen's class must
    // register it under exactly that name.
    Dialogs::Dialog(kUnreadableMazeTitle, kUnreadableMazeMessage, kUnreadableMazeButton,
                    MakeHandler<DialogHandler>(screen, closedMethod, 0));
}

MazeBehaviour* LoadMazeScene(bool noCoinsAndPrizes, const char* noMazeMessage, System::Object* screen)
{
    ZE::GameObject::New("Background")->AddComponent<Background>();
    std::unique_ptr<Maze> read;
    if (PlayerRecord::currentMaze)
        read = MazeSerialization::Deserialize(*PlayerRecord::currentMaze, noCoinsAndPrizes);
    // Ownership of the maze passes to the behaviour; the screens keep plain pointers into it.
    if (read)
        return MazeBehaviour::Attach(std::move(read));
    // A maze that is there but can't be read is told to the player. No maze at all, or no screen
    // to answer the dialog, is only logged.
    if (PlayerRecord::currentMaze && screen != nullptr)
        RefuseUnreadableMaze(screen, "UnreadableMazeClosed");
    else
        ZANTH_LOG_ERROR("%s", noMazeMessage);
    return nullptr;
}

void CameraOverHero(const Item& hero)
{
    ZE::Camera* camera = MainCamera();
    if (camera == nullptr || hero.tile == nullptr)
        return;
    ZE::Transform* transform = camera->get_transform();
    // Uses the tile's position and jumps there at once, so that FollowHero has no long way to
    // travel at the start.
    const Vector3f start = hero.tile->WorldPosition();
    transform->set_position(ZE::Vector3(start.x, start.y, transform->get_position().z));
}
} // namespace PlayModes
} // namespace Corlith
