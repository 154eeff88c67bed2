/*
 * Creates, copies, masks and blends sets of animated values that are stored in one array per kind.
 * A ValueArrayConstant describes the entries, and each entry's type and slot say where its value
 * lives; CountValues turns that description into the array sizes that values and masks share. The
 * blend functions then run over the slots kind by kind and write only where a mask flag is set.
 * Functions that work on slots need arrays made from matching constants, while the indexed copies
 * translate between different ones. Additive layers, ValueArraySub and ValueArrayAddDelta all
 * apply a rotation delta on the right, so their deltas fit together.
 */
#include "Runtime/Kinovel/ValueArray.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Kinovel/KinovelAllocator.h"

namespace kinovel
{
// Scans from the front, so the first of several equal ids wins. The result is the entry's
// position; the caller still needs that entry's m_Index to reach the value. A null constant and an
// unknown id both give -1.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    const ValueConstant* values = constant->m_ValueArray.begin();
    for (uint32_t i = 0; i < constant->m_ValueArray.count; ++i)
        if (values[i].m_ID == id)
            return int32_t(i);
    return -1;
}

// Makes entries of a single type with id 0, where entry i owns slot i. With id 0 throughout,
// FindValueIndex cannot tell them apart, so they are reached by position.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    auto* constant = memory::New<ValueArrayConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    if (memory::AllocateArray(constant->m_ValueArray, count, allocator))
        for (uint32_t i = 0; i < constant->m_ValueArray.count; ++i)
            constant->m_ValueArray[i] = {0, 0, type, i};
    return constant;
}

// Takes the first count entries, or all of them when the source has fewer. The entries keep their
// slots, so a shortened copy may hold slots that no longer run from 0 without gaps.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, uint32_t count, memory::Allocator& allocator)
{
    auto* constant = memory::New<ValueArrayConstant>(allocator);
    count = std::min(count, source.m_ValueArray.count);
    // The check for zero keeps memcpy away from the pointers of an empty array.
    if (constant != nullptr && memory::AllocateArray(constant->m_ValueArray, count, allocator) && count > 0)
        std::memcpy(constant->m_ValueArray.begin(), source.m_ValueArray.begin(), count * sizeof(ValueConstant));
    return constant;
}

// The entries go first, since they are reached through the struct that is deleted after them. The
// allocator must be the one that created both.
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    memory::FreeArray(constant->m_ValueArray, allocator);
    memory::Delete(allocator, constant);
}

// Counts entries per kind, with bools and triggers added together because they share an array.
// Since these counts become array sizes, the slots of a kind must stay below its count: one bool
// and one trigger need slots 0 and 1, not 0 and 0. Unknown types get no storage.
ValueCounts CountValues(const ValueArrayConstant& constant)
{
    ValueCounts counts;
    for (const ValueConstant& value : constant.m_ValueArray)
    {
        switch (value.m_Type)
        {
        case kFloatType: ++counts.floatCount; break;
        case kIntType: ++counts.intCount; break;
        case kBoolType:
        case kTriggerType: ++counts.boolCount; break;
        case kPositionType: ++counts.positionCount; break;
        case kQuaternionType: ++counts.quaternionCount; break;
        case kScaleType: ++counts.scaleCount; break;
        default: break;
        }
    }
    return counts;
}

