#include "Runtime/Networking/NetworkingModule.h"

#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/Networking/MasterServerInterface.h"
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
void InitializeNetworkViewClass() { SetRPCMethodObserver(&NetworkView::RegisterRPCName); }
void CleanupNetworkViewClass() { SetRPCMethodObserver(nullptr); }

void RegisterNetworkingClasses()
{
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
                                        .frameWork = kNetworkingFrameWork};
