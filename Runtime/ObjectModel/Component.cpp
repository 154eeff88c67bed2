/*
 * Ties a component to its game object through the lazy pointer m_GameObject. Name, activity and
 * message calls are forwarded to the owner when it resolves, and each has its own fallback when it
 * does not. Transfer carries the link as an instance id.
 */
#include "Runtime/ObjectModel/Component.h"

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void Component::RegisterClass() { RegisterObjectClass<Component>(kConcreteClass); }

Component::Component(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

Component::~Component() = default;

void Component::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_GameObject.Get();
}

const char* Component::GetName() const
{
    if (GameObject* gameObject = m_GameObject.Get())
        return gameObject->GetName();
    return GetClassName();
}

void Component::SetName(const char* name)
{
    if (GameObject* gameObject = m_GameObject.Get())
        gameObject->SetName(name);
}

bool Component::IsActive() const
{
    GameObject* gameObject = m_GameObject.Get();
    return gameObject != nullptr && gameObject->IsActive();
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = m_GameObject.Get())
        gameObject->SendMessageAny(message, data);
}

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A clone pass leaves the owner out, so m_GameObject is neither offered to the transfer nor
    // changed by it here.
    if (transfer.GetFlags() & kIsCloningObject)
        return;
    // The transfer works on a local copy of the id, so the owner is not resolved here; the
    // branches below decide whether the result is stored back.
    PPtr<GameObject> owner(m_GameObject.GetInstanceID());
    transfer.Transfer(owner, "m_GameObject", 0x10041);
    if constexpr (TransferFunction::kIsReading)
        m_GameObject.SetInstanceID(owner.GetInstanceID());
    else if constexpr (TransferFunction::kIsRemapping)
    {
        // A remap pass that does not write pointers still visits the id, but the owner stays as it
        // was.
        if (transfer.IsWritingPPtr())
            m_GameObject.SetInstanceID(owner.GetInstanceID());
    }
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Component)
