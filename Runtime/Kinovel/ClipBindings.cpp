/*
 * Merges the bindings of a controller's clips into one table of distinct targets and works out,
 * clip by clip, which curve feeds which target. BuildControllerClipBindings makes two passes over
 * the clips. The first fills an ordered map and settles whether a target is animated or constant;
 * the targets are then numbered, and the second pass writes the per-clip curve tables from those
 * numbers. Both passes step through a clip's bindings with a running curve index, so a binding's
 * place in the list and its component count together say where its curves lie.
 */
#include "Runtime/Kinovel/ClipBindings.h"

#include <cstring>
#include <map>
#include <vector>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Kinovel/ClipEvaluation.h"
#include "Runtime/Kinovel/KinovelAllocator.h"

namespace kinovel
{
// The class is tested first because an attribute number has its transform meaning only there:
// attribute 2 takes four curves on a transform but one on any other class. The merging and mapping
// loops advance their curve index by this result, so a change here shifts every later binding of a
// clip.
int CurveBinding::ComponentCount() const
{
    if (classID != kTransformClass)
        return 1;
    return attribute == kRotation ? 4 : attribute == kPosition || attribute == kScale ? 3 : 1;
}

namespace
{
// The largest int16_t, the element type of the per-clip curve tables. The highest curve index is
// then 32766, which fits beside the -1 that marks a target without a curve.
constexpr uint32_t kMaxClipCurves = 32767;

// One transform property is one target whatever else its binding says; transforms come first.
struct BindingOrder
{
    // Keys that compare equal share one merged entry, so this decides what counts as the same
    // target. The order also becomes the order of the result's arrays.
    bool operator()(const CurveBinding& a, const CurveBinding& b) const
    {
        // Attribute before path groups the transforms as positions, rotations, then scales. Script
        // and custom type are ignored, so two bindings that differ only there merge into one.
        if (a.classID == CurveBinding::kTransformClass && b.classID == CurveBinding::kTransformClass)
            return a.attribute != b.attribute ? a.attribute < b.attribute : a.path < b.path;
        // Class ids are unsigned, so -1 sorts transforms ahead of every other class.
        const int ca = a.classID == CurveBinding::kTransformClass ? -1 : int(a.classID);
        const int cb = b.classID == CurveBinding::kTransformClass ? -1 : int(b.classID);
        if (ca != cb)
            return ca < cb;
        if (a.isPPtrCurve != b.isPPtrCurve)
            return a.isPPtrCurve < b.isPPtrCurve;
        if (a.customType != b.customType)
            return a.customType < b.customType;
        if (a.path != b.path)
            return a.path < b.path;
        if (a.script != b.script)
            return a.script < b.script;
        return a.attribute < b.attribute;
    }
};

// What the merged map keeps for a target. The index stays -1 until the targets are numbered, and a
// kind of kLastType means the target has no curve table.
struct MergeEntry
{
    uint32_t kind = kLastType;
    int32_t index = -1;
    int state = 0; // 0 new, 2 constant in every clip so far, 3 animated
    float constant[4] = {};
};

// Copies the bytes straight into allocator memory, so T must be trivially copyable. Null for an
// empty vector as well as for a failed allocation.
template<class T>
T* CopyOut(const std::vector<T>& values, memory::Allocator& allocator)
{
    if (values.empty())
        return nullptr;
    auto* out = static_cast<T*>(allocator.Allocate(sizeof(T) * values.size(), alignof(T)));
    if (out != nullptr)
        std::memcpy(static_cast<void*>(out), values.data(), sizeof(T) * values.size());
    return out;
}

// Whether the clip's curves can be evaluated and its bindings followed; too many curves leave it out
// even without bindings, as the evaluation would still make room for them all.
bool IsClipUsable(const ClipBindingSource& source)
{
    // A missing clip passes without an error; the caller skips it with a test of its own.
    if (source.clip == nullptr || source.clip->m_Clip.IsNull())
        return true;
    const uint64_t curves = GetClipCurveCount(*source.clip);
    // Summed in 64 bits so that a large binding count cannot wrap round and pass the test. Fewer
    // bound curves than the clip has is allowed, as the muscle index array may name curves too.
    uint64_t needed = 0;
    for (uint32_t b = 0; b < source.bindingCount; ++b)
        needed += uint64_t(source.bindings[b].ComponentCount());
    if (curves > kMaxClipCurves || needed > curves)
    {
        ZANTH_LOG_ERROR("An animation clip of the controller %s; it is left out.",
                        curves > kMaxClipCurves ? "has more than 32767 curves" : "binds more curves than it has");
        return false;
    }
    return true;
}
// Gives the entry its own copy of the instance ids. The count is set only once the array exists,
// so a failed allocation does not leave a count without data.
void CopyPPtrMapping(AnimationSet::Clip& entry, const ClipBindingSource& source, memory::Allocator& allocator)
{
    entry.m_PPtrMapping = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * source.pptrMappingCount, alignof(int32_t)));
    if (entry.m_PPtrMapping != nullptr)
    {
        std::memcpy(entry.m_PPtrMapping, source.pptrMapping, sizeof(int32_t) * source.pptrMappingCount);
        entry.m_PPtrMappingCount = source.pptrMappingCount;
    }
}

