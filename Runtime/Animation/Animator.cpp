/*
 * Connects an animator controller's values to the transforms, floats and object references below a
 * game object, and keeps the animator in an update list and aware of its renderers' visibility.
 * CreateBindings drops the old runtime set, makes a new one, finds the target of each value and
 * fills the defaults; later steps read arrays that earlier ones sized, so their order matters.
 * Messages about a changed controller, motion or avatar only clear the bindings, and IsInitialized
 * builds them again on demand. Renderer events feed SetVisible, which updates the animator at once
 * when it comes back into view.
 */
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
#include "Runtime/Animation/AnimatorRuntimeSet.h"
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

using animator_detail::WorldPlacement;

namespace
{
constexpr TransferMetaFlags kHideInInspector = 0x800000;

// An animator sits in at most one of these lists, at the position its m_ListIndex holds.
// AddToManager picks the list by the update mode.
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
        // A transform without a game object counts as having an empty name.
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
        // The parent's running hash state is carried down, so a child's path extends it by one
        // name instead of being hashed from the root again.
        const uint32_t childState = kinovel::AppendPathState(state, view.GetName(&child));
        // Added before its own children are visited. The searches take the first match, so this
        // order decides which of two transforms with equal paths is bound.
        out.push_back({kinovel::PathHashFromState(childState), &child});
        CollectPaths(child, childState, out);
    }
}

void CollectDescendants(const Transform& node, std::vector<Transform*>& out)
{
    // Parents come before their children, and the starting node is left out; InitializeVisibility
    // puts it in the list itself.
    for (int c = 0; c < node.GetChildCount(); ++c)
    {
        out.push_back(&node.GetChild(c));
        CollectDescendants(node.GetChild(c), out);
    }
}

// Serves the messages for a changed controller, motion and avatar. Nothing is rebuilt here; the
// next IsInitialized finds no runtime set and creates one.
void HandleClearBindings(Object* receiver, int, MessageData&) { static_cast<Animator*>(receiver)->ClearBindings(); }
void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(data.GetInt());
}


constexpr int kBindingsClearedEvent = 3;

void HandleDidAddComponent(Object* receiver, int, MessageData& data)
{
    Object* added = data.GetObject();
    // A new renderer may have to be watched, so the renderers are collected again. Other
    // components change nothing here.
    if (added != nullptr && added->IsDerivedFrom<Renderer>())
        static_cast<Animator*>(receiver)->InitializeVisibility();
}

constexpr int kRectTransformClass = 224;