// Sizes one array per kind from the entry counts. Null comes back only when the struct itself
// cannot be allocated.
ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    auto* values = memory::New<ValueArray>(allocator);
    if (values == nullptr)
        return nullptr;
    const ValueCounts counts = CountValues(constant);
    memory::AllocateArray(values->m_BoolValues, counts.boolCount, allocator);
    memory::AllocateArray(values->m_IntValues, counts.intCount, allocator);
    memory::AllocateArray(values->m_FloatValues, counts.floatCount, allocator);
    memory::AllocateArray(values->m_PositionValues, counts.positionCount, allocator);
    // Rotations start as identity, since an all-zero quaternion is no rotation and could not be
    // normalized.
    if (memory::AllocateArray(values->m_QuaternionValues, counts.quaternionCount, allocator))
        for (float4& q : values->m_QuaternionValues)
            q = {0, 0, 0, 1};
    // Scales start at 1, so an unset one leaves sizes as they are.
    if (memory::AllocateArray(values->m_ScaleValues, counts.scaleCount, allocator))
        for (float4& s : values->m_ScaleValues)
            s = {1, 1, 1, 1};
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (values == nullptr)
        return;
    memory::FreeArray(values->m_BoolValues, allocator);
    memory::FreeArray(values->m_IntValues, allocator);
    memory::FreeArray(values->m_FloatValues, allocator);
    memory::FreeArray(values->m_PositionValues, allocator);
    memory::FreeArray(values->m_QuaternionValues, allocator);
    memory::FreeArray(values->m_ScaleValues, allocator);
    memory::Delete(allocator, values);
}

// Sizes match those of CreateValueArray, so one slot number serves a value and its flag. Bools get
// no flags, which means a masked copy with such a mask moves none of them. Callers choose the
// starting flags with SetValueArrayMask.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    auto* mask = memory::New<ValueArrayMask>(allocator);
    if (mask == nullptr)
        return nullptr;
    const ValueCounts counts = CountValues(constant);
    memory::AllocateArray(mask->m_IntValues, counts.intCount, allocator);
    memory::AllocateArray(mask->m_FloatValues, counts.floatCount, allocator);
    memory::AllocateArray(mask->m_PositionValues, counts.positionCount, allocator);
    memory::AllocateArray(mask->m_QuaternionValues, counts.quaternionCount, allocator);
    memory::AllocateArray(mask->m_ScaleValues, counts.scaleCount, allocator);
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    if (mask == nullptr)
        return;
    memory::FreeArray(mask->m_BoolValues, allocator);
    memory::FreeArray(mask->m_IntValues, allocator);
    memory::FreeArray(mask->m_FloatValues, allocator);
    memory::FreeArray(mask->m_PositionValues, allocator);
    memory::FreeArray(mask->m_QuaternionValues, allocator);
    memory::FreeArray(mask->m_ScaleValues, allocator);
    memory::Delete(allocator, mask);
}

namespace
{
// The five maskable kinds of a mask, paired with another's.
template<class F>
void ForMaskKinds(ValueArrayMask& a, const ValueArrayMask* b, F&& f)
{
    // Bool flags are not visited, so setting, copying, combining and inverting masks leaves them
    // alone. Without a second mask the callback gets null as its other array and must not read it.
    f(a.m_IntValues, b ? &b->m_IntValues : nullptr);
    f(a.m_FloatValues, b ? &b->m_FloatValues : nullptr);
    f(a.m_PositionValues, b ? &b->m_PositionValues : nullptr);
    f(a.m_QuaternionValues, b ? &b->m_QuaternionValues : nullptr);
    f(a.m_ScaleValues, b ? &b->m_ScaleValues : nullptr);
}

// Copies as many elements as both arrays have and leaves the rest of a longer destination as it
// was. The bytes are copied directly, so T must be a plain type.
template<class T>
void CopyPrefix(const BlobArray<T>& source, BlobArray<T>& destination)
{
    const uint32_t count = std::min(source.count, destination.count);
    if (count > 0)
        std::memcpy(destination.begin(), source.begin(), count * sizeof(T));
}

template<class T>
void CopyMasked(const BlobArray<T>& source, BlobArray<T>& destination, const BlobArray<bool>& mask)
{
    // Bools take this exit with masks from CreateValueArrayMask, which have no bool flags.
    if (mask.count == 0)
        return;
    const uint32_t count = std::min({source.count, destination.count, mask.count});
    // Through plain pointers: a store of a flag or value may alias the arrays' own offsets, which would
    // otherwise be read again for every element.
    const T* from = source.begin();
    T* to = destination.begin();
    const bool* flags = mask.begin();
    for (uint32_t i = 0; i < count; ++i)
        if (flags[i])
            to[i] = from[i];
}

// Copies the value of source entry s into destination entry d when both are of one kind.
void CopyEntry(const ValueConstant& s, const ValueArray& source, const ValueConstant& d, ValueArray& destination)
{
    // The types must be equal, not only stored alike: a bool is not copied into a trigger,
    // although both live in the bool array.
    if (s.m_Type != d.m_Type)
        return;
    // Both slots are checked against their arrays, so an entry whose slot lies outside is skipped
    // and the destination keeps its value.
    auto copy = [&](const auto& from, auto& to) {
        if (s.m_Index < from.count && d.m_Index < to.count)
            to[d.m_Index] = from[s.m_Index];
    };
    switch (s.m_Type)
    {
    case kFloatType: copy(source.m_FloatValues, destination.m_FloatValues); break;
    case kIntType: copy(source.m_IntValues, destination.m_IntValues); break;
    case kBoolType:
    case kTriggerType: copy(source.m_BoolValues, destination.m_BoolValues); break;
    case kPositionType: copy(source.m_PositionValues, destination.m_PositionValues); break;
    case kQuaternionType: copy(source.m_QuaternionValues, destination.m_QuaternionValues); break;
    case kScaleType: copy(source.m_ScaleValues, destination.m_ScaleValues); break;
    default: break;
    }
}
} // namespace

