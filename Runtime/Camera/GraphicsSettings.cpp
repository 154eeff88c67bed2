/*
 * Hooks the settings object into class registration and serialization, and starts and stops the
 * render manager from its class callbacks.
 */
#include "Runtime/Camera/GraphicsSettings.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void GraphicsSettings::RegisterClass() { RegisterObjectClass<GraphicsSettings>(kConcreteClass); }

GraphicsSettings::GraphicsSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

void GraphicsSettings::InitializeClass() { InitializeRenderManager(); }

void GraphicsSettings::CleanupClass() { CleanupRenderManager(); }

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    // The base class transfers first; keep this order, since it sets the order of fields in the
    // serialized data.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(m_AlwaysIncludedShaders);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(GraphicsSettings)
