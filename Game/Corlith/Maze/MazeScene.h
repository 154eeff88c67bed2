#pragma once

// The maze world in a scene: the doors the game module installs (the play state read from
// MainLogic and the services, drawn objects as game objects with sprite renderers and frame
// animations), and the behaviours that carry a maze and a replay through the frames.

#include <memory>

#include "Game/Corlith/Maze/MazeWorld.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
class Maze;
class Replay;

// The maze's own game object: starts its clock on the first frame and steps it every frame.
struct MazeBehaviour : ZanthEngine::ScriptBehaviour
{
    // A new game object "Maze" carrying the maze (owned from then on).
    static MazeBehaviour* Attach(std::unique_ptr<Maze> maze);
    Maze* GetMaze() const { return m_maze; }

    void Start();
    void Update();
    void OnDestroy();

    ZANTH_MANAGED_CLASS(MazeBehaviour);

private:
    Maze* m_maze;
};

// Plays a replay on a maze: every action that has come due, each frame.
struct ReplayBehaviour : ZanthEngine::ScriptBehaviour
{
    static ReplayBehaviour* Attach(std::unique_ptr<Replay> replay);
    Replay* GetReplay() const { return m_replay; }

    void Update();
    void OnDestroy();

    ZANTH_MANAGED_CLASS(ReplayBehaviour);

private:
    Replay* m_replay;
};

// The doors' scene forms, installed by the game module's start-up.
IMazeHost& GetSceneMazeHost();
IMazeView& GetSceneMazeView();

void RegisterMazeClasses(Script::Image* image);
} // namespace Corlith