// Constant transform bindings come last; those from the last one whose constant differs from what its
// transform already holds on are left unbound, so the write-back spares them.
void TrimConstantTransforms(const kinovel::ControllerClipBindings& bindings, std::vector<Transform*>& targets)
{
    const float* constant = bindings.m_ConstantValues;
    // Bindings below this count are animated and are kept whatever their transforms hold.
    uint32_t keep = bindings.m_AnimatedTransformCount;
    for (uint32_t i = bindings.m_AnimatedTransformCount; i < bindings.m_TransformBindingCount; ++i)
    {
        const uint32_t attribute = bindings.m_TransformBindings[i].attribute;
        const int components = attribute == kinovel::CurveBinding::kRotation ? 4 : 3;
        // An unbound target can't differ, but its constants must still be stepped over below.
        if (const Transform* target = targets[i])
        {
            const Vector3f p = target->GetLocalPosition(), s = target->GetLocalScale();
            const Quaternionf q = target->GetLocalRotation();
            const float position[3] = {p.x, p.y, p.z}, scale[3] = {s.x, s.y, s.z}, rotation[4] = {q.x, q.y, q.z, q.w};
            const float* current = attribute == kinovel::CurveBinding::kRotation ? rotation
                                   : attribute == kinovel::CurveBinding::kScale  ? scale
                                                                                 : position;
            // Any one component off by 0.00001 or more keeps this binding and, with it, all those
            // before it. With 6 animated bindings out of 10 and a difference at index 7, keep
            // becomes 8 and only 8 and 9 are unbound.
            for (int c = 0; c < components; ++c)
                if (std::fabs(current[c] - constant[c]) >= 1e-5f)
                    keep = i + 1;
        }
        // The constants are packed without gaps, four floats for a rotation and three otherwise,
        // so a skipped step would shift all the later ones.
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
    // Sized before the cache is tested, so that without a cache the arrays still have one unbound
    // entry for each binding.
    bound.floats.assign(bindings.m_FloatBindingCount, BoundProperty());
    bound.references.assign(bindings.m_PPtrBindingCount, BoundProperty());
    AnimationBindingCache* cache = GetAnimationBindingCache();
    if (cache == nullptr)
        return;
    // With a full hierarchy the path's hash is looked up directly. In a stripped one the path
    // first gives a skeleton node, and the transform wanted is the one whose own path hash equals
    // that node's name id.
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
                    // Only the first node with this name id counts. If it is not the wanted one,
                    // the search goes on with the next transform.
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
            // A value that could not be bound keeps the default it was created with. The count is
            // tested as well, since bindings and value array are sized separately.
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

// The avatar's skeleton, or null without one that has nodes.
const kinovel::Skeleton* AvatarSkeleton(const kinovel::AvatarConstant* avatar)
{
    return avatar != nullptr && !avatar->m_AvatarSkeleton.IsNull() && avatar->m_AvatarSkeleton->NodeCount() > 0
               ? avatar->m_AvatarSkeleton.Get()
               : nullptr;
}

// The root: the game object's transform, or below it the transform the avatar's skeleton fits best.
Transform* FindBindingRoot(Transform& own, const kinovel::AvatarConstant* avatar, const kinovel::Skeleton* skeleton,
                           bool hasTransformHierarchy)
{
    // Without a skeleton there is nothing to fit, so paths start at the game object.
    if (skeleton == nullptr)
        return &own;
    const TransformView view;
    const auto* found = static_cast<const Transform*>(kinovel::FindAvatarRoot(
        *skeleton, avatar->m_SkeletonNameIDArray.begin(), view, &own, hasTransformHierarchy ? 1 : 0));
    // The search works on const nodes, but the result lies in the hierarchy of own, which is not
    // const, so casting it back is valid. No match falls back to own.
    return found != nullptr ? const_cast<Transform*>(found) : &own;
}

// The transforms kept below the root of a skeleton without transforms of its own, each with the node
// of its name.
void CollectExposedTransforms(const Transform& root, const kinovel::AvatarConstant& avatar, const kinovel::Skeleton& skeleton,
                              std::vector<std::pair<Transform*, int32_t>>& exposed)
{
    const auto& names = avatar.m_SkeletonNameIDArray;
    std::vector<Transform*> kept;
    CollectDescendants(root, kept);
    for (Transform* transform : kept)
    {
        const GameObject* owner = transform->GetGameObjectPtr();
        const uint32_t name = kinovel::Crc32(owner != nullptr ? std::string_view(owner->GetName()) : std::string_view());
        // Starts at 1, so no transform is tied to the skeleton's first node. The first node with
        // the same name wins, and a transform whose name matches none is left out.
        for (uint32_t node = 1; node < names.count && node < skeleton.NodeCount(); ++node)
            if (names[node] == name)
            {
                exposed.push_back({transform, int32_t(node)});
                break;
            }
    }
}

// The targets after the transforms: constant transforms trimmed, rect transforms noted, the float and
// object-reference targets bound, and the output starting from the defaults.
void BindRemainingTargets(const kinovel::ControllerClipBindings& bindings, const std::vector<std::pair<uint32_t, Transform*>>& paths,
                          const kinovel::AvatarConstant* strippedAvatar, bool trimConstants, AnimatedTargets& bound,
                          bool& rectTransformBound, kinovel::ValueArray& defaults, kinovel::ValueArray& output)
{
    // Has to come before the loop below, so that a rect transform whose binding is trimmed no
    // longer sets the flag.
    if (trimConstants)
        TrimConstantTransforms(bindings, bound.transforms);
    for (Transform* target : bound.transforms)
        if (target != nullptr && Object::IsDerivedFrom(target->GetClassID(), kRectTransformClass))
            rectTransformBound = true;
    // Overwrites the float and reference defaults with what the targets hold, so the copy into the
    // output has to wait until after it.
    BindAnimatedValues(bindings, paths, strippedAvatar, bound, defaults);
    bound.Watch();
    kinovel::ValueArrayCopy(defaults, output);
}

// A generic root-motion bone's chain: which values animate each of its nodes.
void BindRootMotionChain(const kinovel::Skeleton& chain, const kinovel::ControllerClipBindings& bindings,
                         std::vector<int32_t>& rootMotionBindings)
{
    const kinovel::AnimationSet& set = *bindings.m_AnimationSet;
    // The value array holds floats first, then object references, then transforms. With 5 floats
    // and 2 references, transform binding 0 is value 7.
    const uint32_t first = bindings.m_FloatBindingCount + bindings.m_PPtrBindingCount;
    // Three slots for each node, in the order position, rotation, scale, with -1 for one that
    // nothing animates. The rotation of node 2 is at 3 * 2 + 1 = 7.
    rootMotionBindings.assign(3 * size_t(chain.NodeCount()), -1);
    for (uint32_t node = 0; node < chain.NodeCount() && node < chain.m_ID.count; ++node)
        for (uint32_t i = 0; i < bindings.m_TransformBindingCount; ++i)
        {
            const auto& binding = bindings.m_TransformBindings[i];
            // Any other attribute gets no slot and is passed over.
            const int slot = binding.attribute == kinovel::CurveBinding::kPosition   ? 0
                             : binding.attribute == kinovel::CurveBinding::kRotation ? 1
                             : binding.attribute == kinovel::CurveBinding::kScale    ? 2
                                                                                      : -1;
            if (binding.path == chain.m_ID[node] && slot >= 0)
                rootMotionBindings[3 * node + uint32_t(slot)] = int32_t(set.m_AnimatedValues->m_ValueArray[first + i].m_Index);
        }
}
} // namespace


void Animator::RegisterClass() { RegisterObjectClass<Animator>(kConcreteClass); }

void Animator::InitializeClass()
{
    kinovel::InitMuscleClipChannelNames();
    // All three mean that the runtime set may refer to data that has changed, so they share the
    // handler that drops it.
    for (const MessageIdentifier* message : {&kOnDidModifyAnimatorController, &kOnDidModifyMotion, &kOnDidModifyAvatar})
        GameObject::RegisterMessageHandler(kClassID, *message, &HandleClearBindings, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageParamInt);
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &HandleDidAddComponent, ClassID(Component));
}

