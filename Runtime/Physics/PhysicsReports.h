#pragma once

#include "Platform/PhysicsKit/PhysicsKit.h"

// The kit's reports of a step, recorded into the physics manager's pending arrays; the manager's
// ProcessReports turns them into messages after the step.
class TriggerMessage final : public PhysicsKit::KitTriggerReport
{
public:
    void OnTrigger(PhysicsKit::KitShape& triggerShape, PhysicsKit::KitShape& otherShape, uint32_t status) override;
};

class ContactMessage final : public PhysicsKit::KitContactReport
{
public:
    void OnContactNotify(const PhysicsKit::KitContactPair& pair, uint32_t events) override;
};

class BrokenJointMessage final : public PhysicsKit::KitUserNotify
{
public:
    void OnJointBreak(float breakingForce, PhysicsKit::KitJoint& joint) override;
};
