// The per-update road of the legacy animation: advance the states, start queued plays, then sample
// every enabled state, blend by layer and weight and write the bound targets.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
// Steps the animation states and writes their blended pose to the bound targets. UpdateAnimation
// drives one update and calls SampleAnimation, which refreshes bindings and state order before it
// blends. Data is matched by position: entry b of m_BoundCurves belongs to entry b of each state's
// curve table, and bit k of a stateMask to entry k of m_ActiveStates. Code that reorders or
// removes states therefore resets m_ActiveStateCount, which makes the masks be built again. Normal
// states are blended first and additive ones go on top. Weights at or below this epsilon count as
// zero.
constexpr float kWeightEpsilon = 1e-4f;

// Blend mode 0 is the normal, normalized blend. Additive states (mode 1) are left out here and
// collected by BlendAdditiveStates.
bool IsBlendable(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > kWeightEpsilon &&
           state.GetBlendMode() == 0;
}

// Weights of the states in the mask: higher layers first, each layer's sum scaled to at most 1, lower
// layers sharing what is left, normalized to sum 1.
template<class InMask>
void ComputeWeights(AnimationState* const* states, int count, InMask&& inMask, float* weights)
{
    float sums[Animation::kMaxActiveStates + 1];
    int groups[Animation::kMaxActiveStates + 1];
    std::vector<float> bigSums;
    std::vector<int> bigGroups;
    float* sum = sums;
    int* group = groups;
    // The stack buffers cover the common path; only BlendAllStates can pass more states than
    // kMaxActiveStates, and then heap buffers take over.
    if (count > Animation::kMaxActiveStates)
    {
        bigSums.resize(size_t(count));
        bigGroups.resize(size_t(count));
        sum = bigSums.data();
        group = bigGroups.data();
    }
    int g = 0;
    int previousLayer = count > 0 ? states[0]->GetLayer() : 0;
    sum[0] = 0;
    for (int i = 0; i < count; ++i)
    {
        if (states[i]->GetLayer() != previousLayer)
        {
            ++g;
            sum[g] = 0;
        }
        previousLayer = states[i]->GetLayer();
        group[i] = g;
        // A state outside the mask adds nothing to its layer's sum, so a layer that does not
        // animate this property takes no share from the layers below.
        if (inMask(i))
        {
            sum[g] += states[i]->GetWeight();
            weights[i] = states[i]->GetWeight();
        }
        else
            weights[i] = 0;
    }
    float remaining = 1;
    for (int k = 0; k <= g && count > 0; ++k)
    {
        // Only sums above 1 are scaled down. Two states of weight 1 give a sum of 2 and a scale of
        // 0.5 each, and leave 0 for lower layers, since 1 - 2 is clamped.
        const float scale = remaining / std::max(sum[k], 1.0f);
        remaining = std::max(0.0f, remaining * (1 - sum[k]));
        // From here on the slot holds the layer's scale instead of its sum.
        sum[k] = scale;
    }
    float total = 0;
    for (int i = 0; i < count; ++i)
    {
        weights[i] *= sum[group[i]];
        total += weights[i];
    }
    // Normalizing lets a lone state of weight 0.5 set the full pose, 0.5 / 0.5 = 1, instead of
    // half of it. A total near zero gives zeros rather than a division by almost nothing.
    for (int i = 0; i < count; ++i)
        weights[i] = total > kWeightEpsilon ? weights[i] / total : 0;
}

// Opposing rotations can cancel to almost zero length, where dividing would give huge or undefined
// values; identity stands in.
Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length < 1e-5f)
        return Quaternionf(0, 0, 0, 1);
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

// Samples and sums the contributing states of one bound property, then writes it.
class PropertyBlend
{
public:
    PropertyBlend(const BoundCurve& bound, int index) : m_Bound(bound), m_Index(index) {}

