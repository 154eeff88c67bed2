#pragma once

class AnimationBindingCache;

// The custom binding types of the handlers below.
enum AnimationCustomBindingType
{
    kBlendShapeBinding = 20,
    kMaterialSlotBinding = 21,
    kMaterialPropertyBinding = 22,
    kSpriteBinding = 23,
    kBehaviourEnabledBinding = 24,
};

// Blend shapes, renderer material slots and properties, sprites and behaviours' enabled flags.
void RegisterAnimationBindingHandlers(AnimationBindingCache& cache);
