/*
 * Ties occlusion components to the scene's portal states. An area only carries its serialized box
 * and flag, while a portal with an index passes its open state to the scene on loading and opens
 * there on deactivation.
 */
#include "Runtime/Camera/OcclusionPortal.h"

#include "Runtime/Camera/Scene.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void OcclusionArea::RegisterClass() { RegisterObjectClass<OcclusionArea>(kConcreteClass); }

OcclusionArea::OcclusionArea(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

void OcclusionArea::Reset()
{
    Super::Reset();
    // A new area gets a unit box here; the field's own initial value is zero.
    m_Size = Vector3f(1, 1, 1);
    m_Center = Vector3f::zero;
    m_IsViewVolume = true;
}

template<class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(m_Size);
    TRANSFER(m_Center);
    TRANSFER(m_IsViewVolume);
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(OcclusionArea)

void OcclusionPortal::RegisterClass() { RegisterObjectClass<OcclusionPortal>(kConcreteClass); }

OcclusionPortal::OcclusionPortal(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

template<class TransferFunction>
void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Open);
    transfer.Align();
    TRANSFER(m_Center);
    TRANSFER(m_Size);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(OcclusionPortal)

bool OcclusionPortal::ShouldBeOpen() const
{
    // Only an active game object with m_Open false gives a closed portal.
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject == nullptr || !gameObject->IsActive() || m_Open;
}

void OcclusionPortal::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // An index of -1 means no portal of the scene belongs to this component, so there is nothing
    // to set.
    if (m_PortalIndex != -1)
        GetScene().SetPortalOpen(m_PortalIndex, ShouldBeOpen());
}

// Opens the scene's portal whatever m_Open says, so that a deactivated component hides nothing.
// m_Open itself is kept, and AwakeFromLoad applies it again.
void OcclusionPortal::Deactivate(int mode)
{
    Super::Deactivate(mode);
    if (m_PortalIndex != -1)
        GetScene().SetPortalOpen(m_PortalIndex, true);
}