    // The caller must have checked that the state has a curve at this index; the pointer is used
    // without a test. The bound kind decides which curve type the untyped pointer is cast to.
    void Add(const AnimationState& state, float weight)
    {
        const void* curve = state.GetCurves()[m_Index];
        const float t = state.GetWrappedTime();
        m_Any = true;
        switch (m_Bound.GetKind())
        {
        case BoundCurve::kPosition:
        case BoundCurve::kScale:
            m_Vector += static_cast<const AnimationCurveVec3*>(curve)->EvaluateClamp(t) * weight;
            break;
        case BoundCurve::kRotation:
        {
            Quaternionf q = static_cast<const AnimationCurveQuat*>(curve)->EvaluateClamp(t);
            // q and -q are one rotation: keep the sample on the running sum's side
            if (q.x * m_Rotation.x + q.y * m_Rotation.y + q.z * m_Rotation.z + q.w * m_Rotation.w < 0)
                q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
            // Rotations are summed by component and brought back to unit length in Write, which is
            // why the running sum starts at all zeros and not at identity.
            m_Rotation = Quaternionf(m_Rotation.x + q.x * weight, m_Rotation.y + q.y * weight,
                                     m_Rotation.z + q.z * weight, m_Rotation.w + q.w * weight);
            break;
        }
        default:
            m_Float += static_cast<const AnimationCurve*>(curve)->EvaluateClamp(t) * weight;
            break;
        }
    }

    // Writes the sum; the float-field owner is handed back for its awake notification.
    void Write(Object*& changedObject)
    {
        if (!m_Any)
            return;
        // only the transform kinds are bound to a Transform
        auto transform = [this] { return static_cast<Transform*>(m_Bound.targetObject); };
        switch (m_Bound.GetKind())
        {
        case BoundCurve::kPosition:
            transform()->SetLocalPositionIfChanged(m_Vector);
            break;
        case BoundCurve::kScale:
            transform()->SetLocalScaleIfChanged(m_Vector);
            transform()->RecalculateTransformType();
            break;
        case BoundCurve::kRotation:
            transform()->SetLocalRotationIfChanged(NormalizeOrIdentity(m_Rotation));
            break;
        case BoundCurve::kFloatField:
        case BoundCurve::kBoolField:
            // Notification is delayed until the owner changes, so fields of one object that follow
            // each other cost one call. For owners A, A, B, A is told when B's first field comes
            // up, and the caller tells B after its loop.
            if (changedObject != nullptr && changedObject != m_Bound.targetObject)
                changedObject->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
            changedObject = m_Bound.targetObject;
            m_Bound.WriteFloat(m_Float);
            break;
        default:
            m_Bound.WriteFloat(m_Float);
            break;
        }
    }

private:
    const BoundCurve& m_Bound;
    int m_Index;
    bool m_Any = false;
    Vector3f m_Vector{0, 0, 0};
    Quaternionf m_Rotation{0, 0, 0, 0};
    float m_Float = 0;
};
} // namespace

void Animation::SyncLayerTime(int layer)
{
    float totalWeight = 0, speed = 0, time = 0;
    for (AnimationState* state : m_AnimationStates)
        if (state->IsEnabled() && state->GetLayer() == layer)
        {
            const float w = std::max(state->GetWeight(), 0.0f);
            const float length = state->GetRange().second;
            // A zero length has no phase and would divide by zero, so such a state has no say in
            // the average.
            if (length == 0)
                continue;
            totalWeight += w;
            speed += w * state->GetSpeed() / length;
            time += w * float(state->GetTime() / length);
        }
    // With no weight there is no average to take, and times and speeds stay as they are.
    if (totalWeight <= kWeightEpsilon)
        return;
    for (AnimationState* state : m_AnimationStates)
        if (state->IsEnabled() && state->GetLayer() == layer)
        {
            const float length = state->GetRange().second;
            state->SetPlaybackSpeed(length * speed / totalWeight);
            state->SetTime(length * time / totalWeight);
        }
}

