/*
 * Turns a controller's blend parameters into weighted clips: a tree is walked from its root, each
 * blend node splits its own weight among its children, and the leaves reached with weight above 0
 * become the output. The set, workspace and output buffers are allocated beforehand, and a failed
 * array allocation is recorded as a count of 0, which the loops then respect.
 * SetAnimationSetValues follows CreateAnimationSet because it fills the per-layer arrays made
 * there. The weight functions share the workspace's scratch arrays, so one workspace serves one
 * evaluation at a time.
 */
#include "Runtime/Kinovel/BlendTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Kinovel/ClipMuscleConstant.h"
#include "Runtime/Kinovel/KinovelAllocator.h"
#include "Runtime/Kinovel/ValueNameTable.h"

namespace kinovel
{
namespace
{
using memory::Free;
using memory::NewArray;

// The float parameter of that id, false when the table has none.
bool ReadParameter(const BlendTreeInput& input, uint32_t id, float& value)
{
    const int32_t index = FindValueIndex(input.m_ValueArrayConstant, id);
    if (index < 0)
        return false;
    // The table entry's m_Index is a slot among the values of one type, not a position in the
    // table, so it has its own bounds check.
    const uint32_t slot = input.m_ValueArrayConstant->m_ValueArray[uint32_t(index)].m_Index;
    if (slot >= input.m_Values->m_FloatValues.count)
        return false;
    value = input.m_Values->m_FloatValues[slot];
    return true;
}

// Scales the weights to a sum of 1: {1, 3} becomes {0.25, 0.75}. When the sum is not above 0 there
// is nothing to scale, and each entry gets an equal share instead, so {0, 0} becomes {0.5, 0.5}.
void Normalize(float* weights, uint32_t count)
{
    float sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += weights[i];
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = sum > 0 ? weights[i] / sum : 1.0f / float(count);
}
} // namespace

AnimationSet* CreateAnimationSet(const ControllerConstant& controller, uint32_t clipCount, memory::Allocator& allocator)
{
    auto* set = memory::New<AnimationSet>(allocator);
    if (set == nullptr)
        return nullptr;
    set->m_LargestBlendedLeafCount = GetLargestBlendedLeafCount(controller);
    set->m_ClipConstant = NewArray<AnimationSet::Clip>(allocator, clipCount);
    // Counts are taken from the allocation result, not from the request, so later loops and
    // DestroyAnimationSet never index a missing array. The caller still gets a set back in that
    // case and can tell from the counts.
    set->m_ClipCount = set->m_ClipConstant != nullptr ? clipCount : 0;
    const uint32_t parameters = controller.m_Values.IsNull() ? 0 : controller.m_Values->m_ValueArray.count;
    set->m_ParameterMap = NewArray<int32_t>(allocator, parameters);
    set->m_ParameterCount = set->m_ParameterMap != nullptr ? parameters : 0;
    std::fill_n(set->m_ParameterMap, set->m_ParameterCount, -1);
    set->m_LayerMasks = NewArray<ValueArrayMask*>(allocator, controller.m_LayerArray.count);
    set->m_LayerMaskPassesAll = NewArray<bool>(allocator, controller.m_LayerArray.count);
    // Both per-layer arrays are indexed by the same count, so losing either one drops it to 0 for
    // both.
    set->m_LayerCount = set->m_LayerMasks != nullptr && set->m_LayerMaskPassesAll != nullptr ? controller.m_LayerArray.count : 0;
    std::fill_n(set->m_LayerMaskPassesAll, set->m_LayerCount, true);
    return set;
}

// Releases what the set owns: the binding tables, the object-reference mappings, the masks and the
// animated value table. The m_Clip pointers are only borrowed and are left alone. The per-clip and
// per-layer blocks go before the arrays that hold their pointers.
void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; i < set->m_ClipCount; ++i)
    {
        for (int16_t* table : set->m_ClipConstant[i].m_Bindings)
            Free(allocator, table);
        Free(allocator, set->m_ClipConstant[i].m_PPtrMapping);
    }
    for (uint32_t i = 0; i < set->m_LayerCount; ++i)
        DestroyValueArrayMask(set->m_LayerMasks[i], allocator);
    Free(allocator, set->m_LayerMasks);
    Free(allocator, set->m_LayerMaskPassesAll);
    Free(allocator, set->m_ClipConstant);
    Free(allocator, set->m_ParameterMap);
    DestroyValueArrayConstant(set->m_AnimatedValues, allocator);
    memory::Delete(allocator, set);
}