// The clip's bindings into the merged table: a binding stays constant (2) while every clip that has it holds
// the same constant transform values, else it is animated (3).
void MergeClipCurves(const ClipBindingSource& source, std::map<CurveBinding, MergeEntry, BindingOrder>& merged)
{
    const Clip& curves = *source.clip->m_Clip;
    // Curves run streamed, dense, then constant, so this is the index of the first constant one.
    // With 4 streamed and 3 dense curves, a binding that starts at curve 7 reads constant value 0.
    const uint32_t firstConstant = curves.m_StreamedClip.curveCount + curves.m_DenseClip.m_CurveCount;
    uint32_t c = 0;
    for (uint32_t b = 0; b < source.bindingCount; ++b)
    {
        const CurveBinding& binding = source.bindings[b];
        const int k = binding.ComponentCount();
        // A target seen for the first time gets a fresh entry in state 0.
        MergeEntry& entry = merged[binding];
        // Only transforms are ever kept as constants. State 3 is final: no later clip can turn the
        // target back into a constant one.
        if (c < firstConstant || binding.classID != CurveBinding::kTransformClass)
            entry.state = 3;
        else if (entry.state != 3)
        {
            // a constant transform curve: its values, checked against the constant part's length
            const float* values = curves.m_ConstantClip.data.begin() + (c - firstConstant);
            // The first clip to hold the target supplies the values that later clips are compared
            // with.
            if (entry.state == 0)
            {
                std::memcpy(entry.constant, values, sizeof(float) * size_t(k));
                entry.state = 2;
            }
            else if (std::memcmp(entry.constant, values, sizeof(float) * size_t(k)) != 0)
                entry.state = 3;
        }
        c += uint32_t(k);
    }
}

// Maps a value kind to its table in AnimationSet::Clip, or -1 for a kind without one, such as the
// kLastType of an unnumbered target.
int BindingTableOf(uint32_t kind)
{
    switch (kind)
    {
    case kPositionType: return int(AnimationSet::kPositionBindings);
    case kQuaternionType: return int(AnimationSet::kQuaternionBindings);
    case kScaleType: return int(AnimationSet::kScaleBindings);
    case kFloatType: return int(AnimationSet::kFloatBindings);
    case kIntType: return int(AnimationSet::kIntBindings);
    default: return -1;
    }
}

// Where each of the clip's animated curves goes in each kind's values, -1 where it has none; its curve count
// reaches past its last animated curve and every curve its index array names.
void MapClipCurves(AnimationSet::Clip& clip, const ClipBindingSource& source,
                   std::map<CurveBinding, MergeEntry, BindingOrder>& merged, const uint32_t* next,
                   memory::Allocator& allocator)
{
    // Lists the kinds so that each table can be sized by the number of targets of its kind. It
    // must agree with BindingTableOf, or a table would be allocated for one kind and indexed by
    // another.
    const uint32_t kindOfTable[AnimationSet::kBindingKindCount] = {kPositionType, kQuaternionType, kScaleType, kFloatType, kIntType};
    for (int t = 0; t < AnimationSet::kBindingKindCount; ++t)
    {
        const uint32_t count = next[kindOfTable[t]];
        if (count == 0)
            continue;
        // The size covers the targets of all clips, not just this clip's. The fill with -1 leaves
        // those the clip does not animate marked as having no curve.
        clip.m_Bindings[t] = static_cast<int16_t*>(allocator.Allocate(sizeof(int16_t) * count, alignof(int16_t)));
        if (clip.m_Bindings[t] != nullptr)
            std::fill_n(clip.m_Bindings[t], count, int16_t(-1));
    }
    uint32_t c = 0, last = 0;
    for (uint32_t b = 0; b < source.bindingCount; ++b)
    {
        const CurveBinding& binding = source.bindings[b];
        // MergeClipCurves has already entered each binding of a usable clip, so this lookup finds
        // an entry and adds none.
        const MergeEntry& entry = merged[binding];
        const int t = BindingTableOf(entry.kind);
        // Only the first curve of a binding is stored; the other components follow it. Constant
        // targets keep their -1, as their value is in m_ConstantValues.
        if (t >= 0 && entry.index >= 0 && clip.m_Bindings[t] != nullptr && !(entry.state == 2))
            clip.m_Bindings[t][entry.index] = int16_t(c);
        c += uint32_t(binding.ComponentCount());
        // Trailing constant curves are not counted. An animated rotation followed by a constant
        // position leaves this at 4, not 7.
        if (entry.state == 3)
            last = c;
    }
    clip.m_CurveCount = last;
    // An index of -1 adds 0 here, while one that names curve 9 raises the count to at least 10.
    for (int32_t index : clip.m_Clip->m_IndexArray)
        clip.m_CurveCount = std::max(clip.m_CurveCount, uint32_t(index + 1));
}