void SetValueArrayMask(ValueArrayMask& mask, bool flag)
{
    ForMaskKinds(mask, nullptr, [flag](BlobArray<bool>& a, const BlobArray<bool>*) {
        for (bool& f : a)
            f = flag;
    });
}

// Flags past the end of a shorter source keep their old state.
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForMaskKinds(destination, &source, [](BlobArray<bool>& a, const BlobArray<bool>* b) { CopyPrefix(*b, a); });
}

// Past the end of a shorter source nothing changes, as if the source held false there.
void OrValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForMaskKinds(destination, &source, [](BlobArray<bool>& a, const BlobArray<bool>* b) {
        bool* to = a.begin();
        const bool* from = b->begin();
        const uint32_t count = std::min(a.count, b->count);
        for (uint32_t i = 0; i < count; ++i)
            to[i] = to[i] || from[i];
    });
}

// Walks the whole destination, unlike the or above: a flag the source does not have counts as
// false. With 3 flags here and 1 in the source, the last two become false.
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForMaskKinds(destination, &source, [](BlobArray<bool>& a, const BlobArray<bool>* b) {
        bool* to = a.begin();
        const bool* from = b->begin();
        // The index is compared with the source's count before its flag is read, so the order of
        // the conditions below matters.
        const uint32_t count = a.count, other = b->count;
        for (uint32_t i = 0; i < count; ++i)
            to[i] = to[i] && i < other && from[i];
    });
}

void InvertValueArrayMask(ValueArrayMask& mask)
{
    ForMaskKinds(mask, nullptr, [](BlobArray<bool>& a, const BlobArray<bool>*) {
        for (bool& f : a)
            f = !f;
    });
}

// Copies slot by slot without looking at ids, bools included. It fits arrays made from the same
// constants; ValueArrayCopyIndexed handles different ones.
void ValueArrayCopy(const ValueArray& source, ValueArray& destination)
{
    CopyPrefix(source.m_BoolValues, destination.m_BoolValues);
    CopyPrefix(source.m_IntValues, destination.m_IntValues);
    CopyPrefix(source.m_FloatValues, destination.m_FloatValues);
    CopyPrefix(source.m_PositionValues, destination.m_PositionValues);
    CopyPrefix(source.m_QuaternionValues, destination.m_QuaternionValues);
    CopyPrefix(source.m_ScaleValues, destination.m_ScaleValues);
}

// Slots whose flag is false, or that lie past the mask's end, keep the destination's value.
void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyMasked(source.m_BoolValues, destination.m_BoolValues, mask.m_BoolValues);
    CopyMasked(source.m_IntValues, destination.m_IntValues, mask.m_IntValues);
    CopyMasked(source.m_FloatValues, destination.m_FloatValues, mask.m_FloatValues);
    CopyMasked(source.m_PositionValues, destination.m_PositionValues, mask.m_PositionValues);
    CopyMasked(source.m_QuaternionValues, destination.m_QuaternionValues, mask.m_QuaternionValues);
    CopyMasked(source.m_ScaleValues, destination.m_ScaleValues, mask.m_ScaleValues);
}

