#include "Runtime/Animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Threads/JobScheduler.h"
#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorHuman.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Kinovel/AvatarConstant.h"
#include "Runtime/Kinovel/ClipMuscleConstant.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/ControllerEvaluation.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/MuscleClipChannels.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/ObjectModel/AnimatorRootMotion.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
constexpr TransferMetaFlags kHideInInspector = 0x800000;

std::vector<Animator*> gFrameAnimators;
std::vector<Animator*> gFixedAnimators;

// The transform hierarchy as the path searches see it.
class TransformView : public kinovel::HierarchyView
{
public:
    int GetChildCount(const void* node) const override { return static_cast<const Transform*>(node)->GetChildCount(); }
    const void* GetChild(const void* node, int index) const override
    {
        return &static_cast<const Transform*>(node)->GetChild(index);
    }
    std::string_view GetName(const void* node) const override
    {
        const GameObject* gameObject = static_cast<const Transform*>(node)->GetGameObjectPtr();
        return gameObject != nullptr ? std::string_view(gameObject->GetName()) : std::string_view();
    }
};

// Every transform below root by the hash of its path; the first in depth-first order keeps a path.
void CollectPaths(const Transform& node, uint32_t state, std::vector<std::pair<uint32_t, Transform*>>& out)
{
    const TransformView view;
    for (int c = 0; c < node.GetChildCount(); ++c)
    {
        Transform& child = node.GetChild(c);
        const uint32_t childState = kinovel::AppendPathState(state, view.GetName(&child));
        out.push_back({kinovel::PathHashFromState(childState), &child});
        CollectPaths(child, childState, out);
    }
}

void CollectDescendants(const Transform& node, std::vector<Transform*>& out)
{
    for (int c = 0; c < node.GetChildCount(); ++c)
    {
        out.push_back(&node.GetChild(c));
        CollectDescendants(node.GetChild(c), out);
    }
}

void HandleClearBindings(Object* receiver, int, MessageData&) { static_cast<Animator*>(receiver)->ClearBindings(); }
void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(data.GetInt());
}

kinovel::xform WorldPlacement(const Transform& transform)
{
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    const Vector3f scale = transform.GetWorldScaleLossy();
    return {{position.x, position.y, position.z, 0}, {rotation.x, rotation.y, rotation.z, rotation.w}, {scale.x, scale.y, scale.z, 1}};
}

// A rotation normalised, or the identity when it has (almost) no length.
kinovel::float4 NormalizedRotation(const kinovel::float4& q)
{
    const float length = std::sqrt(kinovel::Dot4(q, q));
    if (!(length >= 1e-5f))
        return {0, 0, 0, 1};
    return q * (1 / length);
}

constexpr int kBindingsClearedEvent = 3;

void HandleDidAddComponent(Object* receiver, int, MessageData& data)
{
    Object* added = data.GetObject();
    if (added != nullptr && added->IsDerivedFrom<Renderer>())
        static_cast<Animator*>(receiver)->InitializeVisibility();
}

constexpr int kRectTransformClass = 224;

// Constant transform bindings come last; those from the last one whose constant differs from what its
// transform already holds on are left unbound, so the write-back spares them.
void TrimConstantTransforms(const kinovel::ControllerClipBindings& bindings, std::vector<Transform*>& targets)
{
    const float* constant = bindings.m_ConstantValues;
    uint32_t keep = bindings.m_AnimatedTransformCount;
    for (uint32_t i = bindings.m_AnimatedTransformCount; i < bindings.m_TransformBindingCount; ++i)
    {
        const uint32_t attribute = bindings.m_TransformBindings[i].attribute;
        const int components = attribute == kinovel::CurveBinding::kRotation ? 4 : 3;
        if (const Transform* target = targets[i])
        {
            const Vector3f p = target->GetLocalPosition(), s = target->GetLocalScale();
            const Quaternionf q = target->GetLocalRotation();
            const float position[3] = {p.x, p.y, p.z}, scale[3] = {s.x, s.y, s.z}, rotation[4] = {q.x, q.y, q.z, q.w};
            const float* current = attribute == kinovel::CurveBinding::kRotation ? rotation
                                   : attribute == kinovel::CurveBinding::kScale  ? scale
                                                                                 : position;
            for (int c = 0; c < components; ++c)
                if (std::fabs(current[c] - constant[c]) >= 1e-5f)
                    keep = i + 1;
        }
        constant += components;
    }
    for (uint32_t i = keep; i < bindings.m_TransformBindingCount; ++i)
        targets[i] = nullptr;
}

// The float and object-reference bindings resolved at their paths (through the avatar's skeleton names
// when the hierarchy was stripped; a path naming no node stays unbound), their defaults what the targets
// hold now.
void BindAnimatedValues(const kinovel::ControllerClipBindings& bindings, const std::vector<std::pair<uint32_t, Transform*>>& paths,
                        const kinovel::AvatarConstant* strippedAvatar, AnimatedTargets& bound, kinovel::ValueArray& defaults)
{
    bound.floats.assign(bindings.m_FloatBindingCount, BoundProperty());
    bound.references.assign(bindings.m_PPtrBindingCount, BoundProperty());
    AnimationBindingCache* cache = GetAnimationBindingCache();
    if (cache == nullptr)
        return;
    auto find = [&](uint32_t path) -> Transform* {
        if (strippedAvatar == nullptr)
        {
            for (const auto& [hash, transform] : paths)
                if (hash == path)
                    return transform;
            return nullptr;
        }
        const kinovel::Skeleton* skeleton = strippedAvatar->m_AvatarSkeleton.Get();
        const int32_t node = skeleton != nullptr ? kinovel::FindIndexInBlobArray(*skeleton, path) : -1;
        if (node < 0)
            return nullptr;
        const auto& names = strippedAvatar->m_SkeletonNameIDArray;
        for (const auto& [hash, transform] : paths)
            for (uint32_t n = 0; n < names.count; ++n)
                if (names[n] == hash)
                {
                    if (int32_t(n) == node)
                        return transform;
                    break;
                }
        return nullptr;
    };
    for (uint32_t i = 0; i < bindings.m_FloatBindingCount; ++i)
        if (Transform* at = find(bindings.m_FloatBindings[i].path))
        {
            cache->BindFloatTarget(bindings.m_FloatBindings[i], *at, bound.floats[i]);
            if (bound.floats[i].kind != BoundProperty::kUnbound && i < defaults.m_FloatValues.count)
                defaults.m_FloatValues[i] = ReadFloatValue(bound.floats[i]);
        }
    for (uint32_t i = 0; i < bindings.m_PPtrBindingCount; ++i)
        if (Transform* at = find(bindings.m_PPtrBindings[i].path))
        {
            cache->BindObjectReferenceTarget(bindings.m_PPtrBindings[i], *at, bound.references[i]);
            if (bound.references[i].kind != BoundProperty::kUnbound && i < defaults.m_IntValues.count)
                defaults.m_IntValues[i] = ReadObjectReferenceValue(bound.references[i]);
        }
}
} // namespace

