#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/UpdateListNode.h"

// Pushes and turns its game object's rigid body by four fixed vectors in every fixed step.
class ConstantForce : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(ConstantForce, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit ConstantForce(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ConstantForce() override;

    void Reset() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    Vector3f m_Force{0, 0, 0};
    Vector3f m_RelativeForce{0, 0, 0};
    Vector3f m_Torque{0, 0, 0};
    Vector3f m_RelativeTorque{0, 0, 0};

private:
    UpdateListNode m_FixedUpdateNode;
};
