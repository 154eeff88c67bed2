#pragma once

// The canvas twins of the maze world's explosions: a burst of small images that fly off one point of
// a panel, drop, slow down and shrink away. The data and the shrinking are the world's; a fragment
// here never bounces, and moves in panel units (100 per world unit of speed).

#include <string>
#include <vector>

#include "Game/Corlith/Services/Data.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Vectors.h"

namespace ZanthEngine
{
struct Transform;
namespace UI
{
struct Image;
}
} // namespace ZanthEngine

namespace Corlith
{
struct UIExplosion : ZanthEngine::ScriptBehaviour
{
    float x;
    float y;
    DictPtr* explosionData; // native, owned (null: the defaults)
    ZanthEngine::Transform* parent;

    static void MakeAnExplosion(ZanthEngine::Vector2 position, const DictPtr& explosionData,
                                ZanthEngine::Transform* parentTransform);
    void Start();
    void Update() {}
    void OnDestroy();
    ZANTH_MANAGED_CLASS(UIExplosion);
};

struct UIFragment : ZanthEngine::ScriptBehaviour
{
    ZanthEngine::UI::Image* image;
    // native: the sprites to choose from (none: the theme's default fragments)
    std::vector<std::string>* fragments;
    float height;
    float verticalSpeed;
    float xSpeed;
    float ySpeed;
    float decay;
    float rotateSpeed;
    float gravity;
    float power;
    float lifetime;
    float sizeMultiplier;

    void Ctor();
    void Start();
    void Update();
    void OnDestroy();
    ZANTH_MANAGED_CLASS(UIFragment);
};

void RegisterUIExplosionClasses(Script::Image* image);
} // namespace Corlith