// The animator's per-instance records of its controller, all from its allocator.
struct Animator::RuntimeSet
{
    kinovel::ControllerClipBindings* bindings = nullptr; // the controller's
    kinovel::ControllerMemory* memory = nullptr;
    kinovel::ControllerWorkspace* workspace = nullptr;
    std::vector<kinovel::ClipMemory*> clipMemories;
    kinovel::ValueArray* defaults = nullptr;
    kinovel::ValueArray* output = nullptr;
    std::vector<kinovel::GotoStateInfo> requests;
    // Per transform binding its transform (null when unbound), per float and object-reference binding its
    // target; shared with a write-back under way, which a script may outlast the set.
    std::shared_ptr<AnimatedTargets> bound = std::make_shared<AnimatedTargets>();
    bool rectTransformBound = false; // transforms are then written through their setters' thresholds
    float deltaTime = 0;
    const kinovel::AvatarConstant* avatar = nullptr; // null without an avatar
    kinovel::xform avatarX;                          // where the game object's transform is
    // Without transforms of its own the skeleton is posed here: per transform binding its node (-1 for
    // none), the pose (global after a write) and the transforms that were kept, with their nodes.
    std::vector<int32_t> nodes;
    kinovel::SkeletonPose* pose = nullptr;
    bool poseReady = false;
    std::vector<std::pair<Transform*, int32_t>> exposed;
    bool firstEval = true;
    bool ikNeeded = false, writeNeeded = false; // this update's human pass and write are still to run
    std::vector<int32_t> rootMotionBindings; // per root-motion skeleton node three value indices, -1 for none
    AnimatorAvatarRecords* records = nullptr; // an avatar with root motion's records
    AnimatorAvatarRecords* human = nullptr;   // the same for a human avatar
};

void Animator::RegisterClass() { RegisterObjectClass<Animator>(kConcreteClass); }

void Animator::InitializeClass()
{
    kinovel::InitMuscleClipChannelNames();
    for (const MessageIdentifier* message : {&kOnDidModifyAnimatorController, &kOnDidModifyMotion, &kOnDidModifyAvatar})
        GameObject::RegisterMessageHandler(kClassID, *message, &HandleClearBindings, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageParamInt);
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &HandleDidAddComponent, ClassID(Component));
}

void Animator::CleanupClass()
{
    gFrameAnimators.clear();
    gFixedAnimators.clear();
}

Animator::Animator(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Allocator(kMemAnimation), m_ControllerUser(this)
{
}

Animator::~Animator()
{
    ClearRenderers();
    ClearBindings();
    RemoveFromManager();
}

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kHideInInspector);
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kHideInInspector);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization");
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Animator)

void Animator::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A changed update mode moves the animator to the other list.
    RemoveFromManager();
    UpdateManagerState();
    CreateBindings();
    InitializeVisibility();
}

void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = 0;
    m_ApplyRootMotion = true;
    m_UpdateMode = kUpdateNormal;
    m_HasTransformHierarchy = true;
}

void Animator::Deactivate(int mode)
{
    Super::Deactivate(mode);
    ClearBindings();
    ClearRenderers();
}

std::vector<Animator*>& Animator::GetFrameList() { return gFrameAnimators; }
std::vector<Animator*>& Animator::GetFixedList() { return gFixedAnimators; }

void Animator::AddToManager()
{
    if (m_ListIndex >= 0 || !GetEnabled() || m_Controller.GetInstanceID() == 0)
        return;
    std::vector<Animator*>& list = m_UpdateMode == kUpdateAnimatePhysics ? gFixedAnimators : gFrameAnimators;
    m_ListIndex = int32_t(list.size());
    list.push_back(this);
}

void Animator::RemoveFromManager()
{
    if (m_ListIndex < 0)
        return;
    for (std::vector<Animator*>* list : {&gFrameAnimators, &gFixedAnimators})
    {
        if (size_t(m_ListIndex) >= list->size() || (*list)[size_t(m_ListIndex)] != this)
            continue;
        Animator* last = list->back();
        (*list)[size_t(m_ListIndex)] = last;
        last->m_ListIndex = m_ListIndex;
        list->pop_back();
        break;
    }
    m_ListIndex = -1;
}

void Animator::UpdateManagerState()
{
    const bool wanted = m_Controller.GetInstanceID() != 0 && IsAddedToManager();
    if (m_ListIndex >= 0 && !wanted)
        RemoveFromManager();
    else if (m_ListIndex < 0 && wanted)
        AddToManager();
}

bool Animator::IsInitialized()
{
    if (m_Set == nullptr || m_Set->memory == nullptr)
        CreateBindings();
    return m_Set != nullptr && m_Set->memory != nullptr;
}