bool SetAnimationSetValues(AnimationSet& set, const ControllerConstant& controller, ValueArrayConstant* values,
                           memory::Allocator& allocator)
{
    // The set owns the table from here on, even when false is returned below, since
    // DestroyAnimationSet destroys it; the caller must not destroy it as well. Meant for a set
    // that has no values yet, because earlier pointers are replaced without being released.
    set.m_AnimatedValues = values;
    for (uint32_t layer = 0; layer < set.m_LayerCount; ++layer)
    {
        ValueArrayMask* mask = CreateValueArrayMask(*values, allocator);
        if (mask == nullptr)
            return false;
        set.m_LayerMasks[layer] = mask;
        const SkeletonMask* skeletonMask = controller.m_LayerArray[layer]->m_SkeletonMask.Get();
        // An absent or empty skeleton mask means no restriction. Otherwise skeletonMask is
        // non-null, which the loop below relies on: with everything true, enabled is already true
        // and the pointer is never read.
        const bool everything = skeletonMask == nullptr || skeletonMask->m_Data.count == 0;
        for (const ValueConstant& value : values->m_ValueArray)
        {
            bool enabled = everything || value.m_Type == kFloatType;
            // The scan stops at the first entry with a matching path and a weight above 0. A value
            // whose path is not listed stays disabled.
            for (uint32_t e = 0; !enabled && e < skeletonMask->m_Data.count; ++e)
                enabled = skeletonMask->m_Data[e].m_PathHash == value.m_ID && skeletonMask->m_Data[e].m_Weight > 0;
            BlobArray<bool>* flags = nullptr;
            // Each type has its own flag array, indexed by m_Index within that type; values of
            // other types have no flag and are skipped.
            switch (value.m_Type)
            {
            case kFloatType: flags = &mask->m_FloatValues; break;
            case kIntType: flags = &mask->m_IntValues; break;
            case kPositionType: flags = &mask->m_PositionValues; break;
            case kQuaternionType: flags = &mask->m_QuaternionValues; break;
            case kScaleType: flags = &mask->m_ScaleValues; break;
            default: break;
            }
            if (flags != nullptr && value.m_Index < flags->count)
                (*flags)[value.m_Index] = enabled;
        }
        // Caches whether every flag of the layer is set. One cleared flag ends the scan of its
        // array and of those after it.
        bool passesAll = true;
        for (const BlobArray<bool>* kind : {&mask->m_IntValues, &mask->m_FloatValues, &mask->m_PositionValues,
                                            &mask->m_QuaternionValues, &mask->m_ScaleValues})
            for (uint32_t i = 0; i < kind->count && passesAll; ++i)
                passesAll = (*kind)[i];
        set.m_LayerMaskPassesAll[layer] = passesAll;
    }
    const int32_t gravity = FindValueIndex(values, GetValueNameId(kGravityWeightName));
    // Stores the value's slot among the values of its type rather than its table position, or -1
    // when the table lacks it.
    set.m_GravityWeightIndex = gravity < 0 ? -1 : int32_t(values->m_ValueArray[uint32_t(gravity)].m_Index);
    return true;
}

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator) { return memory::New<BlendTreeInput>(allocator); }
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator) { memory::Delete(allocator, input); }

