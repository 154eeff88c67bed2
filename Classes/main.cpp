// Process entry of the player: set up the foundation from the command line, run, clean up.
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/MainThread.h"
#include "Runtime/Foundation/Utilities/AppFolders.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Foundation/Utilities/FoundationModule.h"
#include "Runtime/Foundation/Utilities/PlatformServices.h"
#include "Runtime/Foundation/Utilities/StartupCallbacks.h"

int main(int argc, char** argv)
{
    InitializeMainThreadID();
    ThreadInitializeMemory();
    SetupArgv(argc, argv);

    // "-userdata <folder>" puts the per-user folders there instead of under the XDG folders of $HOME.
    EngineString userFolder = GetFirstValueForArgument("userdata");
    if (!userFolder.empty())
        SetApplicationFolderRoot(userFolder);

    RegisterFoundationModule();
    ExecuteStartupCallbacks();

    PrintConsole("corlith: no data folder yet (expected %s); nothing to run.\n", GetAppDataPath().c_str());

    ExecuteShutdownCallbacks();
    ThreadCleanupMemory();
    return 0;
}