void Animator::CreateBindings()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    ClearBindings();
    RuntimeAnimatorController* controller = m_Controller;
    if (controller == nullptr)
        return;
    controller->GetAnimatorUsers().AddUser(m_ControllerUser);
    kinovel::ControllerConstant* constant = controller->GetAsset();
    kinovel::ControllerClipBindings* bindings = controller->GetAnimationSetBindings();
    if (constant == nullptr || bindings == nullptr || bindings->m_AnimationSet == nullptr ||
        bindings->m_AnimationSet->m_AnimatedValues == nullptr)
        return;
    const kinovel::AnimationSet& set = *bindings->m_AnimationSet;

    // The root: the game object's transform, or below it the transform the avatar's skeleton fits best.
    Transform* root = &gameObject->GetTransform();
    Avatar* avatarAsset = m_Avatar;
    const kinovel::AvatarConstant* avatarConstant = avatarAsset != nullptr ? avatarAsset->GetAsset() : nullptr;
    const kinovel::Skeleton* skeleton = avatarConstant != nullptr && !avatarConstant->m_AvatarSkeleton.IsNull() &&
                                                avatarConstant->m_AvatarSkeleton->NodeCount() > 0
                                            ? avatarConstant->m_AvatarSkeleton.Get()
                                            : nullptr;
    if (skeleton != nullptr)
    {
        const TransformView view;
        const auto* found = static_cast<const Transform*>(kinovel::FindAvatarRoot(
            *skeleton, avatarConstant->m_SkeletonNameIDArray.begin(), view, root, m_HasTransformHierarchy ? 1 : 0));
        if (found != nullptr)
            root = const_cast<Transform*>(found);
    }

    auto* runtime = new RuntimeSet();
    m_Set = runtime;
    // A recording is of one runtime set.
    m_Recorder.Clear();
    runtime->bindings = bindings;
    const kinovel::AvatarConstant* moving = avatarConstant != nullptr && kinovel::AvatarHasMotion(*avatarConstant) ? avatarConstant : nullptr;
    runtime->memory = kinovel::CreateControllerMemory(*constant, set, m_Allocator, moving);
    runtime->workspace = kinovel::CreateControllerWorkspace(*constant, set, m_Allocator, moving);
    runtime->clipMemories.assign(set.m_ClipCount, nullptr);
    runtime->defaults = kinovel::CreateValueArray(*set.m_AnimatedValues, m_Allocator);
    runtime->output = kinovel::CreateValueArray(*set.m_AnimatedValues, m_Allocator);
    runtime->requests.assign(constant->m_LayerArray.count, kinovel::GotoStateInfo());
    runtime->avatar = avatarConstant;
    runtime->avatarX = WorldPlacement(gameObject->GetTransform());
    const bool clips = kinovel::CreateClipMemories(set, runtime->clipMemories.data(), m_Allocator);
    const bool flat = !m_HasTransformHierarchy && skeleton != nullptr;
    if (flat)
        runtime->pose = kinovel::CreateSkeletonPose(*skeleton, m_Allocator);
    if (runtime->memory == nullptr || runtime->workspace == nullptr || runtime->defaults == nullptr ||
        runtime->output == nullptr || !clips || (flat && runtime->pose == nullptr))
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "The animator of '%s' could not make its runtime records.", gameObject->GetName());
        ClearBindings();
        return;
    }

    // Bind each transform value to the transform at its path; a path that names none stays unbound.
    // Without transforms of its own the skeleton node of that path takes the value, and only the
    // transforms kept below the root follow their nodes.
    std::vector<std::pair<uint32_t, Transform*>> paths{{kinovel::Crc32(""), root}};
    CollectPaths(*root, kinovel::kEmptyPathState, paths);
    if (moving != nullptr && (runtime->records = AnimatorAvatarRecords::Create(*moving, !flat, paths, m_Allocator)) == nullptr)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "The animator of '%s' could not make its avatar records.", gameObject->GetName());
        ClearBindings();
        return;
    }
    if (moving != nullptr && moving->IsHuman())
        runtime->human = runtime->records;
    const uint32_t transforms = bindings->m_TransformBindingCount;
    runtime->bound->transforms.assign(transforms, nullptr);
    runtime->nodes.assign(transforms, -1);
    if (flat)
    {
        const auto& names = avatarConstant->m_SkeletonNameIDArray;
        std::vector<Transform*> kept;
        CollectDescendants(*root, kept);
        for (Transform* transform : kept)
        {
            const GameObject* owner = transform->GetGameObjectPtr();
            const uint32_t name = kinovel::Crc32(owner != nullptr ? std::string_view(owner->GetName()) : std::string_view());
            for (uint32_t node = 1; node < names.count && node < skeleton->NodeCount(); ++node)
                if (names[node] == name)
                {
                    runtime->exposed.push_back({transform, int32_t(node)});
                    break;
                }
        }
    }
    const uint32_t first = bindings->m_FloatBindingCount + bindings->m_PPtrBindingCount;
    const float* constants = bindings->m_ConstantValues;
    for (uint32_t i = 0; i < transforms; ++i)
    {
        const auto& binding = bindings->m_TransformBindings[i];
        if (flat)
            runtime->nodes[i] = kinovel::FindIndexInBlobArray(*skeleton, binding.path);
        else
            for (const auto& [hash, transform] : paths)
                if (hash == binding.path)
                {
                    runtime->bound->transforms[i] = transform;
                    break;
                }
        // The defaults: the bound transform's own value, or the constant every clip holds.
        const kinovel::ValueConstant& value = set.m_AnimatedValues->m_ValueArray[first + i];
        Transform* target = runtime->bound->transforms[i];
        kinovel::float4 v;
        const bool heldConstant = i >= bindings->m_AnimatedTransformCount;
        const int components = binding.attribute == kinovel::CurveBinding::kRotation ? 4 : 3;
        if (heldConstant)
        {
            v = {constants[0], constants[1], constants[2], components == 4 ? constants[3] : 0};
            constants += components;
        }
        const int32_t node = runtime->nodes[i];
        const kinovel::xform* rest = node >= 0 && !avatarConstant->m_DefaultPose.IsNull() &&
                                             uint32_t(node) < avatarConstant->m_DefaultPose->m_X.count
                                         ? &avatarConstant->m_DefaultPose->m_X[uint32_t(node)]
                                         : nullptr;
        if (binding.attribute == kinovel::CurveBinding::kPosition)
        {
            if (!heldConstant && rest != nullptr)
                v = rest->t;
            else if (!heldConstant && target != nullptr)
                v = {target->GetLocalPosition().x, target->GetLocalPosition().y, target->GetLocalPosition().z, 0};
            runtime->defaults->m_PositionValues[value.m_Index] = v;
        }
        else if (binding.attribute == kinovel::CurveBinding::kRotation)
        {
            if (!heldConstant && rest != nullptr)
                v = rest->q;
            else if (!heldConstant)
                v = target != nullptr ? kinovel::float4{target->GetLocalRotation().x, target->GetLocalRotation().y,
                                                        target->GetLocalRotation().z, target->GetLocalRotation().w}
                                      : kinovel::float4{0, 0, 0, 1};
            runtime->defaults->m_QuaternionValues[value.m_Index] = v;
        }
        else if (binding.attribute == kinovel::CurveBinding::kScale)
        {
            if (!heldConstant && rest != nullptr)
                v = rest->s;
            else if (!heldConstant)
                v = target != nullptr ? kinovel::float4{target->GetLocalScale().x, target->GetLocalScale().y, target->GetLocalScale().z, 1}
                                      : kinovel::float4{1, 1, 1, 1};
            v.w = 1;
            runtime->defaults->m_ScaleValues[value.m_Index] = v;
        }
    }
    if (!flat && m_AllowConstantClipSamplingOptimization)
        TrimConstantTransforms(*bindings, runtime->bound->transforms);
    for (Transform* target : runtime->bound->transforms)
        if (target != nullptr && Object::IsDerivedFrom(target->GetClassID(), kRectTransformClass))
            runtime->rectTransformBound = true;
    BindAnimatedValues(*bindings, paths, flat ? avatarConstant : nullptr, *runtime->bound, *runtime->defaults);
    runtime->bound->Watch();
    kinovel::ValueArrayCopy(*runtime->defaults, *runtime->output);

    // A generic root-motion bone's chain: which values animate each of its nodes.
    if (moving != nullptr && !moving->IsHuman() && !moving->m_RootMotionSkeleton.IsNull())
    {
        const kinovel::Skeleton& chain = *moving->m_RootMotionSkeleton;
        runtime->rootMotionBindings.assign(3 * size_t(chain.NodeCount()), -1);
        for (uint32_t node = 0; node < chain.NodeCount() && node < chain.m_ID.count; ++node)
            for (uint32_t i = 0; i < transforms; ++i)
            {
                const auto& binding = bindings->m_TransformBindings[i];
                const int slot = binding.attribute == kinovel::CurveBinding::kPosition   ? 0
                                 : binding.attribute == kinovel::CurveBinding::kRotation ? 1
                                 : binding.attribute == kinovel::CurveBinding::kScale    ? 2
                                                                                          : -1;
                if (binding.path == chain.m_ID[node] && slot >= 0)
                    runtime->rootMotionBindings[3 * node + uint32_t(slot)] = int32_t(set.m_AnimatedValues->m_ValueArray[first + i].m_Index);
            }
    }
}