void Animation::UpdateAnimation(double time)
{
    for (int layer : m_SyncedLayers)
        SyncLayerTime(layer);
    bool needsSample = false;
    std::vector<AnimationState*> stopped;
    for (size_t i = 0; i < m_AnimationStates.size();)
    {
        AnimationState* state = m_AnimationStates[i];
        // States that end and are also due for destruction are not collected, because the code
        // below deletes them and the list would keep a dangling pointer.
        if (state->IsEnabled() && state->UpdateAnimationState(time, *this) && !state->ShouldDestroy())
            stopped.push_back(state);
        if (state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > kWeightEpsilon)
            needsSample = true;
        m_DirtyFlags |= state->TakeDirtyFlags();
        if (state->ShouldDestroy())
        {
            // Queue entries hold raw state pointers, so those naming this state must go before it
            // is deleted.
            m_Queued.erase(std::remove_if(m_Queued.begin(), m_Queued.end(),
                                          [state](const QueuedPlay& q) { return q.state == state; }),
                           m_Queued.end());
            delete state;
            m_AnimationStates.erase(m_AnimationStates.begin() + ptrdiff_t(i));
            m_DirtyFlags |= 2;
            // The active list may still hold the deleted pointer, and a new state could get the
            // same address and look unchanged. A count of 0 makes the next collection with an
            // active state build the masks again.
            m_ActiveStateCount = 0;
            // The next state has moved into slot i, so the index stays.
            continue;
        }
        ++i;
    }
    ProcessQueue(needsSample);
    // a state that ended in this update is sampled once more where it stopped: its last pose is written
    for (AnimationState* state : stopped)
    {
        state->m_SavedWeight = state->GetWeight();
        state->SwapSavedTime();
        // Just above the 0.0001 epsilon, so the state passes IsBlendable yet hardly disturbs
        // others: beside a weight of 1 on its layer it gets about 0.0001. Where it is alone on a
        // property, normalizing raises it to 1 and its final pose is written in full.
        state->SetWeight(0.0001001f);
        state->SetFlag(AnimationState::kEnabled, true);
        needsSample = true;
    }
    if (needsSample)
        SampleAnimation();
    for (AnimationState* state : stopped)
    {
        // Undoes the changes made before sampling: the second swap puts the time back, and weight
        // and enabled flag follow.
        state->SwapSavedTime();
        state->SetWeight(state->m_SavedWeight);
        state->SetFlag(AnimationState::kEnabled, false);
    }
}

// Gives the longest time left over all enabled states and over one layer. Other wrap modes than
// default and once have no end and count as infinite. Both results start at 0 and never go below
// it, so an idle layer reports 0 and a queued play can start at once.
void Animation::ComputeRemainingTime(int layer, float& all, float& layerOnly)
{
    all = 0;
    layerOnly = 0;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!state->IsEnabled())
            continue;
        const int mode = state->GetWrapMode();
        const float remaining = mode == kWrapDefault || mode == kWrapOnce
                                    ? state->GetRange().second - float(state->GetTime())
                                    : HUGE_VALF;
        all = std::max(all, remaining);
        if (state->GetLayer() == layer)
            layerOnly = std::max(layerOnly, remaining);
    }
}

void Animation::ProcessQueue(bool& needsSample)
{
    // Results are never negative, so -1 can mark a time that is not computed yet.
    float allRemaining = -1, layerRemaining = -1;
    int cachedLayer = -1;
    for (size_t i = 0; i < m_Queued.size();)
    {
        // A copy, since the entry is erased from the vector before its values are passed to
        // CrossFade.
        const QueuedPlay entry = m_Queued[i];
        const int layer = entry.state->GetLayer();
        float remaining;
        float ignored;
        // With this bit the play waits for every layer to run out, otherwise only for its own.
        if (entry.playMode & 4)
        {
            if (allRemaining < 0)
            {
                ComputeRemainingTime(layer, allRemaining, layerRemaining);
                cachedLayer = layer;
            }
            remaining = allRemaining;
        }
        else
        {
            if (layer != cachedLayer || layerRemaining < 0)
            {
                ComputeRemainingTime(layer, ignored, layerRemaining);
                allRemaining = ignored;
                cachedLayer = layer;
            }
            remaining = layerRemaining;
        }
        // The play starts early enough to fade over the tail: with a fade of 0.3 it begins once
        // 0.3 or less is left.
        if (remaining <= entry.fadeLength)
        {
            m_Queued.erase(m_Queued.begin() + ptrdiff_t(i));
            CrossFade(entry.state, entry.fadeLength, entry.playMode, false);
            needsSample = true;
            // The play just started can change how long the states still run, so the next entry
            // must compute the times anew.
            allRemaining = layerRemaining = -1;
            continue;
        }
        ++i;
    }
}