// The animated values: floats, object references, then transforms; float curves of the animator drive the
// parameter of their id.
void FillAnimatedValues(ValueArrayConstant& values, AnimationSet& set, const ControllerConstant& controller,
                        const std::vector<CurveBinding>& floats, const std::vector<CurveBinding>& pptrs,
                        const std::vector<ControllerClipBindings::TransformBinding>& transforms,
                        memory::Allocator& allocator)
{
    // Runs on through the three loops, so the array must hold exactly as many values as the three
    // lists together; the caller checks that count first.
    uint32_t v = 0;
    for (uint32_t i = 0; i < floats.size(); ++i)
        values.m_ValueArray[v++] = {floats[i].attribute, 0, kFloatType, i};
    for (uint32_t i = 0; i < pptrs.size(); ++i)
        values.m_ValueArray[v++] = {pptrs[i].attribute, 0, kIntType, i};
    // Counts each transform kind on its own, so the first rotation gets index 0 however many
    // positions come before it.
    uint32_t kindIndex[kLastType + 1] = {};
    for (const auto& transform : transforms)
    {
        const uint32_t kind = transform.attribute == CurveBinding::kScale      ? kScaleType
                              : transform.attribute == CurveBinding::kRotation ? kQuaternionType
                                                                               : kPositionType;
        values.m_ValueArray[v++] = {transform.path, 0, kind, kindIndex[kind]++};
    }
    SetAnimationSetValues(set, controller, &values, allocator);
    for (uint32_t i = 0; i < floats.size(); ++i)
    {
        if (floats[i].classID != CurveBinding::kAnimatorClass)
            continue;
        // The attribute of an animator curve is looked up as a parameter id. A negative result
        // means no such parameter, and the test against m_ParameterCount keeps the write inside
        // the map.
        const int32_t parameter = FindValueIndex(controller.m_Values.Get(), floats[i].attribute);
        if (parameter >= 0 && uint32_t(parameter) < set.m_ParameterCount)
            set.m_ParameterMap[parameter] = int32_t(i);
    }
}
} // namespace