void Animator::ClearBindings()
{
    // Skinning drops its bone mappings of this skeleton.
    InvokeEvent(kBindingsClearedEvent);
    m_ControllerUser.Clear();
    if (m_Set == nullptr)
        return;
    RuntimeSet* runtime = m_Set;
    m_Set = nullptr;
    if (runtime->bindings != nullptr && runtime->bindings->m_AnimationSet != nullptr && !runtime->clipMemories.empty())
        kinovel::DestroyClipMemories(*runtime->bindings->m_AnimationSet, runtime->clipMemories.data(), m_Allocator);
    kinovel::DestroyControllerWorkspace(runtime->workspace, m_Allocator);
    kinovel::DestroyControllerMemory(runtime->memory, m_Allocator);
    kinovel::DestroyValueArray(runtime->defaults, m_Allocator);
    kinovel::DestroyValueArray(runtime->output, m_Allocator);
    kinovel::DestroySkeletonPose(runtime->pose, m_Allocator);
    AnimatorAvatarRecords::Destroy(runtime->records, m_Allocator);
    delete runtime;
}

namespace
{
// The controller's parameter of that id and its slot, or null.
const kinovel::ValueConstant* FindParameter(RuntimeAnimatorController* controller, uint32_t id, int32_t& position)
{
    kinovel::ControllerConstant* constant = controller != nullptr ? controller->GetAsset() : nullptr;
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
    if (curves != nullptr && uint32_t(position) < curves->m_ParameterCount && curves->m_ParameterMap[position] != -1)
        return Animator::kSetDrivenByCurve;
    for (int type : types)
        if (int(parameter->m_Type) == type)
            return Animator::kSetOK;
    return Animator::kSetWrongType;
}
} // namespace

int Animator::SetBoolOrTrigger(uint32_t id, bool value)
{
    if (InPlayback())
        return kSetInPlayback;
    if (!IsInitialized())
        return kSetNotInitialized;
    const kinovel::ValueConstant* parameter = nullptr;
    const int result = FindSettableParameter(m_Controller, id, m_Set->bindings->m_AnimationSet,
                                             {kinovel::kBoolType, kinovel::kTriggerType}, parameter);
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
    const int result = FindSettableParameter(m_Controller, id, nullptr, {kinovel::kIntType}, parameter);
    if (result == kSetOK)
        m_Set->memory->m_Values->m_IntValues[parameter->m_Index] = value;
    return result;
}

bool Animator::GetFloat(uint32_t id, float& value)
{
    int32_t position = -1;
    const kinovel::ValueConstant* parameter = IsInitialized() ? FindParameter(m_Controller, id, position) : nullptr;
    if (parameter == nullptr || parameter->m_Type != kinovel::kFloatType)
        return false;
    value = m_Set->memory->m_Values->m_FloatValues[parameter->m_Index];
    return true;
}