// The map has one element per destination entry, holding the source entry to read. A negative or
// too large element leaves that destination value alone, so map[0] = -1 skips entry 0. One source
// entry may feed several destinations.
void ValueArrayCopyIndexed(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    for (uint32_t i = 0; i < destinationConstant.m_ValueArray.count; ++i)
        if (map[i] >= 0 && uint32_t(map[i]) < sourceConstant.m_ValueArray.count)
            CopyEntry(sourceConstant.m_ValueArray[uint32_t(map[i])], source, destinationConstant.m_ValueArray[i], destination);
}

// Here the map has one element per source entry and names the destination entry to write. If two
// source entries name the same destination, the later one wins.
void ValueArrayCopyReverseIndexed(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                  const ValueArrayConstant& destinationConstant, ValueArray& destination,
                                  const int32_t* map)
{
    for (uint32_t i = 0; i < sourceConstant.m_ValueArray.count; ++i)
        if (map[i] >= 0 && uint32_t(map[i]) < destinationConstant.m_ValueArray.count)
            CopyEntry(sourceConstant.m_ValueArray[i], source, destinationConstant.m_ValueArray[uint32_t(map[i])], destination);
}

// Mixes count inputs by weight into the slots the mask lets through. Each input, and the defaults
// when used, needs a value for every slot visited, as only the output and the mask are checked for
// length. Bools are not blended.
void ValueArrayBlend(const ValueArray* defaults, ValueArray& output, const ValueArray* const* inputs, const float* weights,
                     uint32_t count, const ValueArrayMask& mask)
{
    float sum = 0;
    for (uint32_t k = 0; k < count; ++k)
        sum += weights[k];
    // The defaults fill up what the weights leave below 1: 0.25 and 0.25 leave 0.5. Without
    // defaults, or with a sum of 1 or more, nothing is added, and the position, scale and float
    // sums are not divided by the total.
    const float rest = defaults != nullptr && sum < 1 ? 1 - sum : 0;

    auto linear = [&](auto member, const BlobArray<bool>& flags) {
        auto& out = output.*member;
        for (uint32_t i = 0; i < out.count && i < flags.count; ++i)
        {
            if (!flags[i])
                continue;
            // Starting from the first input instead of a zero lets the same code work for float
            // and float4.
            auto value = (inputs[0]->*member)[i] * weights[0];
            for (uint32_t k = 1; k < count; ++k)
                value = value + (inputs[k]->*member)[i] * weights[k];
            if (rest > 0)
                value = value + (defaults->*member)[i] * rest;
            out[i] = value;
        }
    };
    // The lambda reads inputs[0] unchecked, so these kinds are skipped without inputs and keep
    // what the output held.
    if (count > 0)
    {
        linear(&ValueArray::m_PositionValues, mask.m_PositionValues);
        linear(&ValueArray::m_ScaleValues, mask.m_ScaleValues);
        linear(&ValueArray::m_FloatValues, mask.m_FloatValues);
    }

    for (uint32_t i = 0; i < output.m_QuaternionValues.count && i < mask.m_QuaternionValues.count; ++i)
    {
        if (!mask.m_QuaternionValues[i])
            continue;
        float4 accumulator{0, 0, 0, 0};
        // A quaternion and its negative are the same rotation, so one that points away from the
        // sum so far is added with its sign turned. Equal halves of q and -q then give q instead
        // of cancelling to zero. The first one meets a zero sum, has a dot product of 0 and goes
        // in as it is.
        auto add = [&](const float4& q, float w) { accumulator = accumulator + q * (Dot4(accumulator, q) < 0 ? -w : w); };
        for (uint32_t k = 0; k < count; ++k)
            add(inputs[k]->m_QuaternionValues[i], weights[k]);
        if (rest > 0)
            add(defaults->m_QuaternionValues[i], rest);
        // The weighted sum is generally shorter than a unit quaternion, so it is brought back to
        // length 1.
        output.m_QuaternionValues[i] = QuatNormalize(accumulator);
    }

    for (uint32_t i = 0; i < output.m_IntValues.count && i < mask.m_IntValues.count; ++i)
    {
        if (!mask.m_IntValues[i] || count == 0)
            continue;
        uint32_t best = 0;
        // Ints are not mixed: the input with the largest weight supplies the value, and the strict
        // comparison leaves a tie with the earlier input. The defaults have no say, even when
        // their share is the largest.
        for (uint32_t k = 1; k < count; ++k)
            if (weights[k] > weights[best])
                best = k;
        output.m_IntValues[i] = inputs[best]->m_IntValues[i];
    }
}