BlendTreeOutput* CreateBlendTreeOutput(uint32_t capacity, memory::Allocator& allocator)
{
    auto* output = memory::New<BlendTreeOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    output->m_LeafArray = NewArray<BlendTreeLeaf>(allocator, capacity);
    // If the array could not be allocated the capacity is 0, and EvaluateBlendTree then writes no
    // leaves.
    output->m_LeafCount = output->m_LeafArray != nullptr ? capacity : 0;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    Free(allocator, output->m_LeafArray);
    memory::Delete(allocator, output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, memory::Allocator& allocator)
{
    auto* workspace = memory::New<BlendTreeWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_BlendArray = NewArray<float>(allocator, nodeCount);
    workspace->m_ChildWeightArray = NewArray<float>(allocator, nodeCount);
    // Two floats per node; the size_t cast keeps the doubling from wrapping in 32 bits.
    workspace->m_ChildInputVectorArray = NewArray<float>(allocator, 2 * size_t(nodeCount));
    const bool complete = nodeCount == 0 || (workspace->m_BlendArray != nullptr && workspace->m_ChildWeightArray != nullptr &&
                                             workspace->m_ChildInputVectorArray != nullptr);
    // All or nothing: one missing array sets the count to 0, and EvaluateBlendTree then refuses
    // any tree that has nodes.
    workspace->m_NodeCount = complete ? nodeCount : 0;
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    Free(allocator, workspace->m_BlendArray);
    Free(allocator, workspace->m_ChildWeightArray);
    Free(allocator, workspace->m_ChildInputVectorArray);
    memory::Delete(allocator, workspace);
}

// Walks the nodes once in array order. A node's weight is read when its index comes up, so node 0
// must be the root and each child must come after its parent; a child placed earlier would already
// have been passed with weight 0. The output's duration is the weighted sum of the leaf durations.
uint32_t EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                           BlendTreeWorkspace& workspace, const AnimationSet& animationSet, uint32_t leafIndexOffset)
{
    // Clears every id first, so the entries after the last one written act as the end marker.
    for (uint32_t i = 0; i < output.m_LeafCount; ++i)
        output.m_LeafArray[i].m_ID = -1;
    output.m_Duration = 0;
    uint32_t written = 0;
    const uint32_t nodeCount = tree.m_NodeArray.count;
    if (nodeCount > 0 && nodeCount <= workspace.m_NodeCount)
    {
        std::fill_n(workspace.m_BlendArray, nodeCount, 0.0f);
        workspace.m_BlendArray[0] = 1;
        uint32_t leafNumber = 0;
        for (uint32_t n = 0; n < nodeCount; ++n)
        {
            const BlendTreeNodeConstant& node = *tree.m_NodeArray[n];
            const float weight = workspace.m_BlendArray[n];
            if (node.IsLeaf())
            {
                if (weight > 0 && written < output.m_LeafCount)
                {
                    // The leaf's position among all leaves of the tree, shifted by
                    // leafIndexOffset, selects its clip: with an offset of 3, the second leaf uses
                    // clip 4.
                    const uint32_t clip = leafNumber + leafIndexOffset;
                    const ClipMuscleConstant* muscle =
                        clip < animationSet.m_ClipCount ? animationSet.m_ClipConstant[clip].m_Clip : nullptr;
                    const float length = muscle != nullptr ? muscle->m_StopTime - muscle->m_StartTime : 0;
                    // The node's m_Duration scales the clip's length, and a negative scale means
                    // reverse play. A 2 second clip with -0.5 gives -1: the leaf is marked
                    // reversed and adds 1 times its weight to the total. A leaf without a clip is
                    // still written, with length 0.
                    const float duration = length * node.m_Duration;
                    output.m_LeafArray[written] = {weight, int32_t(node.m_ClipID), duration < 0, node.m_Mirror, node.m_CycleOffset};
                    output.m_Duration += std::fabs(duration) * weight;
                    ++written;
                }
                // Counted for unweighted leaves too, otherwise the numbering would slip against
                // the clip list as weights change.
                ++leafNumber;
                continue;
            }
            const uint32_t children = node.m_ChildIndices.count;
            if (children == 0)
                continue;
            float x = 0, y = 0;
            if (!ReadParameter(input, node.m_BlendEventID, x) ||
                (node.m_BlendType != kSimple1D && !ReadParameter(input, node.m_BlendEventYID, y)))
                continue; // an unknown parameter leaves the children unweighted
            // Zeroed here because a blend type that GetChildWeights does not handle leaves the
            // array untouched, which gives its children no weight.
            std::fill_n(workspace.m_ChildWeightArray, children, 0.0f);
            GetChildWeights(node, workspace, workspace.m_ChildWeightArray, x, y);
            // Weights multiply down the tree: a child given 0.5 under a node of weight 0.5 ends at
            // 0.25. The result is assigned, not added.
            for (uint32_t c = 0; c < children; ++c)
                workspace.m_BlendArray[node.m_ChildIndices[c]] = workspace.m_ChildWeightArray[c] * weight;
        }
    }
    // With no leaf written, the duration is 1 rather than 0.
    if (written == 0)
        output.m_Duration = 1;
    return written;
}