bool Animator::GetBool(uint32_t id, bool& value)
{
    int32_t position = -1;
    const kinovel::ValueConstant* parameter = IsInitialized() ? FindParameter(m_Controller, id, position) : nullptr;
    if (parameter == nullptr || (parameter->m_Type != kinovel::kBoolType && parameter->m_Type != kinovel::kTriggerType))
        return false;
    value = m_Set->memory->m_Values->m_BoolValues[parameter->m_Index];
    return true;
}

bool Animator::GetLayerState(int layer, uint32_t& currentState, bool& inTransition, float& blendFactor)
{
    if (!IsInitialized())
        return false;
    kinovel::ControllerConstant* constant = m_Controller->GetAsset();
    if (layer < 0 || uint32_t(layer) >= constant->m_LayerArray.count)
        return false;
    const uint32_t machine = constant->m_LayerArray[uint32_t(layer)]->m_StateMachineIndex;
    if (machine == kinovel::kNoIndex)
        return false;
    const kinovel::StateMachineMemory& memory = *m_Set->memory->m_StateMachineMemory[machine];
    currentState = memory.m_CurrentStateIndex;
    inTransition = memory.m_InTransition;
    blendFactor = m_Set->workspace->m_StateMachineOutput[machine]->m_BlendFactor;
    return true;
}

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
    m_Set->human->SetLookAtWeight({clamp, body * weight, head * weight, eyes * weight});
    return true;
}

void Animator::EvaluateStep(float deltaTime)
{
    RuntimeSet& runtime = *m_Set;
    const kinovel::ControllerConstant& constant = *m_Controller->GetAsset();
    const kinovel::AnimationSet& set = *runtime.bindings->m_AnimationSet;
    const kinovel::ControllerInput input{deltaTime, runtime.requests.data()};
    kinovel::EvaluateControllerStateMachines(constant, set, input, *runtime.memory, *runtime.workspace);
    const kinovel::AvatarEvaluation avatar = runtime.records != nullptr ? runtime.records->Evaluation(*runtime.avatar) : kinovel::AvatarEvaluation();
    if (runtime.records != nullptr)
        runtime.records->memory->m_AvatarX = runtime.avatarX;
    const int32_t* chain = runtime.rootMotionBindings.empty() ? nullptr : runtime.rootMotionBindings.data();
    kinovel::EvaluateController({&constant, &set, runtime.defaults, chain}, input, *runtime.memory, *runtime.workspace,
                                runtime.clipMemories.data(), *runtime.output, runtime.records != nullptr ? &avatar : nullptr);
    m_DeltaPosition = Vector3f(0, 0, 0);
    if (runtime.records == nullptr)
        return;
    // Into the world through the root placement, which then moves by it.
    kinovel::MotionOutput& motion = *runtime.records->output->m_MotionOutput;
    if (runtime.human != nullptr)
        motion.m_TargetX.t = motion.m_TargetX.t * runtime.avatar->m_Human->m_Scale;
    const kinovel::float4 delta = kinovel::RootMotionDeltaPosition(*runtime.avatar, motion, runtime.avatarX);
    m_DeltaPosition = Vector3f(delta.x, delta.y, delta.z);
    kinovel::FinishRootMotion(*runtime.avatar, *runtime.records->output, *runtime.records->memory);
    runtime.avatarX = runtime.records->memory->m_AvatarX;
}

int Animator::EvaluateJob(void* animator)
{
    Animator& self = *static_cast<Animator*>(animator);
    self.EvaluateStep(self.m_Set->deltaTime);
    return 0;
}

void Animator::WriteStep()
{
    RuntimeSet& runtime = *m_Set;
    const kinovel::ControllerClipBindings& bindings = *runtime.bindings;
    const kinovel::ValueArrayConstant& values = *bindings.m_AnimationSet->m_AnimatedValues;
    const kinovel::ValueArray& output = *runtime.output;
    const uint32_t first = bindings.m_FloatBindingCount + bindings.m_PPtrBindingCount;
    if (!runtime.writeNeeded)
        return;
    runtime.writeNeeded = false;
    if (runtime.human != nullptr)
    {
        if (runtime.pose != nullptr)
        {
            // Without transforms of its own the skeleton takes the avatar pose, global.
            kinovel::SkeletonPoseCopy(*runtime.human->output->m_SkeletonPoseOutput, *runtime.pose);
            kinovel::SkeletonPoseComputeGlobal(*runtime.avatar->m_AvatarSkeleton, *runtime.pose, *runtime.pose);
            runtime.poseReady = true;
            return;
        }
        runtime.human->WriteTransforms();
    }
    if (runtime.pose != nullptr)
    {
        // Pose the skeleton from its rest pose, its root where the game object is.
        const kinovel::AvatarConstant& avatar = *runtime.avatar;
        kinovel::SkeletonPose& pose = *runtime.pose;
        pose.m_X[0] = kinovel::xform();
        if (!avatar.m_DefaultPose.IsNull())
            kinovel::SkeletonPoseCopy(*avatar.m_DefaultPose, pose);
        for (uint32_t i = 0; i < bindings.m_TransformBindingCount; ++i)
        {
            const int32_t node = runtime.nodes[i];
            if (node < 0)
                continue;
            const kinovel::ValueConstant& value = values.m_ValueArray[first + i];
            kinovel::xform& x = pose.m_X[uint32_t(node)];
            switch (bindings.m_TransformBindings[i].attribute)
            {
            case kinovel::CurveBinding::kPosition: x.t = output.m_PositionValues[value.m_Index]; x.t.w = 0; break;
            case kinovel::CurveBinding::kRotation: x.q = NormalizedRotation(output.m_QuaternionValues[value.m_Index]); break;
            case kinovel::CurveBinding::kScale: x.s = output.m_ScaleValues[value.m_Index]; x.s.w = 1; break;
            default: break;
            }
        }
        pose.m_X[0] = runtime.avatarX;
        kinovel::SkeletonPoseComputeGlobal(*avatar.m_AvatarSkeleton, pose, pose);
        runtime.poseReady = true;
        return;
    }
    // A value equal to the transform's own is not written: a constant curve or a pose at rest leaves the
    // transform unflagged, so nothing below it is told of a change.
    const bool careful = runtime.rectTransformBound;
    for (uint32_t i = 0; i < bindings.m_TransformBindingCount; ++i)
    {
        Transform* target = runtime.bound->transforms[i];
        if (target == nullptr)
            continue;
        const kinovel::ValueConstant& value = values.m_ValueArray[first + i];
        switch (bindings.m_TransformBindings[i].attribute)
        {
        case kinovel::CurveBinding::kPosition:
        {
            const kinovel::float4& p = output.m_PositionValues[value.m_Index];
            const Vector3f position(p.x, p.y, p.z);
            if (careful)
                target->SetLocalPositionIfChanged(position);
            else if (position != target->GetLocalPosition())
                target->SetLocalPositionPending(position);
            break;
        }
        case kinovel::CurveBinding::kRotation:
        {
            const kinovel::float4 q = NormalizedRotation(output.m_QuaternionValues[value.m_Index]);
            const Quaternionf rotation(q.x, q.y, q.z, q.w);
            if (careful)
                target->SetLocalRotationIfChanged(rotation);
            else if (rotation != target->GetLocalRotation())
                target->SetLocalRotationPending(rotation);
            break;
        }
        case kinovel::CurveBinding::kScale:
        {
            const kinovel::float4& s = output.m_ScaleValues[value.m_Index];
            const Vector3f scale(s.x, s.y, s.z);
            if (careful)
                target->SetLocalScaleIfChanged(scale);
            else if (scale != target->GetLocalScale())
                target->SetLocalScalePending(scale);
            break;
        }
        default: break;
        }
    }
}

