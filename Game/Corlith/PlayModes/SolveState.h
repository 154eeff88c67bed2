#pragma once

// The solve and replay screens' native parts and the helpers the play screens share.

#include <memory>
#include <string>
#include <vector>

#include "Game/Corlith/Maze/MazeWorld.h"
#include "Game/Corlith/Maze/Replay.h"
#include "Game/Corlith/Maze/TextLabel.h"

namespace System
{
struct Object;
}
namespace ZanthEngine
{
struct Camera;
}

namespace Corlith
{
class Maze;
class Item;
class Tile;
struct MazeBehaviour;

struct SolveState
{
    std::vector<std::string> prizesGained;
    std::string currentSageText;
    MazeObjectPtr bubble;
    std::unique_ptr<TextLabel> bubbleLabel;
    std::unique_ptr<TextLabel> textLabel;
    std::unique_ptr<ReplayRecorder> recorder;
    int32_t storedCost = 0;
};

namespace PlayModes
{
// The orthographic size the play screens open with: 3.52 over the screen's aspect (width / height);
// without a screen size, the size of a square screen.
float OpeningZoom();
// The main camera, or null.
ZanthEngine::Camera* MainCamera();
// Preloads the frames of every animation of the hero's catalogue entry for a look (body prefix, head
// prefix, skin postfix replacing [1], [2], [3]).
void LoadHeroSprites(const std::vector<std::string>& replacements);
std::string ReplacePlaceholders(const std::string& frame, const std::vector<std::string>& replacements);
// The theme's solve music, or its ambience (music off, or `ambienceOnly`).
void PlayThemeMusic(bool ambienceOnly);
// The start cell: the empty tile nearest the origin, then the last `start` item's tile.
Tile* StartTile(const Maze& maze);
// A hero of that look on the start cell, appearing after 2 seconds.
Item& MakeHero(Maze& maze, const std::vector<std::string>& replacements);
// The speech bubble: invisible, at (0, 1.4, 1).
MazeObjectPtr MakeBubble();
// The speech label's text data: x 0, y 3.0, scale 0.07, 9 lines of 20.
DictPtr SpeechTextData();
// Moves the camera the fraction dt / 0.25 of its way to the hero.
void FollowHero(const Item& hero, float dt);
// The text of a dictionary entry, or "".
std::string TextOf(const GSDict* dict, std::string_view key);
// The analytics custom event with no attributes.
void AnalyticsEvent(const char* name);
// Fades the solve music out and the menu music in.
void BackToMenuMusic();
// The dialog of a maze the reader refused.
inline constexpr const char* kUnreadableMazeTitle = "Sorry";
inline constexpr const char* kUnreadableMazeMessage = "This maze cannot be opened.";
inline constexpr const char* kUnreadableMazeButton = "OK";
// A maze the reader refused: the dimmer lifts and a dialog says the maze cannot be opened; its button
// calls the screen's method of that name (no arguments), which goes back to the list.
void RefuseUnreadableMaze(System::Object* screen, const char* closedMethod);
// The play scene: its background, then the current maze read afresh (ids recorded against it meet the
// same items) and attached to the scene. Null without a current maze, which logs `noMazeMessage`, or
// when the reader refuses it (the reader logs why): a `screen` then gets the refusal dialog, closing
// through its UnreadableMazeClosed; with no screen `noMazeMessage` is logged.
MazeBehaviour* LoadMazeScene(bool noCoinsAndPrizes, const char* noMazeMessage, System::Object* screen);
// Puts the main camera, at its own depth, over the hero's tile.
void CameraOverHero(const Item& hero);
} // namespace PlayModes
} // namespace Corlith
