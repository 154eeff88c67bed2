// The animator's script-facing side: its parameters, layer states, look-at and IK goals.

#include "Runtime/Animation/AnimatorRuntimeSet.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorHuman.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/ControllerEvaluation.h"
#include "Runtime/Kinovel/Human.h"

using animator_detail::NormalizedRotation;

namespace
{
// The controller's parameter of that id and its slot, or null.
const kinovel::ValueConstant* FindParameter(RuntimeAnimatorController* controller, uint32_t id, int32_t& position)
{
    kinovel::ControllerConstant* constant = controller != nullptr ? controller->GetAsset() : nullptr;
    // A missing controller or constant gives the same -1 as an unknown id.
    position = constant != nullptr ? kinovel::FindValueIndex(constant->m_Values.Get(), id) : -1;
    return position < 0 ? nullptr : &constant->m_Values->m_ValueArray[uint32_t(position)];
}

// The parameter of that id a setter of one of the types may write (curves, when given, may drive it), or
// the setter's failure code.
int FindSettableParameter(RuntimeAnimatorController* controller, uint32_t id, const kinovel::AnimationSet* curves,
                          std::initializer_list<int> types, const kinovel::ValueConstant*& parameter)
{
    int32_t position = -1;
    parameter = FindParameter(controller, id, position);
    if (parameter == nullptr)
        return Animator::kSetNoParameter;
    // The map is indexed by the parameter's position, and -1 marks one that no curve drives.
    // Positions past the map's end count as undriven. As this comes before the type test, a driven
    // parameter of the wrong type reports kSetDrivenByCurve.
    if (curves != nullptr && uint32_t(position) < curves->m_ParameterCount && curves->m_ParameterMap[position] != -1)
        return Animator::kSetDrivenByCurve;
    for (int type : types)
        if (int(parameter->m_Type) == type)
            return Animator::kSetOK;
    return Animator::kSetWrongType;
}
} // namespace

// The checks run in a fixed order that decides which code a caller sees: playback, records,
// unknown id, curve, type. Bools and triggers share m_BoolValues, so one setter serves both.
int Animator::SetBoolOrTrigger(uint32_t id, bool value)
{
    if (InPlayback())
        return kSetInPlayback;
    // IsInitialized may make missing records, so m_Set may be read only after it has returned
    // true.
    if (!IsInitialized())
        return kSetNotInitialized;
    const kinovel::ValueConstant* parameter = nullptr;
    const int result = FindSettableParameter(m_Controller, id, m_Set->bindings->m_AnimationSet,
                                             {kinovel::kBoolType, kinovel::kTriggerType}, parameter);
    // m_Index is the slot within the array of the parameter's own type, not its position in
    // m_ValueArray.
    if (result == kSetOK)
        m_Set->memory->m_Values->m_BoolValues[parameter->m_Index] = value;
    return result;
}

int Animator::SetFloat(uint32_t id, float value)
{
    if (InPlayback())
        return kSetInPlayback;
    if (!IsInitialized())
        return kSetNotInitialized;
    const kinovel::ValueConstant* parameter = nullptr;
    const int result = FindSettableParameter(m_Controller, id, m_Set->bindings->m_AnimationSet, {kinovel::kFloatType}, parameter);
    if (result == kSetOK)
        m_Set->memory->m_Values->m_FloatValues[parameter->m_Index] = value;
    return result;
}

// Integer parameters are never driven by curves.
int Animator::SetInteger(uint32_t id, int32_t value)
{
    if (InPlayback())
        return kSetInPlayback;
    if (!IsInitialized())
        return kSetNotInitialized;
    const kinovel::ValueConstant* parameter = nullptr;
    // The null skips the curve test in FindSettableParameter.
    const int result = FindSettableParameter(m_Controller, id, nullptr, {kinovel::kIntType}, parameter);
    if (result == kSetOK)
        m_Set->memory->m_Values->m_IntValues[parameter->m_Index] = value;
    return result;
}

// Unlike the setters, the getters also work during playback. On failure the caller's value is left
// untouched.
bool Animator::GetFloat(uint32_t id, float& value)
{
    int32_t position = -1;
    const kinovel::ValueConstant* parameter = IsInitialized() ? FindParameter(m_Controller, id, position) : nullptr;
    if (parameter == nullptr || parameter->m_Type != kinovel::kFloatType)
        return false;
    value = m_Set->memory->m_Values->m_FloatValues[parameter->m_Index];
    return true;
}

// Reading a trigger does not reset it.
bool Animator::GetBool(uint32_t id, bool& value)
{
    int32_t position = -1;
    const kinovel::ValueConstant* parameter = IsInitialized() ? FindParameter(m_Controller, id, position) : nullptr;
    if (parameter == nullptr || (parameter->m_Type != kinovel::kBoolType && parameter->m_Type != kinovel::kTriggerType))
        return false;
    value = m_Set->memory->m_Values->m_BoolValues[parameter->m_Index];
    return true;
}