int Animator::WriteJob(void* animator)
{
    static_cast<Animator*>(animator)->WriteStep();
    return 0;
}

int Animator::RetargetJob(void* animator)
{
    Animator& self = *static_cast<Animator*>(animator);
    self.m_Set->human->Retarget(*self.m_Set->avatar, *self.m_Controller->GetAsset(), self.m_Set->avatarX);
    return 0;
}

int Animator::IKJob(void* animator)
{
    Animator& self = *static_cast<Animator*>(animator);
    if (!self.m_Set->ikNeeded)
        return 0;
    self.m_Set->ikNeeded = false;
    self.m_Set->human->SolveIK(*self.m_Set->avatar, *self.m_Controller->GetAsset());
    return 0;
}

namespace
{
// A job is a range of animators, enough to pay for handing it over: a generic animator's evaluation or
// write is about a microsecond, a humanoid's retarget or IK several. Each animator is still stepped by
// exactly one job, which touches only its own records.
const int kEvaluationsPerJob = 4;
const int kWritesPerJob = 8;
const int kHumanStepsPerJob = 1;

struct AnimatorRange
{
    Animator* const* animators;
    int (*step)(void*);
};

void StepAnimatorRange(void* context, int begin, int end)
{
    const AnimatorRange& range = *static_cast<const AnimatorRange*>(context);
    for (int i = begin; i < end; ++i)
        range.step(range.animators[i]);
}

// The animators' step in a few jobs of one group, waited for; inline when there are no workers.
void RunJobGroup(std::vector<Animator*>& animators, int (*job)(void*), int leastPerJob)
{
    AnimatorRange range{animators.data(), job};
    RunJobRanges(GetJobScheduler(), int(animators.size()), leastPerJob, &StepAnimatorRange, &range);
}
} // namespace

// The main thread's part after the writes: transforms tell their listeners, or the kept transforms of a
// skeleton without its own take their nodes' places.
void Animator::FinishWrite()
{
    RuntimeSet& runtime = *m_Set;
    if (runtime.pose == nullptr)
    {
        GetGameObjectPtr()->GetTransform().SendPendingChanges();
        return;
    }
    if (!runtime.poseReady)
        return;
    for (const auto& [transform, node] : runtime.exposed)
    {
        const kinovel::xform& x = runtime.pose->m_X[uint32_t(node)];
        const kinovel::float4 q = NormalizedRotation(x.q);
        transform->SetPositionAndRotation(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(q.x, q.y, q.z, q.w));
    }
}

// Fields, handlers and references on the main thread: scripts may run (enabled flags, activity, awake
// notices) and even clear the runtime set, so the targets and values are held for the whole write.
void Animator::WriteAnimatedValues()
{
    if (m_Set->bound->floats.empty() && m_Set->bound->references.empty())
        return;
    const std::shared_ptr<AnimatedTargets> bound = m_Set->bound;
    const kinovel::ValueArray& output = *m_Set->output;
    const uint32_t floatCount = std::min(uint32_t(bound->floats.size()), output.m_FloatValues.count);
    const uint32_t idCount = std::min(uint32_t(bound->references.size()), output.m_IntValues.count);
    const std::vector<float> floats(output.m_FloatValues.begin(), output.m_FloatValues.begin() + floatCount);
    const std::vector<int32_t> ids(output.m_IntValues.begin(), output.m_IntValues.begin() + idCount);
    WriteFloatValues(bound->floats.data(), floatCount, floats.data());
    WriteObjectReferenceValues(bound->references.data(), idCount, ids.data());
}

const kinovel::AvatarConstant* Animator::GetAvatarConstant() const { return m_Set != nullptr ? m_Set->avatar : nullptr; }

const kinovel::SkeletonPose* Animator::GetSkeletonPose() const
{
    return m_Set != nullptr && m_Set->pose != nullptr && m_Set->poseReady ? m_Set->pose : nullptr;
}

Avatar* Animator::GetAvatar() const { return m_Avatar; }