void Animator::CleanupClass()
{
    // Animators still listed keep their m_ListIndex; RemoveFromManager tests the index against the
    // list, so it copes with the emptied ones.
    gFrameAnimators.clear();
    gFixedAnimators.clear();
}

Animator::Animator(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_ControllerUser(this), m_AvatarUser(this)
{
}

Animator::~Animator()
{
    // The renderers hold a callback with this animator as its data and the update lists hold plain
    // pointers to it, so both have to be undone before the memory goes.
    ClearRenderers();
    ClearBindings();
    RemoveFromManager();
}

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    // One body serves each kind of transfer, so the order of the fields and the places of the
    // Align calls are shared by all of them. A field added or moved here changes every one.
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
    // Returns without bindings when the game object is missing or inactive or the controller isn't
    // set; IsInitialized tries again later.
    CreateBindings();
    InitializeVisibility();
}

void Animator::Reset()
{
    Super::Reset();
    // InitializeVisibility treats only mode 1 as culled, so after a reset the animator counts as
    // visible whatever its renderers do.
    m_CullingMode = 0;
    m_ApplyRootMotion = true;
    m_UpdateMode = kUpdateNormal;
    m_HasTransformHierarchy = true;
}

void Animator::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // Drops the runtime set and the renderer callbacks while inactive. CreateBindings and
    // InitializeVisibility both refuse an inactive game object, so neither comes back before it is
    // active again.
    ClearBindings();
    ClearRenderers();
}

std::vector<Animator*>& Animator::GetFrameList() { return gFrameAnimators; }
std::vector<Animator*>& Animator::GetFixedList() { return gFixedAnimators; }

