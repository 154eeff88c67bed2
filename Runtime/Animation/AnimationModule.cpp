/*
 * Plugs the animation code into the engine through kAnimationModule, which carries the class
 * registration, startup, shutdown and per-phase work. Startup installs the two interface objects
 * and then the binding module with its handlers; shutdown takes them out again. In both the fixed
 * step and the frame, animators run in two passes with the legacy animations between them, and the
 * two passes differ only in the flags handed to Animator::UpdateAnimators.
 */
#include "Runtime/Animation/AnimationModule.h"

#include <cmath>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/AnimationBindingHandlers.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/KinovelAnimation.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
// The networking's view of a legacy animation's states.
class AnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    // The states are built before they are counted, as in the two methods below, so the count
    // matches what GetStates can fill.
    int GetStateCount(Animation& animation) override
    {
        animation.BuildAnimationStates();
        return int(animation.GetStates().size());
    }
    void GetStates(Animation& animation, AnimationStateNetworkRecord* out, int count) override
    {
        animation.BuildAnimationStates();
        const auto& states = animation.GetStates();
        // Stops at the shorter of the two lengths; with 5 records and 3 states, the last 2 records
        // stay as the caller left them.
        for (int i = 0; i < count && i < int(states.size()); ++i)
            out[i] = {states[size_t(i)]->IsEnabled(), states[size_t(i)]->GetWeight(), float(states[size_t(i)]->GetTime())};
    }
    void SetStates(Animation& animation, const AnimationStateNetworkRecord* in, int count) override
    {
        animation.BuildAnimationStates();
        const auto& states = animation.GetStates();
        // Records are matched to states by index alone, so sender and receiver need their states
        // in the same order. Surplus records are ignored and surplus states keep their values.
        for (int i = 0; i < count && i < int(states.size()); ++i)
        {
            AnimationState& state = *states[size_t(i)];
            state.SetEnabled(in[i].enabled);
            state.SetWeight(in[i].weight);
            state.SetTime(in[i].time);
        }
    }
};
AnimationStateNetworkProvider gNetworkProvider;
KinovelAnimation gSkeletons;

void RegisterAnimationClasses()
{
    RegisterModuleClass<Animation>(&Animation::InitializeClass, nullptr, &Animation::CleanupClass);
    RegisterModuleClass<AnimationClip>(&AnimationClip::InitializeClass);
    RegisterModuleClass<RuntimeAnimatorController>();
    RegisterModuleClass<AnimatorController>(&AnimatorController::InitializeClass);
    RegisterModuleClass<AnimatorOverrideController>(&AnimatorOverrideController::InitializeClass);
    RegisterModuleClass<Animator>(&Animator::InitializeClass, nullptr, &Animator::CleanupClass);
    RegisterModuleClass<Avatar>(&Avatar::InitializeClass);
    RegisterModuleClass<Motion>();
}

void StartupAnimation()
{
    SetIAnimationStateNetworkProvider(&gNetworkProvider);
    SetIAnimation(&gSkeletons);
    // The binding module starts before the handlers are registered, because the next line
    // dereferences its cache.
    StartAnimationBindingModule();
    RegisterAnimationBindingHandlers(*GetAnimationBindingCache());
}

void ShutdownAnimation()
{
    // The interface is cleared only if it is still this module's object, so a provider installed
    // by someone else in the meantime stays in place.
    if (&GetIAnimationStateNetworkProvider() == &gNetworkProvider)
        SetIAnimationStateNetworkProvider(nullptr);
    if (&GetIAnimation() == &gSkeletons)
        SetIAnimation(nullptr);
    // The cached layouts are dropped while the binding module is still running.
    ClearBoundCurveLayoutCache();
    StopAnimationBindingModule();
}

// Animators that animate physics step with the fixed time step inside every fixed step.
void UpdateFixedAnimators(bool phaseA, bool phaseB)
{
    TimeManager* time = GetTimeManagerPtr();
    // A fixed step of 0 would not advance anything, so the pass is skipped.
    if (time == nullptr || Animator::GetFixedList().empty() || time->GetFixedDeltaTime() == 0)
        return;
    // The fixed step serves as both the scaled and the unscaled delta, so with a step of 0.02 both
    // kinds of animator advance by 0.02.
    Animator::UpdateAnimators(Animator::GetFixedList(), time->GetFixedDeltaTime(), time->GetFixedDeltaTime(), phaseA, phaseB);
}

// The others once a frame; a paused clock (time scale 0) still moves the unscaled ones.
void UpdateFrameAnimators(bool phaseA, bool phaseB)
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr || Animator::GetFrameList().empty())
        return;
    const float delta = time->GetDeltaTime();
    const float unscaled = float(time->GetUnscaledDeltaTime());
    // With time scale 0 and an unscaled delta of 0.016 the update still runs, with a scaled delta
    // of 0. With time scale 1 and a delta of 0 it is skipped.
    if (!(delta > 0 || (std::fabs(time->GetTimeScale()) < 1e-6f && unscaled > 0)))
        return;
    Animator::UpdateAnimators(Animator::GetFrameList(), delta, unscaled, phaseA, phaseB);
}

// Components that animate physics run inside every fixed step, the others once a frame.
const FrameWork kAnimationFrameWork[] = {{FramePhase::kFixedAnimatorsFirstPass, [] { UpdateFixedAnimators(true, false); }},
                                         {FramePhase::kFixedLegacyAnimation, &UpdateLegacyAnimations},
                                         {FramePhase::kFixedAnimatorsSecondPass, [] { UpdateFixedAnimators(false, true); }},
                                         {FramePhase::kAnimatorsFirstPass, [] { UpdateFrameAnimators(true, false); }},
                                         {FramePhase::kLegacyAnimation, &UpdateLegacyAnimations},
                                         {FramePhase::kAnimatorsSecondPass, [] { UpdateFrameAnimators(false, true); }}};
} // namespace

// The functions above sit in an unnamed namespace, so the engine reaches them through the pointers
// in this record.
const EngineModule kAnimationModule = {.name = "Animation", .registerClasses = &RegisterAnimationClasses,
                                       .startup = &StartupAnimation, .shutdown = &ShutdownAnimation,
                                       .frameWork = kAnimationFrameWork};