void Animator::OnTransformChanged(int mask)
{
    if (m_Set == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const kinovel::xform world = WorldPlacement(GetGameObjectPtr()->GetTransform());
    if (mask & Transform::kPositionChanged)
        m_Set->avatarX.t = world.t;
    if (mask & Transform::kRotationChanged)
        m_Set->avatarX.q = world.q;
    if (mask & Transform::kScaleChanged)
        m_Set->avatarX.s = world.s;
}

void Animator::UpdateAnimators(std::vector<Animator*>& animators, float deltaTime, float unscaledDeltaTime, bool phaseA,
                               bool phaseB)
{
    std::vector<Animator*> ready;
    ready.reserve(animators.size());
    for (Animator* animator : std::vector<Animator*>(animators))
        if (animator->IsInitialized())
            ready.push_back(animator);
    if (phaseA)
    {
        for (Animator* animator : ready)
            animator->PrepareDeltaTime(animator->m_UpdateMode == kUpdateUnscaledTime ? unscaledDeltaTime : deltaTime);
        // Each job touches only its own animator's records and the shared constants.
        RunJobGroup(ready, &EvaluateJob, kEvaluationsPerJob);
        // Scripts may run from here on: each animator is looked at afresh.
        for (Animator* animator : ready)
            if (animator->m_Set != nullptr)
                animator->FireEvents();
        for (Animator* animator : ready)
            if (animator->m_Set != nullptr)
                animator->ApplyRootMotion();
    }
    if (phaseB)
    {
        // Culled animators keep their time but write nothing.
        std::vector<Animator*> visible;
        visible.reserve(ready.size());
        for (Animator* animator : ready)
            if (animator->m_Set != nullptr && animator->m_Visible)
                visible.push_back(animator);
        std::vector<Animator*> humans;
        for (Animator* animator : visible)
        {
            animator->m_Set->writeNeeded = true;
            if (animator->m_Set->human != nullptr)
            {
                animator->m_Set->ikNeeded = true;
                humans.push_back(animator);
            }
        }
        if (!humans.empty())
        {
            RunJobGroup(humans, &RetargetJob, kHumanStepsPerJob);
            RunJobGroup(humans, &IKJob, kHumanStepsPerJob);
            RunJobGroup(humans, &WriteJob, kHumanStepsPerJob);
            RunIKLayers(humans, visible);
        }
        RunJobGroup(visible, &WriteJob, kWritesPerJob); // the human ones have written already
        for (Animator* animator : visible)
            if (animator->m_Set != nullptr && animator->GetGameObjectPtr() != nullptr && animator->GetGameObjectPtr()->IsActive())
            {
                animator->FinishWrite();
                if (deltaTime != 0)
                    animator->m_Set->firstEval = false;
                animator->WriteAnimatedValues();
            }
        for (Animator* animator : ready)
            if (animator->m_Set != nullptr && animator->m_RecorderMode == kRecorderRecording && animator->m_Speed >= 0)
                animator->m_Recorder.Record(animator->m_Set->deltaTime, animator->MemoryView());
    }
}

// The step's delta; played back, only what the last seek left (a recording run backwards seeks first).
void Animator::PrepareDeltaTime(float deltaTime)
{
    m_Set->deltaTime = deltaTime * m_Speed;
    const bool backwards = m_RecorderMode == kRecorderRecording && m_Speed < 0;
    if (backwards)
        SetPlaybackTime(m_Recorder.CursorTime() + deltaTime * m_Speed);
    if ((m_RecorderMode == kRecorderPlayback || backwards) && m_Set != nullptr)
    {
        m_Set->deltaTime = m_PlaybackDelta;
        m_PlaybackDelta = 0;
    }
}

AvatarMemoryView Animator::MemoryView()
{
    return {m_Set->memory, &m_Set->avatarX, &m_Set->firstEval, &m_Set->poseReady};
}

bool Animator::InPlayback() const { return m_RecorderMode == kRecorderPlayback || (m_RecorderMode == kRecorderRecording && m_Speed < 0); }

void Animator::StartRecording(int32_t frameCount)
{
    m_Recorder.SetFrameCapacity(frameCount > 0 ? frameCount : 0);
    m_RecorderMode = kRecorderRecording;
}

void Animator::StopRecording()
{
    if (m_RecorderMode == kRecorderRecording)
        m_RecorderMode = kRecorderNormal;
}

void Animator::StartPlayback()
{
    m_RecorderMode = kRecorderPlayback;
    m_PlaybackDelta = 0;
}

void Animator::StopPlayback()
{
    if (m_RecorderMode == kRecorderPlayback)
        m_RecorderMode = kRecorderNormal;
}

void Animator::SetPlaybackTime(float time)
{
    float frameTime = 0;
    const AvatarPlayback::Frame* frame = m_Recorder.FrameAt(time, frameTime);
    if (frame == nullptr || frame->memory == nullptr || !IsInitialized() ||
        !RestoreAvatarMemory(frame->memory, frame->size, MemoryView()))
    {
        m_PlaybackDelta = m_PlaybackTime = 0;
        return;
    }
    m_PlaybackTime = time;
    m_PlaybackDelta = time - frameTime;
}

void Animator::RunIKLayers(std::vector<Animator*>& humans, std::vector<Animator*>& visible)
{
    uint32_t layers = 0;
    for (Animator* animator : visible)
        layers = std::max(layers, uint32_t(animator->m_Controller->GetAsset()->m_LayerArray.count));
    for (uint32_t i = 0; i < layers; ++i)
    {
        // Scripts run here: each animator is looked at afresh, and one left without its records sits out.
        std::vector<Animator*> passing;
        for (Animator* animator : humans)
        {
            if (animator->m_Set == nullptr || animator->m_Set->human == nullptr)
                continue;
            const kinovel::ControllerConstant& controller = *animator->m_Controller->GetAsset();
            if (i >= controller.m_LayerArray.count || !controller.m_LayerArray[i]->m_IKPass)
                continue;
            GameObject& gameObject = animator->GetGameObject();
            if (gameObject.WillHandleMessage(kOnAnimatorIK))
            {
                MessageData data;
                data.SetInt(int(i));
                gameObject.SendMessageAny(kOnAnimatorIK, data);
            }
            if (animator->m_Set != nullptr && animator->m_Set->human != nullptr)
            {
                animator->m_Set->ikNeeded = animator->m_Set->writeNeeded = true;
                passing.push_back(animator);
            }
        }
        RunJobGroup(passing, &IKJob, kHumanStepsPerJob);
        RunJobGroup(passing, &WriteJob, kHumanStepsPerJob);
    }
    // The ones a script cleared meanwhile drop out of the write that follows.
    visible.erase(std::remove_if(visible.begin(), visible.end(), [](Animator* a) { return a->m_Set == nullptr; }), visible.end());
}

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
    if (target != nullptr)
        target->m_X.q = NormalizedRotation({rotation.x, rotation.y, rotation.z, rotation.w});
    return target != nullptr;
}

