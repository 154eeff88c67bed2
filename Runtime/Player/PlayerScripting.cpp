/*
 * Wraps the script access layer for the rest of the player: starting the runtime, attaching
 * threads, collecting the heap and walking the reachable script objects. Most calls test first
 * that the runtime is initialised and do nothing or answer null or 0 otherwise, so callers need no
 * test of their own.
 */
#include "Runtime/Player/PlayerScripting.h"

#include <string>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/PathUtility.h"
#include "Foundation/Utilities/AppFolders.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
struct WalkContext
{
    void (*found)(int32_t, void*);
    void* userData;
};

// Batch callback of the liveness walk. The context points at the WalkContext on the stack of
// WalkScriptReferencedInstanceIDs, so it may be used only while that walk runs; each object of the
// batch becomes one call of found.
void ReportWrappers(ScriptingObjectPtr* objects, int count, void* context)
{
    WalkContext* walk = static_cast<WalkContext*>(context);
    for (int i = 0; i < count; ++i)
        walk->found(ScriptingObjectGetInstanceID(objects[i]), walk->userData);
}
} // namespace

bool StartPlayerScriptingRuntime()
{
    if (IsScriptingRuntimeInitialized())
        return true;
    // The runtime keeps the folder and the arguments for the life of the process.
    // Plain memory: the string outlives the engine's heaps.
    static const std::string managedFolder = AppendPathName(GetAppDataPath(), "Managed").c_str();
    static const char* arguments[] = {""};
    if (!InitializeScriptingRuntime(managedFolder.c_str(), managedFolder.c_str(), 1, arguments))
    {
        PrintConsoleError("   %s\n", "Tranzic intialization failed");
        return false;
    }
    return true;
}

void* GetPlayerScriptingDomain() { return IsScriptingRuntimeInitialized() ? GetScriptingDomain() : nullptr; }

// The access layer's counted attachment: a thread attached twice is detached once per attachment.
uint64_t AttachPlayerThreadToScripting(void* domain)
{
    if (domain == nullptr || !IsScriptingRuntimeInitialized())
        return 0;
    return AttachCurrentThreadToScripting(static_cast<ScriptingDomainPtr>(domain));
}

void DetachPlayerThreadFromScripting() { DetachCurrentThreadFromScripting(); }

void CollectScriptHeap()
{
    if (IsScriptingRuntimeInitialized())
        ScriptingGCCollect();
}

void WalkScriptReferencedInstanceIDs(void* const* roots, int rootCount, int limit,
                                     void (*found)(int32_t instanceID, void* userData), void* userData)
{
    ScriptingClassPtr wrapperClass = GetIScriptingManagerAccess().GetClassForClassID(0);
    if (wrapperClass == nullptr || !IsScriptingRuntimeInitialized())
        return;
    WalkContext context{found, userData};
    // Begin, statics, roots and end work on one state: the state must be ended after the last
    // root, and an empty root list still walks the statics.
    ScriptingLivenessState* walk = ScriptingLivenessBegin(wrapperClass, limit, &ReportWrappers, &context);
    ScriptingLivenessFromStatics(walk);
    for (int i = 0; i < rootCount; ++i)
        ScriptingLivenessFromRoot(static_cast<ScriptingObjectPtr>(roots[i]), walk);
    ScriptingLivenessEnd(walk);
}
