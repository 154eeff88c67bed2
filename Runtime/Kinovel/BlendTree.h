#pragma once

#include <cstdint>

#include "Runtime/Kinovel/ControllerConstant.h"

namespace kinovel
{
struct ClipMuscleConstant;

// A controller's clips (the clip list's order is the flat leaf numbering), shared by its animators, with
// where each clip's curves go in the animated values.
struct AnimationSet
{
    enum BindingKind
    {
        kPositionBindings,
        kQuaternionBindings,
        kScaleBindings,
        kFloatBindings,
        kIntBindings,
        kBindingKindCount
    };
    struct Clip
    {
        const ClipMuscleConstant* m_Clip = nullptr;
        int32_t m_ClipIndex = -1;
        uint32_t m_CurveCount = 0;
        // Per animated value of each kind the clip's first curve for it, -1 for none.
        int16_t* m_Bindings[kBindingKindCount] = {};
        // The instance ids the clip's object-reference curves choose by index.
        int32_t* m_PPtrMapping = nullptr;
        uint32_t m_PPtrMappingCount = 0;
    };

    uint32_t m_LargestBlendedLeafCount = 2;
    uint32_t m_LayerCount = 0;
    uint32_t m_ClipCount = 0;
    Clip* m_ClipConstant = nullptr;
    uint32_t m_ParameterCount = 0;
    int32_t* m_ParameterMap = nullptr; // per parameter the animated value driving it, -1 for none
    ValueArrayConstant* m_AnimatedValues = nullptr;
    ValueArrayMask** m_LayerMasks = nullptr; // per layer, null until the values are set
    bool* m_LayerMaskPassesAll = nullptr;    // per layer: its mask (or none) lets every value through
    int32_t m_GravityWeightIndex = -1;
    int32_t m_IntegerRemapStride = -1;
};

// Sized from the controller for clipCount clips: empty clip entries, parameters driven by nothing.
AnimationSet* CreateAnimationSet(const ControllerConstant& controller, uint32_t clipCount, memory::Allocator& allocator);
void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator);
// Gives the set its animated values: the table, each layer's mask (a layer with a skeleton mask takes
// the transform values whose path it weighs above 0, and every float) and the gravity-weight value.
bool SetAnimationSetValues(AnimationSet& set, const ControllerConstant& controller, ValueArrayConstant* values,
                           memory::Allocator& allocator);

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
