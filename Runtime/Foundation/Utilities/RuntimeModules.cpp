/*
 * Keeps a fixed table of module entries that fills itself lazily. The first class or internal-call
 * pass runs the installed registrar, which adds entries through RegisterRuntimeModule, and later
 * passes walk the same table.
 */
#include "Runtime/Foundation/Utilities/RuntimeModules.h"

#include "Runtime/Foundation/Logging/LogMessage.h"

namespace
{
const int kMaxRuntimeModules = 10;
RuntimeModule g_Modules[kMaxRuntimeModules];
int g_ModuleCount = 0;
void (*g_Registrar)() = nullptr;

void FillTableOnce()
{
    // An empty table counts as unfilled, so a registrar that adds nothing runs again on the next
    // pass, while one entry appended beforehand keeps it from running here.
    if (g_ModuleCount == 0)
        RegisterAllRuntimeModules();
}
}

void RegisterRuntimeModule(const RuntimeModule& module)
{
    if (g_ModuleCount >= kMaxRuntimeModules)
    {
        LogErrorFormatAt(0, "Too many runtime modules: the table holds %d.", kMaxRuntimeModules);
        return;
    }
    g_Modules[g_ModuleCount++] = module;
}

void RegisterAllRuntimeModules()
{
    if (g_Registrar)
        g_Registrar();
}

void SetRuntimeModuleRegistrar(void (*registrar)()) { g_Registrar = registrar; }

void RegisterModuleClasses(void* argument)
{
    FillTableOnce();
    // The count is re-read after every callback.
    for (int i = 0; i < g_ModuleCount; ++i)
        if (g_Modules[i].registerClasses)
            g_Modules[i].registerClasses(argument);
}

void RegisterModuleInternalCalls()
{
    FillTableOnce();
    for (int i = 0; i < g_ModuleCount; ++i)
        if (g_Modules[i].registerInternalCalls)
            g_Modules[i].registerInternalCalls();
}

int GetRuntimeModuleCount() { return g_ModuleCount; }

void ResetRuntimeModulesForTests()
{
    g_ModuleCount = 0;
    g_Registrar = nullptr;
}
