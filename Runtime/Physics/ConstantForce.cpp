/*
 * Applies four stored vectors to the Rigidbody on the same game object in each fixed step.
 * AddToManager links m_FixedUpdateNode into the fixed-step list, whose run calls FixedUpdate, and
 * RemoveFromManager takes it out again. The vectors are read afresh in each step, so a change to
 * one takes effect at the next.
 */
#include "Runtime/Physics/ConstantForce.h"

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void ConstantForce::RegisterClass() { RegisterObjectClass<ConstantForce>(kConcreteClass); }

ConstantForce::ConstantForce(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_FixedUpdateNode(this) {}

// Unlinks here as well, so that the fixed-step list never keeps a node inside a destroyed
// component.
ConstantForce::~ConstantForce() { BaseBehaviourManager::RemoveBehaviour(m_FixedUpdateNode); }

template<class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(ConstantForce)

void ConstantForce::Reset()
{
    Super::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0, 0, 0);
}

void ConstantForce::AddToManager() { GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, -1); }

void ConstantForce::RemoveFromManager() { BaseBehaviourManager::RemoveBehaviour(m_FixedUpdateNode); }

void ConstantForce::FixedUpdate()
{
    // Looked up in every step rather than cached, so no pointer can outlive a body that is
    // removed.
    Rigidbody* body = GetGameObject().QueryComponent<Rigidbody>();
    if (body == nullptr)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "ConstantForce requires a Rigidbody component, but non is present.");
        return;
    }
    body->AddForce(m_Force, 0);
    body->AddRelativeForce(m_RelativeForce, 0);
    body->AddTorque(m_Torque, 0);
    body->AddRelativeTorque(m_RelativeTorque, 0);
}
