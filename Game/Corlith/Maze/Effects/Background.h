#pragma once

// Behind the maze: one of the theme's pictures stretched over the camera's view, following the
// camera, with the theme's floaters drifting in front of it and wrapping at the right and top.

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Vectors.h"

namespace Corlith
{
struct Background : ZanthEngine::ScriptBehaviour
{
    void Start();
    void Update();
    // The picture's local scale for the main camera's view.
    void FitToView();

    float width;
    float height;

    ZANTH_MANAGED_CLASS(Background);
};

struct BackgroundFloater : ZanthEngine::ScriptBehaviour
{
    float scale;
    float alpha;
    ZanthEngine::Vector2 velocity;
    Background* parent;
    float halfParentWidth;
    float halfParentHeight;
    float halfWidth;
    float halfHeight;
    // Native: the animation frames, set by the background.
    std::vector<std::string>* frames;

    void Start();
    void Update();
    void OnDestroy();

    ZANTH_MANAGED_CLASS(BackgroundFloater);
};
} // namespace Corlith
