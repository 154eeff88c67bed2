#include "Runtime/Player/PlayerScripting.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
struct WalkContext
{
    void (*found)(int32_t, void*);
    void* userData;
};

void ReportWrappers(ScriptingObjectPtr* objects, int count, void* context)
{
    WalkContext* walk = static_cast<WalkContext*>(context);
    for (int i = 0; i < count; ++i)
        walk->found(ScriptingObjectGetInstanceID(objects[i]), walk->userData);
}
} // namespace

// The runtime has one domain, so a token stands for it; attaching is the collector's thread
// registration. (The access layer's counted attachment cannot be linked beside the foundation's
// module table yet: both define the modules' internal-call registration.)
namespace
{
int gRootDomainToken = 0;
}

void* GetPlayerScriptingDomain() { return Script::IsInitialized() ? &gRootDomainToken : nullptr; }

namespace
{
thread_local Script::Thread* tAttachedThread = nullptr;
}

uint64_t AttachPlayerThreadToScripting(void* domain)
{
    if (domain == nullptr || !Script::IsInitialized())
        return 0;
    tAttachedThread = Script::AttachThread();
    return tAttachedThread != nullptr ? 1 : 0;
}

void DetachPlayerThreadFromScripting()
{
    if (tAttachedThread != nullptr)
        Script::DetachThread(tAttachedThread);
    tAttachedThread = nullptr;
}

void CollectScriptHeap()
{
    if (Script::IsInitialized())
        ScriptingGCCollect();
}

void WalkScriptReferencedInstanceIDs(void* const* roots, int rootCount, int limit,
                                     void (*found)(int32_t instanceID, void* userData), void* userData)
{
    ScriptingManagerAccess* access = GetScriptingManagerAccess();
    ScriptingClassPtr wrapperClass = access != nullptr ? access->GetClassForClassID(0) : nullptr;
    if (wrapperClass == nullptr || !Script::IsInitialized())
        return;
    WalkContext context{found, userData};
    ScriptingLivenessState* walk = ScriptingLivenessBegin(wrapperClass, limit, &ReportWrappers, &context);
    ScriptingLivenessFromStatics(walk);
    for (int i = 0; i < rootCount; ++i)
        ScriptingLivenessFromRoot(static_cast<ScriptingObjectPtr>(roots[i]), walk);
    ScriptingLivenessEnd(walk);
}