// The simple kinds take their count from the child indices, the freeform kinds from the child
// position array, so the two lengths have to agree. The y value is used by the 2D kinds only.
void GetChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x, float y)
{
    switch (node.m_BlendType)
    {
    case kSimple1D:
        GetWeightsSimple1D(node.m_Blend1dData->m_ChildThresholdArray.begin(), node.m_ChildIndices.count, weights, x);
        break;
    case kSimpleDirectional2D:
        GetWeightsSimpleDirectional(node.m_Blend2dData->m_ChildPositionArray.begin(), node.m_ChildIndices.count, weights, x, y);
        break;
    case kFreeformDirectional2D: GetWeightsFreeformDirectional(*node.m_Blend2dData, workspace, weights, x, y); break;
    case kFreeformCartesian2D: GetWeightsFreeformCartesian(*node.m_Blend2dData, workspace, weights, x, y); break;
    default: break;
    }
}

// Interpolates linearly between the two thresholds around x; they must be in ascending order. For
// thresholds {0, 1, 3} and x = 2, the first child gets 0, the second (2 - 3) / (1 - 3) = 0.5 and
// the third (2 - 1) / (3 - 1) = 0.5.
void GetWeightsSimple1D(const float* t, uint32_t count, float* weights, float x)
{
    if (count == 0)
        return;
    // Clamping gives the end child full weight when x lies outside the range. The inner max keeps
    // the upper bound from falling below the lower one, which std::clamp requires.
    x = std::clamp(x, t[0], std::max(t[0], t[count - 1]));
    for (uint32_t i = 0; i < count; ++i)
    {
        float w;
        if (x >= t[i])
        {
            if (i == count - 1)
                w = 1;
            else if (x > t[i + 1])
                w = 0;
            else // equal neighbouring thresholds give everything to the later child
                w = t[i] == t[i + 1] ? 0 : (x - t[i + 1]) / (t[i] - t[i + 1]);
        }
        else
        {
            if (i == 0)
                w = 1;
            else if (x < t[i - 1])
                w = 0;
            else
                w = (x - t[i - 1]) / (t[i] - t[i - 1]);
        }
        weights[i] = w;
    }
}