void Animator::AddToManager()
{
    // The index test keeps an animator from being listed twice. A disabled one, or one without a
    // controller, is not listed at all.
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
    // Both lists are tried, because the update mode may have changed since the animator was added
    // and no longer tells which one holds it.
    for (std::vector<Animator*>* list : {&gFrameAnimators, &gFixedAnimators})
    {
        if (size_t(m_ListIndex) >= list->size() || (*list)[size_t(m_ListIndex)] != this)
            continue;
        // The last entry fills the gap, so removal needs no shifting but the list's order isn't
        // kept. Removing index 1 of 4 moves entry 3 to 1. If this animator is itself the last, its
        // index is set here and then cleared below.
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
    // The controller's id is tested, not the loaded object, so an animator can be listed before
    // its controller resolves.
    const bool wanted = m_Controller.GetInstanceID() != 0 && IsAddedToManager();
    if (m_ListIndex >= 0 && !wanted)
        RemoveFromManager();
    else if (m_ListIndex < 0 && wanted)
        AddToManager();
}

bool Animator::IsInitialized()
{
    // Creates the bindings on first need or after they were cleared. A failed attempt leaves no
    // set behind, so each later call tries again.
    if (m_Set == nullptr || m_Set->memory == nullptr)
        CreateBindings();
    return m_Set != nullptr && m_Set->memory != nullptr;
}

// Binds each transform value to the transform at its path; a path that names none stays unbound. Without
// transforms of its own the skeleton node of that path takes the value, and only the transforms kept
// below the root follow their nodes.
void Animator::BindTransformValues(const kinovel::ControllerClipBindings* bindings,
                                   const kinovel::AvatarConstant* avatarConstant, const kinovel::Skeleton* skeleton,
                                   bool flat, const std::vector<std::pair<uint32_t, Transform*>>& paths)
{
    RuntimeSet* runtime = m_Set;
    const kinovel::AnimationSet& set = *bindings->m_AnimationSet;
    const uint32_t transforms = bindings->m_TransformBindingCount;
    // Transform values follow the floats and object references in the value array, so transform
    // binding i is value first + i.
    const uint32_t first = bindings->m_FloatBindingCount + bindings->m_PPtrBindingCount;
    const float* constants = bindings->m_ConstantValues;
    for (uint32_t i = 0; i < transforms; ++i)
    {
        const auto& binding = bindings->m_TransformBindings[i];
        // A flat binding gets a skeleton node, or -1 when the path names none, and leaves its
        // transform null. Otherwise the transform is set and the node stays -1, so at most one of
        // the two is in use.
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
        // Constant bindings follow the animated ones, and their values are read in step from the
        // packed constants.
        const bool heldConstant = i >= bindings->m_AnimatedTransformCount;
        const int components = binding.attribute == kinovel::CurveBinding::kRotation ? 4 : 3;
        if (heldConstant)
        {
            // Only a rotation has a fourth constant; reading one for the others would take the
            // first value of the next binding.
            v = {constants[0], constants[1], constants[2], components == 4 ? constants[3] : 0};
            constants += components;
        }
        const int32_t node = runtime->nodes[i];
        // The avatar's default pose for this node. It stays null in a full hierarchy, where node
        // is -1, and when the pose has no entry for the node.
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
            // m_Index counts within the array of this value's own kind, not over all values.
            runtime->defaults->m_PositionValues[value.m_Index] = v;
        }
        else if (binding.attribute == kinovel::CurveBinding::kRotation)
        {
            // The sources are tried in order: the constant, the avatar's default pose, the
            // transform's own rotation, and at last the identity, so an unbound value still holds
            // a valid quaternion.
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
            // A constant scale arrives with 0 in its fourth component, so it is set to 1 here for
            // every source alike.
            v.w = 1;
            runtime->defaults->m_ScaleValues[value.m_Index] = v;
        }
    }
}

