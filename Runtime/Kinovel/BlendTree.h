#pragma once

#include <cstdint>

#include "Runtime/Kinovel/ControllerConstant.h"

namespace kinovel
{
struct ClipMuscleConstant;

// A controller's clips by flat leaf number, shared by its animators.
struct AnimationSet
{
    struct Clip
    {
        const ClipMuscleConstant* m_Clip = nullptr;
        int32_t m_ClipIndex = -1;
        uint32_t m_CurveCount = 0;
    };

    uint32_t m_LargestBlendedLeafCount = 2;
    uint32_t m_LayerCount = 0;
    uint32_t m_ClipCount = 0;
    Clip* m_ClipConstant = nullptr;
};

// Sized from the controller: one empty clip entry per flat leaf number.
AnimationSet* CreateAnimationSet(const ControllerConstant& controller, memory::Allocator& allocator);
void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator);

struct BlendTreeInput
{
    const ValueArrayConstant* m_ValueArrayConstant = nullptr;
    const ValueArray* m_Values = nullptr;
};

struct BlendTreeLeaf
{
    float m_Weight = 0;
    int32_t m_ID = -1;
    bool m_Reverse = false;
    bool m_Mirror = false;
    float m_CycleOffset = 0;
};

struct BlendTreeOutput
{
    BlendTreeLeaf* m_LeafArray = nullptr;
    uint32_t m_LeafCount = 0;
    float m_Duration = 0;
};

struct BlendTreeWorkspace
{
    uint32_t m_NodeCount = 0;
    float* m_BlendArray = nullptr;
    float* m_ChildWeightArray = nullptr;
    float* m_ChildInputVectorArray = nullptr; // two floats a child
};

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t capacity, memory::Allocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);

// Fills the output's leaves (a leaf id of -1 ends them) and duration; the number of leaves written.
uint32_t EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                           BlendTreeWorkspace& workspace, const AnimationSet& animationSet, uint32_t leafIndexOffset);
void GetChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x, float y);
void GetWeightsSimple1D(const float* thresholds, uint32_t count, float* weights, float x);
void GetWeightsSimpleDirectional(const Vector2f* positions, uint32_t count, float* weights, float x, float y);
void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, BlendTreeWorkspace& workspace, float* weights, float x, float y);
void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, BlendTreeWorkspace& workspace, float* weights, float x, float y);
} // namespace kinovel