// The outputs are written only on success. The state and the transition flag come from the memory,
// which a playback seek restores, while the blend factor comes from the workspace.
bool Animator::GetLayerState(int layer, uint32_t& currentState, bool& inTransition, float& blendFactor)
{
    if (!IsInitialized())
        return false;
    kinovel::ControllerConstant* constant = m_Controller->GetAsset();
    if (layer < 0 || uint32_t(layer) >= constant->m_LayerArray.count)
        return false;
    // A layer names its state machine by index, and the memories and outputs are kept per machine,
    // not per layer. A layer without a machine has no state to report.
    const uint32_t machine = constant->m_LayerArray[uint32_t(layer)]->m_StateMachineIndex;
    if (machine == kinovel::kNoIndex)
        return false;
    const kinovel::StateMachineMemory& memory = *m_Set->memory->m_StateMachineMemory[machine];
    currentState = memory.m_CurrentStateIndex;
    inTransition = memory.m_InTransition;
    blendFactor = m_Set->workspace->m_StateMachineOutput[machine]->m_BlendFactor;
    return true;
}

// Needs both the path and the attribute to match, since one path may be bound once for each
// attribute. The bindings and bound->transforms run in parallel, so the index found serves both. A
// binding that has no transform also gives null.
Transform* Animator::GetBoundTransform(uint32_t pathHash, uint32_t attribute) const
{
    if (m_Set == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < m_Set->bindings->m_TransformBindingCount; ++i)
        if (m_Set->bindings->m_TransformBindings[i].path == pathHash && m_Set->bindings->m_TransformBindings[i].attribute == attribute)
            return m_Set->bound->transforms[i];
    return nullptr;
}

bool Animator::SetLookAt(const Vector3f& position, float weight, float body, float head, float eyes, float clamp)
{
    if (!IsInitialized() || m_Set->human == nullptr)
        return false;
    // The overall weight scales body, head and eyes but not the clamp. Weight 0.5 with body 0.4,
    // head 1, eyes 0 and clamp 0.3 is stored as 0.3, 0.2, 0.5, 0.
    m_Set->human->SetLookAt({position.x, position.y, position.z, 0}, {clamp, body * weight, head * weight, eyes * weight});
    return true;
}

bool Animator::SetLookAtPosition(const Vector3f& position)
{
    if (!IsInitialized() || m_Set->human == nullptr)
        return false;
    m_Set->human->SetLookAtPosition({position.x, position.y, position.z, 0});
    return true;
}

bool Animator::SetLookAtWeight(float weight, float body, float head, float eyes, float clamp)
{
    if (!IsInitialized() || m_Set->human == nullptr)
        return false;
    // The order and scaling must match those in SetLookAt: clamp first and unscaled.
    m_Set->human->SetLookAtWeight({clamp, body * weight, head * weight, eyes * weight});
    return true;
}

// The shared way to a goal for the setters and getters below. It does not ask IsInitialized, so it
// makes no records: before they exist, or without a human avatar, it returns null without logging.
// The pointer leads into the human records and must not be kept beyond them.
kinovel::HumanGoal* Animator::IKGoal(int32_t goal) const
{
    if (m_Set == nullptr || m_Set->human == nullptr)
        return nullptr;
    if (goal < 0 || goal >= kinovel::human::kLastGoal)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Invalid IK goal index %d: a goal is 0 to 3.", int(goal));
        return nullptr;
    }
    return &m_Set->human->Goal(goal);
}

bool Animator::SetIKPosition(int32_t goal, const Vector3f& position)
{
    kinovel::HumanGoal* target = IKGoal(goal);
    if (target != nullptr)
        target->m_X.t = {position.x, position.y, position.z, 0};
    return target != nullptr;
}

bool Animator::SetIKRotation(int32_t goal, const Quaternionf& rotation)
{
    kinovel::HumanGoal* target = IKGoal(goal);
    // A quaternion of 0, 0, 0, 2 is stored as 0, 0, 0, 1, and one of almost no length becomes the
    // identity.
    if (target != nullptr)
        target->m_X.q = NormalizedRotation({rotation.x, rotation.y, rotation.z, rotation.w});
    return target != nullptr;
}

bool Animator::SetIKPositionWeight(int32_t goal, float weight)
{
    kinovel::HumanGoal* target = IKGoal(goal);
    // Clamping alone would let a NaN through, so non-finite weights are turned to 0 first. 1.7
    // becomes 1 and -0.2 becomes 0, but infinity gives 0, not 1.
    if (target != nullptr)
        target->m_WeightT = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
    return target != nullptr;
}

bool Animator::SetIKRotationWeight(int32_t goal, float weight)
{
    kinovel::HumanGoal* target = IKGoal(goal);
    if (target != nullptr)
        target->m_WeightR = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
    return target != nullptr;
}

// Without a goal the result is the origin, which a caller cannot tell from a goal set there.
Vector3f Animator::GetIKPosition(int32_t goal) const
{
    const kinovel::HumanGoal* target = IKGoal(goal);
    return target != nullptr ? Vector3f(target->m_X.t.x, target->m_X.t.y, target->m_X.t.z) : Vector3f(0, 0, 0);
}

Quaternionf Animator::GetIKRotation(int32_t goal) const
{
    const kinovel::HumanGoal* target = IKGoal(goal);
    // The fallback is the identity, so a caller gets a valid rotation even without a goal.
    return target != nullptr ? Quaternionf(target->m_X.q.x, target->m_X.q.y, target->m_X.q.z, target->m_X.q.w) : Quaternionf(0, 0, 0, 1);
}

float Animator::GetIKPositionWeight(int32_t goal) const
{
    const kinovel::HumanGoal* target = IKGoal(goal);
    return target != nullptr ? target->m_WeightT : 0.0f;
}

float Animator::GetIKRotationWeight(int32_t goal) const
{
    const kinovel::HumanGoal* target = IKGoal(goal);
    return target != nullptr ? target->m_WeightR : 0.0f;
}