// Puts one layer on top of what earlier calls left in the output, so layers must be applied from
// bottom to top. The unwritten mask is shared by these calls: a slot still flagged there starts
// from its default instead of the output's old content. Bools are left out.
void ValueArrayLayerBlend(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask, float weight,
                          bool additive, ValueArray& output, ValueArrayMask& unwritten, const ValueArrayMask* alsoMask)
{
    const bool full = weight >= 1;
    // A full override does not depend on what lies below, so the value is copied without reading
    // the default or the output.
    const bool replace = full && !additive;
    auto each = [&](auto member, auto maskMember, auto&& combine) {
        const auto* in = (layer.*member).begin();
        const auto* fallback = (defaults.*member).begin();
        auto* out = (output.*member).begin();
        const bool* flags = (layerMask.*maskMember).begin();
        bool* fresh = (unwritten.*maskMember).begin();
        // Only the layer and its mask limit the loop. The defaults, the output and the unwritten
        // mask must be at least as long.
        const uint32_t count = std::min((layer.*member).count, (layerMask.*maskMember).count);
        // A second mask limits the first; past its end nothing passes.
        const bool* also = alsoMask != nullptr ? (alsoMask->*maskMember).begin() : nullptr;
        const uint32_t alsoCount = alsoMask != nullptr ? (alsoMask->*maskMember).count : count;
        const uint32_t passing = std::min(count, alsoCount);
        for (uint32_t i = 0; i < passing; ++i)
        {
            if (!flags[i] || (also != nullptr && !also[i]))
                continue;
            if (replace)
                out[i] = in[i];
            else
                out[i] = combine(fresh[i] ? fallback[i] : out[i], in[i]);
            // Cleared even at weight 0, because the slot now holds its default, and the next layer
            // has to build on that.
            fresh[i] = false;
        }
    };
    each(&ValueArray::m_PositionValues, &ValueArrayMask::m_PositionValues, [&](const float4& base, const float4& v) {
        return additive ? base + v * weight : full ? v : base + (v - base) * weight;
    });
    // Additive layers scale the rotation by the weight and multiply it on the right of the base.
    // Others move along the straight line from base to value and normalize. The value is negated
    // first when it lies in the other hemisphere, so the blend takes the shorter way round.
    each(&ValueArray::m_QuaternionValues, &ValueArrayMask::m_QuaternionValues, [&](const float4& base, const float4& v) {
        if (additive)
            return QuatNormalize(QuatMul(base, QuatWeight(v, weight)));
        if (full)
            return v;
        const float4 near = Dot4(v, base) < 0 ? v * -1.0f : v;
        return QuatNormalize(base + (near - base) * weight);
    });
    each(&ValueArray::m_ScaleValues, &ValueArrayMask::m_ScaleValues, [&](const float4& base, const float4& v) {
        return additive ? base + v * weight : full ? v : base + (v - base) * weight;
    });
    // With 10 below, a value of 3 at weight 0.5 gives 6.5.
    each(&ValueArray::m_FloatValues, &ValueArrayMask::m_FloatValues, [&](float base, float v) {
        return additive ? base + v * weight : full ? v : weight * v + (1 - weight) * base;
    });
    // An int switches over instead of mixing: up to and including 0.5 the base stays, above it the
    // layer's value is taken. This holds for additive layers too, which do not add ints.
    each(&ValueArray::m_IntValues, &ValueArrayMask::m_IntValues,
         [&](int32_t base, int32_t v) { return weight <= 0.5f ? base : v; });
}