// Looks each target up by instance ID and compares pointers without touching the object, which may
// already be gone. One mismatch releases all bindings, so this must run before any code uses
// targetObject.
void Animation::ValidateBoundCurves()
{
    for (const BoundCurve& bound : m_BoundCurves)
        if (bound.targetObject != nullptr && Object::IDToPointerNoLock(bound.targetInstanceID) != bound.targetObject)
        {
            ReleaseBoundCurves();
            return;
        }
}

void Animation::SortAnimationStates()
{
    // Descending layers are what ComputeWeights needs for its groups; descending names only settle
    // the order within a layer.
    std::sort(m_AnimationStates.begin(), m_AnimationStates.end(), [](AnimationState* a, AnimationState* b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() > b->GetLayer();
        return a->GetName().compare(b->GetName()) > 0;
    });
    // Mask bits stand for positions in the old order, so the masks must be built again.
    m_ActiveStateCount = 0;
    m_DirtyFlags &= ~2;
}

// Returns false when the fixed array is full before the list ends, and the caller then takes the
// slower path without masks.
bool Animation::CollectActiveStates()
{
    int count = 0;
    bool changed = false;
    size_t i = 0;
    for (; i < m_AnimationStates.size() && count < kMaxActiveStates; ++i)
        if (IsBlendable(*m_AnimationStates[i]))
        {
            changed = changed || m_ActiveStates[count] != m_AnimationStates[i];
            m_ActiveStates[count++] = m_AnimationStates[i];
        }
    if (i < m_AnimationStates.size())
        return false;
    if (!changed && count == m_ActiveStateCount)
        return true;
    m_ActiveStateCount = count;
    for (size_t b = 0; b < m_BoundCurves.size(); ++b)
    {
        // Bit k is set when active state k has a curve for this property, so kMaxActiveStates must
        // not exceed the 32 bits of the mask.
        uint32_t mask = 0;
        for (int k = 0; k < count; ++k)
            if (m_ActiveStates[k]->GetCurves() != nullptr && m_ActiveStates[k]->GetCurves()[b] != nullptr)
                mask |= 1u << k;
        m_BoundCurves[b].stateMask = mask;
    }
    return true;
}

void Animation::BlendActiveStates()
{
    float weights[kMaxActiveStates];
    uint32_t previousMask = 0;
    bool haveWeights = false;
    Object* changedObject = nullptr;
    for (size_t b = 0; b < m_BoundCurves.size(); ++b)
    {
        const BoundCurve& bound = m_BoundCurves[b];
        const uint32_t mask = bound.stateMask;
        // Weights depend on the states and the mask alone, so neighbouring properties with the
        // same mask reuse them.
        if (!haveWeights || mask != previousMask)
        {
            ComputeWeights(m_ActiveStates, m_ActiveStateCount, [mask](int k) { return (mask >> k) & 1; }, weights);
            previousMask = mask;
            haveWeights = true;
        }
        if (mask == 0 || bound.GetKind() == BoundCurve::kNone)
            continue;
        PropertyBlend blend(bound, int(b));
        for (int k = 0; k < m_ActiveStateCount; ++k)
            if ((mask >> k) & 1)
                blend.Add(*m_ActiveStates[k], weights[k]);
        blend.Write(changedObject);
    }
    if (changedObject != nullptr)
        changedObject->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
}

// Has no limit on the number of states, but works out membership and weights anew for each
// property.
void Animation::BlendAllStates()
{
    const int count = int(m_AnimationStates.size());
    std::vector<float> weights(static_cast<size_t>(count));
    Object* changedObject = nullptr;
    for (size_t b = 0; b < m_BoundCurves.size(); ++b)
    {
        const BoundCurve& bound = m_BoundCurves[b];
        if (bound.GetKind() == BoundCurve::kNone)
            continue;
        auto inMask = [&](int k) {
            const AnimationState& s = *m_AnimationStates[size_t(k)];
            return IsBlendable(s) && s.GetCurves() != nullptr && s.GetCurves()[b] != nullptr;
        };
        ComputeWeights(m_AnimationStates.data(), count, inMask, weights.data());
        PropertyBlend blend(bound, int(b));
        // Here a share too small to matter is skipped before its curve is evaluated.
        for (int k = 0; k < count; ++k)
            if (weights[size_t(k)] > kWeightEpsilon && inMask(k))
                blend.Add(*m_AnimationStates[size_t(k)], weights[size_t(k)]);
        blend.Write(changedObject);
    }
    if (changedObject != nullptr)
        changedObject->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
}

