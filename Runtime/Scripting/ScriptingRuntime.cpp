/*
 * Starts the script runtime, remembers what start-up passed in, and keeps a small table of
 * attached threads. The settings live in one function-local object that the getters read. Threads
 * attach through the table under one mutex, with a count for each thread, so nested attachments
 * share a slot and only the last detachment reaches the runtime. The uncounted attach and detach
 * functions bypass the table.
 */
#include "Runtime/Scripting/ScriptingRuntime.h"

#include <pthread.h>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Threads/Mutex.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"

struct ScriptingDomain
{
    const char* name;
};

namespace
{
struct RuntimeSettings
{
    int unhandledExceptionPolicy = 0;
    int argc = 0;
    const char** argv = nullptr;
    EngineString configFolder;
    EngineString dataFolder;
};
// Built on first use, so the getters also work before start-up and then give 0, a null argv and
// empty folders.
RuntimeSettings& Settings()
{
    static RuntimeSettings settings;
    return settings;
}

ScriptingDomain s_RootDomain = {"Tranzic Root Domain"};

struct ScriptingAttachSlot
{
    uint64_t threadID; // 0: free
    ScriptingThreadPtr thread;
    int count;
};
ScriptingAttachSlot s_Slots[kScriptingAttachSlots];
Mutex& SlotMutex()
{
    static Mutex mutex;
    return mutex;
}

// Serves as the slot key. Since 0 marks a free slot, an id of 0 could not be told from an empty
// entry.
uint64_t CurrentThreadID()
{
    return uint64_t(pthread_self());
}

// Exceptions nobody can catch (finalizers, clean-up) are logged like every other script exception.
class LoggedLikeScriptExceptions : public Script::IUnhandledExceptionHandler
{
public:
    void Report(System::Exception* exception) override { LogScriptingException(exception, 0, ""); }
};
LoggedLikeScriptExceptions s_UnhandledLog;
} // namespace

// Internal calls are registered and the settings stored before the runtime starts, so both are in
// place while it initializes. The folders are copied, with null becoming empty, but argv is kept
// as a pointer and must outlive its readers. A failed start leaves the settings stored and the
// exception handler uninstalled.
bool InitializeScriptingRuntime(const char* configFolder, const char* dataFolder, int argc, const char** argv)
{
    RegisterAllInternalCalls();
    RuntimeSettings& settings = Settings();
    settings.unhandledExceptionPolicy = 0;
    settings.argc = argc;
    settings.argv = argv;
    settings.configFolder = configFolder ? configFolder : "";
    settings.dataFolder = dataFolder ? dataFolder : "";
    if (!Script::Initialize())
    {
        ZANTH_LOG_ERROR("%s", "The script runtime could not be started");
        return false;
    }
    Script::SetIUnhandledExceptionHandler(&s_UnhandledLog);
    GetScriptingDomain();
    return true;
}

bool IsScriptingRuntimeInitialized()
{
    return Script::IsInitialized();
}

ScriptingDomainPtr GetScriptingDomain()
{
    return &s_RootDomain;
}

const char* GetScriptingDomainName(ScriptingDomainPtr domain)
{
    return domain ? domain->name : "";
}

int GetScriptingUnhandledExceptionPolicy()
{
    return Settings().unhandledExceptionPolicy;
}

int GetScriptingCommandLine(const char*** argv)
{
    if (argv)
        *argv = Settings().argv;
    return Settings().argc;
}

const char* GetScriptingConfigFolder()
{
    return Settings().configFolder.c_str();
}

const char* GetScriptingDataFolder()
{
    return Settings().dataFolder.c_str();
}

// The thread's own slot is looked for first, so it never holds two. A second nested call raises
// its count from 1 to 2, and two detachments are then needed.
uint64_t AttachCurrentThreadToScripting(ScriptingDomainPtr domain)
{
    uint64_t id = CurrentThreadID();
    MutexLock lock(SlotMutex());
    for (ScriptingAttachSlot& slot : s_Slots)
        if (slot.threadID == id)
        {
            ++slot.count;
            return id;
        }
    // With four slots, a fifth thread finds none free and gets 0 until another thread lets go.
    for (ScriptingAttachSlot& slot : s_Slots)
        if (slot.threadID == 0)
        {
            slot.threadID = id;
            slot.thread = AttachThreadToScriptingRuntime(domain);
            slot.count = 1;
            return id;
        }
    return 0;
}

bool DetachCurrentThreadFromScripting()
{
    uint64_t id = CurrentThreadID();
    MutexLock lock(SlotMutex());
    for (ScriptingAttachSlot& slot : s_Slots)
        if (slot.threadID == id)
        {
            if (--slot.count == 0)
            {
                // The runtime detachment needs slot.thread, so it comes before the slot is cleared
                // for reuse, and still under the lock.
                DetachThreadFromScriptingRuntime(slot.thread);
                slot = ScriptingAttachSlot{0, nullptr, 0};
            }
            return true;
        }
    return false;
}

ScriptingThreadPtr AttachThreadToScriptingRuntime(ScriptingDomainPtr)
{
    return Script::AttachThread();
}

void DetachThreadFromScriptingRuntime(ScriptingThreadPtr thread)
{
    Script::DetachThread(thread);
}