ControllerClipBindings* BuildControllerClipBindings(const ControllerConstant* controller, const ClipBindingSource* clips,
                                                    uint32_t clipCount, memory::Allocator& allocator)
{
    if (controller == nullptr)
        return nullptr;
    auto* result = memory::New<ControllerClipBindings>(allocator);
    if (result == nullptr)
        return nullptr;
    AnimationSet* set = CreateAnimationSet(*controller, clipCount, allocator);
    result->m_AnimationSet = set;
    if (set == nullptr)
        return result;
    set->m_IntegerRemapStride = 4;

    // Remembers which clips took part in the merge, so that the second pass maps exactly those.
    std::vector<bool> usable(clipCount, false);
    std::map<CurveBinding, MergeEntry, BindingOrder> merged;
    for (uint32_t i = 0; i < clipCount && i < set->m_ClipCount; ++i)
    {
        // Set before the clip is checked, so a clip that is left out still keeps its place in the
        // list.
        set->m_ClipConstant[i].m_ClipIndex = int32_t(i);
        const ClipBindingSource& source = clips[i];
        if (!IsClipUsable(source))
            continue;
        if (source.clip == nullptr || source.clip->m_Clip.IsNull())
            continue;
        usable[i] = true;
        set->m_ClipConstant[i].m_Clip = source.clip;
        if (source.pptrMappingCount > 0 && source.pptrMapping != nullptr)
            CopyPPtrMapping(set->m_ClipConstant[i], source, allocator);
        MergeClipCurves(source, merged);
    }

    // The pointers into the map stay valid because a std::map does not move its elements and
    // nothing is inserted from here on.
    std::vector<std::pair<const CurveBinding*, MergeEntry*>> order;
    // Animated targets come before constant ones, and within each group the map's order holds.
    // Targets that are not transforms are always in state 3, so the constant group holds
    // transforms only.
    for (int state : {3, 2})
        for (auto& [binding, entry] : merged)
            if (entry.state == state)
                order.push_back({&binding, &entry});
    // The next free index for each kind. Two animated positions and one constant position get 0, 1
    // and 2, so the animated ones lead within their kind.
    uint32_t next[kLastType + 1] = {};
    std::vector<CurveBinding> floats, pptrs;
    std::vector<ControllerClipBindings::TransformBinding> transforms;
    std::vector<float> constants;
    for (auto& [binding, entry] : order)
    {
        if (binding->classID == CurveBinding::kTransformClass)
        {
            entry->kind = binding->attribute == CurveBinding::kScale      ? kScaleType
                          : binding->attribute == CurveBinding::kRotation ? kQuaternionType
                          : binding->attribute == CurveBinding::kPosition ? kPositionType
                                                                          : kLastType;
            transforms.push_back({binding->path, binding->attribute});
            // Animated transforms come first, so the list's length after the last of them is their
            // count. Constant ones append their components, which puts m_ConstantValues in the
            // order of the constant transform targets.
            if (entry->state == 3)
                result->m_AnimatedTransformCount = uint32_t(transforms.size());
            else
                constants.insert(constants.end(), entry->constant, entry->constant + binding->ComponentCount());
        }
        else if (binding->isPPtrCurve != 0)
        {
            entry->kind = kIntType;
            pptrs.push_back(*binding);
        }
        else if (binding->IsAnimatorInternal())
            entry->kind = kLastType;
        else
        {
            entry->kind = kFloatType;
            floats.push_back(*binding);
        }
        // Targets of kind kLastType take no index and so no table slot, but their curves still
        // move the running curve index.
        if (entry->kind != kLastType)
            entry->index = int32_t(next[entry->kind]++);
    }

    // Per clip where each of its curves goes.
    for (uint32_t i = 0; i < clipCount && i < set->m_ClipCount; ++i)
    {
        if (!usable[i])
            continue;
        // Needs the finished merge and numbering: any clip may still turn a target animated, and
        // the tables are sized by the final counts in next.
        MapClipCurves(set->m_ClipConstant[i], clips[i], merged, next, allocator);
    }

    // The animated values: floats, object references, then transforms.
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, uint32_t(floats.size() + pptrs.size() + transforms.size()), allocator);
    if (values != nullptr && values->m_ValueArray.count == floats.size() + pptrs.size() + transforms.size())
        FillAnimatedValues(*values, *set, *controller, floats, pptrs, transforms, allocator);

    result->m_FloatBindingCount = uint32_t(floats.size());
    result->m_FloatBindings = CopyOut(floats, allocator);
    result->m_PPtrBindingCount = uint32_t(pptrs.size());
    result->m_PPtrBindings = CopyOut(pptrs, allocator);
    result->m_TransformBindingCount = uint32_t(transforms.size());
    result->m_TransformBindings = CopyOut(transforms, allocator);
    result->m_ConstantValueCount = uint32_t(constants.size());
    result->m_ConstantValues = CopyOut(constants, allocator);
    return result;
}

// Takes the allocator the bindings were built with. The struct goes last because the pointers to
// everything else are read from it.
void DestroyControllerClipBindings(ControllerClipBindings* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    for (void* array : {static_cast<void*>(bindings->m_FloatBindings), static_cast<void*>(bindings->m_PPtrBindings),
                        static_cast<void*>(bindings->m_TransformBindings), static_cast<void*>(bindings->m_ConstantValues)})
        if (array != nullptr)
            allocator.Deallocate(array);
    DestroyAnimationSet(bindings->m_AnimationSet, allocator);
    memory::Delete(allocator, bindings);
}
} // namespace kinovel