// What the write does with each transform value (position, rotation or scale of the value at its index),
// the positions apart from the others.
void Animator::ListTransformWrites(RuntimeSet& runtime, const kinovel::ControllerClipBindings& bindings)
{
    const kinovel::AnimationSet& set = *bindings.m_AnimationSet;
    const uint32_t transforms = bindings.m_TransformBindingCount;
    const uint32_t first = bindings.m_FloatBindingCount + bindings.m_PPtrBindingCount;
    runtime.transformWrites.assign(transforms, 0);
    for (uint32_t i = 0; i < transforms; ++i)
    {
        const uint32_t attribute = bindings.m_TransformBindings[i].attribute;
        const uint32_t kind = attribute == kinovel::CurveBinding::kPosition   ? animator_detail::kWritePosition
                              : attribute == kinovel::CurveBinding::kRotation ? animator_detail::kWriteRotation
                              : attribute == kinovel::CurveBinding::kScale    ? animator_detail::kWriteScale
                                                                               : 0;
        const uint32_t index = set.m_AnimatedValues->m_ValueArray[first + i].m_Index;
        // Packs both into one number, with the kind in the low two bits. A position at index 5
        // becomes 20 plus kWritePosition; dividing by 4 gives the index back and the remainder the
        // kind.
        runtime.transformWrites[i] = index * 4 + kind;
        // A position entry carries its value index along, while the others store only the
        // binding's number and are looked up in transformWrites. Bindings of an unknown attribute
        // go to the second list with kind 0.
        if (kind == animator_detail::kWritePosition)
            runtime.positionWrites.emplace_back(i, index);
        else
            runtime.otherWrites.push_back(i);
    }
}

void Animator::CreateBindings()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // Whatever was bound before goes first, so every early return below leaves no stale set
    // behind.
    ClearBindings();
    RuntimeAnimatorController* controller = m_Controller;
    if (controller == nullptr)
        return;
    // Registered before the controller's data is tested, so the animator is among its users even
    // if there is nothing to bind yet.
    controller->GetAnimatorUsers().AddUser(m_ControllerUser);
    kinovel::ControllerConstant* constant = controller->GetAsset();
    kinovel::ControllerClipBindings* bindings = controller->GetAnimationSetBindings();
    if (constant == nullptr || bindings == nullptr || bindings->m_AnimationSet == nullptr ||
        bindings->m_AnimationSet->m_AnimatedValues == nullptr)
        return;

    Avatar* avatarAsset = m_Avatar;
    // The avatar is optional. Without one, or without a skeleton in it, paths start at the game
    // object and no avatar records are made.
    if (avatarAsset != nullptr)
        avatarAsset->GetUsers().AddUser(m_AvatarUser);
    const kinovel::AvatarConstant* avatarConstant = avatarAsset != nullptr ? avatarAsset->GetAsset() : nullptr;
    const kinovel::AvatarFrames* frames = avatarAsset != nullptr ? avatarAsset->GetFrames() : nullptr;
    const kinovel::Skeleton* skeleton = AvatarSkeleton(avatarConstant);
    Transform* root = FindBindingRoot(gameObject->GetTransform(), avatarConstant, skeleton, m_HasTransformHierarchy);
    // Null when the avatar has no motion of its own. The controller memory is then made without an
    // avatar, and the records and the root motion chain are skipped.
    const kinovel::AvatarConstant* moving = avatarConstant != nullptr && kinovel::AvatarHasMotion(*avatarConstant) ? avatarConstant : nullptr;
    // Flat means the skeleton has no transforms of its own in the scene, so values go to its nodes
    // instead. This needs a skeleton; without one the transforms are bound as usual.
    const bool flat = !m_HasTransformHierarchy && skeleton != nullptr;
    std::vector<std::pair<uint32_t, Transform*>> paths;
    if (!CreateRuntimeSet(*constant, *bindings, avatarConstant, moving, frames, flat ? skeleton : nullptr, *root, paths))
    {
        ClearBindings();
        return;
    }
    RuntimeSet* runtime = m_Set;

    // Needs the transform and node arrays that CreateRuntimeSet has sized, and fills in the
    // targets that the trimming below may unbind again.
    BindTransformValues(bindings, avatarConstant, skeleton, flat, paths);
    ListTransformWrites(*runtime, *bindings);
    // Flat bindings have no transforms to compare the constants with, so they are not trimmed.
    BindRemainingTargets(*bindings, paths, flat ? avatarConstant : nullptr, !flat && m_AllowConstantClipSamplingOptimization,
                         *runtime->bound, runtime->rectTransformBound, *runtime->defaults, *runtime->output);
    // Only for an avatar that isn't human and has a root motion skeleton.
    if (moving != nullptr && !moving->IsHuman() && !moving->m_RootMotionSkeleton.IsNull())
        BindRootMotionChain(*moving->m_RootMotionSkeleton, *bindings, runtime->rootMotionBindings);
}

