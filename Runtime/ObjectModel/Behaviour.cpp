/*
 * Keeps a behaviour's place in the update lists in step with its enabled flag and its game
 * object's active state. Loading and enabling both go through UpdateManagerMembership, which
 * compares the wanted state with m_IsAddedToManager and calls the subclass's AddToManager or
 * RemoveFromManager only on a difference. Deactivate leaves the lists without looking at either
 * state.
 */
#include "Runtime/ObjectModel/Behaviour.h"

#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void Behaviour::RegisterClass()
{
    // The base class record must exist before this class is registered under it.
    if (Object::FindClassRecord(Super::kClassID) == nullptr)
        Object::EnsureClassRegistered(Super::kClassID);
    Object::RegisterClass(kClassID, Super::kClassID, GetClassStringStatic(), int(sizeof(Behaviour)),
                          &ProduceAbstractObject, kAbstractClass);
}

Behaviour::Behaviour(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

Behaviour::~Behaviour() = default;

void Behaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateManagerMembership(IsActive());
}

void Behaviour::Deactivate(int mode)
{
    (void)mode;
    if (m_IsAddedToManager)
    {
        // The flag changes before the virtual call, so a nested call finds the new state and does
        // not remove a second time.
        m_IsAddedToManager = false;
        RemoveFromManager();
    }
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateManagerMembership(IsActive());
}

void Behaviour::UpdateManagerMembership(bool active)
{
    if (active)
    {
        // Already in the wanted state, so repeated calls do not add twice.
        if (m_IsAddedToManager == (m_Enabled != 0))
            return;
        if (m_Enabled)
        {
            m_IsAddedToManager = true;
            AddToManager();
        }
        else
        {
            m_IsAddedToManager = false;
            RemoveFromManager();
        }
    }
    else if (m_IsAddedToManager)
    {
        m_IsAddedToManager = false;
        RemoveFromManager();
    }
}

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Behaviour)
