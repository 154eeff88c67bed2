#pragma once

// The maze world's bursts of debris: fragments fly off one point, fall onto an imaginary floor,
// bounce, slide, spin and shrink away. Steps are per 1/60 s, scaled by f = deltaTime x 60.

#include <string>
#include <vector>

#include "Game/Corlith/Services/Data.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Math/Vector2.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
class Maze;

// One fragment's motion, apart from its object (the arithmetic of a frame).
struct FragmentMotion
{
    float height = 0.0f;
    float verticalSpeed = 0.0f;
    float xSpeed = 0.0f;
    float ySpeed = 0.0f;
    float decay = 0.0f;
    float rotateSpeed = 0.0f;
    float gravity = -0.02f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;

    struct Step
    {
        float dx, dy, dz, spin;
    };
    // One frame of factor f; `random` draws the new spin of a bounce. The fragment is done once
    // its x scale is below 0.1.
    Step Advance(float f, float (*random)(float min, float max));
    bool Done() const { return scaleX < 0.1f; }
    // One frame's shrink of a scale (the world's fragments and the panels' share it).
    static float Shrink(float scale, float f, float decay) { return scale - f * decay * (1.01f - scale * scale) / 10.0f; }
};

// What an explosion's data asks for, defaults filled in.
struct ExplosionSettings
{
    int32_t count = 15;
    float power = 0.1f;
    float lifetime = 1.0f;
    bool hasFragments = false;
    std::vector<std::string> fragments;
    // Reads the data (null: all defaults); false, logged, for a `fragments` that is not a list.
    bool Read(const GSDict* data);
};

struct Fragment : ZanthEngine::ScriptBehaviour
{
    // Native state (made by the spawner, dropped with the behaviour).
    struct State
    {
        Maze* maze = nullptr;
        bool hasFragments = false;
        std::vector<std::string> fragments;
        float power = 0.09f;
        float lifetime = 1.0f;
    };
    State* state;
    // What every frame reads and writes, kept in the behaviour itself: a frame touches no other block
    // of the fragment's own.
    FragmentMotion motion;
    float angle;
    ZanthEngine::Transform* ownTransform; // the game object's, taken at Start
    // Where the fragment stands: it alone moves its object, so a step too small to change these
    // needs no write.
    float x, y, z;

    void Ctor();

    // A fragment at the world point (Start draws its motion).
    static Fragment* Spawn(const ZanthEngine::Vector3& at, Maze* maze, const std::vector<std::string>* fragments,
                           float power, float lifetime);
    void Start();
    void Update();
    void OnDestroy();

    ZANTH_MANAGED_CLASS(Fragment);
};

struct Explosion
{
    // A burst at the point (its centre 0.3 below it), in front of the maze's depth there.
    static void MakeAnExplosion(const Vector2f& position, const DictPtr& explosionData, Maze& maze);
    // The depth the fragments start at: 26 in front of the point's, 20 more while building.
    static float FragmentDepth(const Maze& maze, float x, float y);
};

void RegisterEffectClasses(Script::Image* image);
} // namespace Corlith