// The runtime set's records for the controller (a recording is of one runtime set) and the avatar's, with
// the paths below the root and the transforms a skeleton without its own keeps; false, logged, when one could not be made. The set is the animator's either
// way, so clearing the bindings frees it.
bool Animator::CreateRuntimeSet(const kinovel::ControllerConstant& constant, kinovel::ControllerClipBindings& bindings,
                                const kinovel::AvatarConstant* avatarConstant, const kinovel::AvatarConstant* moving,
                                const kinovel::AvatarFrames* frames, const kinovel::Skeleton* flatSkeleton, Transform& root,
                                std::vector<std::pair<uint32_t, Transform*>>& paths)
{
    const kinovel::AnimationSet& set = *bindings.m_AnimationSet;
    auto* runtime = new RuntimeSet();
    // Stored before anything can fail, so that ClearBindings finds and frees a half-made set.
    m_Set = runtime;
    m_Recorder.Clear();
    runtime->bindings = &bindings;
    runtime->memory = kinovel::CreateControllerMemory(constant, set, runtime->arena, moving);
    runtime->workspace = kinovel::CreateControllerWorkspace(constant, set, runtime->arena, moving);
    // One empty entry for each clip, for CreateClipMemories to fill; ClearBindings hands the same
    // array back to be freed.
    runtime->clipMemories.assign(set.m_ClipCount, nullptr);
    runtime->defaults = kinovel::CreateValueArray(*set.m_AnimatedValues, runtime->arena);
    runtime->output = kinovel::CreateValueArray(*set.m_AnimatedValues, runtime->arena);
    // One pending state request for each layer of the controller.
    runtime->requests.assign(constant.m_LayerArray.count, kinovel::GotoStateInfo());
    runtime->avatar = avatarConstant;
    runtime->avatarX = WorldPlacement(GetGameObjectPtr()->GetTransform());
    const bool clips = kinovel::CreateClipMemories(set, runtime->clipMemories.data(), runtime->arena);
    if (flatSkeleton != nullptr)
        runtime->pose = kinovel::CreateSkeletonPose(*flatSkeleton, runtime->arena);
    // The results are tested together after all the calls, so a single message covers each of
    // these failures. The pose counts only when there is a flat skeleton.
    if (runtime->memory == nullptr || runtime->workspace == nullptr || runtime->defaults == nullptr ||
        runtime->output == nullptr || !clips || (flatSkeleton != nullptr && runtime->pose == nullptr))
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "The animator of '%s' could not make its runtime records.", GetGameObjectPtr()->GetName());
        return false;
    }
    // The root comes first under the hash of the empty path, so a binding with an empty path
    // reaches the root itself.
    paths.assign({{kinovel::Crc32(""), &root}});
    CollectPaths(root, kinovel::kEmptyPathState, paths);
    if (moving != nullptr && (runtime->records = AnimatorAvatarRecords::Create(*moving, frames, flatSkeleton == nullptr, paths, runtime->arena)) == nullptr)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "The animator of '%s' could not make its avatar records.", GetGameObjectPtr()->GetName());
        return false;
    }
    // The same records under a second pointer, set only for a human avatar. They are freed once,
    // through records.
    if (moving != nullptr && moving->IsHuman())
        runtime->human = runtime->records;
    // Every entry starts unbound, null for transforms and -1 for nodes, and BindTransformValues
    // overwrites only those it finds.
    runtime->bound->transforms.assign(bindings.m_TransformBindingCount, nullptr);
    runtime->nodes.assign(bindings.m_TransformBindingCount, -1);
    if (flatSkeleton != nullptr)
        CollectExposedTransforms(root, *avatarConstant, *flatSkeleton, runtime->exposed);
    return true;
}