// Adds each state's change since its first key to the value the transform holds now, so it has to
// run after the normal blend. Only position, rotation and scale take part. Weights are clamped to
// 0 to 1 each but not normalized against one another.
void Animation::BlendAdditiveStates()
{
    std::vector<AnimationState*> additive;
    for (AnimationState* state : m_AnimationStates)
        if (state->GetBlendMode() == 1 && state->GetClip() != nullptr && state->IsEnabled() &&
            state->GetWeight() > kWeightEpsilon)
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t b = 0; b < m_BoundCurves.size(); ++b)
    {
        const BoundCurve& bound = m_BoundCurves[b];
        const int kind = bound.GetKind();
        if (kind != BoundCurve::kPosition && kind != BoundCurve::kRotation && kind != BoundCurve::kScale)
            continue;
        auto* transform = static_cast<Transform*>(bound.targetObject);
        Vector3f vector = kind == BoundCurve::kPosition ? transform->GetLocalPosition() : transform->GetLocalScale();
        Quaternionf rotation = transform->GetLocalRotation();
        bool any = false;
        for (AnimationState* state : additive)
        {
            const void* curve = state->GetCurves() != nullptr ? state->GetCurves()[b] : nullptr;
            if (curve == nullptr)
                continue;
            any = true;
            const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
            const float t = state->GetWrappedTime();
            if (kind == BoundCurve::kRotation)
            {
                const auto* c = static_cast<const AnimationCurveQuat*>(curve);
                const Quaternionf f = c->GetKey(0).value;
                const Quaternionf s = c->EvaluateClamp(t);
                // The turn from the first key to the current sample; for unit quaternions the
                // conjugate is the inverse. The sign flip below picks the shorter way round.
                Quaternionf d = Conjugate(f) * s;
                if (d.w < 0)
                    d = Quaternionf(-d.x, -d.y, -d.z, -d.w);
                // Moves from identity towards the turn by w. For a half turn about x, (1, 0, 0,
                // 0), and w = 0.5 this gives (0.5, 0, 0, 0.5), which normalizes to a quarter turn.
                const Quaternionf scaled = NormalizeOrIdentity(Quaternionf(w * d.x, w * d.y, w * d.z, 1 + w * (d.w - 1)));
                rotation = rotation * scaled;
            }
            else
            {
                const auto* c = static_cast<const AnimationCurveVec3*>(curve);
                // With a first key of 1, a sample of 3 and a weight of 0.5, this adds 1.
                vector += (c->EvaluateClamp(t) - c->GetKey(0).value) * w;
            }
        }
        if (!any)
            continue;
        if (kind == BoundCurve::kRotation)
            transform->SetLocalRotationIfChanged(NormalizeOrIdentity(rotation));
        else if (kind == BoundCurve::kPosition)
            transform->SetLocalPositionIfChanged(vector);
        else
        {
            transform->SetLocalScaleIfChanged(vector);
            transform->RecalculateTransformType();
        }
    }
}

// Runs once after both blend passes, so the roots are told about the finished pose and not about a
// half-written one.
void Animation::NotifyAnimatedTransforms()
{
    const int mask = m_TransformChangeMask | (m_AnimatePhysics ? 0x10 : 0);
    for (Transform* transform : m_AnimatedRoots)
        transform->SendTransformChanged(mask);
}

// The order matters: dead targets are dropped first, bindings are rebuilt if flag 1 is set, states
// are sorted if flag 2 is set, and only then can masks and weights be computed.
void Animation::SampleAnimation()
{
    ValidateBoundCurves();
    if (m_DirtyFlags & 1)
    {
        RebuildBoundCurves();
        // The masks are stored in the bound curves, so rebuilt curves need them computed afresh.
        m_ActiveStateCount = 0;
        m_DirtyFlags &= ~1;
    }
    if (m_DirtyFlags & 2)
        SortAnimationStates();
    if (m_BoundCurves.empty())
        return;
    if (!CollectActiveStates())
        BlendAllStates();
    else if (m_ActiveStateCount > 0)
        BlendActiveStates();
    BlendAdditiveStates();
    NotifyAnimatedTransforms();
}