// Finds the nearest child direction on either side of the input and solves for the weights of
// those two, the remainder going to the child at the origin. For children (1, 0), (0, 1) and (0,
// 0) with input (0.25, 0.5), the weights are 0.25, 0.5 and 0.25.
void GetWeightsSimpleDirectional(const Vector2f* p, uint32_t count, float* weights, float x, float y)
{
    if (count == 0)
        return;
    std::fill_n(weights, count, 0.0f);
    if (count == 1)
    {
        weights[0] = 1;
        return;
    }
    auto atOrigin = [](const Vector2f& v) { return v.x == 0 && v.y == 0; };
    // A zero input has no direction to compare, so it is settled here: the first child at the
    // origin takes everything, or all children share equally.
    if (x == 0 && y == 0)
    {
        for (uint32_t i = 0; i < count; ++i)
            if (atOrigin(p[i]))
            {
                weights[i] = 1;
                return;
            }
        std::fill_n(weights, count, 1.0f / float(count));
        return;
    }
    int32_t centre = -1, a = -1, b = -1;
    float bestA = -100000, bestB = -100000;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (atOrigin(p[i]))
        {
            // A second child at the origin ends the search with every weight 0.
            if (centre >= 0)
            {
                std::fill_n(weights, count, 0.0f);
                return;
            }
            centre = int32_t(i);
            continue;
        }
        const float inverseLength = 1.0f / std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
        const float ux = p[i].x * inverseLength, uy = p[i].y * inverseLength;
        const float dot = ux * x + uy * y;
        // The sign tells the side: above 0 the input lies counterclockwise of this child, a
        // candidate for a; otherwise, exact alignment included, it competes for b. The larger dot
        // is the smaller angle, as the input's length scales every dot alike.
        const float cross = ux * y - uy * x;
        if (cross > 0)
        {
            if (dot > bestA)
            {
                bestA = dot;
                a = int32_t(i);
            }
        }
        else if (dot > bestB)
        {
            bestB = dot;
            b = int32_t(i);
        }
    }
    float centreWeight = 1;
    if (a >= 0 && b >= 0)
    {
        const Vector2f& pa = p[a];
        const Vector2f& pb = p[b];
        // Cramer's rule for wa * pa + wb * pb = input.
        const float det = pa.x * pb.y - pa.y * pb.x;
        float wa = (pb.y * x - pb.x * y) / det;
        float wb = (pa.x * y - pa.y * x) / det;
        centreWeight = 1 - wa - wb;
        // The input lies beyond the line between the two children, so they are scaled to a sum of
        // 1: for (1, 0) and (0, 1), input (1, 1) gives 1 and 1, then 0.5 each.
        if (centreWeight < 0)
        {
            const float sum = wa + wb;
            wa /= sum;
            wb /= sum;
            centreWeight = 0;
        }
        else if (centreWeight > 1)
        {
            wa = wb = 0;
            centreWeight = 1;
        }
        weights[a] = wa;
        weights[b] = wb;
    }
    // Without a child at the origin the remainder is spread evenly over all children. If only one
    // side had a candidate, centreWeight is still 1 and the whole weight goes this way.
    if (centre >= 0)
        weights[centre] = centreWeight;
    else
        for (uint32_t i = 0; i < count; ++i)
            weights[i] += centreWeight / float(count);
}

namespace
{
// How far child i keeps its weight against neighbour j: 1 when the input matches i, falling as the
// input moves along the pair vector. The vector's x is an angle and its y a magnitude difference.
// With pair (1, 1), g = 1 and an input offset of (0.5, 0.5), the result is 1 - 1 / 2 = 0.5.
float GetWeightFreeformDirectional(const Blend2dDataConstant& data, const float* inputs, uint32_t i, uint32_t j, bool inputAtOrigin)
{
    const uint32_t n = data.m_ChildPositionArray.count;
    // The pair tables are n by n with j choosing the row; the Cartesian variant uses the same
    // layout.
    const uint32_t e = i + j * n;
    const Vector2f& pair = data.m_ChildPairVectorArray[e];
    const float g = data.m_ChildPairAvgMagInvArray[e];
    float ai = inputs[2 * i];
    const float mi = inputs[2 * i + 1];
    float va = pair.x;
    const float vm = pair.y;
    auto atOrigin = [&](uint32_t k) { return data.m_ChildPositionArray[k].x == 0 && data.m_ChildPositionArray[k].y == 0; };
    // A child at the origin has no angle of its own, so the pair's angle is replaced by the
    // input's angle to the other child.
    if (atOrigin(i))
        va = inputs[2 * j];
    else if (atOrigin(j))
        va = ai;
    else if (va == 0)
        ai = 0;
    else if (inputAtOrigin)
        ai = va;
    return 1 - (ai * va + (g * mi) * vm) / (va * va + vm * vm);
}
} // namespace