void Animator::ClearBindings()
{
    // Skinning drops its bone mappings of this skeleton.
    InvokeEvent(kBindingsClearedEvent);
    // Cleared before the test for a set, because CreateBindings may have registered the users and
    // returned without making one.
    m_ControllerUser.Clear();
    m_AvatarUser.Clear();
    if (m_Set == nullptr)
        return;
    RuntimeSet* runtime = m_Set;
    // The member is reset before the teardown, so nothing called from here on can reach a set that
    // is half freed.
    m_Set = nullptr;
    // Destroying the clip memories needs the animation set they were made from, and there are none
    // if creation stopped before the array was sized.
    if (runtime->bindings != nullptr && runtime->bindings->m_AnimationSet != nullptr && !runtime->clipMemories.empty())
        kinovel::DestroyClipMemories(*runtime->bindings->m_AnimationSet, runtime->clipMemories.data(), runtime->arena);
    kinovel::DestroyControllerWorkspace(runtime->workspace, runtime->arena);
    kinovel::DestroyControllerMemory(runtime->memory, runtime->arena);
    kinovel::DestroyValueArray(runtime->defaults, runtime->arena);
    kinovel::DestroyValueArray(runtime->output, runtime->arena);
    kinovel::DestroySkeletonPose(runtime->pose, runtime->arena);
    // The human pointer refers to these same records and must not be freed as well.
    AnimatorAvatarRecords::Destroy(runtime->records, runtime->arena);
    // Comes last, since the arena used by all the calls above belongs to the runtime set.
    delete runtime;
}


void Animator::InitializeVisibility()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // Takes back the old callbacks first, so running this again doesn't register a renderer twice.
    ClearRenderers();
    // Only mode 1 depends on the renderers. In the others the animator is visible and no renderer
    // is watched.
    if (m_CullingMode != 1)
    {
        m_Visible = true;
        return;
    }
    // Depth first from the game object: the first renderer of each game object.
    std::vector<Transform*> nodes{&gameObject->GetTransform()};
    // The game object's own transform was put in first, so its renderer is watched too.
    CollectDescendants(gameObject->GetTransform(), nodes);
    for (Transform* node : nodes)
        if (GameObject* owner = node->GetGameObjectPtr())
            if (Renderer* renderer = owner->QueryComponent<Renderer>())
            {
                m_Renderers.push_back(renderer);
                renderer->AddEvent(&OnRendererEvent, this);
            }
    // With nothing to be seen the animator counts as hidden. When there are renderers, m_Visible
    // is left as it is here.
    if (m_Renderers.empty())
        m_Visible = false;
}

void Animator::ClearRenderers()
{
    // Must name the same function and data as AddEvent did, or the renderer would keep a pointer
    // to this animator.
    for (Renderer* renderer : m_Renderers)
        renderer->RemoveEvent(&OnRendererEvent, this);
    m_Renderers.clear();
}

void Animator::OnRendererEvent(void* userData, Object* renderer, int kind)
{
    auto& self = *static_cast<Animator*>(userData);
    // One renderer going out of view doesn't hide the animator while another is still visible, so
    // all of them are asked.
    auto anyVisible = [&self] {
        return std::any_of(self.m_Renderers.begin(), self.m_Renderers.end(), [](Renderer* r) { return r->IsVisibleInScene(); });
    };
    switch (kind)
    {
    case 0: self.SetVisible(true); break;
    case 1: self.SetVisible(anyVisible()); break;
    case 2:
    {
        // The renderer leaves the list before visibility is worked out, so it no longer counts.
        // The last entry takes its place, as the order doesn't matter here.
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
    // Goes on only when a hidden animator becomes visible, time is moving and the animator is in
    // an update list. IsInitialized is asked last because it may build the bindings, which the
    // cheaper tests can spare.
    if (was || !visible || time == nullptr || time->GetDeltaTime() == 0 || m_ListIndex < 0 || !IsInitialized())
        return;
    // Seen again: this frame's values are written now, the state machines only stepped when they never were.
    const bool first = m_Set->firstEval;
    // The old value was read just before and is passed on below, so forcing the flag here doesn't
    // hide whether the set had been evaluated before.
    m_Set->firstEval = true;
    if (m_Set->records != nullptr)
        m_Set->records->memory->m_FirstEval = true;
    m_Set->poseReady = false;
    // A list of its own, so this update leaves the other animators alone.
    std::vector<Animator*> alone{this};
    UpdateAnimators(alone, time->GetDeltaTime(), 0, first, true);
}
