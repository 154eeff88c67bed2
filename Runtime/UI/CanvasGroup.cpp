/*
 * Holds a canvas group's opacity and input flags and tells the hierarchy when they may have
 * changed. Setters, loading, enabling, disabling and a parent change all funnel into one
 * notification, which broadcasts from the object's transform. No combined opacity is cached here:
 * the free function at the end walks up the parents and multiplies on each call.
 */
#include "Runtime/UI/CanvasGroup.h"

#include <algorithm>

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The unchecked cast relies on this handler being registered under CanvasGroup's own class ID.
void HandleParentChanged(Object* receiver, int, MessageData&) { static_cast<CanvasGroup*>(receiver)->NotifyGroupChanged(); }

// 1.5 gives 1 and -0.2 gives 0; a NaN fails both comparisons and ends up as 1.
float ClampAlpha(float alpha) { return std::clamp(alpha, 0.0f, 1.0f) == alpha ? alpha : (alpha < 0 ? 0.0f : 1.0f); }
} // namespace

void CanvasGroup::RegisterClass() { RegisterObjectClass<CanvasGroup>(kConcreteClass); }

CanvasGroup::CanvasGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

CanvasGroup::~CanvasGroup() = default;

void CanvasGroup::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformParentChanged, &HandleParentChanged, 0);
}

template<class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha", 2048);
    transfer.Transfer(m_Interactable, "m_Interactable", 2048);
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts", 2048);
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups", 2048);
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(CanvasGroup)

void CanvasGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Skips the broadcast only when bits 1 and 4 are both set: mode 4 notifies, modes 5 and 7 do
    // not.
    if ((mode & 5) != 5)
        NotifyGroupChanged();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Loading writes the field directly, bypassing the clamp in SetAlpha.
    m_Alpha = ClampAlpha(m_Alpha);
}

void CanvasGroup::AddToManager() { NotifyGroupChanged(); }

void CanvasGroup::RemoveFromManager() { NotifyGroupChanged(); }

void CanvasGroup::SetAlpha(float alpha)
{
    // Compares the unclamped argument, so passing 1.5 to a group already at 1 still broadcasts.
    if (alpha == m_Alpha)
        return;
    m_Alpha = ClampAlpha(alpha);
    NotifyGroupChanged();
}

void CanvasGroup::SetBlocksRaycasts(bool blocks)
{
    if (blocks == m_BlocksRaycasts)
        return;
    m_BlocksRaycasts = blocks;
    NotifyGroupChanged();
}

void CanvasGroup::SetInteractable(bool interactable)
{
    if (interactable == m_Interactable)
        return;
    m_Interactable = interactable;
    NotifyGroupChanged();
}

void CanvasGroup::SetIgnoreParentGroups(bool ignore)
{
    if (ignore == m_IgnoreParentGroups)
        return;
    m_IgnoreParentGroups = ignore;
    NotifyGroupChanged();
}

void CanvasGroup::NotifyGroupChanged()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    MessageData data;
    gameObject->GetTransform().BroadcastMessageAny(kOnCanvasGroupChanged, data);
}

float GetCanvasGroupAlpha(Transform* start, Transform* stop, float initial)
{
    float product = 1;
    for (Transform* t = start; t != nullptr && t != stop; t = t->GetParent())
    {
        GameObject* gameObject = t->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        auto* group = static_cast<CanvasGroup*>(gameObject->FindComponentExactClassID(ClassID(CanvasGroup)));
        // A disabled group is passed over entirely, so its ignore flag does not end the walk
        // either.
        if (group == nullptr || !group->GetEnabled())
            continue;
        product *= group->GetAlpha();
        // Leaves out initial as well as the groups above, but keeps this group's own alpha.
        if (group->GetIgnoreParentGroups())
            return product;
    }
    return initial * product;
}