bool Animator::SetIKPositionWeight(int32_t goal, float weight)
{
    kinovel::HumanGoal* target = IKGoal(goal);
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

Vector3f Animator::GetIKPosition(int32_t goal) const
{
    const kinovel::HumanGoal* target = IKGoal(goal);
    return target != nullptr ? Vector3f(target->m_X.t.x, target->m_X.t.y, target->m_X.t.z) : Vector3f(0, 0, 0);
}

Quaternionf Animator::GetIKRotation(int32_t goal) const
{
    const kinovel::HumanGoal* target = IKGoal(goal);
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

void Animator::FireEvents()
{
    RuntimeAnimatorController* controller = m_Controller;
    if (!m_FireEvents || controller == nullptr || m_Set->workspace->m_ClipInfoCount == 0)
        return;
    const std::vector<PPtr<AnimationClip>> clips = controller->GetAnimationClips();
    for (uint32_t i = 0; m_Set != nullptr && i < m_Set->workspace->m_ClipInfoCount; ++i)
    {
        // A handler may clear the runtime set (and with it this list).
        const kinovel::ClipInfo info = m_Set->workspace->m_ClipInfos[i];
        if (info.m_ClipIndex < 0 || size_t(info.m_ClipIndex) >= clips.size())
            continue;
        AnimationClip* clip = clips[size_t(info.m_ClipIndex)];
        if (clip == nullptr || !clip->HasEvents())
            continue;
        if (info.m_Reverse)
            clip->FireAnimationEvents(info.m_Time, info.m_PreviousTime, *this);
        else
            clip->FireAnimationEvents(info.m_PreviousTime, info.m_Time, *this);
    }
}

void Animator::ApplyRootMotion()
{
    GameObject& gameObject = GetGameObject();
    Transform& transform = gameObject.GetTransform();
    const kinovel::AvatarConstant* avatar = m_Set->avatar;
    const bool possible = avatar != nullptr && (avatar->IsHuman() || avatar->m_RootMotionBoneIndex != -1);
    if (gameObject.WillHandleMessage(kOnAnimatorMove))
    {
        MessageData data;
        gameObject.SendMessageAny(kOnAnimatorMove, data);
    }
    else if (possible && m_ApplyRootMotion)
    {
        const kinovel::float4 q = NormalizedRotation(m_Set->avatarX.q);
        const kinovel::MotionOutput* motion = m_Set->records != nullptr ? m_Set->records->output->m_MotionOutput : nullptr;
        AnimatorRootMotion record{m_DeltaPosition, Quaternionf(q.x, q.y, q.z, q.w), motion != nullptr ? motion->m_GravityWeight : 0.0f, 0};
        MessageData data;
        data.SetObject(reinterpret_cast<Object*>(&record), kMessageParamInternal2);
        gameObject.SendMessageAny(kOnAnimatorMoveBuiltin, data);
        if (!record.handled && m_Set != nullptr)
        {
            const kinovel::float4& t = m_Set->avatarX.t;
            transform.SetPositionAndRotation(Vector3f(t.x, t.y, t.z), record.rotation);
        }
    }
    // The root placement follows wherever the transform went.
    if (m_Set != nullptr)
    {
        const kinovel::xform world = WorldPlacement(transform);
        m_Set->avatarX.t = world.t;
        m_Set->avatarX.q = world.q;
    }
}

void Animator::InitializeVisibility()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    ClearRenderers();
    if (m_CullingMode != 1)
    {
        m_Visible = true;
        return;
    }
    // Depth first from the game object: the first renderer of each game object.
    std::vector<Transform*> nodes{&gameObject->GetTransform()};
    CollectDescendants(gameObject->GetTransform(), nodes);
    for (Transform* node : nodes)
        if (GameObject* owner = node->GetGameObjectPtr())
            if (Renderer* renderer = owner->QueryComponent<Renderer>())
            {
                m_Renderers.push_back(renderer);
                renderer->AddEvent(&OnRendererEvent, this);
            }
    if (m_Renderers.empty())
        m_Visible = false;
}

void Animator::ClearRenderers()
{
    for (Renderer* renderer : m_Renderers)
        renderer->RemoveEvent(&OnRendererEvent, this);
    m_Renderers.clear();
}

void Animator::OnRendererEvent(void* userData, Object* renderer, int kind)
{
    auto& self = *static_cast<Animator*>(userData);
    auto anyVisible = [&self] {
        return std::any_of(self.m_Renderers.begin(), self.m_Renderers.end(), [](Renderer* r) { return r->IsVisibleInScene(); });
    };
    switch (kind)
    {
    case 0: self.SetVisible(true); break;
    case 1: self.SetVisible(anyVisible()); break;
    case 2:
    {
        auto it = std::find(self.m_Renderers.begin(), self.m_Renderers.end(), renderer);
        if (it != self.m_Renderers.end())
        {
            *it = self.m_Renderers.back();
            self.m_Renderers.pop_back();
        }
        self.SetVisible(anyVisible());
        break;
    }
    default: break;
    }
}

void Animator::SetVisible(bool visible)
{
    const bool was = m_Visible;
    m_Visible = visible;
    TimeManager* time = GetTimeManagerPtr();
    if (was || !visible || time == nullptr || time->GetDeltaTime() == 0 || m_ListIndex < 0 || !IsInitialized())
        return;
    // Seen again: this frame's values are written now, the state machines only stepped when they never were.
    const bool first = m_Set->firstEval;
    m_Set->firstEval = true;
    if (m_Set->records != nullptr)
        m_Set->records->memory->m_FirstEval = true;
    m_Set->poseReady = false;
    std::vector<Animator*> alone{this};
    UpdateAnimators(alone, time->GetDeltaTime(), 0, first, true);
}
