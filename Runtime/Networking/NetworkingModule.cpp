/*
 * Plugs networking into the engine as one module: its classes, its script bindings and its
 * per-frame work. The two update functions look their manager up on each call and do nothing while
 * there is none. The NetworkView class hooks connect the script cache to the RPC name registry for
 * as long as the class is registered.
 */
#include "Runtime/Networking/NetworkingModule.h"

#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkBindings.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ScriptBehaviours/ScriptAssetCache.h"

namespace
{
void UpdateNetworkManager()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->ManagerUpdate();
}

void UpdateMasterServer()
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->ManagerUpdate();
}

// The script cache hands every method marked as a remote call to the peer's registry.
class RPCNameRegistration final : public IRPCMethodObserver
{
public:
    void OnRPCMethod(const char* methodName) override { NetworkView::RegisterRPCName(methodName); }
};
// Registered by address, so it has static storage and outlives the registration.
RPCNameRegistration gRPCNames;

void InitializeNetworkViewClass() { SetIRPCMethodObserver(&gRPCNames); }
void CleanupNetworkViewClass()
{
    // Clears the hook only if it is still this one, so an observer installed later by other code
    // stays in place.
    if (&GetIRPCMethodObserver() == &gRPCNames)
        SetIRPCMethodObserver(nullptr);
}

void RegisterNetworkingClasses()
{
    // The observer hooks belong to NetworkView because the names go to its static RegisterRPCName;
    // the two managers need no hooks.
    RegisterModuleClass<NetworkView>(&InitializeNetworkViewClass, nullptr, &CleanupNetworkViewClass);
    RegisterModuleClass<NetworkManager>();
    RegisterModuleClass<MasterServerInterface>();
}

const FrameWork kNetworkingFrameWork[] = {
    {FramePhase::kNetworkManager, &UpdateNetworkManager},
    {FramePhase::kMasterServer, &UpdateMasterServer},
};
} // namespace

const EngineModule kNetworkingModule = {.name = "Networking", .registerClasses = &RegisterNetworkingClasses,
                                        .registerInternalCalls = &RegisterNetworkingBindings,
                                        .frameWork = kNetworkingFrameWork};