// Works in angle and magnitude: the first loop stores the input's offset from each child, the
// second takes the smallest influence over the child's neighbours.
void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, BlendTreeWorkspace& workspace, float* weights, float x, float y)
{
    const uint32_t n = data.m_ChildPositionArray.count;
    float* inputs = workspace.m_ChildInputVectorArray;
    const float length = std::sqrt(x * x + y * y);
    const bool inputAtOrigin = x == 0 && y == 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vector2f& p = data.m_ChildPositionArray[i];
        const float magnitude = data.m_ChildMagnitudeArray[i];
        // Either length being 0 would make the cosine below divide by 0, so the angle is set to 0.
        if (inputAtOrigin || (p.x == 0 && p.y == 0))
        {
            inputs[2 * i] = 0;
            inputs[2 * i + 1] = length - magnitude;
            continue;
        }
        const float cosine = (p.x * x + p.y * y) / (std::sqrt(p.x * p.x + p.y * p.y) * length);
        // Rounding can push the cosine just past 1, where acos returns NaN. As acos gives no sign,
        // the cross product supplies it: child (1, 0) with input (0, -1) gives minus a quarter
        // turn.
        float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f));
        if (p.x * y - p.y * x < 0)
            angle = -angle;
        inputs[2 * i] = angle;
        inputs[2 * i + 1] = length - magnitude;
    }
    constexpr float kPi = 3.14159265358979f;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Starts from a limit set by the angle alone: 1 when aligned, 0.5 at a quarter turn, 0
        // when opposite.
        float w = 1 - std::fabs(inputs[2 * i]) / kPi;
        for (uint32_t j : data.m_ChildNeighborListArray[i].m_NeighborArray)
        {
            const float h = GetWeightFreeformDirectional(data, inputs, i, j, inputAtOrigin);
            if (h <= 0)
            {
                w = 0;
                break;
            }
            w = std::min(w, h);
        }
        weights[i] = w;
    }
    // If every child was cut to 0, Normalize hands out equal shares.
    Normalize(weights, n);
}

// Same scheme as the directional variant, on plain x and y offsets. With offset (1, 0), pair
// vector (2, 0) and factor 0.25, the influence is 1 - 0.25 * 2 = 0.5. The smallest over the
// neighbours wins, and a child without neighbours keeps 1 until Normalize.
void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, BlendTreeWorkspace& workspace, float* weights, float x, float y)
{
    const uint32_t n = data.m_ChildPositionArray.count;
    float* d = workspace.m_ChildInputVectorArray;
    for (uint32_t i = 0; i < n; ++i)
    {
        d[2 * i] = x - data.m_ChildPositionArray[i].x;
        d[2 * i + 1] = y - data.m_ChildPositionArray[i].y;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        float w = 1;
        for (uint32_t j : data.m_ChildNeighborListArray[i].m_NeighborArray)
        {
            if (j == i)
                continue;
            const uint32_t e = i + j * n;
            const Vector2f& v = data.m_ChildPairVectorArray[e];
            const float h = 1 - data.m_ChildPairAvgMagInvArray[e] * (d[2 * i] * v.x + d[2 * i + 1] * v.y);
            if (h < 0)
            {
                w = 0;
                break;
            }
            w = std::min(w, h);
        }
        weights[i] = w;
    }
    Normalize(weights, n);
}
} // namespace kinovel