// Turns values into their difference from the reference, in place. Ints and bools stay as they
// are. Scales are subtracted and not divided, so a scale equal to its reference becomes 0, not 1.
void ValueArraySub(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    auto linear = [&](auto member, const BlobArray<bool>& flags) {
        auto& out = values.*member;
        for (uint32_t i = 0; i < out.count && i < flags.count; ++i)
            if (flags[i])
                out[i] = out[i] - (reference.*member)[i];
    };
    linear(&ValueArray::m_PositionValues, mask.m_PositionValues);
    linear(&ValueArray::m_ScaleValues, mask.m_ScaleValues);
    linear(&ValueArray::m_FloatValues, mask.m_FloatValues);
    // The reference's inverse goes on the left, so that reference times delta gives the value
    // back. A rotation equal to its reference becomes identity.
    for (uint32_t i = 0; i < values.m_QuaternionValues.count && i < mask.m_QuaternionValues.count; ++i)
        if (mask.m_QuaternionValues[i])
            values.m_QuaternionValues[i] =
                QuatNormalize(QuatMul(QuatConj(reference.m_QuaternionValues[i]), values.m_QuaternionValues[i]));
}

// Adds the weighted difference between value and reference to the output without storing it. With
// an output of 2, a value of 1 and a reference of 2, weight 1 gives 2 + (1 - 2) = 1. The output
// may hold something other than the reference, which is how a change is carried over to another
// pose.
void ValueArrayAddDelta(const ValueArray& value, const ValueArray& reference, ValueArray& output, float weight,
                        const ValueArrayMask& mask)
{
    auto linear = [&](auto member, const BlobArray<bool>& flags) {
        auto& out = output.*member;
        for (uint32_t i = 0; i < out.count && i < flags.count; ++i)
            if (flags[i])
                out[i] = out[i] + ((value.*member)[i] - (reference.*member)[i]) * weight;
    };
    linear(&ValueArray::m_PositionValues, mask.m_PositionValues);
    linear(&ValueArray::m_ScaleValues, mask.m_ScaleValues);
    linear(&ValueArray::m_FloatValues, mask.m_FloatValues);
    for (uint32_t i = 0; i < output.m_QuaternionValues.count && i < mask.m_QuaternionValues.count; ++i)
    {
        if (!mask.m_QuaternionValues[i])
            continue;
        // The same difference as in ValueArraySub. It is scaled first and then multiplied on the
        // right of the output; swapping the sides would turn about different axes.
        const float4 delta = QuatMul(QuatConj(reference.m_QuaternionValues[i]), value.m_QuaternionValues[i]);
        output.m_QuaternionValues[i] = QuatNormalize(QuatMul(output.m_QuaternionValues[i], QuatWeight(delta, weight)));
    }
}

// Scales a transform down towards no movement. Only w.z acts on the rotation: it shrinks x, y and
// z while w stays, and normalizing then keeps the axis and reduces the angle, though not in
// proportion. A turn of 90 degrees at 0.5 becomes about 53 degrees, and at 0 it is identity. The
// scale is set to 1 without reading the input's.
void XformWeight(xform& out, const xform& x, const float4& w)
{
    out.t = x.t * w;
    out.q = QuatNormalize({x.q.x * w.z, x.q.y * w.z, x.q.z * w.z, x.q.w});
    out.s = {1, 1, 1, 1};
}

// Each component of w steers its own component, with 0 giving a and 1 giving b.
void XformBlend(xform& out, const xform& a, const xform& b, const float4& w)
{
    // Of the two forms of b's rotation, takes the one nearer to a, so the blend does not go the
    // long way round or pass through zero.
    const float4 bq = Dot4(a.q, b.q) < 0 ? b.q * -1.0f : b.q;
    out.t = a.t + w * (b.t - a.t);
    out.q = QuatNormalize(a.q + w * (bq - a.q));
    out.s = a.s + w * (b.s - a.s);
}
} // namespace kinovel
